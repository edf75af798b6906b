// Faders and their curves, the long audio source, the audio manager (modes,
// mute, resign behaviours, interruptions), the buffer manager and the
// simple audio facade.

#include "AudioTestSupport.h"
#include "audio/CDAudioFilePlayer.h"
#include "audio/CDAudioManager.h"
#include "audio/CDLongAudioSource.h"
#include "audio/CDPropertyModifier.h"
#include "audio/CDSoundEngine.h"
#include "audio/CDSoundSource.h"
#include "audio/OpenALDevice.h"
#include "audio/SimpleAudioEngine.h"
#include "audio/platform/SimpleAudioEngine.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "support/TestSupport.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using namespace corvid::audio_test;
using corvid::test::fixture;

namespace {

// A target whose one property the modifiers move.
class Dial : public CDLongAudioSource {
};

// Smooth at 0.999 is 3t² - 2t³ = 0.999997. The rising exponential at 0.5 is 2^-5 - 0.001 =
// 0.03025, and the falling one has already covered half its way at 0.1, as 1 - 2^-1. At time 0 the
// rising formula would give about -0.00002, outside the tolerance, so the exact start value is
// expected there. The unknown type 7 yields 0 midway but still the end value at time 1.
TEST(CDPropertyModifierTest, Curves)
{
    // A NaN time is expected to give the end value, just like a time past 1, so a bad time cannot
    // leak into a volume.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int type;
        float start, end, t, expected;
    } cases[] = {
        {kCDInterpolationLinear, 1, 0, 0.5f, 0.5f},
        {kCDInterpolationLinear, 1, 0, 1.0f, 0.0f},
        {kCDInterpolationLinear, 1, 0, 3.0f, 0.0f},
        {kCDInterpolationLinear, 1, 0, nan, 0.0f},
        {kCDInterpolationSmooth, 0, 1, 0.0f, 0.0f},
        {kCDInterpolationSmooth, 0, 1, 0.5f, 0.5f},
        {kCDInterpolationSmooth, 0, 1, 0.999f, 0.999997f},
        {kCDInterpolationExponential, 0, 1, 0.0f, 0.0f},
        {kCDInterpolationExponential, 0, 1, 0.5f, 0.03025f},
        {kCDInterpolationExponential, 1, 0, 0.1f, 0.5f},
        {7, 0.2f, 0.9f, 0.5f, 0.0f},
        {7, 0.2f, 0.9f, 1.0f, 0.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " t " << c.t);
        CDFloatInterpolator curve(c.type, c.start, c.end);
        EXPECT_NEAR(curve.interpolate(c.t), c.expected, 1e-5);
    }
}

// Follows one fade from 1.0 to 0.2 by calling modify directly with the elapsed fraction, without
// any scheduler.
TEST(CDPropertyModifierTest, FaderMovesItsTargetAndStopsIt)
{
    Dial* source = new Dial();
    source->setVolume(1.0f);
    CDLongAudioSourceFader* fader = new CDLongAudioSourceFader(source, kCDInterpolationLinear, 1.0f, 0.0f);
    // One reference belongs to the test and one to the fader, so the target cannot vanish during a
    // fade.
    EXPECT_EQ(source->getReferenceCount(), 2u);
    fader->setEndValue(0.2f);
    EXPECT_FLOAT_EQ(fader->endValue(), 0.2f);
    fader->modify(0.5f);
    // Half way from 1.0 to the new end value: 1.0 + (0.2 - 1.0) * 0.5 = 0.6.
    EXPECT_FLOAT_EQ(source->volume(), 0.6f);
    fader->setStopTargetWhenComplete(true);
    fader->modify(1.0f);
    EXPECT_FLOAT_EQ(source->volume(), 0.2f);
    // A long source is paused, not stopped, at the end.
    EXPECT_TRUE(source->paused());
    EXPECT_FALSE(source->stopped());
    // Destroying the fader gives its reference back, which the count of 1 confirms.
    fader->release();
    EXPECT_EQ(source->getReferenceCount(), 1u);
    source->release();
}

// Gives each test fresh singletons and a check that no test leaves the OpenAL device in use.
class CDAudioManagerTest : public ::testing::Test {
protected:
    // The singletons and the session flag outlive a test, so they are reset here. Some tests have
    // already called end themselves and others never created the facade, so both end calls must
    // bear being run with nothing to end. The pool is cleared before the device check because
    // autoreleased objects may still be waiting in it.
    void TearDown() override
    {
        SimpleAudio::SimpleAudioEngine::end();
        CDAudioManager::end();
        CDAudioSession::setOtherAudioPlaying(false);
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        cc::Director::destroyInstance();
        EXPECT_EQ(cc::OpenALDevice::users(), 0);
    }
    std::string voice = fixture("audio/voice.ogg");
};

