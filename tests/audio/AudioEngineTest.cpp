// The audio engine: ids, limits and profiles, the per-id states, shared
// caches, failed files, stop and uncache without finish callbacks, finish
// callbacks on the main thread exactly once, streaming positions and
// underruns, the decoding pool, the end of the engine, and both audio
// interfaces on one OpenAL context.

#include "AudioTestSupport.h"
#include "audio/AudioCache.h"
#include "audio/AudioEngine.h"
#include "audio/AudioEngineImpl.h"
#include "audio/CDSoundEngine.h"
#include "audio/OpenALDevice.h"
#include "audio/SimpleAudioEngine.h"
#include "audio/platform/SimpleAudioEngine.h"
#include "director/Director.h"
#include "base/Utils.h"
#include "support/TestSupport.h"

#include <AL/alc.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace cc;
using namespace cc::experimental;
using namespace corvid::audio_test;
using corvid::test::fixture;
using State = AudioEngine::AudioInstanceState;

namespace {

// Plays short sound files through the static AudioEngine, and in places through its
// implementation, its thread pool or SimpleAudioEngine beside it, then checks states, counts and
// callbacks. Files decode off the main thread and the engine moves on as the tests tick, so most
// checks first poll through started() or forgotten() for up to five seconds. The engine, its
// instance limit, the streaming limit and the Director belong to the whole process, so TearDown
// puts them back after each test. Pipe holds a decoder at a chosen point where a test needs to
// look at the engine in between.
class AudioEngineTest : public ::testing::Test {
protected:
    // Both engines are ended before the device's users are counted, since each holds the device
    // while it lives. A test may have ended one already, so ending twice has to be harmless.
    void TearDown() override
    {
        AudioEngine::end();
        AudioEngine::setMaxAudioInstance(32);
        SimpleAudio::SimpleAudioEngine::end();
        // The streaming tests lower this to 1024 so that small files stream; 0 puts the built-in
        // limit back.
        AudioCache::setWholeFileLimit(0);
        Director::destroyInstance();
        EXPECT_EQ(OpenALDevice::users(), 0);
    }
    // Ticks until the id is playing.
    bool started(int id)
    {
        return waitUntil([&] { return AudioEngine::getState(id) == State::Playing; }, 5.0, [] { tick(); });
    }
    // Ticks until the engine no longer knows the id. An id that was never given out is Invalid
    // too, as 12345 is below, so this returns true at once for it and says nothing about a sound
    // having played.
    bool forgotten(int id)
    {
        return waitUntil([&] { return AudioEngine::getState(id) == State::Invalid; }, 5.0, [] { tick(0.05f); });
    }

    std::string voice = fixture("audio/voice16.wav");
    std::string ogg = fixture("audio/voice.ogg");
};

TEST_F(AudioEngineTest, InstancesStartWhenDecodedAndEndWithOneCallbackOnTheMainThread)
{
    std::thread::id main = std::this_thread::get_id();
    int a = AudioEngine::play2d(ogg);
    int b = AudioEngine::play2d(ogg, false, 0.5f);
    EXPECT_EQ(b, a + 1);
    // One cache, one decode, for both.
    EXPECT_EQ(AudioEngine::implementation()->cacheCount(), 1);
    int calls = 0;
    std::string name;
    bool onMain = true;
    // The callback holds references to this test's locals, so the test waits for the instance to
    // be forgotten before it leaves the scope.
    AudioEngine::setFinishCallback(a, [&](int id, const std::string& file) {
        ++calls;
        name = file;
        onMain = onMain && std::this_thread::get_id() == main && id == a;
    });
    ASSERT_TRUE(started(a));
    ASSERT_TRUE(started(b));
    EXPECT_NEAR(AudioEngine::getDuration(a), 0.3f, 0.01f);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(b), 0.5f);
    ASSERT_TRUE(forgotten(a));
    // More ticks after the end, so that a second callback would have time to arrive and raise the
    // count above 1.
    for (int i = 0; i < 5; ++i)
        tick(0.05f);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(onMain);
    EXPECT_EQ(name, ogg);
    // Played again once decoded: playing at once, not left starting.
    int c = AudioEngine::play2d(ogg);
    // No tick lies between the play and this check: the decoded cache outlived the first two
    // instances, so nothing has to be waited for.
    EXPECT_EQ(AudioEngine::getState(c), State::Playing);
}

