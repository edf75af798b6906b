// The hand-written functions of the module `ccs` from Lua: armature events
// against the native listeners of a twin armature, the Lua functions the
// relays keep and release, asynchronous armature loading, the bone flag,
// the timeline cache and frame events, and script-defined widget classes
// read from a UI file (tests/fixtures/studio/lua_manual/make_custom_ui.py).

#include "lua/LuaTestSupport.h"

#include "base/ObjectFactory.h"
#include "base/RapidJson.h"
#include "base/Scheduler.h"
#include "lua/bindings/studio/LuaCustomGUIReader.h"
#include "lua/ScriptHandlerMgr.h"
#include "lua/tolua_fix.h"
#include "studio/Armature.h"
#include "studio/ArmatureAnimation.h"
#include "studio/ArmatureDataManager.h"
#include "studio/Bone.h"
#include "studio/DataReaderHelper.h"
#include "studio/GUIReader.h"
#include "studio/reader/CSLoader.h"
#include "studio/timeline/ActionTimeline.h"
#include "studio/timeline/ActionTimelineCache.h"
#include "studio/timeline/Frame.h"
#include "support/TestSupport.h"
#include "ui/Widget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

namespace {

using corvid::test::countText;
using corvid::test::fixture;

// A frame class without a Lua registration of its own.
class LuaStudioManualFrame : public ccs::timeline::Frame {
public:
    // Both overrides are inert because this frame is just handed to emitFrameEvent, where nothing
    // but its dynamic type matters.
    void onEnter(ccs::timeline::Frame*, unsigned int) override {}
    ccs::timeline::Frame* clone() override { return nullptr; }
};

class LuaStudioManualTest : public corvid::test::LuaRenderTest {
protected:
    // A fatal assertion in the base SetUp returns from that function alone, so the failure is
    // checked here before the Lua state is used.
    void SetUp() override
    {
        LuaRenderTest::SetUp();
        if (HasFatalFailure())
            return;
        cc::lua_module_register(L);
        // The armature manager is a singleton. Dropping it makes every test start without loaded
        // armatures, which the progress values of the async test depend on.
        ccs::ArmatureDataManager::destroyInstance();
        // The paths become Lua globals so that the Lua snippets can name the files without quoting
        // paths into their source.
        setGlobal("HERO_JSON", fixture("studio/armature/hero.ExportJson"));
        setGlobal("HERO_XML", fixture("studio/armature/hero.xml"));
    }
    // The order matters: the reader singleton and the autorelease pool are emptied while the Lua
    // state still exists, because the objects in them can own Lua functions. The base class is
    // torn down last.
    void TearDown() override
    {
        lua_settop(L, 0);
        ccs::GUIReader::destroyInstance();
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        ccs::ArmatureDataManager::destroyInstance();
        LuaRenderTest::TearDown();
    }

    // The type is the static name handed to pushObject. Lua may still see a more derived class, as
    // the cc.Ref push in FunctionsAndClassAsRegistered shows. lua_setglobal pops the pushed value,
    // so the stack stays balanced.
    void pushGlobal(const char* name, cc::Ref* object, const char* type)
    {
        stack->pushObject(object, type);
        lua_setglobal(L, name);
    }

    // Gives up the references held by the autorelease pool. Tests that count held functions call
    // this first wherever a replaced or finished object may still sit in the pool with its
    // function.
    static void drain() { cc::PoolManager::getInstance()->getCurrentPool()->clear(); }

    // A "hero" armature playing "walk", held by the test.
    ccs::Armature* walkingHero()
    {
        // The file is loaded synchronously, so "hero" is known by the time create asks for it.
        // Calling the helper twice gives two separate armatures from the same data.
        ccs::ArmatureDataManager::getInstance()->addArmatureFileInfo(fixture("studio/armature/hero.ExportJson"));
        ccs::Armature* armature = ccs::Armature::create("hero");
        if (armature) {
            // The entry in kept stands for this reference. A test that releases the armature
            // itself has to take it out of kept first.
            armature->retain();
            kept.push_back(armature);
            armature->getAnimation()->play("walk");
        }
        return armature;
    }

