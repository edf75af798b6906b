// The parallax node, the tile-map classes, the TGA tile map and components
// from Lua: their manifest, the exact texts of wrong calls, hostile calls on
// every function, the example maps read from Lua against an independent
// decode in Python, and the faults mended with these bindings.
#include "LuaTestSupport.h"
#include "lua/LuaConversions.h"
#include "lua/LuaConversions.h"
#include "lua/tolua.h"

#include "support/GLTestContext.h"
#include "support/TestSupport.h"

#include "2d/ParallaxNode.h"
#include "2d/tilemaps/TMXLayer.h"
#include "2d/tilemaps/TMXObjectGroup.h"
#include "2d/tilemaps/TMXTiledMap.h"
#include "2d/tilemaps/TMXXMLParser.h"
#include "2d/tilemaps/TileMapAtlas.h"
#include "2d/Component.h"

#include <string>
#include <vector>

using namespace cc;

namespace {

// Drives the parallax, tile-map and component bindings with Lua chunks and checks what they leave
// behind. Each chunk is a separate run, so its locals end with it and results pass on as Lua
// globals, which eval reads as text and globalObject turns back into the C++ object. Objects that
// must outlive a clear of the autorelease pool are retained in the script and released in a later
// chunk; some tests clear the pool on purpose to make unretained objects die. Tests that load maps
// or tile images first make a GL context of their own, which lives only as long as the test body.
class TmlbTileMapTest : public corvid::test::LuaTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first: it fetches the Lua state that setGlobal writes to,
        // and L is null before it.
        corvid::test::LuaTest::SetUp();
        // The trailing slash lets scripts write tmxDir .. "desert.gzip.tmx" and get a full path.
        setGlobal("tmxDir", corvid::test::fixture("tmx") + "/");
    }
};

} // namespace

// Every class with its base and exactly the functions its declaration
// registers (the hand-written rows of the layer and the map included).
TEST_F(TmlbTileMapTest, ManifestOfTheTileMapClasses)
{
    // One row for each class. The order of the names within a row is free, because classIs sorts
    // both the wanted and the registered list before comparing them. The comparison is exact in
    // both directions, so a binding that is added, renamed or dropped fails here until its row is
    // changed too. Inherited functions don't belong in a row, since only the class's own metatable
    // is read, and neither do names that begin with two underscores.
    const struct {
        const char* type;
        const char* base;
        // Names separated by blanks. The adjacent string literals in a row are joined by the
        // compiler, so each piece but the last needs its closing blank, or two names would run
        // together into one.
        const char* functions;
    } manifest[] = {
        {"cc.ParallaxNode", "cc.Node", "addChild removeAllChildrenWithCleanup create"},
        {"cc.TMXObjectGroup", "cc.Ref",
         "new getGroupName setGroupName getPositionOffset setPositionOffset getProperty getProperties setProperties "
         "getObject getObjects setObjects"},
        {"cc.TMXLayerInfo", "cc.Ref", "new getProperties setProperties"},
        {"cc.TMXTilesetInfo", "cc.Ref", "new getRectForGID"},
        {"cc.TMXMapInfo", "tolua_commonclass",
         "new create createWithXML initWithTMXFile initWithXML parseXMLFile parseXMLString getOrientation setOrientation "
         "getMapSize setMapSize getTileSize setTileSize getLayers setLayers getTilesets setTilesets getObjectGroups "
         "setObjectGroups getProperties setProperties getTileProperties setTileProperties getParentElement "
         "setParentElement getParentGID setParentGID getLayerAttribs setLayerAttribs isStoringCharacters "
         "setStoringCharacters getCurrentString setCurrentString getTMXFileName setTMXFileName"},
        {"cc.TMXLayer", "cc.SpriteBatchNode",
         "new create initWithTilesetInfo getTileAt getPositionAt setTileGID removeTileAt getProperty getProperties "
         "setProperties getLayerName setLayerName getLayerSize setLayerSize getMapTileSize setMapTileSize "
         "getLayerOrientation setLayerOrientation getTileSet setTileSet releaseMap setupTiles getTileGIDAt setTiles"},
        {"cc.TMXTiledMap", "cc.Node",
         "create createWithXML getLayer getObjectGroup getObjectGroups setObjectGroups getProperty getProperties "
         "setProperties getMapSize setMapSize getTileSize setTileSize getMapOrientation setMapOrientation "
         "getPropertiesForGID"},
        {"cc.TileMapAtlas", "cc.AtlasNode", "new create initWithTileFile getTileAt setTile releaseMap"},
        {"cc.Component", "cc.Ref", "create init getName setName getOwner setOwner isEnabled setEnabled update"},
    };
    // Both checks are EXPECTs, so one wrong class doesn't hide the others. classIs looks the type
    // up in the registry, while the second check asks for the table that scripts reach through cc.
    for (const auto& entry : manifest) {
        EXPECT_TRUE(classIs(entry.type, entry.base, entry.functions));
        // substr(3) drops the leading "cc.", so "cc.TMXLayer" becomes the expression
        // tolua.type(cc.TMXLayer). A class table that was never put into cc would give "nil"
        // instead of "table".
        EXPECT_EQ(eval("tolua.type(cc." + std::string(entry.type).substr(3) + ")"), "table") << entry.type;
    }
    // The map from C++ type names to Lua types needs its entries as well as the metatables. Three
    // classes are sampled: one with a bound base other than cc.Ref, one without a bound base and
    // one directly under cc.Ref. operator[] on a missing key would yield an empty entry, which
    // fails the comparison.
    EXPECT_EQ(g_luaType[typeid(TMXLayer).name()], "cc.TMXLayer");
    EXPECT_EQ(g_luaType[typeid(TMXMapInfo).name()], "cc.TMXMapInfo");
    EXPECT_EQ(g_luaType[typeid(Component).name()], "cc.Component");
    // Without a base, a map info answers its own rows alone.
    EXPECT_EQ(eval("cc.TMXMapInfo:new().retain"), "nil");
    // Creation and question stand in one expression because a map info has no retain with which a
    // script could hold on to it.
    EXPECT_EQ(eval("tolua.type(cc.TMXMapInfo:new())"), "cc.TMXMapInfo");
    // The parallax node's addChild shadows the node's.
    EXPECT_EQ(eval("rawget(cc.ParallaxNode, 'addChild') ~= cc.Node.addChild"), "true");
}

