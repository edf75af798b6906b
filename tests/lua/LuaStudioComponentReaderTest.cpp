// The scene components and the editor readers from Lua: the classes as
// registered, their texts, hostile calls on every function, the readers'
// lifetime across destroyInstance, and scene and UI files read from a script.

#include "lua/LuaTestSupport.h"

#include "audio/OpenALDevice.h"
#include "audio/SimpleAudioEngine.h"
#include "base/EventDispatcher.h"
#include "base/RapidJson.h"
#include "lua/LuaNativeObjects.h"
#include "studio/ArmatureDataManager.h"
#include "studio/ComAttribute.h"
#include "studio/GUIReader.h"
#include "studio/SceneReader.h"
#include "studio/timeline/ActionTimeline.h"
#include "studio/timeline/ActionTimelineCache.h"
#include "ui/Widget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using ccs::timeline::ActionTimelineCache;
using corvid::test::countText;
using corvid::test::fixture;
using corvid::test::invalidArgs;
using corvid::test::kMethodCount;
using corvid::test::kOverloadCount;
using corvid::test::kStaticCount;

// The functions of each class in their documented order.
const char* const kLuaComReaderAttribute = "getFloat getString setFloat setString getBool setInt parse getInt setBool "
                                           "create createInstance";
// Names are split on white space, and the compiler joins neighbouring literals into one string, so
// each piece but the last must end in a space; without it two names would fuse into one unknown
// name. The lists serve twice: as the expected functions of the registered class and as the
// manifest of the call sweep, so a name added here is also called there. 'end' is a Lua keyword
// and can only be reached by index, as in audio['end'].
const char* const kLuaComReaderAudio = "stopAllEffects getEffectsVolume stopEffect getBackgroundMusicVolume "
                                       "willPlayBackgroundMusic "
                                       "setBackgroundMusicVolume end stopBackgroundMusic pauseBackgroundMusic "
                                       "isBackgroundMusicPlaying isLoop "
                                       "resumeAllEffects pauseAllEffects preloadBackgroundMusic "
                                       "playBackgroundMusic playEffect preloadEffect setLoop "
                                       "unloadEffect rewindBackgroundMusic pauseEffect resumeBackgroundMusic "
                                       "setFile setEffectsVolume getFile "
                                       "resumeEffect create createInstance";
// The only list here with 'new': the other component classes are made through create and
// createInstance alone.
const char* const kLuaComReaderController = "new create createInstance";
const char* const kLuaComReaderRender = "setNode getNode create createInstance";
// No create in this list: scripts reach the reader through getInstance, and destroyInstance ends
// it.
const char* const kLuaComReaderGui = "setFilePath widgetFromJsonFile getFilePath widgetFromBinaryFile "
                                     "getVersionInteger destroyInstance getInstance";
const char* const kLuaComReaderScene = "setTarget createNodeWithSceneFile getAttachComponentType getNodeByTag "
                                       "destroyInstance sceneReaderVersion getInstance";
// getInstance is left out because it does not come from these rows; the shape test strips it
// before comparing. The order matters to the call sweep: destroyInstance stands after every
// function that needs a live cache, since the sweep holds one cache value for the whole list.
const char* const kLuaComReaderCache = "createActionFromJson createActionWithFlatBuffersFile "
                                       "loadAnimationActionWithFlatBuffersFile purge init "
                                       "loadAnimationActionWithFile loadAnimationActionWithContent removeAction "
                                       "createActionWithFlatBuffersForSimulator "
                                       "destroyInstance createAction";

// Fixture for the tests that need a Lua state and the optional modules but no GL surface. The
// readers and the timeline cache are process-wide, so TearDown destroys them; otherwise a file
// path or a cached action set by one test would show up in the next.
class LuaComReaderTest : public corvid::test::LuaTest {
protected:
    // Prepares the audio backend, then the Lua state, then the optional modules, then the globals;
    // each step relies on the one before it.
    void SetUp() override
    {
        // Chosen before the base class sets up, and so before a script can play anything; the
        // audio tests then run without sound hardware.
        cc::OpenALDevice::useNullBackend();
        LuaTest::SetUp();
        cc::lua_module_register(L); // the optional modules, as at launch
        // Scripts find the voice sample under this global, so the path need not be quoted into Lua
        // source.
        setGlobal("VOICE", fixture("audio/voice16.wav"));
    }
    // Releases what the scripts retained while there is still a Lua state to run the release in,
    // then drops the process-wide readers, and only then lets the base class tear down.
    void TearDown() override
    {
        // A Lua value does not keep its native object alive, so tests that need one to survive a
        // drain retain it and list it in `keep`. Each entry gets one release here to balance that
        // retain. Tests that never set `keep` pass through the guard.
        run("if keep then for _, o in ipairs(keep) do o:release() end end keep = "
            "nil");
        // destroyInstance also turns the reader's Lua values into dead ones, so it runs ahead of
        // the base class's teardown.
        ccs::SceneReader::destroyInstance();
        ActionTimelineCache::destroyInstance();
        ccs::GUIReader::destroyInstance();
        LuaTest::TearDown();
    }

    // The process-wide timeline cache as the Lua global `name`, pushed as
    // the binder pushes it.
    void pushCache(const char* name)
    {
        // getInstance makes the cache when there is none, so a push after destroyInstance gives a
        // new live value.
        ActionTimelineCache* cache = ActionTimelineCache::getInstance();
        // Two names are passed: the C++ type's own and the Lua class. The call leaves one value on
        // the stack, which lua_setglobal pops, so the stack is level again on return.
        cc::lua::pushNativeObject(L, cache, typeid(ActionTimelineCache).name(), "ccs.ActionTimelineCache");
        lua_setglobal(L, name);
    }

    // Empties the autorelease pool in the middle of a test. An object fresh from create is owned
    // by the pool alone, so it dies here unless a retain, a parent or a component holds it, even
    // when a Lua global still refers to it.
    static void drain() { cc::PoolManager::getInstance()->getCurrentPool()->clear(); }
};

// Scene and UI files, with the GL surface their sprites and widgets need and
// the search paths under which the scene fixtures' paths resolve.
class LuaComReaderFileTest : public corvid::test::LuaRenderTest {
protected:
    // Same order as the plain fixture, with a stop in the middle in case the render setup fails.
    void SetUp() override
    {
        // Scene files hold audio components, so these tests need the silent backend too, chosen
        // before anything can open a device.
        cc::OpenALDevice::useNullBackend();
        LuaRenderTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function. Without this check
        // the lines below would go on to use a Lua state and a director that may not be ready.
        if (HasFatalFailure())
            return;
        cc::lua_module_register(L);
        cc::FileUtils* files = cc::FileUtils::getInstance();
        // Paths are searched in the order added, so a bare name such as onetree.json is looked for
        // in the scene folder first, then under the fixture root, where paths like audio/voice.ogg
        // start.
        files->addSearchPath(fixture("studio/scene"));
        files->addSearchPath(fixture("."));
        cc::Director::getInstance()->getEventDispatcher()->setEnabled(true);
    }
    // Besides the two readers this drops the armature data, since the scene fixture loads an
    // armature whose data would otherwise stay for later tests.
    void TearDown() override
    {
        ccs::SceneReader::destroyInstance();
        ccs::GUIReader::destroyInstance();
        ccs::ArmatureDataManager::destroyInstance();
        LuaRenderTest::TearDown();
    }
};

} // namespace

