// The faster tile maps from Lua (ccexp.TMXTiledMap, ccexp.TMXLayer): their
// manifest and module places, the texts of wrong calls, the example maps
// read from Lua against the same maps read in C++, cell flags, tile sets,
// cells outside the layer's tile array, and hostile calls.
#include "LuaTestSupport.h"
#include "lua/LuaBinderRecords.h"
#include "lua/LuaConversions.h"
#include "lua/LuaStack.h"

#include "support/GLTestContext.h"
#include "support/TestSupport.h"

#include "2d/tilemaps/FastTMXLayer.h"
#include "2d/tilemaps/FastTMXTiledMap.h"
#include "2d/tilemaps/TMXXMLParser.h"

#include <set>
#include <string>
#include <vector>

using namespace cc;
using FastLayer = cc::experimental::TMXLayer;
using FastMap = cc::experimental::TMXTiledMap;

namespace {

// Tests the faster tile map classes by running Lua snippets on a small loaded map and checking the
// outcome from Lua, from C++ or from both. SetUp leaves the globals tmxDir, map and layer, which
// the snippets share, and each test gets freshly loaded ones, so it may change cells, sizes and
// tile sets freely. For the example maps, axPushCppReading and the Lua function luaReading build
// tables of the same shape, one through the engine and one through the bindings, and a recursive
// comparison reports the first difference.
class AxFastTileMapTest : public corvid::test::LuaTest {
protected:
    // create gives an object that the autorelease pool will release, so the script retains the map
    // to keep it for the whole test; one test even clears the pool in between. The layer needs no
    // reference of its own because the map holds it as a child. The GL context is checked first,
    // since loading a map creates textures.
    void SetUp() override
    {
        corvid::test::LuaTest::SetUp();
        ASSERT_TRUE(gl.ok());
        setGlobal("tmxDir", corvid::test::fixture("tmx") + "/");
        // The ground layer of several_tilesets.tmx holds ids 1 to 12 on
        // 4 x 3 cells.
        ASSERT_EQ(run(R"(
            map = ccexp.TMXTiledMap:create(tmxDir .. "several_tilesets.tmx"); map:retain()
            layer = map:getLayer("ground")
        )"),
                  "");
    }
    // Balances the retain from SetUp while the Lua state can still run code. The test for map
    // covers a SetUp that stopped before the map was loaded, because gtest runs TearDown in that
    // case too.
    void TearDown() override
    {
        run("if map then map:release() end map = nil layer = nil");
        corvid::test::LuaTest::TearDown();
    }

