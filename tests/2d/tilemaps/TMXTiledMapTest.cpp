// Both tile-map node kinds on Mesa: the example maps' ids as the layers
// hold them, layers, tags and map data, cell positions for every
// orientation, flip flags, cell edits keeping the batch atlas in cell
// order, the atlas limit, the faster layer's vertex blocks, coordinates
// from callers checked, and tiles drawn on their pixels.
#include "2d/SpriteTestSupport.h"

#include "2d/tilemaps/FastTMXLayer.h"
#include "2d/tilemaps/FastTMXTiledMap.h"
#include "2d/Sprite.h"
#include "2d/tilemaps/TMXLayer.h"
#include "2d/tilemaps/TMXTiledMap.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "renderer/TextureAtlas.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

using namespace cc;
using corvid::test::fixture;
using corvid::test::LogCapture;
using corvid::test::near;
using corvid::test::rgba;

namespace {

using TmxFastMap = experimental::TMXTiledMap;
using TmxFastLayer = experimental::TMXLayer;

struct TmxNodeLayer {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<uint32_t> ids;
};

std::vector<TmxNodeLayer> tmxNodeReadIds(const std::string& path)
{
    std::vector<TmxNodeLayer> layers;
    std::istringstream in(corvid::test::readFile(path));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        std::istringstream fields(line);
        TmxNodeLayer layer;
        std::string w, h, ids;
        std::getline(fields, layer.name, '\t');
        std::getline(fields, w, '\t');
        std::getline(fields, h, '\t');
        std::getline(fields, ids, '\t');
        layer.width = std::stoi(w);
        layer.height = std::stoi(h);
        std::istringstream list(ids);
        std::string id;
        while (std::getline(list, id, ','))
            layer.ids.push_back(uint32_t(std::stoul(id)));
        layers.push_back(layer);
    }
    return layers;
}

// A one-layer map over the desert sheet (32 x 32 tiles, spacing and margin
// 1, 8 per row), cells given as CSV ids; images resolve against the
// fixture folder.
std::string tmxGroundMap(int w, int h, const std::vector<uint32_t>& ids, const char* orientation = "orthogonal",
                         int tileW = 32, int tileH = 32, const std::string& layerExtra = "",
                         const char* image = "desert/tmw_desert_spacing.png")
{
    std::ostringstream out;
    out << "<map orientation=\"" << orientation << "\" width=\"" << w << "\" height=\"" << h << "\" tilewidth=\""
        << tileW << "\" tileheight=\"" << tileH << "\">"
        << "<tileset firstgid=\"1\" name=\"desert\" tilewidth=\"32\" tileheight=\"32\" spacing=\"1\" margin=\"1\">"
        << "<image source=\"" << image << "\"/></tileset>"
        << "<layer name=\"ground\" width=\"" << w << "\" height=\"" << h << "\">" << layerExtra
        << "<data encoding=\"csv\">";
    for (size_t i = 0; i < ids.size(); ++i)
        out << (i ? "," : "") << ids[i];
    out << "</data></layer></map>";
    return out.str();
}

std::vector<float> tmxNodeV(const Vec2& v) { return {v.x, v.y}; }

// The desert sheet as decoded pixels, to compare drawn tiles with.
struct TmxSheet {
    TmxSheet()
    {
        EXPECT_TRUE(image.initWithImageFile(fixture("tmx/desert/tmw_desert_spacing.png")));
        EXPECT_EQ(image.getBitPerPixel(), 32);
    }
    // Pixel (i, j) of tile gid (j from the tile's top row).
    uint32_t at(uint32_t gid, int i, int j) const
    {
        const int local = int(gid) - 1;
        const int x = 1 + (local % 8) * 33 + i, y = 1 + (local / 8) * 33 + j;
        const unsigned char* p = image.getData() + (size_t(y) * size_t(image.getWidth()) + size_t(x)) * 4;
        return rgba(p[0], p[1], p[2], p[3]);
    }
    Image image;
};

class TMXTiledMapTest : public corvid::test::SpriteRenderTest {
protected:
    void TearDown() override
    {
        FileUtils::getInstance()->setSearchPaths(savedSearchPaths);
        SpriteRenderTest::TearDown();
    }
    void useFixtureSearchPath()
    {
        savedSearchPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->addSearchPath(fixture("tmx"));
    }
    template <class Map>
    Map* fromXml(const std::string& xml)
    {
        return keep(Map::createWithXML(xml, fixture("tmx")));
    }

