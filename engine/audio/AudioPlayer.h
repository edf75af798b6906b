#pragma once
// One playing instance of the audio engine: it plays a cache on one OpenAL
// source, either from the cache's whole-file buffer (OpenAL loops it) or by
// streaming, in which case a thread of its own keeps three queued buffers
// filled from the file, 0.1 s at a time. The thread restarts the source
// after an underrun; the instance has finished only once the thread has fed
// the end of the file and the source has stopped.

#include "audio/AudioCache.h"

#include <AL/al.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace cc {
namespace experimental {

class AudioPlayer {
public:
    AudioPlayer();
    // Stops and joins the streaming thread and deletes its buffers.
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Starts the source on the cache; false when the cache is not ready or
    // OpenAL refuses.
    bool play2d(AudioCache* cache);
    // False once the player is going away.
    bool setLoop(bool loop);
    // Streaming position; true for 0 <= time < duration.
    bool setTime(float time);
    float getTime() const { return _currTime.load(); }
    bool isStreaming() const { return _streamingSource; }
    bool isReady() const { return _ready.load(); }
    // Whether everything the instance will play has been given to OpenAL
    // (always, without streaming).
    bool streamEnded() const { return !_streamingSource || _streamEnded.load(); }
    // Asks the streaming thread to stop without joining it; the source will
    // not be restarted after this.
    void requestExit();

private:
    friend class AudioEngineImpl;
    void rotateBufferThread(int offsetFrame);

    AudioCache* _audioCache = nullptr;
    float _volume = 1.0f;
    std::atomic<bool> _loop{false};
    std::function<void(int, const std::string&)> _finishCallback;
    std::atomic<bool> _ready{false};
    ALuint _alSource = 0;
    std::atomic<float> _currTime{0.0f};
    bool _streamingSource = false;
    ALuint _bufferIds[AudioCache::QUEUEBUFFER_NUM] = {0, 0, 0};
    std::thread _rotateBufferThread;
    std::condition_variable _sleepCondition;
    std::mutex _sleepMutex;
    std::mutex _sourceMutex; // restarts of the source against requestExit
    std::atomic<bool> _exitThread{false};
    std::atomic<bool> _timeDirty{false};
    std::atomic<bool> _streamEnded{false};
};

} // namespace experimental
} // namespace cc
