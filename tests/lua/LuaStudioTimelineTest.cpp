// The editor timelines from Lua: the keyframe classes, the timeline and the
// timeline action as registered, their texts, their values, a timeline built
// in Lua and played against the numpy reading of the same keyframes
// (tests/fixtures/studio/timeline/make_reference.py), event keyframes
// reaching Lua as their own class, and hostile calls on every function.
#include "LuaTestSupport.h"

#include "base/RapidJson.h"
#include "lua/LuaBinder.h"
#include "lua/bindings/studio/LuaStudioTypes.h"
#include "lua/tolua_fix.h"
#include "studio/timeline/ActionTimeline.h"
#include "studio/timeline/Frame.h"
#include "studio/timeline/Timeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <string>
#include <vector>

using namespace cc;

namespace {

// Drives the bound timeline classes from script chunks and checks the results from C++. A test
// builds its objects as Lua globals with `run`, reads them back as text with `eval`, and takes
// native pointers with `globalObject` where Lua offers no getter. Objects made by `create` live
// only until the autorelease pool is cleared, so a test that needs one longer retains it and lists
// it in the global table `tlKeep`. TearDown gives those references back, even when a failed
// assertion ended the test early.
class LuaTimelineTest : public corvid::test::LuaTest {
protected:
    void SetUp() override
    {
        // The base SetUp comes first, because the registration below needs the Lua state it
        // prepares.
        LuaTest::SetUp();
        cc::lua_module_register(L); // the optional modules, as at launch
    }
    void TearDown() override
    {
        // Must run before the base TearDown, while the Lua state can still execute a chunk.
        // `ipairs` stops at the first nil, so a test has to fill `tlKeep` from index 1 without
        // gaps, with one `retain` behind each entry.
        run("if tlKeep then for _, o in ipairs(tlKeep) do o:release() end end tlKeep = nil");
        LuaTest::TearDown();
    }

    // The frame-event callback of the action in the Lua global `name` calls
    // the Lua global function `handler` with the keyframe, pushed as the
    // binder pushes any keyframe. (Scripts set it with the hand-written
    // setter; this stands in for it.)
    void luaTimelineForwardEvents(const char* name, const char* handler)
    {
        auto* action = globalObject<ccs::timeline::ActionTimeline>(name);
        // A failed ASSERT here leaves only this helper and not the calling test, which then goes
        // on without a callback and fails later on its event lists.
        ASSERT_NE(action, nullptr);
        lua_getglobal(L, handler);
        ASSERT_TRUE(lua_isfunction(L, -1));
        // `lua_getglobal` left the handler on top of the stack, so `lua_gettop` is its absolute
        // index. The stack is emptied afterwards, which is fine only because callers keep nothing
        // on it between chunks.
        lua::ScriptFunction fn(toluafix_register_function(L, lua_gettop(L), 0));
        lua_settop(L, 0);
        // The lambda holds its own copy of `fn`, so the handler stays referenced until the
        // callback is replaced or cleared. The tests that use this helper call
        // `clearFrameEventCallFunc` at their end, while the Lua state still exists.
        action->setFrameEventCallFunc([fn](ccs::timeline::Frame* frame) { fn(frame); });
    }

