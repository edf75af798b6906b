// What is played is what was asked: OpenAL's wave writer mixes the engine's
// output into a file (one channel, 16 bits, 22050 Hz, point resampler, no
// dither, no limiter), which is compared with the decoded fixtures, allowing
// only the writer's delay before the first sound.

#include "AudioTestSupport.h"
#include "audio/AudioDecoder.h"
#include "audio/AudioEngine.h"
#include "audio/AudioCache.h"
#include "audio/CDConfig.h"
#include "audio/OpenALDevice.h"
#include "audio/SimpleAudioEngine.h"
#include "audio/platform/SimpleAudioEngine.h"
#include "audio/CDSoundEngine.h"
#include "director/Director.h"
#include "support/TestSupport.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <cmath>

using namespace cc;
using namespace cc::experimental;
using namespace corvid::audio_test;
using corvid::test::fixture;
using SimpleAudio::SimpleAudioEngine;

namespace {

std::vector<int16_t> decode(const char* name)
{
    AudioDecoder decoder;
    std::vector<int16_t> pcm;
    if (decoder.open(fixture(std::string("audio/") + name)))
        decoder.readAll(pcm);
    return pcm;
}

// The mix from its first sound on.
std::vector<int16_t> playedSound(int threshold = 64)
{
    std::vector<int16_t> mix = readMix();
    // The position is negative when no sample passes the threshold, which gives the empty result
    // that the muted case looks for. The mix file must be complete by now, so callers end the
    // engine first.
    long start = firstSound(mix, threshold);
    if (start < 0)
        return {};
    return std::vector<int16_t>(mix.begin() + start, mix.end());
}

// Compares `played` with `expected` from expected's first sound on, over
// `count` samples (all of expected's when 0); returns the largest
// difference.
int compare(const std::vector<int16_t>& played, const std::vector<int16_t>& expected, size_t count = 0,
    int threshold = 64)
{
    // Both sides have to be trimmed at the same threshold: `played` already starts at its first
    // loud sample, and the start of `expected` is found here. Different thresholds would shift
    // equal sounds against each other.
    long start = firstSound(expected, threshold);
    // 1 << 20 is above the largest possible difference of two 16-bit samples, 65535, so no
    // tolerance used by a test lets it pass.
    if (start < 0)
        return 1 << 20;
    // With 1000 expected samples and the first sound at 100, a count of 0 compares 900. `played`
    // may run on past that, as with trailing silence, but may not be shorter.
    size_t n = count ? count : expected.size() - size_t(start);
    if (played.size() < n)
        return 1 << 20;
    int worst = 0;
    for (size_t i = 0; i < n; ++i)
        worst = std::max(worst, std::abs(int(played[i]) - int(expected[size_t(start) + i])));
    return worst;
}

// Asks OpenAL for the state of the sources instead of relying on the engine's own records, and
// stops at the first one still playing.
bool effectsPlaying()
{
    CDSoundEngine* engine = SimpleAudio::platform::SimpleAudioEngine::sharedEngine()->soundEngine();
    for (int i = 0; i < engine->sourceTotal(); ++i) {
        const sourceInfo* s = engine->_sourceAt(i);
        ALint state = 0;
        alGetSourcei(s->sourceId, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING)
            return true;
    }
    return false;
}

class PlayedOutputTest : public ::testing::Test {
protected:
    // Runs after a failed assertion too, when an engine may still be open. The limit is set back
    // because the streaming test changes it for the whole process.
    void TearDown() override
    {
        SimpleAudioEngine::end();
        AudioEngine::end();
        Director::destroyInstance();
        AudioCache::setWholeFileLimit(0);
    }

