// The TMX reader against maps from the editor package's examples and maps
// written for the tests: every layer's ids equal the independent Python
// decode (tests/fixtures/tmx/*.ids), the same ids re-encoded load the same,
// attributes, properties and objects are read as games rely on, and damaged
// or unsafe maps give a log line and no record.
#include "2d/tilemaps/TMXObjectGroup.h"
#include "2d/tilemaps/TMXTiledMap.h"
#include "2d/tilemaps/TMXXMLParser.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "platform/FileUtils.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

using namespace cc;
using corvid::test::fixture;
using corvid::test::LogCapture;
using corvid::test::TempDir;

namespace {

// Expected content of one layer. The ids are whole 32-bit cell values, so any flip flags in the
// high bits are compared along with the tile number.
struct TmxExpectedLayer {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<uint32_t> ids;
};

// Reads a .ids file written by tmx_expected.py.
std::vector<TmxExpectedLayer> tmxReadIds(const std::string& path)
{
    // Layers are returned in file order, and tmxExpectLayersMatch pairs them with the parsed
    // layers by index, so the order of lines in the fixture matters.
    std::vector<TmxExpectedLayer> layers;
    std::istringstream in(corvid::test::readFile(path));
    std::string line;
    while (std::getline(in, line)) {
        // A blank line would leave the width field empty, and std::stoi throws on an empty string.
        if (line.empty())
            continue;
        std::istringstream fields(line);
        TmxExpectedLayer layer;
        std::string w, h, ids;
        // One line is one layer: name, width, height and ids, separated by tabs. With tabs as
        // separators, a layer name may contain spaces or commas.
        std::getline(fields, layer.name, '\t');
        std::getline(fields, w, '\t');
        std::getline(fields, h, '\t');
        std::getline(fields, ids, '\t');
        // std::stoi throws if the field is missing or does not start with a number, so a malformed
        // fixture line fails the test instead of passing as a layer of size 0.
        layer.width = std::stoi(w);
        layer.height = std::stoi(h);
        std::istringstream list(ids);
        std::string id;
        // std::stoul is used because an id with its top bit set, such as 3221225473, is above
        // 2147483647 and would make std::stoi throw.
        while (std::getline(list, id, ','))
            layer.ids.push_back(uint32_t(std::stoul(id)));
        layers.push_back(layer);
    }
    return layers;
}

// Flattening to a float vector lets EXPECT_EQ compare the members in one step and print them on
// failure. The comparison is exact, with no tolerance, so it suits values that floats hold
// exactly.
std::vector<float> tmxV(const Size& s) { return {s.width, s.height}; }
std::vector<float> tmxV(const Rect& r) { return {r.origin.x, r.origin.y, r.size.width, r.size.height}; }

// Compares a parsed map with the expected layers, pair by pair. A failed ASSERT here returns from
// this helper only: the calling test is marked as failed but carries on with its next statement.
void tmxExpectLayersMatch(TMXMapInfo* info, const std::vector<TmxExpectedLayer>& expected)
{
    // This must be an ASSERT: the loop below indexes the parsed layers by the expected count, so
    // with fewer parsed layers it would read past the end.
    ASSERT_EQ(info->getLayers().size(), ssize_t(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        TMXLayerInfo* layer = info->getLayers().at(ssize_t(i));
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(layer->_name, expected[i].name);
        // The size and null checks are ASSERTs because the copy below reads raw memory through
        // _tiles and relies on them.
        ASSERT_EQ(layer->_layerSize.width, float(expected[i].width));
        ASSERT_EQ(layer->_layerSize.height, float(expected[i].height));
        ASSERT_NE(layer->_tiles, nullptr);
        // The length comes from the expected list, not from the layer. That list must therefore
        // hold width x height ids: a longer one would read past the cells, and a shorter one would
        // leave the last cells unchecked. Empty cells have to be written out as 0.
        std::vector<uint32_t> got(layer->_tiles, layer->_tiles + expected[i].ids.size());
        EXPECT_EQ(got, expected[i].ids);
    }
}

// Puts the fixture folder on the search paths while it lives (the sewer map
// takes an image from the folder above its own).
struct TmxSearchPath {
    // The old list is copied in the initialiser, before the body adds the folder, so the copy does
    // not contain the added path.
    TmxSearchPath() : saved(FileUtils::getInstance()->getSearchPaths())
    {
        FileUtils::getInstance()->addSearchPath(fixture("tmx"));
    }
    // FileUtils is shared by the whole process, so the complete old list is put back. Otherwise
    // later tests could find files through a path they never asked for. Keep the object in a named
    // variable, since an unnamed temporary would restore the paths at once.
    ~TmxSearchPath() { FileUtils::getInstance()->setSearchPaths(saved); }
    std::vector<std::string> saved;
};

// Shared clean-up for the parser tests. GoogleTest runs TearDown even when an ASSERT has ended the
// test body early, so state changed by a failed test does not reach the next one.
class TMXParserTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The tests never release what the create functions return. Those records belong to the
        // autorelease pool and are let go here, so a test must not keep using them after its body
        // ends.
        PoolManager::getInstance()->getCurrentPool()->clear();
        // The scale factor lives in the Director singleton. One test sets it to 2, while others
        // expect object positions worked out at scale 1, so it has to go back.
        Director::getInstance()->setContentScaleFactor(1.0f);
    }
};

