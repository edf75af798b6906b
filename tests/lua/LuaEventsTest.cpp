// Engine events reaching Lua handlers through the engine and the handler
// registry, and the platform class bridge.
#include "LuaTestSupport.h"

#include "lua/LuaConversions.h"
#include "lua/LuaObjcBridge.h"
#include "lua/LuaTouchEventManager.h"
#include "lua/ScriptHandlerMgr.h"
#include "support/TestSupport.h"

#include <stdexcept>

using namespace cc;
using HT = ScriptHandlerMgr::HandlerType;

namespace {

class LuaEventsTest : public corvid::test::LuaTest {
protected:
    // A handler that appends its arguments to the global `calls`.
    int recorder(const char* result = "nil")
    {
        std::string code = std::string("calls = calls or {}; __h = function(...) local t = {} for i = 1, select('#', ...) do "
                                       "local v = select(i, ...) t[#t + 1] = type(v) == 'userdata' and tolua.type(v) or tostring(v) end "
                                       "calls[#calls + 1] = table.concat(t, ',') return ")
            + result + " end";
        EXPECT_EQ(run(code), "");
        lua_getglobal(L, "__h");
        int id = toluafix_register_function(L, -1, 0);
        lua_settop(L, 0);
        return id;
    }
};

} // namespace

TEST_F(LuaEventsTest, NodeEventsCallTheNodeStateHandler)
{
    Node* node = Node::create();
    ScriptHandlerMgr::getInstance()->registerScriptHandler(node, recorder("true"), HT::NODE_STATE);
    for (int action : {0, 1, 4, 5}) {
        BasicScriptData data(node, &action);
        ScriptEvent event(kNodeEvent, &data);
        EXPECT_EQ(engine->sendEvent(&event), action == 5 ? 0 : 1) << action;
    }
    EXPECT_EQ(eval("table.concat(calls, ' ')"), "enter exit cleanup");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaEventsTest, ControlEventsCallOneHandlerPerSetBit)
{
    Node* control = Node::create();
    ScriptHandlerMgr::getInstance()->registerScriptHandler(control, recorder(), HT::CONTROL_DOWN);
    ScriptHandlerMgr::getInstance()->registerScriptHandler(control, recorder(), HT::CONTROL_UP_INSIDE);
    int mask = 0x21;
    BasicScriptData data(control, &mask);
    ScriptEvent event(kControlEvent, &data);
    engine->sendEvent(&event);
    EXPECT_EQ(eval("table.concat(calls, ' ')"), "cc.Node,33 cc.Node,33");
}

TEST_F(LuaEventsTest, TimersAndCommonEvents)
{
    int handler = recorder("2");
    SchedulerScriptData timer(handler, 0.5f);
    ScriptEvent timerEvent(kScheduleEvent, &timer);
    EXPECT_EQ(engine->sendEvent(&timerEvent), 2);
    CommonScriptData common(handler, "clicked", Node::create(), "");
    ScriptEvent commonEvent(kCommonEvent, &common);
    engine->sendEvent(&commonEvent);
    EXPECT_EQ(eval("table.concat(calls, ' ')"), "0.5 clicked,cc.Node");
}

TEST_F(LuaEventsTest, TheRegistryReplacesReleasesAndHandsOutCustomKinds)
{
    ScriptHandlerMgr* mgr = ScriptHandlerMgr::getInstance();
    Node* node = Node::create();
    int first = recorder();
    int second = recorder();
    mgr->registerScriptHandler(node, first, HT::NODE_STATE);
    mgr->registerScriptHandler(node, second, HT::NODE_STATE);
    EXPECT_FALSE(stack->pushFunctionByHandler(first)) << "the replaced function is released";
    EXPECT_EQ(mgr->getObjectHandler(node, HT::NODE_STATE), second);
    // Custom kinds: never below 10000, so never a built-in kind.
    EXPECT_EQ(int(mgr->addCustomHandler(node, recorder())), 10000);
    EXPECT_EQ(int(mgr->addCustomHandler(node, recorder())), 10001);
    Node* fresh = Node::create();
    mgr->registerScriptHandler(fresh, recorder(), HT::NODE_STATE);
    EXPECT_EQ(int(mgr->addCustomHandler(fresh, recorder())), 10000);
    // Destroying a pushed object releases every handler it held.
    node->retain();
    object_to_luaval(L, "cc.Node", node);
    lua_settop(L, 0);
    int custom = mgr->getObjectHandler(node, HT(10001));
    ASSERT_NE(custom, 0);
    node->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(mgr->getObjectHandler(node, HT::NODE_STATE), 0);
    EXPECT_FALSE(stack->pushFunctionByHandler(custom));
    EXPECT_FALSE(stack->pushFunctionByHandler(second));
}