    // Lua's event log (entries {kind, object, values..., update}) as text,
    // objects by the names of the bones and "armature" for the armature.
    std::vector<std::string> luaLog()
    {
        // Works with fixed stack positions: the log table is at 1 and the current entry at 2, with
        // the kind, the object and one value at a time above them.
        std::vector<std::string> lines;
        lua_settop(L, 0);
        lua_getglobal(L, "log");
        // If no log table was set the count is 0 and the result is empty, so a comparison fails
        // with readable output rather than a Lua error.
        const int n = lua_istable(L, 1) ? int(lua_objlen(L, 1)) : 0;
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, 1, i); // the entry, at 2
            const int count = int(lua_objlen(L, 2));
            lua_rawgeti(L, 2, 1);
            // The text is copied into a std::string, so later stack changes can't affect it.
            std::string line = lua_tostring(L, -1);
            lua_rawgeti(L, 2, 2);
            auto* object = static_cast<cc::Ref*>(tolua_get_object(L, -1, nullptr));
            // A frame entry such as {'frame', bone, 'hit', 3, 4, 12} becomes "frame", the bone's
            // name, then "hit 3 4 12". An object of the wrong class, or none, shows as "?" and so
            // breaks the comparison with the native log.
            if (line == "frame") {
                auto* bone = dynamic_cast<ccs::Bone*>(object);
                line += " " + (bone ? bone->getName() : std::string("?"));
            } else {
                line += dynamic_cast<ccs::Armature*>(object) ? " armature" : " ?";
            }
            for (int k = 3; k <= count; ++k) {
                lua_rawgeti(L, 2, k);
                // lua_tostring turns a number into a string in place, but here it works on the
                // copy pushed by lua_rawgeti, so the entry in the log keeps its number.
                line += std::string(" ") + lua_tostring(L, -1);
                lua_pop(L, 1);
            }
            lines.push_back(line);
            // Drops the entry and all that was pushed above it, leaving the log at 1 so that the
            // next entry lands at 2 again.
            lua_settop(L, 1);
        }
        lua_settop(L, 0);
        return lines;
    }
};

// Expects the global anim to be set before it runs and the global U to hold the current update
// number whenever an event fires. U goes last in each entry, so the text form ends with the update
// number.
const char* const kLuaStudioManualLogHandlers = "log = {} "
                                                "anim:setFrameEventCallFunc(function(bone, name, origin, current) "
                                                "  log[#log + 1] = {'frame', bone, name, origin, current, U} end) "
                                                "anim:setMovementEventCallFunc(function(armature, type, id) "
                                                "  log[#log + 1] = {'movement', armature, type, id, U} end)";

// A count text without a name: the count given and the count expected.
std::string luaStudioManualCount(const std::string& format, int given, int expected)
{
    // The format must hold exactly two %d, the given count first. With the movement format, 0 and
    // 1 the text ends in "arguments: 0, was expecting 1" and a newline.
    char text[256];
    std::snprintf(text, sizeof text, format.c_str(), given, expected);
    return text;
}

} // namespace

TEST_F(LuaStudioManualTest, FunctionsAndClassAsRegistered)
{
    const std::map<std::string, std::vector<std::string>> added = {
        {"ccs.ArmatureAnimation", {"setMovementEventCallFunc", "setFrameEventCallFunc"}},
        {"ccs.ArmatureDataManager", {"addArmatureFileInfoAsync"}},
        {"ccs.Bone", {"setIgnoreMovementBoneData", "getIgnoreMovementBoneData"}},
        {"ccs.ActionTimelineCache", {"getInstance"}},
        {"ccs.ActionTimeline", {"setFrameEventCallFunc"}},
    };
    for (const auto& [type, functions] : added) {
        // Looks the class up in the running Lua state. An unregistered class stops the test here,
        // since its function list would say nothing.
        ClassShape shape = classShape(type);
        ASSERT_TRUE(shape.registered) << type;
        for (const std::string& f : functions)
            EXPECT_TRUE(std::find(shape.functions.begin(), shape.functions.end(), f) != shape.functions.end())
                << type << ":" << f;
    }
    // Checks the registered name, the base class and the create function together.
    EXPECT_TRUE(classIs("ccs.CustomGUIReader", "cc.Ref", "create"));
    EXPECT_EQ(eval("tolua.type(ccs.CustomGUIReader:create('LuaStudioManualShape',"
                   " nil, nil))"),
              "ccs.CustomGUIReader");

    // Both type names are recorded: a reader pushed as a cc.Ref is a
    // ccs.CustomGUIReader, and the loader's mangled name is in namespace cc.
    EXPECT_STREQ(typeid(ccs::CustomGUIReader).name(), "N3ccs15CustomGUIReaderE");
    // In these mangled names each part is preceded by its length: 2 and "cc", then 8 and
    // "CSLoader", between the N and E of a nested name. A move to another namespace changes the
    // string and fails the check.
    EXPECT_STREQ(typeid(cc::CSLoader).name(), "N2cc8CSLoaderE");
    // Both handlers are 0, so the reader owns no Lua function. It is pushed under its base type on
    // purpose, to show that the dynamic type decides what Lua sees.
    pushGlobal("r", ccs::CustomGUIReader::create("LuaStudioManualShape", 0, 0), "cc.Ref");
    EXPECT_EQ(eval("tolua.type(r)"), "ccs.CustomGUIReader");
}