    // As a member, the context is created before SetUp and destroyed after TearDown, so it
    // outlasts the map released there.
    corvid::test::GLTestContext gl;
};

// The engine's reading of a map, as a Lua table: per layer its name, size,
// properties and cells ("gid/flags" joined by blanks; flags as signed
// 32-bit numbers), the map's own properties, sizes and orientation, and the
// properties of every id in use, of 0 and of one past the largest.
void axPushCppReading(lua_State* L, FastMap* map)
{
    // Two tables are pushed: the result below and the list of layers on top of it. Each
    // lua_setfield or lua_rawseti pops the value it stores, so the list stays on top through the
    // loop and the function ends with exactly one new value on the stack, which the caller must
    // take off.
    lua_newtable(L);
    lua_newtable(L);
    int n = 0;
    // The largest id and the set of ids seen are gathered over all layers, because the tile
    // properties at the end belong to the map and not to a layer.
    uint32_t maxGid = 0;
    std::set<uint32_t> used;
    for (Node* child : map->getChildren()) {
        // A map can have children that are not tile layers; these are passed over, as luaReading
        // does with its check of tolua.type.
        auto* layer = dynamic_cast<FastLayer*>(child);
        if (!layer)
            continue;
        const Size size = layer->getLayerSize();
        std::string cells;
        for (int y = 0; y < int(size.height); ++y) {
            for (int x = 0; x < int(size.width); ++x) {
                TMXTileFlags flags = TMXTileFlags(0);
                // The id comes back without its flag bits, which are written through the pointer.
                // Both are needed, since a flipped cell and a plain one can share the same id.
                const uint32_t gid = layer->getTileGIDAt(Vec2(float(x), float(y)), &flags);
                maxGid = std::max(maxGid, gid);
                used.insert(gid);
                // The flags go through int32_t because Lua receives them signed: id 3 with the top
                // bit set becomes "3/-2147483648 ", not "3/2147483648 ". The trailing blank is
                // part of the format and luaReading adds it too.
                cells += std::to_string(gid) + "/" + std::to_string(int32_t(uint32_t(flags))) + " ";
            }
        }
        lua_newtable(L);
        lua_pushstring(L, layer->getLayerName().c_str());
        lua_setfield(L, -2, "name");
        lua_pushstring(L, cells.c_str());
        lua_setfield(L, -2, "cells");
        size_to_luaval(L, size);
        lua_setfield(L, -2, "size");
        ccvaluemap_to_luaval(L, layer->getProperties());
        lua_setfield(L, -2, "properties");
        // Layers are numbered from 1 in child order and not by name. luaReading walks getChildren
        // in the same order, so the two lists line up.
        lua_rawseti(L, -2, ++n);
    }
    // With the loop done the list of layers is on top, and this stores it in the result table,
    // which is then the target of the fields below.
    lua_setfield(L, -2, "layers");
    ccvaluemap_to_luaval(L, map->getProperties());
    lua_setfield(L, -2, "properties");
    size_to_luaval(L, map->getMapSize());
    lua_setfield(L, -2, "mapSize");
    size_to_luaval(L, map->getTileSize());
    lua_setfield(L, -2, "tileSize");
    lua_pushnumber(L, map->getMapOrientation());
    lua_setfield(L, -2, "orientation");
    lua_pushnumber(L, double(map->getObjectGroups().size()));
    lua_setfield(L, -2, "groups");
    // Id 0 is an empty cell and maxGid + 1 lies beyond the ids found in the cells, so with a
    // largest id of 12 the id 13 is asked for too. Both readings must agree on such ids as well.
    // Being a set, used takes a 0 already found in a cell without a duplicate.
    used.insert(0);
    used.insert(maxGid + 1);
    lua_newtable(L);
    for (uint32_t gid : used) {
        ccvalue_to_luaval(L, map->getPropertiesForGID(int(gid)));
        // Where the value arrives as nil, storing it creates no entry, so an id without properties
        // is simply absent. luaReading assigns nil to the same effect, which keeps the two tables
        // comparable.
        lua_rawseti(L, -2, int(gid));
    }
    lua_setfield(L, -2, "gidProperties");
}

} // namespace