TEST_F(AudioEngineTest, LimitsAndProfiles)
{
    // The limit accepts 1 to 32. A refused value leaves the old one in place, which is why 32 is
    // still read back.
    EXPECT_FALSE(AudioEngine::setMaxAudioInstance(0));
    EXPECT_FALSE(AudioEngine::setMaxAudioInstance(33));
    EXPECT_EQ(AudioEngine::getMaxAudioInstance(), 32);
    EXPECT_TRUE(AudioEngine::setMaxAudioInstance(1));
    corvid::test::LogCapture log;
    int first = AudioEngine::play2d(voice);
    ASSERT_GE(first, 0);
    EXPECT_EQ(AudioEngine::play2d(voice), AudioEngine::INVALID_AUDIO_ID);
    EXPECT_TRUE(log.contains("cause by limited max instance of AudioEngine"));
    // The single place is free again only once the first instance has ended and been forgotten.
    ASSERT_TRUE(forgotten(first));
    EXPECT_GE(AudioEngine::play2d(voice), 0);
    AudioEngine::stopAll();
    // With the limit left at 1, the second play below would be refused by the engine and the
    // profile's own limit would never be reached.
    AudioEngine::setMaxAudioInstance(32);

    AudioProfile two;
    two.name = "two";
    two.maxInstances = 2;
    // These loop so that neither can end and free its place before the third play is refused.
    EXPECT_GE(AudioEngine::play2d(voice, true, 1.0f, &two), 0);
    EXPECT_GE(AudioEngine::play2d(voice, true, 1.0f, &two), 0);
    EXPECT_EQ(AudioEngine::play2d(voice, true, 1.0f, &two), AudioEngine::INVALID_AUDIO_ID);
    EXPECT_TRUE(log.contains("cause by limited max instance of AudioProfile"));
    // Playing with a profile makes it known by its name; nothing else registers it here.
    ASSERT_NE(AudioEngine::getProfile("two"), nullptr);
    EXPECT_EQ(AudioEngine::getProfile("two")->maxInstances, 2u);

    AudioProfile spaced;
    spaced.name = "spaced";
    spaced.minDelay = 0.1;
    int once = AudioEngine::play2d(voice, false, 1.0f, &spaced); // the first is never refused
    EXPECT_GE(once, 0);
    EXPECT_EQ(AudioEngine::getProfile(once), AudioEngine::getProfile("spaced"));
    EXPECT_EQ(AudioEngine::play2d(voice, false, 1.0f, &spaced), AudioEngine::INVALID_AUDIO_ID);
    EXPECT_TRUE(log.contains("cause by limited minimum delay"));
    // Taken after the accepted play, so 0.12 s from here is surely more than the 0.1 s the profile
    // asks for.
    double from = utils::gettime();
    ASSERT_TRUE(waitUntil([&] { return utils::gettime() - from > 0.12; }, 2.0));
    EXPECT_GE(AudioEngine::play2d(voice, false, 1.0f, &spaced), 0);

    // The default profile.
    AudioProfile* fallback = AudioEngine::getDefaultProfile();
    int d = AudioEngine::play2d(voice, false, 1.0f, fallback);
    EXPECT_EQ(AudioEngine::getProfile(d), fallback);
    // A missing file is refused at the call, while a file that exists but does not decode gets an
    // id and fails later.
    EXPECT_EQ(AudioEngine::play2d(fixture("audio/missing.wav")), AudioEngine::INVALID_AUDIO_ID);
}

