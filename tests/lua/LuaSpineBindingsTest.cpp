// The module `sp` from Lua: the two skeleton classes as registered, their
// texts, the Lua skeleton animation and its event handlers against the
// native listeners of the same skeleton.

#include "lua/LuaTestSupport.h"

#include "lua/ScriptHandlerMgr.h"
#include "lua/tolua_fix.h"
#include "spine/SkeletonAnimation.h"
#include "spine/runtime/Animation.h"
#include "spine/runtime/SkeletonData.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using corvid::test::fixture;

// Each test runs Lua text through the base class's run, eval and errorOf against a state with the
// optional modules registered and a GL context open. Nodes a script wants kept past its own chunk
// are retained and listed in the global spKeep, which TearDown releases one by one.
class SpBindingsTest : public corvid::test::LuaTest {
protected:
    void SetUp() override
    {
        // The context comes before the Lua state and is checked first, since creating a skeleton
        // from its atlas loads textures. A failed assertion here ends SetUp and skips the test
        // body, but TearDown still runs.
        gl = std::make_unique<corvid::test::GLTestContext>();
        ASSERT_TRUE(gl->ok());
        LuaTest::SetUp();
        // L is set by LuaTest::SetUp, so the registration has to follow it; without it the scripts
        // would find no global sp.
        cc::lua_module_register(L); // the optional modules, as at launch
        // The fixture paths are pasted between single quotes in Lua source, so they must contain
        // neither a quote nor a backslash.
        std::string setup = "HERO_JSON = '" + fixture("spine/hero.json") + "' HERO_ATLAS = '" +
                            fixture("spine/hero.atlas") + "'";
        ASSERT_EQ(run(setup), "");
    }
    void TearDown() override
    {
        // The references are dropped through Lua, so this must run while the state is still open.
        // The test for nil covers tests that made no spKeep or have already cleared it.
        run("if spKeep then for _, o in ipairs(spKeep) do o:release() end end spKeep = nil");
        LuaTest::TearDown();
        // The context goes last, after the base class has taken down the engine and whatever nodes
        // it still held.
        gl.reset();
    }

    std::unique_ptr<corvid::test::GLTestContext> gl;
};

// Builds the full text of a tolua argument error. The receiver counts as argument 1, so the first
// argument written after a colon call is number 2: a:registerSpineEventHandler('f', 0) complains
// about argument #2.
std::string spFerror(const std::string& function, int argument, const std::string& given, const std::string& expected)
{
    char text[512];
    std::snprintf(text, sizeof text, "error in function '%s'.\n     argument #%d is '%s'; '%s' expected.\n",
                  function.c_str(), argument, given.c_str(), expected.c_str());
    return text;
}

} // namespace

