// The class __index keeps a per-class cache of what it found along the
// metatable chain. These tests change the chain in every way a script or
// the binding code can after lookups filled caches (writes at each level,
// raw or through __newindex or the C API, getters added in front of a
// method, the chain re-linked, several classes sharing a written base) and
// check that lookups then answer as a walk of the chain would: peers first,
// then getters and values level by level.
#include "LuaTestSupport.h"

#include "2d/Sprite.h"
#include "lua/tolua.h"

#include <string>

using namespace cc;

namespace {

using LuaMethodCacheTest = corvid::test::LuaTest;

struct McThing {
    int size = 7;
};
McThing g_mcThing;

int mcBaseName(lua_State* L)
{
    lua_pushstring(L, "base-name");
    return 1;
}

int mcLeafSize(lua_State* L)
{
    lua_pushinteger(L, static_cast<McThing*>(tolua_get_object(L, 1, nullptr))->size);
    return 1;
}

int mcNameGetter(lua_State* L)
{
    lua_pushstring(L, "name-from-getter");
    return 1;
}

// Two classes of our own, mctest.Leaf deriving from mctest.Base: Base has a
// method `name`, Leaf a variable `size`; the global `mcObj` is a Leaf.
void mcDeclareClasses(lua_State* L)
{
    tolua_declare_type(L, "mctest.Base");
    tolua_declare_type(L, "mctest.Leaf");
    tolua_declare_module(L, nullptr, 0);
    tolua_begin_module(L, nullptr);
    tolua_declare_module(L, "mctest", 0);
    tolua_begin_module(L, "mctest");
    tolua_declare_class(L, "Base", "mctest.Base", "", nullptr);
    tolua_begin_module(L, "Base");
    tolua_add_function(L, "name", mcBaseName);
    tolua_end_module(L);
    tolua_declare_class(L, "Leaf", "mctest.Leaf", "mctest.Base", nullptr);
    tolua_begin_module(L, "Leaf");
    tolua_add_variable(L, "size", mcLeafSize, nullptr);
    tolua_end_module(L);
    tolua_end_module(L);
    tolua_end_module(L);
    tolua_push_object(L, &g_mcThing, "mctest.Leaf");
    lua_setglobal(L, "mcObj");
}

} // namespace