// Volume, mute and the stopped and paused marks belong to the source, not to its player. They can
// therefore be set before the first load and are handed on when a load creates a new player.
TEST_F(CDAudioManagerTest, LongSourceKeepsItsStateAcrossLoads)
{
    CDLongAudioSource* music = new CDLongAudioSource();
    music->setVolume(0.4f);
    music->setMute(true);
    music->load(voice);
    CDAudioFilePlayer* player = music->audioSourcePlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_FLOAT_EQ(player->volume(), 0.0f); // loaded while muted
    music->setMute(false);
    // The volume set before the mute was kept aside, so unmuting passes 0.4 to the player without
    // another setVolume.
    EXPECT_FLOAT_EQ(player->volume(), 0.4f);
    music->play();
    EXPECT_TRUE(music->isPlaying());
    // The same file again: no new player, paused at its start.
    music->load(voice);
    EXPECT_EQ(music->audioSourcePlayer(), player);
    EXPECT_FALSE(music->isPlaying());
    // The player waits at its start, but the source's own paused mark is clear after reloading the
    // same file. A load of a different file, further down, keeps that mark.
    EXPECT_FALSE(music->paused());
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.0);
    // Stop then resume does not play; stop then play does.
    music->play();
    music->stop();
    music->resume();
    EXPECT_FALSE(music->isPlaying());
    music->play();
    EXPECT_TRUE(music->isPlaying());
    // Another file keeps the stopped and paused marks: resume after stop and
    // a load still plays nothing, and a paused source reads paused.
    const std::string other = fixture("audio/voice.flac");
    music->stop();
    music->load(other);
    ASSERT_NE(music->audioSourcePlayer(), nullptr);
    EXPECT_TRUE(music->stopped());
    // The stopped mark set before the load still blocks resume; only the play that follows clears
    // it.
    music->resume();
    EXPECT_FALSE(music->isPlaying());
    music->play();
    EXPECT_TRUE(music->isPlaying());
    music->pause();
    music->load(voice);
    EXPECT_TRUE(music->paused());
    // The earlier play removed the stopped mark, so here resume starts the newly loaded file.
    EXPECT_FALSE(music->stopped());
    music->resume();
    EXPECT_TRUE(music->isPlaying());
    // Disabled: silent at 0, and play is ignored until enabled.
    music->setEnabled(false);
    EXPECT_FALSE(music->isPlaying());
    music->play();
    EXPECT_FALSE(music->isPlaying());
    music->setEnabled(true);
    // Enabling only permits playing again; it does not restart what disabling silenced.
    EXPECT_FALSE(music->isPlaying());
    // A file that does not decode leaves the source silent.
    music->load(fixture("audio/truncated.ogg"));
    // The failed load also dropped the previous player, so the following play has nothing to act
    // on and must cope with a null one.
    EXPECT_EQ(music->audioSourcePlayer(), nullptr);
    music->play();
    EXPECT_FALSE(music->isPlaying());
    music->release();
}

// Walks one manager through its modes while the session's other-audio flag changes, checking the
// music permission, the session category and real playback together.
TEST_F(CDAudioManagerTest, ModesDecideWhetherMusicPlays)
{
    // Set before the manager is created, so that its very first mode decision already sees other
    // audio playing.
    CDAudioSession::setOtherAudioPlaying(true);
    CDAudioManager* manager = CDAudioManager::sharedManager();
    EXPECT_EQ(manager->mode(), kCDModeEffectsPlusMusicUnlessOtherAudio);
    EXPECT_FALSE(manager->willPlayBackgroundMusic());
    EXPECT_EQ(CDAudioSession::category(), CDAudioSession::kCategoryAmbient);
    manager->playBackgroundMusic(voice, true);
    // The call is accepted but starts nothing, since the mode gives way to the other audio.
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    // Effects still play.
    CDBufferManager* buffers = new CDBufferManager(manager->soundEngine());
    int id = buffers->bufferForFile(fixture("audio/voice16.wav"), true);
    // A successful play returns the name of an OpenAL source, while a refused one returns a
    // special constant; a result below kCDSoundMuted means that a source was taken.
    EXPECT_LT(manager->soundEngine()->playSound(id, 0, 1, 0, 1, false), kCDSoundMuted);
    buffers->release();

    CDAudioSession::setOtherAudioPlaying(false);
    // The mode is the same as before, but setting it again must bring the permission in line with
    // the cleared flag.
    manager->setMode(kCDModeEffectsPlusMusicUnlessOtherAudio);
    EXPECT_TRUE(manager->willPlayBackgroundMusic());
    manager->setMode(kCDModeEffectsOnly);
    EXPECT_FALSE(manager->willPlayBackgroundMusic());
    manager->setMode(kCDModeMediaPlayback);
    EXPECT_EQ(CDAudioSession::category(), CDAudioSession::kCategoryPlayback);
    manager->playBackgroundMusic(voice, true);
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    // A true loop argument is stored as -1 loops, whereas a count of 1 means one extra pass, as
    // the loop count test shows.
    EXPECT_EQ(manager->backgroundMusic()->numberOfLoops(), -1);
}