    // Every cell of a 32 x 32 tile drawn at cell (cx, cy) of a map whose top
    // row is at the top of the 64 x 64 surface, compared with the sheet
    // (interior pixels, so that edge sampling cannot blur the result).
    ::testing::AssertionResult drawsSheetTile(const TmxSheet& sheet, uint32_t gid, int cx, int cy, bool flipX = false,
                                              bool flipY = false)
    {
        int bad = 0;
        std::string first;
        for (int j = 1; j < 31; ++j) {
            for (int i = 1; i < 31; ++i) {
                const uint32_t want = sheet.at(gid, flipX ? 31 - i : i, flipY ? 31 - j : j);
                const int sx = cx * 32 + i, sy = 63 - (cy * 32 + j);
                const uint32_t got = px(sx, sy);
                if (!near(got, want, 1) && bad++ == 0) {
                    char text[128];
                    snprintf(text, sizeof(text), "tile %u pixel (%d, %d) at (%d, %d): %08X, expected %08X", gid, i, j,
                             sx, sy, got, want);
                    first = text;
                }
            }
        }
        if (bad == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << bad << " wrong pixels; first: " << first;
    }

    std::vector<std::string> savedSearchPaths = FileUtils::getInstance()->getSearchPaths();
};

// Each visible layer of the map node holds the decoded ids, flags included.
template <class Map, class Layer>
void tmxExpectNodeIds(Map* map, const std::string& name)
{
    const auto expected = tmxNodeReadIds(fixture("tmx/" + name + ".ids"));
    int checked = 0;
    for (const TmxNodeLayer& want : expected) {
        Layer* layer = map->getLayer(want.name);
        if (!layer)
            continue;
        SCOPED_TRACE(want.name);
        checked++;
        int wrong = 0;
        for (int y = 0; y < want.height; ++y) {
            for (int x = 0; x < want.width; ++x) {
                TMXTileFlags flags;
                const uint32_t gid = layer->getTileGIDAt(Vec2(float(x), float(y)), &flags);
                wrong += (gid | flags) != want.ids[size_t(y * want.width + x)];
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    EXPECT_GT(checked, 0);
}

TEST_F(TMXTiledMapTest, BothMapKindsHoldTheDecodedIdsOfEveryExampleMap)
{
    useFixtureSearchPath();
    for (const char* name : {"desert", "perspective_walls", "isometric_grass_and_water", "staggered",
                             "test_hexagonal_tile_60x60x30", "orthogonal-outside", "sewer_automap/sewers",
                             "several_tilesets"}) {
        SCOPED_TRACE(name);
        const std::string file = fixture(std::string("tmx/") + name + ".tmx");
        auto* map = keep(TMXTiledMap::create(file));
        ASSERT_NE(map, nullptr);
        tmxExpectNodeIds<TMXTiledMap, TMXLayer>(map, name);
        // The batch atlas holds one quad per drawable cell, in cell order.
        for (Node* child : map->getChildren()) {
            auto* layer = static_cast<TMXLayer*>(child);
            const std::vector<int>& cells = layer->getAtlasIndexArray();
            EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), ssize_t(cells.size()));
            EXPECT_TRUE(std::is_sorted(cells.begin(), cells.end()));
            size_t drawable = 0;
            const int count = int(layer->getLayerSize().width * layer->getLayerSize().height);
            for (int i = 0; i < count; ++i) {
                const uint32_t gid = layer->getTiles()[i] & kTMXFlippedMask;
                drawable += gid != 0 && gid >= layer->getTileSet()->_firstGid;
            }
            EXPECT_EQ(cells.size(), drawable);
        }
        auto* fast = keep(TmxFastMap::create(file));
        ASSERT_NE(fast, nullptr);
        tmxExpectNodeIds<TmxFastMap, TmxFastLayer>(fast, name);
    }
}

TEST_F(TMXTiledMapTest, VisibleLayersBecomeChildrenWithTheMapsData)
{
    auto* map = keep(TMXTiledMap::create(fixture("tmx/several_tilesets.tmx")));
    auto* fast = keep(TmxFastMap::create(fixture("tmx/several_tilesets.tmx")));
    ASSERT_NE(map, nullptr);
    ASSERT_NE(fast, nullptr);
    // ground (tag 0), hidden (no node, no number), walls (tag 1).
    ASSERT_EQ(map->getChildrenCount(), 2);
    ASSERT_EQ(fast->getChildrenCount(), 2);
    EXPECT_EQ(map->getLayer("ground")->getTag(), 0);
    EXPECT_EQ(map->getLayer("walls")->getTag(), 1);
    EXPECT_EQ(map->getLayer("walls")->getLocalZOrder(), 1);
    EXPECT_EQ(fast->getLayer("walls")->getTag(), 1);
    EXPECT_EQ(map->getLayer("hidden"), nullptr);
    EXPECT_EQ(fast->getLayer("hidden"), nullptr);
    // Each layer draws from the tileset of its ids.
    EXPECT_EQ(map->getLayer("ground")->getTileSet()->_name, "desert");
    EXPECT_EQ(map->getLayer("walls")->getTileSet()->_name, "walls");
    EXPECT_EQ(fast->getLayer("walls")->getTileSet()->_name, "walls");
    EXPECT_EQ(tmxNodeV(Vec2(map->getContentSize().width, map->getContentSize().height)), tmxNodeV(Vec2(128, 96)));

    EXPECT_EQ(map->getProperty("title").asString(), "several");
    EXPECT_TRUE(map->getProperty("none").isNull());
    EXPECT_EQ(map->getPropertiesForGID(52).asValueMap().at("kind").asString(), "door");
    EXPECT_TRUE(map->getPropertiesForGID(1).isNull());
    EXPECT_EQ(fast->getPropertiesForGID(52).asValueMap().at("kind").asString(), "door");
    EXPECT_NE(map->getObjectGroup("things"), nullptr);
    EXPECT_EQ(fast->getObjectGroup("nothing"), nullptr);
    EXPECT_EQ(map->getLayer("ground")->getProperty("speed").asString(), "1");
    EXPECT_EQ(map->getDescription(), "<TMXTiledMap | Tag = -1, Layers = 2");
    EXPECT_EQ(fast->getDescription(), "<FastTMXTiledMap | Tag = -1, Layers = 2");
    EXPECT_EQ(map->getLayer("ground")->getDescription(), "<TMXLayer | tag = 0, size = 4,3>");
    EXPECT_EQ(fast->getLayer("ground")->getDescription(), "<FastTMXLayer | tag = 0, size = 4,3>");
    // Layer opacity 0.5 goes to the batch layer's tile sprites and the
    // faster layer's own opacity.
    EXPECT_EQ(map->getLayer("ground")->getTileAt(Vec2(0, 0))->getOpacity(), 127);
    EXPECT_EQ(fast->getLayer("ground")->getOpacity(), 127);
}

TEST_F(TMXTiledMapTest, CellPositionsForEachOrientation)
{
    struct Case {
        const char* orientation;
        int w, h, tileW, tileH;
        Vec2 cell, batch, faster;
    } cases[] = {
        {"orthogonal", 10, 10, 32, 32, Vec2(0, 0), Vec2(0, 288), Vec2(0, 288)},
        {"orthogonal", 10, 10, 32, 32, Vec2(3, 2), Vec2(96, 224), Vec2(96, 224)},
        {"orthogonal", 10, 10, 32, 32, Vec2(9, 9), Vec2(288, 0), Vec2(288, 0)},
        {"isometric", 10, 10, 64, 32, Vec2(0, 0), Vec2(288, 288), Vec2(288, 288)},
        {"hexagonal", 5, 5, 32, 32, Vec2(1, 0), Vec2(24, 112), Vec2(32 * 0.8660254f, 128 - 16)},
        {"staggered", 5, 5, 64, 32, Vec2(0, 1), Vec2(32, 48), Vec2(0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.orientation) + " " + std::to_string(int(c.cell.x)) + "," +
                     std::to_string(int(c.cell.y)));
        const std::string xml = tmxGroundMap(c.w, c.h, std::vector<uint32_t>(size_t(c.w * c.h), 1), c.orientation,
                                             c.tileW, c.tileH);
        auto* map = fromXml<TMXTiledMap>(xml);
        auto* fast = fromXml<TmxFastMap>(xml);
        ASSERT_NE(map, nullptr);
        ASSERT_NE(fast, nullptr);
        EXPECT_EQ(tmxNodeV(map->getLayer("ground")->getPositionAt(c.cell)), tmxNodeV(c.batch));
        EXPECT_EQ(tmxNodeV(fast->getLayer("ground")->getPositionAt(c.cell)), tmxNodeV(c.faster));
    }
    // At content scale 2 positions are in points.
    Director::getInstance()->setContentScaleFactor(2.0f);
    auto* map = fromXml<TMXTiledMap>(tmxGroundMap(10, 10, std::vector<uint32_t>(100, 1)));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(tmxNodeV(map->getLayer("ground")->getPositionAt(Vec2(3, 2))), tmxNodeV(Vec2(48, 112)));
}

TEST_F(TMXTiledMapTest, FlagsRotateAndMirrorTileSprites)
{
    auto* map = fromXml<TMXTiledMap>(tmxGroundMap(2, 1, {0xa0000005u, 3}));
    ASSERT_NE(map, nullptr);
    TMXLayer* layer = map->getLayer("ground");
    TMXTileFlags flags;
    EXPECT_EQ(layer->getTileGIDAt(Vec2(0, 0), &flags), 5u);
    EXPECT_EQ(uint32_t(flags), 0xa0000000u);

    Sprite* sprite = layer->getTileAt(Vec2(1, 0));
    ASSERT_NE(sprite, nullptr);
    struct Case {
        uint32_t flags;
        float rotation;
        bool flipX, flipY;
    } cases[] = {
        {kTMXTileDiagonalFlag | kTMXTileHorizontalFlag, 90, false, false},
        {kTMXTileDiagonalFlag | kTMXTileVerticalFlag, 270, false, false},
        {kTMXFlipedAll, 90, true, false},
        {kTMXTileDiagonalFlag, 270, true, false},
        {kTMXTileHorizontalFlag, 0, true, false},
        {kTMXTileVerticalFlag, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        layer->setupTileSprite(sprite, Vec2(1, 0), 3 | c.flags);
        EXPECT_EQ(sprite->getRotation(), c.rotation);
        EXPECT_EQ(sprite->isFlippedX(), c.flipX);
        EXPECT_EQ(sprite->isFlippedY(), c.flipY);
        if (c.flags & kTMXTileDiagonalFlag) {
            // Rotated about its centre, placed to cover the same cell.
            EXPECT_EQ(tmxNodeV(sprite->getPosition()), tmxNodeV(Vec2(48, 16)));
            EXPECT_EQ(tmxNodeV(sprite->getAnchorPoint()), tmxNodeV(Vec2(0.5f, 0.5f)));
        }
    }
}

TEST_F(TMXTiledMapTest, CellEditsKeepTheBatchAtlasInCellOrder)
{
    auto* map = fromXml<TMXTiledMap>(tmxGroundMap(4, 1, {1, 0, 0, 2}));
    ASSERT_NE(map, nullptr);
    TMXLayer* layer = map->getLayer("ground");
    TextureAtlas* atlas = layer->getTextureAtlas();
    Sprite* last = layer->getTileAt(Vec2(3, 0));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(layer->getTileAt(Vec2(3, 0)), last);
    EXPECT_EQ(layer->getTileAt(Vec2(1, 0)), nullptr);
    EXPECT_EQ(last->getAtlasIndex(), 1);

    // A new cell between two filled ones takes the quad between theirs; the
    // sprite after it moves up one.
    layer->setTileGID(9, Vec2(1, 0));
    EXPECT_EQ(layer->getAtlasIndexArray(), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(atlas->getTotalQuads(), 3);
    EXPECT_EQ(last->getAtlasIndex(), 2);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 0)), 9u);

    // Changing a cell that has a sprite changes the sprite's rectangle.
    layer->setTileGID(10, Vec2(3, 0));
    EXPECT_EQ(last->getTextureRect().origin.x, 1 + 33);
    EXPECT_EQ(last->getTextureRect().origin.y, 34);
    EXPECT_EQ(atlas->getTotalQuads(), 3);

    // The same id and flags: nothing changes.
    layer->setTileGID(9, Vec2(1, 0));
    EXPECT_EQ(atlas->getTotalQuads(), 3);
    // Flags may ride in the id.
    layer->setTileGID(9 | kTMXTileVerticalFlag, Vec2(1, 0));
    TMXTileFlags flags;
    EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 0), &flags), 9u);
    EXPECT_EQ(uint32_t(flags), uint32_t(kTMXTileVerticalFlag));
    EXPECT_EQ(atlas->getTotalQuads(), 3);

    // Removing a cell with a sprite removes the sprite too.
    layer->removeTileAt(Vec2(3, 0));
    EXPECT_EQ(layer->getChildrenCount(), 0);
    EXPECT_EQ(layer->getAtlasIndexArray(), (std::vector<int>{0, 1}));
    EXPECT_EQ(atlas->getTotalQuads(), 2);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(3, 0)), 0u);

    // Id 0 removes; a sprite removed as a child empties its cell.
    layer->setTileGID(0, Vec2(0, 0));
    EXPECT_EQ(layer->getAtlasIndexArray(), (std::vector<int>{1}));
    Sprite* middle = layer->getTileAt(Vec2(1, 0));
    ASSERT_NE(middle, nullptr);
    layer->removeChild(middle, true);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 0)), 0u);
    EXPECT_TRUE(layer->getAtlasIndexArray().empty());
    EXPECT_EQ(atlas->getTotalQuads(), 0);
    // Children enter only through the layer.
    layer->addChild(Sprite::create(), 0, 5);
    EXPECT_EQ(layer->getChildrenCount(), 0);
}