TEST_F(LuaStudioManualTest, ErrorTextsAndHostileCalls)
{
    ccs::Armature* armature = ccs::Armature::create();
    ASSERT_NE(armature, nullptr);
    // This reference, beside the one in the pool, keeps the armature alive until the end of the
    // test, where its destruction is part of what is checked.
    armature->retain();
    // The bone and the timeline are held by the pool alone, so nothing may drain it before the
    // last call that uses them.
    ccs::Bone* bone = ccs::Bone::create("b");
    auto* timeline = ccs::timeline::ActionTimeline::create();
    pushGlobal("arm", armature, "ccs.Armature");
    pushGlobal("anim", armature->getAnimation(), "ccs.ArmatureAnimation");
    pushGlobal("bone", bone, "ccs.Bone");
    pushGlobal("tl", timeline, "ccs.ActionTimeline");
    pushGlobal("mgr", ccs::ArmatureDataManager::getInstance(), "ccs.ArmatureDataManager");
    ASSERT_EQ(run("f = function() end"), "");

    // The text is a std::string because most of the expected messages are formatted at run time.
    struct Case {
        const char* code;
        std::string text;
    };
    // These formats are compared character for character, including the closing newline and the
    // two spaces after "Bone" in the texts further down.
    const std::string movement = "'setMovementEventCallFunc' function of ArmatureAnimation has wrong "
                                 "number of arguments: %d, was expecting %d\n";
    const std::string frame = "'setFrameEventCallFunc' function of ArmatureAnimation has wrong number "
                              "of arguments: %d, was expecting %d\n";
    const std::string async = "'addArmatureFileInfoAsync' function of ArmatureDataManager has wrong "
                              "number of arguments: %d, was expecting "
                              "%d\n";
    const std::string setIgnore = "'setIgnoreMovementBoneData' function of Bone  has wrong number of "
                                  "arguments: %d, was expecting %d\n";
    const std::string getIgnore = "'getIgnoreMovementBoneData' function of Bone  has wrong number of "
                                  "arguments: %d, was expecting %d\n";
    const std::string timelineFrame = "'setFrameEventCallFunc' function of ActionTimeline has wrong number of "
                                      "arguments: %d, was expecting %d\n";
    const char* bare = "%s has wrong number of arguments: %d, was expecting %d";
    // The same text answers a wrong count and arguments of the wrong kind, so some rows look odd:
    // one function given to addArmatureFileInfoAsync yields "1, was expecting 1", and a table as
    // the class name yields "3, was expecting 3".
    const Case cases[] = {
        {"anim:setMovementEventCallFunc()", luaStudioManualCount(movement, 0, 1)},
        {"anim:setMovementEventCallFunc(f, f)", luaStudioManualCount(movement, 2, 1)},
        {"anim:setFrameEventCallFunc()", luaStudioManualCount(frame, 0, 1)},
        {"mgr:addArmatureFileInfoAsync(f)", luaStudioManualCount(async, 1, 1)},
        {"mgr:addArmatureFileInfoAsync('a', 'b', f)", luaStudioManualCount(async, 3, 1)},
        {"mgr:addArmatureFileInfoAsync('a', 'b', 'c', 'd', f)", luaStudioManualCount(async, 5, 1)},
        {"bone:setIgnoreMovementBoneData()", luaStudioManualCount(setIgnore, 0, 1)},
        {"bone:getIgnoreMovementBoneData(true)", luaStudioManualCount(getIgnore, 1, 0)},
        {"ccs.ActionTimelineCache:getInstance(1)",
         countText(corvid::test::kStaticCount, "ccs.ActionTimelineCache:getInstance", 1, 0)},
        {"tl:setFrameEventCallFunc()", luaStudioManualCount(timelineFrame, 0, 1)},
        {"ccs.CustomGUIReader:create('a', f)", countText(bare, "ccs.CustomGUIReader:create", 2, 3)},
        {"ccs.CustomGUIReader:create({}, f, f)", countText(bare, "ccs.CustomGUIReader:create", 3, 3)},
    };
    // Every later count is compared with this baseline, so a function leaked by one refused call
    // shows up in the checks below.
    const int functions = heldFunctions();
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.code), c.text) << c.code;
    // A refused call keeps no function.
    EXPECT_EQ(heldFunctions(), functions);

    // Receivers that are not objects of the class are Lua errors.
    for (const char* code :
         {"ccs.Bone.getIgnoreMovementBoneData(nil)", "ccs.Bone.setIgnoreMovementBoneData(tl, true)",
          "ccs.ArmatureAnimation.setMovementEventCallFunc(cc.Node:create(), f)",
          "ccs.ArmatureAnimation.setFrameEventCallFunc({}, f)", "ccs.ActionTimeline.setFrameEventCallFunc(bone, f)",
          "ccs.ArmatureDataManager.addArmatureFileInfoAsync(anim, HERO_JSON, f)"})
        EXPECT_NE(errorOf(code), "") << code;
    // A call with a wrong receiver must fail before it keeps the function it was given.
    EXPECT_EQ(heldFunctions(), functions);

    // The flag is read with Lua truth; both getters agree.
    struct Flag {
        const char* value;
        bool expected;
    };
    // Lua counts only nil and false as false, so 0, NaN (0/0) and the string 'no' all set the
    // flag. A conversion by C rules would get the 0 row wrong.
    for (const Flag& f : {Flag{"true", true}, Flag{"false", false}, Flag{"0/0", true}, Flag{"nil", false},
                          Flag{"'no'", true}, Flag{"0", true}}) {
        ASSERT_EQ(run(std::string("bone:setIgnoreMovementBoneData(") + f.value + ")"), "") << f.value;
        // The native getter is checked beside the Lua one, so two binding errors that cancel out
        // can't pass.
        EXPECT_EQ(bone->isIgnoreMovementBoneData(), f.expected) << f.value;
        EXPECT_EQ(eval("bone:getIgnoreMovementBoneData()"), f.expected ? "true" : "false") << f.value;
    }

    // The cache is one plain value while it is referenced.
    EXPECT_EQ(eval("rawequal(ccs.ActionTimelineCache:getInstance(), "
                   "ccs.ActionTimelineCache:getInstance())"),
              "true");
    EXPECT_EQ(eval("tolua.type(ccs.ActionTimelineCache:getInstance())"), "ccs.ActionTimelineCache");

    // A destroyed armature's animation refuses the calls.
    armature->release();
    // The release gave up the test's reference and this gives up the pool's, which destroys the
    // armature together with its animation. The Lua global anim remains, but no longer has an
    // object behind it.
    drain();
    EXPECT_EQ(eval("tolua.isnull(anim)"), "true");
    EXPECT_NE(errorOf("anim:setMovementEventCallFunc(f)"), "");
    EXPECT_NE(errorOf("anim:setFrameEventCallFunc(f)"), "");
    EXPECT_EQ(heldFunctions(), functions);
}