// Compares each class's registered base and function set with the lists above, then checks from
// Lua that methods are inherited through those bases.
TEST_F(LuaComReaderTest, ClassesBasesAndFunctions)
{
    const struct {
        const char* type;
        const char* base;
        const char* functions;
    } classes[] = {
        {"ccs.ComAttribute", "cc.Component", kLuaComReaderAttribute},
        {"ccs.ComAudio", "cc.Component", kLuaComReaderAudio},
        {"ccs.ComController", "cc.Component", kLuaComReaderController},
        {"ccs.ComRender", "cc.Component", kLuaComReaderRender},
        {"ccs.GUIReader", "cc.Ref", kLuaComReaderGui},
        {"ccs.SceneReader", "tolua_commonclass", kLuaComReaderScene},
    };
    // Each row is its own expectation, so one wrong class does not hide the result for the others.
    for (const auto& c : classes)
        EXPECT_TRUE(classIs(c.type, c.base, c.functions));
    // The cache's getInstance comes with the module's hand-written
    // functions; the rest are its rows.
    ClassShape cache = classShape("ccs.ActionTimelineCache");
    EXPECT_TRUE(cache.registered);
    EXPECT_EQ(cache.base, "tolua_commonclass");
    // std::remove moves the other names forward and erase cuts the tail. If getInstance were not
    // there, the erased range would be empty and nothing would change.
    cache.functions.erase(std::remove(cache.functions.begin(), cache.functions.end(), "getInstance"),
                          cache.functions.end());
    // The expected words are sorted first, so the order kept in the constant does not count in
    // this comparison.
    EXPECT_EQ(cache.functions, corvid::test::sortedWords(kLuaComReaderCache));
    // Inherited through the bases: components are components and refs.
    EXPECT_EQ(eval("type(ccs.ComAudio.getOwner) == 'function' and "
                   "type(ccs.GUIReader.retain) == 'function'"),
              "true");
    // The scene reader's base is the plain tolua class rather than cc.Ref, so it has no reference
    // counting functions; a script can only end it through destroyInstance.
    EXPECT_EQ(eval("ccs.SceneReader.retain"), "nil");
}

// Runs calls with a wrong count, a wrong argument type or a wrong receiver and compares the whole
// error text. The receivers are made once and shared by all the cases.
TEST_F(LuaComReaderTest, ErrorTexts)
{
    // The three components are held by the autorelease pool, not by these globals, so the pool
    // must not be drained before the last case has run.
    ASSERT_EQ(run("attr = ccs.ComAttribute:create() audio = "
                  "ccs.ComAudio:create() render = ccs.ComRender:create() "
                  "gui = ccs.GUIReader:getInstance() scene = "
                  "ccs.SceneReader:getInstance()"),
              "");
    pushCache("cache");
    // countText takes the number of arguments given and then the number expected, without the
    // receiver: attr:getString('a', 'b', 'c') is 3 and 1. A function with an optional argument
    // still reports one fixed number, so getInt says 1 although it also takes a default. The
    // constructor is reported under the class name, which is why new(1) expects
    // ComController:ComController.
    const struct {
        const char* code;
        std::string text;
    } cases[] = {
        // optional defaults: count 1 expected, a bad key or default is an invalid
        // argument
        {"attr:getInt()", countText(kMethodCount, "ccs.ComAttribute:getInt", 0, 1)},
        {"attr:getString('a', 'b', 'c')", countText(kMethodCount, "ccs.ComAttribute:getString", 3, 1)},
        {"attr:getFloat({})", invalidArgs("lua_cc_studio_ComAttribute_getFloat")},
        {"attr:getBool('k', 1)", invalidArgs("lua_cc_studio_ComAttribute_getBool")},
        {"attr:getInt('k', 'seven')", invalidArgs("lua_cc_studio_ComAttribute_getInt")},
        {"attr:setFloat('k')", countText(kMethodCount, "ccs.ComAttribute:setFloat", 1, 2)},
        {"attr:setInt('k', {})", invalidArgs("lua_cc_studio_ComAttribute_setInt")},
        {"attr:setBool('k', 1)", invalidArgs("lua_cc_studio_ComAttribute_setBool")},
        {"attr:parse({})", invalidArgs("lua_cc_studio_ComAttribute_parse")},
        {"ccs.ComAttribute:create(1)", countText(kStaticCount, "ccs.ComAttribute:create", 1, 0)},
        {"ccs.ComAttribute.createInstance()", "ccs.ComAttribute:createInstance must be called with a colon, not a dot"},
        // several engine forms: a failed conversion is a count error
        {"audio:stopBackgroundMusic(5)", countText(kMethodCount, "ccs.ComAudio:stopBackgroundMusic", 1, 1)},
        {"audio:stopBackgroundMusic(true, true)", countText(kMethodCount, "ccs.ComAudio:stopBackgroundMusic", 2, 1)},
        {"audio:playBackgroundMusic({})", countText(kMethodCount, "ccs.ComAudio:playBackgroundMusic", 1, 0)},
        {"audio:playBackgroundMusic('a', 'b', 'c')", countText(kMethodCount, "ccs.ComAudio:playBackgroundMusic", 3, 0)},
        {"audio:playEffect('a', 1)", countText(kMethodCount, "ccs.ComAudio:playEffect", 2, 0)},
        {"audio:pauseEffect('x')", invalidArgs("lua_cc_studio_ComAudio_pauseEffect")},
        {"audio:setBackgroundMusicVolume()", countText(kMethodCount, "ccs.ComAudio:setBackgroundMusicVolume", 0, 1)},
        {"audio:setLoop('yes')", invalidArgs("lua_cc_studio_ComAudio_setLoop")},
        {"audio:getFile(1)", countText(kMethodCount, "ccs.ComAudio:getFile", 1, 0)},
        {"audio['end'](audio, 1)", countText(kMethodCount, "ccs.ComAudio:end", 1, 0)},
        {"ccs.ComController:new(1)", countText(kMethodCount, "ccs.ComController:ComController", 1, 0)},
        {"ccs.ComController:create(1)", countText(kStaticCount, "ccs.ComController:create", 1, 0)},
        {"ccs.ComRender:create(cc.Node:create())", countText(kOverloadCount, "ccs.ComRender:create", 1, 0)},
        {"ccs.ComRender:create('node', 'name')", countText(kOverloadCount, "ccs.ComRender:create", 2, 0)},
        {"render:setNode(5)", invalidArgs("lua_cc_studio_ComRender_setNode")},
        {"render:setNode(ccs.ComAudio:create())", invalidArgs("lua_cc_studio_ComRender_setNode")},
        {"render:getNode(1)", countText(kMethodCount, "ccs.ComRender:getNode", 1, 0)},
        {"gui:widgetFromJsonFile({})", invalidArgs("lua_cc_studio_GUIReader_widgetFromJsonFile")},
        {"gui:widgetFromBinaryFile()", countText(kMethodCount, "ccs.GUIReader:widgetFromBinaryFile", 0, 1)},
        {"gui:getVersionInteger()", countText(kMethodCount, "ccs.GUIReader:getVersionInteger", 0, 1)},
        {"gui:setFilePath(true)", invalidArgs("lua_cc_studio_GUIReader_setFilePath")},
        {"ccs.GUIReader:getInstance(1)", countText(kStaticCount, "ccs.GUIReader:getInstance", 1, 0)},
        {"scene:setTarget()", countText(kMethodCount, "ccs.SceneReader:setTarget", 0, 1)},
        {"scene:createNodeWithSceneFile()", countText(kMethodCount, "ccs.SceneReader:createNodeWithSceneFile", 0, 1)},
        {"scene:createNodeWithSceneFile('a.json', 0, 1)",
         countText(kMethodCount, "ccs.SceneReader:createNodeWithSceneFile", 3, 1)},
        {"scene:createNodeWithSceneFile('a.json', 'render')",
         invalidArgs("lua_cc_studio_SceneReader_createNodeWithSceneFile")},
        {"scene:getNodeByTag({})", invalidArgs("lua_cc_studio_SceneReader_getNodeByTag")},
        {"scene:getAttachComponentType(1)", countText(kMethodCount, "ccs.SceneReader:getAttachComponentType", 1, 0)},
        {"ccs.SceneReader:sceneReaderVersion(1)", countText(kStaticCount, "ccs.SceneReader:sceneReaderVersion", 1, 0)},
        {"ccs.SceneReader.destroyInstance()", "ccs.SceneReader:destroyInstance must be called with a colon, not a dot"},
        {"ccs.ActionTimelineCache:createAction()",
         countText(kStaticCount, "ccs.ActionTimelineCache:createAction", 0, 1)},
        {"ccs.ActionTimelineCache:createAction({})", invalidArgs("lua_cc_studio_ActionTimelineCache_createAction")},
        {"cache:loadAnimationActionWithContent('a.json')",
         countText(kMethodCount, "ccs.ActionTimelineCache:loadAnimationActionWithContent", 1, 2)},
        {"cache:removeAction({})", invalidArgs("lua_cc_studio_ActionTimelineCache_removeAction")},
        {"cache:purge(1)", countText(kMethodCount, "ccs.ActionTimelineCache:purge", 1, 0)},
        // receivers: nil, another class, the class table
        {"ccs.ComAttribute.getInt(nil, 'k')", invalidArgs("lua_cc_studio_ComAttribute_getInt")},
        {"ccs.ComAudio.getFile(attr)", invalidArgs("lua_cc_studio_ComAudio_getFile")},
        {"ccs.SceneReader.getNodeByTag(cache, 1)", invalidArgs("lua_cc_studio_SceneReader_getNodeByTag")},
        {"ccs.ActionTimelineCache.purge(scene)", invalidArgs("lua_cc_studio_ActionTimelineCache_purge")},
        {"ccs.GUIReader.getFilePath(cc.Node:create())", invalidArgs("lua_cc_studio_GUIReader_getFilePath")},
        {"ccs.ComRender:getNode()", invalidArgs("lua_cc_studio_ComRender_getNode")},
    };
    // All cases run in one Lua state, so a raised error must also leave the shared receivers
    // usable for the next case.
    for (const auto& c : cases)
        expectError(c.code, c.text);
}