TEST_F(TMXTiledMapTest, FasterLayerTurnsAskedCellsIntoSpritesAndRebuildsItsQuads)
{
    auto* map = fromXml<TmxFastMap>(tmxGroundMap(3, 1, {1, 2 | kTMXTileHorizontalFlag, 3}));
    ASSERT_NE(map, nullptr);
    TmxFastLayer* layer = map->getLayer("ground");
    layer->buildQuadsNow();
    ASSERT_EQ(layer->getQuads().size(), 3u);
    // The flipped cell swaps its quad's left and right; texture coordinates
    // stay.
    const V3F_C4B_T2F_Quad& plain = layer->getQuads()[0];
    const V3F_C4B_T2F_Quad& flipped = layer->getQuads()[1];
    EXPECT_EQ(plain.bl.vertices.x, 0);
    EXPECT_EQ(plain.br.vertices.x, 32);
    EXPECT_EQ(flipped.bl.vertices.x, 64);
    EXPECT_EQ(flipped.br.vertices.x, 32);
    EXPECT_LT(flipped.bl.texCoords.u, flipped.br.texCoords.u);

    Sprite* sprite = layer->getTileAt(Vec2(2, 0));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(layer->getTileAt(Vec2(2, 0)), sprite);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(2, 0)), 3u);
    layer->buildQuadsNow();
    EXPECT_EQ(layer->getQuads().size(), 2u);
    EXPECT_EQ(layer->getTileToQuadIndex()[2], -1);

    // A sprite cell changes the sprite, not the quads.
    layer->setTileGID(9, Vec2(2, 0));
    EXPECT_EQ(sprite->getTextureRect().origin.y, 34);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(2, 0)), 9u);
    layer->buildQuadsNow();
    EXPECT_EQ(layer->getQuads().size(), 2u);

    layer->removeTileAt(Vec2(2, 0));
    EXPECT_EQ(layer->getChildrenCount(), 0);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(2, 0)), 0u);
    layer->setTileGID(4, Vec2(2, 0));
    layer->buildQuadsNow();
    EXPECT_EQ(layer->getQuads().size(), 3u);
}