// Two armatures with the same data and animation are stepped by the same amounts. One reports to
// Lua handlers, the other to C++ listeners, and both logs are written in one text form so that
// they can be compared line by line.
TEST_F(LuaStudioManualTest, ArmatureEventsReachLuaAsTheNativeListenersHearThem)
{
    ccs::Armature* armature = walkingHero();
    ccs::Armature* twin = walkingHero();
    ASSERT_TRUE(armature && twin);
    pushGlobal("arm", armature, "ccs.Armature");
    pushGlobal("anim", armature->getAnimation(), "ccs.ArmatureAnimation");
    ASSERT_EQ(run(kLuaStudioManualLogHandlers), "");

    // Captured by reference in both listeners, so the loop below must count with this very
    // variable and not declare its own.
    int update = 0;
    std::vector<std::string> native;
    // Numbers as Lua writes them.
    auto number = [](double v) {
        char text[32];
        // "%.14g" is the format Lua 5.1 uses to turn numbers into strings, so 3.0 is written as
        // "3" on both sides.
        std::snprintf(text, sizeof text, "%.14g", v);
        return std::string(text);
    };
    twin->getAnimation()->setFrameEventCallFunc([&](ccs::Bone* bone, const std::string& name, int origin, int current) {
        native.push_back("frame " + bone->getName() + " " + name + " " + number(origin) + " " + number(current) + " " +
                         number(update));
    });
    twin->getAnimation()->setMovementEventCallFunc(
        [&](ccs::Armature* a, ccs::MovementEventType type, const std::string& id) {
            // The armature is compared with the twin by pointer, so an event carrying another
            // armature is logged as "?" and the logs differ.
            native.push_back(std::string("movement ") + (a == twin ? "armature" : "?") + " " + number(int(type)) + " " +
                             id + " " + number(update));
        });
    for (update = 1; update <= 90; ++update) {
        // U has to be set before the armature moves, because its handlers read it while update
        // runs.
        lua_pushnumber(L, update);
        lua_setglobal(L, "U");
        armature->update(1.0f / 60);
        twin->update(1.0f / 60);
    }
    const std::vector<std::string> lua = luaLog();
    // Comparing whole vectors checks the number of events, their order, their values and the
    // update in which each one came.
    EXPECT_EQ(lua, native);
    // Both kinds arrived, with their objects typed as their classes.
    EXPECT_EQ(eval("(function() local f, m = 0, 0 for _, e in ipairs(log) do "
                   "if e[1] == 'frame' and tolua.type(e[2]) == 'ccs.Bone' then f "
                   "= f + 1 end "
                   "if e[1] == 'movement' and rawequal(e[2], arm) and "
                   "tolua.type(e[2]) == 'ccs.Armature' "
                   "then m = m + 1 end end "
                   "return f > 0 and m > 0 and f + m == #log end)()"),
              "true");
    // Within an update every frame event comes before the movement events.
    bool both = false;
    for (int u = 1; u <= 90; ++u) {
        bool movementSeen = false, frameAfter = false, frameSeen = false;
        for (const std::string& line : lua) {
            // The last word of a line is its update number: "movement armature 1 walk 12" gives
            // "12". Comparing the whole word keeps update 1 from matching 12.
            if (line.substr(line.rfind(' ') + 1) != std::to_string(u))
                continue;
            if (line.compare(0, 8, "movement") == 0)
                movementSeen = true;
            else if (movementSeen)
                frameAfter = true;
            else
                frameSeen = true;
        }
        EXPECT_FALSE(frameAfter) << "update " << u;
        // Remembers whether some update had a frame event followed by a movement event. Without
        // one, the order check above would pass without having tested anything.
        both = both || (frameSeen && movementSeen);
    }
    EXPECT_TRUE(both) << "no update gave both kinds";
}