// Wrong counts and arguments raise the texts of each row's form.
TEST_F(TmlbTileMapTest, WrongCallsRaiseTheirTexts)
{
    // The context is made before the first map is loaded and, being a local, is destroyed when the
    // test body ends, before TearDown runs. The script's references are therefore released in the
    // last line of the body, while the context still exists.
    corvid::test::GLTestContext gl;
    ASSERT_TRUE(gl.ok());
    // One live receiver for each class whose methods are called wrongly below. The map info is the
    // exception to the retain calls, as its type has neither retain nor release.
    ASSERT_EQ(run(R"(
        map = cc.TMXTiledMap:create(tmxDir .. "several_tilesets.tmx"); map:retain()
        layer = map:getLayer("ground")
        p = cc.ParallaxNode:create(); p:retain()
        g = cc.TMXObjectGroup:new(); g:retain()
        info = cc.TMXMapInfo:new()
        comp = cc.Component:create(); comp:retain()
        atlas = cc.TileMapAtlas:new(); atlas:retain()
    )"),
              "");
    // Shared by the two rows that pass the right count of four but a value that doesn't convert: a
    // nil child, and the number 5 where a table with x and y belongs.
    const char* kParallaxArgs = "invalid arguments in function 'lua_cc_ParallaxNode_addChild'";
    // Each row is a one-line script and the full text it raises. The script must stay on one line,
    // since expectError looks for the text right behind the chunk position ":1: ". Blanks and
    // newlines at the end count: methods end in a blank and a newline, creators called on the
    // class in a newline and a blank. The counts leave out the receiver or class table, so
    // p:addChild(node) reports 1, and a wrong call of new names the class twice, as in
    // cc.TMXLayer:TMXLayer.
    const struct {
        const char* code;
        const char* text;
    } cases[] = {
        // The four-argument addChild shadows the node's forms.
        {"p:addChild(cc.Node:create())", "cc.ParallaxNode:addChild has wrong number of arguments: 1, was expecting 4 \n"},
        {"p:addChild(cc.Node:create(), 1, {x = 1, y = 1})",
         "cc.ParallaxNode:addChild has wrong number of arguments: 3, was expecting 4 \n"},
        {"p:addChild(nil, 1, {x = 1, y = 1}, {x = 0, y = 0})", kParallaxArgs},
        {"p:addChild(cc.Node:create(), 1, 5, {x = 0, y = 0})", kParallaxArgs},
        {"p:removeAllChildrenWithCleanup()",
         "cc.ParallaxNode:removeAllChildrenWithCleanup has wrong number of arguments: 0, was expecting 1 \n"},
        {"cc.ParallaxNode:create(1)", "cc.ParallaxNode:create has wrong number of arguments: 1, was expecting 0\n "},
        {"cc.TMXObjectGroup:new(1)", "cc.TMXObjectGroup:TMXObjectGroup has wrong number of arguments: 1, was expecting 0 \n"},
        {"g:getObject()", "cc.TMXObjectGroup:getObject has wrong number of arguments: 0, was expecting 1 \n"},
        {"g:setObjects(5)", "invalid arguments in function 'lua_cc_TMXObjectGroup_setObjects'"},
        {"g:setPositionOffset(5)", "invalid arguments in function 'lua_cc_TMXObjectGroup_setPositionOffset'"},
        {"cc.TMXTilesetInfo:new():getRectForGID('x')", "invalid arguments in function 'lua_cc_TMXTilesetInfo_getRectForGID'"},
        {"cc.TMXLayerInfo:new():setProperties(5)", "invalid arguments in function 'lua_cc_TMXLayerInfo_setProperties'"},
        {"cc.TMXMapInfo:create()", "cc.TMXMapInfo:create has wrong number of arguments: 0, was expecting 1\n "},
        {"cc.TMXMapInfo:createWithXML('<map/>')", "cc.TMXMapInfo:createWithXML has wrong number of arguments: 1, was expecting 2\n "},
        {"info:setLayers(5)", "invalid arguments in function 'lua_cc_TMXMapInfo_setLayers'"},
        {"info:setTileProperties(5)", "invalid arguments in function 'lua_cc_TMXMapInfo_setTileProperties'"},
        {"info:getOrientation(1)", "cc.TMXMapInfo:getOrientation has wrong number of arguments: 1, was expecting 0 \n"},
        // setTileGID: count and conversion failures alike expect 2.
        {"layer:setTileGID(1)", "cc.TMXLayer:setTileGID has wrong number of arguments: 1, was expecting 2 \n"},
        {"layer:setTileGID(1, {x = 0, y = 0}, 'flip')", "cc.TMXLayer:setTileGID has wrong number of arguments: 3, was expecting 2 \n"},
        {"layer:setTileGID('one', {x = 0, y = 0})", "cc.TMXLayer:setTileGID has wrong number of arguments: 2, was expecting 2 \n"},
        {"layer:setTileGID(1, {}, 0, 0)", "cc.TMXLayer:setTileGID has wrong number of arguments: 4, was expecting 2 \n"},
        {"layer:getTileGIDAt()", "cc.TMXLayer:getTileGIDAt has wrong number of arguments: 0, was expecting 1 \n"},
        {"layer:getTileGIDAt({}, 0, 0)", "cc.TMXLayer:getTileGIDAt has wrong number of arguments: 3, was expecting 1 \n"},
        {"layer:setTiles()", "cc.TMXLayer:setTiles has wrong number of arguments: 0, was expecting 1 \n"},
        {"layer:setTiles({})", "Table's len equal 0"},
        {"layer:setTiles(5)", "Table's len equal 0"},
        {"layer:setTileSet(nil)", "invalid arguments in function 'lua_cc_TMXLayer_setTileSet'"},
        {"layer:getTileAt(5)", "invalid arguments in function 'lua_cc_TMXLayer_getTileAt'"},
        {"layer:setLayerSize(true)", "invalid arguments in function 'lua_cc_TMXLayer_setLayerSize'"},
        {"cc.TMXLayer:create(nil, nil)", "cc.TMXLayer:create has wrong number of arguments: 2, was expecting 3\n "},
        {"cc.TMXLayer:create(5, nil, nil)", "invalid arguments in function 'lua_cc_TMXLayer_create'"},
        {"cc.TMXLayer:new(1)", "cc.TMXLayer:TMXLayer has wrong number of arguments: 1, was expecting 0 \n"},
        {"map:getPropertiesForGID()", "cc.TMXTiledMap:getPropertiesForGID has wrong number of arguments: 0, was expecting 1 \n"},
        {"map:getLayer()", "cc.TMXTiledMap:getLayer has wrong number of arguments: 0, was expecting 1 \n"},
        {"map:setObjectGroups(5)", "invalid arguments in function 'lua_cc_TMXTiledMap_setObjectGroups'"},
        {"cc.TMXTiledMap:createWithXML('x')", "cc.TMXTiledMap:createWithXML has wrong number of arguments: 1, was expecting 2\n "},
        {"cc.TileMapAtlas:create('a', 'b', 8)", "cc.TileMapAtlas:create has wrong number of arguments: 3, was expecting 4\n "},
        {"cc.TileMapAtlas:create('a', 'b', 8, {})", "invalid arguments in function 'lua_cc_TileMapAtlas_create'"},
        {"atlas:setTile({r = 1}, 5)", "invalid arguments in function 'lua_cc_TileMapAtlas_setTile'"},
        {"cc.Component:create(1)", "cc.Component:create has wrong number of arguments: 1, was expecting 0\n "},
        {"comp:setOwner()", "cc.Component:setOwner has wrong number of arguments: 0, was expecting 1 \n"},
        {"comp:setOwner(5)", "invalid arguments in function 'lua_cc_Component_setOwner'"},
        {"comp:getOwner(1)", "cc.Component:getOwner has wrong number of arguments: 1, was expecting 0 \n"},
        {"comp:update('soon')", "invalid arguments in function 'lua_cc_Component_update'"},
        // Receivers that hold no live object of the class.
        {"cc.TMXLayer.getLayerName(map)", "invalid arguments in function 'lua_cc_TMXLayer_getLayerName'"},
        {"cc.TMXMapInfo.getMapSize(nil)", "invalid arguments in function 'lua_cc_TMXMapInfo_getMapSize'"},
        {"cc.Component.getOwner(cc.Node:create())", "invalid arguments in function 'lua_cc_Component_getOwner'"},
    };
    // The ASSERT inside expectError returns from that helper only, so after a failing row the loop
    // still goes on to the next one. The code is printed with the failure, which tells which row
    // it was.
    for (const auto& c : cases)
        expectError(c.code, c.text);
    // Conversions that fail in the two-result and GID functions give no
    // results and raise nothing.
    EXPECT_EQ(eval("select('#', layer:getTileGIDAt(5))"), "0");
    // select('#', ...) counts the results, which tells "no results" from a returned nil: the first
    // gives 0, the second would give 1. Comparing the result with nil could not show the
    // difference.
    EXPECT_EQ(eval("select('#', layer:getTileGIDAt({x = 0, y = 0}, 'flags'))"), "0");
    // The same holds for a GID that is no number: the call returns nothing at all, whereas a valid
    // id without properties counts as nil when compared, as the cell test below shows.
    EXPECT_EQ(eval("select('#', map:getPropertiesForGID('x'))"), "0");
    // Gives back the references taken by the retain calls above. The map info isn't in the list
    // because it was never retained.
    ASSERT_EQ(run("map:release(); p:release(); g:release(); comp:release(); atlas:release()"), "");
}

