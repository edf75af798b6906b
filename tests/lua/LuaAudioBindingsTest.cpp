// The audio modules from Lua: cc.SimpleAudioEngine and ccexp.AudioEngine /
// ccexp.AudioProfile as registered, their texts, objects that die under the
// script (the facade, the engine's profiles), the finish handler's one call
// and release, and what a Lua-started sound writes through OpenAL's wave
// writer against sox's decode of the file.

#include "lua/LuaTestSupport.h"

#include "AudioTestSupport.h"
#include "audio/AudioEngine.h"
#include "audio/CDSoundEngine.h"
#include "audio/OpenALDevice.h"
#include "audio/SimpleAudioEngine.h"
#include "audio/platform/SimpleAudioEngine.h"
#include "lua/tolua_fix.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using corvid::test::countText;
using corvid::test::fixture;
using corvid::test::kMethodCount;
using corvid::test::kOverloadCount;
using corvid::test::kStaticCount;

// Asks OpenAL itself for the state of each source the sound engine holds, so the answer does not
// depend on what the script or the facade believes. One source in AL_PLAYING is enough; a paused
// or stopped source counts as silent. state starts at 0, which is not AL_PLAYING, so a query that
// fails reads as not playing.
bool audioEffectsPlaying()
{
    CDSoundEngine* engine = SimpleAudio::platform::SimpleAudioEngine::sharedEngine()->soundEngine();
    for (int i = 0; i < engine->sourceTotal(); ++i) {
        ALint state = 0;
        alGetSourcei(engine->_sourceAt(i)->sourceId, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING)
            return true;
    }
    return false;
}

// Each test gets the Lua state from the base class with the audio modules registered and the test
// recording's path in the global VOICE. Some tests end the engines themselves to see what dies
// with them, so the end() calls in TearDown may come a second time and must stand that.
class AudioBindingsTest : public corvid::test::LuaTest {
protected:
    void SetUp() override
    {
        // The base class goes first: registration and setGlobal below both work on its state L.
        LuaTest::SetUp();
        cc::lua_module_register(L);
        setGlobal("VOICE", fixture("audio/voice16.wav"));
    }
    void TearDown() override
    {
        // Both engines end before the base class tears down, while L is still there. A finish
        // handler that a test left behind is a Lua function held for the engine, and ending the
        // engine is what lets go of it.
        SimpleAudio::SimpleAudioEngine::end();
        cc::experimental::AudioEngine::end();
        LuaTest::TearDown();
    }

    // Ticks the director until the Lua condition holds (5 s at most).
    bool waitFor(const std::string& condition)
    {
        // The condition is evaluated as Lua and its printed result compared with "true", so it has
        // to be a real boolean such as "#calls > 0"; a merely truthy value like 1 would never
        // match. The second lambda ticks between checks, since finish handlers are awaited through
        // this loop.
        return corvid::audio_test::waitUntil([&] { return eval(condition) == "true"; }, 5.0,
                                             [] { corvid::audio_test::tick(); });
    }
};

TEST_F(AudioBindingsTest, ClassesAsRegistered)
{
    // These are the names scripts use, and some differ from the names the bindings report in their
    // errors: stopMusic reports as stopBackgroundMusic and destroyInstance as end, as the next
    // test shows.
    EXPECT_TRUE(classIs("cc.SimpleAudioEngine", "tolua_commonclass",
                        "preloadMusic stopMusic stopAllEffects getMusicVolume resumeMusic setMusicVolume preloadEffect "
                        "isMusicPlaying getEffectsVolume willPlayMusic pauseEffect playEffect rewindMusic playMusic "
                        "resumeAllEffects setEffectsVolume stopEffect pauseMusic pauseAllEffects unloadEffect "
                        "resumeEffect destroyInstance getInstance"));
    EXPECT_TRUE(classIs("ccexp.AudioProfile", "tolua_commonclass", ".collector new"));
    EXPECT_TRUE(classIs("ccexp.AudioEngine", "tolua_commonclass",
                        "lazyInit setCurrentTime getVolume uncache resumeAll stopAll pause end getMaxAudioInstance "
                        "getCurrentTime setMaxAudioInstance isLoop pauseAll uncacheAll setVolume play2d getState resume "
                        "stop getDuration setLoop getDefaultProfile getProfile setFinishCallback"));
    EXPECT_EQ(eval("cc.SimpleAudioEngine:getInstance() == cc.SimpleAudioEngine:getInstance()"), "true");
    EXPECT_EQ(eval("tolua.type(cc.SimpleAudioEngine:getInstance())"), "cc.SimpleAudioEngine");
}

