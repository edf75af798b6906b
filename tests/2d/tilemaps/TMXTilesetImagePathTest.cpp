// Where an external tileset's image is looked for (beside the tileset file,
// then beside the map, so maps written either way keep their layers), a
// tileset in a folder beside the map's (read when it lies in the bundle or a
// search path), and XML tile ids that are not numbers reading as empty cells.
#include "2d/tilemaps/FastTMXLayer.h"
#include "2d/tilemaps/FastTMXTiledMap.h"
#include "2d/tilemaps/TMXLayer.h"
#include "2d/tilemaps/TMXTiledMap.h"
#include "2d/tilemaps/TMXXMLParser.h"
#include "2d/SpriteTestSupport.h"
#include "platform/FileUtils.h"
#include "platform/HostPaths.h"

using namespace cc;
using corvid::test::fixture;
using corvid::test::LogCapture;
using corvid::test::TempDir;

namespace {

// Builds small maps on disk, or in a string for the last test, and checks what the parser and the
// two map node kinds make of them. Two tests write their files through the shared helper and
// table, one lays out its own folders, and each starts from the parsed map info. Where a map
// should load, the nodes made from the same source are checked too. State outside the fixture,
// such as the texture cache, the search paths and the bundle root, outlives a case, so the loops
// reset what they touch.
class TMXTilesetImagePathTest : public corvid::test::SpriteRenderTest {
protected:
    // map.tmx in the folder, its tileset in sets/ts.tsx naming `image`; the
    // desert sheet copied to each of `copies` (relative to the folder).
    void writeMap(const std::string& image, const std::vector<std::string>& copies)
    {
        // Both art folders are made in every case, even where no sheet goes into them, so cases
        // differ only in which files exist. This also brings back the folders that a loop has just
        // deleted.
        corvid::test::run("mkdir -p " + dir.path() + "/sets/art " + dir.path() + "/art");
        // The image path goes into the XML attribute unescaped, so it must not contain a quote, an
        // ampersand or an angle bracket.
        corvid::test::writeFile(dir.file("sets/ts.tsx"),
                                R"(<?xml version="1.0"?><tileset name="ext" tilewidth="32" tileheight="32" )"
                                R"(spacing="1" margin="1"><image source=")" +
                                    image + R"("/></tileset>)");
        corvid::test::writeFile(dir.file("map.tmx"),
                                R"(<map orientation="orthogonal" width="2" height="1" tilewidth="32" tileheight="32">)"
                                R"(<tileset firstgid="1" source="sets/ts.tsx"/>)"
                                R"(<layer name="l" width="2" height="1"><data encoding="csv">1,2</data></layer></map>)");
        const std::string sheet = corvid::test::readFile(fixture("tmx/desert/tmw_desert_spacing.png"));
        // A failed ASSERT returns from this helper only, which is why it has to return void; the
        // calling test goes on.
        ASSERT_FALSE(sheet.empty());
        for (const std::string& copy : copies)
            corvid::test::writeFile(dir.file(copy), sheet);
    }

    // googletest constructs a new fixture object for each test, so tests do not share this folder.
    // The cases inside one test do.
    TempDir dir;
};

} // namespace