TEST_F(TMXTiledMapTest, CellCoordinatesOutsideTheLayerAreRefused)
{
    const std::string xml = tmxGroundMap(4, 3, std::vector<uint32_t>(12, 2));
    auto* map = fromXml<TMXTiledMap>(xml);
    auto* fast = fromXml<TmxFastMap>(xml);
    ASSERT_NE(map, nullptr);
    ASSERT_NE(fast, nullptr);
    TMXLayer* layer = map->getLayer("ground");
    TmxFastLayer* fastLayer = fast->getLayer("ground");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Vec2& at : {Vec2(-1, 0), Vec2(4, 0), Vec2(0, 3), Vec2(0, -0.5f), Vec2(nan, 0), Vec2(1e10f, 1e10f),
                           Vec2(-1e10f, 2)}) {
        SCOPED_TRACE(std::to_string(at.x) + "," + std::to_string(at.y));
        LogCapture logs;
        EXPECT_EQ(layer->getTileAt(at), nullptr);
        EXPECT_EQ(layer->getTileGIDAt(at), 0u);
        layer->setTileGID(5, at);
        layer->removeTileAt(at);
        EXPECT_EQ(fastLayer->getTileAt(at), nullptr);
        EXPECT_EQ(fastLayer->getTileGIDAt(at), 0u);
        fastLayer->setTileGID(5, at);
        fastLayer->removeTileAt(at);
        EXPECT_TRUE(logs.contains("outside"));
    }
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 12);
    EXPECT_EQ(layer->getAtlasIndexArray().size(), 12u);
    // After the cells are released every cell operation is refused.
    layer->releaseMap();
    LogCapture logs;
    EXPECT_EQ(layer->getTileAt(Vec2(0, 0)), nullptr);
    layer->setTileGID(3, Vec2(0, 0));
    EXPECT_TRUE(logs.contains("released"));
}

