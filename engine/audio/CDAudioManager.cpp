#include "audio/CDAudioManager.h"

#include "audio/CDAudioFilePlayer.h"
#include "audio/CDSoundEngine.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <chrono>
#include <mutex>
#include <thread>

// The audio session stand-in.

const char* const CDAudioSession::kCategoryAmbient = "AVAudioSessionCategoryAmbient";
const char* const CDAudioSession::kCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
const char* const CDAudioSession::kCategoryPlayback = "AVAudioSessionCategoryPlayback";
const char* const CDAudioSession::kCategoryPlayAndRecord = "AVAudioSessionCategoryPlayAndRecord";

namespace {

std::mutex s_sessionMutex;
bool s_otherAudioPlaying = false;
bool s_sessionActive = false;
// Never destroyed: the audio may be ended by a static object at exit.
std::string& s_category = *new std::string();

std::recursive_mutex s_managerMutex;
CDAudioManager* s_sharedManager = nullptr;
int s_managerState = kAMStateUninitialised;
int s_configuredMode = kAMM_FxPlusMusicIfNoOtherAudio;
bool s_configured = false;
std::thread& s_initialiser = *new std::thread();

} // namespace

bool CDAudioSession::isOtherAudioPlaying()
{
    std::lock_guard<std::mutex> lock(s_sessionMutex);
    return s_otherAudioPlaying;
}

void CDAudioSession::setOtherAudioPlaying(bool playing)
{
    std::lock_guard<std::mutex> lock(s_sessionMutex);
    s_otherAudioPlaying = playing;
}

bool CDAudioSession::setCategory(const std::string& category)
{
    std::lock_guard<std::mutex> lock(s_sessionMutex);
    s_category = category;
    return true;
}

const std::string& CDAudioSession::category()
{
    std::lock_guard<std::mutex> lock(s_sessionMutex);
    return s_category;
}

bool CDAudioSession::setActive(bool active)
{
    std::lock_guard<std::mutex> lock(s_sessionMutex);
    s_sessionActive = active;
    return true;
}

bool CDAudioSession::isActive()
{
    std::lock_guard<std::mutex> lock(s_sessionMutex);
    return s_sessionActive;
}

// The manager.

const char* const CDAudioManager::kWillResignActive = "UIApplicationWillResignActiveNotification";
const char* const CDAudioManager::kDidBecomeActive = "UIApplicationDidBecomeActiveNotification";
const char* const CDAudioManager::kWillTerminate = "UIApplicationWillTerminateNotification";

CDAudioManager* CDAudioManager::sharedManager()
{
    bool created = false;
    CDAudioManager* manager;
    {
        std::lock_guard<std::recursive_mutex> lock(s_managerMutex);
        if (!s_sharedManager) {
            s_sharedManager = new CDAudioManager(s_configured ? s_configuredMode : kAMM_FxPlusMusicIfNoOtherAudio);
            s_managerState = kAMStateInitialised;
            created = true;
        }
        manager = s_sharedManager;
    }
    if (created)
        CDNotificationCenter::post(kCDN_AudioManagerInitialised);
    return manager;
}

CDAudioManager* CDAudioManager::sharedManagerIfExists()
{
    std::lock_guard<std::recursive_mutex> lock(s_managerMutex);
    return s_sharedManager;
}

int CDAudioManager::sharedManagerState()
{
    std::lock_guard<std::recursive_mutex> lock(s_managerMutex);
    return s_managerState;
}

void CDAudioManager::configure(int mode)
{
    std::lock_guard<std::recursive_mutex> lock(s_managerMutex);
    s_configuredMode = mode;
    s_configured = true;
}

void CDAudioManager::initAsynchronously(int mode)
{
    std::lock_guard<std::recursive_mutex> lock(s_managerMutex);
    if (s_managerState != kAMStateUninitialised)
        return;
    s_managerState = kAMStateInitialising;
    configure(mode);
    if (s_initialiser.joinable())
        s_initialiser.join();
    s_initialiser = std::thread([]() { sharedManager(); });
}

void CDAudioManager::end()
{
    std::thread initialiser;
    {
        std::lock_guard<std::recursive_mutex> lock(s_managerMutex);
        initialiser = std::move(s_initialiser);
    }
    if (initialiser.joinable())
        initialiser.join();
    CDAudioManager* manager;
    {
        std::lock_guard<std::recursive_mutex> lock(s_managerMutex);
        manager = s_sharedManager;
        s_sharedManager = nullptr;
        // Back to uninitialised rather than staying initialised: no manager is
        // left, and an asynchronous start after this must be able to run.
        s_managerState = kAMStateUninitialised;
    }
    if (manager)
        manager->release();
}