// Covers the manager's mute reaching both the engine and a channel's source, and which calls can
// start music again after a stop.
TEST_F(CDAudioManagerTest, MuteAndResumeRules)
{
    CDAudioManager* manager = CDAudioManager::sharedManager();
    manager->setMute(true);
    EXPECT_TRUE(manager->soundEngine()->mute());
    EXPECT_TRUE(manager->audioSourceForChannel(1)->mute());
    manager->playBackgroundMusic(voice, false); // loaded, silent
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    manager->setMute(false);
    // The music is played again explicitly, because the play made while muted only loaded it.
    manager->playBackgroundMusic(voice, false);
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    manager->stopBackgroundMusic();
    manager->resumeBackgroundMusic();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    // After a stop, resume alone does nothing. Once the music is rewound, a pause followed by a
    // resume does start it.
    manager->rewindBackgroundMusic();
    manager->pauseBackgroundMusic();
    manager->resumeBackgroundMusic();
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    // Channel 1 has a source from the start, but an unused channel number gives null, so callers
    // must check the result.
    EXPECT_EQ(manager->audioSourceForChannel(5), nullptr);
}

// Sets up one source that is playing and one that the user paused, then sends the manager through
// losing and regaining the active state.
TEST_F(CDAudioManagerTest, ResignStopAndResumeBringsBackOnlyWhatPlayed)
{
    CDAudioManager* manager = CDAudioManager::sharedManager();
    manager->setResignBehavior(kCDResignStopAndResume, true);
    manager->playBackgroundMusic(voice, true);
    CDLongAudioSource* second = manager->audioSourceLoad(fixture("audio/voice.flac"), 1);
    second->play();
    // Paused by the test and not by the system, so becoming active must leave it alone.
    second->pause();
    CDNotificationCenter::post(CDAudioManager::kWillResignActive);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    // This mark separates a pause made by the manager from one made by the caller, and tells it
    // what to bring back.
    EXPECT_TRUE(manager->backgroundMusic()->systemPaused);
    EXPECT_EQ(CDAudioSession::category(), CDAudioSession::kCategoryAmbient);
    // The results are checked right after each post, so observers have to run before post returns.
    CDNotificationCenter::post(CDAudioManager::kDidBecomeActive);
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    EXPECT_FALSE(second->isPlaying());
    CDNotificationCenter::post(CDAudioManager::kWillTerminate);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
}

// Interruptions take the OpenAL context away and end with it restored. Begin and end are not
// counted against each other: two begins followed by one end already restore the context, and a
// surplus end changes nothing.
TEST_F(CDAudioManagerTest, InterruptionsPairUp)
{
    CDAudioManager* manager = CDAudioManager::sharedManager();
    CDBufferManager* buffers = new CDBufferManager(manager->soundEngine());
    int id = buffers->bufferForFile(fixture("audio/voice16.wav"), true);
    manager->beginInterruption();
    // No context is current during an interruption, so OpenAL calls made now would have no effect.
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    EXPECT_FALSE(CDAudioSession::isActive());
    manager->beginInterruption();
    manager->endInterruption();
    EXPECT_EQ(alcGetCurrentContext(), manager->soundEngine()->openALContext());
    EXPECT_TRUE(CDAudioSession::isActive());
    manager->endInterruption();
    EXPECT_LT(manager->soundEngine()->playSound(id, 0, 1, 0, 1, false), kCDSoundMuted);

    // A play that fails for want of a context reports it; the manager
    // answers by restoring the context.
    manager->beginInterruption();
    // This play still fails, but its failure triggers the recovery, so the same call succeeds two
    // lines later without any endInterruption.
    EXPECT_EQ(manager->soundEngine()->playSound(id, 0, 1, 0, 1, false), kCDNoSource);
    EXPECT_EQ(alcGetCurrentContext(), manager->soundEngine()->openALContext());
    EXPECT_LT(manager->soundEngine()->playSound(id, 0, 1, 0, 1, false), kCDSoundMuted);
    buffers->release();
}

