/*
 * Plays sounds on a fixed set of OpenAL sources, one per player, from caches that a thread pool
 * decodes. play2d reserves a source, finds or creates the file's cache and leaves a callback on
 * it; when decoding is over, playOnCacheReady starts the player on the main thread or queues it
 * for removal. A scheduled update removes queued and finished players, runs their finish callbacks
 * and unschedules itself when none are left. Players must go before the sources are reused and
 * before the caches they play from, and the shared _alive flag tells late reports that the engine
 * has shut down.
 */
#include "audio/AudioEngineImpl.h"

#include "audio/AudioEngine.h"
#include "audio/OpenALDevice.h"
#include "director/Director.h"
#include "base/Scheduler.h"
#include "platform/FileUtils.h"

#include <cstdio>

namespace cc {
namespace experimental {

// The decoding pool.

AudioEngineThreadPool::AudioEngineThreadPool(int threads)
{
    // Held for the whole loop, so the new threads wait until both vectors have stopped growing.
    std::lock_guard<std::mutex> lock(_queueMutex);
    for (int i = 0; i < threads; ++i) {
        _taskQueue.emplace_back();
        _threads.emplace_back(&AudioEngineThreadPool::threadFunc, this, i);
    }
}

AudioEngineThreadPool::~AudioEngineThreadPool()
{
    destroy();
}

void AudioEngineThreadPool::addTask(const std::function<void()>& task)
{
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        if (!_running)
            return;
        // A slot stays occupied until its task has returned, so an empty slot means an idle
        // worker. If four workers are all busy, a fifth slot and thread are added; tasks do not
        // queue behind one another, and the pool does not shrink again.
        size_t slot = 0;
        while (slot < _taskQueue.size() && _taskQueue[slot])
            ++slot;
        if (slot < _taskQueue.size()) {
            _taskQueue[slot] = task;
        } else {
            _taskQueue.push_back(task);
            _threads.emplace_back(&AudioEngineThreadPool::threadFunc, this, int(slot));
        }
    }
    // Each worker waits for its own slot, so waking just one could wake the wrong one and leave
    // the task lying.
    _sleepCondition.notify_all();
}

void AudioEngineThreadPool::threadFunc(int index)
{
    std::unique_lock<std::mutex> lock(_queueMutex);
    while (true) {
        _sleepCondition.wait(lock, [&] { return !_running || _taskQueue[size_t(index)]; });
        if (!_running)
            return;
        // The task is copied out and run without the lock, so other workers and addTask can go on
        // meanwhile. The slot keeps its copy as the busy mark until the lock is taken again, since
        // the vector may have been resized in between.
        std::function<void()> task = _taskQueue[size_t(index)];
        lock.unlock();
        task();
        lock.lock();
        _taskQueue[size_t(index)] = nullptr;
    }
}

void AudioEngineThreadPool::destroy()
{
    // The threads are joined outside the lock, because each needs it to see _running and leave. A
    // task already running is waited for; one not yet picked up is dropped. A second call finds no
    // threads and returns.
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        _running = false;
        threads.swap(_threads);
    }
    _sleepCondition.notify_all();
    for (std::thread& t : threads)
        if (t.joinable())
            t.join();
}

int AudioEngineThreadPool::threadCount()
{
    std::lock_guard<std::mutex> lock(_queueMutex);
    return int(_threads.size());
}

// The engine.

namespace {

const char* const INIT = "bool cc::experimental::AudioEngineImpl::init()";
const char* const SET_VOLUME = "void cc::experimental::AudioEngineImpl::setVolume(int, float)";
const char* const SET_LOOP = "void cc::experimental::AudioEngineImpl::setLoop(int, bool)";
const char* const PAUSE = "bool cc::experimental::AudioEngineImpl::pause(int)";
const char* const RESUME = "bool cc::experimental::AudioEngineImpl::resume(int)";
const char* const STOP = "bool cc::experimental::AudioEngineImpl::stop(int)";
const char* const GET_TIME = "float cc::experimental::AudioEngineImpl::getCurrentTime(int)";
const char* const SET_TIME = "bool cc::experimental::AudioEngineImpl::setCurrentTime(int, float)";

void logError(const char* where, int audioID, ALenum error)
{
    printf("%s: audio id = %d, error = %x\n", where, audioID, error);
    fflush(stdout);
}

} // namespace