TEST_F(TMXTiledMapTest, BatchLayerBeyondTheAtlasLimitKeepsItsIndexListInStep)
{
    const int side = 130; // 16 900 cells, more than the atlas's 16 384 quads
    LogCapture logs;
    auto* map = fromXml<TMXTiledMap>(tmxGroundMap(side, side, std::vector<uint32_t>(size_t(side * side), 1)));
    ASSERT_NE(map, nullptr);
    TMXLayer* layer = map->getLayer("ground");
    TextureAtlas* atlas = layer->getTextureAtlas();
    EXPECT_TRUE(logs.contains("not drawn"));
    EXPECT_EQ(atlas->getTotalQuads(), TextureAtlas::MAX_QUADS);
    EXPECT_EQ(ssize_t(layer->getAtlasIndexArray().size()), TextureAtlas::MAX_QUADS);
    // A cell past the limit keeps its id but has no quad and no sprite.
    EXPECT_EQ(layer->getTileGIDAt(Vec2(side - 1, side - 1)), 1u);
    EXPECT_EQ(layer->getTileAt(Vec2(side - 1, side - 1)), nullptr);
    // Freeing a quad lets a later cell take one; the list follows the atlas.
    layer->removeTileAt(Vec2(0, 0));
    layer->setTileGID(7, Vec2(side - 1, side - 1));
    EXPECT_EQ(atlas->getTotalQuads(), TextureAtlas::MAX_QUADS);
    EXPECT_EQ(ssize_t(layer->getAtlasIndexArray().size()), TextureAtlas::MAX_QUADS);
    EXPECT_EQ(layer->getAtlasIndexArray().back(), side * side - 1);
    EXPECT_NE(layer->getTileAt(Vec2(side - 1, side - 1)), nullptr);
    // The atlas is full again: a further cell gets no quad and nothing breaks.
    layer->removeTileAt(Vec2(1, 0));
    layer->setTileGID(0, Vec2(2, 0));
    layer->setTileGID(3, Vec2(side - 2, side - 1));
    layer->setTileGID(3, Vec2(side - 3, side - 1));
    EXPECT_EQ(atlas->getTotalQuads(), ssize_t(layer->getAtlasIndexArray().size()));
    EXPECT_TRUE(std::is_sorted(layer->getAtlasIndexArray().begin(), layer->getAtlasIndexArray().end()));
}

