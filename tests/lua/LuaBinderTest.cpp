// The binding runtime and the declarative binder on real classes: type
// names and identity, detached objects, ownership, the exact error texts,
// forms tried in order, and hostile calls that must raise or return.
#include "LuaTestSupport.h"

#include "2d/Sprite.h"
#include "base/AutoreleasePool.h"
#include "lua/LuaConversions.h"
#include "lua/bindings/cc/LuaCoreBindings.h"
#include "lua/ScriptHandlerMgr.h"
#include "support/TestSupport.h"

#include <climits>
#include <string>
#include <vector>

using namespace cc;

namespace {

class LuaBinderTest : public corvid::test::LuaTest {
protected:
    // Pushes a native node as a global.
    void setGlobal(const char* name, Node* node, const char* type = "cc.Node")
    {
        object_to_luaval(L, type, node);
        lua_setglobal(L, name);
    }
};

} // namespace

TEST_F(LuaBinderTest, RegistrationKeysTypesByTheCompilersRuntimeNames)
{
    EXPECT_EQ(g_luaType["N2cc4NodeE"], "cc.Node");
    EXPECT_EQ(g_luaType["N2cc6SpriteE"], "cc.Sprite");
    EXPECT_EQ(g_typeCast["Node"], "cc.Node");
    EXPECT_EQ(eval("tolua.type(cc.Node:create())"), "cc.Node");
    EXPECT_EQ(eval("tolua.type(cc.Node)"), "table");
    EXPECT_EQ(eval("type(tolua.cast)"), "function");
}

TEST_F(LuaBinderTest, AnObjectIsOneUserdataOfItsMostDerivedType)
{
    Sprite* sprite = Sprite::create();
    sprite->retain();
    object_to_luaval(L, "cc.Node", static_cast<Node*>(sprite));
    object_to_luaval(L, "cc.Sprite", sprite);
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    EXPECT_EQ(eval("nil") , "nil");
    setGlobal("s", sprite);
    EXPECT_EQ(eval("tolua.type(s)"), "cc.Sprite");
    EXPECT_EQ(sprite->_luaID, int(sprite->_ID));
    // Anchored: survives a full collection while the object lives.
    ASSERT_EQ(run("s = nil; collectgarbage('collect')"), "");
    setGlobal("s2", sprite);
    ASSERT_EQ(run("s2.mark = 1"), "");
    ASSERT_EQ(run("collectgarbage('collect')"), "");
    setGlobal("s3", sprite);
    EXPECT_EQ(eval("s3.mark"), "1");
    // Destroyed: the userdata is detached, its peer gone, calls raise.
    sprite->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(eval("tolua.isnull(s3)"), "true");
    EXPECT_EQ(eval("s3.mark"), "nil");
    EXPECT_NE(run("s3:getPositionX()").find("invalid 'self' in function 'lua_cc_Node_getPositionX' (the object is dead: its last reference was released)"), std::string::npos);
    EXPECT_NE(run("s3:addChild(cc.Node:create())").find("invalid 'self' in function 'lua_cc_Node_addChild' (the object is dead: its last reference was released)"), std::string::npos);
    // An object destroyed before it ever reached Lua changes nothing.
    Node::create();
}

// Past INT_MAX objects an object's id no longer fits a Lua id: it gets a
// free positive one, never the id of an object Lua holds.
TEST_F(LuaBinderTest, ObjectsPastTheIntRangeGetFreePositiveLuaIds)
{
    Sprite* early = Sprite::create();
    setGlobal("early", early);
    const uint64_t beforeHook = lastObjectId();
    setLastObjectIdForTesting(uint64_t(INT_MAX) - 1);
    Sprite* last = Sprite::create();
    Sprite* past = Sprite::create();
    Sprite* further = Sprite::create();
    setGlobal("last", last);
    setGlobal("past", past);
    setGlobal("further", further);
    EXPECT_EQ(last->_luaID, INT_MAX);
    for (Sprite* s : {past, further}) {
        EXPECT_GT(s->_luaID, 0);
        EXPECT_NE(s->_luaID, early->_luaID);
        EXPECT_NE(s->_luaID, last->_luaID);
    }
    EXPECT_NE(past->_luaID, further->_luaID);
    // Each userdata still reaches its own object.
    ASSERT_EQ(run("past:setPositionX(7); further:setPositionX(9); early:setPositionX(3)"), "");
    EXPECT_EQ(past->getPositionX(), 7.0f);
    EXPECT_EQ(further->getPositionX(), 9.0f);
    EXPECT_EQ(early->getPositionX(), 3.0f);
    EXPECT_EQ(last->getPositionX(), 0.0f);
    // Every object made past the hook is gone: the counter may go back.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(eval("tolua.isnull(further)"), "true");
    setLastObjectIdForTesting(beforeHook);
}