    // Ends the frame: what only the current pool held is released.
    void luaTimelineDrain() { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

struct LuaTimelineClass {
    const char* type;
    const char* base;
    // Names are separated by exactly one space, because the test joins the declared rows the same
    // way and compares the whole string. A function that moves, is added or is renamed therefore
    // fails the comparison.
    const char* functions; // in their documented order
};

// What the two binding families must declare, in any order of classes but with a fixed order of
// functions in each. ccs.Frame has neither `new` nor `create`, so scripts get keyframes only
// through its kinds, and ccs.ActionTimelineData has `create` alone. ccs.TextureFrame lists a
// `setNode` of its own beside the one in ccs.Frame.
const LuaTimelineClass kLuaTimelineManifest[] = {
    {"ccs.Frame", "cc.Ref",
     "clone setNode setTimeline isEnterWhenPassed getFrameIndex apply isTween "
     "setFrameIndex setTween getTimeline getNode"},
    {"ccs.ScaleFrame", "ccs.Frame", "new setScaleY setScaleX getScaleY getScaleX setScale create"},
    {"ccs.InnerActionFrame", "ccs.Frame",
     "new getInnerActionType setStartFrameIndex setInnerActionType getStartFrameIndex create"},
    {"ccs.ColorFrame", "ccs.Frame", "new getAlpha getColor setAlpha setColor create"},
    {"ccs.SkewFrame", "ccs.Frame", "new getSkewY setSkewX setSkewY getSkewX create"},
    {"ccs.RotationSkewFrame", "ccs.SkewFrame", "new create"},
    {"ccs.VisibleFrame", "ccs.Frame", "new isVisible setVisible create"},
    {"ccs.PositionFrame", "ccs.Frame", "new getX getY setPosition setX setY getPosition create"},
    {"ccs.RotationFrame", "ccs.Frame", "new setRotation getRotation create"},
    {"ccs.EventFrame", "ccs.Frame", "new setEvent init getEvent create"},
    {"ccs.ZOrderFrame", "ccs.Frame", "new getZOrder setZOrder create"},
    {"ccs.AnchorPointFrame", "ccs.Frame", "new setAnchorPoint getAnchorPoint create"},
    {"ccs.TextureFrame", "ccs.Frame", "new getTextureName setNode setTextureName create"},
    {"ccs.ActionTimeline", "cc.Action",
     "new setFrameEventCallFunc addTimeline getCurrentFrame getStartFrame pause init removeTimeline "
     "setLastFrameCallFunc getTimelines resume getTimeSpeed getDuration gotoFrameAndPause isPlaying gotoFrameAndPlay "
     "clearFrameEventCallFunc getEndFrame setTimeSpeed clearLastFrameCallFunc setDuration setCurrentFrame create"},
    {"ccs.ActionTimelineData", "cc.Ref", "setActionTag getActionTag create"},
    {"ccs.Timeline", "cc.Ref",
     "new clone gotoFrame setNode getActionTimeline insertFrame setActionTag addFrame getFrames getActionTag getNode "
     "removeFrame setActionTimeline stepToFrame create"},
};

// Narrows the parsed double to float before the exact comparisons. A value such as 0.1 differs
// between the two types, so comparing a node's float with the raw double would fail on a correct
// result.
float luaTimelineF(const rapidjson::Value& v, unsigned i) { return float(v[i].GetDouble()); }

} // namespace

TEST_F(LuaTimelineTest, SixteenClassesWithTheirBasesAndFunctionsInOrder)
{
    // Keyed by the Lua type name, so the lookup below does not depend on the order in which the
    // families list their classes. A name declared twice would count once, with the later
    // declaration winning.
    std::map<std::string, lua::ClassDecl> declared;
    for (auto family : {studio_lua::frameClasses, studio_lua::timelineClasses})
        for (const lua::ClassDecl& d : family())
            declared[d.luaType] = d;
    // Equal sizes, together with finding each manifest entry below, make the two sets of names the
    // same. A class added to a binding family without a manifest entry is caught here and not in
    // the loop.
    EXPECT_EQ(declared.size(), std::size(kLuaTimelineManifest));
    for (const LuaTimelineClass& want : kLuaTimelineManifest) {
        auto it = declared.find(want.type);
        // ASSERT and not EXPECT, since the lines below dereference the iterator.
        ASSERT_NE(it, declared.end()) << want.type;
        EXPECT_STREQ(it->second.base, want.base) << want.type;
        std::string rows;
        for (size_t r = 0; r < it->second.rowCount; ++r)
            rows += (rows.empty() ? "" : " ") + std::string(it->second.rows[r].name);
        // Compares the declaration's rows, while `classIs` after it is asked about the same names
        // through the Lua fixture. A mismatch here alone points at the declaration tables.
        EXPECT_EQ(rows, want.functions) << want.type;
        EXPECT_TRUE(classIs(want.type, want.base, want.functions));
    }
    // Kinds answer their bases' functions; objects arrive as their kind.
    ASSERT_EQ(run(R"(
        local rs = ccs.RotationSkewFrame:create()
        rs:setSkewX(12.5)
        local t = ccs.Timeline:create()
        t:addFrame(rs)
        types = table.concat({tolua.type(rs), tolua.type(rs:clone()), tolua.type(rs:getTimeline()),
                              tolua.type(ccs.ActionTimeline:create()), tolua.type(ccs.ActionTimelineData:create(3)),
                              tolua.type(ccs.ZOrderFrame:new()), tolua.type(t:getFrames()[1])}, " ")
        skew = rs:getSkewX()
    )"),
              "");
    // The clone comes from a function that only ccs.Frame declares, and `getFrames` returns a list
    // of keyframes, yet both arrive as ccs.RotationSkewFrame. This shows that a push goes by the
    // object's own class and not by the type the function was declared with.
    EXPECT_EQ(eval("types"), "ccs.RotationSkewFrame ccs.RotationSkewFrame ccs.Timeline ccs.ActionTimeline "
                             "ccs.ActionTimelineData ccs.ZOrderFrame ccs.RotationSkewFrame");
    // `setSkewX` is reached through ccs.SkewFrame, the base of the object's class. 12.5 is exact
    // in a float, so it prints unchanged; 0.1 would come back with extra digits.
    EXPECT_EQ(eval("skew"), "12.5");
}

TEST_F(LuaTimelineTest, CountAndArgumentTexts)
{
    // Globals, because each case below runs as a chunk of its own. They are not retained and stay
    // alive only because this test never clears the autorelease pool.
    ASSERT_EQ(run("f = ccs.PositionFrame:create() t = ccs.Timeline:create() a = ccs.ActionTimeline:create() "
                  "c = ccs.ColorFrame:create() node = cc.Node:create()"),
              "");
    using corvid::test::countText;
    using corvid::test::invalidArgs;
    using corvid::test::kMethodCount;
    using corvid::test::kStaticCount;
    // In `countText` the first number is what the call passed and the second what the message asks
    // for, with the receiver left out of both. So `t:insertFrame(f)` gives 1 and 2. Constructors
    // report a method text under the class's own name, as in ccs.Timeline:Timeline, while `create`
    // reports the static text.
    struct Case {
        const char* code;
        std::string text;
    } cases[] = {
        {"f:getFrameIndex(1)", countText(kMethodCount, "ccs.Frame:getFrameIndex", 1, 0)},
        {"f:setFrameIndex()", countText(kMethodCount, "ccs.Frame:setFrameIndex", 0, 1)},
        {"f:setFrameIndex('x')", invalidArgs("lua_cc_studio_Frame_setFrameIndex")},
        {"f:setTween(1)", invalidArgs("lua_cc_studio_Frame_setTween")},
        {"f:setNode(t)", invalidArgs("lua_cc_studio_Frame_setNode")},
        {"f:setPosition('x')", invalidArgs("lua_cc_studio_PositionFrame_setPosition")},
        {"f:getPosition(1)", countText(kMethodCount, "ccs.PositionFrame:getPosition", 1, 0)},
        {"c:setColor(5)", invalidArgs("lua_cc_studio_ColorFrame_setColor")},
        {"c:setAlpha({})", invalidArgs("lua_cc_studio_ColorFrame_setAlpha")},
        // Receivers of another class, nil and plain values are refused.
        {"ccs.PositionFrame.getX(c)", invalidArgs("lua_cc_studio_PositionFrame_getX")},
        {"ccs.Frame.clone(nil)", invalidArgs("lua_cc_studio_Frame_clone")},
        {"ccs.Frame.clone(node)", invalidArgs("lua_cc_studio_Frame_clone")},
        {"ccs.Timeline.getFrames(5)", invalidArgs("lua_cc_studio_Timeline_getFrames")},
        // Constructors and creators.
        {"ccs.VisibleFrame:new(1)", countText(kMethodCount, "ccs.VisibleFrame:VisibleFrame", 1, 0)},
        {"ccs.Timeline:new(1)", countText(kMethodCount, "ccs.Timeline:Timeline", 1, 0)},
        {"ccs.ActionTimeline:new(1)", countText(kMethodCount, "ccs.ActionTimeline:ActionTimeline", 1, 0)},
        {"ccs.EventFrame:create(1)", countText(kStaticCount, "ccs.EventFrame:create", 1, 0)},
        {"ccs.ActionTimelineData:create()", countText(kStaticCount, "ccs.ActionTimelineData:create", 0, 1)},
        {"ccs.ActionTimelineData:create('x')", invalidArgs("lua_cc_studio_ActionTimelineData_create")},
        // Keyframes and timelines to add must be there.
        {"t:addFrame(nil)", invalidArgs("lua_cc_studio_Timeline_addFrame")},
        {"t:addFrame(node)", invalidArgs("lua_cc_studio_Timeline_addFrame")},
        {"t:insertFrame(nil, 0)", invalidArgs("lua_cc_studio_Timeline_insertFrame")},
        {"t:insertFrame(f, 'x')", invalidArgs("lua_cc_studio_Timeline_insertFrame")},
        {"t:insertFrame(f)", countText(kMethodCount, "ccs.Timeline:insertFrame", 1, 2)},
        {"t:gotoFrame()", countText(kMethodCount, "ccs.Timeline:gotoFrame", 0, 1)},
        {"a:addTimeline(nil)", invalidArgs("lua_cc_studio_ActionTimeline_addTimeline")},
        {"a:addTimeline(f)", invalidArgs("lua_cc_studio_ActionTimeline_addTimeline")},
        {"a:setTimeSpeed({})", invalidArgs("lua_cc_studio_ActionTimeline_setTimeSpeed")},
        // The four forms of gotoFrameAndPlay name 4 for every failure.
        {"a:gotoFrameAndPlay()", countText(kMethodCount, "ccs.ActionTimeline:gotoFrameAndPlay", 0, 4)},
        {"a:gotoFrameAndPlay(true)", countText(kMethodCount, "ccs.ActionTimeline:gotoFrameAndPlay", 1, 4)},
        {"a:gotoFrameAndPlay(0, 'x')", countText(kMethodCount, "ccs.ActionTimeline:gotoFrameAndPlay", 2, 4)},
        {"a:gotoFrameAndPlay(1, 2, 3, true, 5)", countText(kMethodCount, "ccs.ActionTimeline:gotoFrameAndPlay", 5, 4)},
        {"a:setLastFrameCallFunc()", countText(kMethodCount, "ccs.ActionTimeline:setLastFrameCallFunc", 0, 1)},
        {"a:setLastFrameCallFunc(1, 2)", countText(kMethodCount, "ccs.ActionTimeline:setLastFrameCallFunc", 2, 1)},
    };
    // EXPECT lets the remaining cases run after a mismatch, and the printed code tells which one
    // failed.
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.code), c.text) << c.code;
}