// The constructing thread is taken as the main thread; cache reports arriving on another thread
// are posted instead of handled directly.
AudioEngineImpl::AudioEngineImpl()
    : _mainThread(std::this_thread::get_id())
    , _alive(std::make_shared<bool>(true))
{
}

AudioEngineImpl::~AudioEngineImpl()
{
    shutdown();
}

void AudioEngineImpl::shutdown()
{
    // AudioEngine::end calls this before releasing the object, and the destructor calls it again;
    // the flag makes the second call do nothing.
    if (!*_alive)
        return;
    *_alive = false;
    // Workers first: a running decode finishes (it may still post to the
    // scheduler), the rest is dropped.
    delete _threadPool;
    _threadPool = nullptr;
    // Released only after the pool is gone, because a worker may post to the scheduler until then.
    if (_scheduler) {
        _scheduler->unschedule(CC_SCHEDULE_SELECTOR(AudioEngineImpl::update), this);
        _scheduler->release();
        _scheduler = nullptr;
    }
    // Players before their sources and caches.
    _audioPlayers.clear();
    // OpenAL does not delete a buffer that is still attached to a source, so the sources let go of
    // theirs before the caches are cleared. The device is given up last, as all these calls need
    // it.
    if (_holdsDevice) {
        for (ALuint source : _alSources) {
            alSourceStop(source);
            alSourcei(source, AL_BUFFER, 0);
        }
        alDeleteSources(MAX_AUDIOINSTANCES, _alSources);
        alGetError();
    }
    _audioCaches.clear();
    if (_holdsDevice)
        OpenALDevice::release();
    _holdsDevice = false;
}

bool AudioEngineImpl::init()
{
    if (!OpenALDevice::acquire())
        return false;
    _holdsDevice = true;
    // Clears an error left by earlier calls, which would otherwise be taken for a failure of
    // alGenSources.
    alGetError();
    alGenSources(MAX_AUDIOINSTANCES, _alSources);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        printf("%s:generating sources fail! error = %x\n", INIT, error);
        fflush(stdout);
        OpenALDevice::release();
        _holdsDevice = false;
        return false;
    }
    for (ALuint source : _alSources)
        _alSourceUsed[source] = false;
    _threadPool = new AudioEngineThreadPool();
    _scheduler = Director::getInstance()->getScheduler();
    _scheduler->retain();
    return true;
}

int AudioEngineImpl::play2d(const std::string& filePath, bool loop, float volume)
{
    if (!_holdsDevice)
        return AudioEngine::INVALID_AUDIO_ID;
    bool sourceFound = false;
    ALuint alSource = 0;
    // Takes the first free source. With none free the play is refused, and no running sound is cut
    // off for it.
    for (ALuint source : _alSources) {
        if (!_alSourceUsed[source]) {
            sourceFound = true;
            alSource = source;
            break;
        }
    }
    if (!sourceFound)
        return AudioEngine::INVALID_AUDIO_ID;

    AudioCache* audioCache;
    auto it = _audioCaches.find(filePath);
    if (it == _audioCaches.end()) {
        // The cache enters the map before it is decoded, so a second play of the same path
        // meanwhile waits for this decode instead of starting another. The path is set before the
        // task is queued, since a worker may start at once. The task holds its own shared_ptr, so
        // uncaching cannot free the cache under the worker.
        std::shared_ptr<AudioCache> cache = std::make_shared<AudioCache>();
        audioCache = cache.get();
        _audioCaches[filePath] = cache;
        audioCache->_fileFullPath = FileUtils::getInstance()->fullPathForFilename(filePath);
        _threadPool->addTask([cache]() { cache->readDataTask(); });
    } else {
        audioCache = it->second.get();
    }

    int audioID = _currentAudioID++;
    AudioPlayer* player = new AudioPlayer();
    player->_alSource = alSource;
    player->_loop = loop;
    player->_volume = volume;
    // The player is registered before the callback is added, because for a finished cache the
    // callback runs inside addCallback and looks the player up by id.
    _audioPlayers[audioID].reset(player);
    _alSourceUsed[alSource] = true;

    // The ready report always reaches the main thread: at once when the
    // cache is done already, else posted by the worker that finishes it.
    unsigned int serial = audioCache->serial();
    // The worker gets copies of the flag and the scheduler pointer, as the object may be gone when
    // the posted function runs. That function runs on the main thread and checks the flag before
    // touching the engine.
    std::weak_ptr<bool> alive = _alive;
    Scheduler* scheduler = _scheduler;
    std::thread::id mainThread = _mainThread;
    // Carries the path and serial instead of the cache pointer: by the time a posted report runs,
    // the cache may have been dropped and the same path cached anew under another serial.
    audioCache->addCallback([this, filePath, serial, audioID, alive, scheduler, mainThread]() {
        if (std::this_thread::get_id() == mainThread) {
            playOnCacheReady(filePath, serial, audioID);
            return;
        }
        scheduler->performFunctionInMainThread([this, filePath, serial, audioID, alive]() {
            std::shared_ptr<bool> live = alive.lock();
            if (live && *live)
                playOnCacheReady(filePath, serial, audioID);
        });
    });

    // _lazyInitLoop is true while update is not scheduled, so only the first play after a quiet
    // spell schedules it, at 0.05-second intervals.
    if (_lazyInitLoop) {
        _lazyInitLoop = false;
        _scheduler->schedule(CC_SCHEDULE_SELECTOR(AudioEngineImpl::update), this, 0.05f, false);
    }
    return audioID;
}