// Loads one map per name and compares it with the .ids file of the same base name. Adding a map
// means adding both files and its name to the list.
TEST_F(TMXParserTest, ExampleMapsDecodeToTheIndependentIds)
{
    // Declared outside the loop so that the extra path stays in place for all eight maps.
    TmxSearchPath searchPath;
    for (const char* name : {"desert", "perspective_walls", "isometric_grass_and_water", "staggered",
                             "test_hexagonal_tile_60x60x30", "orthogonal-outside", "sewer_automap/sewers",
                             "several_tilesets"}) {
        SCOPED_TRACE(name);
        // A new capture for each map means that the last line shown on failure comes from this map
        // and not from an earlier one.
        LogCapture logs;
        TMXMapInfo* info = TMXMapInfo::create(fixture(std::string("tmx/") + name + ".tmx"));
        // The empty check comes first because back() on an empty vector is undefined. ASSERT is
        // needed as the helper below dereferences info at once.
        ASSERT_NE(info, nullptr) << (logs.lines().empty() ? "" : logs.lines().back());
        tmxExpectLayersMatch(info, tmxReadIds(fixture(std::string("tmx/") + name + ".ids")));
    }
}

// Checks that the encoding makes no difference to the result. Five encodings of two maps are held
// against the ids that belong to the plain map, with file names built as "desert" + "." + "gzip" +
// ".tmx".
TEST_F(TMXParserTest, ReencodedCopiesLoadTheSameIds)
{
    for (const char* name : {"desert", "test_hexagonal_tile_60x60x30"}) {
        // Read once per map and reused for its five copies, so the copies are compared with the
        // same list and therefore, in effect, with one another.
        const auto expected = tmxReadIds(fixture(std::string("tmx/") + name + ".ids"));
        for (const char* kind : {"gzip", "zlib", "base64", "csv", "xml"}) {
            SCOPED_TRACE(std::string(name) + "." + kind);
            TMXMapInfo* info = TMXMapInfo::create(fixture(std::string("tmx/") + name + "." + kind + ".tmx"));
            ASSERT_NE(info, nullptr);
            tmxExpectLayersMatch(info, expected);
        }
    }
}

