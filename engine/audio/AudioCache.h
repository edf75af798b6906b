#pragma once
// One sound file decoded for the audio engine. A file of at most 1 MiB of
// 16-bit PCM is decoded whole and uploaded into one OpenAL buffer that every
// player of the file shares; a longer file keeps only its first three
// 0.1-second chunks, and each player streams the rest itself. Decoding runs
// on a worker of the audio engine (readDataTask); whoever waits for the
// cache adds a callback, which runs once the cache is ready or has failed.

#include <AL/al.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace cc {
namespace experimental {

class AudioCache {
public:
    // PCM bytes up to which a file is decoded whole.
    static constexpr int64_t WHOLE_FILE_LIMIT = 1048576;
    // Whether a file of that many PCM bytes streams.
    static bool streams(int64_t dataSize) { return dataSize > wholeFileLimit(); }
    // Test hook: moves the limit (0 restores WHOLE_FILE_LIMIT), so that
    // short files exercise streaming.
    static void setWholeFileLimit(int64_t bytes);
    static int64_t wholeFileLimit();
    // Queued buffers (and chunks decoded ahead) of a streamed file.
    static constexpr int QUEUEBUFFER_NUM = 3;
    // Seconds of sound in one chunk.
    static constexpr float QUEUEBUFFER_TIME_STEP = 0.1f;

    AudioCache();
    // Waits for a running read task and for callbacks still running.
    ~AudioCache();
    AudioCache(const AudioCache&) = delete;
    AudioCache& operator=(const AudioCache&) = delete;

    // Decodes the file (on a worker), then runs the callbacks.
    void readDataTask();
    // Runs the callback now when the cache has finished decoding (ready or
    // failed), else once it does. Each callback runs exactly once.
    void addCallback(const std::function<void()>& callback);

    bool isReady() const { return _ready.load(); }
    bool isStreaming() const { return _queBufferFrames > 0; }
    const std::string& fullPath() const { return _fileFullPath; }
    // A number no other cache of the process has.
    unsigned int serial() const { return _serial; }
    float duration() const { return _duration; }
    int sampleRate() const { return _sampleRate; }
    int channels() const { return _channels; }
    int bytesPerFrame() const { return _bytesPerFrame; }
    int64_t dataSize() const { return _dataSize; }
    ALenum format() const { return _format; }
    ALuint buffer() const { return _alBufferId; }
    // Whole-file mode: the decoded PCM (dataSize() bytes).
    const int16_t* pcmData() const { return _pcmData.data(); }
    // Streaming mode: the chunks decoded ahead.
    const std::vector<int16_t>& chunk(int index) const { return _queBuffers[index]; }
    uint32_t framesPerChunk() const { return _queBufferFrames; }

private:
    friend class AudioEngineImpl;
    friend class AudioPlayer;
    void invokingCallbacks();

    std::string _fileFullPath;
    unsigned int _serial;
    int64_t _dataSize = 0;
    ALenum _format = 0;
    int _sampleRate = 0;
    int _channels = 0;
    float _duration = 0.0f;
    int _bytesPerFrame = 0;

    ALuint _alBufferId = 0;
    std::vector<int16_t> _pcmData;
    std::atomic<int64_t> _bytesOfRead{0};

    std::vector<int16_t> _queBuffers[QUEUEBUFFER_NUM];
    int _queBufferSize[QUEUEBUFFER_NUM] = {0, 0, 0};
    uint32_t _queBufferFrames = 0;
    uint32_t _queBufferBytes = 0;

    std::atomic<bool> _ready{false};
    bool _finished = false; // guarded by _callbackMutex
    std::mutex _callbackMutex;
    std::vector<std::function<void()>> _callbacks;
    std::mutex _readDataTaskMutex;
    std::atomic<bool> _exitReadDataTask{false};
};

} // namespace experimental
} // namespace cc