TEST_F(AudioEngineTest, ThirtyThreeInstancesNeedThirtyTwoSourcesFreedByTheUpdate)
{
    // Used directly, without AudioEngine and its own instance limit in front, so the refusal comes
    // from the implementation running out of sources.
    AudioEngineImpl* impl = new AudioEngineImpl();
    ASSERT_TRUE(impl->init());
    std::vector<int> ids;
    // Only the first sound does not loop, so it alone ends and the count goes from 32 to 31.
    for (int i = 0; i < 32; ++i)
        ids.push_back(impl->play2d(voice, i != 0, 1.0f));
    EXPECT_EQ(impl->play2d(voice, false, 1.0f), -1);
    ASSERT_TRUE(waitUntil([&] { return impl->playerCount() == 31; }, 5.0, [] { tick(0.05f); }));
    // The first 32 plays took ids 0 to 31; a freed source gets a new id, not the one its last
    // player had.
    EXPECT_GE(impl->play2d(voice, false, 1.0f), 32);
    impl->release();
}

TEST_F(AudioEngineTest, StatesVolumesAndLoops)
{
    // Volumes are held between 0 and 1, at the play as well as later: 2.0 reads back as 1.0 and
    // -1.0 as 0.0.
    int id = AudioEngine::play2d(voice, true, 2.0f);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(id), 1.0f);
    AudioEngine::setVolume(id, -1.0f);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(id), 0.0f);
    AudioEngine::setVolume(id, 2.0f);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(id), 1.0f);
    EXPECT_TRUE(AudioEngine::isLoop(id));
    ASSERT_TRUE(started(id));
    AudioEngine::pause(id);
    EXPECT_EQ(AudioEngine::getState(id), State::Paused);
    AudioEngine::resumeAll();
    EXPECT_EQ(AudioEngine::getState(id), State::Playing);
    AudioEngine::pauseAll();
    AudioEngine::resume(id);
    EXPECT_EQ(AudioEngine::getState(id), State::Playing);
    EXPECT_TRUE(AudioEngine::setCurrentTime(id, 0.1f));
    // The sound lasts 0.3 s and a position has to lie before its end, so 0.1 is taken while 0.3
    // and anything negative are refused.
    EXPECT_FALSE(AudioEngine::setCurrentTime(id, 0.3f));
    EXPECT_FALSE(AudioEngine::setCurrentTime(id, -0.1f));
    // Turning the loop off while it plays lets the sound run to its end; otherwise the wait below
    // would time out.
    AudioEngine::setLoop(id, false);
    EXPECT_FALSE(AudioEngine::isLoop(id));
    ASSERT_TRUE(forgotten(id));

    corvid::test::LogCapture log;
    EXPECT_FALSE(AudioEngine::isLoop(12345));
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(12345), 0.0f);
    EXPECT_TRUE(log.contains("AudioEngine::isLoop-->The audio instance 12345 is non-existent"));
    EXPECT_TRUE(log.contains("AudioEngine::getVolume-->The audio instance 12345 is non-existent"));
    EXPECT_EQ(AudioEngine::getState(12345), State::Invalid);
    EXPECT_FLOAT_EQ(AudioEngine::getDuration(12345), AudioEngine::TIME_UNKNOWN);
    EXPECT_FLOAT_EQ(AudioEngine::getCurrentTime(12345), 0.0f);
}

TEST_F(AudioEngineTest, StopAndUncacheCallNoFinishCallback)
{
    int calls = 0;
    auto count = [&](int, const std::string&) { ++calls; };
    // All three loop, so none can finish by itself and call back for a reason the test does not
    // mean.
    int a = AudioEngine::play2d(voice, true);
    int b = AudioEngine::play2d(voice, true);
    int c = AudioEngine::play2d(ogg, true);
    for (int id : {a, b, c})
        AudioEngine::setFinishCallback(id, count);
    // Only c is waited for: a and b may be starting or playing when their file is uncached, and
    // both must go either way.
    ASSERT_TRUE(started(c));
    AudioEngine::stop(c);
    EXPECT_EQ(AudioEngine::getState(c), State::Invalid);
    EXPECT_EQ(AudioEngine::implementation()->playerCount(), 2);
    AudioEngine::uncache(voice);
    EXPECT_EQ(AudioEngine::getState(a), State::Invalid);
    EXPECT_EQ(AudioEngine::getState(b), State::Invalid);
    EXPECT_EQ(AudioEngine::implementation()->playerCount(), 0);
    // The cache left is the ogg's: stopping its only instance does not drop it, only uncaching
    // does.
    EXPECT_EQ(AudioEngine::implementation()->cacheCount(), 1);
    for (int i = 0; i < 5; ++i)
        tick(0.05f);
    EXPECT_EQ(calls, 0);
    AudioEngine::uncacheAll();
    EXPECT_EQ(AudioEngine::implementation()->cacheCount(), 0);
}