TEST_F(TMXParserTest, MapAndTilesetAttributes)
{
    // One row per map. The tile size of the grid and that of the tileset are separate fields
    // because they may differ: the isometric rows have 64 x 32 cells but 64 x 64 tile images.
    struct Case {
        const char* file;
        int orientation;
        Size mapSize, tileSize;
        uint32_t firstGid;
        Size tilesetTile;
        int spacing, margin;
        // Only the end of the path is compared, because the part before it depends on where the
        // fixtures lie on the machine.
        const char* imageSuffix;
    } cases[] = {
        // The image path is relative to the external tileset file, which
        // lives in a subfolder.
        {"desert.tmx", TMXOrientationOrtho, Size(40, 40), Size(32, 32), 1, Size(32, 32), 1, 1,
         "/tmx/desert/tmw_desert_spacing.png"},
        {"isometric_grass_and_water.tmx", TMXOrientationIso, Size(25, 25), Size(64, 32), 1, Size(64, 64), 0, 0,
         "/tmx/isometric_grass_and_water.png"},
        {"staggered.tmx", TMXOrientationStaggered, Size(25, 50), Size(64, 32), 1, Size(64, 64), 0, 0,
         "/tmx/isometric_grass_and_water.png"},
        {"test_hexagonal_tile_60x60x30.tmx", TMXOrientationHex, Size(20, 20), Size(60, 60), 1, Size(60, 60), 0, 0,
         "/tmx/test_hexagonal_tile_60x60x30.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TMXMapInfo* info = TMXMapInfo::create(fixture(std::string("tmx/") + c.file));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->getOrientation(), c.orientation);
        EXPECT_EQ(tmxV(info->getMapSize()), tmxV(c.mapSize));
        EXPECT_EQ(tmxV(info->getTileSize()), tmxV(c.tileSize));
        // The count must be exactly one, as the checks below look at tileset 0 alone.
        ASSERT_EQ(info->getTilesets().size(), 1);
        TMXTilesetInfo* tileset = info->getTilesets().at(0);
        EXPECT_EQ(tileset->_firstGid, c.firstGid);
        EXPECT_EQ(tmxV(tileset->_tileSize), tmxV(c.tilesetTile));
        EXPECT_EQ(tileset->_spacing, c.spacing);
        EXPECT_EQ(tileset->_margin, c.margin);
        const std::string suffix = c.imageSuffix;
        // Guards the subtraction below. The sizes are unsigned, so a path shorter than the suffix
        // would wrap round to a huge start position and substr would throw.
        ASSERT_GE(tileset->_sourceImage.size(), suffix.size());
        EXPECT_EQ(tileset->_sourceImage.substr(tileset->_sourceImage.size() - suffix.size()), suffix);
    }
}

// Works out tile rectangles on a record filled in by hand, so neither a map nor an image is loaded
// and the sheet size can be changed between checks.
TEST_F(TMXParserTest, TileRectanglesHonourSpacingMarginAndIgnoreFlags)
{
    TMXTilesetInfo tileset;
    tileset._firstGid = 1;
    tileset._tileSize = Size(32, 32);
    tileset._spacing = 2;
    tileset._margin = 1;
    // The width holds exactly four columns: margin 1 + 4 x 32 + 3 x 2 spacing + margin 1 = 136.
    tileset._imageSize = Size(136, 100);
    // Global id 6 is local id 5, which is column 1 of row 1 with four columns. Both coordinates
    // are 1 + 1 x (32 + 2) = 35.
    EXPECT_EQ(tmxV(tileset.getRectForGID(6)), tmxV(Rect(35, 35, 32, 32)));
    // The flip flags share the 32-bit id with the tile number. They have to be cleared before the
    // local id is taken, or the result would lie far outside the sheet.
    EXPECT_EQ(tmxV(tileset.getRectForGID(6 | kTMXFlipedAll)), tmxV(Rect(35, 35, 32, 32)));
    EXPECT_EQ(tmxV(tileset.getRectForGID(1)), tmxV(Rect(1, 1, 32, 32)));
    // Local id 3 is the last tile of the first row: x = 1 + 3 x 34 = 103. A column count one too
    // small would move it to the second row.
    EXPECT_EQ(tmxV(tileset.getRectForGID(4)), tmxV(Rect(103, 1, 32, 32)));
    // The desert sheet: 265 wide, 8 columns of 32 with spacing and margin 1.
    tileset._spacing = 1;
    tileset._imageSize = Size(265, 199);
    // Local id 8 with eight columns starts the second row: x = 1 and y = 1 + 1 x 33 = 34.
    EXPECT_EQ(tmxV(tileset.getRectForGID(9)), tmxV(Rect(1, 34, 32, 32)));
    // No column fits: the local id is the column.
    tileset._imageSize = Size(10, 10);
    // With an image of 10 x 10 the column count would be 0, which must not reach a division or
    // remainder. Local id 2 gives x = 1 + 2 x 33 = 67 and stays in the first row.
    EXPECT_EQ(tmxV(tileset.getRectForGID(3)), tmxV(Rect(1 + 2 * 33, 1, 32, 32)));
}

// Follows properties to where they are stored: on the map, a layer, a tile, an object group and an
// object. It then checks how the group's offset enters object positions and polygon points.
TEST_F(TMXParserTest, PropertiesFirstValueWinsExceptOnObjectsAndTiles)
{
    TMXMapInfo* info = TMXMapInfo::create(fixture("tmx/several_tilesets.tmx"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getProperties().at("title").asString(), "several");
    TMXLayerInfo* ground = info->getLayers().at(0);
    EXPECT_EQ(ground->getProperties().at("speed").asString(), "1");
    // Opacity is kept on a scale of 0 to 255, so 127 is half, rounded down from 127.5.
    EXPECT_EQ(ground->_opacity, 127);
    EXPECT_TRUE(ground->_visible);
    EXPECT_FALSE(info->getLayers().at(1)->_visible);
    EXPECT_EQ(info->getLayers().at(2)->_opacity, 255);

    // The second tileset starts at 49: its tile 3 is global id 52.
    ASSERT_EQ(info->getTilesets().size(), 2);
    EXPECT_EQ(info->getTilesets().at(1)->_firstGid, 49u);
    // Tile properties are keyed by global id, not by the id inside the tileset. The count is
    // asserted first because at() throws on a missing key.
    ASSERT_EQ(info->getTileProperties().count(52), 1u);
    EXPECT_EQ(info->getTileProperties().at(52).asValueMap().at("kind").asString(), "door");

    ASSERT_EQ(info->getObjectGroups().size(), 1);
    TMXObjectGroup* group = info->getObjectGroups().at(0);
    EXPECT_EQ(group->getGroupName(), "things");
    EXPECT_EQ(group->getProperty("group").asString(), "a");
    // A property that does not exist comes back as a null Value, so callers can test for it
    // without looking the key up first.
    EXPECT_TRUE(group->getProperty("none").isNull());
    // Offset (2, 1) tiles of 32 x 32.
    EXPECT_EQ(group->getPositionOffset(), Vec2(64, 32));
    const ValueMap spawn = group->getObject("spawn");
    EXPECT_EQ(spawn.at("hp").asString(), "3");
    EXPECT_EQ(spawn.at("type").asString(), "point");
    // x = 0 + 64; y = 3 x 32 - 0 - 32 - 0.
    EXPECT_FLOAT_EQ(spawn.at("x").asFloat(), 64);
    EXPECT_FLOAT_EQ(spawn.at("y").asFloat(), 64);
    const ValueMap shape = group->getObject("shape");
    EXPECT_FLOAT_EQ(shape.at("x").asFloat(), 96);
    // The same sum as for spawn, with y counted up from the bottom edge: map height 96, less the
    // object's own y of 64, the group offset of 32 and the object's height of 16. The result is
    // -16, so positions below the map are kept and not clamped.
    EXPECT_FLOAT_EQ(shape.at("y").asFloat(), 96 - 64 - 32 - 16);
    EXPECT_FLOAT_EQ(shape.at("width").asFloat(), 16);
    // A reference into shape, so shape has to stay in scope for as long as points is used.
    const ValueVector& points = shape.at("points").asValueVector();
    ASSERT_EQ(points.size(), 3u);
    // Measured from the group offset (64, 32), these pairs are (0, 0), (10, -5) and (7, 3).
    const int expected[3][2] = {{64, 32}, {74, 27}, {71, 35}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(points[size_t(i)].asValueMap().at("x").asInt(), expected[i][0]);
        EXPECT_EQ(points[size_t(i)].asValueMap().at("y").asInt(), expected[i][1]);
    }
    // An unknown name gives an empty map. Callers have to check empty() before using at(), which
    // throws on a missing key.
    EXPECT_TRUE(group->getObject("nobody").empty());
}

// Reads a larger example with the content scale at 2, so that a position or size left in pixels
// shows up as twice the expected value.
TEST_F(TMXParserTest, ExampleObjectsWithPolygonsPolylinesAndEllipses)
{
    // Set before the map is loaded, so that the factor is in force both while the objects are read
    // and when they are looked up. TearDown puts it back to 1.
    Director::getInstance()->setContentScaleFactor(2.0f);
    TMXMapInfo* info = TMXMapInfo::create(fixture("tmx/orthogonal-outside.tmx"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getProperties().at("enemyTint").asString(), "#ffa33636");
    ASSERT_EQ(info->getObjectGroups().size(), 1);
    TMXObjectGroup* group = info->getObjectGroups().at(0);
    EXPECT_EQ(group->getObjects().size(), 29u);

    const ValueMap fixtureObject = group->getObject("unreachable");
    EXPECT_EQ(fixtureObject.at("points").asValueVector().size(), 16u);
    const ValueMap& second = fixtureObject.at("points").asValueVector()[1].asValueMap();
    EXPECT_EQ(second.at("x").asInt(), 55);
    EXPECT_EQ(second.at("y").asInt(), -23);
    // Positions in points at scale 2: x 2 -> 1; y = (31 x 16 - 158 - 0 - 0) / 2.
    EXPECT_FLOAT_EQ(fixtureObject.at("x").asFloat(), 1);
    EXPECT_FLOAT_EQ(fixtureObject.at("y").asFloat(), (496.0f - 158) / 2);

    const ValueMap guard = group->getObject("guard");
    EXPECT_EQ(guard.at("polylinePoints").asValueVector().size(), 5u);
    // An open line and a closed shape are stored under different keys, "polylinePoints" and
    // "points". The presence of a key tells game code which kind it has.
    EXPECT_EQ(guard.count("points"), 0u);

    // The ellipse is an object with a size; its property holds a file name.
    const ValueMap chest = group->getObject("discover chest");
    EXPECT_FLOAT_EQ(chest.at("width").asFloat(), 127.0f / 2);
    EXPECT_EQ(chest.at("script").asString(), "chest-discovered.lua");
    EXPECT_EQ(chest.at("type").asString(), "trigger");

    // Object x and y are read as whole numbers: "413.333" is 413.
    bool found = false;
    // The object wanted here is found by its values instead of by name, so the whole list is
    // searched.
    for (const Value& v : group->getObjects()) {
        const ValueMap& object = v.asValueMap();
        // at() throws on a missing key, so this line also needs a gid entry in every object record
        // it visits. The floats can be compared with == because 8 and 413 / 2 = 206.5 are exact in
        // binary.
        if (object.at("gid").asString() == "282" && object.at("width").asFloat() == 8.0f &&
            object.at("x").asFloat() == 413.0f / 2) {
            found = true;
            // Map height 496 less y 225 less height 16 is 255 pixels, or 127.5 points at scale 2.
            EXPECT_FLOAT_EQ(object.at("y").asFloat(), (496.0f - 225 - 16) / 2);
        }
    }
    // Without this flag the test would pass when no object matched and the check inside the loop
    // never ran.
    EXPECT_TRUE(found);

    // Tile properties of an external tileset: "door" on tile 13 (gid 14).
    TMXMapInfo* walls = TMXMapInfo::create(fixture("tmx/perspective_walls.tmx"));
    ASSERT_NE(walls, nullptr);
    // The keys are global ids: first id 1 plus tile 13 gives 14. In the same way, 16 below is tile
    // 15.
    EXPECT_EQ(walls->getTileProperties().at(14).asValueMap().at("door").asString(), "true");
    EXPECT_EQ(walls->getTileProperties().at(16).asValueMap().at("pickup").asString(), "true");
}

// Two rules for tilesets kept in their own file: the first id comes from the map that refers to
// the file, and a chain of such files has a limited depth.
TEST_F(TMXParserTest, ExternalTilesetTakesTheMapsFirstGidAndNestsOnlySoDeep)
{
    TempDir dir;
    // The subfolder has to exist before a file can be written into it. Placing the tileset there
    // makes its folder differ from the map's, so the image path shows which folder it was resolved
    // against.
    corvid::test::run("mkdir -p " + dir.path() + "/sets");
    // This file claims firstgid 1 while the map below says 33. The two differ on purpose, so the
    // checks reveal which one was used.
    corvid::test::writeFile(dir.file("sets/ts.tsx"), R"(<?xml version="1.0"?>
<tileset firstgid="1" name="ext" tilewidth="8" tileheight="8"><image source="sheet.png"/>
<tile id="2"><properties><property name="p" value="v"/></properties></tile></tileset>)");
    const std::string map = R"(<map orientation="orthogonal" width="2" height="1" tilewidth="8" tileheight="8">
<tileset firstgid="33" source="sets/ts.tsx"/>
<layer name="l" width="2" height="1"><data encoding="csv">33,34</data></layer></map>)";
    corvid::test::writeFile(dir.file("map.tmx"), map);
    TMXMapInfo* info = TMXMapInfo::create(dir.file("map.tmx"));
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getTilesets().size(), 1);
    EXPECT_EQ(info->getTilesets().at(0)->_firstGid, 33u);
    // "sheet.png" is resolved against the folder of the tileset file, not that of the map.
    EXPECT_EQ(info->getTilesets().at(0)->_sourceImage, dir.path() + "/sets/sheet.png");
    // Tile 2 of the external file is filed under 33 + 2 = 35. Had the file's own firstgid been
    // used, the key would be 3.
    EXPECT_EQ(info->getTileProperties().at(35).asValueMap().at("p").asString(), "v");

    // A tileset file that names itself: refused after a few levels.
    corvid::test::writeFile(dir.file("sets/loop.tsx"), R"(<tileset source="loop.tsx" firstgid="1"/>)");
    corvid::test::writeFile(dir.file("loop.tmx"),
                            R"(<map width="1" height="1" tilewidth="8" tileheight="8">
<tileset firstgid="1" source="sets/loop.tsx"/></map>)");
    LogCapture logs;
    EXPECT_EQ(TMXMapInfo::create(dir.file("loop.tmx")), nullptr);
    EXPECT_TRUE(logs.contains("nest deeper"));
}

// XML tiles are treated more leniently than CSV or base64 data, where a wrong number of ids
// refuses the whole map.
TEST_F(TMXParserTest, XmlTilesBeyondTheLayerAreDroppedAndMissingOnesStayEmpty)
{
    const char* head = R"(<map width="2" height="2" tilewidth="8" tileheight="8">
<tileset firstgid="1" name="t" tilewidth="8" tileheight="8"/>)";
    LogCapture logs;
    TMXMapInfo* info = TMXMapInfo::createWithXML(
        std::string(head) + R"(<layer name="many" width="2" height="2"><data>
<tile gid="1"/><tile gid="2"/><tile gid="3"/><tile gid="4"/><tile gid="5"/><tile gid="6"/></data></layer>
<layer name="few" width="2" height="2"><data><tile gid="3221225473"/></data></layer></map>)",
        "");
    ASSERT_NE(info, nullptr);
    // The first layer has six tiles for four cells and keeps the first four. The second has one
    // tile, and its other three cells must read 0 and not leftover memory. Its id 3221225473 is
    // tile 1 with the top two bits set, which shows that flags survive loading.
    tmxExpectLayersMatch(info, {{"many", 2, 2, {1, 2, 3, 4}}, {"few", 2, 2, {3221225473u, 0, 0, 0}}});
    EXPECT_TRUE(logs.contains("surplus"));
}

