// The scene-transition classes in Lua: every class with its base and
// functions, the error texts of wrong calls, the actions and eases they give
// back, hostile calls on running, unused, finished and destroyed
// transitions, and transitions made from Lua run by the director over fixed
// frames until the in scene runs.
#include "LuaTestSupport.h"

#include "renderer/RendererTestSupport.h"

#include "2d/actions/ActionEase.h"
#include "2d/actions/ActionGrid3D.h"
#include "2d/actions/ActionInterval.h"
#include "2d/actions/ActionTiledGrid.h"
#include "2d/transitions/TransitionPageTurn.h"
#include "2d/transitions/TransitionScene.h"
#include "lua/tolua.h"
#include "renderer/Renderer.h"
#include "support/DirectorClockSupport.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace cc;

namespace {

// A Lua engine over a 64 x 64 Mesa context, with the director on a clock
// the test steps.
class LtrTransitionTest : public corvid::test::LuaBundleTest {
protected:
    // The pixel reads and the expected slide distances both follow from this size: a slide covers
    // 64 - 0.5 = 63.5 points, so another value here means new strings in the action test.
    static constexpr int kSize = 64;

    // The order matters: the GL context is checked first, then the base starts the Lua engine, and
    // last the director is put over the context with the test's clock.
    void SetUp() override
    {
        // A failed ASSERT returns from SetUp at once and GoogleTest then skips the test body, so
        // no script runs without a context.
        ASSERT_TRUE(gl.ctx.ok());
        LuaBundleTest::SetUp();
        // Handing over the clock's own micros ties the director's time to tick(), so the frame
        // counts in the tests don't depend on how fast the machine is.
        corvid::test::directorOverContext(kSize, clock.micros);
    }

    // One frame 1/16 s after the last, drawn over black.
    void tick()
    {
        // 1/16 has an exact binary form, so frame times add up without rounding: 8 frames make
        // exactly 0.5 s and 16 make exactly 1 s. The frame bounds and the half-time check of the
        // fade depend on this.
        corvid::test::frameOverBlack(clock, 1.0 / 16);
    }

    // Runs a blue scene `a` from Lua and lets it settle.
    void startBlueScene()
    {
        // The scene is a Lua global but is not retained, so only native owners keep it alive. The
        // fade test uses this to see that the out scene is let go. Tests also read `a` as the out
        // scene of transitions they make.
        ASSERT_EQ(run(R"(
            director = cc.Director:getInstance()
            a = cc.Scene:create(); a:addChild(cc.LayerColor:create({r = 0, g = 0, b = 255, a = 255}))
            director:runWithScene(a)
        )"),
                  "");
        // The creators take the scene that is running as their out scene, so the frames must pass
        // before a test makes its first transition.
        tick();
        tick();
    }

    // The native object of a Lua global.