CDAudioManager::CDAudioManager(int mode)
{
    _mode = mode;
    _enabled = true;
    setMode(mode);
    _soundEngine = new CDSoundEngine();
    _soundEngine->init();
    for (int channel = 0; channel < 2; ++channel) {
        CDLongAudioSource* source = new CDLongAudioSource();
        source->setBackgroundMusic(channel == 0);
        _audioSourceChannels.push_back(source);
    }
    _backgroundMusic = _audioSourceChannels[0];
    _backgroundMusic->setDelegate(this);
    CDNotificationCenter::addObserver(kCDN_BadAlContext, this, [this]() { badAlContextHandler(); });
}

CDAudioManager::~CDAudioManager()
{
    stopBackgroundMusic();
    CDNotificationCenter::removeObserver(this);
    for (CDLongAudioSource* source : _audioSourceChannels)
        source->release();
    _audioSourceChannels.clear();
    _backgroundMusic = nullptr;
    _soundEngine->release();
    _soundEngine = nullptr;
    audioSessionSetActive(false);
}

void CDAudioManager::setMode(int mode)
{
    _mode = mode;
    switch (mode) {
    case kAMM_FxOnly:
        _audioSessionCategory = CDAudioSession::kCategoryAmbient;
        _willPlayBackgroundMusic = false;
        break;
    case kAMM_FxPlusMusic:
        _audioSessionCategory = CDAudioSession::kCategorySoloAmbient;
        _willPlayBackgroundMusic = true;
        break;
    case kAMM_MediaPlayback:
        _audioSessionCategory = CDAudioSession::kCategoryPlayback;
        _willPlayBackgroundMusic = true;
        break;
    case kAMM_PlayAndRecord:
        _audioSessionCategory = CDAudioSession::kCategoryPlayAndRecord;
        _willPlayBackgroundMusic = true;
        break;
    default:
        if (isOtherAudioPlaying()) {
            _audioSessionCategory = CDAudioSession::kCategoryAmbient;
            _willPlayBackgroundMusic = false;
        } else {
            _audioSessionCategory = CDAudioSession::kCategorySoloAmbient;
            _willPlayBackgroundMusic = true;
        }
        break;
    }
    audioSessionSetCategory(_audioSessionCategory);
}

bool CDAudioManager::isOtherAudioPlaying() const
{
    return CDAudioSession::isOtherAudioPlaying();
}

bool CDAudioManager::isDeviceMuted() const
{
    // The stand-in session always has a route.
    return false;
}

bool CDAudioManager::audioSessionSetActive(bool active)
{
    if (!CDAudioSession::setActive(active))
        return false;
    _audioSessionActive = active;
    return true;
}

bool CDAudioManager::audioSessionSetCategory(const std::string& category)
{
    return CDAudioSession::setCategory(category);
}

CDLongAudioSource* CDAudioManager::audioSourceForChannel(int channel) const
{
    if (channel < 0 || channel >= int(_audioSourceChannels.size()))
        return nullptr;
    return _audioSourceChannels[size_t(channel)];
}

CDLongAudioSource* CDAudioManager::audioSourceLoad(const std::string& filePath, int channel)
{
    CDLongAudioSource* source = audioSourceForChannel(channel);
    if (source)
        source->load(filePath);
    return source;
}

void CDAudioManager::preloadBackgroundMusic(const std::string& filePath)
{
    _backgroundMusic->load(filePath);
}

void CDAudioManager::playBackgroundMusic(const std::string& filePath, bool loop)
{
    _backgroundMusic->load(filePath);
    _backgroundMusic->setNumberOfLoops(loop ? -1 : 0);
    if (_willPlayBackgroundMusic && !_mute)
        _backgroundMusic->play();
}

void CDAudioManager::stopBackgroundMusic()
{
    _backgroundMusic->stop();
}

void CDAudioManager::pauseBackgroundMusic()
{
    _backgroundMusic->pause();
}

void CDAudioManager::resumeBackgroundMusic()
{
    if (!_willPlayBackgroundMusic || _mute || !_backgroundMusic->paused())
        return;
    _backgroundMusic->resume();
}

void CDAudioManager::rewindBackgroundMusic()
{
    _backgroundMusic->rewind();
}

bool CDAudioManager::isBackgroundMusicPlaying() const
{
    return _backgroundMusic->isPlaying();
}

void CDAudioManager::setMute(bool muteValue)
{
    if (muteValue == _mute)
        return;
    _mute = muteValue;
    _soundEngine->setMute(muteValue);
    for (CDLongAudioSource* source : _audioSourceChannels)
        source->setMute(muteValue);
}