// A layer element inside a layer, before or after the outer layer's data:
// the data is the outer layer's either way, the inner one is a layer of its
// own, and a refusal names the layer that has no data.
TEST_F(TMXParserTest, ALayerInsideALayerGivesTheSameMapBeforeOrAfterTheData)
{
    // The ground layer is left open here, so the strings added later must close both the layer and
    // the map.
    const std::string head = R"(<map width="2" height="1" tilewidth="8" tileheight="8">
<tileset firstgid="1" name="t" tilewidth="8" tileheight="8"/><layer name="ground" width="2" height="1">)";
    const std::string data = R"(<data encoding="csv">1,2</data>)";
    // Neither inner layer has a size, so it has no cells and needs no data. That is why these maps
    // load, while the sized ones further down are refused.
    for (const std::string& inner : {std::string("<layer/>"), std::string(R"(<layer name="top"/>)")}) {
        for (bool innerFirst : {true, false}) {
            SCOPED_TRACE(inner + (innerFirst ? " before the data" : " after the data"));
            LogCapture logs;
            TMXMapInfo* info = TMXMapInfo::createWithXML(
                head + (innerFirst ? inner + data : data + inner) + R"(<property name="p" value="outer"/></layer></map>)",
                "");
            ASSERT_NE(info, nullptr) << (logs.lines().empty() ? "" : logs.lines().back());
            // Layers are listed in the order in which they open, so the outer one is at index 0
            // even when the inner one comes before its data.
            ASSERT_EQ(info->getLayers().size(), 2);
            TMXLayerInfo* ground = info->getLayers().at(0);
            TMXLayerInfo* top = info->getLayers().at(1);
            EXPECT_EQ(ground->_name, "ground");
            ASSERT_NE(ground->_tiles, nullptr);
            EXPECT_EQ(std::vector<uint32_t>(ground->_tiles, ground->_tiles + 2), (std::vector<uint32_t>{1, 2}));
            EXPECT_EQ(top->_name, inner == "<layer/>" ? "" : "top");
            EXPECT_EQ(top->cellCount(), 0);
            // A property after the inner layer is still the outer layer's.
            EXPECT_EQ(info->getLayers().at(0)->getProperties().at("p").asString(), "outer");
            EXPECT_TRUE(info->getLayers().at(1)->getProperties().empty());
        }
    }
    // An inner layer with cells and no data of its own is the one refused.
    for (const std::string& inner : {std::string(R"(<layer name="top" width="2" height="1"/>)"),
                                     std::string(R"(<layer width="2" height="1"/>)")}) {
        SCOPED_TRACE(inner);
        LogCapture logs;
        EXPECT_EQ(TMXMapInfo::createWithXML(head + inner + data + "</layer></map>", ""), nullptr);
        // The log has to point at the right layer even when it has no name, so the expected
        // wording depends on the case.
        const std::string which = inner.find("top") != std::string::npos ? "layer \"top\"" : "a layer without a name";
        EXPECT_TRUE(logs.contains(which + " (inside layer \"ground\") has no tile data"))
            << (logs.lines().empty() ? "" : logs.lines().back());
    }
}