TEST_F(LuaEventsTest, HandlersRegisteredFromLuaServeTheirObjects)
{
    EXPECT_EQ(eval("rawequal(ScriptHandlerMgr:getInstance(), ScriptHandlerMgr:getInstance())"), "true");
    ASSERT_EQ(run("n = cc.Node:create(); n:retain(); "
                  "ScriptHandlerMgr:getInstance():registerScriptHandler(n, function(e) last = e end, 0)"),
              "");
    lua_getglobal(L, "n");
    auto* node = static_cast<Node*>(tolua_get_object(L, -1, nullptr));
    lua_settop(L, 0);
    int action = kNodeOnEnter;
    BasicScriptData data(node, &action);
    ScriptEvent event(kNodeEvent, &data);
    engine->sendEvent(&event);
    EXPECT_EQ(eval("last"), "enter");
    ASSERT_EQ(run("ScriptHandlerMgr:getInstance():unregisterScriptHandler(n, 0); last = nil"), "");
    engine->sendEvent(&event);
    EXPECT_EQ(eval("last"), "nil");
    ASSERT_EQ(run("n:release()"), "");
}

TEST_F(LuaEventsTest, DataSourceHandlersHandTheirResultsToTheCallback)
{
    Node* view = Node::create();
    ASSERT_EQ(run("__size = function(view, index) return index * 10, 20 end"), "");
    lua_getglobal(L, "__size");
    ScriptHandlerMgr::getInstance()->registerScriptHandler(view, toluafix_register_function(L, -1, 0), HT::TABLE_CELL_SIZE);
    lua_settop(L, 0);
    int64_t index = 3;
    BasicScriptData data(view, &index);
    std::vector<double> results;
    // One result asked for; the cell size always gives two.
    int ret = engine->handleEventWithResults(HT::TABLE_CELL_SIZE, &data, 1, [&](lua_State* state, int n) {
        for (int i = 0; i < n; ++i) {
            results.insert(results.begin(), lua_tonumber(state, -1));
            lua_pop(state, 1);
        }
    });
    EXPECT_EQ(ret, 1);
    EXPECT_EQ(results, (std::vector<double>{30, 20}));
    EXPECT_EQ(engine->handleEventWithResults(HT::NODE_STATE, &data, 1, nullptr), 0);
    lua_settop(L, 0);
}

TEST_F(LuaEventsTest, ViewCellUpdateAndArmatureKindsOfHandleEvent)
{
    Node* view = Node::create();
    Node* cell = Node::create();
    Ref* cellRef = cell;
    int percent = 40;
    BasicScriptData withCell(view, &cellRef), withPercent(view, &percent);
    Ref* noCell = nullptr;
    BasicScriptData withoutCell(view, &noCell);
    struct Row {
        HT kind;
        BasicScriptData* data;
        const char* call; // the arguments the handler saw; "" for no call
    } rows[] = {
        {HT::SCROLL_VIEW_SCROLLED, &withCell, "cc.Node"},
        {HT::SCROLL_VIEW_ZOOMED, &withCell, "cc.Node"},
        {HT::TABLE_CELL_TOUCH, &withCell, "cc.Node,cc.Node"},
        {HT::TABLE_CELL_RECYCLE, &withCell, "cc.Node,cc.Node"},
        {HT::TABLE_CELL_HIGHLIGHTED, &withoutCell, ""},
        {HT::ASSETS_UPDATE_PROGRESS, &withPercent, "40"},
        {HT::ASSETS_UPDATE_SUCCESS, &withPercent, ""},
        {HT::ASSETS_UPDATE_ERROR, &withPercent, "40"},
    };
    for (const Row& row : rows) {
        ASSERT_EQ(run("calls = {}"), "");
        ScriptHandlerMgr::getInstance()->registerScriptHandler(view, recorder("true"), row.kind);
        int ret = engine->handleEvent(row.kind, row.data);
        bool called = *row.call || row.kind == HT::ASSETS_UPDATE_SUCCESS;
        EXPECT_EQ(ret, called ? 1 : 0) << int(row.kind);
        EXPECT_EQ(eval("#calls"), called ? "1" : "0") << int(row.kind);
        if (called) {
            EXPECT_EQ(eval("calls[1]"), row.call) << int(row.kind);
        }
        EXPECT_EQ(lua_gettop(L), 0);
    }
    // An armature notice calls its handler but always yields 0.
    ASSERT_EQ(run("calls = {}"), "");
    ScriptHandlerMgr::getInstance()->registerScriptHandler(view, recorder("true"), HT::ARMATURE_NOTICE);
    float progress = 0.5f;
    ArmatureWrapperEvent load{ArmatureWrapperEvent::LOAD_PROGRESS, &progress};
    BasicScriptData armature(view, &load);
    EXPECT_EQ(engine->handleEvent(HT::ARMATURE_NOTICE, &armature), 0);
    EXPECT_EQ(eval("calls[1]"), "0.5");
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(view);
}

