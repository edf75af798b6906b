// The sound engine: source groups taken in circular order, locked and
// non-interruptible sources, the buffer table, gain, mute and enable, range
// checks, sound sources with their weak engine handle, interrupt target
// groups, and the engine that has no device.

#include "AudioTestSupport.h"
#include "audio/CDSoundEngine.h"
#include "audio/CDSoundSource.h"
#include "audio/OpenALDevice.h"
#include "base/AutoreleasePool.h"
#include "support/TestSupport.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <vector>

using namespace corvid::audio_test;
using corvid::test::fixture;

namespace {

// Supplies a working engine with sound 0 loaded, and afterwards checks that it gave the device
// back.
class CDSoundEngineTest : public ::testing::Test {
protected:
    // If an assertion fails here, GoogleTest skips the test body but still runs TearDown, which
    // releases the engine.
    void SetUp() override
    {
        engine = new CDSoundEngine();
        ASSERT_TRUE(engine->init());
        ASSERT_TRUE(engine->loadBuffer(0, fixture("audio/voice16.wav")));
    }
    void TearDown() override
    {
        // Null when the test released the engine itself, as the sound source test does.
        if (engine)
            engine->release();
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        EXPECT_EQ(cc::OpenALDevice::users(), 0);
    }

    // OpenAL chooses the source names, so tests compare positions in the pool instead; a name
    // outside the pool gives -1.
    int indexOf(ALuint sourceId) const
    {
        for (int i = 0; i < engine->sourceTotal(); ++i)
            if (engine->_sourceAt(i)->sourceId == sourceId)
                return i;
        return -1;
    }
    // Plays sound 0 looping in the group and returns the pool index taken.
    int playIn(int group)
    {
        // Looping keeps the source busy, so what the next play takes depends on the group's rules
        // and not on timing.
        ALuint result = engine->playSound(0, group, 1.0f, 0.0f, 1.0f, true);
        // The special answers pass through unchanged, so a test can tell a refusal from an index.
        return result == kCDNoSource || result == kCDSoundMuted ? int(result) : indexOf(result);
    }

    CDSoundEngine* engine = nullptr;
};

TEST_F(CDSoundEngineTest, StartsFunctioningWithThirtyTwoSourcesInOneGroup)
{
    EXPECT_TRUE(engine->functioning());
    EXPECT_EQ(engine->sourceTotal(), 32);
    EXPECT_EQ(engine->sourceGroupTotal(), 1);
    EXPECT_TRUE(engine->getGainWorks());
    EXPECT_NE(engine->openALContext(), nullptr);
}

// Sizes 2 and 3 give group 0 the sources 0 and 1, and group 1 the sources 2 to 4. The fourth play
// in group 1 wraps round to 2 and cuts the sound playing there.
TEST_F(CDSoundEngineTest, GroupsTakeTheirSourcesInCircularOrder)
{
    engine->defineSourceGroups(std::vector<int>{2, 3});
    EXPECT_EQ(engine->sourceGroupTotal(), 2);
    std::vector<int> taken;
    for (int i = 0; i < 4; ++i)
        taken.push_back(playIn(1));
    EXPECT_EQ(taken, (std::vector<int>{2, 3, 4, 2}));
    // Group 0 owns sources 0 and 1; while a sound source holds 0, plays
    // never take it.
    CDSoundSource* held = engine->soundSourceForSound(0, 0);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->soundId(), 0);
    EXPECT_EQ(playIn(0), 1);
    // Source 1 is the only one left to the group, so it is taken twice in a row.
    EXPECT_EQ(playIn(0), 1);
    CDSoundSource* second = engine->soundSourceForSound(0, 0);
    ASSERT_NE(second, nullptr);
    // Both sources are now held by sound sources, so plays and further sound sources are refused
    // alike.
    EXPECT_EQ(playIn(0), int(kCDNoSource));
    EXPECT_EQ(engine->soundSourceForSound(0, 0), nullptr);
    // Once released, the sources are taken again.
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_NE(playIn(0), int(kCDNoSource));
}