// An element the reader acts on inside a layer's data once ended the data
// early or took its later tiles elsewhere: the outer layer kept 1,0 of its
// 1,2. Such a map is refused, naming the element and the layer.
TEST_F(TMXParserTest, AnElementInsideALayersDataRefusesTheMapByName)
{
    const std::string head = R"(<map width="2" height="1" tilewidth="8" tileheight="8">
<tileset firstgid="1" name="t" tilewidth="8" tileheight="8"/><layer name="ground" width="2" height="1">)";
    // The log field is a part of the expected message, so other words around it may change without
    // breaking the test.
    const struct {
        const char* what;
        std::string data;
        const char* log;
    } cases[] = {
        {"a layer with XML tiles between XML tiles",
         R"(<data><tile gid="1"/><layer name="top" width="1" height="1"><data><tile gid="9"/></data></layer><tile gid="2"/></data>)",
         "layer \"top\" sits inside the data of layer \"ground\""},
        {"an empty layer between XML tiles", R"(<data><tile gid="1"/><layer name="top"/><tile gid="2"/></data>)",
         "layer \"top\" sits inside the data of layer \"ground\""},
        {"a layer inside CSV data", R"(<data encoding="csv">1,<layer name="top"/>2</data>)",
         "layer \"top\" sits inside the data of layer \"ground\""},
        {"a data element inside data", R"(<data><tile gid="1"/><data><tile gid="5"/></data><tile gid="2"/></data>)",
         "a <data> element sits inside the data of layer \"ground\""},
        {"an object group between XML tiles",
         R"(<data><tile gid="1"/><objectgroup name="g"/><tile gid="2"/></data>)",
         "a <objectgroup> element sits inside the data of layer \"ground\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the content of the ground layer varies between cases. The frame around it is
        // well-formed, so a refusal comes from the nested element.
        const std::string xml = head + c.data + "</layer></map>";
        LogCapture logs;
        EXPECT_EQ(TMXMapInfo::createWithXML(xml, ""), nullptr);
        EXPECT_TRUE(logs.contains(c.log)) << (logs.lines().empty() ? "(no log)" : logs.lines().back());
        // The map node is built from the same text and has to refuse it too, instead of giving a
        // node with some layers missing.
        EXPECT_EQ(TMXTiledMap::createWithXML(xml, ""), nullptr);
    }
    // An element the reader does not know, between tiles, is skipped as before.
    TMXMapInfo* info =
        TMXMapInfo::createWithXML(head + R"(<data><tile gid="1"/><note/><tile gid="2"/></data></layer></map>)", "");
    ASSERT_NE(info, nullptr);
    // The unknown element must neither end the data nor shift the tile after it: id 2 still lands
    // in the second cell.
    tmxExpectLayersMatch(info, {{"ground", 2, 1, {1, 2}}});
}

