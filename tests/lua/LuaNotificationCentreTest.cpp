// The older notification centre with Lua observers: a posted name reaches
// the handler of the first observer of that name, with the name as its one
// argument; removed observers release their functions, and a closed Lua
// state leaves no handler ids behind.
#include "LuaTestSupport.h"

#include "base/NotificationCentre.h"

#include <string>

using namespace cc;

namespace {

class LuaNotificationCentreTest : public corvid::test::LuaTest {
protected:
    void TearDown() override
    {
        NotificationCentre::destroyInstance();
        corvid::test::LuaTest::TearDown();
    }
};

} // namespace

TEST_F(LuaNotificationCentreTest, APostedNameReachesTheFirstObserverOfThatName)
{
    const int before = heldFunctions();
    ASSERT_EQ(run(R"(
        calls = {}
        local function observer(tag, result)
            return function(...)
                calls[#calls + 1] = tag .. "(" .. table.concat({...}, "|") .. ")#" .. select("#", ...)
                return result
            end
        end
        centre = cc.NotificationCentre:getInstance()
        ok = tostring(centre:addScriptObserver("score", observer("first", 7))) ..
             tostring(centre:addScriptObserver("score", observer("second", 8))) ..
             tostring(centre:addScriptObserver("level up", observer("level", true)))
    )"),
              "");
    EXPECT_EQ(eval("ok"), "truetruetrue");
    EXPECT_EQ(heldFunctions(), before + 3);
    EXPECT_EQ(eval("tolua.type(centre) .. ',' .. tostring(centre == cc.NotificationCentre:getInstance())"),
              "cc.NotificationCentre,true");

    // Names are whole texts; the result is the handler's.
    const struct {
        const char* name;
        const char* result;
        const char* calls; // what the observers saw, in order
    } cases[] = {
        {"score", "7", "first(score)#1"},
        {"level up", "1", "level(level up)#1"},
        {"scor", "0", ""},
        {"score ", "0", ""},
        {"Score", "0", ""},
        {"", "0", ""},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(run("calls = {}; result = centre:post('" + std::string(c.name) + "')"), "");
        EXPECT_EQ(eval("result"), c.result) << c.name;
        EXPECT_EQ(eval("table.concat(calls, ' ')"), c.calls) << c.name;
    }

    // The lookup the engine uses, from C++ and from Lua alike.
    NotificationCentre* centre = NotificationCentre::getInstance();
    ASSERT_EQ(centre->getObservers().size(), 3u);
    EXPECT_EQ(centre->findObserverHandler("score"), centre->getObservers()[0].handler);
    EXPECT_NE(centre->findObserverHandler("score"), centre->getObservers()[1].handler);
    EXPECT_EQ(eval("centre:findObserverHandler('level up')"), std::to_string(centre->getObservers()[2].handler));
    EXPECT_EQ(centre->findObserverHandler(""), 0);
    EXPECT_EQ(centre->findObserverHandler("nothing"), 0);

    // Removing the name's observers releases both functions; the name then
    // reaches nobody, and the other name still reaches its observer.
    EXPECT_EQ(eval("centre:removeScriptObservers('score')"), "2");
    EXPECT_EQ(heldFunctions(), before + 1);
    ASSERT_EQ(run("calls = {}; a = centre:post('score'); b = centre:post('level up')"), "");
    EXPECT_EQ(eval("a .. ',' .. b .. ',' .. table.concat(calls, ' ')"), "0,1,level(level up)#1");
}

TEST_F(LuaNotificationCentreTest, TheEngineCallsNothingWithoutCentreNameOrObserver)
{
    ASSERT_EQ(run("seen = 0; cc.NotificationCentre:getInstance():addScriptObserver('tick', function() seen = seen + 1 end)"),
              "");
    NotificationCentre* centre = NotificationCentre::getInstance();
    EXPECT_EQ(engine->executeNotificationEvent(nullptr, "tick"), 0);
    EXPECT_EQ(engine->executeNotificationEvent(centre, nullptr), 0);
    EXPECT_EQ(engine->executeNotificationEvent(centre, ""), 0);
    EXPECT_EQ(eval("seen"), "0");
    EXPECT_EQ(engine->executeNotificationEvent(centre, "tick"), 0) << "the handler returned nothing";
    EXPECT_EQ(eval("seen"), "1");
    EXPECT_EQ(lua_gettop(L), 0) << "the call leaves the stack empty";
}

// A handler that raises is contained; one that removes its own observer
// while it runs finishes its call.
TEST_F(LuaNotificationCentreTest, HandlersMayFailOrRemoveThemselves)
{
    const int before = heldFunctions();
    ASSERT_EQ(run(R"(
        centre = cc.NotificationCentre:getInstance()
        centre:addScriptObserver("boom", function() error("observer failed") end)
        centre:addScriptObserver("once", function(name)
            centre:removeScriptObservers(name)
            ran = (ran or 0) + 1
            return 3
        end)
    )"),
              "");
    EXPECT_EQ(eval("centre:post('boom')"), "0");
    EXPECT_EQ(eval("centre:post('once') .. ',' .. centre:post('once') .. ',' .. ran"), "3,0,1");
    EXPECT_EQ(heldFunctions(), before + 1);
}

// Observers are script handlers of one Lua state: closing the engine
// forgets them, so a later state's ids never reach an old function.
TEST_F(LuaNotificationCentreTest, ClosingTheEngineForgetsItsObservers)
{
    ASSERT_EQ(run("cc.NotificationCentre:getInstance():addScriptObserver('x', print)"), "");
    NotificationCentre* centre = NotificationCentre::getInstance();
    ASSERT_EQ(centre->getObservers().size(), 1u);
    ScriptEngineManager::destroyInstance();
    EXPECT_TRUE(centre->getObservers().empty());
    EXPECT_EQ(centre->post("x"), 0);
}

// Wrong calls raise the rows' texts and register nothing.
TEST_F(LuaNotificationCentreTest, WrongCallsRaiseAndRegisterNothing)
{
    const int before = heldFunctions();
    ASSERT_EQ(run("centre = cc.NotificationCentre:getInstance()"), "");
    const struct {
        const char* code;
        const char* error;
    } cases[] = {
        {"centre:addScriptObserver('x', 5)", "invalid arguments in function 'lua_cc_NotificationCentre_addScriptObserver'"},
        {"centre:addScriptObserver('x')",
         "cc.NotificationCentre:addScriptObserver has wrong number of arguments: 1, was expecting 2 \n"},
        {"centre:post()", "cc.NotificationCentre:post has wrong number of arguments: 0, was expecting 1 \n"},
        {"cc.NotificationCentre.post(nil, 'x')", "invalid arguments in function 'lua_cc_NotificationCentre_post'"},
        {"cc.NotificationCentre.post(cc.Node:create(), 'x')", "invalid arguments in function 'lua_cc_NotificationCentre_post'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(c.code), c.error) << c.code;
    // An empty name is refused and its function let go.
    EXPECT_EQ(eval("centre:addScriptObserver('', print)"), "false");
    EXPECT_EQ(heldFunctions(), before);
    EXPECT_TRUE(NotificationCentre::getInstance()->getObservers().empty());
}