TEST_F(AudioEngineTest, AFileThatDoesNotDecodeEndsWithItsCallbackAndIsRetried)
{
    // An Ogg cut inside its headers, and one cut after them: libsndfile
    // opens the second but cannot tell its length (and decodes nothing of
    // it), which once passed for a 256 MiB file of 2e14 seconds that a loop
    // kept playing.
    for (const char* name : {"audio/truncated.ogg", "audio/cut.ogg"}) {
        SCOPED_TRACE(name);
        std::string bad = fixture(name);
        int calls = 0;
        float longest = AudioEngine::TIME_UNKNOWN;
        // While stdout is captured, gtest's own failure messages would land in the capture, so
        // results are kept in locals and checked after it ends.
        testing::internal::CaptureStdout();
        int id = AudioEngine::play2d(bad, true);
        AudioEngine::setFinishCallback(id, [&](int, const std::string&) { ++calls; });
        bool ended = waitUntil(
            [&] {
                // Keeps the largest duration seen in any poll, so a length reported even briefly
                // for the bad file would show.
                longest = std::max(longest, AudioEngine::getDuration(id));
                return AudioEngine::getState(id) == State::Invalid;
            },
            5.0, [] { tick(0.05f); });
        // Zero here means the failed cache was thrown away. The second play then makes a new one
        // and decodes again, which the count of 1 read straight after it shows.
        const int cachesAfter = AudioEngine::implementation()->cacheCount();
        int again = AudioEngine::play2d(bad);
        const int cachesAgain = AudioEngine::implementation()->cacheCount();
        bool endedAgain = forgotten(again);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_GE(id, 0);
        EXPECT_TRUE(ended);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(longest, AudioEngine::TIME_UNKNOWN);
        EXPECT_EQ(cachesAfter, 0);
        EXPECT_GE(again, 0);
        EXPECT_EQ(cachesAgain, 1);
        EXPECT_TRUE(endedAgain);
        EXPECT_NE(out.find("readDataTask"), std::string::npos);
        AudioEngine::stopAll();
    }
}

// A file that arrives through a pipe holds its decoder until the test
// writes it, so the engine can be watched while it waits.
class Pipe {
public:
    explicit Pipe(const std::string& path)
        : _path(path)
    {
        mkfifo(path.c_str(), 0600);
    }
    // Writes the bytes once a reader opens the pipe (on a thread).
    void feed(const std::string& bytes)
    {
        // Assigning to a thread that is still joinable ends the program, so the earlier writer is
        // finished first. A second feed therefore waits until the first bytes have been taken.
        if (_writer.joinable())
            _writer.join();
        // The bytes are copied into the thread, so the caller's string may go. Opening a pipe for
        // writing blocks until a reader opens it, which would hang the test on its own thread.
        _writer = std::thread([this, bytes] {
            int fd = open(_path.c_str(), O_WRONLY);
            if (fd >= 0) {
                size_t done = 0;
                // A pipe may take fewer bytes than offered, so writing goes on from where the last
                // call stopped.
                while (done < bytes.size()) {
                    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
                    if (n <= 0)
                        break;
                    done += size_t(n);
                }
                // Closing is what gives the reader its end of file.
                close(fd);
            }
        });
    }
    // Waits for the writer, so a feed that no reader ever opens would block here.
    ~Pipe()
    {
        if (_writer.joinable())
            _writer.join();
    }

private:
    std::string _path;
    std::thread _writer;
};