TEST_F(LuaStudioManualTest, ReplacedArmatureHandlersAreReleased)
{
    ccs::Armature* armature = walkingHero();
    ASSERT_NE(armature, nullptr);
    pushGlobal("anim", armature->getAnimation(), "ccs.ArmatureAnimation");
    const int base = heldFunctions();

    // This handler is replaced before the first update, so the global first must stay nil to the
    // end.
    ASSERT_EQ(run("anim:setMovementEventCallFunc(function() first = (first or 0) "
                  "+ 1 end)"),
              "");
    ASSERT_EQ(run("anim:setMovementEventCallFunc(function() second = (second or "
                  "0) + 1 end)"),
              "");
    // The replaced relay can stay in the pool for a while, so the pool is emptied before counting.
    // One function remains, that of the second handler.
    drain();
    EXPECT_EQ(heldFunctions(), base + 1);
    // Sixty steps of 1/60 make one second of animation, enough for the walk to give at least one
    // movement event, as the check on second proves.
    for (int i = 0; i < 60; ++i)
        armature->update(1.0f / 60);
    EXPECT_EQ(eval("first"), "nil");
    EXPECT_NE(eval("second"), "nil");

    // nil: nothing is called any more, and no function is kept.
    ASSERT_EQ(run("seen = second anim:setMovementEventCallFunc(nil)"), "");
    drain();
    EXPECT_EQ(heldFunctions(), base);
    for (int i = 0; i < 60; ++i)
        armature->update(1.0f / 60);
    EXPECT_EQ(eval("second == seen"), "true");

    // The armature's death releases its handlers' functions.
    ASSERT_EQ(run("anim:setMovementEventCallFunc(function() end) "
                  "anim:setFrameEventCallFunc(function() end)"),
              "");
    drain();
    EXPECT_EQ(heldFunctions(), base + 2);
    // The list would otherwise keep a pointer to an armature that the next two lines destroy.
    kept.erase(std::find(kept.begin(), kept.end(), armature));
    armature->release();
    drain();
    EXPECT_EQ(heldFunctions(), base);
}

// Covers handlers that change what is calling them: one clears itself during its own call, the
// other takes the armature out of its parent in the middle of an update.
TEST_F(LuaStudioManualTest, HandlersThatRemoveTheirArmatureOrReplaceThemselves)
{
    ccs::Armature* armature = walkingHero();
    ASSERT_NE(armature, nullptr);
    cc::Node* parent = cc::Node::create();
    parent->retain();
    kept.push_back(parent);
    parent->addChild(armature);
    // addChild has taken a reference, so the test gives up its own. From here removal from the
    // parent really ends the armature's ownership.
    kept.erase(std::find(kept.begin(), kept.end(), armature));
    armature->release(); // the parent holds it
    pushGlobal("arm", armature, "ccs.Armature");
    pushGlobal("anim", armature->getAnimation(), "ccs.ArmatureAnimation");
    const int base = heldFunctions();
    ASSERT_EQ(run("frames, moves = 0, 0 "
                  "anim:setFrameEventCallFunc(function(bone) frames = frames + 1 "
                  "anim:setFrameEventCallFunc(nil) end) "
                  "anim:setMovementEventCallFunc(function(a) moves = moves + 1 "
                  "a:removeFromParent() end)"),
              "");
    // The loop stops as soon as the armature has left its parent, with two seconds as the limit.
    // The pool isn't drained before this point, so the reference from create keeps the armature
    // valid until update returns.
    for (int i = 0; i < 120 && parent->getChildrenCount() > 0; ++i)
        armature->update(1.0f / 60);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    // The handler removed itself in its first call, so further frame events of the walk must not
    // raise the count.
    EXPECT_EQ(eval("frames"), "1");
    // More than one is accepted, since the update that removes the armature may hold further
    // movement events.
    EXPECT_EQ(eval("moves >= 1"), "true");
    // With the parent's reference gone, the pool held the last one. Destroying the armature must
    // also release the movement function, which was never cleared by hand.
    drain();
    EXPECT_EQ(eval("tolua.isnull(arm)"), "true");
    EXPECT_EQ(heldFunctions(), base);
}