    // Declared first: destroyed after the director (TearDown) and the
    // objects of the test's pool.
    corvid::test::RenderFixture gl;
    // A member rather than a local of SetUp, because the director is given its micros there and
    // goes on using them in every later frame.
    corvid::test::ManualClock clock;
};

// One row of the class check. "cc.Scene: create finish hideOutShowIn" reads as base cc.Scene with
// three functions of its own. Inherited functions are not listed: cc.TransitionMoveInR shows only
// create, although its action can be called through cc.TransitionMoveInL.
struct LtrClass {
    const char* type;
    const char* expected; // "base: sorted functions"
};

// The 37 rows hold 36 create functions, as cc.TransitionEaseScene has none, and 18 other
// functions. The hostile-call test expects the same two numbers, so a function added to a binding
// needs a change here and there, and a new class also needs an entry in kLtrMakers.
const LtrClass kLtrManifest[] = {
    {"cc.TransitionEaseScene", "tolua_commonclass: easeActionWithAction"},
    {"cc.TransitionScene", "cc.Scene: create finish hideOutShowIn"},
    {"cc.TransitionSceneOriented", "cc.TransitionScene: create"},
    {"cc.TransitionRotoZoom", "cc.TransitionScene: create"},
    {"cc.TransitionJumpZoom", "cc.TransitionScene: create"},
    {"cc.TransitionMoveInL", "cc.TransitionScene: action create easeActionWithAction"},
    {"cc.TransitionMoveInR", "cc.TransitionMoveInL: create"},
    {"cc.TransitionMoveInT", "cc.TransitionMoveInL: create"},
    {"cc.TransitionMoveInB", "cc.TransitionMoveInL: create"},
    {"cc.TransitionSlideInL", "cc.TransitionScene: action create easeActionWithAction"},
    {"cc.TransitionSlideInR", "cc.TransitionSlideInL: action create"},
    {"cc.TransitionSlideInB", "cc.TransitionSlideInL: action create"},
    {"cc.TransitionSlideInT", "cc.TransitionSlideInL: action create"},
    {"cc.TransitionShrinkGrow", "cc.TransitionScene: create easeActionWithAction"},
    {"cc.TransitionFlipX", "cc.TransitionSceneOriented: create"},
    {"cc.TransitionFlipY", "cc.TransitionSceneOriented: create"},
    {"cc.TransitionFlipAngular", "cc.TransitionSceneOriented: create"},
    {"cc.TransitionZoomFlipX", "cc.TransitionSceneOriented: create"},
    {"cc.TransitionZoomFlipY", "cc.TransitionSceneOriented: create"},
    {"cc.TransitionZoomFlipAngular", "cc.TransitionSceneOriented: create"},
    {"cc.TransitionFade", "cc.TransitionScene: create"},
    {"cc.TransitionCrossFade", "cc.TransitionScene: create"},
    {"cc.TransitionTurnOffTiles", "cc.TransitionScene: create easeActionWithAction"},
    {"cc.TransitionSplitCols", "cc.TransitionScene: action create easeActionWithAction"},
    {"cc.TransitionSplitRows", "cc.TransitionSplitCols: create"},
    {"cc.TransitionFadeTR", "cc.TransitionScene: actionWithSize create easeActionWithAction"},
    {"cc.TransitionFadeBL", "cc.TransitionFadeTR: create"},
    {"cc.TransitionFadeUp", "cc.TransitionFadeTR: create"},
    {"cc.TransitionFadeDown", "cc.TransitionFadeTR: create"},
    {"cc.TransitionPageTurn", "cc.TransitionScene: actionWithSize create initWithDuration"},
    {"cc.TransitionProgress", "cc.TransitionScene: create"},
    {"cc.TransitionProgressRadialCCW", "cc.TransitionProgress: create"},
    {"cc.TransitionProgressRadialCW", "cc.TransitionProgress: create"},
    {"cc.TransitionProgressHorizontal", "cc.TransitionProgress: create"},
    {"cc.TransitionProgressVertical", "cc.TransitionProgress: create"},
    {"cc.TransitionProgressInOut", "cc.TransitionProgress: create"},
    {"cc.TransitionProgressOutIn", "cc.TransitionProgress: create"},
};

// Every class, and how Lua makes one from a duration and a scene `s`.
const char* const kLtrMakers = R"(
    makers = {
        TransitionScene = function(d, s) return cc.TransitionScene:create(d, s) end,
        TransitionSceneOriented = function(d, s) return cc.TransitionSceneOriented:create(d, s, 1) end,
        TransitionFlipX = function(d, s) return cc.TransitionFlipX:create(d, s, 1) end,
        TransitionFlipY = function(d, s) return cc.TransitionFlipY:create(d, s, 2^40) end,
        TransitionFlipAngular = function(d, s) return cc.TransitionFlipAngular:create(d, s) end,
        TransitionZoomFlipX = function(d, s) return cc.TransitionZoomFlipX:create(d, s, -7) end,
        TransitionZoomFlipY = function(d, s) return cc.TransitionZoomFlipY:create(d, s) end,
        TransitionZoomFlipAngular = function(d, s) return cc.TransitionZoomFlipAngular:create(d, s, 0) end,
        TransitionFade = function(d, s) return cc.TransitionFade:create(d, s, {r = 10, g = 300, b = -1}) end,
        TransitionPageTurn = function(d, s) return cc.TransitionPageTurn:create(d, s, true) end,
    }
    for _, name in ipairs({"RotoZoom", "JumpZoom", "MoveInL", "MoveInR", "MoveInT", "MoveInB", "SlideInL",
                           "SlideInR", "SlideInB", "SlideInT", "ShrinkGrow", "CrossFade", "TurnOffTiles",
                           "SplitCols", "SplitRows", "FadeTR", "FadeBL", "FadeUp", "FadeDown", "Progress",
                           "ProgressRadialCCW", "ProgressRadialCW", "ProgressHorizontal", "ProgressVertical",
                           "ProgressInOut", "ProgressOutIn"}) do
        makers["Transition" .. name] = function(d, s) return cc["Transition" .. name]:create(d, s) end
    end
)";

} // namespace

// The comparison is of whole strings, so an extra function fails a row just as an absent one does,
// and so does a changed base.
TEST_F(LtrTransitionTest, EveryTransitionClassHasItsBaseAndExactlyItsFunctions)
{
    // EXPECT rather than ASSERT lets the loop go on after a bad row, so one run reports every
    // class that differs.
    for (const LtrClass& c : kLtrManifest)
        EXPECT_EQ(describeClass(c.type), c.expected) << c.type;
}