TEST_F(SpBindingsTest, ClassesAndTheirFunctions)
{
    EXPECT_TRUE(classIs("sp.SkeletonRenderer", "cc.Node",
                        "setTimeScale isOpacityModifyRGB setDebugSlotsEnabled getDebugSlotsEnabled setBonesToSetupPose "
                        "setSlotsToSetupPose setSkin setToSetupPose setOpacityModifyRGB setDebugBonesEnabled "
                        "getSkeleton getDebugBonesEnabled getTimeScale createWithFile"));
    // Functions of the base class are not repeated in this list; a:getSkeleton() in the script
    // below reaches an animation through sp.SkeletonRenderer.
    EXPECT_TRUE(classIs("sp.SkeletonAnimation", "sp.SkeletonRenderer",
                        "setStartListener setTrackEventListener setTrackCompleteListener setTrackStartListener "
                        "setCompleteListener setTrackEndListener setEventListener setMix setEndListener clearTracks "
                        "clearTrack create registerSpineEventHandler unregisterSpineEventHandler setBlendFunc "
                        "addAnimation setAnimation"));

    // Objects arrive as their own class; getSkeleton gives nil; files that
    // do not load give nil, not a node without a skeleton.
    ASSERT_EQ(run(R"(
        local a = sp.SkeletonAnimation:create(HERO_JSON, HERO_ATLAS)
        local r = sp.SkeletonRenderer:createWithFile(HERO_JSON, HERO_ATLAS, 0.5)
        local asNode = cc.Node:create()
        asNode:addChild(a)
        types = tolua.type(a) .. " " .. tolua.type(r) .. " " .. tolua.type(asNode:getChildren()[1])
        skeleton = a:getSkeleton()
        missing = sp.SkeletonAnimation:create("none.json", HERO_ATLAS)
        missingRenderer = sp.SkeletonRenderer:createWithFile(HERO_JSON, "none.atlas")
        r:setTimeScale(2.5)
        r:setDebugBonesEnabled(true)
        state = tostring(r:getTimeScale()) .. " " .. tostring(r:getDebugBonesEnabled()) .. " " ..
                tostring(r:getDebugSlotsEnabled()) .. " " .. tostring(r:setSkin("nope"))
    )"),
              "");
    // The third type is read from the child list of a plain cc.Node, so it shows that the class
    // survives a trip through the native side.
    EXPECT_EQ(eval("types"), "sp.SkeletonAnimation sp.SkeletonRenderer sp.SkeletonAnimation");
    // The script ran without an error, so nil here is what getSkeleton returned; a function that
    // was not bound would have raised instead.
    EXPECT_EQ(eval("skeleton"), "nil");
    EXPECT_EQ(eval("missing"), "nil");
    EXPECT_EQ(eval("missingRenderer"), "nil");
    // The last value is setSkin's answer to a skin name the skeleton lacks: false, with no error
    // raised.
    EXPECT_EQ(eval("state"), "2.5 true false false");
}