TEST_F(TMXTilesetImagePathTest, ExternalTilesetImageBesideTheTilesetFirstThenBesideTheMap)
{
    // The expected path is compared as text, so it must come out with the parent step resolved:
    // sets/ plus ../art/sheet.png has to read art/sheet.png. With no file in either place, the
    // path beside the tileset is still the one reported.
    const struct {
        const char* what;
        const char* image;
        std::vector<std::string> copies;
        const char* expected; // relative to the folder
        bool layer;
    } cases[] = {
        {"beside the tileset only", "art/sheet.png", {"sets/art/sheet.png"}, "sets/art/sheet.png", true},
        {"beside the map only", "art/sheet.png", {"art/sheet.png"}, "art/sheet.png", true},
        {"both: the tileset's own", "art/sheet.png", {"art/sheet.png", "sets/art/sheet.png"}, "sets/art/sheet.png",
         true},
        {"from the tileset up a folder", "../art/sheet.png", {"art/sheet.png"}, "art/sheet.png", true},
        {"neither: the tileset's reading", "art/sheet.png", {}, "sets/art/sheet.png", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Sheets left by the previous case would change the search: the first case's
        // sets/art/sheet.png would win over the map's copy in the second.
        corvid::test::run("rm -rf " + dir.path() + "/art " + dir.path() + "/sets");
        writeMap(c.image, c.copies);
        TMXMapInfo* info = TMXMapInfo::create(dir.file("map.tmx"));
        ASSERT_NE(info, nullptr);
        ASSERT_EQ(info->getTilesets().size(), 1);
        EXPECT_EQ(info->getTilesets().at(0)->_sourceImage, dir.path() + "/" + c.expected);

        // Both map nodes keep the layer when the image is found.
        LogCapture logs;
        auto* map = keep(TMXTiledMap::create(dir.file("map.tmx")));
        ASSERT_NE(map, nullptr);
        // The two kinds differ when the image is missing: the batch map has no such layer, while
        // the faster map keeps the layer with a null texture.
        EXPECT_EQ(map->getLayer("l") != nullptr, c.layer);
        auto* fast = keep(experimental::TMXTiledMap::create(dir.file("map.tmx")));
        ASSERT_NE(fast, nullptr);
        ASSERT_NE(fast->getLayer("l"), nullptr);
        EXPECT_EQ(fast->getLayer("l")->getTexture() != nullptr, c.layer);
        EXPECT_EQ(logs.contains("cannot load the tileset image"), !c.layer);
        // Paths repeat between cases. A texture cached from sets/art/sheet.png must not stand in
        // for the absent file in the last case.
        Director::getInstance()->getTextureCache()->removeAllTextures();
    }
}

// A refused path fails the whole parse and gives null, unlike a merely missing image, which still
// yields map info. One path is absolute, the other climbs out of both folders.
TEST_F(TMXTilesetImagePathTest, RefusedPathsStayRefusedFromEitherFolder)
{
    for (const char* image : {"/etc/x.png", "../../../../../../../../etc/x.png"}) {
        SCOPED_TRACE(image);
        corvid::test::run("rm -rf " + dir.path() + "/art " + dir.path() + "/sets");
        writeMap(image, {});
        LogCapture logs;
        EXPECT_EQ(TMXMapInfo::create(dir.file("map.tmx")), nullptr);
        EXPECT_TRUE(logs.contains("refused the path"));
    }
}

TEST_F(TMXTilesetImagePathTest, ATilesetInASiblingFolderIsReadInsideTheBundleOrASearchPath)
{
    // maps/sub/up.tmx names ../tilesets/t.tsx, as map editors write it; the
    // sheet beside the tileset is two 16 x 16 tiles, red then blue (made by
    // ImageMagick), and the map's two cells are blue, red.
    corvid::test::run("mkdir -p " + dir.path() + "/maps/sub " + dir.path() + "/maps/tilesets");
    // +append joins the squares left to right into a 32 x 16 sheet, so with firstgid 1 the red
    // tile is id 1 and the blue one id 2.
    ASSERT_EQ(0, corvid::test::run("convert -size 16x16 xc:red -size 16x16 xc:blue +append +repage PNG32:" +
                                   corvid::test::shellQuote(dir.file("maps/tilesets/t.png"))));
    corvid::test::writeFile(dir.file("maps/tilesets/t.tsx"),
                            R"(<?xml version="1.0"?><tileset name="t" tilewidth="16" tileheight="16">)"
                            R"(<image source="t.png" width="32" height="16"/></tileset>)");
    corvid::test::writeFile(dir.file("maps/sub/up.tmx"),
                            R"(<map orientation="orthogonal" width="2" height="1" tilewidth="16" tileheight="16">)"
                            R"(<tileset firstgid="1" source="../tilesets/t.tsx"/>)"
                            R"(<layer name="l" width="2" height="1"><data encoding="csv">2,1</data></layer></map>)");
    const std::string map = dir.file("maps/sub/up.tmx");
    FileUtils* files = FileUtils::getInstance();
    const std::vector<std::string> searchPaths = files->getSearchPaths();
    // Serves as a bundle root that does not contain the map, so only the search path can allow the
    // read.
    TempDir elsewhere;

    // What counts is whether the allowed folder holds the tileset, not just the map: maps/ covers
    // maps/tilesets, but maps/sub/ covers only the map itself.
    const struct {
        const char* what;
        std::string bundle;
        std::string searchPath; // added for the case, "" for none
        bool read;
    } cases[] = {
        {"inside the bundle", dir.path(), "", true},
        {"inside a search path", elsewhere.path(), dir.path() + "/maps/", true},
        {"outside both", elsewhere.path(), dir.path() + "/maps/sub/", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HostPaths::setBundleRoot(c.bundle);
        if (!c.searchPath.empty())
            files->addSearchPath(c.searchPath);
        LogCapture logs;
        TMXMapInfo* info = TMXMapInfo::create(map);
        auto* batch = keep(TMXTiledMap::create(map));
        auto* fast = keep(experimental::TMXTiledMap::create(map));
        // Search paths and bundle root are reset before the checks, because a failed ASSERT leaves
        // the test at once and would carry the case's settings into later tests.
        files->setSearchPaths(searchPaths);
        HostPaths::setBundleRoot("");
        if (!c.read) {
            EXPECT_EQ(info, nullptr);
            EXPECT_EQ(batch, nullptr);
            EXPECT_EQ(fast, nullptr);
            // The message quotes the path as the map wrote it, not the resolved one.
            EXPECT_TRUE(logs.contains("refused the path \"../tilesets/t.tsx\": it leaves the map's folder"));
            continue;
        }
        ASSERT_NE(info, nullptr);
        ASSERT_EQ(info->getTilesets().size(), 1);
        EXPECT_EQ(info->getTilesets().at(0)->_sourceImage, dir.path() + "/maps/tilesets/t.png");
        ASSERT_NE(batch, nullptr);
        ASSERT_NE(fast, nullptr);
        ASSERT_NE(batch->getLayer("l"), nullptr);
        ASSERT_NE(fast->getLayer("l"), nullptr);
        EXPECT_EQ(batch->getLayer("l")->getTileGIDAt(Vec2(0, 0)), 2u);
        EXPECT_EQ(fast->getLayer("l")->getTileGIDAt(Vec2(1, 0)), 1u);
        ASSERT_NE(fast->getLayer("l")->getTexture(), nullptr);
        // Both kinds share one texture object for the same sheet.
        EXPECT_EQ(fast->getLayer("l")->getTexture(), batch->getLayer("l")->getTexture());
        // Both maps draw the tiles from the sheet: blue at the left, red at
        // the right, along the bottom of the view.
        for (Node* node : {static_cast<Node*>(batch), static_cast<Node*>(fast)}) {
            frame(node);
            // Pixel rows count from the bottom. The map covers x 0 to 31 and y 0 to 15, so (8, 8)
            // and (24, 8) are the centres of its two cells, and (8, 24) lies above it.
            EXPECT_EQ(px(8, 8), 0x0000FFFFu);
            EXPECT_EQ(px(24, 8), 0xFF0000FFu);
            EXPECT_EQ(px(8, 24), kBackground);
        }
        EXPECT_FALSE(logs.contains("refused"));
        Director::getInstance()->getTextureCache()->removeAllTextures();
    }
}

TEST_F(TMXTilesetImagePathTest, XmlTileIdsThatAreNotNumbersAreEmptyCells)
{
    const std::string xml = R"(<map width="4" height="1" tilewidth="32" tileheight="32">
<tileset firstgid="1" name="desert" tilewidth="32" tileheight="32" spacing="1" margin="1">
<image source="desert/tmw_desert_spacing.png"/></tileset>
<layer name="l" width="4" height="1"><data>
<tile gid="3"/><tile gid="grass"/><tile/><tile gid="5"/></data></layer></map>)";
    TMXMapInfo* info = TMXMapInfo::createWithXML(xml, fixture("tmx"));
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getLayers().size(), 1);
    const uint32_t* tiles = info->getLayers().at(0)->_tiles;
    ASSERT_NE(tiles, nullptr);
    // A bad or absent gid still takes up its cell. If such tiles were skipped, the 5 would slide
    // from column 3 to column 1.
    EXPECT_EQ(std::vector<uint32_t>(tiles, tiles + 4), (std::vector<uint32_t>{3, 0, 0, 5}));
    auto* map = keep(TMXTiledMap::createWithXML(xml, fixture("tmx")));
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->getLayer("l"), nullptr);
    EXPECT_EQ(map->getLayer("l")->getTileGIDAt(Vec2(1, 0)), 0u);
    EXPECT_EQ(map->getLayer("l")->getTileGIDAt(Vec2(3, 0)), 5u);
}