TEST_F(AudioEngineTest, WhileDecodingTheInstanceIsStarting)
{
    // Declared before the pipe, so the pipe's writer is joined before the directory goes.
    corvid::test::TempDir dir;
    std::string path = dir.file("late.wav");
    Pipe pipe(path);
    int id = AudioEngine::play2d(path);
    ASSERT_GE(id, 0);
    EXPECT_EQ(AudioEngine::getState(id), State::Starting);
    EXPECT_FLOAT_EQ(AudioEngine::getDuration(id), AudioEngine::TIME_UNKNOWN);
    EXPECT_FALSE(AudioEngine::setCurrentTime(id, 0.0f));
    AudioEngine::pause(id); // does nothing yet
    EXPECT_EQ(AudioEngine::getState(id), State::Starting);
    pipe.feed(corvid::test::readFile(voice));
    ASSERT_TRUE(started(id));
    EXPECT_NEAR(AudioEngine::getDuration(id), 0.3f, 0.001f);
}

TEST_F(AudioEngineTest, StreamingSurvivesAnUnderrun)
{
    // 0.5 s that stream; the player's own reader is held back by the pipe
    // until the three queued chunks (0.3 s) have long run out.
    AudioCache::setWholeFileLimit(1024);
    corvid::test::TempDir dir;
    std::string wav = dir.file("source.wav");
    ASSERT_EQ(corvid::test::run("sox '" + fixture("audio/stream.ogg") + "' '" + wav + "'"), 0);
    std::string bytes = corvid::test::readFile(wav);
    std::string path = dir.file("stream.wav");
    Pipe pipe(path);
    pipe.feed(bytes); // the cache's read
    int calls = 0;
    int id = AudioEngine::play2d(path);
    AudioEngine::setFinishCallback(id, [&](int, const std::string&) { ++calls; });
    ASSERT_TRUE(started(id));
    // The starving itself is what is tested: updates keep running.
    double from = utils::gettime();
    // Only lets time pass, so the result is not looked at: 0.45 s is well beyond the 0.3 s queued.
    waitUntil([&] { return utils::gettime() - from > 0.45; }, 2.0, [] { tick(0.05f); });
    // A source that ran dry must not be taken for a finished sound.
    EXPECT_EQ(AudioEngine::getState(id), State::Playing);
    EXPECT_EQ(calls, 0);
    pipe.feed(bytes); // the player's read
    from = utils::gettime();
    ASSERT_TRUE(forgotten(id));
    EXPECT_EQ(calls, 1);
    // The last 0.2 s were played after the source started again.
    EXPECT_GT(utils::gettime() - from, 0.1);
}

TEST_F(AudioEngineTest, StreamedPositions)
{
    AudioCache::setWholeFileLimit(1024);
    int id = AudioEngine::play2d(fixture("audio/stream.ogg"), true);
    ASSERT_TRUE(started(id));
    float duration = AudioEngine::getDuration(id);
    EXPECT_NEAR(duration, 0.5f, 0.01f);
    EXPECT_FALSE(AudioEngine::setCurrentTime(id, duration));
    EXPECT_FALSE(AudioEngine::setCurrentTime(id, -0.5f));
    EXPECT_TRUE(AudioEngine::setCurrentTime(id, 0.2f));
    // Looping: the position wraps to 0 and it plays on.
    float last = 0.0f;
    bool wrapped = false;
    ASSERT_TRUE(waitUntil(
        [&] {
            // The position climbs from 0.2 towards 0.5, so a reading below the last one means it
            // went round.
            float now = AudioEngine::getCurrentTime(id);
            wrapped = wrapped || now < last;
            last = now;
            return wrapped;
        },
        5.0, [] { tick(); }));
    EXPECT_EQ(AudioEngine::getState(id), State::Playing);
    // The three buffers it streams through go with the instance.
    auto buffers = [] {
        int count = 0;
        // OpenAL cannot list its buffers, so the low names are tried one by one; only the
        // difference before and after the stop counts.
        for (ALuint name = 1; name < 256; ++name)
            count += alIsBuffer(name) ? 1 : 0;
        return count;
    };
    int before = buffers();
    AudioEngine::stop(id);
    EXPECT_EQ(buffers(), before - 3);
}

