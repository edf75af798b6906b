// Lifetimes that scripts meet through the director's frames: a script that
// holds an action inside a container whose node is gone, fade transitions
// replaced while they run, and a scene pushed and popped over a transition
// in progress. Each sequence is driven from a Lua timer, frame by frame, in
// the real director over a Mesa context; under the sanitizers each one
// touched freed memory before the engine cleaned up behind it.
#include "LuaTestSupport.h"

#include "renderer/RendererTestSupport.h"

#include "2d/transitions/TransitionScene.h"
#include "base/Scheduler.h"
#include "physics/PhysicsWorld.h"
#include "support/DirectorClockSupport.h"

#include <cctype>
#include <string>
#include <vector>

using namespace cc;

namespace {

// Reaches the hand-over timer's selector, to ask the scheduler about it.
struct SltHandOver : TransitionScene {
    static SEL_SCHEDULE selector() { return CC_SCHEDULE_SELECTOR(SltHandOver::switchToInScene); }
};

// The director over a 64 x 64 Mesa context on a clock stepped 1/60 s a
// frame, and a Lua timer that runs `steps[frame]` at each frame, counted
// from 1, with `log(text)` to record what happened where.
class SltSceneLifetimeTest : public corvid::test::LuaBundleTest {
protected:
    static constexpr int kSize = 64;

    void SetUp() override
    {
        ASSERT_TRUE(gl.ctx.ok());
        cc::registerPhysics();
        LuaBundleTest::SetUp();
        corvid::test::directorOverContext(kSize, clock.micros);
        ASSERT_EQ(run(R"(
            director = cc.Director:getInstance()
            frame, steps, events = 0, {}, {}
            function log(text) events[#events + 1] = text end
            -- Records the script events of a scene as "name:event".
            function watch(scene, name)
                scene:registerScriptHandler(function(event) log(name .. ':' .. event) end)
                return scene
            end
            director:getScheduler():scheduleScriptFunc(function()
                frame = frame + 1
                if steps[frame] then steps[frame]() end
            end, 0, false)
        )"),
                  "");
    }

    void tick() { corvid::test::frameOverBlack(clock, 1.0 / 60); }

    // Makes the scene in the Lua global the running one through the
    // director's frames, then counts the frames and the events afresh.
    void start(const std::string& global)
    {
        ASSERT_EQ(run("if director:getRunningScene() then director:replaceScene(" + global +
                      ") else director:runWithScene(" + global + ") end"),
                  "");
        ticks(2);
        ASSERT_EQ(eval("director:getRunningScene() == " + global), "true");
        ASSERT_EQ(run("frame, events = 0, {}"), "");
    }

    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            tick();
    }

    // Whether the Lua events hold this one.
    bool logged(const std::string& event)
    {
        return eval("(function() for _, e in ipairs(events) do if e == '" + event +
                    "' then return true end end return false end)()") == "true";
    }

