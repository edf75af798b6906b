// Lua handlers recorded under an engine object's address live and die with
// that object: call-function clones with handlers of their own, an asset
// updater's delegate that takes its handlers with it, and listener copies
// that keep calling their own function. Each case frees the first object
// and then makes new ones of the same size, so a handler left under a freed
// address would be found by whatever object is made there next.
#include "LuaTestSupport.h"
#include "NetworkTestSupport.h"

#include "2d/actions/ActionManager.h"
#include "base/AutoreleasePool.h"
#include "base/EventDispatcher.h"
#include "director/Director.h"
#include "lua/LuaStack.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsWorld.h"

#include <string>

namespace {

class LuaHandlerLifetimeTest : public corvid::test::LuaTest {
protected:
    // The end of a frame: autoreleased objects nobody holds are freed.
    static void endFrame() { cc::PoolManager::getInstance()->getCurrentPool()->clear(); }

    // `frames` frames of the action manager, 50 ms each.
    static void stepActions(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            cc::Director::getInstance()->getActionManager()->update(0.05f);
            endFrame();
        }
    }
};

// The common idiom: a sequence runs on one node and its clone on another,
// and the script drops the sequence. Each run calls the function, whichever
// node the action manager serves first.
TEST_F(LuaHandlerLifetimeTest, ClonedCallFuncRunsBesideItsDroppedOriginal)
{
    const int held = heldFunctions();
    for (const char* order : {"original first", "clone first"}) {
        setGlobal("order", order);
        ASSERT_EQ(run(R"(
            calls = 0
            local f = function() calls = calls + 1 end
            mgr = cc.Director:getInstance():getActionManager()
            a = cc.Node:create(); a:retain()
            b = cc.Node:create(); b:retain()
            local seq = cc.Sequence:create(cc.DelayTime:create(0.02), cc.CallFunc:create(f))
            if order == "original first" then
                a:runAction(seq); b:runAction(seq:clone())
            else
                a:runAction(seq:clone()); b:runAction(seq)
            end
            seq = nil
            collectgarbage(); collectgarbage()
            mgr:resumeTarget(a); mgr:resumeTarget(b)
        )"),
                  "")
            << order;
        endFrame();
        stepActions(3);
        EXPECT_EQ(eval("calls"), "2") << order;
        ASSERT_EQ(run("a:release(); b:release(); a = nil; b = nil; collectgarbage()"), "");
        endFrame();
    }
    // Every action is gone, and the handler ids of the clones with them.
    EXPECT_EQ(heldFunctions(), held);
}