TEST_F(LuaTimelineTest, KeyframeValuesInitialValuesAndClones)
{
    // Collects the results in two strings, so that one comparison covers a whole group.
    // `table.concat` takes only strings and numbers, hence the `tostring` around booleans. The
    // quotes around the texture name would make an empty name visible.
    ASSERT_EQ(run(R"(
        local c = ccs.ColorFrame:create()
        c:setAlpha(300)
        c:setColor({r = 10, b = 30})
        local partial = c:getColor()
        local i = ccs.InnerActionFrame:new()
        i:setFrameIndex(12.9)
        i:setInnerActionType(2)
        i:setStartFrameIndex(-4)
        local s = ccs.ScaleFrame:new()
        local s1 = s:getScaleX() .. "," .. s:getScaleY()
        s:setScale(2)
        local p = ccs.PositionFrame:create()
        p:setPosition({x = 3.5, y = -7})
        p:setY(8.25)
        p:setFrameIndex(9)
        p:setTween(false)
        local copy = p:clone()
        local cp = copy:getPosition()
        local a = ccs.AnchorPointFrame:new()
        local ap = a:getAnchorPoint()
        local tex = ccs.TextureFrame:create()
        tex:setTextureName(17)
        local z = ccs.ZOrderFrame:create()
        z:setZOrder(-3.7)
        local v = ccs.VisibleFrame:new()
        local v1 = v:isVisible()
        v:setVisible(nil)
        local r = ccs.RotationFrame:create()
        r:setRotation(1e300)
        values = table.concat({c:getAlpha(), partial.r, partial.g, partial.b, i:getFrameIndex(), i:getInnerActionType(),
                               i:getStartFrameIndex(), s1, s:getScaleX(), s:getScaleY(), tolua.type(copy),
                               cp.x, cp.y, copy:getFrameIndex(), tostring(copy:isTween()), tostring(p:isTween()),
                               ap.x, ap.y, "'" .. tex:getTextureName() .. "'", z:getZOrder(), tostring(v1),
                               tostring(v:isVisible()), r:getRotation(), tostring(ccs.Frame.isTween(c))}, " ")
        -- Enter-when-passed: set by create and by init, not by new.
        local en, ec = ccs.EventFrame:new(), ccs.EventFrame:create()
        local before = en:isEnterWhenPassed()
        en:setEvent("go")
        local clone = ec:clone()
        en:init()
        events = table.concat({tostring(before), tostring(ec:isEnterWhenPassed()), tostring(en:isEnterWhenPassed()),
                               en:getEvent(), tolua.type(clone), tostring(clone:isEnterWhenPassed())}, " ")
    )"),
              "");
    // Alpha 300 wraps in eight bits to 300 - 256 = 44, and the green missing from the colour table
    // reads as 0. Fractions are cut toward zero, 12.9 to 12 and -3.7 to -3. The number 17 is
    // accepted as a texture name, nil as false for `setVisible`, and 1e300 overflows a float to
    // inf. The position clone carries 8.25 from the later `setY`, along with its frame index 9 and
    // its tween flag.
    EXPECT_EQ(eval("values"), "44 10 0 30 12 2 -4 1,1 2 2 ccs.PositionFrame 3.5 8.25 9 false false 0.5 0.5 '17' -3 "
                              "true false inf true");
    // The fourth word, `go`, was set before `init` ran, so `init` turns the flag on without
    // dropping the event name. The last word shows that a clone keeps the flag of the keyframe it
    // came from.
    EXPECT_EQ(eval("events"), "false true true go ccs.EventFrame true");
}