TEST_F(AudioEngineTest, DecodingPoolGrowsWhenEveryThreadIsBusy)
{
    AudioEngineThreadPool pool;
    EXPECT_EQ(pool.threadCount(), 6);
    std::mutex mutex;
    std::condition_variable cv;
    bool release = false;
    std::atomic<int> ran{0};
    // The pool starts with six threads and every task blocks, so the seventh finds none free and a
    // thread is added.
    for (int i = 0; i < 7; ++i) {
        pool.addTask([&] {
            std::unique_lock<std::mutex> lock(mutex);
            // Waiting gives up the mutex, so all seven can wait together. The condition also lets
            // through a task that starts after the notification.
            cv.wait(lock, [&] { return release; });
            ++ran;
        });
    }
    EXPECT_EQ(pool.threadCount(), 7);
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    cv.notify_all();
    EXPECT_TRUE(waitUntil([&] { return ran.load() == 7; }, 5.0));
    pool.addTask([&] { ++ran; });
    EXPECT_TRUE(waitUntil([&] { return ran.load() == 8; }, 5.0));
    // The eighth task ran on an idle thread: the pool grows only when all are busy.
    EXPECT_EQ(pool.threadCount(), 7);
}

TEST_F(AudioEngineTest, EndForgetsEveryInstance)
{
    int id = AudioEngine::play2d(voice, true);
    ASSERT_TRUE(started(id));
    AudioEngine::end();
    EXPECT_EQ(AudioEngine::getState(id), State::Invalid);
    // Calls with an id from before the end, or with no engine at all, must do nothing.
    AudioEngine::stop(id);
    AudioEngine::pauseAll();
    AudioEngine::setVolume(id, 0.3f);
    EXPECT_FALSE(AudioEngine::setCurrentTime(id, 0.0f));
    EXPECT_EQ(OpenALDevice::users(), 0);
    int again = AudioEngine::play2d(voice);
    EXPECT_EQ(again, 0); // a new engine numbers from 0
    // A finish callback may end the engine.
    AudioEngine::setFinishCallback(again, [](int, const std::string&) { AudioEngine::end(); });
    ASSERT_TRUE(forgotten(again));
    EXPECT_EQ(AudioEngine::implementation(), nullptr);
}

TEST_F(AudioEngineTest, BothInterfacesPlayOnOneContext)
{
    SimpleAudio::SimpleAudioEngine* simple = SimpleAudio::SimpleAudioEngine::getInstance();
    // The effect's id is the OpenAL source itself, which is why its state can be asked for
    // directly below.
    unsigned int effect = simple->playEffect(voice.c_str(), true);
    simple->playBackgroundMusic(ogg.c_str(), true);
    int id = AudioEngine::play2d(ogg, true);
    ASSERT_TRUE(started(id));
    CDSoundEngine* engine = SimpleAudio::platform::SimpleAudioEngine::sharedEngine()->soundEngine();
    EXPECT_EQ(engine->openALContext(), OpenALDevice::context());
    EXPECT_EQ(alcGetCurrentContext(), OpenALDevice::context());
    EXPECT_EQ(OpenALDevice::users(), 3); // effects, music player, audio engine
    ALint state = 0;
    alGetSourcei(effect, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING);
    EXPECT_TRUE(simple->isBackgroundMusicPlaying());
    // Ending one leaves the other playing.
    SimpleAudio::SimpleAudioEngine::end();
    // Of the three users, the effects and the music player are gone; the audio engine's hold keeps
    // the context open and its sound playing.
    EXPECT_EQ(OpenALDevice::users(), 1);
    tick();
    EXPECT_EQ(AudioEngine::getState(id), State::Playing);
    EXPECT_NEAR(AudioEngine::getDuration(id), 0.3f, 0.01f);
}

} // namespace
