// The action classes in Lua: every class with its base and functions, the
// error texts of each family, hostile calls on every function, and action
// trees built from Lua moving nodes exactly as the same trees built in C++.
#include "LuaTestSupport.h"

#include "2d/actions/Action.h"
#include "2d/actions/ActionEase.h"
#include "2d/actions/ActionInstant.h"
#include "2d/actions/ActionInterval.h"
#include "2d/Sprite.h"
#include "lua/LuaConversions.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace cc;

namespace {

// Checks the action classes as Lua sees them. Each test runs Lua text through the base class's
// run, eval and errorOf, and compares what comes back as text; an empty string from run means the
// script raised no error. Globals set by one script are read by later calls of the same test, so
// the calls depend on their order. Actions and nodes needed after the autorelease pool is cleared
// are retained first and released at the end. The last test builds the same trees in Lua and in
// C++, steps both alike and compares the nodes field by field.
class LuaActionBindingsTest : public corvid::test::LuaTest {
protected:
    // "base: f1 f2 ..." for a type's metatable (its own functions, sorted).
};

// A row pairs a type name with the whole text describeClass must return for it, so a wrong base
// and a missing, extra or renamed function all fail in the same comparison.
struct ActbClass {
    const char* type;
    const char* expected; // "base: sorted functions"
};

// Only a class's own functions belong in its row; inherited ones stand in the base's row.
// cc.FadeIn lists create and setReverseAction, for example, and leaves getDuration to
// cc.FiniteTimeAction. A class without functions of its own, such as cc.EaseBounce, ends at the
// colon with no space after it. The names must stay sorted, because the text is compared as it
// stands.
const ActbClass kActbManifest[] = {
    {"cc.Action", "cc.Ref: clone getOriginalTarget getTag getTarget isDone reverse setOriginalTarget setTag setTarget "
                  "startWithTarget step stop update"},
    {"cc.FiniteTimeAction", "cc.Action: getDuration setDuration"},
    {"cc.ActionInstant", "cc.FiniteTimeAction:"},
    {"cc.ActionInterval", "cc.FiniteTimeAction: getAmplitudeRate getElapsed setAmplitudeRate"},
    {"cc.Speed", "cc.Action: create getInnerAction getSpeed setInnerAction setSpeed"},
    {"cc.Follow", "cc.Action: create isBoundarySet setBoundarySet"},
    {"cc.Sequence", "cc.ActionInterval: create"},
    {"cc.Spawn", "cc.ActionInterval: create"},
    {"cc.Repeat", "cc.ActionInterval: create getInnerAction setInnerAction"},
    {"cc.RepeatForever", "cc.ActionInterval: create getInnerAction setInnerAction"},
    {"cc.TargetedAction", "cc.ActionInterval: create getForcedTarget setForcedTarget"},
    {"cc.DelayTime", "cc.ActionInterval: create"},
    {"cc.RotateTo", "cc.ActionInterval: create"},
    {"cc.RotateBy", "cc.ActionInterval: create"},
    {"cc.MoveBy", "cc.ActionInterval: create"},
    {"cc.MoveTo", "cc.MoveBy: create"},
    {"cc.SkewTo", "cc.ActionInterval: create"},
    {"cc.SkewBy", "cc.SkewTo: create"},
    {"cc.JumpBy", "cc.ActionInterval: create"},
    {"cc.JumpTo", "cc.JumpBy: create"},
    {"cc.BezierBy", "cc.ActionInterval: create"},
    {"cc.BezierTo", "cc.BezierBy: create"},
    {"cc.ScaleTo", "cc.ActionInterval: create"},
    {"cc.ScaleBy", "cc.ScaleTo: create"},
    {"cc.Blink", "cc.ActionInterval: create"},
    {"cc.FadeTo", "cc.ActionInterval: create"},
    {"cc.FadeIn", "cc.FadeTo: create setReverseAction"},
    {"cc.FadeOut", "cc.FadeTo: create setReverseAction"},
    {"cc.TintTo", "cc.ActionInterval: create"},
    {"cc.TintBy", "cc.ActionInterval: create"},
    {"cc.Show", "cc.ActionInstant: create"},
    {"cc.Hide", "cc.ActionInstant: create"},
    {"cc.ToggleVisibility", "cc.ActionInstant: create"},
    {"cc.RemoveSelf", "cc.ActionInstant: create"},
    {"cc.FlipX", "cc.ActionInstant: create"},
    {"cc.FlipY", "cc.ActionInstant: create"},
    {"cc.Place", "cc.ActionInstant: create"},
    {"cc.CallFunc", "cc.ActionInstant: create execute getTargetCallback setTargetCallback"},
    {"cc.ActionEase", "cc.ActionInterval: getInnerAction"},
    {"cc.EaseRateAction", "cc.ActionEase: getRate setRate"},
    {"cc.EaseElastic", "cc.ActionEase: getPeriod setPeriod"},
    {"cc.EaseBounce", "cc.ActionEase:"},
    {"cc.EaseBezierAction", "cc.ActionEase: create setBezierParamer"},
    {"cc.EaseIn", "cc.EaseRateAction: create"},
    {"cc.EaseOut", "cc.EaseRateAction: create"},
    {"cc.EaseInOut", "cc.EaseRateAction: create"},
    {"cc.EaseElasticIn", "cc.EaseElastic: create"},
    {"cc.EaseElasticOut", "cc.EaseElastic: create"},
    {"cc.EaseElasticInOut", "cc.EaseElastic: create"},
    {"cc.EaseBounceIn", "cc.EaseBounce: create"},
    {"cc.EaseBounceOut", "cc.EaseBounce: create"},
    {"cc.EaseBounceInOut", "cc.EaseBounce: create"},
};

// The 24 eases whose only function is create(action), on cc.ActionEase.
const char* const kActbPlainEases[] = {
    "EaseExponentialIn",      "EaseExponentialOut",     "EaseExponentialInOut",     "EaseSineIn",
    "EaseSineOut",            "EaseSineInOut",          "EaseBackIn",               "EaseBackOut",
    "EaseBackInOut",          "EaseQuadraticActionIn",  "EaseQuadraticActionOut",   "EaseQuadraticActionInOut",
    "EaseQuarticActionIn",    "EaseQuarticActionOut",   "EaseQuarticActionInOut",   "EaseQuinticActionIn",
    "EaseQuinticActionOut",   "EaseQuinticActionInOut", "EaseCircleActionIn",       "EaseCircleActionOut",
    "EaseCircleActionInOut",  "EaseCubicActionIn",      "EaseCubicActionOut",       "EaseCubicActionInOut",
};

} // namespace

TEST_F(LuaActionBindingsTest, EveryActionClassHasItsBaseAndExactlyItsFunctions)
{
    // The type name goes into the failure message, since the two texts alone do not tell which of
    // the rows differed.
    for (const ActbClass& c : kActbManifest)
        EXPECT_EQ(describeClass(c.type), c.expected) << c.type;
    // These classes share one expected text, so the table holds bare names and the prefix is added
    // here. An ease that gains a second function has to move to the manifest, where it can have a
    // text of its own.
    for (const char* e : kActbPlainEases)
        EXPECT_EQ(describeClass(std::string("cc.") + e), "cc.ActionEase: create") << e;
}