TEST_F(LuaBinderTest, UndeclaredTypesPushNilAndOwnershipIsRefusedForEngineObjects)
{
    Node* node = Node::create();
    int top = lua_gettop(L);
    tolua_push_object(L, node, "cc.NoSuchClass");
    EXPECT_EQ(lua_gettop(L), top) << "the runtime pushes nothing";
    object_to_luaval(L, "cc.NoSuchClass", static_cast<Ref*>(node));
    EXPECT_EQ(lua_gettop(L), top + 1) << "the object push keeps the stack balanced";
    lua_settop(L, 0);
    EXPECT_EQ(eval("tolua.takeownership(cc.Node:create())"), "false");
    EXPECT_EQ(eval("tolua.cast(cc.Node:create(), 'cc.Nothing')"), "nil");
    // Casts never make an object what it is not.
    EXPECT_EQ(eval("tolua.cast(cc.Node:create(), 'cc.Sprite')"), "nil");
    EXPECT_EQ(eval("tolua.cast(cc.Sprite:create(), 'cc.Director')"), "nil");
    EXPECT_EQ(eval("(function() local s = cc.Sprite:create() return rawequal(tolua.cast(s, 'cc.Node'), s) end)()"), "true");
    EXPECT_EQ(eval("tolua.type(tolua.cast(cc.Sprite:create(), 'cc.Node'))"), "cc.Sprite");
}

TEST_F(LuaBinderTest, ErrorTextsAreExact)
{
    ASSERT_EQ(run("n = cc.Node:create(); c = cc.Node:create()"), "");
    const struct {
        const char* code;
        const char* text;
    } cases[] = {
        {"n:addChild(c, 0, true)", "cc.Node:addChild has wrong number of arguments: 3, was expecting 3 \n"},
        {"n:addChild()", "cc.Node:addChild has wrong number of arguments: 0, was expecting 3 \n"},
        // A dot where the colon belongs: a function of the class table then
        // sees no values at all, not even the class table.
        {"cc.Node.create()", "cc.Node:create must be called with a colon, not a dot"},
        {"cc.Touch.new()", "cc.Touch:new must be called with a colon, not a dot"},
        {"cc.Director.getInstance()", "cc.Director:getInstance must be called with a colon, not a dot"},
        // With arguments it reads one fewer and counts them.
        {"cc.DelayTime.create(1)", "cc.DelayTime:create has wrong number of arguments: 0, was expecting 1\n "},
        {"n:setScaleX('abc')", "invalid arguments in function 'lua_cc_Node_setScaleX'"},
        {"cc.Touch:new(1)", "cc.Touch:Touch has wrong number of arguments: 1, was expecting 0 \n"},
        {"n:removeChild()", "cc.Node:removeChild has wrong number of arguments: 0, was expecting 1 \n"},
        {"n:removeChild(5)", "invalid arguments in function 'lua_cc_Node_removeChild'"},
        {"n:setPosition('x')", "cc.Node:setPosition has wrong number of arguments: 1, was expecting 1 \n"},
        {"cc.Node.getTag(cc.Director:getInstance())", "invalid arguments in function 'lua_cc_Node_getTag'"},
        {"ScriptHandlerMgr:getInstance():registerScriptHandler(n, 5, 0)",
         "error in function 'registerScriptHandler'.\n     argument #3 is 'number'; '[not function]' expected.\n"},
    };
    for (const auto& c : cases) {
        // The position of the calling line, then exactly the text.
        std::string error = run(c.code);
        std::string tail = std::string("\"]:1: ") + c.text;
        ASSERT_GE(error.size(), tail.size()) << c.code;
        EXPECT_EQ(error.substr(0, 9), "[string \"") << c.code;
        EXPECT_EQ(error.substr(error.size() - tail.size()), tail) << c.code;
    }
}