// Values reach the node only when a timeline enters or applies a keyframe;
// apply moves the node the given part of the way to the next keyframe.
TEST_F(LuaTimelineTest, ApplyAndGotoFrameMoveTheBoundNode)
{
    // The expected positions come from two keyframes eight frames apart, (10, 20) at 0 and (30,
    // -20) at 8. The x read right after `setNode` checks that binding a node does not move it.
    ASSERT_EQ(run(R"(
        node = cc.Node:create()
        local t = ccs.Timeline:create()
        local p0, p1 = ccs.PositionFrame:create(), ccs.PositionFrame:create()
        p0:setPosition({x = 10, y = 20})
        p1:setFrameIndex(8)
        p1:setPosition({x = 30, y = -20})
        t:addFrame(p0)
        t:addFrame(p1)
        t:setNode(node)
        local untouched = node:getPositionX()
        t:gotoFrame(2)
        local at2 = node:getPositionX() .. "," .. node:getPositionY()
        p0:apply(0.75)
        local applied = node:getPositionX() .. "," .. node:getPositionY()
        p1:apply(0.5) -- the last keyframe has nothing to tween toward
        t:gotoFrame(-1) -- a huge frame: the last keyframe holds
        result = table.concat({untouched, at2, applied, node:getPositionX() .. "," .. node:getPositionY(),
                               tolua.type(p0:getNode())}, " ")
    )"),
              "");
    // Frame 2 is a quarter of the way from 0 to 8: 10 + 20 * 0.25 = 15 and 20 - 40 * 0.25 = 10.
    // `apply(0.75)` gives 10 + 15 = 25 and 20 - 30 = -10, whatever frame the timeline stands on.
    // The final 30,-20 is the last keyframe, unchanged by its own `apply(0.5)`.
    EXPECT_EQ(eval("result"), "0 15,10 25,-10 30,-20 cc.Node");
}

TEST_F(LuaTimelineTest, TimelineListsOwnersAndNodes)
{
    // The timeline is retained because the test clears the pool twice further down. `kinds`
    // appends the list length after the type names, so an entry that `ipairs` did not reach would
    // show as a count that does not fit.
    ASSERT_EQ(run(R"(
        t = ccs.Timeline:new()
        t:retain()
        tlKeep = {t}
        local v, p, e = ccs.VisibleFrame:create(), ccs.PositionFrame:create(), ccs.EventFrame:create()
        t:addFrame(v)
        t:insertFrame(p, 0)
        t:insertFrame(e, 99) -- past the end: appended
        t:insertFrame(ccs.ScaleFrame:create(), -1) -- ignored
        local function kinds(list)
            local out = {}
            for i, o in ipairs(list) do out[i] = tolua.type(o) end
            return table.concat(out, ",") .. "#" .. #list
        end
        order = kinds(t:getFrames())
        owner = tostring(e:getTimeline() == t)
        t:removeFrame(v)
        t:removeFrame(nil)
        t:removeFrame(v)
        afterRemove = kinds(t:getFrames()) .. " " .. tostring(v:getTimeline())
        t:setActionTag(7)
        local copy = t:clone()
        cloned = kinds(copy:getFrames()) .. " " .. copy:getActionTag() .. " " .. tostring(copy:getFrames()[1] ~= p)
        -- The node last set, while the timeline holds it, also when no
        -- script holds it any more.
        local node = cc.Node:create()
        node:setTag(42)
        t:setNode(node)
        frameNode = tostring(p:getNode() == node)
    )"),
              "");
    // `p` was inserted at 0 and so moved in front of `v`, and `e` with index 99 went to the end.
    // The ScaleFrame given index -1 appears nowhere, and the call raised no error.
    EXPECT_EQ(eval("order"), "ccs.PositionFrame,ccs.VisibleFrame,ccs.EventFrame#3");
    EXPECT_EQ(eval("owner"), "true");
    // Removing nil, or the same keyframe a second time, changes nothing. The removed `v` is still
    // alive in the pool and answers nil for its timeline.
    EXPECT_EQ(eval("afterRemove"), "ccs.PositionFrame,ccs.EventFrame#2 nil");
    // The clone takes over the order of the keyframes and the action tag 7, but holds keyframes of
    // its own: its first is not `p`.
    EXPECT_EQ(eval("cloned"), "ccs.PositionFrame,ccs.EventFrame#2 7 true");
    EXPECT_EQ(eval("frameNode"), "true");
    // The Lua local that named the node is out of scope, so after this and the garbage collection
    // the timeline's reference is what keeps the node. Tag 42 proves that the same node comes
    // back.
    luaTimelineDrain();
    ASSERT_EQ(run("collectgarbage() kept = t:getNode()"), "");
    EXPECT_EQ(eval("tolua.type(kept) .. ' ' .. kept:getTag()"), "cc.Node 42");
    ASSERT_EQ(run("t:setNode(nil)"), "");
    EXPECT_EQ(eval("t:getNode()"), "nil");
    // Clearing the timeline's node also clears it on the keyframes it holds, not just on the
    // timeline.
    EXPECT_EQ(eval("t:getFrames()[1]:getNode()"), "nil");

    // Owners a script names without adding are not kept alive, and a
    // keyframe or timeline outliving its owner answers nil.
    ASSERT_EQ(run(R"(
        f = ccs.RotationFrame:create() f:retain() tlKeep[2] = f
        f:setTimeline(ccs.Timeline:create())
        t:setActionTimeline(ccs.ActionTimeline:create())
        named = tolua.type(f:getTimeline()) .. " " .. tolua.type(t:getActionTimeline())
    )"),
              "");
    EXPECT_EQ(eval("named"), "ccs.Timeline ccs.ActionTimeline");
    // Nothing retains the two owners named above, so clearing the pool destroys them, while `f`
    // and `t` survive through `tlKeep`. The getters must then answer nil and not a pointer to a
    // destroyed object.
    luaTimelineDrain();
    EXPECT_EQ(eval("tostring(f:getTimeline()) .. ' ' .. tostring(t:getActionTimeline())"), "nil nil");
    // Unsetting an owner that is already gone, then moving a timeline that has neither node nor
    // action, has to pass without an error.
    ASSERT_EQ(run("f:setTimeline(nil) t:setActionTimeline(nil) t:stepToFrame(3) t:gotoFrame(0)"), "");

    ASSERT_EQ(run("d = ccs.ActionTimelineData:create(5) d:setActionTag(-2.5)"), "");
    EXPECT_EQ(eval("d:getActionTag()"), "-2");
}