TEST_F(LuaStudioManualTest, AsyncLoadingReportsProgressToLua)
{
    pushGlobal("mgr", ccs::ArmatureDataManager::getInstance(), "ccs.ArmatureDataManager");
    const int base = heldFunctions();
    // Both files are queued in one snippet, before any scheduler update, so they count as one
    // batch. The letters a and b tell which handler reported.
    ASSERT_EQ(run("progress = {} "
                  "mgr:addArmatureFileInfoAsync(HERO_JSON, function(p) "
                  "progress[#progress + 1] = 'a' .. p end) "
                  "mgr:addArmatureFileInfoAsync(HERO_XML, function(p) "
                  "progress[#progress + 1] = 'b' .. p end)"),
              "");
    drain(); // the loader holds the relays while their files are pending
    cc::Scheduler* scheduler = cc::Director::getInstance()->getScheduler();
    // Sleeping gives the loading time to proceed and the scheduler update lets finished files be
    // reported. The limit of 20000 rounds turns a stuck loader into a failed check instead of an
    // endless wait.
    for (int i = 0; i < 20000 && ccs::DataReaderHelper::getInstance()->getPendingCount() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        scheduler->update(1.0f / 60);
    }
    // With two files queued, the first reports 1/2 and the second 2/2, hence 0.5 and then 1, in
    // the order they were queued.
    EXPECT_EQ(eval("table.concat(progress, ' ')"), "a0.5 b1");
    EXPECT_NE(ccs::ArmatureDataManager::getInstance()->getArmatureData("hero"), nullptr);
    drain();
    EXPECT_EQ(heldFunctions(), base);

    // A loaded file reports at once, before the call returns.
    ASSERT_EQ(run("mgr:addArmatureFileInfoAsync(HERO_JSON, function(p) now = p "
                  "end) atOnce = now"),
              "");
    // atOnce was copied in the same snippet as the call, so a report arriving in a later update
    // would have left it nil.
    EXPECT_EQ(eval("atOnce"), "1");

    // Paths that are not text queue nothing and keep no function.
    drain();
    // The table is no text in the first call, and a nil in the second spoils it although the other
    // paths are valid. The number 12 does pass as a string in Lua, so that handler sets a global
    // of its own, which isn't checked.
    ASSERT_EQ(run("mgr:addArmatureFileInfoAsync({}, function() bad = true end) "
                  "mgr:addArmatureFileInfoAsync('a.png', nil, HERO_XML, function() bad "
                  "= true end) "
                  "mgr:addArmatureFileInfoAsync(12, function() twelve = true end)"),
              "");
    // Lets whatever the call with 12 may have queued finish, so that its function is gone before
    // the final count.
    for (int i = 0; i < 200 && ccs::DataReaderHelper::getInstance()->getPendingCount() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        scheduler->update(1.0f / 60);
    }
    EXPECT_EQ(eval("bad"), "nil");
    drain();
    EXPECT_EQ(heldFunctions(), base);
}