TEST_F(CDSoundEngineTest, NonInterruptibleGroupsNeverCutAPlayingSound)
{
    engine->defineSourceGroups(std::vector<int>{2});
    engine->setSourceGroupNonInterruptible(0, true);
    EXPECT_EQ(playIn(0), 0);
    EXPECT_EQ(playIn(0), 1);
    // Both sources are still looping and may not be cut, so the play fails instead of stealing
    // one.
    EXPECT_EQ(playIn(0), int(kCDNoSource));
    engine->setSourceGroupNonInterruptible(0, false);
    // Cutting is allowed again, and the circular order continues from source 0.
    EXPECT_EQ(playIn(0), 0);
}

// The group switch works the opposite way from the engine's: true silences the group, while true
// on the engine lets it play.
TEST_F(CDSoundEngineTest, SilencedGroupsAndTheDisabledEngineAnswerMuted)
{
    engine->setSourceGroupEnabled(0, true);
    EXPECT_TRUE(engine->sourceGroupEnabled(0));
    EXPECT_EQ(playIn(0), int(kCDSoundMuted));
    engine->setSourceGroupEnabled(0, false);
    EXPECT_NE(playIn(0), int(kCDSoundMuted));
    engine->setEnabled(false);
    EXPECT_EQ(playIn(0), int(kCDSoundMuted));
    engine->setEnabled(true);
    EXPECT_NE(playIn(0), int(kCDSoundMuted));
}

TEST_F(CDSoundEngineTest, IdsAndGroupsOutsideTheirRangeAreRefused)
{
    // The table starts with 64 entries, so 63 is the last valid id and 64 the first refused.
    for (int id : {-1, 64, 100000})
        EXPECT_EQ(engine->playSound(id, 0, 1, 0, 1, false), kCDSoundMuted) << id;
    for (int group : {-1, 1, 1000})
        EXPECT_EQ(engine->playSound(0, group, 1, 0, 1, false), kCDNoSource) << group;
    EXPECT_EQ(engine->soundSourceForSound(0, 7), nullptr);
    EXPECT_EQ(engine->soundSourceForSound(-3, 0), nullptr);
    EXPECT_FALSE(engine->sourceGroupEnabled(9));
    // These calls return nothing to check; they only have to ignore a group that does not exist.
    engine->stopSourceGroup(9);
    engine->setSourceGroupEnabled(-1, true);
    // Sizes below 0 count as 0; sizes past the pool are cut.
    engine->defineSourceGroups(std::vector<int>{-4, 40, 5});
    EXPECT_EQ(engine->sourceGroupTotal(), 3);
    EXPECT_EQ(playIn(0), int(kCDNoSource));
    EXPECT_EQ(playIn(2), int(kCDNoSource));
    EXPECT_EQ(playIn(1), 0);
    // Stop, pause and resume ignore names that are not the engine's.
    engine->stopSound(kCDSoundMuted);
    engine->pauseSound(kCDNoSource);
    engine->resumeSound(0);
    // A huge sound id does not grow the table without bound.
    EXPECT_FALSE(engine->loadBufferFromData(1 << 30, "\0\0", AL_FORMAT_MONO16, 2, 22050));
}

// Loading id 64 is one past the 64 entries, so the table grows to 80; id 80 is again one past the
// end and brings it to 96.
TEST_F(CDSoundEngineTest, BufferTableGrowsBySixteen)
{
    const short samples[4] = {0, 1, 2, 3};
    // Four mono 16-bit samples make up the 8 bytes passed as the size.
    EXPECT_TRUE(engine->loadBufferFromData(64, samples, AL_FORMAT_MONO16, 8, 22050));
    EXPECT_EQ(engine->bufferTotal(), 80);
    EXPECT_TRUE(engine->loadBufferFromData(80, samples, AL_FORMAT_MONO16, 8, 22050));
    EXPECT_EQ(engine->bufferTotal(), 96);
    EXPECT_EQ(engine->bufferSizeInBytes(80), 8);
    EXPECT_EQ(engine->bufferFrequencyInHertz(80), 22050);
}