// A layer's tiles come from one data element in one way. A second data
// element once replaced the first's tiles (3,4 kept where the first held
// 1,2) or was skipped when an object group came between; tile elements
// inside CSV or base64 text, and text among XML tiles, were dropped without
// a word. Each is refused, naming the layer.
TEST_F(TMXParserTest, TilesGivenTwiceInOneLayerRefuseTheMapByName)
{
    const std::string head = R"(<map width="2" height="1" tilewidth="8" tileheight="8">
<tileset firstgid="1" name="t" tilewidth="8" tileheight="8"/>)";
    const std::string ground = R"(<layer name="ground" width="2" height="1">)";
    const std::string csv12 = R"(<data encoding="csv">1,2</data>)";
    const std::string second = "layer \"ground\" has a second <data> element";
    // Each case stores its complete layer, closing tag included, because some need a different
    // opening tag or an inner layer. The log is a std::string here so that rows can share the text
    // in second.
    const struct {
        const char* what;
        std::string layer;
        std::string log;
    } cases[] = {
        {"two csv data elements", ground + csv12 + R"(<data encoding="csv">3,4</data></layer>)", second},
        {"an object group between them",
         ground + csv12 + R"(<objectgroup name="g"/><data encoding="csv">3,4</data></layer>)", second},
        {"a property between them", ground + csv12 + R"(<properties><property name="p" value="1"/></properties>
<data encoding="csv">3,4</data></layer>)",
         second},
        {"XML tiles then an empty data element",
         ground + R"(<data><tile gid="1"/><tile gid="2"/></data><data/></layer>)", second},
        {"base64 then csv", ground + R"(<data encoding="base64">AQAAAAIAAAA=</data>)" + csv12 + "</layer>", second},
        {"an unnamed layer", R"(<layer width="2" height="1">)" + csv12 + csv12 + "</layer>",
         "a layer without a name has a second <data> element"},
        // The outer layer's second data element comes after a layer inside it.
        {"a second data element after an inner layer",
         ground + csv12 + R"(<layer name="top" width="1" height="1"><data encoding="csv">5</data></layer>)" + csv12 +
             "</layer>",
         second},
        {"a tile element inside csv data", ground + R"(<data encoding="csv">1,2<tile gid="3"/></data></layer>)",
         "layer \"ground\" has <tile> elements inside its csv data"},
        {"tile elements only, in csv data",
         ground + R"(<data encoding="csv"><tile gid="1"/><tile gid="2"/></data></layer>)",
         "layer \"ground\" has <tile> elements inside its csv data"},
        {"a tile element inside base64 data",
         ground + R"(<data encoding="base64">AQAAAAIAAAA=<tile gid="3"/></data></layer>)",
         "layer \"ground\" has <tile> elements inside its base64 data"},
        {"a tile element inside zlib data",
         ground + R"(<data encoding="base64" compression="zlib"><tile gid="3"/>eJxjZGBgYARiAAAUAAM=</data></layer>)",
         "layer \"ground\" has <tile> elements inside its base64 zlib data"},
        {"text after XML tiles", ground + R"(<data><tile gid="1"/><tile gid="2"/>3,4</data></layer>)",
         "layer \"ground\" has text inside its XML data"},
        {"ids as text without an encoding", ground + "<data>1,2</data></layer>",
         "layer \"ground\" has text inside its XML data"},
        {"text inside a tile element", ground + R"(<data><tile gid="1">5</tile><tile gid="2"/></data></layer>)",
         "layer \"ground\" has text inside its XML data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string xml = head + c.layer + "</map>";
        LogCapture logs;
        EXPECT_EQ(TMXMapInfo::createWithXML(xml, ""), nullptr);
        EXPECT_TRUE(logs.contains(c.log)) << (logs.lines().empty() ? "(no log)" : logs.lines().back());
        EXPECT_EQ(TMXTiledMap::createWithXML(xml, ""), nullptr);
    }

    // Still read: XML tiles among white space and comments, CDATA around
    // base64 text, and a layer inside another after the outer data, each
    // with one data element of its own.
    LogCapture logs;
    // White space, line breaks and comments between tiles do not count as text, or maps indented
    // by hand would be refused.
    TMXMapInfo* info = TMXMapInfo::createWithXML(
        head + ground + "<data>\n\t <tile gid=\"1\"/> <!-- 2 -->\r\n <tile gid=\"2\"/>\n</data></layer>" +
            R"(<layer name="b" width="2" height="1"><data encoding="base64"><![CDATA[ AwAAAAQAAAA= ]]></data></layer>)" +
            R"(<layer name="outer" width="2" height="1">)" + csv12 +
            R"(<layer name="inner" width="1" height="1"><data encoding="csv">5</data></layer></layer></map>)",
        "");
    ASSERT_NE(info, nullptr) << (logs.lines().empty() ? "" : logs.lines().back());
    // "outer" comes before "inner" because it opens first. Its one data element and that of the
    // inner layer are counted separately, so neither is taken for a second one.
    tmxExpectLayersMatch(info, {{"ground", 2, 1, {1, 2}}, {"b", 2, 1, {3, 4}}, {"outer", 2, 1, {1, 2}},
                                {"inner", 1, 1, {5}}});
}

