// The UI action lists from Lua: the eight classes as declared and
// registered, their error texts, hostile calls on every function, keyframes
// built in Lua against the actions they give, and an animation of a UI file
// played and scrubbed from Lua against the same animation driven in C++.

#include "lua/LuaTestSupport.h"

#include "2d/actions/ActionInstant.h"
#include "base/AutoreleasePool.h"
#include "base/Scheduler.h"
#include "director/Director.h"
#include "lua/bindings/studio/LuaStudioTypes.h"
#include "studio/ActionManagerEx.h"
#include "studio/ActionObject.h"
#include "studio/GUIReader.h"
#include "support/GLTestContext.h"
#include "ui/UIHelper.h"
#include "ui/Widget.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using corvid::test::fixture;

// The functions of each class in their documented order ("new" first where
// the class has a constructor), with its registered base.
struct LuaActionListClass {
    const char* type;
    const char* base;
    const char* functions;
};

const LuaActionListClass kLuaActionListManifest[] = {
    {"ccs.ActionFrame", "cc.Ref",
     "new getAction getFrameType setFrameTime setEasingType getFrameTime getFrameIndex setFrameType setFrameIndex "
     "setEasingParameter getEasingType"},
    {"ccs.ActionRotationFrame", "ccs.ActionFrame", "new setRotation getAction getRotation"},
    {"ccs.ActionFadeFrame", "ccs.ActionFrame", "new getOpacity getAction setOpacity"},
    {"ccs.ActionTintFrame", "ccs.ActionFrame", "new getColor getAction setColor"},
    {"ccs.ActionMoveFrame", "ccs.ActionFrame", "new setPosition getAction getPosition"},
    {"ccs.ActionScaleFrame", "ccs.ActionFrame", "new setScaleY setScaleX getScaleY getScaleX getAction"},
    {"ccs.ActionObject", "cc.Ref",
     "new setCurrentTime pause setName setUnitTime getTotalTime getName stop play getCurrentTime removeActionNode "
     "getLoop addActionNode getUnitTime isPlaying updateToFrameByTime setLoop simulationActionUpdate"},
    {"ccs.ActionManagerEx", "cc.Ref", "playActionByName getActionByName releaseActions destroyInstance getInstance"},
};

// The state of the two animated widgets of the fixture file.
struct LuaActionListState {
    float x, y, sx, sy, rot, spin;
    int opacity, r, g, b;
};

bool operator==(const LuaActionListState& a, const LuaActionListState& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string luaActionListDescribe(const LuaActionListState& s)
{
    char text[256];
    std::snprintf(text, sizeof text, "pos (%g, %g) scale (%g, %g) rot %g spin %g opacity %d colour %d %d %d", s.x, s.y,
                  s.sx, s.sy, s.rot, s.spin, s.opacity, s.r, s.g, s.b);
    return text;
}

// Held by a callback: tells when the callback's function is destroyed.
struct LuaActionListProbe {
    static inline bool destroyed = false;
    ~LuaActionListProbe() { destroyed = true; }
};

class LuaActionListTest : public corvid::test::LuaTest {
protected:
    void SetUp() override
    {
        gl = std::make_unique<corvid::test::GLTestContext>();
        ASSERT_TRUE(gl->ok());
        ccs::ActionManagerEx::destroyInstance();
        LuaTest::SetUp();
        cc::lua_module_register(L); // the optional modules, as at launch
        cc::Director::getInstance()->setWinSize(cc::Size(64, 48));
    }
    void TearDown() override
    {
        run("if keep then for _, o in ipairs(keep) do o:release() end end keep = nil");
        ccs::ActionManagerEx::destroyInstance();
        ccs::GUIReader::destroyInstance();
        for (cc::ui::Widget* root : roots) {
            root->onExit();
            root->release();
        }
        roots.clear();
        LuaTest::TearDown();
        gl.reset();
    }

    // Reads the fixture UI file (its animations are filed as "anim.json")
    // and puts its tree on stage.
    cc::ui::Widget* loadUi()
    {
        cc::ui::Widget* root
            = ccs::GUIReader::getInstance()->widgetFromJsonFile(fixture("studio/uiaction/anim.json").c_str());
        if (!root)
            return nullptr;
        root->retain();
        root->onEnter();
        roots.push_back(root);
        return root;
    }

    // Frames as the director runs them: the scheduler, then the pool.
    static void step(float dt, int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            cc::Director::getInstance()->getScheduler()->update(dt);
            cc::PoolManager::getInstance()->getCurrentPool()->clear();
        }
    }

    static LuaActionListState stateOf(cc::ui::Widget* root)
    {
        cc::ui::Widget* mover = cc::ui::Helper::seekActionWidgetByActionTag(root, 7);
        cc::ui::Widget* spinner = cc::ui::Helper::seekActionWidgetByActionTag(root, 8);
        return LuaActionListState{mover->getPositionX(), mover->getPositionY(), mover->getScaleX(),
                                  mover->getScaleY(),    mover->getRotation(),  spinner->getRotation(),
                                  mover->getOpacity(),   mover->getColor().r,   mover->getColor().g,
                                  mover->getColor().b};
    }

    std::unique_ptr<corvid::test::GLTestContext> gl;
    std::vector<cc::ui::Widget*> roots;
};

} // namespace