// A row remembers the subclass it accepted last: calls alternating between
// subclasses, and receivers of other classes after them, are still told
// apart.
TEST_F(LuaBinderTest, ReceiversOfSubclassesAndOtherClassesAreToldApartInAnyOrder)
{
    ASSERT_EQ(run(R"(
        s = cc.Sprite:create(); l = cc.Layer:create(); n = cc.Node:create()
        setTag = cc.Node.setTag; getTag = cc.Node.getTag; flip = cc.Sprite.setFlippedX
        for i, o in ipairs({s, l, s, s, l, n, s}) do setTag(o, i) end
        tags = s:getTag() .. l:getTag() .. n:getTag()
        flip(s, true)
        ok1 = pcall(flip, l, true); ok2 = pcall(flip, n, true); ok3 = pcall(getTag, cc.Director:getInstance())
        flip(s, false)
    )"),
              "");
    EXPECT_EQ(eval("tags"), "756");
    EXPECT_EQ(eval("tostring(ok1) .. tostring(ok2) .. tostring(ok3)"), "falsefalsefalse");
    EXPECT_EQ(eval("s:isFlippedX()"), "false");
}

TEST_F(LuaBinderTest, FormsAreTriedInOrder)
{
    ASSERT_EQ(run("n = cc.Node:create(); a = cc.Node:create(); b = cc.Node:create(); c = cc.Node:create()"), "");
    ASSERT_EQ(run("n:addChild(a, 0, 7); n:addChild(b, 0, '8'); n:addChild(c, 0, nil)"), "");
    EXPECT_EQ(eval("a:getTag()"), "7");
    EXPECT_EQ(eval("b:getTag()"), "8");
    EXPECT_EQ(eval("c:getName() == '' and c:getParent() == n"), "true");
    ASSERT_EQ(run("n:setPosition({x = 1}); px, py = n:getPosition()"), "");
    EXPECT_EQ(eval("px .. ',' .. py"), "1,0");
    EXPECT_EQ(eval("tolua.type(cc.Touch:new())"), "cc.Touch");
    ASSERT_EQ(run("n:removeChild(a)"), "");
    EXPECT_EQ(eval("a:getParent()"), "nil");
    EXPECT_EQ(eval("n:getChildrenCount()"), "2");
    EXPECT_EQ(eval("#n:getChildren()"), "2");
}

TEST_F(LuaBinderTest, ClassTablesRoutePeersOperatorsAndReplacements)
{
    ASSERT_EQ(run("n = cc.Node:create(); n.score = 5"), "");
    EXPECT_EQ(eval("n.score"), "5");
    ASSERT_EQ(run("function cc.Node:double() return self:getTag() * 2 end; n:setTag(4)"), "");
    EXPECT_EQ(eval("n:double()"), "8");
    EXPECT_EQ(eval("cc.Sprite:create():double()"), "-2") << "found through the chain (tag -1)";
    ASSERT_EQ(run("cc.Node.getTag = function() return 0 end; cc.Node.getTag = function() return 1 end"), "");
    EXPECT_EQ(eval("tolua.getcfunction(cc.Node, 'getTag')(n)"), "4") << "the native function stays in .backup";
    EXPECT_NE(run("return n + 1").find("Attempt to perform operation on an invalid operand"), std::string::npos);
    EXPECT_NE(run("cc.Node()").find("Attempt to call a non-callable object."), std::string::npos);
    EXPECT_NE(run("tolua.setpeer(1, {})").find("Invalid argument #1 to setpeer: userdata expected."), std::string::npos);
    EXPECT_NE(run("tolua.getcfunction(cc.Node, {})").find("Invalid argument #2 to getcfunction: string expected."), std::string::npos);
}