// Follows values from the setters back through the getters, then the defaults for unknown keys,
// then a parsed file next to the stored values.
TEST_F(LuaComReaderTest, AttributesStoreAndDefault)
{
    // Two arguments are odd on purpose: 1e12 does not fit a 32-bit int, and 12 is a number where a
    // string is asked for, which Lua's own conversion rules let through.
    ASSERT_EQ(run("a = ccs.ComAttribute:create() a:setInt('n', 42) "
                  "a:setFloat('f', 0.1) a:setBool('b', true) "
                  "a:setString('s', 'text') a:setInt('big', 1e12) "
                  "a:setString('num', 12)"),
              "");
    EXPECT_EQ(eval("a:getInt('n')"), "42");
    // The float nearest to 0.1 is about 0.100000001490116, and Lua prints numbers with 14
    // significant digits, which gives this text.
    EXPECT_EQ(eval("a:getFloat('f')"),
              "0.10000000149012"); // a 32-bit float, widened
    EXPECT_EQ(eval("a:getBool('b')"), "true");
    EXPECT_EQ(eval("a:getString('s')"), "text");
    // 1e12 lies above the largest int, 2147483647, so the value stops at that limit instead of
    // wrapping to some other number.
    EXPECT_EQ(eval("a:getInt('big')"), "2147483647");
    EXPECT_EQ(eval("a:getString('num')"), "12");
    // Missing keys: the engine's defaults, or the caller's.
    EXPECT_EQ(eval("a:getInt('none')"), "0");
    // The caller's default is used only because the key is unknown; 'n' above was read without one
    // and gave its stored 42.
    EXPECT_EQ(eval("a:getInt('none', 7)"), "7");
    EXPECT_EQ(eval("a:getFloat('none', 2.5)"), "2.5");
    EXPECT_EQ(eval("a:getBool('none')"), "false");
    EXPECT_EQ(eval("a:getBool('none', true)"), "true");
    // Compared inside Lua, so the check is that an empty string came back rather than nil.
    EXPECT_EQ(eval("a:getString('none') == ''"), "true");
    EXPECT_EQ(eval("a:getString('none', 'dflt')"), "dflt");

    // A parsed document answers behind the stored values.
    setGlobal("ATTRS", fixture("studio/scene/attributes.json"));
    // parse returns whether the file could be read as a document; the component keeps its stored
    // values, as the next check shows with 'n'.
    EXPECT_EQ(eval("a:parse(ATTRS)"), "true");
    EXPECT_EQ(eval("a:getInt('hp') .. ' ' .. a:getString('title') .. ' ' .. "
                   "a:getInt('n')"),
              "12 knight 42");
    // A file that cannot be found gives false and raises no error, unlike an argument of the wrong
    // type.
    EXPECT_EQ(eval("a:parse('no/such.json')"), "false");
}

// Both makers must give a value typed as the component's own class. Typed as a plain cc.Component,
// it would not offer functions such as getInt or playEffect.
TEST_F(LuaComReaderTest, ComponentsComeAsTheirOwnClass)
{
    for (const char* type : {"ccs.ComAttribute", "ccs.ComAudio", "ccs.ComController", "ccs.ComRender"}) {
        SCOPED_TRACE(type);
        // A std::string, because the pieces of the script are joined with +, which two plain C
        // strings do not support.
        const std::string t = type;
        EXPECT_EQ(eval("tolua.type(" + t + ":createInstance())"), t);
        EXPECT_EQ(eval("tolua.type(" + t + ":create())"), t);
    }
    // Checked outside the loop since this is the only one of the four classes that registers new.
    EXPECT_EQ(eval("tolua.type(ccs.ComController:new())"), "ccs.ComController");
    // Names as the engine gives them.
    EXPECT_EQ(eval("ccs.ComAttribute:create():getName() .. "
                   "ccs.ComController:new():getName()"),
              "CCComAttributeCCComController");
}