TEST_F(LuaTimelineTest, PlayFormsClockAndCallbacks)
{
    ASSERT_EQ(run(R"(
        a = ccs.ActionTimeline:create()
        a:retain()
        tlKeep = {a}
        a:setDuration(30)
        tl = ccs.Timeline:create()
        tl:addFrame(ccs.VisibleFrame:create())
        a:addTimeline(tl)
        a:addTimeline(tl)
        timelines = #a:getTimelines() .. " " .. tolua.type(a:getTimelines()[1]) .. " " ..
                    tostring(tl:getActionTimeline() == a) .. " " .. tostring(a:init())
    )"),
              "");
    // Adding the same timeline twice leaves one entry, and adding it makes the action its owner.
    EXPECT_EQ(eval("timelines"), "1 ccs.Timeline true true");
    auto* action = globalObject<ccs::timeline::ActionTimeline>("a");
    ASSERT_NE(action, nullptr);
    // Reads start, end, current frame and play state through Lua. The loop flag comes from the
    // native object, because the Lua class has no function for it.
    auto state = [&] {
        return eval("a:getStartFrame() .. ',' .. a:getEndFrame() .. ',' .. a:getCurrentFrame() .. ',' .. "
                    "tostring(a:isPlaying())") +
               (action->isLoop() ? " loop" : " once");
    };
    ASSERT_EQ(run("a:gotoFrameAndPlay(4)"), "");
    // With one number the end frame is the duration, the current frame is the start, and play
    // loops.
    EXPECT_EQ(state(), "4,30,4,true loop");
    ASSERT_EQ(run("a:gotoFrameAndPlay(5, false)"), "");
    EXPECT_EQ(state(), "5,30,5,true once");
    ASSERT_EQ(run("a:setDuration(40) a:gotoFrameAndPlay(6, nil)"), "");
    // An explicit nil selects the form with a loop flag and counts as false; leaving the argument
    // out would loop. The end is 40 because the duration is read at the time of the call.
    EXPECT_EQ(state(), "6,40,6,true once");
    ASSERT_EQ(run("a:gotoFrameAndPlay(2, 20, true)"), "");
    // Three arguments are start, end and loop; play begins at the start frame.
    EXPECT_EQ(state(), "2,20,2,true loop");
    ASSERT_EQ(run("a:gotoFrameAndPlay(1, 25, 9, false)"), "");
    // The third of four arguments is the current frame, so play can begin inside the range, here
    // at 9 between 1 and 25.
    EXPECT_EQ(state(), "1,25,9,true once");
    // setCurrentFrame holds only between the start and the end frame.
    ASSERT_EQ(run("a:setCurrentFrame(26) a:setCurrentFrame(0)"), "");
    // 26 lies past the end and 0 before the start, so both calls are ignored without an error. The
    // next check shows that the end frame 25 itself is accepted.
    EXPECT_EQ(state(), "1,25,9,true once");
    ASSERT_EQ(run("a:setCurrentFrame(25)"), "");
    EXPECT_EQ(state(), "1,25,25,true once");
    ASSERT_EQ(run("a:pause()"), "");
    EXPECT_EQ(eval("a:isPlaying()"), "false");
    ASSERT_EQ(run("a:resume() a:gotoFrameAndPause(3)"), "");
    // Start and current frame both become 3, while the end stays 25 from the earlier call. Play
    // stops although `resume` ran just before.
    EXPECT_EQ(state(), "3,25,3,false once");
    ASSERT_EQ(run("a:setTimeSpeed(0.5) a:setDuration(-12.7)"), "");
    EXPECT_EQ(eval("a:getTimeSpeed() .. ' ' .. a:getDuration()"), "0.5 -12");
    // Restores normal speed and a short duration, because the callback counts below depend on how
    // many steps a lap takes.
    ASSERT_EQ(run("a:setTimeSpeed(1) a:setDuration(3)"), "");

    // The generated setter clears the last-frame callback, whatever it is
    // given; clearLastFrameCallFunc too.
    int lastFrames = 0;
    action->setLastFrameCallFunc([&] { ++lastFrames; });
    // `gotoFrameAndPlay` sets up a three-frame loop, short enough for five steps of a sixtieth of
    // a second to reach the last frame once.
    ASSERT_EQ(run("root = cc.Node:create() root:retain() tlKeep[2] = root "
                  "root:runAction(a) a:gotoFrameAndPlay(0, 3, true)"),
              "");
    ASSERT_EQ(run("for i = 1, 5 do a:step(1 / 60) end"), "");
    EXPECT_EQ(lastFrames, 1);
    ASSERT_EQ(run("a:setLastFrameCallFunc(function() end) for i = 1, 5 do a:step(1 / 60) end"), "");
    // Another five steps pass the end of the loop again, so a count still at 1 means the native
    // callback is gone. The Lua function handed to the setter is not installed in its place.
    EXPECT_EQ(lastFrames, 1);
    action->setLastFrameCallFunc([&] { ++lastFrames; });
    ASSERT_EQ(run("a:clearLastFrameCallFunc() a:clearFrameEventCallFunc() for i = 1, 5 do a:step(1 / 60) end"), "");
    EXPECT_EQ(lastFrames, 1);
    ASSERT_EQ(run("a:removeTimeline(nil) a:removeTimeline(ccs.Timeline:create())"), "");
    // Removing nil, or a timeline that was never added, leaves the list as it was.
    EXPECT_EQ(eval("#a:getTimelines()"), "1");
    ASSERT_EQ(run("a:removeTimeline(tl)"), "");
    EXPECT_EQ(eval("#a:getTimelines() .. ' ' .. tostring(tl:getActionTimeline())"), "0 nil");
    // Takes the action off `root` before TearDown gives back the references to both.
    ASSERT_EQ(run("root:stopAllActions()"), "");
}

