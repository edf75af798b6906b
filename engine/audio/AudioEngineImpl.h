#pragma once
// The OpenAL side of the audio engine: a pool of 32 sources on the shared
// OpenAL context, one PCM cache per file name, one player per audio id, a
// pool of decoding threads that grows when all are busy, and a check every
// 0.05 s that frees the sources of finished players and reports their end.
// Decoding runs on the workers; everything else, the ready callbacks
// included, runs on the main thread.

#include "audio/AudioCache.h"
#include "audio/AudioPlayer.h"
#include "base/Ref.h"

#include <AL/al.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace cc {

class Scheduler;

namespace experimental {

// Decoding threads: six at start, one more whenever a task finds every
// thread busy; the pool never shrinks.
class AudioEngineThreadPool {
public:
    explicit AudioEngineThreadPool(int threads = 6);
    // Stops and joins every thread; tasks not yet started are dropped.
    ~AudioEngineThreadPool();
    void addTask(const std::function<void()>& task);
    void destroy();
    int threadCount();

private:
    void threadFunc(int index);

    bool _running = true;
    std::vector<std::thread> _threads;
    std::vector<std::function<void()>> _taskQueue;
    std::vector<bool> _busy;
    std::mutex _queueMutex;
    std::condition_variable _sleepCondition;
};

class AudioEngineImpl : public Ref {
public:
    static constexpr int MAX_AUDIOINSTANCES = 32;

    AudioEngineImpl();
    ~AudioEngineImpl() override;

    bool init();
    // Stops every player and lets go of the device and the scheduler. The
    // object itself is freed by its last release: a finish callback that
    // ends the engine runs inside this object's own timer, which holds it.
    void shutdown();
    // The new audio id, or -1 (no device, no free source).
    int play2d(const std::string& fileFullPath, bool loop, float volume);
    void setVolume(int audioID, float volume);
    void setLoop(int audioID, bool loop);
    bool pause(int audioID);
    bool resume(int audioID);
    bool stop(int audioID);
    void stopAll();
    float getDuration(int audioID);
    float getCurrentTime(int audioID);
    bool setCurrentTime(int audioID, float time);
    void setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback);
    void uncache(const std::string& filePath);
    void uncacheAll();

    // Whether the player of the id has started (false for unknown ids).
    bool isPlayerReady(int audioID) const;
    int threadCount() { return _threadPool ? _threadPool->threadCount() : 0; }
    int cacheCount() const { return int(_audioCaches.size()); }
    int playerCount() const { return int(_audioPlayers.size()); }
    // The periodic check, scheduled every 0.05 s while players exist.
    void update(float dt);

private:
    void playOnCacheReady(const std::string& fileName, unsigned int cacheSerial, int audioID);
    void finishPlayer(int audioID, bool callFinish);
    AudioCache* findCache(const std::string& fileName, unsigned int serial);

    AudioEngineThreadPool* _threadPool = nullptr;
    bool _holdsDevice = false;
    ALuint _alSources[MAX_AUDIOINSTANCES] = {};
    std::unordered_map<ALuint, bool> _alSourceUsed;
    // Shared with the decoding task, so that a cache dropped before its task
    // ran stays alive until it has.
    std::unordered_map<std::string, std::shared_ptr<AudioCache>> _audioCaches;
    std::unordered_map<int, std::unique_ptr<AudioPlayer>> _audioPlayers;
    std::vector<std::pair<std::string, unsigned int>> _toRemoveCaches;
    std::vector<int> _toRemoveAudioIDs;
    bool _lazyInitLoop = true;
    int _currentAudioID = 0;
    Scheduler* _scheduler = nullptr; // retained
    std::thread::id _mainThread;
    // Reset when the engine is destroyed; work posted to the main thread
    // checks it first.
    std::shared_ptr<bool> _alive;
};

} // namespace experimental
} // namespace cc