// Follows the node's reference count to show that the component owns one reference: it takes it
// when given a node and gives it back when the node is replaced.
TEST_F(LuaComReaderTest, RenderComponentHoldsItsNode)
{
    ASSERT_EQ(run("s = cc.Sprite:create() r = ccs.ComRender:create(s, 'look')"), "");
    EXPECT_EQ(eval("r:getName()"), "look");
    // With `and` the expression gives the class name when the values are equal and false
    // otherwise, so one text checks both. The equality holds because a native object that already
    // has a Lua value is handed out as that same value.
    EXPECT_EQ(eval("r:getNode() == s and tolua.type(r:getNode())"), "cc.Sprite");
    EXPECT_EQ(eval("s:getReferenceCount()"),
              "2"); // the pool's and the component's
    ASSERT_EQ(run("n = cc.Node:create() r:setNode(n)"), "");
    // Replacing the node drops the component's reference to the sprite: 2 becomes 1, and what is
    // left is the pool's.
    EXPECT_EQ(eval("r:getNode() == n and s:getReferenceCount()"), "1");
    // nil is a valid node and empties the component, whereas a number or an object of another
    // class is refused as an invalid argument.
    ASSERT_EQ(run("r:setNode(nil)"), "");
    EXPECT_EQ(eval("r:getNode()"), "nil");
    // nil for the node: a component without one, named as asked.
    EXPECT_EQ(eval("ccs.ComRender:create(nil, 'empty'):getNode()"), "nil");
    // Without a name the component keeps its class's default, which the two-argument form
    // replaces.
    EXPECT_EQ(eval("ccs.ComRender:create():getName()"), "CCComRender");
}

// Plays through the null backend, with the file taken from the component or from the argument, and
// checks how volumes out of range are stored.
TEST_F(LuaComReaderTest, AudioComponentPlaysItsOwnFile)
{
    ASSERT_EQ(run("a = ccs.ComAudio:create() a:setFile(VOICE) a:setLoop(true)"), "");
    EXPECT_EQ(eval("a:getFile() == VOICE and a:isLoop()"), "true");
    // With no argument the component's own file is played; a sound id above 0 means that a voice
    // was started.
    EXPECT_EQ(eval("a:playEffect() > 0"), "true");
    EXPECT_EQ(eval("a:playEffect(VOICE) > 0"), "true");
    // Stops both effects started above, so that none is still playing while the volumes are
    // changed.
    ASSERT_EQ(run("a:stopAllEffects()"), "");
    // Volumes are clamped to [0, 1]; NaN is 0.
    ASSERT_EQ(run("a:setEffectsVolume(0.25)"), "");
    // 0.25 is exact in a 32-bit float, so it prints unchanged, unlike the 0.1 in the attribute
    // test.
    EXPECT_EQ(eval("a:getEffectsVolume()"), "0.25");
    // 0/0 is NaN in Lua. The effects volume was 0.25 before, so reading 0 afterwards shows that
    // NaN was stored as 0 and not just ignored; 7 is cut to 1.
    ASSERT_EQ(run("a:setEffectsVolume(0/0) a:setBackgroundMusicVolume(7)"), "");
    EXPECT_EQ(eval("a:getEffectsVolume() .. ' ' .. a:getBackgroundMusicVolume()"), "0 1");
    // stopBackgroundMusic takes a boolean here, the form for which a number is refused in the
    // error texts. setFile(nil) is accepted and clears the file.
    ASSERT_EQ(run("a:setFile(VOICE) a:playBackgroundMusic() "
                  "a:stopBackgroundMusic(true) a:setFile(nil)"),
              "");
    EXPECT_EQ(eval("a:getFile() == ''"), "true");
}

// Takes each reader through the same steps: hold a value, destroy the reader, see the held value
// read as dead, then get a new reader under a new value. Values must be marked dead at
// destruction, or a script would go on to call into freed memory.
TEST_F(LuaComReaderTest, ReadersOutliveNoLuaValue)
{
    // The scene reader: a value held across destroyInstance reads as
    // destroyed, and getInstance gives a fresh one.
    ASSERT_EQ(run("r = ccs.SceneReader:getInstance()"), "");
    // Repeated getInstance calls give the same Lua value, which makes the inequality tests further
    // down meaningful.
    EXPECT_EQ(eval("r == ccs.SceneReader:getInstance() and tolua.type(r)"), "ccs.SceneReader");
    ASSERT_EQ(run("ccs.SceneReader:destroyInstance()"), "");
    // r is still a Lua value and not nil; only its link to the native reader is gone. tolua.isnull
    // is how a script can tell.
    EXPECT_EQ(eval("tolua.isnull(r)"), "true");
    // The call must raise before it touches the reader, and the text tells a dead object apart
    // from a receiver of the wrong class.
    expectError("r:getNodeByTag(1)", "invalid 'self' in function 'lua_cc_studio_SceneReader_getNodeByTag' (the object is dead: its last reference was released)");
    expectError("r:createNodeWithSceneFile('a.json')",
                "invalid 'self' in function 'lua_cc_studio_SceneReader_createNodeWithSceneFile' (the object is dead: its last reference was released)");
    // A reader made at the old address is a new value.
    ASSERT_EQ(run("r2 = ccs.SceneReader:getInstance()"), "");
    EXPECT_EQ(eval("r2 ~= r and not tolua.isnull(r2) and r2:getAttachComponentType()"), "0");
    // Asked again now that a new reader exists: making r2 must not bring the old value back to
    // life.
    EXPECT_EQ(eval("tolua.isnull(r)"), "true");

    // The timeline cache, the same way.
    pushCache("c");
    // purge runs on the live cache first, so the failure of the same call below can only come from
    // the destruction.
    ASSERT_EQ(run("c:purge() ccs.ActionTimelineCache:destroyInstance()"), "");
    EXPECT_EQ(eval("tolua.isnull(c)"), "true");
    expectError("c:purge()", "invalid 'self' in function 'lua_cc_studio_ActionTimelineCache_purge' (the object is dead: its last reference was released)");
    expectError("c:loadAnimationActionWithContent('a.json', '{}')",
                "invalid 'self' in function 'lua_cc_studio_ActionTimelineCache_loadAnimationActionWithContent' (the object is dead: its last reference was released)");
    // Pushing goes through getInstance, so this both makes a new cache and binds it to a new
    // value.
    pushCache("c2");
    EXPECT_EQ(eval("c2 ~= c and not tolua.isnull(c2)"), "true");
    // The cache's static maker makes a new cache after destroyInstance.
    ASSERT_EQ(run("ccs.ActionTimelineCache:destroyInstance()"), "");
    // nil here is the answer for a suffix the maker does not know, and it comes without an error
    // although no cache existed before the call.
    EXPECT_EQ(eval("ccs.ActionTimelineCache:createAction('none.txt')"), "nil");
    // c2 belongs to the cache destroyed above; the one that the static maker brought up does not
    // revive it.
    EXPECT_EQ(eval("tolua.isnull(c2)"), "true");

    // The UI reader is reference counted: its value is cleared as well.
    ASSERT_EQ(run("g = ccs.GUIReader:getInstance() g:setFilePath('ui/')"), "");
    ASSERT_EQ(run("ccs.GUIReader:destroyInstance()"), "");
    expectError("g:getFilePath()", "invalid 'self' in function 'lua_cc_studio_GUIReader_getFilePath' (the object is dead: its last reference was released)");
    // The empty path shows that this is a new reader and not the old one under another value,
    // since the old one had 'ui/'.
    EXPECT_EQ(eval("ccs.GUIReader:getInstance() ~= g and "
                   "ccs.GUIReader:getInstance():getFilePath() == ''"),
              "true");
    // A script that releases the reader to nothing does not leave the
    // process-wide pointer at freed memory.
    ASSERT_EQ(run("g = ccs.GUIReader:getInstance() g:setFilePath('old/') g:release()"), "");
    // The script gave away the reader's only reference, so the reader died without destroyInstance
    // being called.
    EXPECT_EQ(eval("tolua.isnull(g)"), "true");
    // getInstance must notice that death and build a new reader; 'old/' here would mean that it
    // had handed out the released one.
    EXPECT_EQ(eval("ccs.GUIReader:getInstance():getFilePath() == ''"), "true");
}