// One record initialised again, as a script may do after a refusal: the
// reader starts from the top of the new text (a refusal inside a layer's
// data once left it there, and a chunk outside any layer then read a null
// layer), and nothing of the earlier parse stays in the record.
TEST_F(TMXParserTest, ARecordInitialisedAgainStartsFromAClearState)
{
    // The tileset, property and layer come before the chunk, so the record already holds "old"
    // entries when the refusal happens.
    const std::string refusedInData = R"(<map width="2" height="1" tilewidth="8" tileheight="8">
<properties><property name="p" value="old"/></properties><tileset firstgid="1" name="old" tilewidth="8" tileheight="8"/><layer name="old" width="2" height="1">
<data encoding="csv"><chunk x="0" y="0" width="2" height="1">1,2</chunk></data></layer></map>)";
    const std::string chunkOutsideLayers =
        R"(<map width="1" height="1" tilewidth="4" tileheight="4"><chunk x="0" y="0" width="1" height="1">1</chunk></map>)";
    const std::string good = R"(<map width="1" height="1" tilewidth="4" tileheight="4">
<properties><property name="p" value="new"/></properties>
<tileset firstgid="1" name="new" tilewidth="4" tileheight="4"/><layer name="new" width="1" height="1">
<data encoding="csv">3</data></layer></map>)";
    // Made with new, so the test owns the reference and the autorelease pool does not. It is given
    // back by release() at the end of the test.
    auto* info = new TMXMapInfo();
    {
        LogCapture logs;
        EXPECT_FALSE(info->initWithXML(refusedInData, ""));
        EXPECT_TRUE(logs.contains("chunks"));
    }
    // A chunk outside a layer is no reason to refuse the map. The result is a valid record without
    // layers.
    EXPECT_TRUE(info->initWithXML(chunkOutsideLayers, ""));
    EXPECT_TRUE(info->getLayers().empty());
    EXPECT_TRUE(info->getTilesets().empty());
    // The refused text had tiles of 8 x 8, so 4 x 4 can only come from the new text.
    EXPECT_EQ(tmxV(info->getTileSize()), (std::vector<float>{4, 4}));

    // A good map after a refused one, and again after a good one: only its own records.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (round == 0) {
            LogCapture logs;
            EXPECT_FALSE(info->initWithXML(refusedInData, ""));
        }
        ASSERT_TRUE(info->initWithXML(good, ""));
        ASSERT_EQ(info->getTilesets().size(), 1);
        EXPECT_EQ(info->getTilesets().at(0)->_name, "new");
        tmxExpectLayersMatch(info, {{"new", 1, 1, {3}}});
        // Both texts use the key "p", so a value kept from the refused text would clash with the
        // new one here.
        EXPECT_EQ(info->getProperties().at("p").asString(), "new");
    }
    info->release();
}