// Ids trace as follows: the first file gets 0 and the second 1; releasing the first frees 0 for
// the third. The missing file would have used 2, so 2 goes to the next file that loads.
TEST_F(CDAudioManagerTest, BufferManagerReusesFreedIds)
{
    CDAudioManager* manager = CDAudioManager::sharedManager();
    CDBufferManager* buffers = new CDBufferManager(manager->soundEngine());
    std::string a = fixture("audio/voice16.wav"), b = fixture("audio/voice.flac"), c = fixture("audio/voice.ogg");
    // With false the call only looks the file up, and -1 says that it is not loaded.
    EXPECT_EQ(buffers->bufferForFile(a, false), -1);
    EXPECT_EQ(buffers->bufferForFile(a, true), 0);
    EXPECT_EQ(buffers->bufferForFile(b, true), 1);
    EXPECT_EQ(buffers->bufferForFile(a, true), 0);
    buffers->releaseBufferForFile(a);
    EXPECT_EQ(buffers->bufferForFile(c, true), 0);
    // A failed file gives -1 and its id goes to the next file.
    EXPECT_EQ(buffers->bufferForFile(fixture("audio/missing.ogg"), true), -1);
    EXPECT_EQ(buffers->bufferForFile(a, true), 2);
    buffers->release();
}

// Initialisation runs in the background, so the test waits for its notification instead of
// checking at once. No step is passed to the wait, hence the post must arrive without any
// scheduler frame.
TEST_F(CDAudioManagerTest, AsynchronousStartPostsWhenReady)
{
    // Atomic because the observer may run on another thread while this one polls.
    std::atomic<int> posted{0};
    // Only its address matters: it identifies the observer for removal.
    int owner = 0;
    CDNotificationCenter::addObserver(kCDN_AudioManagerInitialised, &owner, [&] { ++posted; });
    CDAudioManager::initAsynchronously(kCDModeEffectsPlusMusic);
    EXPECT_TRUE(waitUntil([&] { return posted.load() == 1; }, 5.0));
    // The observer captures a local by reference, so it is removed before that local goes out of
    // scope.
    CDNotificationCenter::removeObserver(&owner);
    EXPECT_EQ(CDAudioManager::sharedManagerState(), kCDManagerInitialised);
    EXPECT_EQ(CDAudioManager::sharedManager()->mode(), kCDModeEffectsPlusMusic);
}

// The facade.

using SimpleAudio::SimpleAudioEngine;

TEST_F(CDAudioManagerTest, FacadeClampsVolumes)
{
    SimpleAudioEngine* audio = SimpleAudioEngine::getInstance();
    struct Case {
        float set, music, effects;
    } cases[] = {{1.5f, 1.0f, 1.0f}, {-0.2f, 0.0f, 0.0f}, {0.25f, 0.25f, 0.25f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f}};
    for (const Case& c : cases) {
        audio->setBackgroundMusicVolume(c.set);
        audio->setEffectsVolume(c.set);
        EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), c.music) << c.set;
        EXPECT_FLOAT_EQ(audio->getEffectsVolume(), c.effects) << c.set;
    }
}