// Live receivers and dead objects are prepared once, then each line of Lua in the table is run and
// its whole error text compared. The texts name the class that declares the function, so a call
// through moveR reports cc.TransitionMoveInL.
TEST_F(LtrTransitionTest, WrongCallsRaiseTheTextsOfTheirRows)
{
    startBlueScene();
    // live() retains each transition and lists it in `keep`, so that it outlives the pool clearing
    // below. `dead` and `deadT` are left without a retain on purpose. The names are globals
    // because every case runs as a separate chunk.
    ASSERT_EQ(run(R"(
        s = cc.Scene:create(); s:retain()
        dead = cc.Scene:create()
        mv = cc.MoveBy:create(1, {x = 1, y = 1}); mv:retain()
        keep = {}
        local function live(t) t:retain(); keep[#keep + 1] = t; return t end
        fade = live(cc.TransitionFade:create(1, s))
        moveL = live(cc.TransitionMoveInL:create(1, s))
        moveR = live(cc.TransitionMoveInR:create(1, s))
        slideL = live(cc.TransitionSlideInL:create(1, s))
        slideR = live(cc.TransitionSlideInR:create(1, s))
        shrink = live(cc.TransitionShrinkGrow:create(1, s))
        tiles = live(cc.TransitionTurnOffTiles:create(1, s))
        split = live(cc.TransitionSplitCols:create(1, s))
        rows = live(cc.TransitionSplitRows:create(1, s))
        fadeTR = live(cc.TransitionFadeTR:create(1, s))
        page = live(cc.TransitionPageTurn:create(1, s, false))
        deadT = cc.TransitionFade:create(1, s)
    )"),
              "");
    // Clearing the pool drops the references it holds for newly created objects. What was retained
    // lives on, while `dead` and `deadT` lose their last reference and leave only their Lua values
    // behind.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Checked before the table runs, since the rows that expect "the object is dead" would mean
    // nothing if these two were still alive.
    ASSERT_EQ(eval("tolua.isnull(dead) and tolua.isnull(deadT)"), "true");
    // The count texts take the number of arguments given and the number wanted, without the
    // receiver. cc.TransitionScene.create(1, s) therefore counts 1: the dot call makes the 1 the
    // receiver and leaves only s.
    const char* const method = corvid::test::kMethodCount;
    const char* const single = corvid::test::kStaticCount;
    // For creators with more than one form. The number wanted reads 3 even where two arguments are
    // accepted as well, and arguments of a wrong type end in the same text:
    // TransitionFade:create(1, s, 0) reports 3 given and 3 wanted.
    const char* const overload = corvid::test::kOverloadCount;
    const auto count = corvid::test::countText;
    // This text names the C function of the binding, not the Lua name, so renaming a binding
    // function changes the expected strings.
    const auto invalid = corvid::test::invalidArgs;
    // The cases share the globals made above and run in order, so a case must not change or
    // release an object that a later one calls.
    struct Case {
        const char* code;
        // A std::string because some rows hold literals, such as the dead-object texts, and others
        // hold texts put together by count and invalid.
        std::string expected;
    } cases[] = {
        // creators: a scene must be a live scene
        {"cc.TransitionScene:create(1)", count(single, "cc.TransitionScene:create", 1, 2)},
        {"cc.TransitionScene.create(1, s)", count(single, "cc.TransitionScene:create", 1, 2)},
        {"cc.TransitionScene:create(1, s, 3)", count(single, "cc.TransitionScene:create", 3, 2)},
        {"cc.TransitionScene:create(1, nil)", invalid("lua_cc_TransitionScene_create")},
        {"cc.TransitionScene:create(1, cc.Node:create())", invalid("lua_cc_TransitionScene_create")},
        {"cc.TransitionScene:create(1, dead)", "invalid argument 2 in function 'lua_cc_TransitionScene_create' (the object is dead: its last reference was released)"},
        {"cc.TransitionScene:create(true, s)", invalid("lua_cc_TransitionScene_create")},
        {"cc.TransitionCrossFade:create(1, nil)", invalid("lua_cc_TransitionCrossFade_create")},
        {"cc.TransitionProgressOutIn:create('x', s)", invalid("lua_cc_TransitionProgressOutIn_create")},
        {"cc.TransitionMoveInB:create()", count(single, "cc.TransitionMoveInB:create", 0, 2)},
        {"cc.TransitionSceneOriented:create(1, s)", count(single, "cc.TransitionSceneOriented:create", 2, 3)},
        {"cc.TransitionSceneOriented:create(1, s, 'x')", invalid("lua_cc_TransitionSceneOriented_create")},
        {"cc.TransitionSceneOriented:create(1, nil, 1)", invalid("lua_cc_TransitionSceneOriented_create")},
        {"cc.TransitionFlipX:create(1)", count(overload, "cc.TransitionFlipX:create", 1, 3)},
        {"cc.TransitionFlipX:create(1, nil)", count(overload, "cc.TransitionFlipX:create", 2, 3)},
        {"cc.TransitionFlipY:create(1, dead, 1)", "invalid argument 2 in function 'lua_cc_TransitionFlipY_create' (the object is dead: its last reference was released)"},
        {"cc.TransitionZoomFlipAngular:create(1, s, {})", count(overload, "cc.TransitionZoomFlipAngular:create", 3, 3)},
        {"cc.TransitionFade:create(1, s, 0)", count(overload, "cc.TransitionFade:create", 3, 3)},
        {"cc.TransitionFade:create(1, nil, {})", count(overload, "cc.TransitionFade:create", 3, 3)},
        {"cc.TransitionFade:create(1, s, {}, 4)", count(overload, "cc.TransitionFade:create", 4, 3)},
        {"cc.TransitionPageTurn:create(1, s)", count(single, "cc.TransitionPageTurn:create", 2, 3)},
        {"cc.TransitionPageTurn:create(1, s, 5)", invalid("lua_cc_TransitionPageTurn_create")},
        {"cc.TransitionPageTurn:create(1, nil, true)", invalid("lua_cc_TransitionPageTurn_create")},
        // methods
        {"fade:finish(1)", count(method, "cc.TransitionScene:finish", 1, 0)},
        {"fade:hideOutShowIn(nil)", count(method, "cc.TransitionScene:hideOutShowIn", 1, 0)},
        {"slideR:action(1)", count(method, "cc.TransitionSlideInR:action", 1, 0)},
        {"moveR:action(1)", count(method, "cc.TransitionMoveInL:action", 1, 0)},
        {"rows:action(1)", count(method, "cc.TransitionSplitCols:action", 1, 0)},
        {"moveL:easeActionWithAction()", count(method, "cc.TransitionMoveInL:easeActionWithAction", 0, 1)},
        {"moveL:easeActionWithAction(nil)", invalid("lua_cc_TransitionMoveInL_easeActionWithAction")},
        {"moveR:easeActionWithAction(nil)", invalid("lua_cc_TransitionMoveInL_easeActionWithAction")},
        {"slideL:easeActionWithAction(cc.Node:create())", invalid("lua_cc_TransitionSlideInL_easeActionWithAction")},
        {"shrink:easeActionWithAction(nil)", invalid("lua_cc_TransitionShrinkGrow_easeActionWithAction")},
        {"split:easeActionWithAction(nil)", invalid("lua_cc_TransitionSplitCols_easeActionWithAction")},
        {"tiles:easeActionWithAction(5)", invalid("lua_cc_TransitionTurnOffTiles_easeActionWithAction")},
        {"tiles:easeActionWithAction(mv, mv)", count(method, "cc.TransitionTurnOffTiles:easeActionWithAction", 2, 1)},
        {"fadeTR:actionWithSize()", count(method, "cc.TransitionFadeTR:actionWithSize", 0, 1)},
        {"fadeTR:actionWithSize(5)", invalid("lua_cc_TransitionFadeTR_actionWithSize")},
        {"page:actionWithSize('x')", invalid("lua_cc_TransitionPageTurn_actionWithSize")},
        {"page:initWithDuration(1, s)", count(method, "cc.TransitionPageTurn:initWithDuration", 2, 3)},
        {"page:initWithDuration(1, nil, true)", invalid("lua_cc_TransitionPageTurn_initWithDuration")},
        {"page:initWithDuration(1, s, 'yes')", invalid("lua_cc_TransitionPageTurn_initWithDuration")},
        {"fade:action()", "attempt to call method 'action' (a nil value)"},
        // the ease part reached through cc.TransitionEaseScene
        {"cc.TransitionEaseScene.easeActionWithAction(moveL)",
         count(method, "cc.TransitionEaseScene:easeActionWithAction", 0, 1)},
        {"cc.TransitionEaseScene.easeActionWithAction(fade, mv)",
         invalid("lua_cc_TransitionEaseScene_easeActionWithAction")},
        {"cc.TransitionEaseScene.easeActionWithAction(moveL, nil)",
         invalid("lua_cc_TransitionEaseScene_easeActionWithAction")},
        {"cc.TransitionEaseScene.easeActionWithAction(moveL, s)",
         invalid("lua_cc_TransitionEaseScene_easeActionWithAction")},
        {"cc.TransitionEaseScene.easeActionWithAction(cc.Node:create(), mv)",
         invalid("lua_cc_TransitionEaseScene_easeActionWithAction")},
        {"cc.TransitionEaseScene:easeActionWithAction(mv)", invalid("lua_cc_TransitionEaseScene_easeActionWithAction")},
        // receivers
        {"cc.TransitionScene.finish(cc.Node:create())", invalid("lua_cc_TransitionScene_finish")},
        {"cc.TransitionScene.hideOutShowIn(deadT)", "invalid 'self' in function 'lua_cc_TransitionScene_hideOutShowIn' (the object is dead: its last reference was released)"},
        {"cc.TransitionMoveInL.action(slideL)", invalid("lua_cc_TransitionMoveInL_action")},
        {"cc.TransitionPageTurn.actionWithSize(fadeTR, {width = 2, height = 2})",
         invalid("lua_cc_TransitionPageTurn_actionWithSize")},
    };
    // The failing line of Lua is printed with the mismatch, as the expected text alone often fits
    // several rows.
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.code), c.expected) << c.code;
    // The position of the calling chunk is put in front.
    expectError("fade:finish(1)", count(method, "cc.TransitionScene:finish", 1, 0));
    // Gives back each retain of the setup script: the transitions in `keep`, then the scene and
    // the move. An error in a release would show up as a non-empty result.
    ASSERT_EQ(run("for _, t in ipairs(keep) do t:release() end s:release() mv:release()"), "");
}