// Destroys a node while scripts still hold its components. What survives depends on who else has a
// reference, and a survivor must not point back at its former owner.
TEST_F(LuaComReaderTest, ComponentsWhoseOwnerIsGone)
{
    // One component kept by the script, one left to its owner.
    ASSERT_EQ(run("keep = {} owner = cc.Node:create() kept = "
                  "ccs.ComRender:create(cc.Sprite:create(), 'r') "
                  "kept:retain() keep[1] = kept owner:addComponent(kept) "
                  "lost = ccs.ComAttribute:create() owner:addComponent(lost) "
                  "audio = ccs.ComAudio:create() audio:retain() keep[2] = audio "
                  "owner:addComponent(audio)"),
              "");
    // The pool gives up the owner, which dies and releases its components. kept goes from three
    // references (pool, script, owner) to the script's one; lost had only the pool's and the
    // owner's and dies with them.
    drain();
    EXPECT_EQ(eval("tolua.isnull(owner) and tolua.isnull(lost) and not "
                   "tolua.isnull(kept)"),
              "true");
    // The back pointer is cleared when the owner goes, so the script gets nil and not a value for
    // a freed node.
    EXPECT_EQ(eval("kept:getOwner()"), "nil");
    // The sprite was in the drained pool as well; the component's own reference keeps it.
    EXPECT_EQ(eval("tolua.type(kept:getNode())"), "cc.Sprite");
    // These calls need no owner, so they must still work on components that have lost theirs.
    ASSERT_EQ(run("kept:setNode(nil) audio:setFile(VOICE) "
                  "audio:preloadEffect(VOICE) audio:unloadEffect(VOICE)"),
              "");
    EXPECT_EQ(eval("kept:getNode()"), "nil");
    expectError("lost:getInt('k')", "invalid 'self' in function 'lua_cc_studio_ComAttribute_getInt' (the object is dead: its last reference was released)");
}