// Every bound function of the sample classes, called with hostile
// arguments, raises a Lua error or returns; it never crashes.
TEST_F(LuaBinderTest, HostileCallsRaiseOrReturn)
{
    ASSERT_EQ(run(R"(
        dead = cc.Node:create()
        live = cc.Node:create()
        other = cc.Node:create()
        live:addChild(other)
        live:retain()
    )"),
              "");
    PoolManager::getInstance()->getCurrentPool()->clear(); // `dead` is destroyed
    ASSERT_EQ(eval("tolua.isnull(dead)"), "true");
    std::string error = run(R"(
        local classes = {"Ref", "Node", "Scene", "Sprite", "Director", "Scheduler"}
        -- Calls that would legitimately end or change the test's own objects.
        local skip = {release = true, retain = true, removeFromParent = true, cleanup = true,
                      removeFromParentAndCleanup = true, runWithScene = true, replaceScene = true, pushScene = true,
                      removeAllChildren = true, removeAllChildrenWithCleanup = true}
        local values = {n = 14, nil, true, "text", 0/0, 1e300, -1e300, 2^31, -2^53, {}, {x = 0/0, y = 1e300},
                        print, dead, cc.Director:getInstance(), other}
        local receivers = {n = 7, nil, 5, "x", {}, dead, cc.Director:getInstance(), live}
        local calls = 0
        for _, className in ipairs(classes) do
            local mt = debug.getregistry()["cc." .. className]
            for name, f in pairs(mt) do
                if type(f) == "function" and not name:find("^__") and not skip[name] then
                    for r = 1, receivers.n do
                        local self = receivers[r]
                        for i = 1, values.n + 1 do
                            for j = 1, values.n + 1, 3 do
                                pcall(f, self, values[i], values[j])
                                pcall(f, self, values[i], values[j], values[i])
                                calls = calls + 2
                            end
                        end
                    end
                end
            end
        end
        __calls = calls
    )");
    EXPECT_EQ(error, "");
    EXPECT_GT(std::stoi(eval("__calls")), 10000);
    // The live node still works.
    EXPECT_EQ(eval("live:getChildrenCount() >= 0"), "true");
    ASSERT_EQ(run("live:release()"), "");
}

// The binder on a class of a test module: arrays of objects, optional
// objects and static functions, through rows like any module's.
namespace {

int countLive(Node* self, const Vector<Node*>& nodes) { return int(nodes.size()) + self->getTag(); }
bool isNull(Node*, Node* maybe) { return maybe == nullptr; }
std::string joinNames(const Vector<Node*>& nodes)
{
    std::string s;
    for (Node* n : nodes)
        s += n->getName();
    return s;
}

int registerTestModule(lua_State* L)
{
    using namespace cc::lua;
    static const MethodRow rows[] = {
        row<SINGLE>("countLive", F<countLive>{}),
        row<SINGLE>("isNull", F<isNull>{}),
        row<SINGLE>("joinNames", S<joinNames>{}),
    };
    ClassDecl probe;
    probe.luaType = "test.Probe";
    probe.base = "cc.Node";
    probe.typeidName = "N4test5ProbeE";
    probe.rows = rows;
    probe.rowCount = 3;
    registerModule(L, "test", {probe});
    return 1;
}

} // namespace


TEST_F(LuaBinderTest, RowsOfAnotherModuleCheckArraysAndStatics)
{
    registerTestModule(L);
    ASSERT_EQ(run("a = cc.Node:create(); a:setName('a'); b = cc.Node:create(); b:setName('b'); a:setTag(10)"), "");
    EXPECT_EQ(eval("test.Probe.countLive(a, {a, b})"), "12");
    EXPECT_EQ(eval("test.Probe:joinNames({a, b, a})"), "aba");
    // Elements that are no objects are skipped, without gaps; an object of
    // another class refuses the list.
    EXPECT_EQ(eval("test.Probe.countLive(a, {a, 5, 'x', b})"), "12");
    EXPECT_NE(run("test.Probe:joinNames({a, cc.Director:getInstance(), b})").find("invalid arguments"), std::string::npos);
    EXPECT_NE(run("test.Probe.countLive(a, 5)").find("invalid arguments in function 'lua_cc_test_Probe_countLive'"), std::string::npos);
    EXPECT_NE(run("test.Probe.isNull(a, nil)").find("invalid arguments"), std::string::npos) << "object arguments are required";
    ASSERT_EQ(run("d = cc.Node:create()"), "");
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(eval("test.Probe:joinNames({d})"), "") << "a destroyed element is skipped";
}