// The declarations give every row in its documented order; the registered
// classes have their bases and exactly those functions.
TEST_F(LuaActionListTest, ClassesRowsAndBases)
{
    std::vector<cc::lua::ClassDecl> decls = cc::studio_lua::actionListClasses();
    ASSERT_EQ(decls.size(), std::size(kLuaActionListManifest));
    for (const LuaActionListClass& c : kLuaActionListManifest) {
        SCOPED_TRACE(c.type);
        const cc::lua::ClassDecl* decl = nullptr;
        for (const cc::lua::ClassDecl& d : decls)
            decl = std::strcmp(d.luaType, c.type) == 0 ? &d : decl;
        ASSERT_NE(decl, nullptr);
        EXPECT_STREQ(decl->base, c.base);
        std::string rows;
        for (size_t i = 0; i < decl->rowCount; ++i)
            rows += (i ? " " : "") + std::string(decl->rows[i].name);
        EXPECT_EQ(rows, c.functions);
        EXPECT_TRUE(classIs(c.type, c.base, c.functions));
    }
    // Objects arrive as their own classes, whatever the binding declares.
    EXPECT_EQ(eval("ccs.ActionManagerEx.new"), "nil");
    EXPECT_EQ(eval("tolua.type(ccs.ActionManagerEx:getInstance())"), "ccs.ActionManagerEx");
    EXPECT_EQ(eval("tolua.type(ccs.ActionTintFrame:new())"), "ccs.ActionTintFrame");
    EXPECT_EQ(eval("tolua.type(ccs.ActionObject:new())"), "ccs.ActionObject");
}