AudioCache* AudioEngineImpl::findCache(const std::string& fileName, unsigned int serial)
{
    auto it = _audioCaches.find(fileName);
    if (it == _audioCaches.end() || it->second->serial() != serial)
        return nullptr;
    return it->second.get();
}

void AudioEngineImpl::playOnCacheReady(const std::string& fileName, unsigned int cacheSerial, int audioID)
{
    AudioCache* cache = findCache(fileName, cacheSerial);
    if (!cache)
        return; // uncached meanwhile: its players are gone too
    // The callback runs only once decoding is over, so a cache that is not ready here has failed.
    // Nothing is removed on the spot: this may be running inside play2d, before AudioEngine has
    // recorded the id, so removal waits for update.
    if (cache->isReady()) {
        auto it = _audioPlayers.find(audioID);
        if (it == _audioPlayers.end())
            return;
        if (it->second->play2d(cache))
            AudioEngine::setPlaying(audioID);
        else
            _toRemoveAudioIDs.push_back(audioID);
    } else {
        // Decoding failed: the cache goes, so that the next play tries again.
        _toRemoveCaches.emplace_back(fileName, cacheSerial);
        _toRemoveAudioIDs.push_back(audioID);
    }
}

bool AudioEngineImpl::isPlayerReady(int audioID) const
{
    auto it = _audioPlayers.find(audioID);
    return it != _audioPlayers.end() && it->second->isReady();
}

void AudioEngineImpl::setVolume(int audioID, float volume)
{
    auto it = _audioPlayers.find(audioID);
    if (it == _audioPlayers.end())
        return;
    AudioPlayer* player = it->second.get();
    // Before the player is ready the value is only stored.
    player->_volume = volume;
    if (player->_ready) {
        alSourcef(player->_alSource, AL_GAIN, volume);
        ALenum error = alGetError();
        if (error != AL_NO_ERROR)
            logError(SET_VOLUME, audioID, error);
    }
}

void AudioEngineImpl::setLoop(int audioID, bool loop)
{
    auto it = _audioPlayers.find(audioID);
    if (it == _audioPlayers.end())
        return;
    AudioPlayer* player = it->second.get();
    if (!player->_ready) {
        player->_loop = loop;
        return;
    }
    // AL_LOOPING would repeat just the few chunks in a streaming source's queue, so the player
    // handles looping itself.
    if (player->_streamingSource) {
        player->setLoop(loop);
        return;
    }
    player->_loop = loop;
    alSourcei(player->_alSource, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR)
        logError(SET_LOOP, audioID, error);
}