TEST_F(TMXTiledMapTest, TilesLandOnTheirPixels)
{
    TmxSheet sheet;
    // 2 x 2 cells of 32 fill the 64 x 64 surface; one cell mirrored across,
    // one upside down.
    const std::string xml = tmxGroundMap(2, 2, {9, 26 | kTMXTileHorizontalFlag, 33 | kTMXTileVerticalFlag, 47});
    auto* map = fromXml<TMXTiledMap>(xml);
    auto* fast = fromXml<TmxFastMap>(xml);
    ASSERT_NE(map, nullptr);
    ASSERT_NE(fast, nullptr);
    for (Node* node : {static_cast<Node*>(map), static_cast<Node*>(fast)}) {
        SCOPED_TRACE(node == map ? "batch" : "faster");
        frame(node);
        EXPECT_TRUE(drawsSheetTile(sheet, 9, 0, 0));
        EXPECT_TRUE(drawsSheetTile(sheet, 26, 1, 0, true, false));
        EXPECT_TRUE(drawsSheetTile(sheet, 33, 0, 1, false, true));
        EXPECT_TRUE(drawsSheetTile(sheet, 47, 1, 1));
    }
    // A changed cell is drawn changed.
    map->getLayer("ground")->setTileGID(5, Vec2(1, 1));
    fast->getLayer("ground")->setTileGID(5, Vec2(1, 1));
    for (Node* node : {static_cast<Node*>(map), static_cast<Node*>(fast)}) {
        SCOPED_TRACE(node == map ? "batch" : "faster");
        frame(node);
        EXPECT_TRUE(drawsSheetTile(sheet, 5, 1, 1));
        EXPECT_TRUE(drawsSheetTile(sheet, 9, 0, 0));
    }
}

