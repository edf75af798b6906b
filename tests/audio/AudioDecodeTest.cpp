// Decoding: every format the engine reads decodes to the samples sox's own
// decoder gives (within the codec's rounding), whole or streamed, keeping
// only the frames actually read; the effect decoders' refusals; damaged
// files fail with a log line.

#include "AudioTestSupport.h"
#include "audio/AudioCache.h"
#include "audio/AudioDecoder.h"
#include "audio/CDSoundEngine.h"
#include "audio/OpenALDevice.h"
#include "support/TestSupport.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

using namespace cc;
using namespace cc::experimental;
using namespace corvid::audio_test;
using corvid::test::fixture;

namespace {

struct Format {
    const char* file;
    int tolerance; // in 16-bit steps
};

const Format FORMATS[] = {
    {"voice16.wav", 0},
    {"voice8.wav", 0},
    {"voice24.wav", 1},
    {"voicef32.wav", 1},
    {"voice_be.wav", 0},
    {"voice.aiff", 0},
    {"voice.flac", 0},
    {"voice.ogg", 2},
    {"voice.mp3", 48},
};

// The largest difference between our 16-bit samples and sox's 32-bit ones
// (compared at the same offset), over the shorter of the two.
int maxDifference(const int16_t* ours, size_t count, const std::vector<int32_t>& sox)
{
    int worst = 0;
    for (size_t i = 0; i < std::min(count, sox.size()); ++i) {
        int theirs = int((int64_t(sox[i]) + 0x8000) >> 16);
        worst = std::max(worst, std::abs(theirs - int(ours[i])));
    }
    return worst;
}

void decodeWhole(AudioCache& cache, const std::string& path)
{
    // The cache's own read task, as a worker would run it.
    const_cast<std::string&>(cache.fullPath()) = path;
    cache.readDataTask();
}

void PrintTo(const Format& f, std::ostream* out)
{
    *out << f.file;
}

// A whole-file cache uploads into an OpenAL buffer: the device is open.
class AudioDecodeTest : public ::testing::TestWithParam<Format> {
protected:
    void SetUp() override { ASSERT_NE(OpenALDevice::acquire(), nullptr); }
    void TearDown() override
    {
        AudioCache::setWholeFileLimit(0);
        OpenALDevice::release();
    }
};

class AudioCacheTest : public AudioDecodeTest {
};

TEST_P(AudioDecodeTest, WholeFileMatchesSox)
{
    std::string path = fixture(std::string("audio/") + GetParam().file);
    int channels = 0;
    std::vector<int32_t> sox = soxDecode(path, &channels);
    ASSERT_FALSE(sox.empty());

    AudioCache cache;
    decodeWhole(cache, path);
    ASSERT_TRUE(cache.isReady());
    ASSERT_FALSE(cache.isStreaming());
    EXPECT_EQ(cache.channels(), channels);
    EXPECT_EQ(cache.sampleRate(), 22050);
    size_t samples = size_t(cache.dataSize() / 2);
    // Only frames actually read count; the MP3 decoders may trim the
    // encoder's padding differently, everything else has the same length.
    if (std::string(GetParam().file) == "voice.mp3") {
        EXPECT_NEAR(double(samples), double(sox.size()), 1152.0 * 2);
    } else {
        EXPECT_EQ(samples, sox.size());
    }
    EXPECT_LE(maxDifference(cache.pcmData(), samples, sox), GetParam().tolerance);
    EXPECT_FLOAT_EQ(cache.duration(), float(double(samples / size_t(channels)) / 22050.0));
}

TEST_P(AudioDecodeTest, StreamedChunksContinueIntoTheFile)
{
    std::string path = fixture(std::string("audio/") + GetParam().file);
    AudioCache whole;
    decodeWhole(whole, path);
    ASSERT_TRUE(whole.isReady());

    // Streaming: the three chunks decoded ahead, then the rest read on from
    // where they end, as a player's thread does.
    AudioCache::setWholeFileLimit(1024);
    AudioCache streamed;
    decodeWhole(streamed, path);
    ASSERT_TRUE(streamed.isReady());
    ASSERT_TRUE(streamed.isStreaming());
    EXPECT_EQ(streamed.framesPerChunk(), 2205u); // 0.1 s at 22050 Hz
    std::vector<int16_t> joined;
    for (int i = 0; i < AudioCache::QUEUEBUFFER_NUM; ++i)
        joined.insert(joined.end(), streamed.chunk(i).begin(), streamed.chunk(i).end());
    AudioDecoder rest;
    ASSERT_TRUE(rest.open(path));
    ASSERT_TRUE(rest.seek(3 * 2205));
    std::vector<int16_t> tail;
    rest.readAll(tail);
    joined.insert(joined.end(), tail.begin(), tail.end());

    size_t samples = size_t(whole.dataSize() / 2);
    ASSERT_GE(joined.size(), samples);
    EXPECT_EQ(0, std::memcmp(joined.data(), whole.pcmData(), samples * 2));
    // Past the frames read there is nothing but the zeroed rest of the
    // last chunk.
    for (size_t i = samples; i < joined.size(); ++i)
        ASSERT_EQ(joined[i], 0) << i;
}

INSTANTIATE_TEST_SUITE_P(Formats, AudioDecodeTest, ::testing::ValuesIn(FORMATS),
    [](const ::testing::TestParamInfo<Format>& info) {
        std::string name = info.param.file;
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST_F(AudioCacheTest, WholeFileLimitIsOneMebibyte)
{
    EXPECT_FALSE(AudioCache::streams(1048576));
    EXPECT_TRUE(AudioCache::streams(1048577));
}

TEST_F(AudioCacheTest, DamagedAndUnsupportedFilesFailWithALogLine)
{
    for (const char* name : {"truncated.wav", "truncated.ogg", "six.wav", "missing.wav"}) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStdout();
        AudioCache cache;
        bool called = false;
        cache.addCallback([&] { called = true; });
        decodeWhole(cache, fixture(std::string("audio/") + name));
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(called);
        EXPECT_FALSE(cache.isReady());
        EXPECT_NE(out.find("void cc::experimental::AudioCache::readDataTask()"), std::string::npos);
        if (std::string(name) == "six.wav") {
            EXPECT_NE(out.find("Unsupported Format, channel count is greater than stereo"), std::string::npos);
        }
    }
}

TEST_F(AudioCacheTest, ALengthClaimedBeyondTheDataKeepsOnlyWhatIsThere)
{
    AudioCache cache;
    decodeWhole(cache, fixture("audio/badsize.wav"));
    if (cache.isReady()) {
        int64_t present = (2048 - 44) / 2 * 2;
        EXPECT_LE(cache.dataSize(), present);
    }
}

TEST_F(AudioCacheTest, CallbacksAddedAfterDecodingRunAtOnce)
{
    AudioCache cache;
    decodeWhole(cache, fixture("audio/voice16.wav"));
    int calls = 0;
    cache.addCallback([&] { ++calls; });
    EXPECT_EQ(calls, 1);
}

// The effect decoders: the wave decoder takes only 8- and 16-bit
// little-endian PCM; every other file is converted to 16 bits.
TEST(CDDecodeTest, WaveDecoderRefusesWhatIsNotPlainPcm)
{
    corvid::test::TempDir dir;
    struct Case {
        const char* source;
        const char* name;
        bool decodes;
        ALenum format;
    } cases[] = {
        {"voice16.wav", "a.wav", true, AL_FORMAT_MONO16},
        {"voice8.wav", "b.WAV", true, AL_FORMAT_MONO8},
        {"voice24.wav", "c.WAV", false, 0},
        {"voice_be.wav", "d.wav", false, 0},
        {"voicef32.wav", "e", false, 0}, // no extension: the wave decoder
        {"voicef32.wav", "e.caf", true, AL_FORMAT_MONO16}, // any other: converted
        {"stereo.wav", "f.wav", true, AL_FORMAT_STEREO16},
        {"six.wav", "g.wav", false, 0},
        {"six.wav", "g.aiff", false, 0},
        {"voice.ogg", "h.ogg", true, AL_FORMAT_MONO16},
        {"truncated.ogg", "i.ogg", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.file(c.name);
        std::filesystem::copy_file(fixture(std::string("audio/") + c.source), path);
        ALsizei size = 0, rate = 0;
        ALenum format = 0;
        void* data = CDDecodeSoundFile(path, &size, &format, &rate);
        EXPECT_EQ(data != nullptr, c.decodes);
        if (data) {
            EXPECT_EQ(format, c.format);
            EXPECT_EQ(rate, 22050);
        }
        std::free(data);
    }
}

TEST(CDDecodeTest, EightBitWaveKeepsItsUnsignedBytes)
{
    ALsizei size = 0, rate = 0;
    ALenum format = 0;
    unsigned char* data = static_cast<unsigned char*>(CDDecodeSoundFile(fixture("audio/voice8.wav"), &size, &format, &rate));
    ASSERT_NE(data, nullptr);
    std::string file = corvid::test::readFile(fixture("audio/voice8.wav"));
    size_t at = file.find("data") + 8;
    uint32_t length = 0;
    std::memcpy(&length, file.data() + at - 4, 4);
    ASSERT_EQ(size_t(size), length);
    EXPECT_EQ(0, std::memcmp(data, file.data() + at, size_t(size)));
    std::free(data);
}

TEST(AudioDecoderTest, MemoryAndFileGiveTheSameSamples)
{
    std::string bytes = corvid::test::readFile(fixture("audio/voice.flac"));
    AudioDecoder fromMemory, fromFile;
    ASSERT_TRUE(fromMemory.openMemory(bytes.data(), bytes.size()));
    ASSERT_TRUE(fromFile.open(fixture("audio/voice.flac")));
    std::vector<int16_t> a, b;
    EXPECT_GT(fromMemory.readAll(a), 0);
    fromFile.readAll(b);
    EXPECT_EQ(a, b);
    AudioDecoder junk;
    EXPECT_FALSE(junk.openMemory("not a sound", 11));
    EXPECT_FALSE(junk.error().empty());
}

} // namespace