// A failed load must leave an id that answers every query with a refusal instead of stale data.
TEST_F(CDSoundEngineTest, FailedLoadsMarkTheBufferAndPlayMuted)
{
    EXPECT_FALSE(engine->loadBuffer(1, fixture("audio/missing.wav")));
    EXPECT_FALSE(engine->validateBufferId(1));
    EXPECT_EQ(engine->playSound(1, 0, 1, 0, 1, false), kCDSoundMuted);
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(1), -1.0f);
    EXPECT_EQ(engine->bufferSizeInBytes(1), -1);
    std::vector<short> second(44100, 0);
    // 44100 samples of 2 bytes are 88200 bytes, which last exactly one second at 44100 Hz.
    ASSERT_TRUE(engine->loadBufferFromData(2, second.data(), AL_FORMAT_MONO16, 88200, 44100));
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(2), 1.0f);
    // Unloading stops the sources that hold it and leaves an empty id.
    ALuint playing = engine->playSound(2, 0, 1, 0, 1, true);
    ASSERT_NE(playing, kCDNoSource);
    EXPECT_TRUE(engine->unloadBuffer(2));
    // The buffer starts at 1 so that a query which writes nothing cannot pass for a detached
    // buffer.
    ALint state = 0, buffer = 1;
    alGetSourcei(playing, AL_SOURCE_STATE, &state);
    alGetSourcei(playing, AL_BUFFER, &buffer);
    EXPECT_EQ(state, AL_STOPPED);
    EXPECT_EQ(buffer, 0);
    EXPECT_FALSE(engine->validateBufferId(2));
}

// Mute acts on the listener gain in OpenAL while the engine keeps the wanted gain separately, so a
// gain set during mute is remembered and not heard until unmuting.
TEST_F(CDSoundEngineTest, MasterGainSurvivesMute)
{
    engine->setMasterGain(0.5f);
    engine->setMute(true);
    ALfloat listener = 1.0f;
    alGetListenerf(AL_GAIN, &listener);
    EXPECT_EQ(listener, 0.0f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.5f);
    engine->setMasterGain(0.3f);
    engine->setMute(false);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.3f);
}

// The middle request fails on purpose: it must not stop the one after it, hold progress below 1,
// or cause a second completion notice.
TEST_F(CDSoundEngineTest, AsynchronousLoadReportsProgressAndCompletion)
{
    std::atomic<int> completed{0};
    int owner = 0;
    CDNotificationCenter::addObserver(kCDN_AsynchLoadComplete, &owner, [&] { ++completed; });
    engine->loadBuffersAsynchronously({CDBufferLoadRequest(3, fixture("audio/voice.ogg")),
        CDBufferLoadRequest(4, fixture("audio/missing.ogg")), CDBufferLoadRequest(5, fixture("audio/voice.flac"))});
    EXPECT_TRUE(waitUntil([&] { return completed.load() == 1; }, 5.0));
    CDNotificationCenter::removeObserver(&owner);
    EXPECT_FLOAT_EQ(engine->asynchLoadProgress(), 1.0f);
    EXPECT_TRUE(engine->validateBufferId(3));
    EXPECT_FALSE(engine->validateBufferId(4));
    EXPECT_TRUE(engine->validateBufferId(5));
}