TEST_F(LuaActionBindingsTest, WrongCallsRaiseTheTextsOfTheirRows)
{
    // The rows below use this action through the global a, each in a Lua call of its own. The
    // retain keeps it alive across all of them and is paired with the release at the end of the
    // test.
    ASSERT_EQ(run("a = cc.MoveBy:create(1, {x = 1, y = 2}); a:retain()"), "");
    // The rows pair four wordings of a wrong count with kinds of functions: this one with calls on
    // an instance, single with plain creators such as MoveTo's, overload with creators tried form
    // by form such as RotateTo's and ScaleBy's, and countA with Sequence, Spawn, the Beziers and
    // CallFunc.
    const char* const method = corvid::test::kMethodCount;
    const char* const single = corvid::test::kStaticCount;
    const char* const overload = corvid::test::kOverloadCount;
    const char* const countA = corvid::test::kCountA;
    // The two numbers are the arguments given and the number the text asks for. The value before
    // the colon is not counted, so in cc.DelayTime.create(1) the 1 takes the place of the class
    // and the text reports 0 given, 1 wanted. The wanted number need not be the most a function
    // takes: CallFunc with three arguments is told 1, although a function with a data table is
    // accepted too.
    const auto count = corvid::test::countText;
    // A fitting count with a value that does not convert gives this text, which names the C++
    // binding instead of the Lua function. Overloaded creators report the count even then:
    // cc.RotateTo:create(1, true) has the right number of arguments, but no form takes a boolean,
    // so its text says 2 given, 2 wanted.
    const auto invalid = corvid::test::invalidArgs;
    struct Case {
        const char* code;
        std::string expected;
    } cases[] = {
        // root and composite actions
        {"a:stop(1)", count(method, "cc.Action:stop", 1, 0)},
        {"a:startWithTarget({})", invalid("lua_cc_Action_startWithTarget")},
        {"a:startWithTarget(nil)", invalid("lua_cc_Action_startWithTarget")},
        {"a:setTag(true)", invalid("lua_cc_Action_setTag")},
        {"a:setDuration()", count(method, "cc.FiniteTimeAction:setDuration", 0, 1)},
        {"a:getElapsed(1)", count(method, "cc.ActionInterval:getElapsed", 1, 0)},
        {"cc.DelayTime.create(1)", count(single, "cc.DelayTime:create", 0, 1)},
        {"cc.DelayTime:create('x')", invalid("lua_cc_DelayTime_create")},
        {"cc.Speed:create(a)", count(single, "cc.Speed:create", 1, 2)},
        {"cc.Speed:create(nil, 2)", invalid("lua_cc_Speed_create")},
        {"cc.Speed:create(cc.Place:create({}), 2)", invalid("lua_cc_Speed_create")},
        {"cc.Follow:create()", count(single, "cc.Follow:create", 0, 1)},
        {"cc.Follow:create(cc.Node:create(), 5)", invalid("lua_cc_Follow_create")},
        {"cc.Repeat:create(a)", count(single, "cc.Repeat:create", 1, 2)},
        {"cc.Repeat:create(nil, 2)", invalid("lua_cc_Repeat_create")},
        {"cc.RepeatForever:create(a, 1)", count(single, "cc.RepeatForever:create", 2, 1)},
        {"cc.RepeatForever:create(cc.Show:create())", invalid("lua_cc_RepeatForever_create")},
        {"cc.TargetedAction:create(a, a)", invalid("lua_cc_TargetedAction_create")},
        {"cc.TargetedAction:create(cc.Node:create())", count(single, "cc.TargetedAction:create", 1, 2)},
        {"cc.Repeat:create(a, 2):setInnerAction(nil)", invalid("lua_cc_Repeat_setInnerAction")},
        // property actions
        {"cc.RotateTo:create(1, true)", count(overload, "cc.RotateTo:create", 2, 2)},
        {"cc.RotateTo:create(1, 2, 'x')", count(overload, "cc.RotateTo:create", 3, 2)},
        {"cc.RotateBy:create(1)", count(overload, "cc.RotateBy:create", 1, 2)},
        {"cc.ScaleTo:create(1, 2, 3, 4, 5)", count(overload, "cc.ScaleTo:create", 5, 4)},
        {"cc.ScaleBy:create(1, {})", count(overload, "cc.ScaleBy:create", 2, 4)},
        {"cc.MoveBy:create(1, 2)", invalid("lua_cc_MoveBy_create")},
        {"cc.MoveTo:create(1)", count(single, "cc.MoveTo:create", 1, 2)},
        {"cc.SkewBy:create(1, 2)", count(single, "cc.SkewBy:create", 2, 3)},
        {"cc.JumpTo:create(1, {}, 2, 'x')", invalid("lua_cc_JumpTo_create")},
        {"cc.FadeIn:create(1):setReverseAction(a)", invalid("lua_cc_FadeIn_setReverseAction")},
        {"cc.FadeOut:create(1):setReverseAction()", count(method, "cc.FadeOut:setReverseAction", 0, 1)},
        {"cc.TintTo:create(1, 2, 3)", count(single, "cc.TintTo:create", 3, 4)},
        {"cc.BezierBy:create(1)", count(countA, "cc.BezierBy:create", 1, 2)},
        {"cc.BezierTo:create(1, {}, 3)", count(countA, "cc.BezierTo:create", 3, 2)},
        {"cc.Sequence:create()", count(countA, "cc.Sequence:create", 0, 1)},
        {"cc.Spawn.create(a)", count(countA, "cc.Spawn:create", 0, 1)},
        {"cc.Sequence:create(a, cc.Node:create())", invalid("lua_cc_Sequence_create")},
        {"cc.Spawn:create(a, {cc.Node:create()})", invalid("lua_cc_Spawn_create")},
        {"cc.Spawn:create(io.stdout, a)", invalid("lua_cc_Spawn_create")},
        // instant actions
        {"cc.RemoveSelf:create(true, true)", count(single, "cc.RemoveSelf:create", 2, 0)},
        {"cc.FlipX:create('x')", invalid("lua_cc_FlipX_create")},
        {"cc.FlipY:create()", count(single, "cc.FlipY:create", 0, 1)},
        {"cc.Place:create(3)", invalid("lua_cc_Place_create")},
        {"cc.Show:create(1)", count(single, "cc.Show:create", 1, 0)},
        {"cc.CallFunc:create()", count(countA, "cc.CallFunc:create", 0, 1)},
        {"cc.CallFunc:create(print, {}, 3)", count(countA, "cc.CallFunc:create", 3, 1)},
        // eases
        {"cc.EaseIn:create(a)", count(single, "cc.EaseIn:create", 1, 2)},
        {"cc.EaseInOut:create(a, 'x')", invalid("lua_cc_EaseInOut_create")},
        {"cc.EaseSineOut:create({})", invalid("lua_cc_EaseSineOut_create")},
        {"cc.EaseSineOut:create(nil)", invalid("lua_cc_EaseSineOut_create")},
        {"cc.EaseCubicActionInOut:create()", count(single, "cc.EaseCubicActionInOut:create", 0, 1)},
        {"cc.EaseElasticOut:create(a, 'x')", count(overload, "cc.EaseElasticOut:create", 2, 2)},
        {"cc.EaseElasticIn:create(5)", count(overload, "cc.EaseElasticIn:create", 1, 2)},
        {"cc.EaseElasticInOut:create()", count(overload, "cc.EaseElasticInOut:create", 0, 2)},
        {"cc.EaseBezierAction:create(a):setBezierParamer(1, 2, 3)",
         count(method, "cc.EaseBezierAction:setBezierParamer", 3, 4)},
        {"cc.EaseBounce:create(a)", "attempt to call method 'create' (a nil value)"},
    };
    // The whole message is compared, so neither a changed wording nor a script position in front
    // of it would pass. The EaseBounce row is Lua's own error: that class has no create, as its
    // manifest row shows, so the call fails before any binding runs.
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.code), c.expected) << c.code;
    // The receiver must be a live action of the class.
    EXPECT_NE(errorOf("cc.Action.stop(nil)"), "");
    // The receiver is a live action here, but a MoveBy, which does not derive from cc.Speed.
    // Calling through the class table with a dot is what lets a foreign receiver reach the
    // function at all.
    EXPECT_NE(errorOf("cc.Speed.getSpeed(a)"), "");
    // A plain table is no engine object. For these receivers only the presence of an error is
    // required, not its wording.
    EXPECT_NE(errorOf("cc.Action.stop({})"), "");
    ASSERT_EQ(run("a:release()"), "");
}