// One bad input per row. The outcome is the same throughout: a null record, a log line that holds
// the given words, and the same refusal from the map node.
TEST_F(TMXParserTest, DamagedOrUnsafeMapsGiveALogLineAndNoRecord)
{
    // This part is sound by itself, so in the rows built on it the refusal is due to what is added
    // after it.
    const std::string head = R"(<map orientation="orthogonal" width="2" height="2" tilewidth="8" tileheight="8">
<tileset firstgid="1" name="t" tilewidth="8" tileheight="8"><image source="sheet.png"/></tileset>)";
    // Closes both the layer and the map around the given data. The layer has 2 x 2 = 4 cells,
    // which is the number of ids the short and long rows miss or exceed.
    auto layer = [](const std::string& data) {
        return R"(<layer name="l" width="2" height="2">)" + data + "</layer></map>";
    };
    struct Case {
        const char* what;
        // Some rows turn on arithmetic. A layer of 100000 x 100000 has 10,000,000,000 cells, or 40
        // GB at four bytes each. A side of 1e30 times 0 gives 0 cells, so a check of the product
        // alone would let it pass. First id 2147483647 plus tile 10 does not fit in an int, and
        // neither does the point coordinate 3000000000.
        std::string xml;
        const char* log;
    } cases[] = {
        // Three ids base64-encoded for four cells, then five.
        {"base64 short", head + layer(R"(<data encoding="base64">AQAAAAEAAAABAAAA</data>)"), "tile ids where"},
        {"base64 long", head + layer(R"(<data encoding="base64">AQAAAAEAAAABAAAAAQAAAAEAAAA=</data>)"),
         "tile ids where"},
        // zlib and gzip streams of three ids.
        {"zlib short", head + layer(R"(<data encoding="base64" compression="zlib">eJxjZGBgYIRiAAAkAAQ=</data>)"),
         "tile ids where"},
        {"gzip short",
         head + layer(R"(<data encoding="base64" compression="gzip">H4sIAAAAAAACA2NkYGBghGIA++1mlAwAAAA=</data>)"),
         "tile ids where"},
        {"zlib damaged", head + layer(R"(<data encoding="base64" compression="zlib">eJxzzgEAAAAA</data>)"),
         "does not inflate"},
        {"base64 damaged", head + layer(R"(<data encoding="base64">A</data>)"), "damaged base64"},
        {"csv short", head + layer(R"(<data encoding="csv">1,2,3</data>)"), "CSV"},
        {"csv long", head + layer(R"(<data encoding="csv">1,2,3,4,5</data>)"), "CSV"},
        {"csv text", head + layer(R"(<data encoding="csv">1,2,x,4</data>)"), "CSV"},
        {"unknown encoding", head + layer(R"(<data encoding="hex">00</data>)"), "unsupported encoding"},
        {"unknown compression", head + layer(R"(<data encoding="base64" compression="zstd">AA==</data>)"),
         "unsupported compression"},
        {"no data", head + layer(""), "no tile data"},
        // An empty layer inside a layer: the outer one has cells and no ids
        // (the check once looked only at the layer opened last).
        {"empty layer nested in a layer", head + layer("<layer/>"), "layer \"l\" has no tile data"},
        {"data layer nested in a layer",
         head + layer(R"(<layer name="in" width="1" height="1"><data encoding="csv">1</data></layer>)"),
         "layer \"l\" has no tile data"},
        {"chunked data",
         head + layer(R"(<data encoding="csv"><chunk x="0" y="0" width="2" height="2">1,2,3,4</chunk></data>)"),
         "chunks"},
        {"huge layer", head + R"(<layer name="l" width="100000" height="100000"><data encoding="csv">1</data></layer></map>)",
         "unusable size"},
        {"negative layer", head + R"(<layer name="l" width="-2" height="2"><data encoding="csv"></data></layer></map>)",
         "unusable size"},
        // Numbers beyond what they convert to are refused before the
        // conversion: a side of 1e30 once became INT64_MIN and passed.
        {"layer of 1e30", head + R"(<layer name="l" width="1e30" height="1"><data encoding="csv">1</data></layer></map>)",
         "unusable size"},
        {"layer of 1e30 by 0", head + R"(<layer name="l" width="1e30" height="0"><data encoding="csv"></data></layer></map>)",
         "unusable size"},
        {"infinite layer", head + R"(<layer name="l" width="2" height="1e999"><data encoding="csv">1</data></layer></map>)",
         "unusable size"},
        {"group offset of 1e30",
         head + R"(<objectgroup name="g" x="1e30"><object x="0" y="0"><polygon points="0,0 1,1"/></object></objectgroup></map>)",
         "unusable offset"},
        {"point beyond int",
         head + R"(<objectgroup name="g"><object x="0" y="0"><polyline points="0,0 1,3000000000"/></object></objectgroup></map>)",
         "point out of range"},
        {"tile id beyond int",
         R"(<map width="1" height="1" tilewidth="8" tileheight="8"><tileset firstgid="2147483647" tilewidth="8" tileheight="8"><tile id="10"/></tileset></map>)",
         "tile id out of range"},
        {"zero tile width", R"(<map width="2" height="2" tilewidth="0" tileheight="8"></map>)", "tile size"},
        {"zero tileset height",
         R"(<map width="1" height="1" tilewidth="8" tileheight="8"><tileset firstgid="1" tilewidth="8" tileheight="0"/></map>)",
         "tile size"},
        {"image escapes",
         R"(<map width="1" height="1" tilewidth="8" tileheight="8"><tileset firstgid="1" tilewidth="8" tileheight="8"><image source="../../../../../../etc/x.png"/></tileset></map>)",
         "leaves the map's folder"},
        {"absolute image",
         R"(<map width="1" height="1" tilewidth="8" tileheight="8"><tileset firstgid="1" tilewidth="8" tileheight="8"><image source="/etc/x.png"/></tileset></map>)",
         "absolute"},
        {"tileset escapes",
         R"(<map width="1" height="1" tilewidth="8" tileheight="8"><tileset firstgid="1" source="../../../../../../../etc/passwd"/></map>)",
         "leaves the map's folder"},
        {"missing tileset", R"(<map width="1" height="1" tilewidth="8" tileheight="8"><tileset firstgid="1" source="none.tsx"/></map>)",
         "cannot read the tileset"},
        {"not xml", head + "<layer", "well-formed"},
    };
    // An empty folder serves as the map's folder. Relative paths are resolved from it, and
    // "none.tsx" is sure to be missing there.
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture logs;
        EXPECT_EQ(TMXMapInfo::createWithXML(c.xml, dir.path()), nullptr);
        EXPECT_TRUE(logs.contains(c.log)) << (logs.lines().empty() ? "(no log)" : logs.lines().back());
        // The map nodes refuse the same text.
        EXPECT_EQ(TMXTiledMap::createWithXML(c.xml, dir.path()), nullptr);
    }
    // A missing file and an empty text both give null. No log wording is checked for these two.
    EXPECT_EQ(TMXMapInfo::create(dir.file("missing.tmx")), nullptr);
    EXPECT_EQ(TMXMapInfo::createWithXML("", dir.path()), nullptr);
}

// Guards against state that the reader keeps from one data element to the next.
TEST_F(TMXParserTest, EncodingsDoNotCarryOverBetweenLayers)
{
    // A zlib layer, then an XML one, then a plain base64 one, then CSV.
    const std::string xml = R"(<map width="2" height="1" tilewidth="8" tileheight="8">
<layer name="a" width="2" height="1"><data encoding="base64" compression="zlib">eJxjZGBgYARiAAAUAAM=</data></layer>
<layer name="b" width="2" height="1"><data><tile gid="7"/><tile gid="8"/></data></layer>
<layer name="c" width="2" height="1"><data encoding="base64">BQAAAAYAAAA=</data></layer>
<layer name="d" width="2" height="1"><data encoding="csv">9,10</data></layer></map>)";
    // The folder may be empty because the map refers to no other files. It has no tileset either,
    // which the reader accepts.
    TMXMapInfo* info = TMXMapInfo::createWithXML(xml, "");
    ASSERT_NE(info, nullptr);
    tmxExpectLayersMatch(info, {{"a", 2, 1, {1, 1}}, {"b", 2, 1, {7, 8}}, {"c", 2, 1, {5, 6}}, {"d", 2, 1, {9, 10}}});
}

} // namespace