void CDAudioManager::setEnabled(bool enabledValue)
{
    if (enabledValue == _enabled)
        return;
    _enabled = enabledValue;
    _soundEngine->setEnabled(enabledValue);
    for (CDLongAudioSource* source : _audioSourceChannels)
        source->setEnabled(enabledValue);
}

void CDAudioManager::setBackgroundMusicCompletionListener(std::function<void()> listener)
{
    _backgroundMusicCompletionListener = std::move(listener);
}

void CDAudioManager::cdAudioSourceDidFinishPlaying(CDLongAudioSource*)
{
    if (_backgroundMusicCompletionListener)
        _backgroundMusicCompletionListener();
}

// Resign and become active.

void CDAudioManager::setResignBehavior(int resignBehavior, bool autoHandle)
{
    if (!_isObservingAppEvents && autoHandle) {
        CDNotificationCenter::addObserver(kWillResignActive, this, [this]() { applicationWillResignActive(); });
        CDNotificationCenter::addObserver(kDidBecomeActive, this, [this]() { applicationDidBecomeActive(); });
        CDNotificationCenter::addObserver(kWillTerminate, this, [this]() { applicationWillTerminate(); });
        _isObservingAppEvents = true;
    }
    _resignBehavior = resignBehavior;
}

void CDAudioManager::applicationWillResignActive()
{
    _resigned = true;
    audioSessionSetCategory(CDAudioSession::kCategoryAmbient);
    switch (_resignBehavior) {
    case kAMRBStopPlay:
        for (CDLongAudioSource* source : _audioSourceChannels) {
            if (source->isPlaying()) {
                source->systemPaused = true;
                source->systemPauseLocation = source->audioSourcePlayer() ? source->audioSourcePlayer()->currentTime() : 0.0;
            } else {
                source->systemPaused = false;
            }
            source->stop();
        }
        break;
    case kAMRBStop:
        for (CDLongAudioSource* source : _audioSourceChannels)
            source->stop();
        break;
    default:
        break;
    }
}

void CDAudioManager::applicationDidBecomeActive()
{
    if (!_resigned)
        return;
    _resigned = false;
    setMode(_mode);
    if (_resignBehavior == kAMRBStopPlay && _willPlayBackgroundMusic) {
        for (CDLongAudioSource* source : _audioSourceChannels) {
            if (source->systemPaused) {
                // Stopping kept the position: playing goes on from there.
                source->play();
                source->systemPaused = false;
            }
        }
    }
}

void CDAudioManager::applicationWillTerminate()
{
    stopBackgroundMusic();
}

// Interruptions.

void CDAudioManager::audioSessionInterrupted()
{
    if (_interrupted)
        return;
    _interrupted = true;
    audioSessionSetActive(false);
    if (alcGetCurrentContext() != nullptr) {
        alcMakeContextCurrent(nullptr);
        alGetError();
    }
}

void CDAudioManager::audioSessionResumed()
{
    if (!_interrupted)
        return;
    _interrupted = false;
    bool activated = audioSessionSetActive(true);
    for (int retry = 0; !activated && retry < 10; ++retry) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        activated = audioSessionSetActive(true);
    }
    if (alcGetCurrentContext() == nullptr && _soundEngine->openALContext()) {
        alcMakeContextCurrent(_soundEngine->openALContext());
        alGetError();
    }
}

void CDAudioManager::badAlContextHandler()
{
    if (_interrupted && alcGetCurrentContext() == nullptr)
        audioSessionResumed();
}

// Buffers by file.

CDBufferManager::CDBufferManager(CDSoundEngine* theSoundEngine)
    : _soundEngine(theSoundEngine)
{
}

int CDBufferManager::bufferForFile(const std::string& filePath, bool create)
{
    auto found = _loadedBuffers.find(filePath);
    if (found != _loadedBuffers.end())
        return found->second;
    if (!create)
        return -1;
    int soundId;
    if (!_freedBuffers.empty()) {
        soundId = _freedBuffers.back();
        _freedBuffers.pop_back();
    } else {
        soundId = _nextBufferId++;
    }
    if (_soundEngine->loadBuffer(soundId, filePath)) {
        _loadedBuffers[filePath] = soundId;
        return soundId;
    }
    _freedBuffers.push_back(soundId);
    return -1;
}

void CDBufferManager::releaseBufferForFile(const std::string& filePath)
{
    int soundId = bufferForFile(filePath, false);
    if (soundId == -1)
        return;
    _soundEngine->unloadBuffer(soundId);
    _loadedBuffers.erase(filePath);
    _freedBuffers.push_back(soundId);
}