// Every function with nil, wrong types, NaN, infinities and extra
// arguments, on live receivers, dead ones and receivers of other classes:
// each call returns or raises a Lua error, and a call on anything but a
// live object of the class always raises.
TEST_F(LuaComReaderTest, HostileCallsReturnOrRaise)
{
    // Builds a Lua table of pairs, class name first and then the space-separated list of
    // functions. The names hold no quotes, so they can be set between single quotes as they are.
    const std::string manifest = std::string("classes = {") + "{'ccs.ComAttribute', '" + kLuaComReaderAttribute
        + "'}, {'ccs.ComAudio', '" + kLuaComReaderAudio + "'}, {'ccs.ComController', '" + kLuaComReaderController
        + "'}, {'ccs.ComRender', '" + kLuaComReaderRender + "'}, {'ccs.GUIReader', '" + kLuaComReaderGui
        + "'}, {'ccs.SceneReader', '" + kLuaComReaderScene + "'}, {'ccs.ActionTimelineCache', '" + kLuaComReaderCache
        + "'}}";
    ASSERT_EQ(run(manifest), "");
    pushCache("cache");
    // A destroyed component; objects of the wrong class per class.
    ASSERT_EQ(run("dead = ccs.ComAttribute:create() keep = {}"), "");
    // Must run before the objects below are made: it is meant to end the component in `dead`, and
    // those objects stay alive only through their later retain.
    drain();
    // Each argument set carries its own n, since # is unreliable with nils and unpack(a, 1, a.n)
    // must pass them on. Statics get the class table and may return or raise. Other functions run
    // on a live receiver, also free to do either, and then on each bad one, where success is
    // recorded in `refused`. A ComAttribute method thus gets 14 live calls and 14 times 6 that
    // must fail, `dead` being the sixth receiver. kept() retains what it is given; TearDown
    // releases it.
    ASSERT_EQ(run(R"(
        function kept(o) o:retain() keep[#keep + 1] = o return o end
        wrong = {['ccs.ComAttribute'] = kept(ccs.ComAudio:create()),
                 ['ccs.ComAudio'] = kept(ccs.ComAttribute:create()),
                 ['ccs.ComController'] = kept(ccs.ComRender:create()),
                 ['ccs.ComRender'] = kept(cc.Node:create()), ['ccs.GUIReader'] = kept(cc.Node:create()),
                 ['ccs.SceneReader'] = cache, ['ccs.ActionTimelineCache'] = ccs.SceneReader:getInstance()}
        statics = {create = true, createInstance = true, new = true, getInstance = true, destroyInstance = true,
                   sceneReaderVersion = true, createAction = true}
        argsets = {
            {n = 0}, {n = 1, nil}, {n = 1, {}}, {n = 1, 0/0}, {n = 1, 'x'}, {n = 1, print},
            {n = 2, 'k', 0/0}, {n = 2, 'k', 1/0}, {n = 2, nil, nil}, {n = 2, {}, {}}, {n = 2, 'a.json', -1/0},
            {n = 3, 0/0, 0/0, 0/0}, {n = 2, kept(cc.Node:create()), nil}, {n = 2, 1e300, 'x'},
        }
        function live(ty)
            if ty == 'ccs.GUIReader' then return ccs.GUIReader:getInstance() end
            if ty == 'ccs.SceneReader' then return ccs.SceneReader:getInstance() end
            if ty == 'ccs.ActionTimelineCache' then return cache end
            return kept(ccs[ty:sub(5)]:create())
        end
        missing, refused = {}, {}
        for _, c in ipairs(classes) do
            local ty, cls = c[1], ccs[c[1]:sub(5)]
            for name in c[2]:gmatch('%S+') do
                local fn = cls[name]
                if type(fn) ~= 'function' then missing[#missing + 1] = ty .. ':' .. name end
                local bad = {n = 5, nil, {}, wrong[ty], cls, 5}
                if ty == 'ccs.ComAttribute' then bad.n, bad[6] = 6, dead end
                for _, a in ipairs(argsets) do
                    if statics[name] then
                        pcall(fn, cls, unpack(a, 1, a.n))
                    else
                        pcall(fn, live(ty), unpack(a, 1, a.n))
                        for i = 1, bad.n do
                            if pcall(fn, bad[i], unpack(a, 1, a.n)) then
                                refused[#refused + 1] = ty .. ':' .. name .. ' took receiver ' .. i
                            end
                        end
                    end
                end
            end
        end
    )"),
              "");
    // Gives 'true' when the table is empty and otherwise the joined names, so a failure prints
    // which functions were not registered.
    EXPECT_EQ(eval("#missing == 0 or table.concat(missing, ', ')"), "true");
    // Each entry names the class, the function and the position of the receiver it accepted: 1 is
    // nil, 2 a plain table, 3 an object of another class, 4 the class table, 5 a number, 6 the
    // destroyed component.
    EXPECT_EQ(eval("#refused == 0 or table.concat(refused, ', ')"), "true");
    // The statics ran, destroyInstance among them: the readers are made anew.
    EXPECT_EQ(eval("ccs.SceneReader:getInstance():getAttachComponentType()"), "0");
}

// Checks when the cache returns the same prototype, when it makes a copy, and what its emptying
// calls release. Each check for a dead action needs a drain first, because the pool may still hold
// a reference after the cache has dropped its own.
TEST_F(LuaComReaderTest, TimelineCacheFromLua)
{
    pushCache("cache");
    setGlobal("WALK", fixture("studio/timeline/walk.json"));
    setGlobal("NODEFILE", fixture("studio/timeline/action.bin"));
    setGlobal("XMLFILE", fixture("studio/timeline/action.xml"));
    // The two texts differ only in duration, so the duration of the resulting action tells which
    // of them was read.
    const char* const ten = "{\"action\":{\"duration\":10,\"speed\":1,\"timelines\":[]}}";
    const char* const twenty = "{\"action\":{\"duration\":20,\"speed\":1,\"timelines\":[]}}";
    setGlobal("TEN", ten);
    setGlobal("TWENTY", twenty);

    // Content is cached under its name; a second text under the name is not read.
    ASSERT_EQ(run("p = cache:loadAnimationActionWithContent('mem.json', TEN) "
                  "q = cache:loadAnimationActionWithContent('mem.json', TWENTY) "
                  "clone = cache:createActionFromJson('mem.json')"),
              "");
    // Loading twice gives one shared prototype, so p equals q; createActionFromJson gives a
    // separate action made from it.
    EXPECT_EQ(eval("tolua.type(p) .. ' ' .. tostring(p == q) .. ' ' .. "
                   "tostring(clone ~= p)"),
              "ccs.ActionTimeline true true");
    // Fetches the native action behind the global, since the duration is read from C++ here; the
    // assertion below guards the dereference.
    auto* clone = globalObject<ccs::timeline::ActionTimeline>("clone");
    ASSERT_NE(clone, nullptr);
    // 10 and not 20: the second load under 'mem.json' was answered from the cache, so the copy
    // comes from the first text.
    EXPECT_EQ(clone->getDuration(), 10);

    // init empties the cache: the prototype goes, and the name reads anew.
    ASSERT_EQ(run("cache:init()"), "");
    // init has dropped the cache's reference; what the pool holds goes here, and only then is the
    // prototype dead.
    drain();
    EXPECT_EQ(eval("tolua.isnull(p)"), "true");
    ASSERT_EQ(run("p = cache:loadAnimationActionWithContent('mem.json', TWENTY)"), "");
    ASSERT_NE(globalObject<ccs::timeline::ActionTimeline>("p"), nullptr);
    // The same name now gives 20, since init removed the entry and the text had to be read again.
    EXPECT_EQ(globalObject<ccs::timeline::ActionTimeline>("p")->getDuration(), 20);
    // Removes the single entry by the name it was loaded under, with the same effect on the
    // prototype as init had.
    ASSERT_EQ(run("cache:removeAction('mem.json')"), "");
    drain();
    EXPECT_EQ(eval("tolua.isnull(p)"), "true");

    // Files of every form, and the static maker by suffix.
    EXPECT_EQ(eval("tolua.type(cache:loadAnimationActionWithFile(WALK))"), "ccs.ActionTimeline");
    // File loads are cached like content loads, with the path as the key.
    EXPECT_EQ(eval("cache:loadAnimationActionWithFile(WALK) == "
                   "cache:loadAnimationActionWithFile(WALK)"),
              "true");
    EXPECT_EQ(eval("tolua.type(ccs.ActionTimelineCache:createAction(WALK))"), "ccs.ActionTimeline");
    // The suffix decides how the file is read, and .txt has no reader, so the answer is nil.
    EXPECT_EQ(eval("ccs.ActionTimelineCache:createAction('walk.txt')"), "nil");
    EXPECT_EQ(eval("tolua.type(cache:loadAnimationActionWithFlatBuffersFile(NODEFILE))"), "ccs.ActionTimeline");
    EXPECT_EQ(eval("tolua.type(cache:createActionWithFlatBuffersFile(NODEFILE))"), "ccs.ActionTimeline");
    // This form takes the XML source of an action, where the two calls above take the binary file.
    EXPECT_EQ(eval("tolua.type(cache:createActionWithFlatBuffersForSimulator(XMLFILE))"), "ccs.ActionTimeline");
    // A file that cannot be found gives nil, not an error, so scripts have to test the result.
    EXPECT_EQ(eval("cache:loadAnimationActionWithFlatBuffersFile('no/such.csb')"), "nil");
    // purge drops the prototypes as init does; w was held by the cache and the pool, so it is dead
    // after the drain.
    ASSERT_EQ(run("w = cache:loadAnimationActionWithFile(WALK) cache:purge()"), "");
    drain();
    EXPECT_EQ(eval("tolua.isnull(w)"), "true");
}

// Covers the reader's stored directory and its version numbers. No widget is built here, since
// both files asked for do not exist, so the test can do without a GL surface.
TEST_F(LuaComReaderTest, UiReaderPathsAndVersions)
{
    ASSERT_EQ(run("g = ccs.GUIReader:getInstance()"), "");
    EXPECT_EQ(eval("tolua.type(g) .. ' ' .. tostring(g == ccs.GUIReader:getInstance())"), "ccs.GUIReader true");
    // The four parts become the digits of one number: 1 * 1000 + 2 * 100 + 3 * 10 + 4 = 1234.
    EXPECT_EQ(eval("g:getVersionInteger('1.2.3.4')"), "1234");
    // '1.0' does not have the four parts, and the answer is 0 rather than an error.
    EXPECT_EQ(eval("g:getVersionInteger('1.0')"), "0");
    ASSERT_EQ(run("g:setFilePath('some/where/')"), "");
    EXPECT_EQ(eval("g:getFilePath()"), "some/where/");
    // A read sets the directory part, whether or not the file was read.
    EXPECT_EQ(eval("g:widgetFromJsonFile('ui/deep/missing.json') == nil and "
                   "g:getFilePath()"),
              "ui/deep/");
    // The name has no directory part, so this failed read also replaces the 'ui/deep/' left by the
    // one before with an empty path.
    EXPECT_EQ(eval("g:widgetFromBinaryFile('missing.csb')"), "nil");
    EXPECT_EQ(eval("g:getFilePath() == ''"), "true");
}

// destroyInstance from a script that a read runs (the scene's trigger
// hook): the reader stays until the read ends, and the read gives its root.
TEST_F(LuaComReaderTest, SceneReaderDestroyedDuringItsRead)
{
    setGlobal("TRIGGERS", fixture("studio/scene/triggers.json"));
    // The read calls the global __onParseConfig when it reaches the scene's triggers. The hook
    // destroys the reader and at once asks for it again, while createNodeWithSceneFile is still
    // running on it.
    ASSERT_EQ(run("function __onParseConfig() ccs.SceneReader:destroyInstance() during = ccs.SceneReader:getInstance() "
                  "end r = ccs.SceneReader:getInstance() root = r:createNodeWithSceneFile(TRIGGERS)"),
              "");
    // Inside the read getInstance still returns the same reader; a second one made at that moment
    // would leave two readers in use.
    EXPECT_EQ(eval("during == r"), "true");
    // After the read the postponed destruction has happened, so r is dead, while the root it
    // returned is a normal live node.
    EXPECT_EQ(eval("tolua.isnull(r) and tolua.type(root)"), "cc.Node");
    EXPECT_EQ(eval("root:getName()"), "t");
    // Removes the hook so that it cannot run again for a later read in this state.
    ASSERT_EQ(run("__onParseConfig = nil"), "");
    // Expects nil from the lookup: the first half must hold, or the text would be false, and the
    // new reader has no scene in which to find a tag.
    EXPECT_EQ(eval("ccs.SceneReader:getInstance() ~= r and ccs.SceneReader:getInstance():getNodeByTag(0)"), "nil");
}

// Checks the version text, that a target set from Lua replaces one set from C++, and that files
// which cannot be read give nil.
TEST_F(LuaComReaderTest, SceneReaderTargetAndVersion)
{
    EXPECT_EQ(eval("ccs.SceneReader:sceneReaderVersion()"), "1.0.0.0");
    // A Lua function given to setTarget leaves no per-object callback.
    int calls = 0;
    // Set from C++ first, so there is a callback that the Lua call has to displace. It captures a
    // local by reference and so must not be called once the test body has ended.
    ccs::SceneReader::getInstance()->setTarget([&calls](cc::Ref*, void*) { ++calls; });
    setGlobal("SCENE", fixture("studio/scene/no_triggers.json"));
    ASSERT_EQ(run("r = ccs.SceneReader:getInstance() r:setTarget(function() end)"), "");
    // The scene must really be built here; the count of 0 below would mean nothing if the read had
    // failed.
    EXPECT_EQ(eval("r:createNodeWithSceneFile(SCENE) ~= nil"), "true");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(eval("r:createNodeWithSceneFile('no/such.json')"), "nil");
    // A suffix that is neither of the scene forms gives nil, with an attach type as well as
    // without one.
    EXPECT_EQ(eval("r:createNodeWithSceneFile('scene.txt', 1)"), "nil");
}

// Builds the expected outline from a JSON description, then has Lua walk the scene it got and
// write the same outline. Both the JSON and the binary scene are held against that one text.
// Attribute values, render node classes and the attach type follow.
TEST_F(LuaComReaderFileTest, SceneFileGivesNodesAndComponents)
{
    rapidjson::Document expected;
    // Fatal, because the loops below take the document to be an array of records and would fail on
    // anything else.
    ASSERT_TRUE(cc::parseJsonDocument(expected, corvid::test::readFile(fixture("studio/scene/onetree_expected.json"))));
    // The outline the reader must give: per scene object, depth first, its
    // depth, name, tag, object count and components with their classes.
    auto classOf = [](const std::string& name) -> std::string {
        // The description lists components by name only, so the class is derived from the name. A
        // component added to the fixture has to be entered here unless it is a render component,
        // which is what other names are taken for, such as 'spriteRender' and 'heroArmature'.
        if (name == "music" || name == "click")
            return "ccs.ComAudio";
        if (name == "global" || name == "stats" || name == "same")
            return "ccs.ComAttribute";
        if (name == "CCComController")
            return "ccs.ComController";
        return "ccs.ComRender";
    };
    // One line per object, and it must match the Lua walk character for character. A record with
    // depth 1, name a, tag 10, 2 objects, the component stats and a render node would give '1 a 10
    // 2 stats=ccs.ComAttribute rendered'.
    std::string outline;
    for (const rapidjson::Value& record : expected.GetArray()) {
        outline += std::to_string(record["depth"].GetInt()) + " " + record["name"].GetString() + " "
            + std::to_string(record["tag"].GetInt()) + " " + std::to_string(record["objects"].GetInt());
        for (const rapidjson::Value& com : record["components"].GetArray())
            outline += " " + std::string(com.GetString()) + "=" + classOf(com.GetString());
        // The mark stands for a render node that is also the object's first child, which is how
        // the Lua walk recognizes it.
        outline += record["rendered"].GetBool() ? " rendered\n" : "\n";
    }
    // Lua looks components up by name, so the walk needs each object's names beforehand. They are
    // stored by tag, which therefore has to be unique within the scene.
    ASSERT_EQ(run("names = {}"), "");
    for (const rapidjson::Value& record : expected.GetArray()) {
        // Gives a line such as names[10] = {'stats', }; Lua allows the trailing comma, and an
        // object without components becomes an empty table.
        std::string list = "names[" + std::to_string(record["tag"].GetInt()) + "] = {";
        for (const rapidjson::Value& com : record["components"].GetArray())
            list += "'" + std::string(com.GetString()) + "', ";
        ASSERT_EQ(run(list + "}"), "");
    }

    // The same walk from Lua: a rendered object's first child is its render
    // node; the other children are its objects.
    for (const char* file : {"onetree.json", "onetree.csb"}) {
        SCOPED_TRACE(file);
        setGlobal("FILE", file);
        // A tag with no entry in `names` makes ipairs raise and fails the run. When the first
        // child is the node of one of the object's render components, it is left out of the count
        // and of the descent: with 3 children, first is 2 and 3 - 2 + 1 = 2 objects are counted.
        // Lines are added before the children are walked, which gives the depth-first order of the
        // expected text.
        ASSERT_EQ(run(R"(
            reader = ccs.SceneReader:getInstance()
            root = reader:createNodeWithSceneFile(FILE)
            out = {}
            function walk(node, depth)
                local comps, rendered = names[node:getTag()], false
                local line = depth .. ' ' .. node:getName() .. ' ' .. node:getTag()
                local parts = {}
                for _, n in ipairs(comps) do
                    local c = node:getComponent(n)
                    parts[#parts + 1] = ' ' .. n .. '=' .. tolua.type(c)
                    if tolua.type(c) == 'ccs.ComRender' and c:getNode() == node:getChildren()[1] then
                        rendered = true
                    end
                end
                local children = node:getChildren()
                local first = rendered and 2 or 1
                line = line .. ' ' .. (#children - first + 1) .. table.concat(parts)
                out[#out + 1] = line .. (rendered and ' rendered' or '') .. '\n'
                for i = first, #children do walk(children[i], depth + 1) end
            end
            walk(root, 0)
            outline = table.concat(out)
        )"),
                  "");
        // Both passes compare with the same text, so the JSON and the binary file must describe
        // the same tree.
        EXPECT_EQ(eval("outline"), outline);

        // Attribute values as the scene's file holds them.
        EXPECT_EQ(eval("tolua.type(root)"), "cc.Node");
        ASSERT_EQ(run("global = root:getComponent('global')"), "");
        EXPECT_EQ(eval("global:getInt('hp') .. ' ' .. global:getFloat('speed') .. "
                       "' ' .. tostring(global:getBool('alive')) "
                       ".. ' ' .. global:getString('title')"),
                  "12 2.5 true knight");
        // getNodeByTag searches the scene read last by this reader; tag 10 lies below the root, so
        // the lookup also reaches nested objects.
        EXPECT_EQ(eval("reader:getNodeByTag(10):getComponent('stats'):getInt('hp')"), "12");
        // The music component holds the scene's file and loop flag.
        EXPECT_EQ(eval("root:getComponent('music'):isLoop()"), "true");
        // Only the end is compared, as what comes before it depends on where the fixtures lie; $
        // ties the pattern to the end of the path.
        EXPECT_EQ(eval("root:getComponent('music'):getFile():match('audio/"
                       "voice.ogg$') ~= nil"),
                  "true");
        // Render nodes arrive as their own classes.
        EXPECT_EQ(eval("tolua.type(reader:getNodeByTag(10):getComponent('"
                       "spriteRender'):getNode())"),
                  "cc.Sprite");
        // The armature is loaded through the armature data manager, which is why this fixture's
        // TearDown destroys that as well.
        EXPECT_EQ(eval("tolua.type(reader:getNodeByTag(40):getComponent('"
                       "heroArmature'):getNode())"),
                  "ccs.Armature");
        // A tag that no object has gives nil, not an error.
        EXPECT_EQ(eval("reader:getNodeByTag(12345)"), "nil");
    }

    // The attach type is passed to the building, not stored: with render
    // nodes an object's node is its render node.
    ASSERT_EQ(run("root = reader:createNodeWithSceneFile('onetree.json', 1)"), "");
    // With attach type 1 the sprite itself stands for the object and carries its tag; in the
    // default build above, tag 10 gave a node with the sprite inside a component.
    EXPECT_EQ(eval("tolua.type(reader:getNodeByTag(10))"), "cc.Sprite");
    EXPECT_EQ(eval("reader:getAttachComponentType()"), "0");
    // Read again without the argument: the plain node that comes back shows that the 1 applied to
    // the earlier read alone.
    ASSERT_EQ(run("root = reader:createNodeWithSceneFile('onetree.json')"), "");
    EXPECT_EQ(eval("tolua.type(reader:getNodeByTag(10))"), "cc.Node");
}

// A custom widget's handler that runs a script destroying the UI reader, as
// a script-defined widget reader may.
class LuaComReaderDestroyingHandler : public cc::Ref {
public:
    // Called by the reader in the middle of a read, with the signature that parseselector expects.
    // The arguments are not needed; what counts is the moment of the call.
    void parse(const std::string&, cc::Ref*, const rapidjson::Value&)
    {
        ++calls;
        // The script destroys the reader whose read is on the stack and notes whether `g` is still
        // alive right after. `g` must have been set before the read starts, as the test's script
        // does.
        cc::LuaEngine::getInstance()->executeString(
            "ccs.GUIReader:destroyInstance() keptDuringRead = not tolua.isnull(g)");
    }
    // Lets the test make sure that the handler was run at all, and only once.
    int calls = 0;
};

// Maker for the custom type. create returns an autoreleased widget, so the caller has no reference
// of its own to give back.
cc::Ref* luaComReaderMakeWidget() { return cc::ui::Widget::create(); }

// The UI counterpart of the scene reader test: destruction asked for during a read must wait until
// the widget tree is finished.
TEST_F(LuaComReaderFileTest, UiReaderDestroyedDuringItsRead)
{
    // Made with new, so the test owns one reference and can still read `calls` after the reader
    // has gone.
    auto* handler = new LuaComReaderDestroyingHandler();
    // Registered on the current reader, which the script's getInstance then returns. It has to
    // come before the read, as the file's custom widget is built through this maker and handler.
    ccs::GUIReader::getInstance()->registerTypeAndCallBack("UaCustom", &luaComReaderMakeWidget, handler,
                                                           parseselector(LuaComReaderDestroyingHandler::parse));
    setGlobal("CUSTOM", fixture("studio/uiaction/custom.json"));
    ASSERT_EQ(run("g = ccs.GUIReader:getInstance() w = g:widgetFromJsonFile(CUSTOM)"), "");
    EXPECT_EQ(eval("keptDuringRead"), "true");
    // Dead now, although keptDuringRead was true: the destruction was put off, not dropped.
    EXPECT_EQ(eval("tolua.isnull(g)"), "true");
    // The tree is complete, including the custom widget whose handler destroyed the reader.
    EXPECT_EQ(eval("tolua.type(w) .. ' ' .. tolua.type(w:getChildByName('custom'))"), "ccui.Layout ccui.Widget");
    EXPECT_EQ(eval("ccs.GUIReader:getInstance() ~= g"), "true");
    // Also confirms that keptDuringRead was set by this one call.
    EXPECT_EQ(handler->calls, 1);
    // Gives back the reference from new, after the last look at the handler.
    handler->release();
}

// Reads the same widget tree from JSON and from the binary form and applies one set of checks to
// both, so the two readers must agree on classes, names, tags and nesting.
TEST_F(LuaComReaderFileTest, UiFileGivesWidgetTree)
{
    setGlobal("UI_JSON", fixture("studio/uiaction/widgets.json"));
    setGlobal("UI_CSB", fixture("studio/uiaction/widgets.csb"));
    // With the closing slash, because the reader keeps the directory part of a path up to and
    // including it, as in 'ui/deep/'.
    setGlobal("UI_DIR", fixture("studio/uiaction") + "/");
    // The method call itself is the loop value: it is appended to 'g:' to form the script, and it
    // labels a failure through SCOPED_TRACE.
    for (const char* reader : {"widgetFromJsonFile(UI_JSON)", "widgetFromBinaryFile(UI_CSB)"}) {
        SCOPED_TRACE(reader);
        ASSERT_EQ(run(std::string("g = ccs.GUIReader:getInstance() w = g:") + reader), "");
        // Both passes use files from one directory, so the stored path must be the same whichever
        // form was read.
        EXPECT_EQ(eval("g:getFilePath() == UI_DIR"), "true");
        EXPECT_EQ(eval("tolua.type(w) .. ' ' .. w:getName() .. ' ' .. w:getTag()"), "ccui.Layout root 20");
        EXPECT_EQ(eval("tolua.type(w:getChildByName('button'))"), "ccui.Button");
        EXPECT_EQ(eval("tolua.type(w:getChildByName('check'))"), "ccui.CheckBox");
        EXPECT_EQ(eval("tolua.type(w:getChildByName('image'))"), "ccui.ImageView");
        EXPECT_EQ(eval("tolua.type(w:getChildByName('bar'))"), "ccui.LoadingBar");
        // Reached through the button, which shows that children of a child widget are attached to
        // it and not to the root.
        EXPECT_EQ(eval("tolua.type(w:getChildByName('button'):getChildByName('inner'))"), "ccui.Widget");
    }
}