TEST_F(AudioBindingsTest, ErrorTexts)
{
    // Put in front of a case, this gives the chunk its own local facade, so method cases need no
    // global left over from an earlier one.
    const std::string sa = "local a = cc.SimpleAudioEngine:getInstance() ";
    // The two numbers in a count text are the arguments given and the count named as expected.
    // play2d names 1 for both no arguments and five, although it takes up to four: four with a
    // node as the last give the invalid-arguments text instead. getProfile is overloaded, so a
    // single argument of the wrong type also ends in the count text and reads as given 1, expected
    // 1.
    struct Case {
        std::string code;
        std::string text;
    } cases[] = {
        {sa + "a:playEffect(VOICE, false, 1, 0, 1, 9)",
         countText(kMethodCount, "cc.SimpleAudioEngine:playEffect", 6, 1)},
        {sa + "a:stopMusic(true, 1)", countText(kMethodCount, "cc.SimpleAudioEngine:stopBackgroundMusic", 2, 0)},
        {sa + "a:playMusic(VOICE, 1)", "invalid arguments in function 'lua_cc_simpleaudio_SimpleAudioEngine_playBackgroundMusic'"},
        {sa + "a:setEffectsVolume('loud')", "invalid arguments in function 'lua_cc_simpleaudio_SimpleAudioEngine_setEffectsVolume'"},
        {"cc.SimpleAudioEngine.getInstance()", "cc.SimpleAudioEngine:getInstance must be called with a colon, not a dot"},
        {"cc.SimpleAudioEngine:destroyInstance(1)", countText(kStaticCount, "cc.SimpleAudioEngine:end", 1, 0)},
        {"ccexp.AudioEngine:play2d()", countText(kStaticCount, "ccexp.AudioEngine:play2d", 0, 1)},
        {"ccexp.AudioEngine:play2d(VOICE, false, 1, 1, 1)", countText(kStaticCount, "ccexp.AudioEngine:play2d", 5, 1)},
        {"ccexp.AudioEngine:play2d(VOICE, false, 1, cc.Node:create())",
         "invalid arguments in function 'lua_cc_audioengine_AudioEngine_play2d'"},
        {"ccexp.AudioEngine:setVolume('x', 1)", "invalid arguments in function 'lua_cc_audioengine_AudioEngine_setVolume'"},
        {"ccexp.AudioEngine:getProfile(true)", countText(kOverloadCount, "ccexp.AudioEngine:getProfile", 1, 1)},
        {"ccexp.AudioEngine:getProfile()", countText(kOverloadCount, "ccexp.AudioEngine:getProfile", 0, 1)},
        {"ccexp.AudioEngine:setFinishCallback(1)", countText(kStaticCount, "ccexp.AudioEngine:setFinishCallback", 1, 2)},
        {"ccexp.AudioProfile:new(1)", countText(kMethodCount, "ccexp.AudioProfile:AudioProfile", 1, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.code), c.text) << c.code;
}

TEST_F(AudioBindingsTest, ProfilesOwnedByLuaAndByTheEngine)
{
    ASSERT_EQ(run("p = ccexp.AudioProfile:new()"), "");
    EXPECT_EQ(eval("p.name .. '|' .. p.maxInstances .. '|' .. p.minDelay"), "|0|0");
    // A fraction is cut to the integer; values of no use leave the field.
    ASSERT_EQ(run("p.maxInstances = 4.7 p.minDelay = 0.25 p.name = 'hits' p.name = {} p.name = nil p.maxInstances = 'x'"), "");
    // 4.7 became 4, and the string 'x' after it did not disturb that. The table and the nil
    // likewise left the name at 'hits'.
    EXPECT_EQ(eval("p.name .. '|' .. p.maxInstances .. '|' .. p.minDelay"), "hits|4|0.25");
    // A number is accepted for the name, unlike the table and nil above, because Lua converts
    // numbers to strings.
    ASSERT_EQ(run("p.name = 3"), "");
    EXPECT_EQ(eval("p.name"), "3");

    // A profile used to play is known to the engine by its name.
    ASSERT_EQ(run("p.name = 'hits' id = ccexp.AudioEngine:play2d(VOICE, false, 0.5, p)"), "");
    // -1 is the id play2d gives when nothing could be played.
    EXPECT_NE(eval("id"), "-1");
    EXPECT_EQ(eval("tolua.type(ccexp.AudioEngine:getProfile('hits'))"), "ccexp.AudioProfile");
    // The limit set on Lua's profile reads back from the engine's entry, so playing hands over the
    // settings along with the name.
    EXPECT_EQ(eval("ccexp.AudioEngine:getProfile('hits').maxInstances"), "4");
    EXPECT_EQ(eval("ccexp.AudioEngine:getProfile('none')"), "nil");

    // The engine's profiles die with it; Lua's own stays.
    ASSERT_EQ(run("d = ccexp.AudioEngine:getDefaultProfile() h = ccexp.AudioEngine:getProfile('hits')"), "");
    // end is a keyword in Lua, so the method has to be fetched by string and given its class table
    // by hand.
    ASSERT_EQ(run("ccexp.AudioEngine['end'](ccexp.AudioEngine)"), "");
    EXPECT_EQ(eval("tolua.isnull(d)"), "true");
    EXPECT_EQ(eval("tolua.isnull(h)"), "true");
    // Writing to a dead profile passes without an error, while reading from it raises one.
    EXPECT_EQ(run("h.name = 'late'"), "");
    EXPECT_NE(run("return h.name"), "");
    // Yields the name only if p is alive; a dead p would give "true". p outliving h also shows
    // that the engine's profile is an object apart from the one Lua made.
    EXPECT_EQ(eval("tolua.isnull(p) or p.name"), "hits");
}

TEST_F(AudioBindingsTest, FacadeFromBeforeItsEndIsDead)
{
    // 0.5 has an exact binary form, so the volume can be compared as text after its trip through
    // the engine.
    ASSERT_EQ(run("a = cc.SimpleAudioEngine:getInstance() a:setEffectsVolume(0.5)"), "");
    EXPECT_EQ(eval("a:getEffectsVolume()"), "0.5");
    ASSERT_EQ(run("cc.SimpleAudioEngine:destroyInstance()"), "");
    EXPECT_EQ(eval("tolua.isnull(a)"), "true");
    EXPECT_NE(run("a:stopAllEffects()"), "");
    // A new facade is a new object.
    EXPECT_EQ(eval("tolua.isnull(cc.SimpleAudioEngine:getInstance())"), "false");
}

TEST_F(AudioBindingsTest, FinishHandlerRunsOnceAndIsReleased)
{
    // The count is taken first and later checks are relative to it, so functions held for other
    // reasons do not matter.
    const int before = heldFunctions();
    ASSERT_EQ(run("calls = {} id = ccexp.AudioEngine:play2d(VOICE) "
                  "ccexp.AudioEngine:setFinishCallback(id, function(i, path) calls[#calls + 1] = {i, path} end)"),
              "");
    EXPECT_EQ(heldFunctions(), before + 1);
    ASSERT_TRUE(waitFor("#calls > 0"));
    // The handler has already run once here. The extra ticks give a wrongly repeated call the
    // chance to show up in #calls.
    for (int i = 0; i < 10; ++i)
        corvid::audio_test::tick();
    EXPECT_EQ(eval("#calls"), "1");
    EXPECT_EQ(eval("calls[1][1] == id"), "true");
    EXPECT_EQ(eval("calls[1][2]"), fixture("audio/voice16.wav"));
    EXPECT_EQ(heldFunctions(), before);

    // Replaced, stopped and ended: each lets its function go uncalled.
    ASSERT_EQ(run("id = ccexp.AudioEngine:play2d(VOICE, true) "
                  "ccexp.AudioEngine:setFinishCallback(id, function() calls[#calls + 1] = 'first' end) "
                  "ccexp.AudioEngine:setFinishCallback(id, function() calls[#calls + 1] = 'second' end)"),
              "");
    // Two handlers were set but only one is held: setting the second released the first. The sound
    // loops, so it cannot finish by itself and call a handler in the meantime.
    EXPECT_EQ(heldFunctions(), before + 1);
    ASSERT_EQ(run("ccexp.AudioEngine:stop(id)"), "");
    EXPECT_EQ(heldFunctions(), before);
    ASSERT_EQ(run("id = ccexp.AudioEngine:play2d(VOICE, true) "
                  "ccexp.AudioEngine:setFinishCallback(id, function() calls[#calls + 1] = 'third' end) "
                  "ccexp.AudioEngine['end'](ccexp.AudioEngine)"),
              "");
    // Ending the whole engine releases the handler just as stop(id) did, and #calls below shows
    // that it was not called.
    EXPECT_EQ(heldFunctions(), before);
    EXPECT_EQ(eval("#calls"), "1");
}

TEST_F(AudioBindingsTest, EffectFromLuaSoundsAsSoxDecodesIt)
{
    ASSERT_EQ(run("sid = cc.SimpleAudioEngine:getInstance():playEffect(VOICE)"), "");
    EXPECT_NE(eval("sid"), "0");
    // Waits without ticking the director, as the effect's progress is read straight from the
    // OpenAL sources.
    ASSERT_TRUE(corvid::audio_test::waitUntil([] { return !audioEffectsPlaying(); }, 5.0));
    SimpleAudio::SimpleAudioEngine::end();
    cc::experimental::AudioEngine::end();
    // The device must have no users left before the mix is read, so that the wave file is no
    // longer being written. Hence both engines are ended first, not just the one that played.
    ASSERT_EQ(cc::OpenALDevice::users(), 0);

    std::vector<int16_t> mix = corvid::audio_test::readMix();
    std::vector<int32_t> sox = corvid::audio_test::soxDecode(fixture("audio/voice16.wav"));
    // The recording starts at some unknown point in the mix, so both streams are lined up at their
    // first audible sample. A negative index means that there was no sound; the asserts stop the
    // test before it is turned into a size_t.
    long playedStart = corvid::audio_test::firstSound(mix);
    long soxStart = corvid::audio_test::firstSound(sox);
    ASSERT_GE(playedStart, 0);
    ASSERT_GE(soxStart, 0);
    size_t n = sox.size() - size_t(soxStart);
    // The mix may run on past the recording, but must hold at least n samples from its start, or
    // the loop below would read beyond its end.
    ASSERT_GE(mix.size() - size_t(playedStart), n);
    int worst = 0;
    // sox gives 32-bit samples with the 16-bit value in the upper half, so the shift brings
    // 0x12340000 back to 0x1234. Even a difference of one step in a single sample fails the test.
    for (size_t i = 0; i < n; ++i)
        worst = std::max(worst, std::abs(int(mix[size_t(playedStart) + i]) - int(sox[size_t(soxStart) + i] >> 16)));
    EXPECT_EQ(worst, 0);
}

} // namespace