// One long scenario on a single engine: the later steps rely on the sources taken and the buffer
// id given by the earlier ones.
TEST_F(CDAudioManagerTest, FacadeEffects)
{
    SimpleAudioEngine* audio = SimpleAudioEngine::getInstance();
    auto* platform = SimpleAudio::platform::SimpleAudioEngine::sharedEngine();
    std::string voice16 = fixture("audio/voice16.wav");
    unsigned int a = audio->playEffect(voice16.c_str(), true);
    unsigned int b = audio->playEffect(voice16.c_str(), true);
    // Two plays of one file take two sources, though they share one buffer.
    EXPECT_NE(a, b);
    EXPECT_EQ(platform->bufferManager()->bufferForFile(voice16, false), 0); // decoded once
    EXPECT_EQ(platform->bufferManager()->bufferForFile(fixture("audio/voice.ogg"), false), -1);
    EXPECT_EQ(audio->playEffect(fixture("audio/missing.wav").c_str()), kCDSoundMuted);

    // With every source busy, each play takes the one started longest ago.
    std::vector<unsigned int> ids = {a, b};
    // The first two sounds plus these 30 fill the pool of 32. They loop, so none ends by itself
    // and frees a source.
    for (int i = 2; i < 32; ++i)
        ids.push_back(audio->playEffect(voice16.c_str(), true));
    EXPECT_EQ(std::set<unsigned int>(ids.begin(), ids.end()).size(), 32u);
    // The 33rd play reuses the first sound's source and the 34th the second's, so both return
    // names seen before.
    EXPECT_EQ(audio->playEffect(voice16.c_str(), true), a);
    EXPECT_EQ(audio->playEffect(voice16.c_str(), true), b);

    // Pause all then resume all brings back only the paused ones.
    audio->stopEffect(ids[2]);
    audio->pauseAllEffects();
    audio->resumeAllEffects();
    ALint state = 0;
    alGetSourcei(ids[2], AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_STOPPED);
    alGetSourcei(ids[3], AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING);
    audio->pauseEffect(ids[3]);
    alGetSourcei(ids[3], AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PAUSED);
    audio->resumeEffect(ids[3]);
    alGetSourcei(ids[3], AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING);
    // Special results passed back do nothing.
    audio->stopEffect(kCDSoundMuted);
    audio->pauseEffect(kCDNoSource);

    // Unloading frees the buffer (stopping its sources) and its id.
    audio->unloadEffect(voice16.c_str());
    // The source name stays valid after the unload, so its state can still be queried.
    alGetSourcei(ids[3], AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_STOPPED);
    audio->preloadEffect(fixture("audio/voice.flac").c_str());
    // Id 0 was freed by the unload, and the preloaded file receives it.
    EXPECT_EQ(platform->bufferManager()->bufferForFile(fixture("audio/voice.flac"), false), 0);
    CDSoundSource* source = platform->soundSourceForFile(fixture("audio/voice.flac"));
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->play());
}

// Runs music through the facade, ends it, and then checks that a new instance can be created and
// play in the same process.
TEST_F(CDAudioManagerTest, FacadeMusicAndEnd)
{
    SimpleAudioEngine* audio = SimpleAudioEngine::getInstance();
    EXPECT_TRUE(audio->willPlayBackgroundMusic());
    audio->playBackgroundMusic(voice.c_str(), true);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->stopBackgroundMusic(true);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->resumeBackgroundMusic();
    // Resume does not undo a stop, the same rule as in the manager.
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->playBackgroundMusic(fixture("audio/missing.ogg").c_str());
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());

    SimpleAudioEngine::end();
    // Ending the facade has to give up the device itself, not just the music.
    EXPECT_EQ(cc::OpenALDevice::users(), 0);
    audio = SimpleAudioEngine::getInstance();
    audio->playBackgroundMusic(voice.c_str());
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->rewindBackgroundMusic();
    audio->pauseBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->resumeBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
}

// Checks looping from two sides: the number of completion calls, and the length of sound actually
// written to the mix.
TEST_F(CDAudioManagerTest, MusicLoopCountAndCompletion)
{
    CDAudioManager* manager = CDAudioManager::sharedManager();
    int completions = 0;
    manager->setBackgroundMusicCompletionListener([&] { ++completions; });
    manager->playBackgroundMusic(fixture("audio/voice16.wav"), false);
    // Comes after the play call, because that call sets the count from its own loop argument.
    manager->backgroundMusic()->setNumberOfLoops(1); // once more
    CDAudioFilePlayer* player = manager->backgroundMusic()->audioSourcePlayer();
    ASSERT_NE(player, nullptr);
    // Each step runs one scheduler frame so that the end of playback can be noticed and reported.
    ASSERT_TRUE(waitUntil([&] { return completions > 0; }, 5.0, [] { tick(); }));
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    // Two passes of 6615 samples went into the mix, and no more.
    CDAudioManager::end();
    // The mix file is complete only when nobody uses the device, so reading it earlier could miss
    // samples.
    ASSERT_EQ(cc::OpenALDevice::users(), 0);
    std::vector<int16_t> mix = readMix();
    // With threshold 0, any nonzero sample counts as sound.
    long first = firstSound(mix, 0);
    long last = long(mix.size()) - 1;
    // Drops the silence at the end. In an entirely silent mix first is -1, and the loop stops at
    // -1 before indexing below 0.
    while (last > first && mix[size_t(last)] == 0)
        --last;
    // Two passes span at most 13230 samples, and the 200 samples of slack allow for silence at the
    // edges of the recording. A single pass stays far below 13030, and a third would go far above
    // the upper limit.
    EXPECT_GT(last - first, 2 * 6615 - 200);
    EXPECT_LE(last - first, 2 * 6615);
}

} // namespace