TEST_F(LuaActionListTest, ErrorTexts)
{
    ASSERT_EQ(run("keep = {} f = ccs.ActionFrame:new() m = ccs.ActionMoveFrame:new() r = ccs.ActionRotationFrame:new() "
                  "t = ccs.ActionTintFrame:new() o = ccs.ActionObject:new() mgr = ccs.ActionManagerEx:getInstance() "
                  "for _, x in ipairs({f, m, r, t, o}) do x:retain() keep[#keep + 1] = x end f:setFrameTime(0.5)"),
              "");
    using corvid::test::countText;
    using corvid::test::invalidArgs;
    using corvid::test::kMethodCount;
    using corvid::test::kStaticCount;
    const struct {
        const char* code;
        std::string text;
    } cases[] = {
        {"f:setFrameTime(1, 2)", countText(kMethodCount, "ccs.ActionFrame:setFrameTime", 2, 1)},
        {"f:setFrameTime('x')", invalidArgs("lua_cc_studio_ActionFrame_setFrameTime")},
        {"f:getFrameIndex(1)", countText(kMethodCount, "ccs.ActionFrame:getFrameIndex", 1, 0)},
        {"f:setEasingParameter(3)", invalidArgs("lua_cc_studio_ActionFrame_setEasingParameter")},
        {"m:setFrameIndex({})", invalidArgs("lua_cc_studio_ActionFrame_setFrameIndex")},
        // The two-form getAction: a failed conversion is a count error.
        {"f:getAction('x')", countText(kMethodCount, "ccs.ActionFrame:getAction", 1, 1)},
        {"f:getAction()", countText(kMethodCount, "ccs.ActionFrame:getAction", 0, 1)},
        {"r:getAction(1, {})", countText(kMethodCount, "ccs.ActionRotationFrame:getAction", 2, 1)},
        {"r:getAction(1, o)", countText(kMethodCount, "ccs.ActionRotationFrame:getAction", 2, 1)},
        // The move frame's own getAction takes the duration only.
        {"m:getAction(1, r)", countText(kMethodCount, "ccs.ActionMoveFrame:getAction", 2, 1)},
        {"m:getAction('x')", invalidArgs("lua_cc_studio_ActionMoveFrame_getAction")},
        {"m:setPosition('x')", invalidArgs("lua_cc_studio_ActionMoveFrame_setPosition")},
        {"t:setColor(5)", invalidArgs("lua_cc_studio_ActionTintFrame_setColor")},
        {"ccs.ActionFadeFrame:new():setOpacity('x')", invalidArgs("lua_cc_studio_ActionFadeFrame_setOpacity")},
        {"ccs.ActionScaleFrame:new():setScaleX()", countText(kMethodCount, "ccs.ActionScaleFrame:setScaleX", 0, 1)},
        {"ccs.ActionFrame:new(1)", countText(kMethodCount, "ccs.ActionFrame:new", 1, 0)},
        {"o:play(1, 2)", countText(kMethodCount, "ccs.ActionObject:play", 2, 0)},
        {"o:play(5)", countText(kMethodCount, "ccs.ActionObject:play", 1, 0)},
        {"o:addActionNode(cc.Node:create())", invalidArgs("lua_cc_studio_ActionObject_addActionNode")},
        {"o:removeActionNode(o)", invalidArgs("lua_cc_studio_ActionObject_removeActionNode")},
        {"o:addActionNode()", countText(kMethodCount, "ccs.ActionObject:addActionNode", 0, 1)},
        {"o:setLoop(1)", invalidArgs("lua_cc_studio_ActionObject_setLoop")},
        {"o:setName({})", invalidArgs("lua_cc_studio_ActionObject_setName")},
        {"o:updateToFrameByTime()", countText(kMethodCount, "ccs.ActionObject:updateToFrameByTime", 0, 1)},
        {"o:simulationActionUpdate('x')", invalidArgs("lua_cc_studio_ActionObject_simulationActionUpdate")},
        {"mgr:getActionByName('a')", countText(kMethodCount, "ccs.ActionManagerEx:getActionByName", 1, 2)},
        {"mgr:getActionByName('a', {})", invalidArgs("lua_cc_studio_ActionManagerEx_getActionByName")},
        {"mgr:playActionByName('a')", countText(kMethodCount, "ccs.ActionManagerEx:playActionByName", 1, 2)},
        {"mgr:playActionByName('a', 'b', 5)", countText(kMethodCount, "ccs.ActionManagerEx:playActionByName", 3, 2)},
        {"mgr:playActionByName('a', {})", countText(kMethodCount, "ccs.ActionManagerEx:playActionByName", 2, 2)},
        {"ccs.ActionManagerEx:getInstance(1)", countText(kStaticCount, "ccs.ActionManagerEx:getInstance", 1, 0)},
        {"ccs.ActionManagerEx.destroyInstance()",
         "ccs.ActionManagerEx:destroyInstance must be called with a colon, not a dot"},
        // Receivers of another class, nil and plain values are refused.
        {"ccs.ActionFrame.setFrameTime(o, 1)", invalidArgs("lua_cc_studio_ActionFrame_setFrameTime")},
        {"ccs.ActionMoveFrame.setPosition(f, {x = 1, y = 2})",
         invalidArgs("lua_cc_studio_ActionMoveFrame_setPosition")},
        {"ccs.ActionObject.play(nil)", invalidArgs("lua_cc_studio_ActionObject_play")},
        {"ccs.ActionManagerEx.releaseActions(5)", invalidArgs("lua_cc_studio_ActionManagerEx_releaseActions")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(c.code), c.text) << c.code;
    // A refused call changes nothing.
    EXPECT_EQ(eval("f:getFrameTime()"), "0.5");
}

// Keyframes made in Lua give the actions their values say, under their own
// Lua classes, eased as their easing types say.
TEST_F(LuaActionListTest, KeyframesBuiltInLuaGiveTheirActions)
{
    ASSERT_EQ(run(R"(
        function shown(action, node, t)
            action:startWithTarget(node)
            action:update(t)
            return node
        end
        local m = ccs.ActionMoveFrame:new()
        m:setPosition({x = 30, y = -20})
        local p = m:getPosition()
        movePos = p.x .. " " .. p.y
        local move = m:getAction(2)
        moveType = tolua.type(move) .. " " .. move:getDuration()
        local n = cc.Node:create()
        n:setPosition(10, 10)
        shown(move, n, 0.5)
        moved = n:getPositionX() .. " " .. n:getPositionY()
        m:setEasingType(5)
        easedType = tolua.type(m:getAction(1))
        m:setEasingType(-1)
        m:setEasingParameter({0.5})
        shortBezier = tolua.type(m:getAction(1))
        m:setEasingParameter({0, "skipped", 0.2, 0.8, 1})
        bezier = tolua.type(m:getAction(1))

        local s = ccs.ActionScaleFrame:new()
        s:setScaleX(2) s:setScaleY(0.5)
        local sn = shown(s:getAction(1), cc.Node:create(), 1)
        scaled = tolua.type(s:getAction(1)) .. " " .. s:getScaleX() .. " " .. s:getScaleY() .. " " ..
                 sn:getScaleX() .. " " .. sn:getScaleY()

        local r = ccs.ActionRotationFrame:new() r:setRotation(90)
        local src = ccs.ActionRotationFrame:new() src:setRotation(30)
        local rn = cc.Node:create() rn:setRotation(10)
        local by = r:getAction(1, src)
        shown(by, rn, 1)
        rotated = tolua.type(r:getAction(1)) .. " " .. tolua.type(by) .. " " .. rn:getRotation() .. " " ..
                  tolua.type(r:getAction(1, nil)) .. " " .. tolua.type(r:getAction(1, ccs.ActionMoveFrame:new()))

        local fd = ccs.ActionFadeFrame:new() fd:setOpacity(300)
        local fn = shown(fd:getAction(1), cc.Sprite:create(), 1)
        faded = tolua.type(fd:getAction(1)) .. " " .. fd:getOpacity() .. " " .. fn:getOpacity()

        local t = ccs.ActionTintFrame:new() t:setColor({r = 10, g = 200, b = 40})
        local c = t:getColor()
        local tn = shown(t:getAction(1), cc.Sprite:create(), 1)
        local tc = tn:getColor()
        tinted = tolua.type(t:getAction(1)) .. " " .. c.r .. " " .. c.g .. " " .. c.b .. " " .. tc.r .. " " .. tc.g ..
                 " " .. tc.b

        local f = ccs.ActionFrame:new()
        plain = tostring(f:getAction(1)) .. " " .. tostring(f:getAction(1, m))
        f:setFrameIndex(12) f:setFrameTime(0.25) f:setFrameType(3) f:setEasingType(7)
        plainFields = f:getFrameIndex() .. " " .. f:getFrameTime() .. " " .. f:getFrameType() .. " " .. f:getEasingType()
        types = m:getFrameType() .. s:getFrameType() .. r:getFrameType() .. t:getFrameType() .. fd:getFrameType()
    )"),
              "");
    EXPECT_EQ(eval("movePos"), "30 -20");
    EXPECT_EQ(eval("moveType"), "cc.MoveTo 2");
    EXPECT_EQ(eval("moved"), "20 -5");
    EXPECT_EQ(eval("easedType"), "cc.EaseQuadraticActionOut");
    // A Bezier ease needs four parameters; with fewer the action stays plain.
    EXPECT_EQ(eval("shortBezier"), "cc.MoveTo");
    EXPECT_EQ(eval("bezier"), "cc.EaseBezierAction");
    EXPECT_EQ(eval("scaled"), "cc.ScaleTo 2 0.5 2 0.5");
    // From a source keyframe the rotation turns by the difference.
    EXPECT_EQ(eval("rotated"), "cc.RotateTo cc.RotateBy 70 cc.RotateTo cc.RotateTo");
    // The opacity is kept as given; the fade goes to its low byte.
    EXPECT_EQ(eval("faded"), "cc.FadeTo 300 44");
    EXPECT_EQ(eval("tinted"), "cc.TintTo 10 200 40 10 200 40");
    EXPECT_EQ(eval("plain"), "nil nil");
    EXPECT_EQ(eval("plainFields"), "12 0.25 3 7");
    EXPECT_EQ(eval("types"), "01234");
}

// Objects made with new live until the frame ends unless retained; a stale
// one is an error, not a crash.
TEST_F(LuaActionListTest, ConstructedObjectsLastOneFrame)
{
    ASSERT_EQ(run("keep = {} loose = ccs.ActionMoveFrame:new() kept = ccs.ActionFadeFrame:new() kept:retain() keep[1] "
                  "= kept kept:setOpacity(9) looseObject = ccs.ActionObject:new() looseObject:play()"),
              "");
    step(0.1f);
    EXPECT_EQ(errorOf("loose:getPosition()"), "invalid 'self' in function 'lua_cc_studio_ActionMoveFrame_getPosition' (the object is dead: its last reference was released)");
    EXPECT_EQ(errorOf("looseObject:isPlaying()"), "invalid 'self' in function 'lua_cc_studio_ActionObject_isPlaying' (the object is dead: its last reference was released)");
    EXPECT_EQ(eval("kept:getOpacity()"), "9");
    // The released object left the scheduler: frames go on.
    step(0.1f);
}

// An action object made in Lua: its fields, nil action nodes, and a play
// without nodes that ends (calling back once) at its first check.
TEST_F(LuaActionListTest, ActionObjectFromLua)
{
    ASSERT_EQ(run(R"(
        keep = {}
        o = ccs.ActionObject:new() o:retain() keep[1] = o
        o:setName("intro") o:setLoop(true) o:setUnitTime(0.25) o:setCurrentTime(1.5)
        o:addActionNode(nil) o:removeActionNode(nil)
        fields = o:getName() .. " " .. tostring(o:getLoop()) .. " " .. o:getUnitTime() .. " " .. o:getCurrentTime() ..
                 " " .. o:getTotalTime()
        o:setLoop(nil) o:setName(nil)
        cleared = "[" .. o:getName() .. "] " .. tostring(o:getLoop())
        o:setName(5)
        cleared = cleared .. " " .. o:getName()
        ended = 0
        o:play(cc.CallFunc:create(function() ended = ended + 1 end))
        playing = o:isPlaying()
        o:updateToFrameByTime(0.75)
        scrubbed = o:getCurrentTime()
    )"),
              "");
    EXPECT_EQ(eval("fields"), "intro true 0.25 1.5 0");
    EXPECT_EQ(eval("cleared"), "[] false 5");
    EXPECT_EQ(eval("playing"), "true");
    EXPECT_EQ(eval("scrubbed"), "0.75");
    // The per-frame check starts on the frame after the one that schedules it.
    step(0.1f);
    step(0.1f);
    EXPECT_EQ(eval("ended .. ' ' .. tostring(o:isPlaying())"), "1 false");
    step(0.1f, 3);
    EXPECT_EQ(eval("ended"), "1");
    // pause only clears the flag; a direct check calls back again.
    ASSERT_EQ(run("o:play() o:pause() paused = o:isPlaying() o:simulationActionUpdate(0.1)"), "");
    EXPECT_EQ(eval("paused"), "false");
    EXPECT_EQ(eval("ended"), "2");
}

// The fixture UI file's animation played from Lua and stepped by exact
// deltas moves, fades, tints and turns the widgets as the same animation
// played from C++; scrubbing from Lua shows the states C++ shows.
TEST_F(LuaActionListTest, UiFileAnimationFromLuaMatchesTheEngineRun)
{
    const float dt = 1.0f / 30.0f;
    const int steps = 100;
    const float scrubTimes[] = {0.0f, 0.35f, 1.0f, 1.6f, 2.05f, 2.9f, 3.0f, 5.0f};

    // The engine's run.
    std::vector<LuaActionListState> expected;
    std::vector<LuaActionListState> expectedScrub;
    int engineEnds = 0;
    {
        cc::ui::Widget* root = loadUi();
        ASSERT_NE(root, nullptr);
        ccs::ActionManagerEx* manager = ccs::ActionManagerEx::getInstance();
        ASSERT_NE(manager->playActionByName("anim.json", "walk", cc::CallFunc::create([&] { ++engineEnds; })), nullptr);
        for (int i = 0; i < steps; ++i) {
            step(dt);
            expected.push_back(stateOf(root));
        }
        ccs::ActionObject* walk = manager->getActionByName("anim.json", "walk");
        for (float t : scrubTimes) {
            walk->updateToFrameByTime(t);
            expectedScrub.push_back(stateOf(root));
        }
        ccs::ActionManagerEx::destroyInstance();
    }
    ASSERT_EQ(engineEnds, 1);
    // Not a still picture: the widgets moved.
    EXPECT_FALSE(expected.front() == expected.back());

    // The same from Lua, on a fresh tree.
    cc::ui::Widget* root = loadUi();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(run(R"(
        ends = 0
        mgr = ccs.ActionManagerEx:getInstance()
        walk = mgr:playActionByName("anim.json", "walk", cc.CallFunc:create(function() ends = ends + 1 end))
        walkType = tolua.type(walk)
        total = walk:getTotalTime()
        sameObject = walk == mgr:getActionByName("ui/anim.json", "walk")
    )"),
              "");
    EXPECT_EQ(eval("walkType"), "ccs.ActionObject");
    EXPECT_EQ(eval("total"), "3");
    EXPECT_EQ(eval("sameObject"), "true");
    EXPECT_EQ(eval("walk:isPlaying()"), "true");
    for (int i = 0; i < steps; ++i) {
        step(dt);
        const LuaActionListState s = stateOf(root);
        ASSERT_TRUE(s == expected[i]) << "step " << i << ": " << luaActionListDescribe(s) << " instead of "
                                      << luaActionListDescribe(expected[i]);
    }
    EXPECT_EQ(eval("ends"), "1");
    EXPECT_EQ(eval("walk:isPlaying()"), "false");
    for (size_t i = 0; i < std::size(scrubTimes); ++i) {
        ASSERT_EQ(run("walk:updateToFrameByTime(" + std::to_string(scrubTimes[i]) + ")"), "");
        const LuaActionListState s = stateOf(root);
        EXPECT_TRUE(s == expectedScrub[i]) << "t " << scrubTimes[i] << ": " << luaActionListDescribe(s)
                                           << " instead of " << luaActionListDescribe(expectedScrub[i]);
    }

    // Names that are not loaded give nil and play nothing.
    ASSERT_EQ(run("walk:stop() missing = tostring(mgr:playActionByName('anim.json', 'run')) .. ' ' .. "
                  "tostring(mgr:playActionByName('other.json', 'walk', nil)) .. ' ' .. "
                  "tostring(mgr:getActionByName(nil, 'walk'))"),
              "");
    EXPECT_EQ(eval("missing"), "nil nil nil");
    EXPECT_EQ(eval("walk:isPlaying()"), "false");
    const LuaActionListState still = stateOf(root);
    step(dt);
    EXPECT_TRUE(stateOf(root) == still);

    // Released, the file's animations are gone: a held Lua value is stale.
    ASSERT_EQ(run("mgr:releaseActions() gone = tostring(mgr:getActionByName('anim.json', 'walk'))"), "");
    EXPECT_EQ(eval("gone"), "nil");
    EXPECT_EQ(errorOf("walk:play()"), "invalid 'self' in function 'lua_cc_studio_ActionObject_play' (the object is dead: its last reference was released)");
}

// The end callback may replace itself (play again with another one): the
// running callback stays alive until it has returned.
TEST_F(LuaActionListTest, EndCallbackReplacingItselfStaysAliveWhileItRuns)
{
    ASSERT_NE(loadUi(), nullptr);
    LuaActionListProbe::destroyed = false;
    bool aliveAfterReplacing = false;
    int runs = 0;
    auto probe = std::make_shared<LuaActionListProbe>();
    cc::CallFunc* first = cc::CallFunc::create([this, probe, &aliveAfterReplacing, &runs] {
        ++runs;
        // The script restarts the animation with a new callback.
        run("pulse:play(cc.CallFunc:create(function() second = (second or 0) + 1 end))");
        aliveAfterReplacing = !LuaActionListProbe::destroyed;
    });
    probe.reset();
    ASSERT_EQ(run("pulse = ccs.ActionManagerEx:getInstance():getActionByName('anim.json', 'pulse')"), "");
    lua_getglobal(L, "pulse");
    ASSERT_NE(tolua_get_object(L, -1, nullptr), nullptr);
    lua_settop(L, 0);
    // The C++ callback reaches Lua as a call action and is handed back.
    stack->pushObject(first, "cc.CallFunc");
    lua_setglobal(L, "firstCall");
    ASSERT_EQ(run("pulse:play(firstCall) firstCall = nil"), "");
    for (int i = 0; i < 10 && runs == 0; ++i)
        step(0.0625f);
    ASSERT_EQ(runs, 1);
    EXPECT_TRUE(aliveAfterReplacing);
    EXPECT_TRUE(LuaActionListProbe::destroyed);
    for (int i = 0; i < 10 && eval("second") == "nil"; ++i)
        step(0.0625f);
    EXPECT_EQ(eval("second"), "1");
    EXPECT_EQ(runs, 1);
}

// Every function called with hostile arguments and receivers: a Lua error
// or a return, never a crash; a receiver that is not a live object of the
// class is always an error.
TEST_F(LuaActionListTest, HostileCallsOnEveryFunction)
{
    ASSERT_NE(loadUi(), nullptr);
    std::string classes = "classes = {";
    for (const LuaActionListClass& c : kLuaActionListManifest) {
        classes += "{'" + std::string(c.type).substr(4) + "', {";
        for (const std::string& f : corvid::test::sortedWords(c.functions))
            classes += "'" + f + "', ";
        classes += "}}, ";
    }
    ASSERT_EQ(run(classes + "}"), "");
    ASSERT_EQ(run(R"(
        statics = {new = true, getInstance = true, destroyInstance = true}
        keep = {}
        mgr = ccs.ActionManagerEx:getInstance()
        walk = mgr:getActionByName("anim.json", "walk")
        live = {
            ActionFrame = ccs.ActionFrame:new(), ActionRotationFrame = ccs.ActionRotationFrame:new(),
            ActionFadeFrame = ccs.ActionFadeFrame:new(), ActionTintFrame = ccs.ActionTintFrame:new(),
            ActionMoveFrame = ccs.ActionMoveFrame:new(), ActionScaleFrame = ccs.ActionScaleFrame:new(),
            ActionObject = walk, ActionManagerEx = mgr,
        }
        for k, o in pairs(live) do if k ~= "ActionManagerEx" then o:retain() keep[#keep + 1] = o end end
        nan = 0 / 0
        argLists = {
            {}, {nil}, {nan}, {1e300}, {-1e300}, {-1}, {2147483648}, {"x"}, {{}}, {true}, {cc.Node:create()},
            {nan, nil}, {1, {}}, {nan, ccs.ActionRotationFrame:new()}, {"anim.json", "walk"},
            {"anim.json", "walk", nan}, {nil, nil, nil}, {{x = nan, y = 1e300}}, {{r = 1e9, g = -5, b = nan}},
            {{nan, "a", {}, 1e300}}, {1, 2, 3, 4},
        }
        stale = {}
        function hostile(alive)
            local calls, refusals = 0, 0
            for _, c in ipairs(classes) do
                local cls = ccs[c[1]]
                for _, name in ipairs(c[2]) do
                    local fn = cls[name]
                    if not statics[name] and fn then
                        local receivers = {nil, 5, "s", {}, cc.Node:create()}
                        receivers[6] = stale[c[1]]
                        for i = 1, 6 do
                            local r = receivers[i]
                            if i == 1 or r ~= nil then
                                calls = calls + 1
                                if not pcall(fn, r, 1) then refusals = refusals + 1 end
                            end
                        end
                        if alive and live[c[1]] then
                            for _, args in ipairs(argLists) do
                                pcall(fn, live[c[1]], unpack(args, 1, table.maxn(args)))
                            end
                        end
                    end
                end
            end
            return calls, refusals
        end
    )"),
              "");
    // Live objects first (the manager last: releaseActions empties it).
    ASSERT_EQ(run("liveCalls, refusals = hostile(true)"), "");
    EXPECT_EQ(eval("liveCalls == refusals and liveCalls > 200"), "true") << eval("liveCalls .. ' ' .. refusals");
    step(0.05f);
    // The walk (kept past the release) played over odd unit times.
    for (const char* unit : {"0 / 0", "-1", "0", "1e300", "1e-30"}) {
        ASSERT_EQ(run(std::string("walk:setUnitTime(") + unit + ") walk:play() walk:updateToFrameByTime(0.5)"), "")
            << unit;
        step(0.05f, 3);
    }
    ASSERT_EQ(run("walk:stop()"), "");

    // Stale receivers: frames after their frame ended, an action object
    // after the manager let it go (while it played), the manager after it
    // was destroyed.
    ASSERT_NE(loadUi(), nullptr);
    ASSERT_EQ(run(R"(
        stale.ActionMoveFrame = ccs.ActionMoveFrame:new()
        stale.ActionFrame = ccs.ActionFadeFrame:new()
        stale.ActionManagerEx = ccs.ActionManagerEx:getInstance()
        stale.ActionObject = stale.ActionManagerEx:getActionByName("anim.json", "pulse")
        stale.ActionObject:play()
    )"),
              "");
    step(0.05f);
    ASSERT_EQ(run("ccs.ActionManagerEx:getInstance():releaseActions() ccs.ActionManagerEx:destroyInstance()"), "");
    step(0.05f);
    ASSERT_EQ(run("calls, refusals = hostile(false)"), "");
    EXPECT_EQ(eval("calls == refusals and calls > liveCalls"), "true") << eval("calls .. ' ' .. refusals");
    // The statics still answer: a new manager, empty.
    EXPECT_EQ(eval("tostring(ccs.ActionManagerEx:getInstance():getActionByName('anim.json', 'walk'))"), "nil");
    EXPECT_EQ(eval("ccs.ActionManagerEx:getInstance() ~= stale.ActionManagerEx"), "true");
    step(0.05f);
}