    // Plays effects through the facade and waits for them to end, then
    // closes the device so that the mix file is complete.
    void finishEffects()
    {
        ASSERT_TRUE(waitUntil([] { return !effectsPlaying(); }, 5.0));
        SimpleAudioEngine::end();
        ASSERT_EQ(OpenALDevice::users(), 0);
    }
};

TEST_F(PlayedOutputTest, EffectPlaysItsSamples)
{
    SimpleAudioEngine* audio = SimpleAudioEngine::getInstance();
    unsigned int id = audio->playEffect(fixture("audio/voice16.wav").c_str());
    ASSERT_NE(id, kCDSoundMuted);
    ASSERT_NE(id, kCDNoSource);
    finishEffects();
    std::vector<int16_t> expected = decode("voice16.wav");
    std::vector<int16_t> played = playedSound();
    EXPECT_EQ(compare(played, expected), 0);
}

TEST_F(PlayedOutputTest, GainPitchAndMute)
{
    std::vector<int16_t> voice = decode("voice16.wav");
    struct Case {
        float gain;
        float pitch;
        bool mute;
    } cases[] = {{0.5f, 1.0f, false}, {1.0f, 2.0f, false}, {1.0f, 1.0f, true}};
    // finishEffects ends the engine in each pass, so the next pass starts a new one, and the mix
    // read must hold that pass's sound alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "gain " << c.gain << " pitch " << c.pitch << " mute " << c.mute);
        SimpleAudio::platform::SimpleAudioEngine::sharedEngine()->setMute(c.mute);
        SimpleAudioEngine::getInstance()->playEffect(fixture("audio/voice16.wav").c_str(), false, c.pitch, 0.0f, c.gain);
        finishEffects();
        // Half the default threshold, to match samples halved by the 0.5 gain; the comparison
        // below is given the same 32.
        std::vector<int16_t> played = playedSound(32);
        if (c.mute) {
            EXPECT_TRUE(played.empty());
            continue;
        }
        // At pitch 2 the samples 0, 2, 4 and so on are kept; at gain 0.5 a sample of 101 becomes
        // lrint(50.5), which is 50. The mixer may round such a half the other way, hence the
        // tolerance of 1.
        std::vector<int16_t> expected;
        // The point resampler takes every pitch-th sample.
        for (size_t i = 0; i < voice.size(); i += size_t(c.pitch))
            expected.push_back(int16_t(std::lrint(voice[i] * c.gain)));
        EXPECT_LE(compare(played, expected, 0, 32), 1);
    }
}

TEST_F(PlayedOutputTest, TwoEffectsMix)
{
    SimpleAudioEngine* audio = SimpleAudioEngine::getInstance();
    audio->playEffect(fixture("audio/voice16.wav").c_str());
    audio->playEffect(fixture("audio/voice.flac").c_str(), false, 1.0f, 0.0f, 0.5f);
    finishEffects();
    std::vector<int16_t> a = decode("voice16.wav");
    std::vector<int16_t> b = decode("voice.flac");
    std::vector<int16_t> mix = readMix();
    // The second starts at most a few mixer updates after the first; find
    // where, then every sample is the sum.
    long start = firstSound(mix, 0);
    ASSERT_GE(start, 0);
    // Sample i of the mix counts from the first effect's first sound. With voiceStart 10 and a
    // delay d of 1024, i = 1100 pairs a[1110] with b[86]. One voiceStart serves both, so the two
    // fixtures must begin with the same lead-in.
    long voiceStart = firstSound(a, 0);
    bool found = false;
    // 8192 samples at 22050 Hz let the second effect start up to about 0.37 seconds late.
    for (long d = 0; d < 8192 && !found; ++d) {
        bool all = true;
        // Going d samples past a's length also checks the tail, where the delayed effect sounds
        // alone; an effect past its end adds 0.
        for (size_t i = 0; i < a.size() + size_t(d) && all; ++i) {
            long ia = long(i) + voiceStart;
            long ib = long(i) - d + voiceStart;
            int expected = (ia < long(a.size()) ? a[size_t(ia)] : 0)
                + (ib >= 0 && ib < long(b.size()) ? int(std::lrint(b[size_t(ib)] * 0.5f)) : 0);
            expected = std::max(-32768, std::min(32767, expected)); // the sum clips
            // The length test comes first so that a mix that ends early counts as a mismatch and
            // is not read past its end.
            if (size_t(start) + i >= mix.size() || std::abs(mix[size_t(start) + i] - expected) > 1)
                all = false;
        }
        found = all;
    }
    EXPECT_TRUE(found);
}