// The example maps read from Lua (ids and flags cell by cell, map, layer,
// tile and group properties, objects) equal the maps' XML decoded in Python.
TEST_F(TmlbTileMapTest, ExampleMapsReadFromLuaMatchAnIndependentDecode)
{
    corvid::test::GLTestContext gl;
    ASSERT_TRUE(gl.ok());
    corvid::test::TempDir dir;
    // The script writes its dump to this path, so the global has to be set before the chunk runs.
    // The temporary folder also takes the checker's output further down.
    setGlobal("dumpFile", dir.file("dump.json"));
    ASSERT_EQ(run(R"(
        local function enc(v)
            local t = type(v)
            if t == "table" then
                local n = #v
                if n > 0 or next(v) == nil then
                    local parts = {}
                    for i = 1, n do parts[i] = enc(v[i]) end
                    return "[" .. table.concat(parts, ",") .. "]"
                end
                local keys = {}
                for k in pairs(v) do assert(type(k) == "string", "key " .. tostring(k)); keys[#keys + 1] = k end
                table.sort(keys)
                local parts = {}
                for i, k in ipairs(keys) do parts[i] = enc(k) .. ":" .. enc(v[k]) end
                return "{" .. table.concat(parts, ",") .. "}"
            elseif t == "string" then
                return '"' .. v:gsub('[%c"\\]', function(c) return string.format("\\u%04x", c:byte()) end) .. '"'
            elseif t == "number" then
                return string.format("%.17g", v)
            end
            return tostring(v)
        end
        local files = {"orthogonal-outside.tmx", "several_tilesets.tmx", "perspective_walls.tmx",
                       "test_hexagonal_tile_60x60x30.tmx", "desert.gzip.tmx", "staggered.tmx"}
        local maps = {}
        for _, file in ipairs(files) do
            local map = assert(cc.TMXTiledMap:create(tmxDir .. file), file)
            local entry = {file = file, layers = {}, properties = map:getProperties(), groups = {},
                           tileProperties = {}}
            for _, child in ipairs(map:getChildren()) do
                assert(tolua.type(child) == "cc.TMXLayer", tolua.type(child))
                local size = child:getLayerSize()
                local gids, flags = {}, {}
                for y = 0, size.height - 1 do
                    for x = 0, size.width - 1 do
                        local g, f = child:getTileGIDAt({x = x, y = y}, 0)
                        local g1, f1 = child:getTileGIDAt({x = x, y = y})
                        assert(g1 == g and f1 == 0, "one-argument form")
                        gids[#gids + 1] = g
                        flags[#flags + 1] = f
                    end
                end
                assert(map:getLayer(child:getLayerName()) == child)
                entry.layers[#entry.layers + 1] = {name = child:getLayerName(), width = size.width,
                    height = size.height, gids = gids, flags = flags, properties = child:getProperties()}
            end
            local info = cc.TMXMapInfo:create(tmxDir .. file)
            entry.infoTileProperties = info:getTileProperties()
            for key in pairs(entry.infoTileProperties) do
                entry.tileProperties[key] = map:getPropertiesForGID(tonumber(key))
            end
            for _, group in ipairs(map:getObjectGroups()) do
                local byName = {}
                for _, object in ipairs(group:getObjects()) do
                    if object.name and not byName[object.name] then byName[object.name] = group:getObject(object.name) end
                end
                assert(map:getObjectGroup(group:getGroupName()) == group)
                entry.groups[#entry.groups + 1] = {name = group:getGroupName(), offset = group:getPositionOffset(),
                    properties = group:getProperties(), objects = group:getObjects(), byName = byName}
            end
            maps[#maps + 1] = entry
        end
        local f = assert(io.open(dumpFile, "w"))
        f:write(enc({maps = maps}))
        f:close()
    )"),
              "");
    // Takes both the output and the errors of the Python process, so that a failure message can
    // show a traceback as well as a reported difference.
    const std::string out = dir.file("check.txt");
    // The qualified name is needed: inside this fixture a plain run would find the member that
    // executes Lua code, not the helper that starts a command.
    const int status = corvid::test::run("/usr/bin/python3 " + corvid::test::fixture("../lua/tmx_lua_check.py") + " " +
                                         dir.file("dump.json") + " " + corvid::test::fixture("tmx") + " > " + out + " 2>&1");
    EXPECT_EQ(status, 0) << corvid::test::readFile(out);
    // Checks the start of the output besides the exit status. A checker that ended with status 0
    // without printing its "OK " line would pass the first check and fail here.
    EXPECT_EQ(corvid::test::readFile(out).compare(0, 3, "OK "), 0) << corvid::test::readFile(out);
}

// Cells are set and read with flags from Lua: flag bits inside the id or in
// the signed flags argument, negative flags back for the top bit; removing,
// tile sprites and positions.
TEST_F(TmlbTileMapTest, CellsChangeFromLua)
{
    // Needed before TMXTiledMap:create in the script below, as loading the map also loads its tile
    // images.
    corvid::test::GLTestContext gl;
    ASSERT_TRUE(gl.ok());
    // Flags reach a cell in two ways. Cell (2, 0) gets id 3 with -2147483648 as a separate
    // argument, which is bit 31 seen as a signed 32-bit number. Cell (3, 0) gets 4 + 1073741824,
    // so bit 30 is set inside the id itself. The remaining lines remove a cell, then ask for a
    // sprite at a filled cell, at the emptied one and outside the layer. The last read uses x = 40
    // and y = -1, beyond the layer on both axes.
    ASSERT_EQ(run(R"(
        map = cc.TMXTiledMap:create(tmxDir .. "several_tilesets.tmx"); map:retain()
        layer = map:getLayer("ground")
        layer:setTileGID(7, {x = 1, y = 2})
        g1, f1 = layer:getTileGIDAt({x = 1, y = 2}, 0)
        layer:setTileGID(3, {x = 2, y = 0}, -2147483648)
        g2, f2 = layer:getTileGIDAt({x = 2, y = 0}, 0)
        layer:setTileGID(4 + 1073741824, {x = 3, y = 0})
        g3, f3 = layer:getTileGIDAt({x = 3, y = 0}, 1)
        layer:removeTileAt({x = 0, y = 0})
        g4, f4 = layer:getTileGIDAt({x = 0, y = 0}, 0)
        sprite = layer:getTileAt({x = 1, y = 1})
        empty = layer:getTileAt({x = 0, y = 0})
        outside = layer:getTileAt({x = 9, y = 9})
        pos = layer:getPositionAt({x = 1, y = 1})
        ga, fa = layer:getTileGIDAt({x = 40, y = -1}, 0)
    )"),
              "");
    EXPECT_EQ(eval("g1 .. ' ' .. f1"), "7 0");
    // The flag goes in negative and comes back negative: Lua sees the 32-bit flags as a signed
    // number, so a script can pass a value it has read straight back to setTileGID.
    EXPECT_EQ(eval("g2 .. ' ' .. f2"), "3 -2147483648");
    // The combined number 1073741828 is split on reading: id 4 without its flag bit, and the flag
    // 1073741824, which is positive because bit 31 is clear.
    EXPECT_EQ(eval("g3 .. ' ' .. f3"), "4 1073741824");
    EXPECT_EQ(eval("g4 .. ' ' .. f4"), "0 0");
    EXPECT_EQ(eval("tolua.type(sprite)"), "cc.Sprite");
    // An emptied cell and a position outside the layer look the same to a script: both give nil
    // and neither raises an error.
    EXPECT_EQ(eval("empty == nil and outside == nil"), "true");
    // The layer is 4 cells wide and 3 high. Row 1 is the middle one whether rows are counted from
    // the top or the bottom, so both coordinates are one step of 32.
    EXPECT_EQ(eval("pos.x .. ',' .. pos.y"), "32,32");
    // Reading outside the layer gives id 0 and flags 0, the same pair as a removed cell.
    EXPECT_EQ(eval("ga .. ' ' .. fa"), "0 0");
    // Properties by name (a repeated map or layer property keeps its first
    // value, a tile's its last); absent ones and ids without any give nil.
    EXPECT_EQ(eval("map:getProperty('title') .. layer:getProperty('speed') .. map:getPropertiesForGID(52).kind"), "several1door");
    EXPECT_EQ(eval("map:getProperty('none') == nil and layer:getProperty('none') == nil and map:getPropertiesForGID(1) == nil"),
              "true");
    // From here the same cells are read through the C++ object, which shows that the script's
    // calls changed the layer itself and that the flags aren't just an effect of the conversion to
    // Lua.
    auto* map = globalObject<TMXTiledMap>("map");
    ASSERT_NE(map, nullptr);
    TMXLayer* layer = map->getLayer("ground");
    TMXTileFlags flags;
    EXPECT_EQ(layer->getTileGIDAt(Vec2(2, 0), &flags), 3u);
    // The signed -2147483648 from the script and the unsigned horizontal flag are the same 32
    // bits. Both sides are cast so that the comparison is made without a sign.
    EXPECT_EQ(uint32_t(flags), uint32_t(kTMXTileHorizontalFlag));
    // The raw array keeps id and flag together in one number, at index x + y * width: cell (3, 0)
    // is element 3. Code that reads getTiles directly must mask the flag bits off to get the id,
    // as getTileGIDAt does.
    EXPECT_EQ(layer->getTiles()[3], 4u | kTMXTileVerticalFlag);
    EXPECT_EQ(layer->getTiles()[0], 0u);
    // The pointers map and layer must not be used after this line, as the script's reference is
    // what the test holds the map by.
    ASSERT_EQ(run("map:release()"), "");
}

// Setting a larger layer or tile size later does not let cell calls reach
// past the tile array the layer holds: the cells beyond it are outside.
TEST_F(TmlbTileMapTest, CellCallsStayInsideTheTileArray)
{
    corvid::test::GLTestContext gl;
    ASSERT_TRUE(gl.ok());
    // The array has 12 cells. With a width of 40, cell (39, 29) would be element 29 * 40 + 39 =
    // 1199 and cell (0, 20) element 800, both far past the end, while (3, 0) is still element 3.
    // With a width of 2, cell (1, 1) is element 1 + 1 * 2 = 3, so it reads the id 4 that belonged
    // to (3, 0) before. A NaN width gives no usable index at all, and the cell counts as outside.
    ASSERT_EQ(run(R"(
        map = cc.TMXTiledMap:create(tmxDir .. "several_tilesets.tmx"); map:retain()
        layer = map:getLayer("ground")
        layer:setLayerSize({width = 40, height = 30})
        layer:setMapTileSize({width = 2, height = 2})
        gFar, fFar = layer:getTileGIDAt({x = 39, y = 29}, 0)
        gIn = layer:getTileGIDAt({x = 3, y = 0})
        layer:setTileGID(5, {x = 39, y = 29})
        layer:setTileGID(5, {x = 0, y = 20})
        layer:removeTileAt({x = 10, y = 10})
        farSprite = layer:getTileAt({x = 30, y = 25})
        layer:setupTiles()
        -- Narrower than the array: the index of (3, 2) lands inside again.
        layer:setLayerSize({width = 2, height = 2})
        gNarrow = layer:getTileGIDAt({x = 1, y = 1})
        layer:setLayerSize({width = 0/0, height = 1e30})
        gNan = layer:getTileGIDAt({x = 0, y = 0})
    )"),
              "");
    // The cell lies inside the size that was set but outside the array, and the array decides: it
    // reads as an empty cell.
    EXPECT_EQ(eval("gFar .. ' ' .. fFar"), "0 0");
    EXPECT_EQ(eval("gIn"), "4");
    EXPECT_EQ(eval("farSprite == nil"), "true");
    EXPECT_EQ(eval("gNarrow"), "4");
    EXPECT_EQ(eval("gNan"), "0");
    TMXLayer* layer = globalObject<TMXTiledMap>("map")->getLayer("ground");
    // setLayerSize changes the size alone. The count stays at the 12 cells the layer was loaded
    // with, and that count bounds the cell calls.
    EXPECT_EQ(layer->getTileCount(), 12);
    // The map's ids run from 1 to 12 in order. Finding them unchanged shows that the two
    // setTileGID calls, the removal and setupTiles under the false size wrote nothing into the
    // array.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(layer->getTiles()[i], uint32_t(i + 1)) << i;
    ASSERT_EQ(run("map:release()"), "");
}

// setTiles copies its table (numbers truncated and clamped to 32-bit ids,
// nil and other values 0) and refuses one shorter than the layer.
TEST_F(TmlbTileMapTest, SetTilesCopiesAndRefusesShortTables)
{
    corvid::test::GLTestContext gl;
    ASSERT_TRUE(gl.ok());
    // Must exist before the script runs, since the refusal of the short table is seen only as a
    // log line: setTiles raises no error for it.
    corvid::test::LogCapture log;
    // Setting ids[6] to a table closes the hole left by nil, so the length is a definite 14, and
    // it tests a value that is no number. The table called long has entries at 16, 32 and so on up
    // to 2^40. Lua may report the end of any unbroken stretch as the length of such a table, here
    // 12 or one of those powers, so the number of cells to copy has to come from the layer and not
    // from the table.
    ASSERT_EQ(run(R"(
        map = cc.TMXTiledMap:create(tmxDir .. "several_tilesets.tmx"); map:retain()
        layer = map:getLayer("ground")
        short = {9, 9, 9}
        layer:setTiles(short)
        afterShort = layer:getTileGIDAt({x = 3, y = 2})
        ids = {5, -1, 7.9, 2^40, "6", nil, 3, 4, 5, 6, 7, 8, 9, 99}
        ids[6] = {}
        layer:setTiles(ids)
        ids[1] = 44
        local long = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}
        for k = 4, 40 do long[2^k] = 1 end
        layer:setTiles(long)
    )"),
              "");
    // The three ids were refused as a whole: cell (3, 2), the last of the 12, still holds its 12,
    // and the script carried on after the call.
    EXPECT_EQ(eval("afterShort"), "12");
    EXPECT_TRUE(log.contains("setTiles: 3 ids"));
    TMXLayer* layer = globalObject<TMXTiledMap>("map")->getLayer("ground");
    // Of a longer table the layer's cells are read.
    EXPECT_EQ(layer->getTileCount(), 12);
    // The last table set by the script was long, so its first 12 entries are expected, with no
    // trace of the ids table set before it.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(layer->getTiles()[i], uint32_t(i + 1)) << i;
    // Sets ids a second time, now with 44 as its first entry. That entry was changed after the
    // first setTiles call.
    ASSERT_EQ(run("layer:setTiles(ids); copy = {layer:getTileGIDAt({x = 0, y = 0})}"), "");
    // The values in the order of ids: -1 is clamped to 0, 7.9 cut to 7, the text "6" read as a
    // number, and the table at place 6 gives 0. 2^40 is clamped to 4294967295, in which the three
    // top bits are flags, so getTileGIDAt returns the lower 29 bits, 536870911. The 13th and 14th
    // entries, 9 and 99, find no cell.
    const uint32_t want[12] = {44, 0, 7, 4294967295u & 0x1FFFFFFFu, 6, 0, 3, 4, 5, 6, 7, 8};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(layer->getTileGIDAt(Vec2(float(i % 4), float(i / 4))), want[i]) << i;
    // The layer holds its own copy: the table changing later changes nothing.
    ASSERT_EQ(run("ids[1] = 77"), "");
    EXPECT_EQ(layer->getTileGIDAt(Vec2(0, 0)), 44u);
    ASSERT_EQ(run("map:release()"), "");
}

// Layers made from Lua from a map info's records keep tiles of their own:
// the records and the layers die without freeing one array twice, and a
// layer that is set up already refuses a second set-up.
TEST_F(TmlbTileMapTest, LayersMadeFromLuaOwnTheirTiles)
{
    corvid::test::GLTestContext gl;
    ASSERT_TRUE(gl.ok());
    // Layers a and b are built from the same layer record, so a write to a must not show in b. The
    // calls then cover a second set-up of a, an empty layer made with new and set up afterwards,
    // and a nil layer record, which gives nil instead of an error.
    ASSERT_EQ(run(R"(
        info = cc.TMXMapInfo:create(tmxDir .. "several_tilesets.tmx")
        local li = info:getLayers()[1]
        local ts = info:getTilesets()[1]
        a = cc.TMXLayer:create(ts, li, info); a:retain()
        b = cc.TMXLayer:create(ts, li, info); b:retain()
        a:setupTiles()
        a:setTileGID(9, {x = 0, y = 0})
        bFirst = b:getTileGIDAt({x = 0, y = 0})
        again = a:initWithTilesetInfo(ts, li, info)
        fresh = cc.TMXLayer:new(); fresh:retain()
        freshOk = fresh:initWithTilesetInfo(ts, li, info)
        freshGid = fresh:getTileGIDAt({x = 2, y = 1})
        noInfo = cc.TMXLayer:create(ts, nil, info)
    )"),
              "");
    EXPECT_EQ(eval("bFirst"), "1");
    EXPECT_EQ(eval("again"), "false");
    EXPECT_EQ(eval("freshOk"), "true");
    // Cell (2, 1) is element 1 * 4 + 2 = 6, which holds id 7 in a map numbered from 1.
    EXPECT_EQ(eval("freshGid"), "7");
    EXPECT_EQ(eval("noInfo == nil"), "true");
    // The refused second set-up left the layer as it was: the 9 written before it is still there,
    // not the 1 of the record.
    EXPECT_EQ(eval("a:getTileGIDAt({x = 0, y = 0})"), "9");
    // The map info and its records go with the frame's pool, then the layers.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Reading b after the pool was cleared shows that its tiles didn't go with the record they
    // were made from. A failing assert in the chunk comes back as the error text, so the
    // comparison with "" catches it.
    ASSERT_EQ(run("assert(b:getTileGIDAt({x = 3, y = 2}) == 12); a:release(); b:release(); fresh:release()"), "");
    // A second clear, while the context still exists, for whatever the release of the three layers
    // left in the pool.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// Map info, layer info and object group records round-trip from Lua: tile
// property keys are decimal texts, absent properties and objects give nil
// and an empty table, the first object of a name is found.
TEST_F(TmlbTileMapTest, RecordsRoundTripFromLua)
{
    // These records are plain data set from tables, so no GL context is made. Nothing is retained
    // either: the pool isn't cleared before TearDown, and the records are still there for the
    // checks below.
    ASSERT_EQ(run(R"(
        info = cc.TMXMapInfo:new()
        info:setTileProperties({["12"] = {kind = "door"}, ["7"] = {hp = 3}})
        tp = info:getTileProperties()
        g = cc.TMXObjectGroup:new()
        g:setObjects({{name = "a", hp = 1}, {name = "b"}, {name = "a", hp = 2}})
        g:setProperties({depth = 4})
        g:setPositionOffset({x = 3, y = -2})
        li = cc.TMXLayerInfo:new()
        li:setProperties({speed = "fast"})
        info:setLayers({li})
        info:setObjectGroups({g})
        ts = cc.TMXTilesetInfo:new()
    )"),
              "");
    // next returns the key first and type looks at its first argument only, so this tests the kind
    // of the key: a numeric 12 would give "number", and tp['12'] would then find nothing.
    EXPECT_EQ(eval("type(next(tp))"), "string");
    EXPECT_EQ(eval("tp['12'].kind .. tp['7'].hp"), "door3");
    // Two objects are named "a", with hp 1 and 2. The lookup must stop at the first.
    EXPECT_EQ(eval("g:getObject('a').hp"), "1");
    // An unknown object gives an empty table, on which next returns nil. An unknown property, two
    // lines down, gives nil itself, so scripts have to test the two differently.
    EXPECT_EQ(eval("next(g:getObject('none'))"), "nil");
    EXPECT_EQ(eval("g:getProperty('depth')"), "4");
    EXPECT_EQ(eval("g:getProperty('none')"), "nil");
    EXPECT_EQ(eval("g:getPositionOffset().y"), "-2");
    EXPECT_EQ(eval("li:getProperties().speed"), "fast");
    // Joins three answers into one text: the number of layers, the type of the first and the
    // number of object groups. "1cc.TMXLayerInfo1" thus also shows that the record comes back as
    // its own class.
    EXPECT_EQ(eval("#info:getLayers() .. tolua.type(info:getLayers()[1]) .. #info:getObjectGroups()"), "1cc.TMXLayerInfo1");
    // A tileset info on which no sizes have been set still answers with a rectangle, and its width
    // is 0.
    EXPECT_EQ(eval("ts:getRectForGID(0).width"), "0");
}

// A nil child is refused; children are placed by their ratio and offset
// against the node's position, and leave with removeAllChildrenWithCleanup.
TEST_F(TmlbTileMapTest, ParallaxChildrenFollowTheirRatio)
{
    // pcall gets the function and its receiver separately, so the refusal of the nil child ends up
    // in ok instead of stopping the chunk. The count of arguments is right there; only the child
    // is wrong.
    ASSERT_EQ(run(R"(
        p = cc.ParallaxNode:create(); p:retain()
        p:setPosition(100, 50)
        child = cc.Node:create()
        p:addChild(child, 2, {x = 0.5, y = 2}, {x = 3, y = 4})
        ok = pcall(p.addChild, p, nil, 1, {x = 1, y = 1}, {x = 0, y = 0})
    )"),
              "");
    EXPECT_EQ(eval("ok"), "false");
    // The child's place cancels the node's own position and then adds its share of it: x = -100 +
    // 100 * 0.5 + 3 = -47 and y = -50 + 50 * 2 + 4 = 54. It is read here without any visit of the
    // node.
    EXPECT_EQ(eval("child:getPositionX() .. ',' .. child:getPositionY()"), "-47,54");
    EXPECT_EQ(eval("child:getLocalZOrder() .. ' ' .. p:getChildrenCount()"), "2 1");
    auto* p = globalObject<ParallaxNode>("p");
    ASSERT_NE(p, nullptr);
    // The parallax node keeps an array of ratios and offsets beside its children. One entry means
    // that the refused nil child left none behind.
    EXPECT_EQ(p->getParallaxArray()->num, 1);
    ASSERT_EQ(run("p:removeAllChildrenWithCleanup(true)"), "");
    // The array must shrink together with the children, or an entry would remain for a child that
    // has been removed.
    EXPECT_EQ(p->getParallaxArray()->num, 0);
    EXPECT_EQ(eval("p:getChildrenCount()"), "0");
    ASSERT_EQ(run("p:release()"), "");
}

// A component's owner: nil when unowned; the node that holds it; and when
// the owner dies (set by a script or by the node's container), nil instead
// of the freed node. An owner set again by a container since stays.
TEST_F(TmlbTileMapTest, ComponentOwnerLinkEndsWithItsNode)
{
    // The component is retained and the node's extra reference is given back at the end, so the
    // pool holds the node's last one. That setOwner takes no reference of its own shows below,
    // when the node dies although the component still names it.
    ASSERT_EQ(run(R"(
        c = cc.Component:create(); c:retain()
        c:setName("brain")
        unowned = c:getOwner()
        n = cc.Node:create(); n:retain()
        c:setOwner(n)
        sameOwner = c:getOwner() == n
        n:release()
    )"),
              "");
    // Destroys the node. Before this line it is still alive, and the link would still be valid.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(eval("unowned == nil and sameOwner"), "true");
    EXPECT_EQ(eval("tolua.isnull(n)"), "true");
    EXPECT_EQ(eval("c:getOwner() == nil"), "true");
    // Asks the C++ object directly: the stored pointer itself must be cleared, not just turned
    // into nil on the way to Lua.
    EXPECT_EQ(globalObject<Component>("c")->getOwner(), nullptr);

    // Two cases in one chunk. The holder gets c through addComponent and then dies. c2 is first
    // given other as its owner by hand and is then added to keeper, which makes keeper the owner;
    // when other dies afterwards, its end must not clear a link that now points to a different
    // node.
    ASSERT_EQ(run(R"(
        holder = cc.Node:create(); holder:retain()
        holder:addComponent(c)
        held = c:getOwner() == holder
        holder:release()
        other = cc.Node:create(); other:retain()
        keeper = cc.Node:create(); keeper:retain()
        c2 = cc.Component:create(); c2:retain()
        c2:setOwner(other)
        keeper:addComponent(c2)
        other:release()
    )"),
              "");
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(eval("held and c:getOwner() == nil"), "true");
    EXPECT_EQ(eval("c2:getOwner() == keeper"), "true");
    EXPECT_EQ(eval("c:isEnabled()"), "true");
    // An update without an owner must be harmless, and nil is accepted by setOwner as "no owner",
    // unlike the number 5 in the test of wrong calls.
    ASSERT_EQ(run("c:setEnabled(false); c:update(0.5); c2:setOwner(nil)"), "");
    // Checks two things at once: false or nil gives nil. A component still enabled would give
    // "true", and an owner still set would give the text of that object.
    EXPECT_EQ(eval("c:isEnabled() or c2:getOwner()"), "nil");
    ASSERT_EQ(run("c:release(); c2:release(); keeper:release()"), "");
}

// The TGA tile map from Lua: the fixture's cells (red 1, 5 and 2 with green
// 7 and blue 9; y = 0 the bottom row), a cell changed, positions outside.
TEST_F(TmlbTileMapTest, TileMapAtlasCellsFromLua)
{
    corvid::test::GLTestContext gl;
    ASSERT_TRUE(gl.ok());
    setGlobal("tiles", corvid::test::fixture("tmx/atlas_tiles.png"));
    // The helper cell is local to the chunk, so the reads are made inside it and stored as text.
    // The cell is changed before releaseMap, because afterwards there is no map left to change.
    // The last line loads a TGA file of a kind that create refuses.
    ASSERT_EQ(run(R"(
        a = cc.TileMapAtlas:create(tiles, tmxDir .. "atlas_map_24.tga", 8, 8); a:retain()
        local function cell(x, y) local c = a:getTileAt({x = x, y = y}); return c.r .. "/" .. c.g .. "/" .. c.b end
        cells = cell(0, 0) .. " " .. cell(2, 1) .. " " .. cell(3, 0) .. " " .. cell(1, 1) .. " " .. cell(4, 0)
        a:setTile({r = 3, g = 7, b = 9}, {x = 2, y = 1})
        changed = cell(2, 1)
        a:releaseMap()
        released = cell(0, 0)
        missing = cc.TileMapAtlas:create(tiles, tmxDir .. "atlas_map_palette.tga", 8, 8)
    )"),
              "");
    // Each cell reads red/green/blue. Cell (1, 1) lies within the map and is empty, while (4, 0)
    // lies beside it; both read as zeros.
    EXPECT_EQ(eval("cells"), "1/7/9 5/7/9 2/7/9 0/0/0 0/0/0");
    // After releaseMap, cell (0, 0) reads as zeros instead of its former 1/7/9, so reading a
    // released map is allowed.
    EXPECT_EQ(eval("changed .. ' ' .. released"), "3/7/9 0/0/0");
    EXPECT_EQ(eval("missing == nil"), "true");
    ASSERT_EQ(run("a:release()"), "");
}

// Every function of these classes called on live objects, destroyed ones,
// class tables and wrong values, with nil, wrong types, NaN, huge numbers,
// short and sparse tables: each call raises a Lua error or returns.
TEST_F(TmlbTileMapTest, HostileCallsRaiseOrReturn)
{
    corvid::test::GLTestContext gl;
    ASSERT_TRUE(gl.ok());
    setGlobal("tiles", corvid::test::fixture("tmx/atlas_tiles.png"));
    // live retains what can be retained and notes it in keep for the release at the end. The
    // targets mix loaded objects with ones fresh from new, whose members were never filled. The
    // objects whose names begin with dead are deliberately not retained, and a live component is
    // left pointing at one of them.
    ASSERT_EQ(run(R"(
        keep = {}
        local function live(obj) if obj and obj.retain then obj:retain() end; keep[#keep + 1] = obj; return obj end
        map = live(cc.TMXTiledMap:create(tmxDir .. "several_tilesets.tmx"))
        hexMap = live(cc.TMXTiledMap:create(tmxDir .. "test_hexagonal_tile_60x60x30.tmx"))
        local info = cc.TMXMapInfo:create(tmxDir .. "orthogonal-outside.tmx")
        targets = {
            ["cc.ParallaxNode"] = {live(cc.ParallaxNode:create())},
            ["cc.TMXObjectGroup"] = {live(cc.TMXObjectGroup:new()), map:getObjectGroups()[1]},
            ["cc.TMXLayerInfo"] = {live(cc.TMXLayerInfo:new()), live(info:getLayers()[1])},
            ["cc.TMXTilesetInfo"] = {live(cc.TMXTilesetInfo:new()), live(info:getTilesets()[1])},
            ["cc.TMXLayer"] = {map:getLayer("ground"), map:getLayer("walls"), hexMap:getChildren()[1],
                               live(cc.TMXLayer:new())},
            ["cc.TMXTiledMap"] = {map, hexMap},
            ["cc.TileMapAtlas"] = {live(cc.TileMapAtlas:create(tiles, tmxDir .. "atlas_map_8.tga", 8, 8)),
                                   live(cc.TileMapAtlas:new())},
            ["cc.Component"] = {live(cc.Component:create())},
        }
        dead = cc.TMXTiledMap:create(tmxDir .. "several_tilesets.tmx")
        deadLayer = dead:getLayer("ground")
        deadGroup = cc.TMXObjectGroup:new()
        deadNode = cc.Node:create()
        deadComponent = cc.Component:create()
        targets["cc.Component"][1]:setOwner(deadNode)
    )"),
              "");
    // This clear makes the dead objects dead. Their Lua values remain in the globals and serve
    // below as receivers and as arguments.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // A precondition of the test: were these objects still alive, the calls below would say
    // nothing about destroyed ones.
    ASSERT_EQ(eval("tolua.isnull(dead) and tolua.isnull(deadLayer) and tolua.isnull(deadNode)"), "true");
    // A map info cannot be retained from Lua: the live ones are made in the
    // frame that uses them.
    std::string error = run(R"(
        targets["cc.TMXMapInfo"] = {cc.TMXMapInfo:create(tmxDir .. "orthogonal-outside.tmx"), cc.TMXMapInfo:new()}
        local sparse = {1, 2, 3}
        for k = 1, 40 do sparse[2^k] = 7 end
        local values = {n = 22, nil, true, "text", "12", 0/0, 1e300, -1e300, 2^31, -2^53, 4294967295, {},
                        {x = 0/0, y = 1e300, width = -5, height = 1e30, 1, 2, 3}, {x = 1, y = 1},
                        sparse, print, dead, deadLayer, deadGroup, deadNode, deadComponent,
                        cc.Director:getInstance(), targets["cc.TMXTilesetInfo"][2]}
        local calls = 0
        local function hammer(f, self)
            for i = 1, values.n + 1 do
                for j = 1, values.n + 1, 3 do
                    pcall(f, self, values[i])
                    pcall(f, self, values[i], values[j])
                    pcall(f, self, values[i], values[j], values[i])
                    pcall(f, self, values[j], values[i], values[j], values[i])
                    calls = calls + 4
                end
            end
            pcall(f, self)
        end
        local skip = {release = true, retain = true}
        for className, live in pairs(targets) do
            local mt = debug.getregistry()[className]
            for name, f in pairs(mt) do
                if type(f) == "function" and not name:find("^__") and not skip[name] then
                    for _, self in ipairs({5, "x", {}, dead, deadLayer, deadGroup, deadComponent, cc.Node:create(),
                                           cc[className:sub(4)]}) do hammer(f, self) end
                    for _, self in ipairs(live) do hammer(f, self) end
                    hammer(f, nil)
                end
            end
        end
        __calls = calls
    )");
    // Errors raised by the hammered functions are caught by pcall, so a text here means that the
    // loop itself failed, for example because a class had no metatable in the registry.
    EXPECT_EQ(error, "");
    // Guards against a loop that finds nothing to call. One hammer counts 23 values times 8 second
    // values times 4 calls, which is 736, and each function is hammered with nine wrong receivers,
    // nil and its live objects. The bound is thus passed after a few functions.
    EXPECT_GT(std::stoi(eval("__calls")), 20000);
    // The maps are still sound after all that: cells read, set and draw.
    ASSERT_EQ(run(R"(
        local layer = map:getLayer("walls") or map:getChildren()[1]
        layer:setLayerSize({width = 4, height = 3})
        layer:setTiles({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})
        layer:setTileGID(5, {x = 1, y = 1})
        assert(layer:getTileGIDAt({x = 1, y = 1}) == 5)
        local scene = cc.Node:create()
        scene:addChild(map)
        scene:visit()
    )"),
              "");
    // The isnull check skips objects that died in the meantime, and the test for release skips
    // values without that method. retain and release were left out of the hammering so that these
    // references still balance.
    ASSERT_EQ(run("for _, o in ipairs(keep) do if o.release and not tolua.isnull(o) then o:release() end end"), "");
    // Frees the scene of the last chunk, which holds the map as its child, while the GL context is
    // still there.
    PoolManager::getInstance()->getCurrentPool()->clear();
}