// A retained clone run after its original is freed and twenty new
// call-function actions are made calls its own function, never one of theirs.
TEST_F(LuaHandlerLifetimeTest, RetainedCloneKeepsItsFunctionAfterTheOriginalGoes)
{
    ASSERT_EQ(run(R"(
        hits = {}
        local c = cc.CallFunc:create(function() hits[#hits + 1] = "mine" end)
        keep = c:clone(); keep:retain()
        back = c:reverse(); back:retain()
        c = nil
        collectgarbage(); collectgarbage()
    )"),
              "");
    endFrame();
    ASSERT_EQ(run(R"(
        others = {}
        for i = 1, 20 do
            others[i] = cc.CallFunc:create(function() hits[#hits + 1] = "other" .. i end)
            others[i]:retain()
        end
        n = cc.Node:create(); n:retain()
        keep:startWithTarget(n); keep:step(0)
        back:startWithTarget(n); back:step(0)
    )"),
              "");
    EXPECT_EQ(eval("table.concat(hits, ',')"), "mine,mine");
    // Without a handler (none given, or unregistered) there is nothing to clone.
    EXPECT_EQ(eval("cc.CallFunc:create(5):clone()"), "nil");
    EXPECT_EQ(eval("(function() local c = cc.CallFunc:create(print) "
                   "ScriptHandlerMgr:getInstance():unregisterScriptHandler(c, 2) return c:clone() end)()"),
              "nil");
    ASSERT_EQ(run("keep:release(); back:release(); n:release(); for _, o in ipairs(others) do o:release() end"), "");
}

// A custom or acceleration listener copied through cc.EventListener:clone
// keeps hearing its own function once the source is freed and others are
// made in its place.
TEST_F(LuaHandlerLifetimeTest, CopiedListenersKeepTheirOwnFunction)
{
    cc::Director::getInstance()->getEventDispatcher()->setEnabled(true);
    ASSERT_EQ(run(R"(
        heard = {}
        local l = cc.EventListenerCustom:create("ping", function() heard[#heard + 1] = "mine" end)
        copy = l:clone(); copy:retain()
        l = nil
        collectgarbage(); collectgarbage()
    )"),
              "");
    endFrame();
    ASSERT_EQ(run(R"(
        others = {}
        for i = 1, 20 do
            others[i] = cc.EventListenerCustom:create("other", function() heard[#heard + 1] = "other" .. i end)
            others[i]:retain()
        end
        local d = cc.Director:getInstance():getEventDispatcher()
        d:addEventListenerWithFixedPriority(copy, 1)
        d:dispatchEvent(cc.EventCustom:new("ping"))
        d:removeEventListener(copy)
        assert(tolua.type(copy) == "cc.EventListenerCustom")
    )"),
              "");
    EXPECT_EQ(eval("table.concat(heard, ',')"), "mine");
    ASSERT_EQ(run("copy:release(); for _, o in ipairs(others) do o:release() end"), "");
}

// A physics contact listener's copy: its callbacks hold the source's Lua
// functions under ids of their own, which stay when the source (and the ids
// it recorded) is gone.
TEST_F(LuaHandlerLifetimeTest, CopiedContactListenerHoldsItsOwnFunctions)
{
    cc::registerPhysics();
    const int held = heldFunctions();
    ASSERT_EQ(run(R"(
        local l = cc.EventListenerPhysicsContact:create()
        l:registerScriptHandler(function(c) end, 56)
        contactCopy = l:clone(); contactCopy:retain()
        l = nil
        collectgarbage(); collectgarbage()
    )"),
              "");
    endFrame();
    auto* copy = globalObject<cc::EventListenerPhysicsContact>("contactCopy");
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(bool(copy->onContactSeparate));
    EXPECT_EQ(heldFunctions(), held + 1) << "the copy's callback keeps its function";
    ASSERT_EQ(run("contactCopy:release()"), "");
    endFrame();
    EXPECT_EQ(heldFunctions(), held);
}

// An asset updater retried with a new manager: the first manager's error
// and success handlers go with it, so the second one's failed check (it has
// only a progress handler) calls none of them.
TEST_F(LuaHandlerLifetimeTest, AssetUpdaterHandlersGoWithTheirManager)
{
    cc::lua_module_register(L);
    setGlobal("closedUrl", "http://127.0.0.1:" + std::to_string(corvid::test::closedPort()) + "/v.txt");
    const int held = heldFunctions();
    ASSERT_EQ(run(R"(
        heard = {}
        local m1 = cc.AssetsManager:new()
        m1:setDelegate(function() heard[#heard + 1] = "success 1" end, 1)
        m1:setDelegate(function(code) heard[#heard + 1] = "error 1: " .. code end, 2)
        m1 = nil
        collectgarbage(); collectgarbage()
    )"),
              "");
    EXPECT_EQ(heldFunctions(), held + 2);
    endFrame();
    EXPECT_EQ(heldFunctions(), held) << "the dropped manager's handlers are released";
    ASSERT_EQ(run(R"(
        m2 = cc.AssetsManager:new(); m2:retain()
        m2:setDelegate(function(percent) heard[#heard + 1] = "progress 2" end, 0)
        m2:setVersionFileUrl(closedUrl)
        checked = m2:checkUpdate()
    )"),
              "");
    corvid::test::pumpFor(0.3);
    EXPECT_EQ(eval("checked"), "false");
    EXPECT_EQ(eval("#heard"), "0") << eval("table.concat(heard, '; ')");
    ASSERT_EQ(run("m2:release()"), "");
    endFrame();
    EXPECT_EQ(heldFunctions(), held);
}

// The script's delegate lives as the manager's user object: a script that
// replaces the user object frees it, and the manager's next report must not
// reach it.
TEST_F(LuaHandlerLifetimeTest, ReplacedUserObjectTakesTheScriptDelegateAway)
{
    cc::lua_module_register(L);
    setGlobal("closedUrl", "http://127.0.0.1:" + std::to_string(corvid::test::closedPort()) + "/v.txt");
    const int held = heldFunctions();
    ASSERT_EQ(run(R"(
        heard = {}
        m = cc.AssetsManager:new(); m:retain()
        m:setDelegate(function(code) heard[#heard + 1] = "error " .. code end, 2)
        m:setUserObject(nil)
    )"),
              "");
    endFrame();
    EXPECT_EQ(heldFunctions(), held) << "the freed delegate's handler is released";
    ASSERT_EQ(run(R"(
        m:setVersionFileUrl(closedUrl)
        checked = m:checkUpdate()
    )"),
              "");
    corvid::test::pumpFor(0.3);
    EXPECT_EQ(eval("checked"), "false");
    EXPECT_EQ(eval("#heard"), "0") << eval("table.concat(heard, '; ')");
    // A new delegate after that is the manager's again.
    ASSERT_EQ(run(R"(
        m:setDelegate(function(code) heard[#heard + 1] = "error " .. code end, 2)
        checked = m:checkUpdate()
    )"),
              "");
    corvid::test::pumpFor(0.3);
    EXPECT_EQ(eval("heard[1]"), "error 1");
    ASSERT_EQ(run("m:release()"), "");
    endFrame();
    EXPECT_EQ(heldFunctions(), held);
}

} // namespace