// A timeline built from Lua and stepped by exact deltas puts its nodes where
// the numpy reading of the same keyframes does (the keyframes of
// tests/fixtures/studio/timeline/walk.json); visibility follows the keyframe
// that holds at each stepped frame, and each event keyframe reaches Lua as
// ccs.EventFrame once per lap, at the first step that reaches it.
TEST_F(LuaTimelineTest, BuiltTimelinePlaysLikeTheNumpyReading)
{
    rapidjson::Document reference;
    ASSERT_TRUE(cc::parseJsonDocument(reference,
                                      corvid::test::readFile(corvid::test::fixture("studio/timeline/reference.json"))));
    const rapidjson::Value& steps = reference["steps"];
    // 110 steps cover two laps of the 48-frame action and part of a third, which the lap count at
    // the end relies on.
    ASSERT_EQ(steps.Size(), 110u);

    // No timeline here is given a node directly. Each carries an action tag, each node carries the
    // same tag in its ActionTimelineData, and running the action on `root` matches them through
    // the tree, down to `skewed` below `walker`. A key is {frame, tween, values...}, and `set`
    // writes the values. The keys must stay the ones the reference was computed from.
    ASSERT_EQ(run(R"(
        local function tagged(tag, parent)
            local node = cc.Node:create()
            node:setUserObject(ccs.ActionTimelineData:create(tag))
            if parent then parent:addChild(node) end
            return node
        end
        root = tagged(0)
        root:retain()
        tlKeep = {root}
        walker = tagged(1, root)
        tinted = tagged(2, root)
        skewed = tagged(3, walker)

        local function timeline(tag, kind, keys, set)
            local t = ccs.Timeline:create()
            t:setActionTag(tag)
            for _, k in ipairs(keys) do
                local f = ccs[kind]:create()
                f:setFrameIndex(k[1])
                f:setTween(k[2])
                set(f, k)
                t:addFrame(f)
            end
            return t
        end
        action = ccs.ActionTimeline:create()
        action:setDuration(48)
        action:addTimeline(timeline(1, "PositionFrame",
            {{0, true, 0, 0}, {12, true, 120.5, -30}, {20, false, 60, 10}, {36, true, -15.25, 80}, {48, true, 0, 0}},
            function(f, k) f:setPosition({x = k[3], y = k[4]}) end))
        action:addTimeline(timeline(1, "RotationFrame", {{0, true, 0}, {24, true, 270}, {40, false, 45}},
            function(f, k) f:setRotation(k[3]) end))
        action:addTimeline(timeline(2, "ScaleFrame", {{0, true, 1, 1}, {16, true, 2.5, 0.5}, {48, true, 1, 1}},
            function(f, k) f:setScaleX(k[3]) f:setScaleY(k[4]) end))
        action:addTimeline(timeline(2, "ColorFrame",
            {{0, true, 255, 255, 255, 255}, {24, true, 0, 10, 200, 77}, {36, false, 128, 255, 0, 0},
             {44, true, 255, 255, 255, 255}},
            function(f, k) f:setAlpha(k[3]) f:setColor({r = k[4], g = k[5], b = k[6]}) end))
        action:addTimeline(timeline(3, "RotationSkewFrame", {{0, true, 0, 0}, {30, true, 45, -45}},
            function(f, k) f:setSkewX(k[3]) f:setSkewY(k[4]) end))
        action:addTimeline(timeline(2, "VisibleFrame", {{0, true, true}, {10, true, false}, {31, true, true}},
            function(f, k) f:setVisible(k[3]) end))
        action:addTimeline(timeline(3, "EventFrame", {{7, false, "seven"}, {29, false, "twentynine"}},
            function(f, k) f:setEvent(k[3]) end))

        events = {}
        function onEvent(frame)
            events[#events + 1] = tolua.type(frame) .. ":" .. frame:getEvent() .. ":" .. tostring(frame:getNode() == skewed)
        end
        root:runAction(action)
        action:gotoFrameAndPlay(0)
        step = 1 / 60
    )"),
              "");
    // Installed after play has started at frame 0. No event is missed, as the first event keyframe
    // is at 7.
    luaTimelineForwardEvents("action", "onEvent");
    auto* walker = globalObject<Node>("walker");
    auto* tinted = globalObject<Node>("tinted");
    auto* skewed = globalObject<Node>("skewed");
    ASSERT_TRUE(walker && tinted && skewed);

    // These two tables repeat the VisibleFrame and EventFrame keys of the script above, since
    // visibility and events are not read from the reference. A change to one side needs the same
    // change to the other.
    const struct {
        int index;
        bool visible;
    } visibleKeys[] = {{0, true}, {10, false}, {31, true}};
    const struct {
        int index;
        const char* name;
    } eventKeys[] = {{7, "seven"}, {29, "twentynine"}};
    int laps = 0;
    int previous = 0;
    // One flag for each event key, set once the event is expected in the current lap. A step that
    // stays on the same frame then expects no second event.
    std::vector<bool> fired(std::size(eventKeys), false);
    for (rapidjson::SizeType i = 0; i < steps.Size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i + 1));
        // A fresh table for each step, so `events` holds just what this step raised. `onEvent`
        // looks the global up when it is called and therefore writes to the new table.
        ASSERT_EQ(run("events = {} action:step(step)"), "");
        const rapidjson::Value& step = steps[i];
        const int frame = step["frame"].GetInt();
        // ASSERT, because once the frame counter is off, the comparisons below would only repeat
        // that one error in many forms.
        ASSERT_EQ(eval("action:getCurrentFrame()"), std::to_string(frame));
        const rapidjson::Value& n1 = step["nodes"]["1"];
        const rapidjson::Value& n2 = step["nodes"]["2"];
        const rapidjson::Value& n3 = step["nodes"]["3"];
        // Exact equality and no tolerance: the tween has to give the same float as the reference.
        EXPECT_EQ(walker->getPositionX(), luaTimelineF(n1["PositionFrame"], 0));
        EXPECT_EQ(walker->getPositionY(), luaTimelineF(n1["PositionFrame"], 1));
        EXPECT_EQ(walker->getRotation(), luaTimelineF(n1["RotationFrame"], 0));
        EXPECT_EQ(tinted->getScaleX(), luaTimelineF(n2["ScaleFrame"], 0));
        EXPECT_EQ(tinted->getScaleY(), luaTimelineF(n2["ScaleFrame"], 1));
        // The colour array starts with alpha, followed by red, green and blue.
        const rapidjson::Value& argb = n2["ColorFrame"];
        EXPECT_EQ(tinted->getOpacity(), argb[0].GetInt());
        EXPECT_EQ(tinted->getColor(),
                  Color3B(uint8_t(argb[1].GetInt()), uint8_t(argb[2].GetInt()), uint8_t(argb[3].GetInt())));
        EXPECT_EQ(skewed->getRotationSkewX(), luaTimelineF(n3["RotationSkewFrame"], 0));
        EXPECT_EQ(skewed->getRotationSkewY(), luaTimelineF(n3["RotationSkewFrame"], 1));

        // The frame the step reached: the reference's, or the rest of the lap
        // when the step wrapped round to the start.
        const bool wrapped = frame < previous;
        // On a wrap the old lap ran to its end, so event keys not yet reached in it still count,
        // whatever their index. The flags are cleared only after `want` is built. Events of the
        // new lap are not expected in the same step, which holds while a wrap lands before the
        // first event key at 7.
        const int reached = wrapped ? INT_MAX : frame;
        std::vector<std::string> want;
        for (size_t e = 0; e < std::size(eventKeys); ++e) {
            // Reaching is enough: a step from frame 6 to 8 would expect `seven` at 8.
            if (!fired[e] && eventKeys[e].index <= reached) {
                fired[e] = true;
                want.push_back(std::string("ccs.EventFrame:") + eventKeys[e].name + ":true");
            }
        }
        if (wrapped) {
            std::fill(fired.begin(), fired.end(), false);
            ++laps;
        }
        std::string got = eval("table.concat(events, ' ')");
        std::string wanted;
        for (const std::string& w : want)
            wanted += (wanted.empty() ? "" : " ") + w;
        EXPECT_EQ(got, wanted);
        // The last key at or before the frame decides, so the keys must stay in ascending order.
        // Frames 10 to 30 are hidden and 31 is visible again; the tween flag plays no part.
        bool visible = visibleKeys[0].visible;
        for (const auto& k : visibleKeys)
            if (k.index <= frame)
                visible = k.visible;
        EXPECT_EQ(tinted->isVisible(), visible);
        previous = frame;
    }
    EXPECT_EQ(laps, 2);
    globalObject<ccs::timeline::ActionTimeline>("action")->clearFrameEventCallFunc();
    ASSERT_EQ(run("root:stopAllActions()"), "");
}