TEST_F(PlayedOutputTest, LoopingEffectRepeats)
{
    SimpleAudioEngine* audio = SimpleAudioEngine::getInstance();
    unsigned int id = audio->playEffect(fixture("audio/voice16.wav").c_str(), true);
    std::vector<int16_t> voice = decode("voice16.wav");
    // Two and a half passes, then stop.
    ALint offset = 0;
    int wraps = 0;
    ALint last = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            // The id from playEffect is used here as the OpenAL source name. An offset lower than
            // the last one seen means that the source has started over.
            alGetSourcei(id, AL_SAMPLE_OFFSET, &offset);
            if (offset < last)
                ++wraps;
            last = offset;
            return wraps >= 2 && offset > ALint(voice.size() / 2);
        },
        5.0));
    // A looping source does not end by itself, so without this stop finishEffects would wait out
    // its 5 seconds and fail.
    audio->stopEffect(id);
    finishEffects();
    std::vector<int16_t> played = playedSound(0);
    long start = firstSound(voice, 0);
    ASSERT_GE(played.size(), voice.size() * 2);
    int worst = 0;
    // The modulo joins the passes: with 1000 samples and a start of 10, i = 990 is compared with
    // voice[0]. A gap or a lost sample at the seam would therefore show as a difference.
    for (size_t i = 0; i < voice.size() * 2; ++i)
        worst = std::max(worst, std::abs(played[i] - voice[(size_t(start) + i) % voice.size()]));
    EXPECT_EQ(worst, 0);
}

TEST_F(PlayedOutputTest, BackgroundMusicPlaysOnce)
{
    SimpleAudioEngine* audio = SimpleAudioEngine::getInstance();
    audio->playBackgroundMusic(fixture("audio/voice.ogg").c_str(), false);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    ASSERT_TRUE(waitUntil([&] { return !audio->isBackgroundMusicPlaying(); }, 5.0, [] { tick(); }));
    SimpleAudioEngine::end();
    ASSERT_EQ(OpenALDevice::users(), 0);
    std::vector<int16_t> expected = decode("voice.ogg");
    std::vector<int16_t> played = playedSound();
    EXPECT_EQ(compare(played, expected), 0);
    // Once: nothing but silence after the end.
    long start = firstSound(expected);
    // compare has covered expected.size() - start samples, so this begins at the sample after
    // them; a second pass of the music would be nonzero here.
    for (size_t i = expected.size() - size_t(start); i < played.size(); ++i)
        ASSERT_EQ(played[i], 0) << i;
}

TEST_F(PlayedOutputTest, StreamedOggAndVolumeThroughTheAudioEngine)
{
    // A short file streams once the whole-file limit is below its size.
    AudioCache::setWholeFileLimit(1024);
    int finished = 0;
    int id = AudioEngine::play2d(fixture("audio/stream.ogg"), false, 0.5f);
    ASSERT_GE(id, 0);
    AudioEngine::setFinishCallback(id, [&](int, const std::string&) { ++finished; });
    ASSERT_TRUE(waitUntil([&] { return finished > 0; }, 5.0, [] { tick(0.02f); }));
    EXPECT_EQ(finished, 1);
    AudioEngine::end();
    ASSERT_EQ(OpenALDevice::users(), 0);
    std::vector<int16_t> voice = decode("stream.ogg");
    std::vector<int16_t> expected;
    for (int16_t s : voice)
        expected.push_back(int16_t(std::lrint(s * 0.5f)));
    std::vector<int16_t> played = playedSound(32);
    EXPECT_LE(compare(played, expected, 0, 32), 1);
}

} // namespace
