// The image tile map on Mesa: TGA maps made by ImageMagick at the depths it
// reads (24-bit raw and run-length, 32-bit, 8-bit grey) give the same quads,
// cells read and change, other kinds are refused from their header, and the
// tiles land on their pixels.
#include "2d/SpriteTestSupport.h"

#include "2d/tilemaps/TileMapAtlas.h"
#include "platform/TGAlib.h"
#include "renderer/TextureAtlas.h"

#include <limits>

using namespace cc;
using corvid::test::fixture;
using corvid::test::LogCapture;
using corvid::test::near;
using corvid::test::rgba;

namespace {

class TileMapAtlasTest : public corvid::test::SpriteRenderTest {
protected:
    TileMapAtlas* load(const char* map)
    {
        return keep(TileMapAtlas::create(fixture("tmx/atlas_tiles.png"), fixture(std::string("tmx/") + map), 8, 8));
    }
};

TEST_F(TileMapAtlasTest, ReadableDepthsGiveTheSameQuadsInColumnOrder)
{
    for (const char* map : {"atlas_map_24.tga", "atlas_map_24rle.tga", "atlas_map_32.tga", "atlas_map_8.tga"}) {
        SCOPED_TRACE(map);
        TileMapAtlas* atlas = load(map);
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(atlas->getItemsToRender(), 3);
        EXPECT_EQ(atlas->getTextureAtlas()->getTotalQuads(), 3);
        EXPECT_EQ(atlas->getContentSize().width, 32);
        EXPECT_EQ(atlas->getContentSize().height, 24);
        // Column by column, each bottom to top: (0, 0), (2, 1), (3, 0).
        const ValueMap& index = atlas->getPosToAtlasIndex();
        ASSERT_EQ(index.size(), 3u);
        EXPECT_EQ(index.at("0,0").asInt(), 0);
        EXPECT_EQ(index.at("2,1").asInt(), 1);
        EXPECT_EQ(index.at("3,0").asInt(), 2);
        const V3F_C4B_T2F_Quad* quads = atlas->getTextureAtlas()->getQuads();
        // Quad 1: cell (2, 1), red 5: sheet column 1, row 1 of a 32 x 16 sheet.
        EXPECT_EQ(quads[1].bl.vertices.x, 16);
        EXPECT_EQ(quads[1].bl.vertices.y, 8);
        EXPECT_EQ(quads[1].tr.vertices.x, 24);
        EXPECT_EQ(quads[1].tr.vertices.y, 16);
        EXPECT_FLOAT_EQ(quads[1].tl.texCoords.u, 0.25f);
        EXPECT_FLOAT_EQ(quads[1].br.texCoords.u, 0.5f);
        EXPECT_FLOAT_EQ(quads[1].tl.texCoords.v, 0.5f);
        EXPECT_FLOAT_EQ(quads[1].br.texCoords.v, 1.0f);
        EXPECT_EQ(atlas->getTileAt(Vec2(2, 1)).r, 5);
        EXPECT_EQ(atlas->getTileAt(Vec2(3, 0)).r, 2);
        EXPECT_EQ(atlas->getTileAt(Vec2(1, 2)).r, 0);
    }
    TileMapAtlas* colour = load("atlas_map_24.tga");
    ASSERT_NE(colour, nullptr);
    const Color3B cell = colour->getTileAt(Vec2(0, 0));
    EXPECT_EQ(cell.g, 7);
    EXPECT_EQ(cell.b, 9);
}

TEST_F(TileMapAtlasTest, SetTileChangesFilledCellsOnly)
{
    TileMapAtlas* atlas = load("atlas_map_24.tga");
    ASSERT_NE(atlas, nullptr);
    const V3F_C4B_T2F_Quad* quads = atlas->getTextureAtlas()->getQuads();
    // An empty cell has no quad: nothing changes.
    atlas->setTile(Color3B(3, 0, 0), Vec2(1, 1));
    EXPECT_EQ(atlas->getTileAt(Vec2(1, 1)).r, 0);
    // A filled cell takes the new tile in its own quad (3,0 is quad 2).
    atlas->setTile(Color3B(6, 1, 2), Vec2(3, 0));
    EXPECT_EQ(atlas->getTileAt(Vec2(3, 0)).r, 6);
    EXPECT_EQ(atlas->getTileAt(Vec2(3, 0)).b, 2);
    EXPECT_FLOAT_EQ(quads[2].tl.texCoords.u, 0.5f);
    EXPECT_FLOAT_EQ(quads[2].tl.texCoords.v, 0.5f);
    EXPECT_EQ(quads[2].bl.vertices.x, 24);
    // Red 0 on a filled cell draws sheet item 0 there.
    atlas->setTile(Color3B(0, 0, 0), Vec2(0, 0));
    EXPECT_FLOAT_EQ(quads[0].tl.texCoords.u, 0.0f);
    EXPECT_FLOAT_EQ(quads[0].tl.texCoords.v, 0.0f);

    // Positions outside the map are refused, before and after release.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    LogCapture logs;
    for (const Vec2& at : {Vec2(-1, 0), Vec2(4, 0), Vec2(0, 3), Vec2(nan, 0), Vec2(1e9f, 0)}) {
        atlas->setTile(Color3B(1, 1, 1), at);
        EXPECT_EQ(atlas->getTileAt(at).r, 0);
    }
    atlas->releaseMap();
    atlas->setTile(Color3B(1, 1, 1), Vec2(2, 1));
    EXPECT_EQ(atlas->getTileAt(Vec2(2, 1)).r, 0);
    EXPECT_TRUE(logs.contains("outside the map"));
}

TEST_F(TileMapAtlasTest, TilesLandOnTheirPixels)
{
    TileMapAtlas* atlas = load("atlas_map_24rle.tga");
    ASSERT_NE(atlas, nullptr);
    atlas->setPosition(8, 8);
    frame(atlas);
    // Sheet items: 1 lime, 5 cyan, 2 blue; cells of 8 x 8 from (8, 8).
    EXPECT_TRUE(near(px(8 + 4, 8 + 4), rgba(0, 255, 0)));
    EXPECT_TRUE(near(px(8 + 2 * 8 + 4, 8 + 8 + 4), rgba(0, 255, 255)));
    EXPECT_TRUE(near(px(8 + 3 * 8 + 4, 8 + 4), rgba(0, 0, 255)));
    EXPECT_TRUE(near(px(8 + 8 + 4, 8 + 4), kBackground));
    EXPECT_EQ(drawnPixels(), 3 * 64);
    atlas->setTile(Color3B(7, 0, 0), Vec2(2, 1));
    frame(atlas);
    EXPECT_TRUE(near(px(8 + 2 * 8 + 4, 8 + 8 + 4), rgba(128, 128, 128)));
}

TEST_F(TileMapAtlasTest, OtherKindsAreRefusedFromTheirHeader)
{
    corvid::test::TempDir dir;
    // 16-bit true colour: refused from the header although the pixels are
    // all there.
    std::string sixteen(18, '\0');
    sixteen[2] = 2;
    sixteen[12] = 2;
    sixteen[14] = 1;
    sixteen[16] = 16;
    sixteen += std::string(4, '\x01');
    corvid::test::writeFile(dir.file("sixteen.tga"), sixteen);
    // A 24-bit header announcing 100 x 100 pixels over 3 bytes of data.
    std::string truncated(18, '\0');
    truncated[2] = 2;
    truncated[12] = 100;
    truncated[14] = 100;
    truncated[16] = 24;
    truncated += "abc";
    corvid::test::writeFile(dir.file("truncated.tga"), truncated);
    corvid::test::writeFile(dir.file("short.tga"), "TGA");
    struct Case {
        std::string map;
        const char* log;
    } cases[] = {
        {fixture("tmx/atlas_map_palette.tga"), "type 1"},
        {dir.file("sixteen.tga"), "at 16 bits"},
        {dir.file("truncated.tga"), "damaged"},
        {dir.file("short.tga"), "not a TGA"},
        {dir.file("missing.tga"), "cannot read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        LogCapture logs;
        EXPECT_EQ(TileMapAtlas::create(fixture("tmx/atlas_tiles.png"), c.map, 8, 8), nullptr);
        EXPECT_TRUE(logs.contains(c.log)) << (logs.lines().empty() ? "(no log)" : logs.lines().back());
    }
    LogCapture logs;
    EXPECT_EQ(TileMapAtlas::create(dir.file("nosheet.png"), fixture("tmx/atlas_map_24.tga"), 8, 8), nullptr);
    EXPECT_TRUE(logs.contains("tile sheet"));
}

} // namespace