// An event keyframe made with `new` is entered only when a step lands on
// it; one made with `create` also when a step passes over it.
TEST_F(LuaTimelineTest, EventFramesFromNewAreNotEnteredWhenPassed)
{
    // `ccs.EventFrame[k[2]](ccs.EventFrame)` is the colon call with the constructor's name taken
    // from the table. The timeline has to belong to the action, because the events are delivered
    // through the action's callback.
    ASSERT_EQ(run(R"(
        action = ccs.ActionTimeline:create()
        action:retain()
        tlKeep = {action}
        t = ccs.Timeline:create()
        for _, k in ipairs({{0, "create", "start"}, {2, "create", "passed"}, {4, "new", "skipped"}, {6, "create", "landed"},
                            {9, "new", "later"}, {12, "create", "end"}}) do
            local e = ccs.EventFrame[k[2]](ccs.EventFrame)
            e:setFrameIndex(k[1])
            e:setEvent(k[3])
            t:addFrame(e)
        end
        action:addTimeline(t)
        got = {}
        function onEvent(frame) got[#got + 1] = frame:getEvent() end
    )"),
              "");
    luaTimelineForwardEvents("action", "onEvent");
    ASSERT_EQ(run("t:gotoFrame(0)"), "");
    EXPECT_EQ(eval("table.concat(got, ' ')"), "start");
    ASSERT_EQ(run("got = {} t:stepToFrame(8)"), "");
    // The step from 0 to 8 goes over 2 and 4 and ends on the keyframe at 6, which holds at 8.
    // `skipped` at 4 was made with `new` and is left out, while `passed` at 2 was made with
    // `create` and is entered on the way.
    EXPECT_EQ(eval("table.concat(got, ' ')"), "passed landed");
    ASSERT_EQ(run("got = {} t:stepToFrame(10)"), "");
    // Landing does not need an equal index: at frame 10 the keyframe at 9 is the last one reached,
    // so `later` arrives although it was made with `new`. The one at 12 is still ahead.
    EXPECT_EQ(eval("table.concat(got, ' ')"), "later");
    globalObject<ccs::timeline::ActionTimeline>("action")->clearFrameEventCallFunc();
}

// Keyframes and timelines removed while the action plays, from an event
// callback and between steps, and a node the scripts drop: every later call
// returns or raises, and play goes on with what is left.
TEST_F(LuaTimelineTest, RemovalsWhilePlayingAndNodesTheScriptsDrop)
{
    // The callback removes objects that the running step is working on. At e1, on frame 4, it
    // removes e1 itself, then e2 as the first of the rest, then the event timeline from the
    // action, and last the second position keyframe.
    ASSERT_EQ(run(R"(
        root = cc.Node:create()
        root:setUserObject(ccs.ActionTimelineData:create(1))
        root:retain()
        action = ccs.ActionTimeline:create()
        action:retain()
        tlKeep = {action}
        action:setDuration(20)
        moves = ccs.Timeline:create()
        moves:setActionTag(1)
        for i = 0, 4 do
            local p = ccs.PositionFrame:create()
            p:setFrameIndex(i * 5)
            p:setPosition({x = i * 10, y = 0})
            moves:addFrame(p)
        end
        events = ccs.Timeline:create()
        events:setActionTag(1)
        for i = 1, 3 do
            local e = ccs.EventFrame:create()
            e:setFrameIndex(i * 4)
            e:setEvent("e" .. i)
            events:addFrame(e)
        end
        action:addTimeline(moves)
        action:addTimeline(events)
        seen = {}
        function onEvent(frame)
            seen[#seen + 1] = frame:getEvent()
            -- The keyframe that is being entered, the next one and the
            -- timeline itself go.
            local tl = frame:getTimeline()
            if tl then
                tl:removeFrame(frame)
                local rest = tl:getFrames()
                if rest[1] then tl:removeFrame(rest[1]) end
                action:removeTimeline(tl)
            end
            moves:removeFrame(moves:getFrames()[2])
        end
        root:runAction(action)
        action:gotoFrameAndPlay(0)
    )"),
              "");
    luaTimelineForwardEvents("action", "onEvent");
    // `getFrames` hands out a Lua table of its own, so removing keyframes inside the `ipairs` loop
    // does not shorten the list being walked. The calls at the end go to an emptied timeline and
    // to one that no longer belongs to the action.
    ASSERT_EQ(run(R"(
        for i = 1, 30 do
            action:step(1 / 60)
            if i == 12 then
                -- Between steps: the current keyframe and then every keyframe.
                local frames = moves:getFrames()
                for _, f in ipairs(frames) do moves:removeFrame(f) end
            end
        end
        moves:gotoFrame(3) moves:stepToFrame(100) events:gotoFrame(5) events:stepToFrame(-3)
    )"),
              "");
    // e2 was removed and e3 lost its action before either was reached. The later direct calls on
    // `events` add nothing, as a timeline without an action has no callback to reach.
    EXPECT_EQ(eval("table.concat(seen, ' ')"), "e1");
    // `moves` was emptied after step 12, `events` keeps only e3, and the action is left with
    // `moves` alone.
    EXPECT_EQ(eval("#moves:getFrames() .. ' ' .. #events:getFrames() .. ' ' .. #action:getTimelines()"), "0 1 1");
    globalObject<ccs::timeline::ActionTimeline>("action")->clearFrameEventCallFunc();

    // The scripts stop the action and drop the node: the timeline keeps the
    // node it animates alive, and every call still finds it.
    ASSERT_EQ(run(R"(
        local p = ccs.PositionFrame:create()
        p:setFrameIndex(2)
        p:setPosition({x = 7, y = 7})
        moves:addFrame(p)
        moves:setNode(root)
        root:stopAllActions()
        root:release()
        root = nil
    )"),
              "");
    // Gives up the pool's hold on `root`, so the timeline is what keeps it alive. `moves` survives
    // through the retained action. `events` is held by nothing after this and must not be used
    // below.
    luaTimelineDrain();
    ASSERT_EQ(run(R"(
        collectgarbage()
        action:gotoFrameAndPlay(0, 20, 5, true)
        action:step(1 / 60)
        action:gotoFrameAndPause(3)
        moves:gotoFrame(4)
        moves:stepToFrame(9)
        held = moves:getNode()
    )"),
              "");
    // The single keyframe sits at frame 2 with x = 7, so frames 4 and 9 both show its value.
    EXPECT_EQ(eval("held:getPositionX()"), "7");
    // Lets go of the node, which the timeline would otherwise hold as long as it lives.
    ASSERT_EQ(run("moves:setNode(nil) held = nil"), "");
}

// Every function of the sixteen classes, called with hostile receivers and
// arguments (nil, wrong types, NaN, huge and negative numbers and indices,
// dead objects), raises a Lua error or returns; it never crashes.
TEST_F(LuaTimelineTest, HostileCallsOnEveryFunction)
{
    // The four `dead` objects are deliberately not retained, while `keep` retains the rest and
    // lists them in `live`. The list order matters to the script below, which picks entries by
    // index: 2 is the playing timeline, 3 and 4 are the two ScaleFrames, and the third from the
    // end is a second, empty timeline.
    ASSERT_EQ(run(R"(
        deadFrame = ccs.PositionFrame:create()
        deadTimeline = ccs.Timeline:create()
        deadAction = ccs.ActionTimeline:create()
        deadNode = cc.Node:create()
        live = {}
        local function keep(o) o:retain() live[#live + 1] = o return o end
        node = keep(cc.Node:create())
        node:setUserObject(ccs.ActionTimelineData:create(0))
        local kinds = {"ScaleFrame", "InnerActionFrame", "ColorFrame", "SkewFrame", "RotationSkewFrame", "VisibleFrame",
                       "PositionFrame", "RotationFrame", "EventFrame", "ZOrderFrame", "AnchorPointFrame", "TextureFrame"}
        timeline = keep(ccs.Timeline:create())
        for i, kind in ipairs(kinds) do
            local f = keep(ccs[kind]:create())
            f:setFrameIndex(i * 3)
            timeline:addFrame(f)
            keep(ccs[kind]:new())
        end
        timeline:setNode(node)
        playing = keep(ccs.ActionTimeline:create())
        playing:setDuration(40)
        playing:addTimeline(timeline)
        node:runAction(playing)
        playing:gotoFrameAndPlay(0)
        keep(ccs.Timeline:new())
        keep(ccs.ActionTimeline:new())
        keep(ccs.ActionTimelineData:create(2))
    )"),
              "");
    // Destroys the unretained objects while their Lua globals remain. The assertion after it makes
    // sure that they really are dead, as the calls below would otherwise test ordinary live
    // objects.
    luaTimelineDrain();
    ASSERT_EQ(eval("tolua.isnull(deadFrame) and tolua.isnull(deadTimeline) and tolua.isnull(deadAction) and "
                   "tolua.isnull(deadNode)"),
              "true");
    // Both lists carry an explicit `n`, because they start with nil and `#` is not reliable then.
    // Index n + 1 reads one more nil. `retain` and `release` are skipped since unmatched calls
    // would upset the counts behind `live`. The action steps on after each receiver, so damage
    // done by one call can surface in play.
    std::string error = run(R"(
        local skip = {release = true, retain = true}
        local values = {n = 25, nil, true, "text", "12", 0/0, 1e300, -1e300, 2^31, -2^53, -1, 1/0, {},
                        {x = 0/0, y = 1e300}, {r = 300, g = -1, b = 0/0}, print, deadFrame, deadTimeline, deadAction,
                        deadNode, live[2], live[3], live[4], live[#live - 2], playing, node}
        local receivers = {n = 7, nil, 5, "x", {}, deadFrame, deadTimeline, deadAction}
        for _, o in ipairs(live) do receivers.n = receivers.n + 1; receivers[receivers.n] = o end
        local classes = {"ccs.Frame", "ccs.ScaleFrame", "ccs.InnerActionFrame", "ccs.ColorFrame", "ccs.SkewFrame",
                         "ccs.RotationSkewFrame", "ccs.VisibleFrame", "ccs.PositionFrame", "ccs.RotationFrame",
                         "ccs.EventFrame", "ccs.ZOrderFrame", "ccs.AnchorPointFrame", "ccs.TextureFrame",
                         "ccs.ActionTimeline", "ccs.ActionTimelineData", "ccs.Timeline"}
        local calls = 0
        for _, typeName in ipairs(classes) do
            local mt = debug.getregistry()[typeName]
            for name, f in pairs(mt) do
                if type(f) == "function" and not name:find("^__") and not skip[name] then
                    for r = 1, receivers.n do
                        local self = receivers[r]
                        pcall(f, self)
                        for i = 1, values.n + 1 do
                            pcall(f, self, values[i])
                            for j = 1, values.n + 1, 4 do
                                pcall(f, self, values[i], values[j])
                                pcall(f, self, values[i], values[j], values[j])
                                pcall(f, self, values[i], values[j], values[i], values[j])
                                calls = calls + 3
                            end
                        end
                        -- Play on between the calls.
                        pcall(playing.step, playing, 1 / 60)
                    end
                end
            end
        end
        __calls = calls
    )");
    // Errors of the single calls end in `pcall`; text here would mean that the loop itself failed.
    EXPECT_EQ(error, "");
    // For one function and one receiver, 26 first values times 7 second values times 3 forms give
    // 546 counted calls. With 37 receivers that is 20202 per function, so the limit proves that
    // the loop found functions to call, not that it reached each one.
    EXPECT_GT(std::stoi(eval("__calls")), 100000);
    // These objects are listed in `live` and not in `tlKeep`, so TearDown does not release them.
    // The action is stopped first, while its node is still held.
    ASSERT_EQ(run("node:stopAllActions() for _, o in ipairs(live) do o:release() end"), "");
}