// Both classes with their bases and exactly their functions; the type-name
// maps; the module's two places in the stack's start-up.
TEST_F(AxFastTileMapTest, ManifestOfTheFastTileMapClasses)
{
    EXPECT_TRUE(classIs("ccexp.TMXTiledMap", "cc.Node",
                        "setObjectGroups getProperty setMapSize getObjectGroup getObjectGroups getTileSize getMapSize "
                        "getProperties getPropertiesForGID setTileSize setProperties getLayer getMapOrientation "
                        "setMapOrientation create createWithXML"));
    EXPECT_TRUE(classIs("ccexp.TMXLayer", "cc.Node",
                        "new getPositionAt setLayerOrientation getLayerSize setMapTileSize getLayerOrientation "
                        "setProperties setLayerName removeTileAt getProperties setupTiles setupTileSprite setTileGID "
                        "getMapTileSize getProperty setLayerSize getLayerName setTileSet getTileSet getTileAt create "
                        "getTileGIDAt"));
    // The keys are the C++ type names in the Itanium ABI's encoding, where each part follows its
    // length: 2cc, 12experimental, 11TMXTiledMap between N and E. Renaming a class or moving it to
    // another namespace changes its key. The second map is keyed by the bare class name.
    EXPECT_EQ(g_luaType["N2cc12experimental11TMXTiledMapE"], "ccexp.TMXTiledMap");
    EXPECT_EQ(g_luaType["N2cc12experimental8TMXLayerE"], "ccexp.TMXLayer");
    EXPECT_EQ(g_typeCast["TMXTiledMap"], "ccexp.TMXTiledMap");
    EXPECT_EQ(g_typeCast["TMXLayer"], "ccexp.TMXLayer");
    // Objects arrive as their classes; the classic classes stay apart.
    EXPECT_EQ(eval("tolua.type(map) .. ' ' .. tolua.type(layer)"), "ccexp.TMXTiledMap ccexp.TMXLayer");
    // rawget looks in the class table itself and not in its bases, so an inherited function could
    // not be mistaken for one of its own.
    EXPECT_EQ(eval("cc.TMXLayer ~= ccexp.TMXLayer and rawget(ccexp.TMXLayer, 'setTiles') == nil"), "true");

    const std::vector<std::string> names = LuaStack::moduleNames();
    // Gives the position of a name, or names.size() when the name is not in the list.
    auto at = [&](const std::string& name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    // Asserted first because a missing name would get the position names.size(), and comparing
    // positions would then say little.
    ASSERT_LT(size_t(at("experimental manual")), names.size());
    EXPECT_LT(at("matrix"), at("experimental"));
    // The manual part has to come directly after the generated one, with no other module between
    // them.
    EXPECT_EQ(at("experimental") + 1, at("experimental manual"));
    EXPECT_LT(at("experimental manual"), at("LuaObjcBridge"));
}

// Wrong counts and arguments raise the texts of each row; setTileGID and
// getTileGIDAt have texts of their own.
TEST_F(AxFastTileMapTest, WrongCallsRaiseTheirTexts)
{
    // The texts are compared to the last blank: counts raised by methods on an object end in a
    // blank and a newline, while those of create and createWithXML end in a newline and a blank.
    // The count leaves out the receiver, so layer:getTileAt() reports 0. A right count with a
    // wrong type gives the other text, which names the binding function instead of the class.
    const struct {
        const char* code;
        const char* text;
    } cases[] = {
        {"layer:getTileAt()", "ccexp.TMXLayer:getTileAt has wrong number of arguments: 0, was expecting 1 \n"},
        {"layer:getTileAt(5)", "invalid arguments in function 'lua_cc_experimental_TMXLayer_getTileAt'"},
        {"layer:getLayerName(1)", "ccexp.TMXLayer:getLayerName has wrong number of arguments: 1, was expecting 0 \n"},
        {"layer:setLayerSize(true)", "invalid arguments in function 'lua_cc_experimental_TMXLayer_setLayerSize'"},
        {"layer:setProperties(5)", "invalid arguments in function 'lua_cc_experimental_TMXLayer_setProperties'"},
        {"layer:setTileSet(5)", "invalid arguments in function 'lua_cc_experimental_TMXLayer_setTileSet'"},
        {"layer:setupTileSprite(nil, {x = 0, y = 0})",
         "ccexp.TMXLayer:setupTileSprite has wrong number of arguments: 2, was expecting 3 \n"},
        {"layer:setupTileSprite(map, {x = 0, y = 0}, 1)",
         "invalid arguments in function 'lua_cc_experimental_TMXLayer_setupTileSprite'"},
        // setTileGID: count and conversion failures alike expect 2.
        {"layer:setTileGID(5)", "ccexp.TMXLayer:setTileGID has wrong number of arguments: 1, was expecting 2 \n"},
        {"layer:setTileGID('one', {x = 0, y = 0})", "ccexp.TMXLayer:setTileGID has wrong number of arguments: 2, was expecting 2 \n"},
        {"layer:setTileGID(1, {x = 0, y = 0}, 'flip')",
         "ccexp.TMXLayer:setTileGID has wrong number of arguments: 3, was expecting 2 \n"},
        {"layer:setTileGID(1, {}, 0, 0)", "ccexp.TMXLayer:setTileGID has wrong number of arguments: 4, was expecting 2 \n"},
        {"layer:getTileGIDAt()", "ccexp.TMXLayer:getTileGIDAt has wrong number of arguments: 0, was expecting 1 \n"},
        {"layer:getTileGIDAt({}, 0, 0)", "ccexp.TMXLayer:getTileGIDAt has wrong number of arguments: 3, was expecting 1 \n"},
        {"ccexp.TMXLayer:new(1)", "ccexp.TMXLayer:TMXLayer has wrong number of arguments: 1, was expecting 0 \n"},
        {"ccexp.TMXLayer:create(nil, nil)", "ccexp.TMXLayer:create has wrong number of arguments: 2, was expecting 3\n "},
        {"ccexp.TMXLayer:create(5, nil, nil)", "invalid arguments in function 'lua_cc_experimental_TMXLayer_create'"},
        {"map:getLayer()", "ccexp.TMXTiledMap:getLayer has wrong number of arguments: 0, was expecting 1 \n"},
        {"map:setMapSize(5)", "invalid arguments in function 'lua_cc_experimental_TMXTiledMap_setMapSize'"},
        {"map:setObjectGroups(5)", "invalid arguments in function 'lua_cc_experimental_TMXTiledMap_setObjectGroups'"},
        {"map:getPropertiesForGID('x')", "invalid arguments in function 'lua_cc_experimental_TMXTiledMap_getPropertiesForGID'"},
        {"map:setMapOrientation({})", "invalid arguments in function 'lua_cc_experimental_TMXTiledMap_setMapOrientation'"},
        {"ccexp.TMXTiledMap:create()", "ccexp.TMXTiledMap:create has wrong number of arguments: 0, was expecting 1\n "},
        // The dot form leaves the path as the class argument.
        {"ccexp.TMXTiledMap.create('a.tmx')", "ccexp.TMXTiledMap:create has wrong number of arguments: 0, was expecting 1\n "},
        {"ccexp.TMXTiledMap:createWithXML('x')",
         "ccexp.TMXTiledMap:createWithXML has wrong number of arguments: 1, was expecting 2\n "},
        {"ccexp.TMXTiledMap:createWithXML({}, '')",
         "invalid arguments in function 'lua_cc_experimental_TMXTiledMap_createWithXML'"},
    };
    for (const auto& c : cases)
        expectError(c.code, c.text);
    // A failed conversion in getTileGIDAt gives nothing and raises nothing.
    EXPECT_EQ(eval("select('#', layer:getTileGIDAt('a'))"), "0");
    // select('#') counts results, so "0" means that nothing was returned, which is different from
    // one nil. Here the position is good and the flags argument is the one that cannot be
    // converted.
    EXPECT_EQ(eval("select('#', layer:getTileGIDAt({x = 0, y = 0}, 'flags'))"), "0");
}

// The example maps read through the Lua functions equal the same maps read
// through the engine's C++ functions: every cell's id and flags, the layer
// and map properties, sizes, orientation and the properties of every id.
TEST_F(AxFastTileMapTest, ExampleMapsFromLuaEqualTheEnginesReading)
{
    // same returns nil for equal values and otherwise a text with the path to the first
    // difference: {a = {1}} against {a = {2}} with an empty path gives ".a.1: 1 vs 2". Its second
    // loop finds keys that exist in b alone. luaReading must build the same fields as
    // axPushCppReading, so a field added to one has to be added to the other. A number as second
    // argument of getTileGIDAt asks for the flags; without it the id is the same and the flags
    // read 0, which the assert checks for each cell.
    ASSERT_EQ(run(R"(
        function same(a, b, path)
            if type(a) ~= type(b) then return path .. ": " .. tostring(a) .. " vs " .. tostring(b) end
            if type(a) ~= "table" then
                if a ~= b then return path .. ": " .. tostring(a) .. " vs " .. tostring(b) end
                return nil
            end
            for k, v in pairs(a) do
                local d = same(v, b[k], path .. "." .. tostring(k)); if d then return d end
            end
            for k in pairs(b) do
                if a[k] == nil then return path .. "." .. tostring(k) .. ": missing" end
            end
            return nil
        end
        function luaReading(file)
            local m = assert(ccexp.TMXTiledMap:create(tmxDir .. file), file)
            local r = {layers = {}, properties = m:getProperties(), mapSize = m:getMapSize(),
                       tileSize = m:getTileSize(), orientation = m:getMapOrientation(),
                       groups = #m:getObjectGroups(), gidProperties = {}}
            local used, maxGid = {[0] = true}, 0
            for _, child in ipairs(m:getChildren()) do
                if tolua.type(child) == "ccexp.TMXLayer" then
                    local size = child:getLayerSize()
                    local cells = {}
                    for y = 0, size.height - 1 do
                        for x = 0, size.width - 1 do
                            local g, f = child:getTileGIDAt({x = x, y = y}, 0)
                            local g1, f1 = child:getTileGIDAt({x = x, y = y})
                            assert(g1 == g and f1 == 0, "one-argument form")
                            cells[#cells + 1] = g .. "/" .. f .. " "
                            used[g] = true
                            maxGid = math.max(maxGid, g)
                        end
                    end
                    assert(m:getLayer(child:getLayerName()) == child)
                    r.layers[#r.layers + 1] = {name = child:getLayerName(), size = size,
                        cells = table.concat(cells), properties = child:getProperties()}
                end
            end
            used[maxGid + 1] = true
            for gid in pairs(used) do r.gidProperties[gid] = m:getPropertiesForGID(gid) end
            return r
        end
    )"),
              "");
    // The comparison sees a changed value, a missing key and an extra one.
    EXPECT_EQ(eval("same({a = {1}}, {a = {2}}, '') ~= nil and same({1}, {}, '') ~= nil and same({}, {1}, '') ~= nil"),
              "true");
    const char* files[] = {"several_tilesets.tmx", "orthogonal-outside.tmx", "perspective_walls.tmx",
                           "desert.gzip.tmx", "desert.xml.tmx", "isometric_grass_and_water.tmx",
                           "test_hexagonal_tile_60x60x30.tmx", "staggered.tmx"};
    // Both count files, not cells. They guard against a set of example maps in which no cell is
    // flipped or no tile has properties, where the comparison would pass without testing either.
    int flagged = 0, withGidProperties = 0;
    for (const char* file : files) {
        SCOPED_TRACE(file);
        FastMap* map = FastMap::create(corvid::test::fixture("tmx/") + file);
        ASSERT_NE(map, nullptr);
        axPushCppReading(L, map);
        // Takes the table off the stack, so the stack is level again after each map.
        lua_setglobal(L, "cppReading");
        setGlobal("file", file);
        // same gives nil when the tables match, and the "or" turns that into a word; on a mismatch
        // the path and the two values appear in the failure message.
        EXPECT_EQ(eval("same(luaReading(file), cppReading, file) or 'same'"), "same");
        // Two readings without layers would also be equal, so each map must have at least one.
        EXPECT_NE(eval("#cppReading.layers"), "0");
        // Looks in the first layer for a slash followed by a digit other than 0, with or without a
        // minus sign: "3/-2147483648 " matches and "3/0 " does not. The comparison yields a bool,
        // which adds 0 or 1.
        flagged += eval("cppReading.layers[1].cells:find('/%-?[1-9]') ~= nil") == "true";
        // Counts the map when at least one id has a table of properties; entries of another type
        // do not count.
        withGidProperties += eval("next(cppReading.gidProperties, nil) ~= nil and "
                                  "(function() for _, v in pairs(cppReading.gidProperties) do "
                                  "if type(v) == 'table' then return true end end return false end)()") == "true";
    }
    // The maps cover flipped cells and tile properties.
    EXPECT_GT(flagged, 0);
    EXPECT_GT(withGidProperties, 0);
    run("cppReading = nil");
}

// Flags come back in the second result as a signed 32-bit number; the
// flag bits may be given in the id or as the third argument of setTileGID.
TEST_F(AxFastTileMapTest, CellFlagsAndChangesFromLua)
{
    // The numbers are single bits of a 32-bit id: 1073741824 is 2^30, the vertical flag, 536870912
    // is 2^29, and -2147483648 is the top bit, the horizontal flag, as a signed number. The
    // horizontal and vertical flags together are -2147483648 + 1073741824 = -1073741824. The last
    // line reads a flagged cell without asking for flags.
    ASSERT_EQ(run(R"(
        function cell(x, y) local g, f = layer:getTileGIDAt({x = x, y = y}, 0); return g .. " " .. f end
        layer:setTileGID(7, {x = 0, y = 0})
        layer:setTileGID(5, {x = 1, y = 0}, 0)
        layer:setTileGID(4 + 1073741824, {x = 2, y = 0})
        layer:setTileGID(3, {x = 3, y = 0}, -2147483648)
        layer:setTileGID(2, {x = 0, y = 1}, -2147483648 + 1073741824)
        layer:setTileGID(9 + 536870912, {x = 1, y = 1})
        layer:removeTileAt({x = 2, y = 1})
        one = {layer:getTileGIDAt({x = 2, y = 0})}
    )"),
              "");
    // Cells (0, 0) and (1, 0) show that leaving out the flags and passing 0 have the same effect.
    // The last row is the flagged cell (2, 0) read without the second argument: its id comes back
    // clean of the flag bit and the flags as 0.
    const struct {
        const char* cell;
        const char* value;
    } cells[] = {
        {"cell(0, 0)", "7 0"},           {"cell(1, 0)", "5 0"},           {"cell(2, 0)", "4 1073741824"},
        {"cell(3, 0)", "3 -2147483648"}, {"cell(0, 1)", "2 -1073741824"}, {"cell(1, 1)", "9 536870912"},
        {"cell(2, 1)", "0 0"},           {"one[1] .. ' ' .. one[2]", "4 0"},
    };
    for (const auto& c : cells)
        EXPECT_EQ(eval(c.cell), c.value) << c.cell;
    auto* layer = globalObject<FastMap>("map")->getLayer("ground");
    ASSERT_NE(layer, nullptr);
    // The array is stored row by row, so with 4 columns cell (x, y) is at x + 4 * y: (3, 0) is at
    // 3, (0, 1) at 4 and (2, 1) at 6. Each element holds the id and its flags in one number,
    // whichever way the flags were passed in.
    EXPECT_EQ(layer->getTiles()[3], 3u | kTMXTileHorizontalFlag);
    EXPECT_EQ(layer->getTiles()[4], 2u | kTMXTileHorizontalFlag | kTMXTileVerticalFlag);
    EXPECT_EQ(layer->getTiles()[6], 0u);
    EXPECT_EQ(eval("tolua.type(layer:getTileAt({x = 3, y = 2}))"), "cc.Sprite");
    // This cell was cleared by removeTileAt, and an empty cell has no sprite.
    EXPECT_EQ(eval("layer:getTileAt({x = 2, y = 1}) == nil"), "true");
    // With three rows, row 1 is the middle one, so its height of 32 is the same whether rows are
    // counted from the top or from the bottom.
    EXPECT_EQ(eval("layer:getPositionAt({x = 1, y = 1}).x .. ',' .. layer:getPositionAt({x = 1, y = 1}).y"), "32,32");
    // Properties by name; absent ones give nil.
    EXPECT_EQ(eval("map:getProperty('title') .. layer:getProperty('speed') .. map:getPropertiesForGID(52).kind"),
              "several1door");
    EXPECT_EQ(eval("map:getProperty('none') == nil and layer:getProperty('none') == nil"), "true");
}

// setTileSet retains the new set once more and releases the old one once;
// nil clears it, and a layer without one gives no tile sprites.
TEST_F(AxFastTileMapTest, SetTileSetRetainsTheNewAndReleasesTheOld)
{
    // The script keeps its own reference to old, because setTileSet(nil) and the change to other
    // drop the layer's reference and could otherwise destroy it. At the end old is given back to
    // the layer before that extra reference is released; in the opposite order the set might be
    // gone when the layer takes it. gidStays keeps the first of the two results, the id.
    ASSERT_EQ(run(R"(
        old = layer:getTileSet()
        old:retain()
        oldBefore = old:getReferenceCount()
        other = cc.TMXTilesetInfo:new()
        otherBefore = other:getReferenceCount()
        layer:setTileSet(other)
        oldAfter = old:getReferenceCount()
        otherAfter = other:getReferenceCount()
        same = layer:getTileSet() == other
        layer:setTileSet(old)
        otherLast = other:getReferenceCount()
        layer:setTileSet(nil)
        cleared = layer:getTileSet() == nil and layer:getTileAt({x = 0, y = 0}) == nil
        gidStays = layer:getTileGIDAt({x = 0, y = 0})
        layer:setTileSet(old)
        old:release()
    )"),
              "");
    // Differences are compared and not counts, since the number of other holders of a tile set
    // does not matter here.
    EXPECT_EQ(eval("oldBefore - oldAfter"), "1");
    EXPECT_EQ(eval("otherAfter - otherBefore"), "1");
    // When old is put back, other loses the one reference it had gained.
    EXPECT_EQ(eval("otherAfter - otherLast"), "1");
    EXPECT_EQ(eval("same and cleared"), "true");
    // Ids live in the layer's tile array and not in the tile set, so clearing the set leaves cell
    // (0, 0) at 1.
    EXPECT_EQ(eval("gidStays"), "1");
    // Sprites are available again once the set is back, so clearing it did the layer no lasting
    // harm.
    EXPECT_EQ(eval("tolua.type(layer:getTileAt({x = 0, y = 0}))"), "cc.Sprite");
}

// A larger size set from Lua does not let cell calls reach past the layer's
// tile array: cells beyond it read 0, 0 and are never written; coordinates
// and sizes that are not finite are outside too.
TEST_F(AxFastTileMapTest, CellCallsOutsideTheTileArrayReadZero)
{
    // The size grows to 400 x 300 while the array still has 12 elements: cell (399, 299) would be
    // element 299 * 400 + 399 = 119999. setupTiles is called while the size is too large, so it
    // has to respect the array's end too. Back at 4 x 3, the point (4, 0) is a different case: its
    // index would be 4, inside the array but belonging to cell (0, 1), so checking the index alone
    // is not enough. NaN and 1e300 have no integer value to convert to.
    ASSERT_EQ(run(R"(
        layer:setLayerSize({width = 400, height = 300})
        far = {layer:getTileGIDAt({x = 399, y = 299}, 0)}
        farOne = {layer:getTileGIDAt({x = 399, y = 299})}
        layer:setTileGID(5, {x = 399, y = 299})
        layer:setTileGID(5, {x = 0, y = 200}, -2147483648)
        layer:removeTileAt({x = 100, y = 100})
        farSprite = layer:getTileAt({x = 300, y = 250})
        layer:setupTiles()
        layer:setLayerSize({width = 4, height = 3})
        weird = {}
        for _, p in ipairs({{x = -1, y = 0}, {x = 0, y = -1}, {x = 4, y = 0}, {x = 0/0, y = 0},
                            {x = 1e300, y = 1e300}, {x = -1e300, y = 2}, {x = 2^31, y = 2^31}}) do
            local g, f = layer:getTileGIDAt(p, 0)
            weird[#weird + 1] = g .. " " .. f
            layer:setTileGID(9, p)
            layer:removeTileAt(p)
            assert(layer:getTileAt(p) == nil)
        end
        layer:setLayerSize({width = 0/0, height = 1e30})
        nanSize = {layer:getTileGIDAt({x = 0, y = 0}, 0)}
    )"),
              "");
    EXPECT_EQ(eval("far[1] .. ' ' .. far[2] .. ' ' .. farOne[1] .. ' ' .. farOne[2]"), "0 0 0 0");
    EXPECT_EQ(eval("farSprite == nil"), "true");
    EXPECT_EQ(eval("table.concat(weird, ',')"), "0 0,0 0,0 0,0 0,0 0,0 0,0 0");
    EXPECT_EQ(eval("nanSize[1] .. ' ' .. nanSize[2]"), "0 0");
    FastLayer* layer = globalObject<FastMap>("map")->getLayer("ground");
    ASSERT_NE(layer, nullptr);
    // The ids 1 to 12 must be as loaded. A stray write would show here: setTileGID(9, {x = 4, y =
    // 0}) without a check of the column would have turned element 4 from 5 into 9.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(layer->getTiles()[i], uint32_t(i + 1)) << i;
}

// Hostile calls: receivers that are nil, of another class or destroyed,
// nil and odd values, huge numbers; each a Lua error or a plain return.
TEST_F(AxFastTileMapTest, HostileCallsRaiseOrReturn)
{
    corvid::test::LogCapture log;
    // Neither object is retained, so the autorelease pool holds the last reference to each while
    // the Lua globals still name them.
    ASSERT_EQ(run(R"(
        dead = ccexp.TMXLayer:new()
        deadMap = ccexp.TMXTiledMap:createWithXML('<map version="1.0" orientation="orthogonal" width="1" height="1" tilewidth="8" tileheight="8"></map>', "")
    )"),
              "");
    // Releases those last references, which destroys both objects and leaves their Lua values
    // dead. The map from SetUp survives because it was retained.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Calls with a dot choose the receiver freely, so a method can be given nil or an object of
    // another class. The classic cc.TMXLayer does not accept the faster layer either, although the
    // names match. Dead objects get a text of their own, which says invalid 'self' for the
    // receiver and invalid argument with its number for an argument.
    const struct {
        const char* code;
        const char* text;
    } errors[] = {
        {"ccexp.TMXLayer.getLayerName(nil)", "invalid arguments in function 'lua_cc_experimental_TMXLayer_getLayerName'"},
        {"ccexp.TMXLayer.getLayerName(map)", "invalid arguments in function 'lua_cc_experimental_TMXLayer_getLayerName'"},
        {"ccexp.TMXLayer.getTileGIDAt(map, {x = 0, y = 0})",
         "invalid arguments in function 'lua_cc_experimental_TMXLayer_getTileGIDAt'"},
        {"ccexp.TMXTiledMap.getLayer(layer, 'ground')", "invalid arguments in function 'lua_cc_experimental_TMXTiledMap_getLayer'"},
        {"cc.TMXLayer.getLayerName(layer)", "invalid arguments in function 'lua_cc_TMXLayer_getLayerName'"},
        {"dead:getTileGIDAt({x = 0, y = 0})", "invalid 'self' in function 'lua_cc_experimental_TMXLayer_getTileGIDAt' (the object is dead: its last reference was released)"},
        {"dead:setTileGID(1, {x = 0, y = 0})", "invalid 'self' in function 'lua_cc_experimental_TMXLayer_setTileGID' (the object is dead: its last reference was released)"},
        {"deadMap:getLayer('x')", "invalid 'self' in function 'lua_cc_experimental_TMXTiledMap_getLayer' (the object is dead: its last reference was released)"},
        // A dead argument is named as dead, even where another class is expected.
        {"layer:setTileSet(deadMap)", "invalid argument 1 in function 'lua_cc_experimental_TMXLayer_setTileSet' (the object is dead: its last reference was released)"},
    };
    for (const auto& e : errors)
        expectError(e.code, e.text);
    // Creation from a missing file, from nil or from broken XML gives nil and no error. fresh is a
    // layer with no tiles, so its cell calls must cope with an empty array; it is used in the
    // chunk that creates it, before the pool can release it. Ids such as 2^53 and NaN fit no tile
    // and give nil. The three setTileGID calls with huge and NaN values write to cells that are
    // checked from C++ below. The last lines check that nested tables survive the way into the
    // map's properties and back.
    ASSERT_EQ(run(R"(
        assert(tolua.isnull(dead) and tolua.isnull(deadMap))
        assert(ccexp.TMXTiledMap:create(tmxDir .. "missing.tmx") == nil)
        assert(ccexp.TMXTiledMap:create(nil) == nil)
        assert(ccexp.TMXTiledMap:createWithXML("<map", "") == nil)
        assert(ccexp.TMXTiledMap:createWithXML(nil, nil) == nil)
        assert(ccexp.TMXLayer:create(nil, nil, nil) == nil)
        local fresh = ccexp.TMXLayer:new()
        assert(fresh:getTileGIDAt({x = 0, y = 0}) == 0 and fresh:getTileAt({x = 0, y = 0}) == nil)
        fresh:setTileGID(3, {x = 0, y = 0}); fresh:removeTileAt({x = 0, y = 0}); fresh:setupTiles()
        assert(fresh:getTileSet() == nil and fresh:getLayerName() == "")
        assert(map:getPropertiesForGID(2^53) == nil and map:getPropertiesForGID(-2^53) == nil)
        assert(map:getPropertiesForGID(0/0) == nil)
        assert(map:getLayer(nil) == nil and map:getObjectGroup("none") == nil)
        layer:setTileGID(2^40, {x = 0, y = 0})
        layer:setTileGID(-1, {x = 1, y = 0}, 2^40)
        layer:setTileGID(0/0, {x = 2, y = 0}, 0/0)
        local p = layer:getPositionAt({x = 1e308, y = -1e308})
        assert(type(p.x) == "number")
        layer:setupTileSprite(nil, {x = 0, y = 0}, 1)
        layer:setupTileSprite(cc.Sprite:create(), {x = 0/0, y = 1e300}, 2^40)
        layer:setMapTileSize({width = 0/0, height = -1e300})
        layer:setLayerOrientation(2^40); layer:setLayerOrientation(-2^40)
        layer:setProperties({}); assert(next(layer:getProperties()) == nil)
        map:setObjectGroups({}); assert(#map:getObjectGroups() == 0)
        map:setObjectGroups({cc.TMXObjectGroup:new(), 5, nil})
        map:setMapSize({width = 1e300, height = 0/0}); map:setTileSize({})
        map:setProperties({k = {1, 2, {deep = true}}})
        assert(map:getProperty("k")[3].deep == true)
    )"),
              "");
    // The id 2^40 becomes 0xFFFFFFFF, and with the three flag bits taken away 0x1FFFFFFF is left,
    // which is kTMXFlippedMask.
    FastLayer* layer = globalObject<FastMap>("map")->getLayer("ground");
    ASSERT_NE(layer, nullptr);
    // Huge ids saturate at the largest 32-bit id before the flag bits are
    // taken from it; NaN reads 0 and clears the cell.
    EXPECT_EQ(layer->getTileGIDAt(Vec2(0, 0)), uint32_t(kTMXFlippedMask));
    // Element 2 held id 3 when the map was loaded, so a 0 here shows that the NaN call did write
    // to the cell and was not ignored.
    EXPECT_EQ(layer->getTiles()[2], 0u);
}