TEST_F(LuaStudioManualTest, TimelineFrameEventsAndTheirFunction)
{
    auto* timeline = ccs::timeline::ActionTimeline::create();
    timeline->retain();
    kept.push_back(timeline);
    pushGlobal("tl", timeline, "ccs.ActionTimeline");
    const int base = heldFunctions();

    ASSERT_EQ(run("got = {} tl:setFrameEventCallFunc(function(f) got[#got + 1] = "
                  "tolua.type(f) end)"),
              "");
    // Counted without a drain, unlike with the armature handlers: here set and clear take effect
    // on the count at once.
    EXPECT_EQ(heldFunctions(), base + 1);
    timeline->emitFrameEvent(ccs::timeline::EventFrame::create());
    // Made with new, so the test owns the one reference and releases it after the event.
    LuaStudioManualFrame* plain = new LuaStudioManualFrame();
    timeline->emitFrameEvent(plain);
    plain->release();
    // The event frame arrives as its own class. The test's frame class isn't known to Lua, so it
    // arrives as the registered base, ccs.Frame.
    EXPECT_EQ(eval("table.concat(got, ' ')"), "ccs.EventFrame ccs.Frame");

    // Replaced, cleared: the earlier function goes at once.
    ASSERT_EQ(run("tl:setFrameEventCallFunc(function(f) "
                  "tl:setFrameEventCallFunc(nil) again = true end)"),
              "");
    EXPECT_EQ(heldFunctions(), base + 1);
    // The handler clears itself while it runs. It must still finish and set again, and its
    // function must be released by the time emitFrameEvent returns.
    timeline->emitFrameEvent(ccs::timeline::EventFrame::create());
    EXPECT_EQ(eval("again"), "true");
    // Still the two entries from before, so the first handler wasn't called after being replaced.
    EXPECT_EQ(eval("#got"), "2");
    EXPECT_EQ(heldFunctions(), base);
    // A value that is no function raises no error and installs nothing. The next event must pass
    // quietly, and the count of base + 1 further down shows that 42 left nothing behind.
    ASSERT_EQ(run("tl:setFrameEventCallFunc(42)"), "");
    timeline->emitFrameEvent(ccs::timeline::EventFrame::create());
    ASSERT_EQ(run("tl:setFrameEventCallFunc(function() end)"), "");
    EXPECT_EQ(heldFunctions(), base + 1);
    timeline->clearFrameEventCallFunc();
    EXPECT_EQ(heldFunctions(), base);
    ASSERT_EQ(run("tl:setFrameEventCallFunc(function() end)"), "");
    // Clearing the list releases nothing, so the release that follows is still the test's to make.
    // The drain then drops the pool's reference, and the timeline's end must release its function.
    kept.clear();
    timeline->release();
    drain();
    EXPECT_EQ(heldFunctions(), base);
}

TEST_F(LuaStudioManualTest, UiFileClassesAreMadeAndGetTheirOptionsAsCompactJson)
{
    // The Badge functions record each widget made and each set of options received. Plain has no
    // options function, which must not stop its widget from being made.
    ASSERT_EQ(run("made, props, plain = {}, {}, 0 "
                  "ccs.CustomGUIReader:create('LuaStudioManualBadge', "
                  "  function() local w = ccui.Widget:create() made[#made + 1] = w "
                  "return w end, "
                  "  function(name, w, text) props[#props + 1] = {name, w, text} end) "
                  "ccs.CustomGUIReader:create('LuaStudioManualPlain', "
                  "  function() plain = plain + 1 return ccui.Widget:create() end, "
                  "nil)"),
              "");
    cc::ui::Widget* root =
        ccs::GUIReader::getInstance()->widgetFromJsonFile(fixture("studio/lua_manual/custom_ui.json").c_str());
    ASSERT_NE(root, nullptr);
    // Two Badge widgets and one Plain, matching the counts of made and plain checked below.
    ASSERT_EQ(root->getChildrenCount(), 3u);

    rapidjson::Document expected;
    ASSERT_TRUE(
        cc::parseJsonDocument(expected, corvid::test::readFile(fixture("studio/lua_manual/custom_ui_expected.json"))));
    // The fixture is an array of two strings, one for each Badge, each holding the exact options
    // text the Lua function must receive.
    ASSERT_EQ(expected.Size(), 2u);
    EXPECT_EQ(eval("#made"), "2");
    EXPECT_EQ(eval("plain"), "1");
    // Has to hold before the loop, which indexes both entries.
    ASSERT_EQ(eval("#props"), "2");
    for (int i = 1; i <= 2; ++i) {
        const std::string p = "props[" + std::to_string(i) + "]";
        EXPECT_EQ(eval(p + "[1]"), "LuaStudioManualBadge");
        // The options function must be given the very widget the create function returned, not
        // another Lua value for it.
        EXPECT_EQ(eval("rawequal(" + p + "[2], made[" + std::to_string(i) + "])"), "true");
        EXPECT_EQ(eval("tolua.type(" + p + "[2])"), "ccui.Widget");
        // Lua counts from 1 and the JSON array from 0, so props[1] is compared with expected[0].
        // Any difference in spacing or key order fails.
        EXPECT_EQ(eval(p + "[3]"), expected[rapidjson::SizeType(i - 1)].GetString());
    }
    lua_getglobal(L, "made");
    lua_rawgeti(L, -1, 1);
    auto* first = static_cast<cc::ui::Widget*>(tolua_get_object(L, -1, nullptr));
    lua_settop(L, 0);
    // Compared by pointer: the widget made in Lua is itself the child in the tree, not a copy. Its
    // name below comes from the UI file, as the create function sets none.
    EXPECT_EQ(first, root->getChildren().at(0));
    EXPECT_EQ(first->getName(), "first");
}

