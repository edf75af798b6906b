// Objects freed inside their own calls: a script run from inside a call (an
// update, a cleanup, an event the visit raises) drops the last reference to
// what the call works on. Each sequence runs in the real director over a
// Mesa context, frame by frame from a Lua timer; under the sanitizers each
// one touched freed memory before the engine held what its calls work on.
#include "LuaTestSupport.h"

#include "renderer/RendererTestSupport.h"

#include "support/DirectorClockSupport.h"

#include <string>

using namespace cc;

namespace {

// The director over a 64 x 64 Mesa context on a clock stepped 1/60 s a
// frame, a running scene `scene`, and a Lua timer that runs `steps[frame]`
// at each frame, counted from 1 after the scene has entered; `log(text)`
// records what happened.
class LuaCallLifetimeTest : public corvid::test::LuaBundleTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.ctx.ok());
        LuaBundleTest::SetUp();
        cc::lua_module_register(L); // ccui, sp and the other modules, as at launch
        corvid::test::directorOverContext(64, clock.micros);
        ASSERT_EQ(run(R"(
            director = cc.Director:getInstance()
            frame, steps, events = 0, {}, {}
            function log(text) events[#events + 1] = text end
            scene = cc.Scene:create()
            director:runWithScene(scene)
        )"),
                  "");
        ticks(2);
        ASSERT_EQ(run(R"(
            director:getScheduler():scheduleScriptFunc(function()
                frame = frame + 1
                if steps[frame] then steps[frame]() end
            end, 0, false)
        )"),
                  "");
    }

    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            corvid::test::frameOverBlack(clock, 1.0 / 60);
    }

    std::string events() { return eval("table.concat(events, ' ')"); }

    corvid::test::RenderFixture gl;
    corvid::test::ManualClock clock;
};

// A node removes itself, or its parent (its only holder), in its own Lua
// update: the update returns into a node that is still alive, the node is
// freed after it, and its update runs no more.
TEST_F(LuaCallLifetimeTest, ANodeRemovingItselfInItsOwnUpdate)
{
    for (const char* removes : {"n", "p"}) {
        SCOPED_TRACE(removes);
        ASSERT_EQ(run(std::string(R"(
            events, frame, steps = {}, 0, {}
            steps[1] = function()
                local p = cc.Node:create()
                local n = cc.Node:create()
                scene:addChild(p)
                p:addChild(n)
                n:scheduleUpdateWithPriorityLua(function()
                    log('update')
                    )") + removes + R"(:removeFromParent()
                    watched = n
                end, 0)
            end
        )"),
                      "");
        ticks(6);
        EXPECT_EQ(events(), "update");
        EXPECT_EQ(eval("tolua.isnull(watched)"), "true");
    }
}

// cleanup on a node that only its actions hold (never added, or removed
// without cleanup): stopping the actions releases the node inside its own
// cleanup, which must still finish on a live node.
TEST_F(LuaCallLifetimeTest, CleanupOfANodeOnlyItsActionsHold)
{
    ASSERT_EQ(run(R"(
        steps[1] = function()
            loose = cc.Node:create()
            loose:runAction(cc.RepeatForever:create(cc.RotateBy:create(1, 90)))
            removed = cc.Node:create()
            scene:addChild(removed)
            removed:runAction(cc.Sequence:create(cc.DelayTime:create(5), cc.CallFunc:create(function() log('late') end)))
            removed:removeFromParent(false)
        end
        steps[3] = function()
            loose:cleanup()
            removed:cleanup()
            log(tostring(tolua.isnull(loose)) .. ',' .. tostring(tolua.isnull(removed)))
        end
    )"),
              "");
    ticks(6);
    EXPECT_EQ(events(), "true,true");
}

// A node W held only by a Follow that runs on its child C: removing C (or
// all of W's children) stops the Follow inside W's own removal, which
// releases W while its child list is in use.
TEST_F(LuaCallLifetimeTest, AFollowHoldsTheNodeItFollowsThroughItsRemoval)
{
    for (const char* removal : {"c:removeFromParent(true)", "w:removeAllChildren(true)", "w:removeChild(c, true)"}) {
        SCOPED_TRACE(removal);
        ASSERT_EQ(run(std::string(R"(
            events, frame, steps = {}, 0, {}
            steps[1] = function()
                w = cc.Node:create()
                c = cc.Node:create()
                w:addChild(c)
                c:runAction(cc.Follow:create(w))
            end
            steps[3] = function()
                )") + removal + R"(
                log(tostring(tolua.isnull(c)))
            end
            -- The Follow dies with the child at the end of that step, and
            -- lets go of the node it follows as it is destroyed.
            steps[4] = function() log(tostring(tolua.isnull(w))) end
        )"),
                      "");
        ticks(5);
        EXPECT_EQ(events(), "true true");
    }
}

// An event raised while the frame is drawn (a list view's layout during
// the visit tells its scroll listeners) frees a node already drawn: the
// node lives until the frame is rendered, then goes.
TEST_F(LuaCallLifetimeTest, AnEventRaisedWhileDrawingFreesANodeAlreadyDrawn)
{
    ASSERT_EQ(run(R"(
        steps[1] = function()
            dots = cc.DrawNode:create()
            dots:drawSolidRect({x = 0, y = 0}, {x = 64, y = 64}, {r = 1, g = 0, b = 0, a = 1})
            scene:addChild(dots)
        end
        -- A frame later: the frame's pool no longer holds the draw node.
        steps[3] = function()
            local list = ccui.ListView:create()
            list:setContentSize({width = 32, height = 32})
            for i = 1, 4 do
                local item = ccui.Layout:create()
                item:setContentSize({width = 32, height = 20})
                list:pushBackCustomItem(item)
            end
            list:addScrollViewEventListener(function()
                if not tolua.isnull(dots) and dots:getParent() then
                    log('drawing ' .. tostring(director:getRunningScene() == scene))
                    dots:removeFromParent()
                end
            end)
            scene:addChild(list)
        end
    )"),
              "");
    ticks(4);
    EXPECT_EQ(events(), "drawing true");
    EXPECT_EQ(eval("tolua.isnull(dots)"), "true");
}

} // namespace