// First checks the controls of a sound source on a live engine, then destroys the engine and
// checks the same object without it.
TEST_F(CDSoundEngineTest, SoundSourcesControlTheirSound)
{
    CDSoundSource* source = engine->soundSourceForSound(0, 0);
    ASSERT_NE(source, nullptr);
    EXPECT_FLOAT_EQ(source->gain(), 1.0f);
    EXPECT_FALSE(source->looping());
    source->setPitch(1.5f);
    source->setPan(-0.5f);
    source->setGain(0.4f);
    EXPECT_FLOAT_EQ(source->pitch(), 1.5f);
    EXPECT_FLOAT_EQ(source->pan(), -0.5f);
    source->setMute(true);
    EXPECT_FLOAT_EQ(source->gain(), 0.4f);
    // A gain set while muted is stored only: the getter will report 0.8 later, but OpenAL must
    // still have 0 now.
    source->setGain(0.8f);
    ALfloat actual = 1.0f;
    // The engine is fresh, so the sound source holds the first source of the pool.
    ALuint name = engine->_sourceAt(0)->sourceId;
    alGetSourcef(name, AL_GAIN, &actual);
    EXPECT_EQ(actual, 0.0f);
    source->setMute(false);
    EXPECT_FLOAT_EQ(source->gain(), 0.8f);
    EXPECT_TRUE(source->play());
    EXPECT_TRUE(source->isPlaying());
    EXPECT_TRUE(source->stop());
    source->setEnabled(false);
    EXPECT_FALSE(source->play());
    // The file has 6615 samples at 22050 Hz, which is 0.3 seconds.
    EXPECT_NEAR(source->durationInSeconds(), 0.3f, 0.001f);
    // The engine goes first: the source is left harmless.
    source->retain();
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    engine->release();
    // Stops TearDown from releasing the engine a second time.
    engine = nullptr;
    source->setEnabled(true);
    EXPECT_FALSE(source->play());
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->durationInSeconds(), -1.0f);
    // Without an engine there is no buffer to attach, so this call just has to return.
    source->setSoundId(0);
    source->release();
}

// A minimal group member that exposes its flags directly; deriving from Ref lets the test count
// the group's references.
class Target : public cc::Ref, public CDAudioInterruptProtocol {
public:
    bool mute() const override { return muted; }
    void setMute(bool value) override { muted = value; }
    bool enabled() const override { return on; }
    void setEnabled(bool value) override { on = value; }
    bool muted = false;
    bool on = true;
};

// A group passes its mute and enable state on to its members, and holds a reference to each while
// they belong to it.
TEST(CDAudioInterruptTargetGroupTest, ForwardsMuteAndEnable)
{
    CDAudioInterruptTargetGroup* group = new CDAudioInterruptTargetGroup();
    Target* a = new Target();
    Target* b = new Target();
    Target* stranger = new Target();
    group->addAudioInterruptTarget(a);
    group->setMute(true);
    EXPECT_TRUE(a->muted);
    group->addAudioInterruptTarget(b); // joins muted
    EXPECT_TRUE(b->muted);
    group->setEnabled(false);
    EXPECT_FALSE(a->on);
    EXPECT_FALSE(b->on);
    // Removing a target that was never added must leave the members and the stranger's references
    // alone.
    group->removeAudioInterruptTarget(stranger);
    group->removeAudioInterruptTarget(a);
    group->setMute(false);
    // Removed while muted, it no longer hears the group and therefore keeps its last state.
    EXPECT_TRUE(a->muted);
    EXPECT_FALSE(b->muted);
    EXPECT_EQ(b->getReferenceCount(), 2u);
    group->release();
    // Destroying the group returns its reference, leaving only the test's own.
    EXPECT_EQ(b->getReferenceCount(), 1u);
    a->release();
    b->release();
    stranger->release();
}

// An engine whose device cannot be opened remains usable as an object: each call below is refused
// or does nothing.
TEST(CDSoundEngineWithoutDeviceTest, ReportsThatItIsNotFunctioning)
{
    cc::OpenALDevice::setDeviceName("no such device");
    CDSoundEngine* engine = new CDSoundEngine();
    EXPECT_FALSE(engine->init());
    // The name is shared by the whole process, so it is not left in place for later engines; this
    // one has already failed and stays non-functioning.
    cc::OpenALDevice::setDeviceName("");
    EXPECT_FALSE(engine->functioning());
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), kCDSoundMuted);
    EXPECT_FALSE(engine->loadBuffer(0, fixture("audio/voice16.wav")));
    EXPECT_EQ(engine->soundSourceForSound(0, 0), nullptr);
    // Neither stopping nor muting may assume that a context or a source pool exists.
    engine->stopSound(1);
    engine->stopAllSounds();
    engine->setMute(true);
    engine->setMute(false);
    engine->release();
}

} // namespace