TEST_F(TMXTiledMapTest, FasterLayerDrawsLargeLayersInBlocksWithoutWrappingIndices)
{
    TmxSheet sheet;
    const int side = 130;
    std::vector<uint32_t> ids(size_t(side * side));
    for (int i = 0; i < side * side; ++i)
        ids[size_t(i)] = uint32_t(1 + (i * 7) % 48);
    auto* map = fromXml<TmxFastMap>(tmxGroundMap(side, side, ids));
    ASSERT_NE(map, nullptr);
    // Rows 126 and 127 on screen: row 126 starts at quad 16 380, so its first
    // cells sit in the first block and row 127's in the second.
    map->setPosition(0, -64);
    frame(map);
    EXPECT_EQ(map->getLayer("ground")->getLastDrawCommandCount(), 2);
    for (int row : {126, 127}) {
        for (int col : {0, 1}) {
            SCOPED_TRACE(std::to_string(col) + "," + std::to_string(row));
            EXPECT_TRUE(drawsSheetTile(sheet, ids[size_t(row * side + col)], col, row - 126));
        }
    }
}

TEST_F(TMXTiledMapTest, MissingTilesetImageIsALogLineNotACrash)
{
    const std::string xml = tmxGroundMap(2, 2, {1, 2, 3, 4}, "orthogonal", 32, 32, "", "nothere.png");
    LogCapture logs;
    auto* map = fromXml<TMXTiledMap>(xml);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getChildrenCount(), 0);
    EXPECT_TRUE(logs.contains("cannot load the tileset image"));
    auto* fast = fromXml<TmxFastMap>(xml);
    ASSERT_NE(fast, nullptr);
    frame(fast);
    EXPECT_EQ(drawnPixels(), 0);
    EXPECT_EQ(fast->getLayer("ground")->getTileAt(Vec2(0, 0)), nullptr);
}

TEST_F(TMXTiledMapTest, AutomaticDepthGivesEachRowItsOwnDepth)
{
    const std::string extra =
        R"(<properties><property name="cc_vertexz" value="automatic"/><property name="cc_alpha_func" value="0.5"/></properties>)";
    const std::string xml = tmxGroundMap(2, 10, std::vector<uint32_t>(20, 1), "orthogonal", 32, 32, extra);
    auto* map = fromXml<TMXTiledMap>(xml);
    auto* fast = fromXml<TmxFastMap>(xml);
    ASSERT_NE(map, nullptr);
    ASSERT_NE(fast, nullptr);
    // Row 3 of 10: depth -7.
    EXPECT_EQ(map->getLayer("ground")->getTileAt(Vec2(0, 3))->getPositionZ(), -7);
    frame(fast);
    // Two rows on screen, one command each.
    EXPECT_EQ(fast->getLayer("ground")->getLastDrawCommandCount(), 2);

    const std::string fixed = tmxGroundMap(
        2, 2, {1, 1, 1, 1}, "orthogonal", 32, 32, R"(<properties><property name="cc_vertexz" value="-3"/></properties>)");
    auto* flat = fromXml<TMXTiledMap>(fixed);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->getLayer("ground")->getTileAt(Vec2(1, 1))->getPositionZ(), -3);
}

} // namespace