// Two kinds of check: from Lua, that each creator gives an object of its own class, and from C++,
// that the converted arguments arrived in the native object.
TEST_F(LtrTransitionTest, CreatorsConvertTheirArgumentsAndGiveTransitionsOfTheirClass)
{
    startBlueScene();
    ASSERT_EQ(run(kLtrMakers), "");
    // The makers pass unusual but convertible values, such as an orientation of 2^40 or a colour
    // with g = 300, and must still give a transition. Results are gathered in the global `r`,
    // which the eval calls below read one by one.
    ASSERT_EQ(run(R"(
        r = {}
        s = cc.Scene:create(); s:retain()
        local wrong = {}
        for name, make in pairs(makers) do
            local t = make(0.5, s)
            if tolua.type(t) ~= "cc." .. name then wrong[#wrong + 1] = name .. "=" .. tolua.type(t) end
        end
        r.wrong = table.concat(wrong, " ")
        r.flip2 = tolua.type(cc.TransitionFlipX:create(1, s))
        r.fade2 = tolua.type(cc.TransitionFade:create(1, s))
        r.fadeWhite = tolua.type(cc.TransitionFade:create(1, s, {r = 255, g = 255, b = 255}))
        -- the running scene cannot be the in scene: the engine refuses, nil comes back
        r.refused = tostring(cc.TransitionScene:create(1, a)) .. tostring(cc.TransitionFade:create(1, a, {})) ..
                    tostring(cc.TransitionPageTurn:create(1, a, false))
        numeric = cc.TransitionScene:create("0.25", s); numeric:retain()
        forward = cc.TransitionPageTurn:create(1, s, nil); forward:retain()
        back = cc.TransitionPageTurn:create(1, s, true); back:retain()
        r.outIsRunning = true
    )"),
              "");
    // An empty string means that all 36 types matched. A mismatch would appear as name=type, so
    // the failure text shows which creator gave what.
    EXPECT_EQ(eval("r.wrong"), "");
    EXPECT_EQ(eval("r.flip2 .. ',' .. r.fade2 .. ',' .. r.fadeWhite"), "cc.TransitionFlipX,cc.TransitionFade,cc.TransitionFade");
    EXPECT_EQ(eval("r.refused"), "nilnilnil");
    // The objects read from C++ were retained in the script, so these pointers stay valid until
    // the releases at the end.
    auto* numeric = globalObject<TransitionScene>("numeric");
    ASSERT_NE(numeric, nullptr);
    // The duration was passed as the string "0.25", which is accepted like a number. 0.25 is exact
    // in a float, so a plain equality is enough.
    EXPECT_EQ(numeric->getDuration(), 0.25f);
    EXPECT_EQ(numeric->getInScene(), globalObject<Scene>("s"));
    // The out scene was never passed: it is the scene that was running when the creator was
    // called, and it is already set although this transition never runs.
    EXPECT_EQ(numeric->getOutScene(), globalObject<Scene>("a"));
    ASSERT_NE(globalObject<TransitionPageTurn>("forward"), nullptr);
    // nil as the direction counts as false, while a number such as 5 raises an error in the
    // wrong-calls test.
    EXPECT_FALSE(globalObject<TransitionPageTurn>("forward")->isBackwards());
    EXPECT_TRUE(globalObject<TransitionPageTurn>("back")->isBackwards());
    ASSERT_EQ(run("numeric:release(); forward:release(); back:release(); s:release()"), "");
}

// The functions are called on transitions that are never run. Their results are described in Lua
// where type and rate are enough, and retained as globals where the native class or grid size must
// be looked at.
TEST_F(LtrTransitionTest, ActionsAndEasesComeFromTheObjectsOwnClass)
{
    startBlueScene();
    // moved() puts a node at the origin and steps the action by 0 and then by 5. The first step
    // only starts the action's time; the second goes past its 1 s duration and is held at the end,
    // so the position read is the full movement.
    ASSERT_EQ(run(R"(
        r = {}
        s = cc.Scene:create(); s:retain()
        mv = cc.MoveBy:create(2, {x = 3, y = 4}); mv:retain()
        local moveR = cc.TransitionMoveInR:create(1, s)
        r.moveAction = tolua.type(moveR:action()) .. "," .. moveR:action():getDuration()
        local eased = cc.TransitionMoveInL:create(1, s):easeActionWithAction(mv)
        r.moveEase = tolua.type(eased) .. "," .. eased:getRate() .. "," .. tostring(eased:getInnerAction() == mv)
        local split = cc.TransitionSplitCols:create(1, s):easeActionWithAction(mv)
        r.splitEase = tolua.type(split) .. "," .. split:getRate()
        r.shrinkEase = tolua.type(cc.TransitionShrinkGrow:create(1, s):easeActionWithAction(mv))
        r.slideEase = tolua.type(cc.TransitionSlideInT:create(1, s):easeActionWithAction(mv))
        local tiles, fadeUp = cc.TransitionTurnOffTiles:create(1, s), cc.TransitionFadeUp:create(1, s)
        r.same = tostring(rawequal(tiles:easeActionWithAction(mv), mv)) .. tostring(rawequal(fadeUp:easeActionWithAction(mv), mv))
        r.nils = tostring(tiles:easeActionWithAction(nil)) .. tostring(fadeUp:easeActionWithAction(nil))
        -- through the ease part of cc.TransitionEaseScene
        local viaEase = cc.TransitionEaseScene.easeActionWithAction(cc.TransitionSlideInB:create(1, s), mv)
        r.viaEase = tolua.type(viaEase) .. "," .. viaEase:getRate() .. "," ..
                    tostring(rawequal(cc.TransitionEaseScene.easeActionWithAction(fadeUp, mv), mv)) .. "," ..
                    tostring(cc.TransitionEaseScene.easeActionWithAction(tiles, nil))
        -- each slide moves by its own distance: win size less half a point
        local n = cc.Node:create(); n:retain()
        local function moved(act) n:setPosition(0, 0); act:startWithTarget(n); act:step(0); act:step(5)
                                  return n:getPositionX() .. "/" .. n:getPositionY() end
        r.slides = moved(cc.TransitionSlideInL:create(1, s):action()) .. " " .. moved(cc.TransitionSlideInR:create(1, s):action()) ..
                   " " .. moved(cc.TransitionSlideInT:create(1, s):action()) .. " " ..
                   moved(cc.TransitionSlideInB:create(1, s):action())
        r.moveInTo = moved(cc.TransitionMoveInB:create(1, s):action())
        n:release()
        rowsAction = cc.TransitionSplitRows:create(1, s):action(); rowsAction:retain()
        colsAction = cc.TransitionSplitCols:create(1, s):action(); colsAction:retain()
        local fadeBL = cc.TransitionFadeBL:create(1, s)
        blAction = fadeBL:actionWithSize({width = 4, height = 3}); blAction:retain()
        trAction = cc.TransitionFadeTR:create(1, s):actionWithSize({width = 5, height = 2}); trAction:retain()
        r.badSize = tostring(fadeBL:actionWithSize({width = 0, height = 3})) ..
                    tostring(fadeBL:actionWithSize({width = 0/0, height = 1e300}))
        local page = cc.TransitionPageTurn:create(2, s, false)
        pageAction = page:actionWithSize({width = 6, height = 4}); pageAction:retain()
        backAction = cc.TransitionPageTurn:create(2, s, true):actionWithSize({width = 6, height = 4}); backAction:retain()
        r.pageBad = tostring(page:actionWithSize({width = -1, height = 4}))
        r.reinit = tostring(page:initWithDuration(5, s, true))
        pageT = page; pageT:retain()
    )"),
              "");
    // The action function is inherited from cc.TransitionMoveInL, and the action lasts as long as
    // the transition, 1 s.
    EXPECT_EQ(eval("r.moveAction"), "cc.MoveTo,1");
    // The ease wraps the very action passed in, rather than a copy: getInnerAction gives back mv
    // itself.
    EXPECT_EQ(eval("r.moveEase"), "cc.EaseOut,2,true");
    EXPECT_EQ(eval("r.splitEase"), "cc.EaseInOut,3");
    EXPECT_EQ(eval("r.shrinkEase .. ',' .. r.slideEase"), "cc.EaseOut,cc.EaseOut");
    // These two classes add no ease, so the same Lua object comes back. For them nil is a legal
    // argument and gives nil, whereas the move and slide classes raise an error for it.
    EXPECT_EQ(eval("r.same .. ',' .. r.nils"), "truetrue,nilnil");
    // The call through cc.TransitionEaseScene behaves as the object's own class does: a slide
    // still gives an EaseOut of rate 2, a fade up gives the action back, and tiles accept nil.
    EXPECT_EQ(eval("r.viaEase"), "cc.EaseOut,2,true,nil");
    // The x/y ends for left, right, top and bottom: 64 - 0.5 = 63.5 along one axis and 0 along the
    // other. The four signs show that each class uses its own action and not that of
    // cc.TransitionSlideInL.
    EXPECT_EQ(eval("r.slides"), "63.5/0 -63.5/0 0/-63.5 0/63.5");
    // A move-in ends at the origin whichever side it comes from, unlike the slides, which move by
    // a distance.
    EXPECT_EQ(eval("r.moveInTo"), "0/0");
    // The split rows' own action; the grid sizes as given.
    auto* rowsAction = globalObject<Action>("rowsAction");
    // cc.TransitionSplitRows has no action function of its own in Lua, so this proves that the
    // inherited one still reaches the native override of the object.
    EXPECT_NE(dynamic_cast<SplitRows*>(rowsAction), nullptr);
    EXPECT_NE(dynamic_cast<SplitCols*>(globalObject<Action>("colsAction")), nullptr);
    // The split takes half of the transition's time: 1 s / 2 = 0.5 s.
    EXPECT_FLOAT_EQ(static_cast<ActionInterval*>(rowsAction)->getDuration(), 0.5f);
    auto* bl = dynamic_cast<FadeOutBLTiles*>(globalObject<Action>("blAction"));
    ASSERT_NE(bl, nullptr);
    EXPECT_TRUE(bl->getGridSize().equals(Size(4, 3)));
    auto* tr = dynamic_cast<FadeOutTRTiles*>(globalObject<Action>("trAction"));
    ASSERT_NE(tr, nullptr);
    // The cast to FadeOutTRTiles would also accept a class derived from it, so this second cast
    // rules out the bottom-left action.
    EXPECT_EQ(dynamic_cast<FadeOutBLTiles*>(tr), nullptr);
    // Grids with a zero, negative or NaN side give nil and no error, so a script has to test the
    // result before using it.
    EXPECT_EQ(eval("r.badSize .. ',' .. r.pageBad"), "nilnil,nil");
    auto* turn = dynamic_cast<PageTurn3D*>(globalObject<Action>("pageAction"));
    ASSERT_NE(turn, nullptr);
    EXPECT_TRUE(turn->getGridSize().equals(Size(6, 4)));
    // The page turn uses the whole 2 s, unlike the split, which gets half of its transition's
    // time.
    EXPECT_EQ(turn->getDuration(), 2.0f);
    // A backwards page turn comes wrapped in a ReverseTime, so code that expects a grid action
    // here would fail its cast.
    EXPECT_NE(dynamic_cast<ReverseTime*>(globalObject<Action>("backAction")), nullptr);
    // A page turn keeps the scenes and direction it was made with.
    EXPECT_EQ(eval("r.reinit"), "false");
    EXPECT_FALSE(globalObject<TransitionPageTurn>("pageT")->isBackwards());
    EXPECT_EQ(globalObject<TransitionPageTurn>("pageT")->getDuration(), 2.0f);
    ASSERT_EQ(run("for _, o in ipairs({s, mv, rowsAction, colsAction, blAction, trAction, pageAction, backAction, pageT}) "
                  "do o:release() end"),
              "");
}

// finish and hideOutShowIn act on a running transition only: on one made
// but not run, the out scene is the running scene, which must stay shown.
TEST_F(LtrTransitionTest, FinishOnATransitionNotRunningLeavesTheScenesAlone)
{
    startBlueScene();
    // The position (5, 6) is a marker. Handing over puts the in scene at the origin, so x would
    // read 0 instead of 5 if finish had acted here.
    ASSERT_EQ(run(R"(
        b = cc.Scene:create(); b:retain(); b:setPosition(5, 6)
        t = cc.TransitionMoveInL:create(1, b); t:retain()
        t:finish(); t:hideOutShowIn()
        r = {visible = a:isVisible(), x = b:getPositionX()}
    )"),
              "");
    EXPECT_EQ(eval("r.visible"), "true");
    EXPECT_EQ(eval("r.x"), "5");
    // Frames are run as well because a hand-over could be put off to a later frame and would not
    // show right after the calls.
    tick();
    tick();
    EXPECT_EQ(eval("director:getRunningScene() == a and a:isVisible()"), "true");
    ASSERT_EQ(run("t:release(); b:release()"), "");
}

// A fade made from Lua and handed to the director covers the blue scene with
// its colour, whose absent keys read 0, at half time, and ends with the
// green in scene running and drawn alone.
TEST_F(LtrTransitionTest, FadeFromLuaRunsThroughItsColourToTheInScene)
{
    startBlueScene();
    // Neither scene nor transition is retained by the script: the director holds `t`, which holds
    // `b`. With `a` also unretained, its end can be observed below.
    ASSERT_EQ(run(R"(
        b = cc.Scene:create(); b:addChild(cc.LayerColor:create({r = 0, g = 255, b = 0, a = 255}))
        t = cc.TransitionFade:create(1, b, {r = 255})
        director:replaceScene(t)
    )"),
              "");
    const uint32_t RED = corvid::test::rgba(255, 0, 0), GREEN = corvid::test::rgba(0, 255, 0);
    tick();
    EXPECT_EQ(eval("tolua.type(director:getRunningScene()) .. ',' .. tostring(director:getRunningScene() == t)"),
              "cc.TransitionFade,true");
    // Counting starts at 1 for the frame above, which made the transition the running scene.
    int frames = 1, redFrames = 0;
    // The limit of 40 ends the loop if the hand-over never comes; the upper bound below then
    // reports it.
    while (eval("director:getRunningScene() == b") != "true" && frames < 40) {
        tick();
        ++frames;
        // Exact red needs the colour at full strength. A frame before or after half time blends in
        // some blue or green and does not count.
        if (gl.ctx.pixel(kSize / 2, kSize / 2) == RED)
            ++redFrames;
    }
    // 1 s at 1/16 s a frame, and the frames that start and hand over.
    EXPECT_GE(frames, 16);
    EXPECT_LE(frames, 20);
    // Half time is 0.5 s, or 8 frames of 1/16 s, so one frame falls exactly on it. A frame step
    // that does not divide 0.5 s could pass over the full colour.
    EXPECT_EQ(redFrames, 1) << "the colour covers the screen at half time only";
    EXPECT_EQ(eval("director:getRunningScene() == b and b:isVisible() and b:isRunning()"), "true");
    // The director gave up `a` when it was replaced and the transition dropped it when it ended,
    // so nothing owns the scene any more.
    EXPECT_EQ(eval("tolua.isnull(a)"), "true") << "the out scene was cleaned up and let go";
    // The loop stops as soon as the director reports `b`; one more frame makes sure that the
    // pixels read are of `b` alone.
    tick();
    EXPECT_EQ(gl.ctx.pixel(kSize / 2, kSize / 2), GREEN);
    EXPECT_EQ(gl.ctx.pixel(1, kSize - 2), GREEN);
}

// The flips take the orientation as given (clamped to 32 bits) and the
// two-argument form the engine's own: the out scene turns the same way for
// FlipX's default and for 1, the other way for 0 and for 2^40.
TEST_F(LtrTransitionTest, FlipsTurnByTheOrientationGiven)
{
    startBlueScene();
    // Each text is pasted behind the scene argument of create, so the empty one gives the
    // two-argument call.
    const char* const forms[] = {"", ", 1", ", 0", ", 2^40"};
    std::vector<std::string> turns;
    for (const char* form : forms) {
        // A fresh out scene for each form, so that no turn from an earlier pass is left in its
        // transform. It must be running before the flip is made, hence the two frames.
        ASSERT_EQ(run(std::string("out = cc.Scene:create(); director:replaceScene(out)")), "");
        tick();
        tick();
        ASSERT_EQ(run(std::string("nextScene = cc.Scene:create(); director:replaceScene(cc.TransitionFlipX:create(1, nextScene") +
                      form + "))"),
                  "");
        // Five frames are at most 5/16 = 0.3125 s, less than half of the 1 s flip, so the out
        // scene is still the one turning when its transform is read.
        for (int i = 0; i < 5; ++i)
            tick();
        // The whole matrix is compared as text. That works without a tolerance because each pass
        // goes through the same clock steps.
        turns.push_back(eval("table.concat(out:getNodeToParentTransform(), ',')"));
        // Lets the flip finish, so the next pass replaces a plain scene and not a transition still
        // running.
        for (int i = 0; i < 16 && eval("director:getRunningScene() == nextScene") != "true"; ++i)
            tick();
    }
    EXPECT_EQ(turns[0], turns[1]);
    EXPECT_EQ(turns[2], turns[3]);
    // Keeps the two equalities above from passing for nothing: if the flip did not turn the scene
    // at all, the four transforms would be equal.
    EXPECT_NE(turns[1], turns[2]);
}

// Every class made from Lua and run by the director ends with its in scene
// running, one after the other.
TEST_F(LtrTransitionTest, EveryTransitionFromLuaEndsWithItsInSceneRunning)
{
    startBlueScene();
    ASSERT_EQ(run(kLtrMakers), "");
    // The order of pairs is not fixed, so the names are sorted to give the same sequence in every
    // run. That matters because each transition starts from the scene the one before left running.
    ASSERT_EQ(run("names = {} for name in pairs(makers) do names[#names + 1] = name end table.sort(names)"), "");
    const int count = std::stoi(eval("#names"));
    // 10 makers written out and 26 from the list of names. The number guards the loop below
    // against silently covering fewer classes.
    EXPECT_EQ(count, 36);
    for (int i = 1; i <= count; ++i) {
        const std::string name = eval("names[" + std::to_string(i) + "]");
        SCOPED_TRACE(name);
        // The index is written in front of the script, since a local does not survive from one
        // chunk to the next. `nextScene` and `current` are globals because later chunks read them.
        ASSERT_EQ(run("local i = " + std::to_string(i) + R"(
            nextScene = cc.Scene:create()
            current = makers[names[i]](0.5, nextScene)
            director:replaceScene(current)
        )"),
                  "");
        int frames = 0;
        // The limit lies well above the 12 frames allowed below, so a transition that never ends
        // leaves the loop and fails there instead of hanging the test.
        while (eval("director:getRunningScene() == nextScene") != "true" && frames < 30) {
            tick();
            ++frames;
            // The base classes have no actions of their own: the script
            // finishes them.
            if (frames == 2 && (name == "TransitionScene" || name == "TransitionSceneOriented")) {
                // Called after the second frame and not at once, because finish does nothing until
                // the transition is running.
                ASSERT_EQ(run("current:finish()"), "");
            }
        }
        // 0.5 s is 8 frames of 1/16 s, which leaves 4 for starting and handing over.
        EXPECT_LE(frames, 12);
        // Many of these classes move, scale or hide the in scene on the way, so the end state must
        // be put back exactly.
        EXPECT_EQ(eval("nextScene:isVisible() and nextScene:getPositionX() == 0 and nextScene:getScale() == 1"), "true");
    }
}

// Every function of every class with nil, wrong types, live, running,
// finished and destroyed transitions and scenes, NaN and huge numbers: a Lua
// error or a return, never a crash; the director then still runs to a new
// scene.
TEST_F(LtrTransitionTest, HostileCallsRaiseOrReturn)
{
    startBlueScene();
    ASSERT_EQ(run(kLtrMakers), "");
    // live() is a global in this test, unlike in the wrong-calls test, because later chunks use it
    // too. The pushed transition lasts 0.125 s, which is only 2 frames.
    ASSERT_EQ(run(R"(
        keep = {}
        function live(o) o:retain(); keep[#keep + 1] = o; return o end
        inScene = live(cc.Scene:create())
        -- one transition running now, one that ran and handed over (after a
        -- push, so its out scene waits below), one unused of every class,
        -- and a destroyed one
        pushed = live(cc.TransitionMoveInR:create(0.125, live(cc.Scene:create())))
        director:pushScene(pushed)
    )"),
              "");
    for (int i = 0; i < 6; ++i)
        tick();
    // 30 s would take 480 frames, so this page turn cannot end by itself during the test; only a
    // call to finish brings it to its in scene.
    ASSERT_EQ(run(R"(
        running = live(cc.TransitionPageTurn:create(30, inScene, false))
        director:replaceScene(running)
    )"),
              "");
    tick();
    tick();
    // Confirms both states the calls need, one transition running and one that has handed over,
    // before anything is tried on them.
    ASSERT_EQ(eval("director:getRunningScene() == running and not pushed:isRunning()"), "true");
    // Collects 38 receivers: one unused transition for each of the 36 makers, the running one and
    // the finished one. The three dead objects are made without live(), so that the clearing below
    // destroys them.
    ASSERT_EQ(run(R"(
        instances = {}
        for name, make in pairs(makers) do instances[#instances + 1] = live(make(1, inScene)) end
        instances[#instances + 1] = running
        instances[#instances + 1] = pushed
        deadT = cc.TransitionFade:create(1, inScene)
        deadScene = cc.Scene:create()
        deadAction = cc.MoveBy:create(1, {x = 1, y = 1})
    )"),
              "");
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(eval("tolua.isnull(deadT) and tolua.isnull(deadScene) and tolua.isnull(deadAction)"), "true");
    // values.n is written out because the list starts with nil, which makes the length operator
    // unreliable. Index 19 lies past the end and adds another nil. pcall swallows Lua errors, so
    // only an error in the loop itself or a crash fails this step. The functions are taken from
    // the class tables in the registry, so new ones are picked up without a change here.
    std::string error = run(R"(
        local values = {n = 18, nil, true, "text", "12", 0/0, 1e300, -1e300, 2^31, -2^53, {},
                        {x = 0/0, y = 1e300, width = 0/0, height = 1e300, r = 1e300}, {width = 3, height = 2},
                        print, deadT, deadScene, deadAction, cc.Scene:create(), cc.MoveBy:create(1, {x = 2, y = 3})}
        local calls, seen = 0, 0
        local function hammer(f, self)
            for i = 1, values.n + 1 do
                for j = 1, values.n + 1, 3 do
                    pcall(f, self, values[i])
                    pcall(f, self, values[j], values[i])
                    pcall(f, self, values[i], values[j], values[i])
                    pcall(f, self, 0.5, values[i], values[j])
                    pcall(f, self, values[i], values[j], values[i], values[j])
                    calls = calls + 5
                end
            end
            pcall(f, self)
        end
        local classes = {"TransitionEaseScene"}
        for name in pairs(makers) do classes[#classes + 1] = name end
        for _, className in ipairs(classes) do
            local mt = debug.getregistry()["cc." .. className]
            for name, f in pairs(mt) do
                if type(f) == "function" and not name:find("^__") then
                    seen = seen + 1
                    local receivers = {5, "x", {}, deadT, deadScene, deadAction, cc.Node:create(), mt}
                    for _, t in ipairs(instances) do receivers[#receivers + 1] = t end
                    for _, self in ipairs(receivers) do hammer(f, self) end
                    hammer(f, nil)
                end
            end
        end
        __calls, __seen = calls, seen
    )");
    EXPECT_EQ(error, "");
    // A loose lower bound. Each hammer makes 19 x 7 x 5 = 665 counted calls, and 54 functions with
    // 47 receivers each, nil included, give about 1.69 million.
    EXPECT_GT(std::stoi(eval("__calls")), 100000);
    // Every row of the manifest was reached: 36 creators and 18 methods.
    EXPECT_EQ(std::stoi(eval("__seen")), 36 + 18);
    // finish on the running page turn (hammered above) hands over to its in
    // scene; the director goes on to a scene made now.
    for (int i = 0; i < 4; ++i)
        tick();
    // The page turn had run for only a few frames of its 30 s, so reaching `inScene` shows that
    // the finish among the calls took effect.
    EXPECT_EQ(eval("director:getRunningScene() == inScene"), "true");
    // Scripts may also run a transition a second time, or one whose in
    // scene is another transition (the inner one runs inside the outer one
    // and keeps the screen when both have finished): no crash, and the
    // director still goes on to the next scene.
    ASSERT_EQ(run("director:replaceScene(pushed)"), "");
    // 8 frames are 0.5 s, ample for the 0.125 s of `pushed`.
    for (int i = 0; i < 8; ++i)
        tick();
    // Only the type is checked: a plain cc.Scene means that no transition is left as the running
    // scene.
    EXPECT_EQ(eval("tolua.type(director:getRunningScene())"), "cc.Scene");
    // The outer transition gets `nested` as its in scene, so the cross fade is shown by the slide
    // and not run by the director itself.
    ASSERT_EQ(run(R"(
        nested = cc.TransitionCrossFade:create(0.25, cc.Scene:create())
        director:replaceScene(cc.TransitionSlideInB:create(0.25, nested))
    )"),
              "");
    // 10 frames are 0.625 s, more than the two 0.25 s transitions take together. Which scene is
    // running then is not checked, only that the next replaceScene works.
    for (int i = 0; i < 10; ++i)
        tick();
    ASSERT_EQ(run("last = cc.Scene:create(); director:replaceScene(cc.TransitionFade:create(0.25, last))"), "");
    for (int i = 0; i < 8; ++i)
        tick();
    // The final proof that the director still works after all the calls: a new fade reaches its in
    // scene and leaves it visible.
    EXPECT_EQ(eval("director:getRunningScene() == last and last:isVisible()"), "true");
    // Balances each retain made through live(), including those of the scene passed to `pushed`
    // and of the running page turn.
    ASSERT_EQ(run("for _, o in ipairs(keep) do o:release() end"), "");
}