TEST_F(LuaActionBindingsTest, ConversionsAndResultsFollowTheirKinds)
{
    // The script gathers its results in the global table r, which the checks below read one by
    // one. Its helper apply starts an action on n, steps it by 0 and then by 10 seconds; the
    // actions given to it last 1 second or are instant, so each is at its end when the node is
    // read.
    ASSERT_EQ(run(R"(
        n = cc.Node:create(); n:retain()
        local function apply(act) act:startWithTarget(n); act:step(0); act:step(10) end
        m = cc.MoveBy:create(1, {x = 7})
        r = {}
        r.cls = tolua.type(m:clone()) .. tolua.type(cc.RotateTo:create(1, {x = 1, y = 2, z = 3})) ..
                tolua.type(cc.EaseElasticOut:create(m, 0.45))
        r.tag = m:getTag()
        m:setTag(3.7); r.tag2 = m:getTag()
        r.target = tostring(m:getTarget())
        apply(m); r.x, r.y = n:getPositionX(), n:getPositionY()
        r.mtarget = m:getTarget() == n and m:getOriginalTarget() == n
        -- times -1 is 0 (the duration is then the engine's smallest), 2.9 is 2
        r.rep = tostring(cc.Repeat:create(m, -1):getDuration() < 1e-6) .. "," .. cc.Repeat:create(m, 2.9):getDuration()
        apply(cc.FadeTo:create(1, 300)); r.fade1 = n:getOpacity()
        apply(cc.FadeTo:create(1, -1)); r.fade2 = n:getOpacity()
        apply(cc.Place:create({x = 5})); r.px, r.py = n:getPositionX(), n:getPositionY()
        local f = cc.Follow:create(n); r.follow = tostring(f:isBoundarySet())
        f = cc.Follow:create(n, {x = 0, y = 0, width = 10, height = 10}); r.follow = r.follow .. tostring(f:isBoundarySet())
        local e = cc.EaseElasticOut:create(m); r.period = e:getPeriod()
        r.period2 = cc.EaseElasticOut:create(m, 0.45):getPeriod()
        r.inner = cc.EaseSineOut:create(m):getInnerAction() == m
        r.rotnum = tolua.type(cc.RotateBy:create(1, "45"))
        r.noreverse = tostring(cc.FadeTo:create(1, 5):reverse())
        r.amp = m:getAmplitudeRate(); m:setAmplitudeRate(5); r.amp2 = m:getAmplitudeRate()
    )"),
              "");
    // Three type names joined without a separator. They show that clone returns a MoveBy and not
    // just some action, and that RotateTo takes a table of three angles where a number could
    // stand.
    EXPECT_EQ(eval("r.cls"), "cc.MoveBycc.RotateTocc.EaseElasticOut");
    // An action starts with the tag -1, and a fractional tag loses its fraction: 3.7 is stored as
    // 3.
    EXPECT_EQ(eval("r.tag .. ',' .. r.tag2"), "-1,3");
    EXPECT_EQ(eval("r.target"), "nil");
    // The vector was given as {x = 7}; the missing y counts as 0 and raises no error.
    EXPECT_EQ(eval("r.x .. ',' .. r.y"), "7,0");
    EXPECT_EQ(eval("r.mtarget"), "true");
    EXPECT_EQ(eval("r.rep"), "true,2");
    // An opacity is kept in one byte, so values outside 0 to 255 wrap around instead of being
    // clamped: 300 - 256 = 44, and -1 becomes 255.
    EXPECT_EQ(eval("r.fade1 .. ',' .. r.fade2"), "44,255");
    EXPECT_EQ(eval("r.px .. ',' .. r.py"), "5,0");
    // Two answers joined: without a rectangle the follow has no boundary, and with one it has.
    EXPECT_EQ(eval("r.follow"), "falsetrue");
    // The default period is the float 0.3, and Lua's numbers are doubles. Widened, that float is
    // 0.30000001192092896, so a comparison with 0.3 would fail.
    EXPECT_EQ(eval("r.period == 0.30000001192092896"), "true");
    // The given 0.45 passes through a float as well and comes back as the nearest one, slightly
    // below what was written.
    EXPECT_EQ(eval("r.period2 == 0.44999998807907104"), "true");
    EXPECT_EQ(eval("r.inner"), "true");
    // The angle was the string "45". A string that reads as a number is taken as one, while the
    // table of wrong calls above shows 'x' being refused.
    EXPECT_EQ(eval("r.rotnum"), "cc.RotateBy");
    // A FadeTo has no reverse, and Lua gets nil for it instead of an error.
    EXPECT_EQ(eval("r.noreverse"), "nil");
    // A MoveBy has no amplitude: the rate reads 0, and setting it to 5 is accepted without an
    // error but changes nothing.
    EXPECT_EQ(eval("r.amp .. ',' .. r.amp2"), "0,0");

    // TintBy's deltas are 16-bit: 40000 is -25536, clamped at the channel's end.
    ASSERT_EQ(run("n:setColor({r = 100, g = 100, b = 100}); local t = cc.TintBy:create(1, 40000, 10, -10)"
                  "t:startWithTarget(n); t:step(0); t:step(1)"),
              "");
    // All channels start at 100. Red would be 100 - 25536 and stops at 0, green is 100 + 10 = 110
    // and blue 100 - 10 = 90. Had the delta been clamped rather than wrapped, red would have ended
    // at 255.
    EXPECT_EQ(eval("n:getColor().r .. ',' .. n:getColor().g .. ',' .. n:getColor().b"), "0,110,90");

    // Instants: RemoveSelf with and without cleanup, FlipX with nil.
    ASSERT_EQ(run(R"(
        p = cc.Node:create(); p:retain()
        c = cc.Node:create(); p:addChild(c)
        local rs = cc.RemoveSelf:create(); rs:startWithTarget(c); rs:step(0)
        r.removed = c:getParent() == nil
        s = cc.Sprite:create(); s:setFlippedX(true)
        local fx = cc.FlipX:create(nil); fx:startWithTarget(s); fx:step(0)
        r.flip = s:isFlippedX()
    )"),
              "");
    EXPECT_EQ(eval("r.removed"), "true");
    // The sprite was flipped beforehand, so false shows that the action ran and took nil as false;
    // on an unflipped sprite an action that did nothing would pass too.
    EXPECT_EQ(eval("r.flip"), "false");
    ASSERT_EQ(run("n:release(); p:release()"), "");
}

TEST_F(LuaActionBindingsTest, SequenceSpawnAndBezierCreatorsTakeTheirListsAsGiven)
{
    // The script covers both ways to pass actions, as separate arguments and as one table. It
    // counts the results of the refused Bezier calls with select("#", ...), because a call that
    // returns nothing and a call that returns nil look the same once they are stored in a
    // variable.
    ASSERT_EQ(run(R"(
        r = {}
        local a, b = cc.MoveBy:create(1, {x = 10, y = 0}), cc.RotateBy:create(0.5, 30)
        local dead = cc.MoveBy:create(1, {x = 1, y = 1}); dead:retain(); dead:release()
        r.one = tolua.type(cc.Sequence:create(a)) .. "," .. cc.Sequence:create(a):getDuration()
        r.args = cc.Sequence:create(a, nil, b):getDuration() .. "," .. cc.Spawn:create(a, nil, b):getDuration()
        r.tbl = cc.Sequence:create({a, 5, b}):getDuration() .. "," .. cc.Spawn:create({a, b}):getDuration()
        r.other = tostring(pcall(cc.Sequence.create, cc.Sequence, {a, cc.Node:create(), b}))
        r.none = tostring(cc.Sequence:create({})) .. tostring(cc.Sequence:create(nil)) .. tostring(cc.Spawn:create({}))
        r.bez2 = select("#", cc.BezierTo:create(1, {{x = 1, y = 1}, {x = 2, y = 2}}))
        r.bezbad = select("#", cc.BezierBy:create(1, {{x = 1, y = 1}, 5, {x = 2, y = 2}})) ..
                   select("#", cc.BezierBy:create("x", {})) .. select("#", cc.BezierBy:create(1, 5))
        n = cc.Node:create(); n:retain()
        local bz = cc.BezierTo:create(1, {{x = 0, y = 40}, {x = 30, y = 40}, {x = 30, y = 0}, {x = 999, y = 999}})
        r.beztype = tolua.type(bz)
        bz:startWithTarget(n); bz:step(0); bz:step(0.5)
        r.bx, r.by = n:getPositionX(), n:getPositionY()
        bz:step(0.5); r.ex, r.ey = n:getPositionX(), n:getPositionY()
    )"),
              "");
    EXPECT_EQ(eval("r.one"), "cc.Sequence,1");
    // Durations tell which actions were taken: a lasts 1 s and b 0.5 s, so the sequence lasts
    // their sum, 1.5 s, and the spawn the longer of the two, 1 s. Stopping at the nil would have
    // given 1 for the sequence.
    EXPECT_EQ(eval("r.args"), "1.5,1");
    // The number between the two actions of the table is passed over, so the sequence still lasts
    // 1 + 0.5 s. A node in the same place is an engine object of the wrong class and is refused,
    // as the next check shows.
    EXPECT_EQ(eval("r.tbl"), "1.5,1");
    EXPECT_EQ(eval("r.other"), "false") << "a node among the actions refuses the list";
    // With no action to hold, the creators return nil and raise nothing, whether they got an empty
    // table or nil itself.
    EXPECT_EQ(eval("r.none"), "nilnilnil");
    // A Bezier needs three points. With two the call returns no value at all, not even nil.
    EXPECT_EQ(eval("r.bez2"), "0");
    // Three refused calls, each with no result: a number among the points, a duration that is no
    // number, and a point list that is no table.
    EXPECT_EQ(eval("r.bezbad"), "000");
    EXPECT_EQ(eval("r.beztype"), "cc.BezierTo");
    // At half time a cubic Bezier from (0,0) over (0,40), (30,40) to (30,0)
    // is at (15, 30); the fourth point is ignored.
    EXPECT_EQ(eval("r.bx .. ',' .. r.by"), "15,30");
    // At half time the start and the three points weigh 1/8, 3/8, 3/8 and 1/8, so x was 3/8 * 30 +
    // 1/8 * 30 = 15 and y was 3/8 * 40 + 3/8 * 40 = 30. After the second half step only the third
    // point counts, which makes it the end of the curve.
    EXPECT_EQ(eval("r.ex .. ',' .. r.ey"), "30,0");
    ASSERT_EQ(run("n:release()"), "");
}

// Among the actions given as arguments, values that hold no engine object
// are skipped like nil, so that `cond and action` can stand in the list.
TEST_F(LuaActionBindingsTest, SequenceAndSpawnSkipArgumentsThatHoldNoObject)
{
    // A sequence of a (1 s) and b (2 s) lasts 3 s, their spawn 2 s; of a
    // alone both last 1 s.
    ASSERT_EQ(run("a = cc.MoveBy:create(1, {x = 1, y = 0}); a:retain(); b = cc.DelayTime:create(2); b:retain() "
                  "co = coroutine.create(function() end)"),
              "");
    // The durations 1 and 2 are chosen apart so that each outcome has its own pair: both actions
    // give "3,2", a alone "1,1" and b alone "2,2". "nil,nil" means that no action was left and
    // neither creator returned one.
    const struct {
        const char* arguments;
        const char* durations; // "sequence,spawn"
    } cases[] = {
        {"a, 5, b", "3,2"},
        {"a, false, b", "3,2"},
        {"a, true, b", "3,2"},
        {"a, 'text', b", "3,2"},
        {"a, {}, b", "3,2"},
        {"a, {x = 1}, b", "3,2"},
        {"a, print, b", "3,2"},
        {"a, co, b", "3,2"},
        {"a, nil, b", "3,2"},
        {"false and a, b", "2,2"},
        {"7, a", "1,1"},
        {"a, false", "1,1"},
        // A table of actions among the arguments is not a list of them.
        {"a, {b}", "1,1"},
        {"5", "nil,nil"},
        {"false", "nil,nil"},
    };
    for (const auto& c : cases) {
        // A std::string is needed here, since the pieces around it are literals and two plain char
        // pointers cannot be joined with +.
        const std::string args = c.arguments;
        // The two results go through a Lua function called on the spot, which keeps the whole
        // check one expression for eval and lets a missing action show as the word nil. A duration
        // of 0 would still print as 0, because 0 counts as true in Lua.
        std::string got = eval("(function(s, p) return (s and s:getDuration() or 'nil') .. ',' .. (p and p:getDuration() or 'nil') end)("
                               "cc.Sequence:create(" + args + "), cc.Spawn:create(" + args + "))");
        EXPECT_EQ(got, c.durations) << args;
    }
    ASSERT_EQ(run("a:release(); b:release()"), "");
}

// A Lua call-function action calls its function once per run with the
// target, and with the data table on its first run only; clones share the
// function; the data is let go once.
TEST_F(LuaActionBindingsTest, CallFuncCallsItsFunctionOncePerRun)
{
    // The weak table watches the data without keeping it alive. For that to work nothing else may
    // hold it: the callback stores only t.tag, never t, and the local data is set to nil, because
    // the chunk is still running when the collector is called. What is left is the action's own
    // reference.
    ASSERT_EQ(run(R"(
        calls = {}
        weak = setmetatable({}, {__mode = "v"})
        n = cc.Node:create(); n:retain()
        local data = {tag = "d"}; weak[1] = data
        cf = cc.CallFunc:create(function(target, t) calls[#calls + 1] = {target, t and t.tag} end, data); cf:retain()
        data = nil
        for i = 1, 3 do cf:startWithTarget(n); cf:step(0) end
        repCalls = #calls
        cl = cf:clone(); cl:retain()
        m = cc.Node:create(); m:retain()
        cl:startWithTarget(m); cl:step(0)
        five = {}
        local c5 = cc.CallFunc:create(function(...) five.n = select("#", ...); five.a = ... end, 5)
        c5:startWithTarget(n); c5:step(0)
        local none = cc.CallFunc:create(5); none:startWithTarget(n); none:step(0)
        collectgarbage(); collectgarbage()
    )"),
              "");
    EXPECT_EQ(eval("tolua.type(cf) .. ',' .. tolua.type(cl)"), "cc.CallFunc,cc.CallFunc");
    EXPECT_EQ(eval("repCalls"), "3");
    // Three runs of the original and one of the clone make four entries. The callbacks given 5 as
    // data or as the function do not write to this table.
    EXPECT_EQ(eval("#calls"), "4");
    EXPECT_EQ(eval("calls[1][1] == n and calls[1][2]"), "d");
    // The data went with the first run, so the second and third get the target alone.
    EXPECT_EQ(eval("calls[2][1] == n and calls[2][2] == nil and calls[3][2] == nil"), "true");
    // The clone calls the same function with its own target. It was made after the data had been
    // let go, so it has none to pass on.
    EXPECT_EQ(eval("calls[4][1] == m and calls[4][2] == nil"), "true");
    // Data that is not a table is dropped rather than passed on as nil: the function counts
    // exactly one argument, the target.
    EXPECT_EQ(eval("five.n .. ',' .. tostring(five.a == n)"), "1,true");
    EXPECT_EQ(eval("weak[1]"), "nil") << "the data reference is released after the first run";
    // A registry reference released twice would hand out the same slot twice.
    lua_newtable(L);
    // luaL_unref puts a freed slot at the head of a free list inside the registry. Freed twice in
    // a row, the slot would point to itself, and both calls of luaL_ref here would return it. Each
    // call also pops its table, so the stack stays as it was.
    int r1 = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_newtable(L);
    int r2 = luaL_ref(L, LUA_REGISTRYINDEX);
    EXPECT_NE(r1, r2);
    luaL_unref(L, LUA_REGISTRYINDEX, r1);
    luaL_unref(L, LUA_REGISTRYINDEX, r2);
    ASSERT_EQ(run("for _, o in ipairs({cf, cl, n, m}) do o:release() end"), "");
}

TEST_F(LuaActionBindingsTest, TargetsAndInnerActionsAreHeldSafely)
{
    CallFunc* call = CallFunc::create([] {});
    Sprite* sprite = Sprite::create();
    object_to_luaval(L, "cc.CallFunc", call);
    lua_setglobal(L, "cf");
    object_to_luaval(L, "cc.Sprite", sprite);
    lua_setglobal(L, "sp");
    // Read after both objects have been handed to Lua, so that the checks below measure only what
    // setTargetCallback adds and takes away.
    unsigned before = sprite->getReferenceCount();
    ASSERT_EQ(run(R"(
        cf:setTargetCallback(sp); cf:setTargetCallback(sp)
        r = {type = tolua.type(cf:getTargetCallback())}
    )"),
              "");
    // The same sprite was set twice, yet only one reference may remain: the second call has to
    // give back the first one's hold. Setting nil then brings the count back to where it began.
    EXPECT_EQ(sprite->getReferenceCount(), before + 1);
    EXPECT_EQ(eval("r.type"), "cc.Sprite");
    ASSERT_EQ(run("cf:setTargetCallback(nil)"), "");
    EXPECT_EQ(sprite->getReferenceCount(), before);
    EXPECT_EQ(eval("cf:getTargetCallback()"), "nil");
    EXPECT_EQ(errorOf("cf:setTargetCallback(5)"), "invalid arguments in function 'lua_cc_CallFunc_setTargetCallback'");

    // An action without a target ignores step and update (a Repeat would
    // otherwise start its inner action on no node); nil clears a target.
    ASSERT_EQ(run(R"(
        n = cc.Node:create(); n:retain()
        rp = cc.Repeat:create(cc.MoveBy:create(1, {x = 10, y = 0}), 2); rp:retain()
        rp:step(0.5); rp:update(0.5)
        rp:startWithTarget(n); rp:setTarget(nil); rp:step(0.5); rp:update(0.75)
        r.x = n:getPositionX(); r.t = tostring(rp:getTarget())
        rp:setInnerAction(rp)
        r.self = rp:getInnerAction() ~= rp
        -- Cycles through other repeats, sequences, spawns, eases and
        -- targeted actions are refused too; other inner actions are taken.
        local rf = cc.RepeatForever:create(cc.MoveBy:create(1, {x = 1, y = 0}))
        rp:setInnerAction(rf); rf:setInnerAction(rp)
        local seq = cc.Sequence:create(cc.DelayTime:create(1), cc.Spawn:create(cc.EaseSineIn:create(rp), cc.DelayTime:create(1)))
        rf:setInnerAction(cc.EaseIn:create(seq, 2))
        local rp2 = cc.Repeat:create(cc.MoveBy:create(1, {x = 1, y = 0}), 2)
        local tg = cc.TargetedAction:create(n, rp2)
        rp2:setInnerAction(cc.Sequence:create(tg, cc.DelayTime:create(1)))
        r.cycles = tolua.type(rp:getInnerAction()) .. "," .. tolua.type(rf:getInnerAction()) .. "," ..
                   tolua.type(rp2:getInnerAction())
        rp:startWithTarget(n); rp:step(0.25); rp2:startWithTarget(n); rp2:step(0.25)
    )"),
              "");
    // Read in the script before the last steps, which do move n. Up to then the repeat was stepped
    // and updated only before it had a target and after its target was cleared, so the node must
    // still be where it was.
    EXPECT_EQ(eval("r.x"), "0");
    EXPECT_EQ(eval("r.t"), "nil");
    EXPECT_EQ(eval("r.self"), "true");
    // rp accepts rf, since that closes no circle. After that rf may not take rp, nor an ease whose
    // sequence reaches rp through a spawn, and so keeps its MoveBy. rp2 may not take a sequence
    // that leads back to it through the targeted action. A circle let through would make the steps
    // at the end of the script call each other without end.
    EXPECT_EQ(eval("r.cycles"), "cc.RepeatForever,cc.MoveBy,cc.MoveBy");
    ASSERT_EQ(run("rp:release(); n:release()"), "");

    // Targets are not retained: once the node is gone, step and update do
    // nothing (under the address sanitizer a write into the freed node
    // fails here).
    ASSERT_EQ(run(R"(
        gone = cc.Node:create()
        seq = cc.Sequence:create(cc.MoveBy:create(1, {x = 5, y = 5}), cc.RotateBy:create(1, 30)); seq:retain()
        seq:startWithTarget(gone); seq:step(0.1)
    )"),
              "");
    // The node was not retained, so clearing the pool destroys it, while the retained sequence
    // lives on with a target that is gone.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Has to hold before the next line means anything: with the node still alive, the steps would
    // prove nothing about a lost target.
    ASSERT_EQ(eval("tolua.isnull(gone)"), "true");
    EXPECT_EQ(run("seq:step(0.5); seq:update(0.7); seq:step(2); r.done = seq:isDone()"), "");
    EXPECT_EQ(run("seq:release()"), "");
}

// Every function of every class with nil, wrong types, destroyed and live
// objects, NaN and huge numbers: a Lua error or a return, never a crash.
TEST_F(LuaActionBindingsTest, HostileCallsRaiseOrReturn)
{
    // The end point comes first in this struct, before the two control points, whereas Lua's list
    // of points has it last.
    BezierConfig bezier{Vec2(10, 0), Vec2(3, 4), Vec2(5, 6)};
    // These five classes get an instance made in C++ and handed to Lua; the script below creates
    // the others itself, and a CallFunc with a Lua function besides.
    struct {
        const char* name;
        const char* type;
        Action* action;
    } made[] = {
        {"Sequence", "cc.Sequence", Sequence::create({MoveBy::create(1, Vec2(1, 1)), DelayTime::create(0.5f)})},
        {"Spawn", "cc.Spawn", Spawn::create({MoveBy::create(1, Vec2(1, 1)), RotateBy::create(1, 10)})},
        {"BezierBy", "cc.BezierBy", BezierBy::create(1, bezier)},
        {"BezierTo", "cc.BezierTo", BezierTo::create(1, bezier)},
        {"CallFunc", "cc.CallFunc", CallFunc::create([] {})},
    };
    // The table stays at the top of the stack while it is filled: each object is pushed above it,
    // and lua_setfield pops the object again. lua_setglobal then pops the table, so nothing is
    // left over.
    lua_newtable(L);
    for (auto& m : made) {
        object_to_luaval(L, m.type, m.action);
        lua_setfield(L, -2, m.name);
    }
    lua_setglobal(L, "premade");
    // Each instance stands under the name of its class, which the next script uses to find the
    // metatable; classes without a creator get an instance of a subclass, such as an EaseSineIn
    // for ActionEase. live retains an object and lists it in keep for the release at the end.
    // deadNode and deadAction skip it on purpose, so that the pool clear destroys them. The pairs
    // order decides which half is started.
    ASSERT_EQ(run(R"(
        keep = {}
        local function live(obj) obj:retain(); keep[#keep + 1] = obj; return obj end
        local node = live(cc.Node:create())
        local sprite = live(cc.Sprite:create())
        local parent = live(cc.Node:create())
        deadNode = cc.Node:create()
        deadAction = cc.MoveBy:create(1, {x = 1, y = 1})
        local mv = function() return cc.MoveBy:create(1, {x = 3, y = 4}) end
        instances = {
            Action = live(cc.MoveBy:create(1, {x = 1, y = 1})), FiniteTimeAction = live(cc.DelayTime:create(1)),
            ActionInstant = live(cc.Show:create()), ActionInterval = live(cc.DelayTime:create(1)),
            Speed = live(cc.Speed:create(mv(), 2)), Follow = live(cc.Follow:create(node)),
            Repeat = live(cc.Repeat:create(mv(), 3)), RepeatForever = live(cc.RepeatForever:create(mv())),
            TargetedAction = live(cc.TargetedAction:create(node, mv())), DelayTime = live(cc.DelayTime:create(2)),
            RotateTo = live(cc.RotateTo:create(1, 90)), RotateBy = live(cc.RotateBy:create(1, {x = 1, y = 2, z = 3})),
            MoveBy = live(mv()), MoveTo = live(cc.MoveTo:create(1, {x = 5, y = 5})),
            SkewTo = live(cc.SkewTo:create(1, 2, 3)), SkewBy = live(cc.SkewBy:create(1, 2, 3)),
            JumpBy = live(cc.JumpBy:create(1, {x = 1, y = 1}, 5, 2)), JumpTo = live(cc.JumpTo:create(1, {x = 1, y = 1}, 5, 2)),
            ScaleTo = live(cc.ScaleTo:create(1, 2)), ScaleBy = live(cc.ScaleBy:create(1, 2, 3, 4)),
            Blink = live(cc.Blink:create(1, 3)), FadeTo = live(cc.FadeTo:create(1, 100)),
            FadeIn = live(cc.FadeIn:create(1)), FadeOut = live(cc.FadeOut:create(1)),
            TintTo = live(cc.TintTo:create(1, 1, 2, 3)), TintBy = live(cc.TintBy:create(1, 1, 2, 3)),
            Show = live(cc.Show:create()), Hide = live(cc.Hide:create()), ToggleVisibility = live(cc.ToggleVisibility:create()),
            RemoveSelf = live(cc.RemoveSelf:create(false)), FlipX = live(cc.FlipX:create(true)),
            FlipY = live(cc.FlipY:create(true)), Place = live(cc.Place:create({x = 1, y = 2})),
            ActionEase = live(cc.EaseSineIn:create(mv())), EaseRateAction = live(cc.EaseIn:create(mv(), 2)),
            EaseElastic = live(cc.EaseElasticIn:create(mv())), EaseBounce = live(cc.EaseBounceIn:create(mv())),
            EaseBezierAction = live(cc.EaseBezierAction:create(mv())),
            EaseIn = live(cc.EaseIn:create(mv(), 2)), EaseOut = live(cc.EaseOut:create(mv(), 2)),
            EaseInOut = live(cc.EaseInOut:create(mv(), 2)),
            EaseElasticIn = live(cc.EaseElasticIn:create(mv(), 0.2)), EaseElasticOut = live(cc.EaseElasticOut:create(mv())),
            EaseElasticInOut = live(cc.EaseElasticInOut:create(mv())),
            EaseBounceIn = live(cc.EaseBounceIn:create(mv())), EaseBounceOut = live(cc.EaseBounceOut:create(mv())),
            EaseBounceInOut = live(cc.EaseBounceInOut:create(mv())),
        }
        for _, e in ipairs({"ExponentialIn", "ExponentialOut", "ExponentialInOut", "SineIn", "SineOut", "SineInOut",
                            "BackIn", "BackOut", "BackInOut", "QuadraticActionIn", "QuadraticActionOut",
                            "QuadraticActionInOut", "QuarticActionIn", "QuarticActionOut", "QuarticActionInOut",
                            "QuinticActionIn", "QuinticActionOut", "QuinticActionInOut", "CircleActionIn",
                            "CircleActionOut", "CircleActionInOut", "CubicActionIn", "CubicActionOut",
                            "CubicActionInOut"}) do
            instances["Ease" .. e] = live(cc["Ease" .. e]:create(mv()))
        end
        for name, obj in pairs(premade) do instances[name] = live(obj) end
        instances.LuaCallFunc = live(cc.CallFunc:create(function(target, t) error("handler fails") end, {}))
        -- Half of them run on a node in a parent, half stay idle.
        local i = 0
        for _, obj in pairs(instances) do
            i = i + 1
            if i % 2 == 0 then
                local target = live(cc.Sprite:create()); parent:addChild(target)
                obj:startWithTarget(target); obj:step(0.1)
            end
        end
        liveSprite = sprite
    )"),
              "");
    // Must come after the premade actions have been retained by live and before the calls below:
    // it destroys the two dead objects and leaves the listed ones alone.
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(eval("tolua.isnull(deadNode) and tolua.isnull(deadAction)"), "true");
    // The list holds nil, so its length is given as n and the loops run to n + 1 = 16, the
    // position of the MoveBy. pcall swallows the errors; only a crash or a fault in the script
    // itself shows. LuaCallFunc is no class name, so its lookup falls back to cc.CallFunc. cc.Ref
    // has no entry among the instances, which keeps its own functions, retain and release
    // included, out of the calls and the counts in keep intact.
    std::string error = run(R"(
        local values = {n = 15, nil, true, "text", "12", 0/0, 1e300, -1e300, 2^31, -2^53, {}, {x = 0/0, y = 1e300, z = 1},
                        print, deadNode, deadAction, liveSprite, instances.MoveBy}
        local calls = 0
        local function hammer(f, self)
            for i = 1, values.n + 1 do
                for j = 1, values.n + 1, 3 do
                    pcall(f, self, values[i], values[j])
                    pcall(f, self, values[i])
                    pcall(f, self, values[j], values[i], values[j])
                    pcall(f, self, values[i], values[j], values[i], values[j])
                    pcall(f, self, values[i], values[j], values[i], values[j], values[i])
                    calls = calls + 5
                end
            end
            pcall(f, self)
        end
        local seen = 0
        for className, instance in pairs(instances) do
            local mt = debug.getregistry()["cc." .. className] or debug.getregistry()["cc.CallFunc"]
            for name, f in pairs(mt) do
                if type(f) == "function" and not name:find("^__") then
                    seen = seen + 1
                    for _, self in ipairs({5, "x", {}, deadAction, deadNode, instance}) do hammer(f, self) end
                    hammer(f, nil)
                    hammer(f, mt)
                end
            end
        end
        __calls, __seen = calls, seen
    )");
    EXPECT_EQ(error, "");
    // One hammer counts 16 * 6 * 5 = 480 calls, as i takes 16 values and j takes 6. Each function
    // is hammered with 8 receivers, which makes 3840 calls, so 27 functions already pass this
    // bound. The sum below, 105, is the stricter check that the loop reached the functions.
    EXPECT_GT(std::stoi(eval("__calls")), 100000);
    // Every declared class's own functions were reached (inherited ones once
    // per subclass).
    EXPECT_GE(std::stoi(eval("__seen")), 13 + 2 + 3 + 5 + 3 + 3 + 3 + 3 + 1 + 18 + 10 + 1 + 2 + 2 + 2 + 30 + 4);
    ASSERT_EQ(run("for _, o in ipairs(keep) do o:release() end"), "");
}

// The same trees built from Lua and in C++, stepped by the same fixed steps,
// leave their nodes in the same state, bit for bit.
TEST_F(LuaActionBindingsTest, TreesBuiltFromLuaMoveNodesAsTheSameTreesBuiltInCpp)
{
    // 97 steps of 1/60 s are about 1.62 s. That outlasts the finite trees, the longest being the
    // fade at three quarters speed with 1 / 0.75 = 1.33 s, and leaves the endless ones in the
    // middle of a round. Nobody asks isDone, so finished actions go on being stepped, on both
    // sides alike.
    const int steps = 97;
    const double dt = 1.0 / 60;
    // Each tree gets a node of its own, and nodes and acts are filled in step until the last tree.
    // There the forced target is appended before add appends the holder, which makes 12 nodes for
    // 11 actions and puts the forced target at position 11.
    ASSERT_EQ(run(R"(
        nodes, acts = {}, {}
        local function add(act)
            local n = cc.Node:create(); n:retain(); act:retain()
            nodes[#nodes + 1] = n; acts[#acts + 1] = act
            act:startWithTarget(n)
        end
        add(cc.Speed:create(cc.RepeatForever:create(cc.EaseInOut:create(cc.MoveBy:create(0.5, {x = 40, y = -20}), 2.5)), 1.5))
        add(cc.Repeat:create(cc.EaseBounceOut:create(cc.RotateBy:create(0.4, 90, 30)), 3))
        add(cc.RepeatForever:create(cc.EaseElasticInOut:create(cc.JumpTo:create(0.7, {x = 100, y = 10}, 25, 3), 0.4)))
        add(cc.Repeat:create(cc.EaseBackOut:create(cc.ScaleBy:create(0.3, 1.5, 0.5)), 4))
        add(cc.RepeatForever:create(cc.EaseCircleActionInOut:create(cc.SkewBy:create(0.25, 10, -5))))
        add(cc.Repeat:create(cc.EaseSineIn:create(cc.TintTo:create(0.6, 255, 10, 200)), 2))
        add(cc.Speed:create(cc.Repeat:create(cc.EaseOut:create(cc.FadeTo:create(0.5, 20), 3), 2), 0.75))
        add(cc.RepeatForever:create(cc.Blink:create(0.5, 3)))
        local b = cc.EaseBezierAction:create(cc.MoveTo:create(1.2, {x = -50, y = 70})); b:setBezierParamer(0, 0.8, 0.2, 1)
        add(b)
        add(cc.Sequence:create(cc.Spawn:create({cc.MoveBy:create(0.3, {x = 5, y = 6}), cc.RotateBy:create(0.2, 45)}),
                               cc.EaseExponentialOut:create(cc.BezierBy:create(0.4, {{x = 1, y = 9}, {x = 8, y = 2}, {x = 3, y = 3}})),
                               cc.DelayTime:create(0.1), cc.Place:create({x = -4, y = 4}), cc.MoveTo:create(0.5, {x = 20, y = 20})))
        local n = cc.Node:create(); n:retain(); nodes[#nodes + 1] = n
        add(cc.TargetedAction:create(n, cc.EaseQuinticActionInOut:create(cc.RotateTo:create(1, {x = 10, y = 20, z = 30}))))
    )"),
              "");
    // The step is written into the script as text with six decimals, 0.016667, and not as the full
    // 1/60. Every action is stepped once before the next round begins, the order the C++ loop
    // keeps as well.
    ASSERT_EQ(run("for s = 1, " + std::to_string(steps) + " do for _, a in ipairs(acts) do a:step(" +
                  std::to_string(dt) + ") end end"),
              "");
    // std::to_string rounds: step with the same float in C++.
    float fdt = float(std::stod(std::to_string(dt)));

    std::vector<Node*> cppNodes;
    std::vector<Action*> cppActions;
    // Does what the Lua helper of the same name does, in the same way: one new node for each
    // action, both retained, and the action started at once.
    auto add = [&](Action* a) {
        Node* n = Node::create();
        n->retain();
        a->retain();
        cppNodes.push_back(n);
        cppActions.push_back(a);
        a->startWithTarget(n);
    };
    // From here on each call has to match the Lua script line by line, in its numbers as in its
    // order, because the nodes are compared by index. A tree added to one side needs its twin at
    // the same place on the other.
    add(Speed::create(RepeatForever::create(EaseInOut::create(MoveBy::create(0.5f, Vec2(40, -20)), 2.5f)), 1.5f));
    add(Repeat::create(EaseBounceOut::create(RotateBy::create(0.4f, 90, 30)), 3));
    add(RepeatForever::create(EaseElasticInOut::create(JumpTo::create(0.7f, Vec2(100, 10), 25, 3), 0.4f)));
    add(Repeat::create(EaseBackOut::create(ScaleBy::create(0.3f, 1.5f, 0.5f)), 4));
    add(RepeatForever::create(EaseCircleActionInOut::create(SkewBy::create(0.25f, 10, -5))));
    add(Repeat::create(EaseSineIn::create(TintTo::create(0.6f, 255, 10, 200)), 2));
    add(Speed::create(Repeat::create(EaseOut::create(FadeTo::create(0.5f, 20), 3), 2), 0.75f));
    add(RepeatForever::create(Blink::create(0.5f, 3)));
    EaseBezierAction* b = EaseBezierAction::create(MoveTo::create(1.2f, Vec2(-50, 70)));
    b->setBezierParamer(0, 0.8f, 0.2f, 1);
    add(b);
    // The Lua list names the points (1, 9), (8, 2), (3, 3) with the end last; the struct takes the
    // end first, so (3, 3) moves to the front.
    add(Sequence::create({Spawn::create({MoveBy::create(0.3f, Vec2(5, 6)), RotateBy::create(0.2f, 45)}),
                          EaseExponentialOut::create(BezierBy::create(0.4f, BezierConfig{Vec2(3, 3), Vec2(1, 9), Vec2(8, 2)})),
                          DelayTime::create(0.1f), Place::create(Vec2(-4, 4)), MoveTo::create(0.5f, Vec2(20, 20))}));
    Node* forced = Node::create();
    forced->retain();
    add(TargetedAction::create(forced, EaseQuinticActionInOut::create(RotateTo::create(1, Vec3(10, 20, 30)))));
    // At this point the holder of the last tree is the final element, so end() - 1 places the
    // forced node at index 10 and pushes the holder to 11. This also puts it among the nodes
    // released below.
    cppNodes.insert(cppNodes.end() - 1, forced); // Lua's order: the forced target before the last holder
    for (int s = 0; s < steps; ++s)
        for (Action* a : cppActions)
            a->step(fdt);

    lua_getglobal(L, "nodes");
    // Stops the test when the lists differ in length, since the loop below would then pair the
    // wrong nodes or read past the end of Lua's table.
    ASSERT_EQ(int(lua_objlen(L, -1)), int(cppNodes.size()));
    for (size_t i = 0; i < cppNodes.size(); ++i) {
        // Lua counts from 1. The index -1 means the nodes table only while it is on top, hence the
        // pop after each read; the pointer stays good because the script retained the node.
        lua_rawgeti(L, -1, int(i + 1));
        Node* ln = static_cast<Node*>(tolua_get_object(L, -1, nullptr));
        lua_pop(L, 1);
        ASSERT_NE(ln, nullptr);
        Node* cn = cppNodes[i];
        // The checks in the loop are the same for each node, so a failure needs the number to be
        // traced to its tree. The number is Lua's, one more than the index in cppNodes.
        SCOPED_TRACE("node " + std::to_string(i + 1));
        // The values are compared without a tolerance. That holds only while both sides go through
        // the same float operations in the same order, and so it also catches a binding that
        // rounds a number differently on its way in.
        EXPECT_EQ(ln->getPosition(), cn->getPosition());
        EXPECT_EQ(ln->getRotationSkewX(), cn->getRotationSkewX());
        EXPECT_EQ(ln->getRotationSkewY(), cn->getRotationSkewY());
        EXPECT_EQ(ln->getRotation3D(), cn->getRotation3D());
        EXPECT_EQ(ln->getScaleX(), cn->getScaleX());
        EXPECT_EQ(ln->getScaleY(), cn->getScaleY());
        EXPECT_EQ(ln->getSkewX(), cn->getSkewX());
        EXPECT_EQ(ln->getSkewY(), cn->getSkewY());
        EXPECT_EQ(ln->getOpacity(), cn->getOpacity());
        EXPECT_EQ(ln->getColor(), cn->getColor());
        EXPECT_EQ(ln->isVisible(), cn->isVisible());
    }
    lua_settop(L, 0);
    // The trees did move their nodes.
    EXPECT_NE(cppNodes[0]->getPosition(), Vec2::ZERO);
    // Without these checks two sides that both did nothing would agree. The indices count the
    // forced node: 1 is the repeated rotation, 5 the tint, 9 the sequence that ends at (20, 20),
    // and 10 the forced target, which turns while its holder is only the carrier of the action.
    EXPECT_NE(cppNodes[1]->getRotationSkewX(), 0.0f);
    EXPECT_NE(cppNodes[5]->getColor(), Color3B::WHITE);
    EXPECT_NE(cppNodes[9]->getPosition(), Vec2::ZERO);
    EXPECT_NE(cppNodes[10]->getRotation3D(), Vec3(0, 0, 0));
    // Gives back the references taken by add and the one taken for the forced node, which is in
    // this list as well.
    for (Node* n : cppNodes)
        n->release();
    for (Action* a : cppActions)
        a->release();
    // The Lua side does the same for its own retains. Both lists are globals, which is why a later
    // script can still reach them.
    ASSERT_EQ(run("for _, n in ipairs(nodes) do n:release() end for _, a in ipairs(acts) do a:release() end"), "");
}