    corvid::test::RenderFixture gl;
    corvid::test::ManualClock clock;
};

// A script holds an action that runs inside a container; the container's
// node is removed and freed. Two frames later the held action has no
// target and no original target, for every kind of container.
TEST_F(SltSceneLifetimeTest, AnActionHeldInsideAContainerForgetsItsRemovedNode)
{
    ASSERT_EQ(run(R"(
        a = cc.Scene:create()
        containers = {
            Repeat = function(x) return cc.Repeat:create(x, 2) end,
            Sequence = function(x) return cc.Sequence:create(cc.DelayTime:create(0.01), x) end,
            Spawn = function(x) return cc.Spawn:create(x, cc.DelayTime:create(2)) end,
            Speed = function(x) return cc.Speed:create(x, 1) end,
            TargetedAction = function(x, other) return cc.TargetedAction:create(other, x) end,
            RepeatForever = function(x) return cc.RepeatForever:create(x) end,
            EaseIn = function(x) return cc.EaseIn:create(x, 2) end,
        }
        held = {}
        steps[2] = function()
            for name, make in pairs(containers) do
                local node, other = cc.Node:create(), cc.Node:create()
                a:addChild(node)
                node:addChild(other)
                local x = cc.DelayTime:create(1)
                x:retain()
                held[name] = x
                node:runAction(make(x, other))
            end
        end
        steps[3] = function() a:removeAllChildren() end
        steps[5] = function()
            result = {}
            for name, x in pairs(held) do
                result[#result + 1] = name .. '=' .. tostring(x:getTarget()) .. ',' .. tostring(x:getOriginalTarget())
                x:release()
            end
            table.sort(result)
            result = table.concat(result, ' ')
        end
    )"),
              "");
    start("a");
    ticks(8);
    EXPECT_EQ(eval("result"), "EaseIn=nil,nil Repeat=nil,nil RepeatForever=nil,nil Sequence=nil,nil Spawn=nil,nil "
                              "Speed=nil,nil TargetedAction=nil,nil");
}

// Fade transitions to new scenes replace one another while they run, at
// frames 1, 2, 5 and 24; then nodes are added to the last scene. Every
// transition is cleaned up and freed without leaving its hand-over timer in
// the scheduler, every scene left behind is cleaned up, and the last scene
// ends running.
TEST_F(SltSceneLifetimeTest, FadesReplacedWhileTheyRunLeaveNoTimerBehind)
{
    ASSERT_EQ(run(R"(
        first = watch(cc.Scene:create(), 'first')
        transitions, scenes = {}, {}
        local function replace()
            local n = #scenes + 1
            scenes[n] = watch(cc.Scene:create(), 's' .. n)
            transitions[n] = watch(cc.TransitionFade:create(0.1, scenes[n]), 't' .. n)
            director:replaceScene(transitions[n])
        end
        steps[1], steps[2], steps[5], steps[24] = replace, replace, replace, replace
        steps[33] = function()
            scenes[4]:addChild(cc.Label:createWithSystemFont('label', '', 12))
            for i = 1, 20 do scenes[4]:addChild(cc.Scene:create()) end
        end
        steps[42] = function()
            local layer = cc.Layer:create()
            for i = 1, 20 do layer:addChild(cc.Sprite:create()) end
            scenes[4]:addChild(layer)
        end
    )"),
              "");
    start("first");
    // Each transition's native object, read while it runs.
    std::vector<TransitionScene*> made;
    for (int f = 1; f <= 60; ++f) {
        tick();
        const int count = std::stoi(eval("#transitions"));
        while (int(made.size()) < count) {
            ASSERT_EQ(run("probe = transitions[" + std::to_string(made.size() + 1) + "]"), "");
            made.push_back(globalObject<TransitionScene>("probe"));
        }
    }
    ASSERT_EQ(made.size(), 4u);
    EXPECT_EQ(eval("director:getRunningScene() == scenes[4]"), "true");
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    for (size_t i = 0; i < made.size(); ++i) {
        const std::string t = "t" + std::to_string(i + 1);
        EXPECT_EQ(eval("tolua.isnull(transitions[" + std::to_string(i + 1) + "])"), "true") << t;
        EXPECT_TRUE(logged(t + ":cleanup")) << t;
        // The address is only a key here: nothing is read through it.
        EXPECT_FALSE(scheduler->isScheduled(SltHandOver::selector(), made[i])) << t;
    }
    for (const char* scene : {"first", "s1", "s2", "s3"})
        EXPECT_TRUE(logged(std::string(scene) + ":cleanup")) << scene;
    EXPECT_FALSE(logged("s4:cleanup"));
    EXPECT_FALSE(logged("s4:exit"));
    // The director still goes on to a new scene.
    ASSERT_EQ(run("last = cc.Scene:create(); director:replaceScene(cc.TransitionFade:create(0.1, last))"), "");
    ticks(12);
    EXPECT_EQ(eval("director:getRunningScene() == last"), "true");
}

// Frame 1 replaces the running scene with a fade, frame 2 pushes a scene
// over the fade in progress and frame 3 pops it: the popped scene is exited
// and cleaned up (its update runs no more), and the fade then takes the
// game to its in scene. With a physics scene, whose world steps in an
// update of its own, and with a plain scene whose child has a Lua update.
TEST_F(SltSceneLifetimeTest, AScenePoppedOntoATransitionIsExitedAndCleanedUp)
{
    for (const char* popped : {"cc.Scene:createWithPhysics()", "cc.Scene:create()"}) {
        SCOPED_TRACE(popped);
        ASSERT_EQ(run(std::string(R"(
            events, updates = {}, 0
            a = watch(cc.Scene:create(), 'a')
            steps = {
                [1] = function()
                    b = watch(cc.Scene:create(), 'b')
                    director:replaceScene(cc.TransitionFade:create(0.1, b))
                end,
                [2] = function()
                    local p = watch()") + popped + R"(, 'p')
                    local child = cc.Node:create()
                    child:scheduleUpdateWithPriorityLua(function() updates = updates + 1 end, 0)
                    p:addChild(child)
                    director:pushScene(p)
                end,
                [3] = function() director:popScene() end,
                [4] = function() updatesAtPop = updates end,
            }
        )"),
                  "");
        start("a");
        ticks(30);
        EXPECT_TRUE(logged("p:enter"));
        EXPECT_TRUE(logged("p:exit"));
        EXPECT_TRUE(logged("p:cleanup"));
        EXPECT_EQ(eval("updates == updatesAtPop"), "true") << "the popped scene's update ran on";
        EXPECT_EQ(eval("director:getRunningScene() == b"), "true");
        EXPECT_TRUE(logged("a:cleanup"));
        EXPECT_FALSE(logged("b:cleanup"));
    }
}

// Scene-stack requests made together in one frame, from a Lua timer, with a
// RepeatForever running on every scene (which holds the scene while it
// runs). After the frames settle, each scene is "running" (the director's
// running scene, uncleaned, its action still there), "kept" (alive on the
// stack below, uncleaned, its action kept) or "gone" (exited where it ran,
// cleaned up and freed). Requests that end the director are followed by
// its purge. Letters: A runs at the start; F and G are fade transitions.
struct SltStackCase {
    const char* title;
    const char* steps; // Lua: entries of `steps`, by frame
    const char* expected;
};

const SltStackCase kSltStackCases[] = {
    {"push then pop", "[1] = function() push(plain'B'); director:popScene() end", "A=running B=gone"},
    {"push then replace", "[1] = function() push(plain'B'); replace(plain'C') end", "A=kept B=gone C=running"},
    {"replace then replace", "[1] = function() replace(plain'B'); replace(plain'C') end", "A=gone B=gone C=running"},
    {"replace then push", "[1] = function() replace(plain'B'); push(plain'C') end", "A=gone B=kept C=running"},
    {"push, push, pop to the root",
     "[1] = function() push(plain'B'); push(plain'C'); director:popToRootScene() end", "A=running B=gone C=gone"},
    {"push, push, pop to level 2",
     "[1] = function() push(plain'B'); push(plain'C'); director:popToSceneStackLevel(2) end",
     "A=kept B=running C=gone"},
    {"push then pop twice (the end)", "[1] = function() push(plain'B'); director:popScene(); director:popScene() end",
     "A=gone B=gone"},
    {"push then pop to level 0 (the end)", "[1] = function() push(plain'B'); director:popToSceneStackLevel(0) end",
     "A=gone B=gone"},
    {"push then end", "[1] = function() push(plain'B'); director:endToLua() end", "A=gone B=gone"},
    {"replace then pop (the end)", "[1] = function() replace(plain'B'); director:popScene() end", "A=gone B=gone"},
    {"a fade replaced in its frame", "[1] = function() replace(fade('F', plain'B')); replace(plain'C') end",
     "A=gone B=gone C=running F=gone"},
    {"a fade pushed and popped", "[1] = function() push(fade('F', plain'B')); director:popScene() end",
     "A=running B=gone F=gone"},
    {"a fade pushed then replaced", "[1] = function() push(fade('F', plain'B')); replace(plain'C') end",
     "A=kept B=gone C=running F=gone"},
    {"a fade pushed, then pop to the root",
     "[1] = function() push(fade('F', plain'B')); director:popToRootScene() end", "A=running B=gone F=gone"},
    {"a fade then pop (the end)", "[1] = function() replace(fade('F', plain'B')); director:popScene() end",
     "A=gone B=gone F=gone"},
    {"two fades to one scene in a frame",
     "[1] = function() replace(fade('F', plain'B')); replace(fade('G', scenes.B)) end",
     "A=gone B=running F=gone G=gone"},
    {"a fade, a scene pushed over it in its frame, popped later",
     "[1] = function() replace(fade('F', plain'B')); push(plain'C') end, [3] = function() director:popScene() end",
     "A=gone B=running C=gone F=gone"},
    {"push and pop while a fade runs",
     "[1] = function() replace(fade('F', plain'B')) end, [3] = function() push(plain'C'); director:popScene() end",
     "A=gone B=running C=gone F=gone"},
    {"a fade pushed over a fade in its frame",
     "[1] = function() replace(fade('F', plain'B')); push(fade('G', plain'C')) end", "A=kept B=kept C=running F=kept G=gone"},
};

void PrintTo(const SltStackCase& c, std::ostream* os)
{
    *os << c.title;
}

class SltStackTest : public SltSceneLifetimeTest, public ::testing::WithParamInterface<SltStackCase> {};

TEST_P(SltStackTest, ScenesThatLeaveTheStackAreCleanedUpAndFreed)
{
    ASSERT_EQ(run(R"(
        scenes = {}
        -- A watched scene that runs a RepeatForever.
        function plain(name)
            local s = watch(cc.Scene:create(), name)
            s:runAction(cc.RepeatForever:create(cc.RotateBy:create(1, 90)))
            scenes[name] = s
            return s
        end
        function fade(name, inScene)
            scenes[name] = watch(cc.TransitionFade:create(0.1, inScene), name)
            return scenes[name]
        end
        function push(s) director:pushScene(s) end
        function replace(s) director:replaceScene(s) end
        function report()
            local names = {}
            for name in pairs(scenes) do names[#names + 1] = name end
            table.sort(names)
            local running = cc.Director:getInstance():getRunningScene()
            for i, name in ipairs(names) do
                local s, state = scenes[name], nil
                local transition = name == 'F' or name == 'G'
                if tolua.isnull(s) then
                    state = logged(name .. ':cleanup') and 'gone' or 'freed uncleaned'
                elseif logged(name .. ':cleanup') then
                    state = 'alive after its cleanup'
                elseif not transition and s:getNumberOfRunningActions() == 0 then
                    state = 'alive without its action'
                else
                    state = s == running and 'running' or 'kept'
                end
                names[i] = name .. '=' .. state
            end
            return table.concat(names, ' ')
        end
        function logged(event)
            for _, e in ipairs(events) do if e == event then return true end end
            return false
        end
    )"),
              "");
    ASSERT_EQ(run(std::string("steps = {") + GetParam().steps + "}; a = plain'A'"), "");
    start("a");
    ticks(20);
    // The pool lets go of new objects at each frame: what is left is what
    // the engine keeps.
    EXPECT_EQ(eval("report()"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(InOneFrame, SltStackTest, ::testing::ValuesIn(kSltStackCases),
                         [](const ::testing::TestParamInfo<SltStackCase>& info) {
                             std::string name;
                             bool upper = true;
                             for (const char* p = info.param.title; *p; ++p) {
                                 if (std::isalnum((unsigned char)*p)) {
                                     name += upper ? char(std::toupper((unsigned char)*p)) : *p;
                                     upper = false;
                                 } else {
                                     upper = true;
                                 }
                             }
                             return name;
                         });

} // namespace