TEST_F(LuaEventsTest, ADestroyedNodeLeavesTheTouchManager)
{
    Node* node = Node::create();
    node->retain();
    object_to_luaval(L, "cc.Node", node);
    lua_setglobal(L, "n");
    ASSERT_EQ(run("n:setTouchEnabled(true)"), "");
    ASSERT_NE(LuaTouchEventManager::peekInstance(), nullptr);
    EXPECT_EQ(LuaTouchEventManager::peekInstance()->getTouchableNodes().size(), 1);
    node->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    // The last touchable node left: the manager and its listener are gone.
    EXPECT_EQ(LuaTouchEventManager::peekInstance(), nullptr);
    EXPECT_EQ(LuaNodeManager::peekInstance(), nullptr);
    EXPECT_EQ(eval("n:isTouchEnabled()"), "false");
}

TEST_F(LuaEventsTest, ValuesOfNoKindPushNil)
{
    ccvalue_to_luaval(L, Value());
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_settop(L, 0);
    ValueVector v{Value(1), Value(), Value("s")};
    ccvaluevector_to_luaval(L, v);
    lua_setglobal(L, "v");
    EXPECT_EQ(eval("#v .. v[2]"), "2s");
    // A text value keeps its zero bytes.
    ccvalue_to_luaval(L, Value(std::string("a\0b", 3)));
    lua_setglobal(L, "s");
    EXPECT_EQ(eval("#s"), "3");
}

TEST_F(LuaEventsTest, ThePlatformClassBridgeCallsRegisteredStaticMethods)
{
    NativeClassRegistry* registry = NativeClassRegistry::getInstance();
    registry->registerMethod("Device", "echo:", [](const NativeArgs* args) {
        NativeValue::Map m;
        for (const auto& kv : *args)
            m[kv.first] = kv.second;
        return NativeValue::map(m);
    });
    registry->registerMethod("Device", "five", [](const NativeArgs*) { return NativeValue::integer(5); });
    registry->registerMethod("Device", "nothing", [](const NativeArgs*) { return NativeValue(); });
    registry->registerMethod("Device", "fail", [](const NativeArgs*) -> NativeValue { throw std::runtime_error("no"); });
    const struct {
        const char* call;
        const char* result;
    } cases[] = {
        {"'Device', 'five'", "false,-1"},
        {"{}, 'five', nil", "false,-1"},
        {"'Nowhere', 'five', nil", "false,-2"},
        {"'Device', 'absent', nil", "false,-5"},
        {"'Device', 'five', {}", "false,-5"},
        {"'Device', 'five', nil", "true,5"},
        {"'Device', 'nothing', nil", "true,nil"},
        {"'Device', 'fail', nil", "false,-4"},
        {"'Device', 'echo', {n = 0.1, ok = true, s = 'x'}", "true,0.1,true,x"},
    };
    for (const auto& c : cases) {
        std::string code = std::string("local ok, v = LuaObjcBridge.callStaticMethod(") + c.call
            + ") if type(v) == 'table' then v = tostring(v.n) .. ',' .. tostring(v.ok) .. ',' .. tostring(v.s) end "
              "__r = tostring(ok) .. ',' .. tostring(v)";
        ASSERT_EQ(run(code), "") << c.call;
        EXPECT_EQ(eval("__r"), c.result) << c.call;
    }
    // Numbers keep double precision; functions arrive as retained ids.
    double seen = 0;
    int id = 0;
    registry->registerMethod("Device", "take:", [&](const NativeArgs* args) {
        seen = args->at("n").asNumber();
        id = int(args->at("cb").asNumber()) + args->at("cb").asInt();
        return NativeValue::number(seen);
    });
    ASSERT_EQ(run("ok, back = LuaObjcBridge.callStaticMethod('Device', 'take', {n = 0.1, cb = print})"), "");
    EXPECT_EQ(seen, 0.1);
    EXPECT_EQ(eval("back == 0.1"), "true");
    EXPECT_GT(id, 0);
    registry->removeClass("Device");
}
