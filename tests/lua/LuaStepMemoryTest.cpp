// One step that loads and drops many things (a loading screen, a timer that
// swaps textures) gives each back as it goes: what a script made and dropped
// inside the engine's call does not wait for the step's end, so the number
// of objects waiting to be destroyed stays flat however many rounds the step
// makes. What was made before the call still waits, dead to scripts at once.
// Each case runs in the real director over a Mesa context.
#include "LuaTestSupport.h"

#include "renderer/RendererTestSupport.h"

#include "support/DirectorClockSupport.h"

#include <string>

using namespace cc;

namespace step_memory_test {

int luaWaiting(lua_State* L)
{
    lua_pushinteger(L, lua_Integer(ReleaseSpan::waitingCount()));
    return 1;
}

// The director over a 64 x 64 Mesa context stepped 1/60 s a frame, a running
// scene `scene`, a Lua timer that runs `steps[frame]` at each frame, and
// `waiting()`, the number of objects waiting to be destroyed.
class LuaStepMemoryTest : public corvid::test::LuaBundleTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.ctx.ok());
        LuaBundleTest::SetUp();
        cc::lua_module_register(L);
        corvid::test::directorOverContext(64, clock.micros);
        lua_register(L, "waiting", luaWaiting);
        ASSERT_EQ(run("image = '" + corvid::test::fixture("textures/quadrants.png") + "'\n" + R"(
            director = cc.Director:getInstance()
            cache = director:getTextureCache()
            frame, steps = 0, {}
            scene = cc.Scene:create()
            director:runWithScene(scene)
            -- Loads and drops the image `rounds` times; the most objects
            -- that waited at once, above what waited before.
            function loadAndDrop(rounds)
                local base, most = waiting(), 0
                for i = 1, rounds do
                    local t = cache:addImage(image)
                    assert(t and t:getPixelsWide() > 0)
                    cache:removeTextureForKey(image)
                    assert(tolua.isnull(t))
                    most = math.max(most, waiting() - base)
                end
                return most
            end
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

    corvid::test::RenderFixture gl;
    corvid::test::ManualClock clock;
};

} // namespace step_memory_test

using namespace step_memory_test;

// Every way a step runs scripts: a timer, a protected call inside a timer,
// a node's update, a node's enter handler (run by the bound call that adds
// it) and a script run as the launch runs main.lua. 2 000 rounds leave
// nothing waiting after each round.
TEST_F(LuaStepMemoryTest, ALoopOfLoadsAndDropsHoldsOneAtATime)
{
    const char* const places[] = {
        "steps[1] = function() most = loadAndDrop(2000) end",
        "steps[1] = function() local ok, m = pcall(loadAndDrop, 2000) most = ok and m or m end",
        R"(steps[1] = function()
               local n = cc.Node:create()
               scene:addChild(n)
               n:scheduleUpdateWithPriorityLua(function()
                   most = loadAndDrop(2000)
                   n:removeFromParent()
               end, 0)
           end)",
        R"(steps[1] = function()
               local n = cc.Node:create()
               n:registerScriptHandler(function(event)
                   if event == 'enter' then most = loadAndDrop(2000) end
               end)
               scene:addChild(n)
           end)",
    };
    for (const char* place : places) {
        SCOPED_TRACE(place);
        ASSERT_EQ(run(std::string("most, frame, steps = nil, 0, {}\n") + place), "");
        ticks(4);
        EXPECT_EQ(eval("most"), "0");
    }
    // A script run by the engine's stack, as the launch runs main.lua.
    ASSERT_EQ(stack->executeString("most = loadAndDrop(2000)"), 0);
    EXPECT_EQ(eval("most"), "0");
}

// A texture loaded before the step and dropped in it is dead to scripts at
// once and waits for the step's end; one loaded in the step and dropped by a
// handler that a bound call ran waits for that call to return.
TEST_F(LuaStepMemoryTest, WhatEngineCodeMayStillHoldWaits)
{
    ASSERT_EQ(run(R"(
        steps[1] = function() early = cache:addImage(image) end
        steps[2] = function()
            local base = waiting()
            cache:removeTextureForKey(image)
            deadAtOnce = tolua.isnull(early)
            waitedInStep = waiting() - base
            -- A node made in the step, whose exit handler (run by the
            -- removal) drops a texture made in the step too.
            local n = cc.Node:create()
            scene:addChild(n)
            local t = cache:addImage(image)
            n:registerScriptHandler(function(event)
                if event == 'exit' then
                    cache:removeTextureForKey(image)
                    inHandler = waiting() - base
                end
            end)
            n:removeFromParent()
            afterRemoval = waiting() - base
        end
    )"),
              "");
    ticks(4);
    EXPECT_EQ(eval("deadAtOnce"), "true");
    EXPECT_EQ(eval("waitedInStep"), "1");
    EXPECT_EQ(eval("inHandler"), "2") << "the removal that ran the handler was still running";
    EXPECT_EQ(eval("afterRemoval"), "1") << "the texture made in the step went as the removal returned";
    EXPECT_EQ(ReleaseSpan::waitingCount(), 0u);
}