// Writes at every level of a sprite's chain after its cache was filled, by
// each way of writing: through the class table (which keeps the original
// in ".backup"), raw on a metatable from Lua, and from C.
TEST_F(LuaMethodCacheTest, WritesAtAnyLevelAfterALookupAreSeen)
{
    ASSERT_EQ(run(R"(
        s = cc.Sprite:create(); s:retain()
        s:setPosition(1, 2)
        local x, y = s:getPosition()
        assert(x == 1 and y == 2)
        nodeMT = getmetatable(cc.Node)
        spriteMT = getmetatable(cc.Sprite)
        refMT = getmetatable(cc.Ref)
        assert(getmetatable(s) == spriteMT and getmetatable(spriteMT) == nodeMT)
    )"),
              "");
    struct Case {
        const char* write;
        const char* expected; // what s:getPosition() gives afterwards, "nil" when there is none
    };
    const Case cases[] = {
        // A method replaced on the base class after the derived class's
        // lookup.
        {"cc.Node.getPosition = function() return 'node-lua' end", "node-lua"},
        // The same name added on the derived class shadows it.
        {"cc.Sprite.getPosition = function() return 'sprite-lua' end", "sprite-lua"},
        // Replaced raw on the derived metatable.
        {"rawset(spriteMT, 'getPosition', function() return 'sprite-raw' end)", "sprite-raw"},
        // Removed there: the base's again.
        {"rawset(spriteMT, 'getPosition', nil)", "node-lua"},
        // Removed from the base too: nothing left.
        {"rawset(nodeMT, 'getPosition', nil)", "nil"},
        // Added two levels up.
        {"rawset(refMT, 'getPosition', function() return 'ref-raw' end)", "ref-raw"},
        {"rawset(refMT, 'getPosition', nil)", "nil"},
        // Written through the __newindex of a level's own metatable, which
        // stores on the level above.
        {"refMT.getPosition = function() return 'common' end", "common"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(run(c.write), "") << c.write;
        EXPECT_EQ(eval("tostring(s.getPosition and (s:getPosition()))"), c.expected) << c.write;
        // A second lookup, answered from the refilled cache, agrees.
        EXPECT_EQ(eval("tostring(s.getPosition and (s:getPosition()))"), c.expected) << c.write;
    }

    // From C, as a binding added after scripts ran would.
    ASSERT_EQ(run("assert(s:isVisible() == true)"), "");
    luaL_getmetatable(L, "cc.Node");
    lua_pushcfunction(L, [](lua_State* L) {
        lua_pushstring(L, "from-c");
        return 1;
    });
    lua_setfield(L, -2, "isVisible");
    lua_pop(L, 1);
    EXPECT_EQ(eval("s:isVisible()"), "from-c");
    ASSERT_EQ(run("s:release()"), "");
}

// Several classes share the written base: after one of them refilled its
// cache (marking the base as read again), the others still see the write.
TEST_F(LuaMethodCacheTest, AWriteToASharedBaseReachesEveryDerivedClass)
{
    ASSERT_EQ(run(R"(
        a = cc.Sprite:create(); a:retain()
        b = cc.Layer:create(); b:retain()
        c = cc.Node:create(); c:retain()
        for _, o in ipairs({a, b, c}) do o:setPosition(3, 4); assert(o:getPositionX() == 3) end
        rawset(getmetatable(cc.Node), 'getPositionX', function() return 'changed' end)
    )"),
              "");
    EXPECT_EQ(eval("a:getPositionX()"), "changed");
    EXPECT_EQ(eval("b:getPositionX()"), "changed");
    EXPECT_EQ(eval("c:getPositionX()"), "changed");
    // And again, the caches now filled after the first write.
    ASSERT_EQ(run("rawset(getmetatable(cc.Node), 'getPositionX', function() return 'again' end)"), "");
    EXPECT_EQ(eval("c:getPositionX()"), "again");
    EXPECT_EQ(eval("b:getPositionX()"), "again");
    EXPECT_EQ(eval("a:getPositionX()"), "again");
    ASSERT_EQ(run("a:release() b:release() c:release()"), "");
}

// An override kept in ".backup" calling the original, installed after the
// original was cached.
TEST_F(LuaMethodCacheTest, AnOverrideCallingTheBackedUpOriginal)
{
    ASSERT_EQ(run(R"(
        s = cc.Sprite:create(); s:retain()
        s:setPosition(1, 1)
        calls = 0
        cc.Node.setPosition = function(self, x, y)
            calls = calls + 1
            tolua.getcfunction(self, 'setPosition')(self, x * 10, y * 10)
        end
        s:setPosition(2, 3)
        local x, y = s:getPosition()
        assert(x == 20 and y == 30, x .. ',' .. y)
        assert(calls == 1)
        -- Removing the override through the class table keeps the backup:
        -- the method is gone, and the backup still answers.
        rawset(getmetatable(cc.Node), 'setPosition', nil)
        assert(s.setPosition == nil)
        tolua.getcfunction(s, 'setPosition')(s, 5, 6)
        x, y = s:getPosition()
        assert(x == 5 and y == 6)
        s:release()
    )"),
              "");
}

// Peers win over cached methods: a field stored on the object, a table
// given by tolua.setpeer, a peer with its own metatable (a Lua subclass);
// without the peer the class's method answers again.
TEST_F(LuaMethodCacheTest, PeersWinOverCachedMethods)
{
    ASSERT_EQ(run(R"(
        s = cc.Sprite:create(); s:retain()
        s:setPosition(8, 9)
        assert(s:getPositionX() == 8)
        s.getPositionX = function() return 'field' end
        assert(s:getPositionX() == 'field')
        assert(s:getPositionY() == 9) -- a peer without the key: the class's
        tolua.setpeer(s, {getPositionX = function() return 'peer' end})
        assert(s:getPositionX() == 'peer')
        local Sub = {getPositionY = function() return 'sub' end}
        Sub.__index = Sub
        tolua.setpeer(s, setmetatable({}, Sub))
        assert(s:getPositionY() == 'sub')
        assert(s:getPositionX() == 8)
        tolua.setpeer(s)
        assert(s:getPositionX() == 8 and s:getPositionY() == 9)
        -- A peer set on one object leaves the others of the class alone.
        t = cc.Sprite:create()
        tolua.setpeer(s, {getPositionX = function() return 'peer' end})
        assert(t:getPositionX() == 0)
        assert(s:getPositionX() == 'peer')
        s:release()
    )"),
              "");
}

// tolua.cast gives the same userdata another metatable: lookups follow it.
TEST_F(LuaMethodCacheTest, ACastObjectLooksUpInItsNewClass)
{
    auto* sprite = Sprite::create();
    sprite->retain();
    tolua_push_object(L, sprite, "cc.Node");
    lua_setglobal(L, "n");
    ASSERT_EQ(run(R"(
        cc.Sprite.getPositionX = function() return 'sprite-lua' end
        assert(tolua.type(n) == 'cc.Node')
        assert(n:getPositionX() == 0)
        assert(n.setTextureRect == nil)
        local s = tolua.cast(n, 'cc.Sprite')
        assert(rawequal(s, n))
        assert(tolua.type(n) == 'cc.Sprite')
        assert(n:getPositionX() == 'sprite-lua')
        assert(n.setTextureRect ~= nil)
    )"),
              "");
    sprite->release();
}

// Getters (".get") of a level win over plain values further up, also when
// added after the value was cached; removing the getter shows the value
// again. The chain re-linked by setmetatable is followed.
TEST_F(LuaMethodCacheTest, GettersAndARelinkedChain)
{
    mcDeclareClasses(L);
    EXPECT_EQ(eval("mcObj.size"), "7");
    EXPECT_EQ(eval("mcObj:name()"), "base-name");

    // Into the Leaf's existing ".get" table, from C.
    luaL_getmetatable(L, "mctest.Leaf");
    tolua_add_variable(L, "name", mcNameGetter, nullptr);
    lua_pop(L, 1);
    EXPECT_EQ(eval("mcObj.name"), "name-from-getter");
    // Removed from Lua, raw.
    ASSERT_EQ(run("rawset(rawget(getmetatable(mcObj), '.get'), 'name', nil)"), "");
    EXPECT_EQ(eval("mcObj:name()"), "base-name");

    // The Leaf's base replaced by a plain table, then restored.
    ASSERT_EQ(run(R"(
        leafMT = getmetatable(mcObj)
        baseMT = getmetatable(leafMT)
        setmetatable(leafMT, {name = function() return 'other-base' end})
    )"),
              "");
    EXPECT_EQ(eval("mcObj:name()"), "other-base");
    ASSERT_EQ(run("setmetatable(leafMT, baseMT)"), "");
    EXPECT_EQ(eval("mcObj:name()"), "base-name");
    // Cut off: only the Leaf's own entries remain.
    ASSERT_EQ(run("setmetatable(leafMT, nil)"), "");
    EXPECT_EQ(eval("mcObj.name"), "nil");
    EXPECT_EQ(eval("mcObj.size"), "7");
    ASSERT_EQ(run("setmetatable(leafMT, baseMT)"), "");
}

// What a cache held is not kept alive once the class was written and its
// cache refilled.
TEST_F(LuaMethodCacheTest, ACacheDoesNotKeepRemovedValuesAlive)
{
    ASSERT_EQ(run(R"(
        s = cc.Sprite:create(); s:retain()
        weak = setmetatable({}, {__mode = 'v'})
        local function install()
            local f = function() return 'temporary' end
            weak[1] = f
            rawset(getmetatable(cc.Node), 'mcTemporary', f)
        end
        install()
        assert(s:mcTemporary() == 'temporary')
        rawset(getmetatable(cc.Node), 'mcTemporary', nil)
        assert(s.mcTemporary == nil)
        collectgarbage(); collectgarbage()
        assert(weak[1] == nil, 'the removed method is still referenced')
        s:release()
    )"),
              "");
}

// The cache lives in the __index function's upvalue, which scripts cannot
// reach, and its environment, which a script can replace with another
// table: lookups keep their answers.
TEST_F(LuaMethodCacheTest, TheIndexFunctionsEnvironmentReplacedByAScript)
{
    ASSERT_EQ(run(R"(
        s = cc.Sprite:create(); s:retain()
        s:setPosition(4, 5)
        assert(s:getPositionX() == 4)
        index = getmetatable(s).__index
        assert(select('#', debug.getupvalue(index, 3)) == 0)
        assert(select('#', debug.setupvalue(index, 3, 1)) == 0)
        debug.setfenv(index, {})
        assert(s:getPositionX() == 4 and s:getPositionY() == 5)
        rawset(getmetatable(cc.Sprite), 'getPositionX', function() return 'sprite' end)
        debug.setfenv(index, {})
        assert(s:getPositionX() == 'sprite' and s:getPositionY() == 5)
        s:release()
    )"),
              "");
}