bool AudioEngineImpl::pause(int audioID)
{
    auto it = _audioPlayers.find(audioID);
    if (it == _audioPlayers.end())
        return false;
    alSourcePause(it->second->_alSource);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        logError(PAUSE, audioID, error);
        return false;
    }
    return true;
}

bool AudioEngineImpl::resume(int audioID)
{
    auto it = _audioPlayers.find(audioID);
    if (it == _audioPlayers.end())
        return false;
    // On a paused source this continues from where it stopped.
    alSourcePlay(it->second->_alSource);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        logError(RESUME, audioID, error);
        return false;
    }
    return true;
}

// Frees the player and its source at once, without the finish callback. False means an unknown id
// or an OpenAL error; after an error the player is removed all the same.
bool AudioEngineImpl::stop(int audioID)
{
    auto it = _audioPlayers.find(audioID);
    if (it == _audioPlayers.end())
        return false;
    bool ret = true;
    AudioPlayer* player = it->second.get();
    player->requestExit();
    if (player->_ready) {
        alSourceStop(player->_alSource);
        ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            logError(STOP, audioID, error);
            ret = false;
        }
    }
    ALuint source = player->_alSource;
    // The player joins its thread before the queued buffers are detached.
    _audioPlayers.erase(it);
    // OpenAL refuses to change AL_BUFFER on a playing or paused source, so it is stopped first.
    // Setting 0 also empties a streaming queue, which leaves the source clean for the next player.
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
    alGetError();
    _alSourceUsed[source] = false;
    return ret;
}

void AudioEngineImpl::stopAll()
{
    // All players are asked to exit before any is destroyed, so their threads can wind down
    // together instead of being waited for one after another.
    for (auto& entry : _audioPlayers)
        entry.second->requestExit();
    for (ALuint source : _alSources)
        alSourceStop(source);
    _audioPlayers.clear();
    for (ALuint source : _alSources) {
        alSourcei(source, AL_BUFFER, 0);
        _alSourceUsed[source] = false;
    }
    alGetError();
}

float AudioEngineImpl::getDuration(int audioID)
{
    auto it = _audioPlayers.find(audioID);
    if (it == _audioPlayers.end() || !it->second->_ready)
        return AudioEngine::TIME_UNKNOWN;
    return it->second->_audioCache->_duration;
}

float AudioEngineImpl::getCurrentTime(int audioID)
{
    auto it = _audioPlayers.find(audioID);
    if (it == _audioPlayers.end() || !it->second->_ready)
        return 0.0f;
    AudioPlayer* player = it->second.get();
    // For queued buffers AL_SEC_OFFSET counts from the start of the queue, not of the file, so a
    // streaming player reports its own time.
    if (player->_streamingSource)
        return player->getTime();
    ALfloat seconds = 0.0f;
    alGetSourcef(player->_alSource, AL_SEC_OFFSET, &seconds);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        printf("%s, audio id:%d,error code:%x", GET_TIME, audioID, error);
        fflush(stdout);
    }
    return seconds;
}

bool AudioEngineImpl::setCurrentTime(int audioID, float time)
{
    auto it = _audioPlayers.find(audioID);
    if (it == _audioPlayers.end() || !it->second->_ready)
        return false;
    AudioPlayer* player = it->second.get();
    if (player->_streamingSource)
        return player->setTime(time);
    // The time is turned into a byte position: 2 seconds at 44100 Hz with 4 bytes per frame is
    // 352800, which must not exceed the bytes read so far. The negated comparison also refuses
    // NaN.
    AudioCache* cache = player->_audioCache;
    // Besides the part not decoded yet, a time outside the sound is refused:
    // set anyway, OpenAL would reject it while the call reported success.
    if (!(time >= 0.0f) || time >= cache->_duration
        || double(time) * cache->_sampleRate * cache->_bytesPerFrame > double(cache->_bytesOfRead.load())) {
        printf("%s: audio id = %d\n", SET_TIME, audioID);
        fflush(stdout);
        return false;
    }
    alSourcef(player->_alSource, AL_SEC_OFFSET, time);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR)
        logError(SET_TIME, audioID, error);
    return true;
}

void AudioEngineImpl::setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback)
{
    auto it = _audioPlayers.find(audioID);
    if (it != _audioPlayers.end())
        it->second->_finishCallback = callback;
}