TEST_F(LuaStudioManualTest, ReplacedReadersAndCreateResults)
{
    const int base = heldFunctions();
    ASSERT_EQ(run("r1 = ccs.CustomGUIReader:create('LuaStudioManualSwap', "
                  "  function() return ccui.Widget:create() end, function() end)"),
              "");
    drain();
    // One function for create and one for the options. That r1 outlives the drain shows that it is
    // held elsewhere than in the pool.
    EXPECT_EQ(heldFunctions(), base + 2);
    EXPECT_EQ(eval("tolua.isnull(r1)"), "false");
    ASSERT_EQ(run("r2 = ccs.CustomGUIReader:create('LuaStudioManualSwap', "
                  "  function() second = true return ccui.Widget:create() end, nil)"),
              "");
    drain();
    // The replaced reader went with both its functions.
    EXPECT_EQ(eval("tolua.isnull(r1)"), "true");
    // The new reader was given nil for its options function, so it keeps just one.
    EXPECT_EQ(heldFunctions(), base + 1);
    // Goes through the object factory by class name, without a UI file, and so runs the Lua create
    // function directly.
    cc::Ref* made = cc::ObjectFactory::getInstance()->createObject("LuaStudioManualSwap");
    EXPECT_NE(dynamic_cast<cc::ui::Widget*>(made), nullptr);
    EXPECT_EQ(eval("second"), "true");

    // Whatever else the create function gives makes no object.
    for (const char* result :
         {"", "return 42", "return cc.Node:create()", "return cc.CSLoader:new()", "return cc.CSLoader:getInstance()",
          "return {}", "error('boom')", "return ccs.CustomGUIReader:create('LuaStudioManualSwap', nil, nil)"}) {
        // Each pass registers the same name again, replacing the reader of the pass before. The
        // results range from nothing, a number and a table to native objects that are no widgets,
        // and a Lua error. In the last one the create function replaces its own reader while it is
        // running.
        ASSERT_EQ(run(std::string("ccs.CustomGUIReader:create('LuaStudioManualSwap'"
                                  ", function() ") +
                      result + " end, nil)"),
                  "");
        // A Lua error in the create function must end here as a null result and not reach the
        // caller.
        EXPECT_EQ(cc::ObjectFactory::getInstance()->createObject("LuaStudioManualSwap"), nullptr) << result;
        drain();
    }
    // Destroying the GUI reader lets go of the custom readers as well, so their functions are
    // released and the count returns to the baseline.
    ccs::GUIReader::destroyInstance();
    drain();
    EXPECT_EQ(heldFunctions(), base);
    // With no reader left the class makes nothing.
    EXPECT_EQ(cc::ObjectFactory::getInstance()->createObject("LuaStudioManualSwap"), nullptr);
}

TEST_F(LuaStudioManualTest, ArmatureKindRefusesIncompleteRecords)
{
    using HT = cc::ScriptHandlerMgr::HandlerType;
    // select('#', ...) counts arguments including nils, so last shows exactly how many were
    // passed, while value takes the first one.
    ASSERT_EQ(run("calls = 0 function count(...) calls = calls + 1 last = select('#', ...) value = ... end"), "");
    lua_getglobal(L, "count");
    // Registers the function at stack index 1 and returns the number by which native code refers
    // to it.
    const int handler = toluafix_register_function(L, 1, 0);
    lua_settop(L, 0);
    // The handler manager is given this variable's address as the key, so a plain int is enough to
    // stand for the object.
    int target = 0;
    cc::ScriptHandlerMgr::getInstance()->registerScriptHandler(&target, handler, HT::ARMATURE_NOTICE);

    float progress = 0.25f;
    cc::ArmatureWrapperEvent unknown{7, &progress};
    cc::ArmatureWrapperEvent empty{cc::ArmatureWrapperEvent::MOVEMENT, nullptr};
    cc::ArmatureWrapperEvent good{cc::ArmatureWrapperEvent::LOAD_PROGRESS, &progress};
    // Each of the first five events has one defect: no target, no payload, an unknown type 7, no
    // data, or a target without a registered handler. The sixth is complete and shows that the
    // handler can be reached at all.
    cc::ArmatureScriptEvent noTarget(nullptr, &good), noPayload(&target, nullptr), badType(&target, &unknown),
        noData(&target, &empty), otherTarget(&progress, &good), ok(&target, &good);
    for (cc::ArmatureScriptEvent* e : {&noTarget, &noPayload, &badType, &noData, &otherTarget})
        engine->handleEvent(HT::ARMATURE_NOTICE, e);
    engine->handleEvent(HT::ARMATURE_NOTICE, nullptr);
    EXPECT_EQ(eval("calls"), "0");
    engine->handleEvent(HT::ARMATURE_NOTICE, &ok);
    // One call, with one argument, holding the progress. 0.25 has an exact binary form, so the
    // text is certain.
    EXPECT_EQ(eval("calls .. ' ' .. last .. ' ' .. value"), "1 1 0.25");
    // The handler is stored under the address of a local variable, so it has to be removed before
    // that variable goes out of scope.
    cc::ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(&target);
}