TEST_F(TMXTiledMapTest, LayersMadeFromOneLayerInfoEachKeepTheirOwnIds)
{
    TMXMapInfo* info = keep(TMXMapInfo::createWithXML(tmxGroundMap(2, 2, {1, 2, 3, 4}), fixture("tmx")));
    ASSERT_NE(info, nullptr);
    TMXLayerInfo* layerInfo = info->getLayers().at(0);
    TMXTilesetInfo* tileset = info->getTilesets().at(0);
    // Two faster layers and a batch layer from one layer info: each edits
    // its own ids, and each frees only its own array when it goes.
    auto* fastA = TmxFastLayer::create(tileset, layerInfo, info);
    auto* fastB = TmxFastLayer::create(tileset, layerInfo, info);
    auto* batch = TMXLayer::create(tileset, layerInfo, info);
    ASSERT_TRUE(fastA && fastB && batch);
    fastA->retain();
    fastB->retain();
    batch->retain();
    EXPECT_NE(fastA->getTiles(), layerInfo->_tiles);
    EXPECT_NE(fastA->getTiles(), fastB->getTiles());
    fastA->setTileGID(9, Vec2(0, 0));
    fastB->setTileGID(7, Vec2(1, 1));
    EXPECT_EQ(fastA->getTileGIDAt(Vec2(0, 0)), 9u);
    EXPECT_EQ(fastA->getTileGIDAt(Vec2(1, 1)), 4u);
    EXPECT_EQ(fastB->getTileGIDAt(Vec2(0, 0)), 1u);
    EXPECT_EQ(fastB->getTileGIDAt(Vec2(1, 1)), 7u);
    EXPECT_EQ(batch->getTileGIDAt(Vec2(0, 0)), 1u);
    EXPECT_EQ(layerInfo->_tiles[0], 1u);
    EXPECT_EQ(layerInfo->_tiles[3], 4u);
    fastA->release();
    fastB->release();
    batch->release();
    EXPECT_EQ(layerInfo->_tiles[3], 4u);

    // The faster map leaves the layer info its ids as well.
    auto* map = keep(TmxFastMap::createWithXML(tmxGroundMap(2, 1, {5, 6}), fixture("tmx")));
    ASSERT_NE(map, nullptr);
    map->getLayer("ground")->setTileGID(8, Vec2(1, 0));
    EXPECT_EQ(map->getLayer("ground")->getTileGIDAt(Vec2(1, 0)), 8u);
}

TEST_F(TMXTiledMapTest, LayerSizeGrownLaterNeverTakesCellCallsPastTheIds)
{
    // A 2 x 2 layer given a 4 x 4 size: cells past its 4 ids are refused by
    // both layer kinds, and the faster layer builds and draws only its own.
    const std::string xml = tmxGroundMap(2, 2, {1, 2, 3, 4});
    auto* map = fromXml<TMXTiledMap>(xml);
    auto* fast = fromXml<TmxFastMap>(xml);
    ASSERT_NE(map, nullptr);
    ASSERT_NE(fast, nullptr);
    TMXLayer* layer = map->getLayer("ground");
    TmxFastLayer* fastLayer = fast->getLayer("ground");
    layer->setLayerSize(Size(4, 4));
    fastLayer->setLayerSize(Size(4, 4));
    fastLayer->setMapTileSize(Size(16, 16));
    for (const Vec2& at : {Vec2(3, 3), Vec2(0, 1), Vec2(1, 3)}) {
        SCOPED_TRACE(std::to_string(at.x) + "," + std::to_string(at.y));
        LogCapture logs;
        EXPECT_EQ(layer->getTileGIDAt(at), 0u);
        EXPECT_EQ(layer->getTileAt(at), nullptr);
        layer->setTileGID(5, at);
        EXPECT_EQ(fastLayer->getTileGIDAt(at), 0u);
        EXPECT_EQ(fastLayer->getTileAt(at), nullptr);
        fastLayer->setTileGID(5, at);
        fastLayer->removeTileAt(at);
        EXPECT_TRUE(logs.contains("outside"));
    }
    // Cells still inside the ids: (0, 0) .. (3, 0) in the wider rows.
    EXPECT_EQ(fastLayer->getTileGIDAt(Vec2(3, 0)), 4u);
    fastLayer->buildQuadsNow();
    EXPECT_EQ(fastLayer->getQuads().size(), 4u);
    frame(fast);
    EXPECT_GT(fastLayer->getLastDrawCommandCount(), 0);
}