void AudioEngineImpl::uncache(const std::string& filePath)
{
    auto it = _audioCaches.find(filePath);
    if (it == _audioCaches.end())
        return;
    // No player may outlive the cache it plays: its players are stopped first
    // (usually only the cache goes, leaving them on freed samples).
    AudioCache* cache = it->second.get();
    // Ids are collected first, because stop() erases from the map being searched.
    std::vector<int> users;
    for (auto& entry : _audioPlayers)
        if (entry.second->_audioCache == cache)
            users.push_back(entry.first);
    for (int id : users)
        stop(id);
    // A decode still running stops early; the task holds the cache till then.
    cache->_exitReadDataTask = true;
    _audioCaches.erase(it);
}

void AudioEngineImpl::uncacheAll()
{
    stopAll();
    // Drops only the map's references; a decode still running keeps its cache through the
    // shared_ptr in its task.
    _audioCaches.clear();
}

// Removes a player that has ended or could not start, and tells its owner. An id already stopped
// is ignored, so stale entries in the removal lists do no harm.
void AudioEngineImpl::finishPlayer(int audioID, bool callFinish)
{
    auto it = _audioPlayers.find(audioID);
    if (it == _audioPlayers.end())
        return;
    // The player leaves the map and its source is freed before the callback runs, so the callback
    // can start a new sound on that source. The callback is copied out because it is stored in the
    // player being destroyed.
    std::unique_ptr<AudioPlayer> player = std::move(it->second);
    _audioPlayers.erase(it);
    player->requestExit();
    ALuint source = player->_alSource;
    std::function<void(int, const std::string&)> callback = player->_finishCallback;
    player.reset(); // joins a streaming thread
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
    alGetError();
    _alSourceUsed[source] = false;
    // The record is still there during the callback, so the file name can be looked up; it is
    // removed afterwards. The callback may have ended the engine, so nothing after it touches a
    // member.
    if (callFinish && callback)
        callback(audioID, AudioEngine::fileNameOf(audioID));
    AudioEngine::remove(audioID);
}

void AudioEngineImpl::update(float)
{
    // A finish callback may end the whole engine.
    std::shared_ptr<bool> alive = _alive;
    std::vector<int> ids;
    // Swapped out, since a finish callback may start a sound that fails at once and adds to the
    // list; that id waits for the next update.
    ids.swap(_toRemoveAudioIDs);
    for (int id : ids) {
        finishPlayer(id, true);
        if (!*alive)
            return;
    }
    std::vector<std::pair<std::string, unsigned int>> caches;
    caches.swap(_toRemoveCaches);
    for (auto& entry : caches) {
        auto it = _audioCaches.find(entry.first);
        // The serial check keeps a newer cache of the same path. Several players of one failed
        // cache queue it more than once, and the later entries find nothing.
        if (it != _audioCaches.end() && it->second->serial() == entry.second)
            _audioCaches.erase(it);
    }

    // Finished ids are gathered before any is handled, because finishPlayer and the callbacks it
    // runs change _audioPlayers.
    std::vector<int> finished;
    for (auto& entry : _audioPlayers) {
        AudioPlayer* player = entry.second.get();
        // Players still waiting for their cache have an initial source too, so without the _ready
        // check they would be taken for finished.
        if (!player->_ready || !player->streamEnded())
            continue;
        ALint state = 0;
        alGetSourcei(player->_alSource, AL_SOURCE_STATE, &state);
        // A source that never got anything to play stays initial.
        if (state == AL_STOPPED || state == AL_INITIAL)
            finished.push_back(entry.first);
    }
    alGetError();
    for (int id : finished) {
        finishPlayer(id, true);
        if (!*alive)
            return;
    }

    // Players queued for removal are still in _audioPlayers, so update keeps running until they
    // have been handled. The flag lets the next play2d schedule it again.
    if (_audioPlayers.empty() && !_lazyInitLoop) {
        _lazyInitLoop = true;
        _scheduler->unschedule(CC_SCHEDULE_SELECTOR(AudioEngineImpl::update), this);
    }
}

} // namespace experimental
} // namespace cc