TEST_F(SpBindingsTest, ErrorTexts)
{
    // The skeleton is a global because each case below is a chunk of its own, and it is retained
    // so that the node outlives this one.
    ASSERT_EQ(run("spKeep = {} a = sp.SkeletonAnimation:create(HERO_JSON, HERO_ATLAS) a:retain() spKeep[1] = a"), "");
    // The prefix stops inside the quoted name; a case adds the method name and the closing quote.
    const std::string invalid = "invalid arguments in function 'lua_cc_spine_SkeletonAnimation_";
    // The code is run by errorOf and the text is the whole message expected, compared exactly, so
    // trailing spaces and line breaks in the table matter.
    struct Case {
        const char* code;
        std::string text;
    } cases[] = {
        {"a:clearTrack(1, 2)", "sp.SkeletonAnimation:clearTrack has wrong number of arguments: 2, was expecting 0 \n"},
        {"a:setTrackStartListener(nil, function() end)", invalid + "setTrackStartListener'"},
        {"a:setTrackEndListener(1, 2)", invalid + "setTrackEndListener'"},
        {"a:setTrackEventListener(1)",
         "sp.SkeletonAnimation:setTrackEventListener has wrong number of arguments: 1, was expecting 2 \n"},
        {"a:setStartListener()", "sp.SkeletonAnimation:setStartListener has wrong number of arguments: 0, was expecting 1 \n"},
        {"sp.SkeletonRenderer:createWithFile(HERO_JSON)",
         "sp.SkeletonRenderer:createWithFile has wrong number of arguments: 1, was expecting 2"},
        {"sp.SkeletonRenderer:createWithFile(HERO_JSON, {})",
         "sp.SkeletonRenderer:createWithFile has wrong number of arguments: 2, was expecting 2"},
        {"sp.SkeletonAnimation:create(HERO_JSON)",
         "'createWithFile' function of SkeletonAnimation has wrong number of arguments: 1, was expecting 2\n"},
        {"a:setBlendFunc(1)", "'setBlendFunc' has wrong number of arguments: 1, was expecting 2\n"},
        {"a:addAnimation(0, 'walk')", "addAnimation has wrong number of arguments: 2, was expecting 3 \n"},
        {"a:setAnimation(0, 'walk', true, 1)", "setAnimation has wrong number of arguments: 4, was expecting 3 \n"},
        {"a:setMix('walk', 'jump')", "sp.SkeletonAnimation:setMix has wrong number of arguments: 2, was expecting 3 \n"},
        {"a:registerSpineEventHandler('f', 0)", spFerror("registerSpineEventHandler", 2, "string", "LUA_FUNCTION")},
        {"a:registerSpineEventHandler(function() end, 0, 1)",
         spFerror("registerSpineEventHandler", 4, "number", "[no object]")},
        {"a:unregisterSpineEventHandler('x')", spFerror("unregisterScriptHandler", 2, "string", "number")},
        {"sp.SkeletonAnimation.registerSpineEventHandler(cc.Node:create(), function() end, 0)",
         spFerror("registerSpineEventHandler", 1, "cc.Node", "sp.SkeletonAnimation")},
        // Methods on a receiver of another class are errors, not crashes.
        {"sp.SkeletonAnimation.setAnimation(cc.Node:create(), 0, 'walk', true)",
         invalid + "setAnimation'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.code), c.text) << c.code;

    // Conversions that fail in the hand-written functions do nothing and
    // raise nothing.
    EXPECT_EQ(run("a:addAnimation(0, {}, true) a:setBlendFunc({}, 1) a:setAnimation('x', 'walk', true)"), "");
}

// The Lua handlers see what the native listeners see on an identical
// skeleton stepped alike: type, track, animation, loop count, event data.
TEST_F(SpBindingsTest, EventTablesEqualTheNativeListenersLog)
{
    // One function serves all four event types and writes a line for each event, such as "start 0
    // walk 0". When the table has eventData, its name, integer, float and string are added. The
    // handlers go in before setAnimation so that the first start is logged too.
    ASSERT_EQ(run(R"(
        spKeep = {}
        log = {}
        a = sp.SkeletonAnimation:create(HERO_JSON, HERO_ATLAS)
        a:retain() spKeep[1] = a
        local function record(e)
            local d = e.eventData
            log[#log + 1] = string.format("%s %d %s %d%s", e.type, e.trackIndex, e.animation, e.loopCount,
                d and string.format(" %s %d %g %s", d.name, d.intValue, d.floatValue, d.stringValue) or "")
        end
        for t = 0, 3 do a:registerSpineEventHandler(record, t) end
        a:setMix('walk', 'jump', 0.2)
        a:setAnimation(0, 'walk', true)
        a:addAnimation(1, 'jump', false, 0.3)
    )"),
              "");
    spine::SkeletonAnimation* native = spine::SkeletonAnimation::createWithFile(fixture("spine/hero.json"),
                                                                               fixture("spine/hero.atlas"));
    ASSERT_NE(native, nullptr);
    // This reference belongs to the test and keeps the skeleton alive until the release after the
    // stepping loop.
    native->retain();
    std::vector<std::string> nativeLog;
    // Writes one line in the same format as the Lua record function; the two logs are compared as
    // text, so a change to either format needs the same change in the other. The native listeners
    // get just a track number, so the animation's name is looked up from the track's current entry
    // and is empty if there is none.
    auto line = [&](const char* type, int track, int loops, const spine::Event* e) {
        std::string animation;
        if (spine::TrackEntry* entry = native->getCurrent(track))
            animation = entry->animation ? entry->animation->name : "";
        char text[256];
        int n = std::snprintf(text, sizeof text, "%s %d %s %d", type, track, animation.c_str(), loops);
        // The numbers and the string come from the event itself and the name from its data. They
        // are written at offset n, over the first part's terminator, so that part must fit the
        // buffer.
        if (e)
            std::snprintf(text + n, sizeof text - size_t(n), " %s %d %g %s", e->data.name.c_str(), e->intValue,
                          double(e->floatValue), e->hasStringValue ? e->stringValue.c_str() : "");
        nativeLog.push_back(text);
    };
    // Start and end carry no loop count, so 0 is logged for them, as for events; complete passes
    // its own count.
    native->setStartListener([&](int t) { line("start", t, 0, nullptr); });
    native->setEndListener([&](int t) { line("end", t, 0, nullptr); });
    native->setCompleteListener([&](int t, int loops) { line("complete", t, loops, nullptr); });
    native->setEventListener([&](int t, const spine::Event* e) { line("event", t, 0, e); });
    // The mix and the two animations repeat the Lua script's calls with the same values and order;
    // a difference here would shift the events and part the logs.
    native->setMix("walk", "jump", 0.2f);
    native->setAnimation(0, "walk", true);
    native->addAnimation(1, "jump", false, 0.3f);
    // Forty steps of 0.1 make 4 seconds on each skeleton, enough to pass the 0.3 delay on track 1
    // and for loops on track 0 to complete.
    for (int i = 0; i < 40; ++i) {
        native->update(0.1f);
        ASSERT_EQ(run("a:update(0.1)"), "");
    }
    native->release();

    lua_getglobal(L, "log");
    std::vector<std::string> luaLog;
    // Lua lists count from 1. Each entry is copied into a std::string before the pop, which also
    // puts the table back at index -1 for the next round.
    for (int i = 1; i <= int(lua_objlen(L, -1)); ++i) {
        lua_rawgeti(L, -1, i);
        luaLog.push_back(lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    lua_settop(L, 0);
    ASSERT_FALSE(nativeLog.empty());
    // Two logs that lack events or completed loops could still be equal, so the native log must
    // show both kinds before the comparison means anything.
    bool sawEvent = false, sawComplete = false;
    for (const std::string& l : nativeLog) {
        sawEvent = sawEvent || l.compare(0, 5, "event") == 0;
        sawComplete = sawComplete || l.compare(0, 8, "complete") == 0;
    }
    EXPECT_TRUE(sawEvent && sawComplete) << "the fixture's animations fire user events and complete loops";
    EXPECT_EQ(luaLog, nativeLog);
}

TEST_F(SpBindingsTest, HandlersAreReplacedReleasedAndRemovedWithTheNode)
{
    ASSERT_EQ(run(R"(
        spKeep = {}
        a = sp.SkeletonAnimation:create(HERO_JSON, HERO_ATLAS)
        a:retain() spKeep[1] = a
        calls = ""
    )"),
              "");
    // Counted after the skeleton exists, so the checks below measure just what registering and
    // removing handlers adds or frees.
    const int base = heldFunctions();
    ASSERT_EQ(run("a:registerSpineEventHandler(function(e) calls = calls .. 'first ' end, 0)"), "");
    EXPECT_EQ(heldFunctions(), base + 1);
    // A second function for the same event replaces the first, which goes.
    ASSERT_EQ(run("a:registerSpineEventHandler(function(e) calls = calls .. 'second ' end, 0)"), "");
    EXPECT_EQ(heldFunctions(), base + 1);
    // Types outside 0 to 3 install and keep nothing; nor does a nil node.
    ASSERT_EQ(run("a:registerSpineEventHandler(function(e) calls = calls .. 'four ' end, 4)"
                  " a:registerSpineEventHandler(function(e) calls = calls .. 'minus ' end, -1)"
                  " sp.SkeletonAnimation.registerSpineEventHandler(nil, function() end, 0)"),
              "");
    EXPECT_EQ(heldFunctions(), base + 1);
    ASSERT_EQ(run("a:setAnimation(0, 'walk', true) a:update(0.01)"), "");
    // One start event gave one call: the replaced function did not run, and neither did those
    // offered for types 4 and -1.
    EXPECT_EQ(eval("calls"), "second ");

    // Unregistering type 7 removes the start handler.
    ASSERT_EQ(run("a:unregisterSpineEventHandler(7) calls = '' a:setAnimation(0, 'jump', true) a:update(0.01)"), "");
    EXPECT_EQ(eval("calls"), "");
    EXPECT_EQ(heldFunctions(), base);

    // A listener setter given a Lua function only clears the native one.
    ASSERT_EQ(run("a:registerSpineEventHandler(function(e) calls = calls .. 'start ' end, 0)"
                  " a:setStartListener(function() calls = calls .. 'setter ' end)"
                  " a:setAnimation(0, 'walk', true) a:update(0.01)"),
              "");
    EXPECT_EQ(eval("calls"), "");

    // The node's handlers go with it.
    ASSERT_EQ(run("a:registerSpineEventHandler(function(e) end, 3) spKeep = nil a:release() a = nil"), "");
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(heldFunctions(), base);
}
