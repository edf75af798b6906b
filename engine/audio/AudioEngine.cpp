/*
 * Keeps the books on playing sounds under integer ids and leaves the sound work to one
 * AudioEngineImpl, created on first need. A play passes the file, instance and delay checks, gets
 * its id from the implementation and is then entered in the record table, in the id list of its
 * path and, if it has a profile, in that profile's id list. Whatever ends a sound has to clear all
 * of these, or the limits would count sounds that are gone. Records exist only while the
 * implementation does, so methods that have found a record use _audioEngineImpl without a null
 * check.
 */
#include "audio/AudioEngine.h"

#include "audio/AudioEngineImpl.h"
#include "audio/SoundLoadReport.h"
#include "base/Log.h"
#include "base/Utils.h"
#include "base/ScriptSupport.h"
#include "platform/FileUtils.h"

namespace cc {
namespace experimental {

const int AudioEngine::INVALID_AUDIO_ID = -1;
const float AudioEngine::TIME_UNKNOWN = -1.0f;

std::unordered_map<int, AudioEngine::AudioInfo>& AudioEngine::_audioIDInfoMap =
    *new std::unordered_map<int, AudioEngine::AudioInfo>();
std::unordered_map<std::string, std::list<int>>& AudioEngine::_audioPathIDMap =
    *new std::unordered_map<std::string, std::list<int>>();
std::unordered_map<std::string, AudioEngine::ProfileHelper>& AudioEngine::_audioPathProfileHelperMap =
    *new std::unordered_map<std::string, AudioEngine::ProfileHelper>();
AudioEngine::ProfileHelper* AudioEngine::_defaultProfileHelper = nullptr;
AudioEngineImpl* AudioEngine::_audioEngineImpl = nullptr;
int AudioEngine::_maxInstances = AudioEngine::DEFAULT_MAX_INSTANCES;

namespace {

// Delays and times at or below this count as unset.
constexpr double MIN_DELAY_PRECISION = 0.0001;

} // namespace

bool AudioEngine::lazyInit()
{
    if (_audioEngineImpl)
        return true;
    _audioEngineImpl = new AudioEngineImpl();
    // A failed start leaves the pointer null, so the next play tries to initialize again.
    if (!_audioEngineImpl->init()) {
        _audioEngineImpl->release();
        _audioEngineImpl = nullptr;
        return false;
    }
    return true;
}

// Script handles are dropped first, while the profile addresses passed here still exist. Named
// profiles keep their limits and last play time and lose only their ids; the default profile is
// deleted, so pointers from getDefaultProfile must not be used after this.
void AudioEngine::end()
{
    // Profiles handed to scripts read as destroyed from now on.
    if (_defaultProfileHelper)
        ScriptEngineManager::removeScriptObjectByPointer(&_defaultProfileHelper->profile);
    for (auto& entry : _audioPathProfileHelperMap)
        ScriptEngineManager::removeScriptObjectByPointer(&entry.second.profile);
    if (_audioEngineImpl) {
        _audioEngineImpl->shutdown();
        _audioEngineImpl->release();
    }
    _audioEngineImpl = nullptr;
    delete _defaultProfileHelper;
    _defaultProfileHelper = nullptr;
    // No record may outlive the implementation that played it.
    _audioIDInfoMap.clear();
    _audioPathIDMap.clear();
    for (auto& entry : _audioPathProfileHelperMap)
        entry.second.audioIDs.clear();
}

AudioProfile* AudioEngine::getDefaultProfile()
{
    // Until something makes this helper, plays without a profile run with no profile limits at
    // all. play2d also gets here when it compares a non-null profile with the default one.
    if (!_defaultProfileHelper)
        _defaultProfileHelper = new ProfileHelper();
    return &_defaultProfileHelper->profile;
}

int AudioEngine::play2d(const std::string& filePath, bool loop, float volume, const AudioProfile* profile)
{
    if (!lazyInit())
        return INVALID_AUDIO_ID;
    if (!FileUtils::getInstance()->isFileExist(filePath)) {
        // Named once, where a missing file used to be refused unseen.
        reportSoundFailure(filePath, "file not found");
        return INVALID_AUDIO_ID;
    }

    ProfileHelper* profileHelper;
    // With a null profile the comparison is skipped and _defaultProfileHelper may still be null,
    // hence the null checks on profileHelper below.
    if (!profile || profile == &getDefaultProfile()[0]) {
        profileHelper = _defaultProfileHelper;
    } else {
        // Named profiles are matched by name, not by address: two profile objects with the same
        // name share one id list and one last play time, and the limits of the latest play replace
        // the earlier ones, even if that play is then refused.
        profileHelper = &_audioPathProfileHelperMap[profile->name];
        profileHelper->profile.name = profile->name;
        profileHelper->profile.maxInstances = profile->maxInstances;
        profileHelper->profile.minDelay = profile->minDelay;
    }

    // Counts every recorded instance, including paused ones and ones still decoding.
    if (int(_audioIDInfoMap.size()) >= _maxInstances) {
        log("Fail to play %s cause by limited max instance of AudioEngine", filePath.c_str());
        return INVALID_AUDIO_ID;
    }
    if (profileHelper) {
        if (profileHelper->profile.maxInstances != 0
            && profileHelper->audioIDs.size() >= profileHelper->profile.maxInstances) {
            log("Fail to play %s cause by limited max instance of AudioProfile", filePath.c_str());
            return INVALID_AUDIO_ID;
        }
        // With minDelay 0.5 and a last play at 10.0, a play at 10.3 is refused (0.3 <= 0.5) and
        // one at 10.6 goes through. A lastPlayTime of 0 means the profile has not played yet, so
        // its first play is not held back.
        if (profileHelper->profile.minDelay > MIN_DELAY_PRECISION) {
            double now = utils::gettime();
            if (profileHelper->lastPlayTime > MIN_DELAY_PRECISION
                && now - profileHelper->lastPlayTime <= profileHelper->profile.minDelay) {
                log("Fail to play %s cause by limited minimum delay", filePath.c_str());
                return INVALID_AUDIO_ID;
            }
        }
    }

    if (volume < 0.0f)
        volume = 0.0f;
    else if (volume > 1.0f)
        volume = 1.0f;

    int audioID = _audioEngineImpl->play2d(filePath, loop, volume);
    if (audioID == INVALID_AUDIO_ID)
        return audioID;

    // Tables are filled only after the implementation has accepted the sound, so a refused play
    // leaves no id behind.
    _audioPathIDMap[filePath].push_back(audioID);
    AudioInfo& info = _audioIDInfoMap[audioID];
    info.filePath = filePath;
    info.volume = volume;
    info.loop = loop;
    info.duration = TIME_UNKNOWN;
    // A file decoded already starts inside the implementation's play2d, before
    // this record exists to be marked: left Starting, it could never be paused.
    info.state = _audioEngineImpl->isPlayerReady(audioID) ? AudioInstanceState::Playing : AudioInstanceState::Starting;
    if (profileHelper) {
        // Set only on success: refused attempts do not push the next allowed start further away.
        profileHelper->lastPlayTime = utils::gettime();
        profileHelper->audioIDs.push_back(audioID);
    }
    info.profileHelper = profileHelper;
    return audioID;
}

void AudioEngine::setLoop(int audioID, bool loop)
{
    auto it = _audioIDInfoMap.find(audioID);
    // An unchanged value is not sent on, which saves the OpenAL call.
    if (it == _audioIDInfoMap.end() || it->second.loop == loop)
        return;
    _audioEngineImpl->setLoop(audioID, loop);
    it->second.loop = loop;
}

bool AudioEngine::isLoop(int audioID)
{
    auto it = _audioIDInfoMap.find(audioID);
    if (it != _audioIDInfoMap.end())
        return it->second.loop;
    log("AudioEngine::isLoop-->The audio instance %d is non-existent", audioID);
    return false;
}

void AudioEngine::setVolume(int audioID, float volume)
{
    auto it = _audioIDInfoMap.find(audioID);
    if (it == _audioIDInfoMap.end())
        return;
    if (volume < 0.0f)
        volume = 0.0f;
    else if (volume > 1.0f)
        volume = 1.0f;
    // Compared after clamping, so asking for 1.5 on a sound already at 1.0 does nothing.
    if (it->second.volume != volume) {
        _audioEngineImpl->setVolume(audioID, volume);
        it->second.volume = volume;
    }
}

float AudioEngine::getVolume(int audioID)
{
    auto it = _audioIDInfoMap.find(audioID);
    if (it != _audioIDInfoMap.end())
        return it->second.volume;
    log("AudioEngine::getVolume-->The audio instance %d is non-existent", audioID);
    return 0.0f;
}

void AudioEngine::pause(int audioID)
{
    auto it = _audioIDInfoMap.find(audioID);
    // A sound in Starting is left alone: the request is dropped, not remembered, and the sound
    // will play once decoded.
    if (it != _audioIDInfoMap.end() && it->second.state == AudioInstanceState::Playing) {
        _audioEngineImpl->pause(audioID);
        it->second.state = AudioInstanceState::Paused;
    }
}

void AudioEngine::pauseAll()
{
    for (auto& entry : _audioIDInfoMap) {
        if (entry.second.state == AudioInstanceState::Playing) {
            _audioEngineImpl->pause(entry.first);
            entry.second.state = AudioInstanceState::Paused;
        }
    }
}

void AudioEngine::resume(int audioID)
{
    auto it = _audioIDInfoMap.find(audioID);
    if (it != _audioIDInfoMap.end() && it->second.state == AudioInstanceState::Paused) {
        _audioEngineImpl->resume(audioID);
        it->second.state = AudioInstanceState::Playing;
    }
}

// Makes no difference between sounds paused by pauseAll and those paused one by one; all of them
// go on.
void AudioEngine::resumeAll()
{
    for (auto& entry : _audioIDInfoMap) {
        if (entry.second.state == AudioInstanceState::Paused) {
            _audioEngineImpl->resume(entry.first);
            entry.second.state = AudioInstanceState::Playing;
        }
    }
}

// Ends the sound without running its finish callback, which only finishPlayer in the
// implementation calls.
void AudioEngine::stop(int audioID)
{
    auto it = _audioIDInfoMap.find(audioID);
    if (it == _audioIDInfoMap.end())
        return;
    _audioEngineImpl->stop(audioID);
    remove(audioID);
}

// Forgets the id in the profile, path and record tables, and touches no sound. An unknown id is
// ignored, so it does no harm when a finish callback has already stopped the id that finishPlayer
// removes afterwards. The record goes last because it supplies the path and the profile for the
// other two.
void AudioEngine::remove(int audioID)
{
    auto it = _audioIDInfoMap.find(audioID);
    if (it == _audioIDInfoMap.end())
        return;
    if (it->second.profileHelper)
        it->second.profileHelper->audioIDs.remove(audioID);
    auto path = _audioPathIDMap.find(it->second.filePath);
    if (path != _audioPathIDMap.end())
        path->second.remove(audioID);
    _audioIDInfoMap.erase(it);
}

void AudioEngine::stopAll()
{
    if (!_audioEngineImpl)
        return;
    _audioEngineImpl->stopAll();
    // Path lists and records can be cleared whole, but a profile outlives its sounds, so its ids
    // are taken out one by one.
    for (auto& entry : _audioIDInfoMap)
        if (entry.second.profileHelper)
            entry.second.profileHelper->audioIDs.remove(entry.first);
    _audioPathIDMap.clear();
    _audioIDInfoMap.clear();
}

void AudioEngine::uncache(const std::string& filePath)
{
    auto path = _audioPathIDMap.find(filePath);
    if (path != _audioPathIDMap.end()) {
        // Does the work of stop() inline, because stop() would remove ids from the very list this
        // loop walks.
        for (int audioID : path->second) {
            if (_audioEngineImpl)
                _audioEngineImpl->stop(audioID);
            auto it = _audioIDInfoMap.find(audioID);
            if (it != _audioIDInfoMap.end()) {
                if (it->second.profileHelper)
                    it->second.profileHelper->audioIDs.remove(audioID);
                _audioIDInfoMap.erase(it);
            }
        }
        _audioPathIDMap.erase(path);
    }
    // Called even when no sound of the path is playing, since the decoded data stays cached after
    // its sounds have ended.
    if (_audioEngineImpl)
        _audioEngineImpl->uncache(filePath);
}

void AudioEngine::uncacheAll()
{
    if (!_audioEngineImpl)
        return;
    stopAll();
    _audioEngineImpl->uncacheAll();
}

float AudioEngine::getDuration(int audioID)
{
    auto it = _audioIDInfoMap.find(audioID);
    if (it == _audioIDInfoMap.end() || it->second.state == AudioInstanceState::Starting)
        return TIME_UNKNOWN;
    // The duration is asked for once and then kept in the record; while the answer is
    // TIME_UNKNOWN, the next call asks again.
    if (it->second.duration == TIME_UNKNOWN)
        it->second.duration = _audioEngineImpl->getDuration(audioID);
    return it->second.duration;
}

bool AudioEngine::setCurrentTime(int audioID, float sec)
{
    auto it = _audioIDInfoMap.find(audioID);
    if (it == _audioIDInfoMap.end() || it->second.state == AudioInstanceState::Starting)
        return false;
    return _audioEngineImpl->setCurrentTime(audioID, sec);
}

float AudioEngine::getCurrentTime(int audioID)
{
    auto it = _audioIDInfoMap.find(audioID);
    if (it == _audioIDInfoMap.end() || it->second.state == AudioInstanceState::Starting)
        return 0.0f;
    return _audioEngineImpl->getCurrentTime(audioID);
}

AudioEngine::AudioInstanceState AudioEngine::getState(int audioID)
{
    auto it = _audioIDInfoMap.find(audioID);
    return it == _audioIDInfoMap.end() ? AudioInstanceState::Invalid : it->second.state;
}

void AudioEngine::setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback)
{
    // An unknown id, including one that has already finished, drops the callback without calling
    // it.
    if (_audioIDInfoMap.count(audioID))
        _audioEngineImpl->setFinishCallback(audioID, callback);
}

bool AudioEngine::setMaxAudioInstance(int maxInstances)
{
    // Accepts 1 to 32. Lowering the limit stops nothing; new plays are refused until enough
    // running sounds have ended.
    if (maxInstances > 0 && maxInstances <= DEFAULT_MAX_INSTANCES) {
        _maxInstances = maxInstances;
        return true;
    }
    return false;
}

AudioProfile* AudioEngine::getProfile(int audioID)
{
    auto it = _audioIDInfoMap.find(audioID);
    if (it == _audioIDInfoMap.end() || !it->second.profileHelper)
        return nullptr;
    // Points at the live profile, so a change made through it applies to the next limit check,
    // unless a play with another profile object of that name overwrites it first.
    return &it->second.profileHelper->profile;
}

AudioProfile* AudioEngine::getProfile(const std::string& profileName)
{
    auto it = _audioPathProfileHelperMap.find(profileName);
    return it == _audioPathProfileHelperMap.end() ? nullptr : &it->second.profile;
}

void AudioEngine::setPlaying(int audioID)
{
    auto it = _audioIDInfoMap.find(audioID);
    // Only Starting moves to Playing, so a late report cannot undo a pause.
    if (it != _audioIDInfoMap.end() && it->second.state == AudioInstanceState::Starting)
        it->second.state = AudioInstanceState::Playing;
}

std::string AudioEngine::fileNameOf(int audioID)
{
    auto it = _audioIDInfoMap.find(audioID);
    return it == _audioIDInfoMap.end() ? std::string() : it->second.filePath;
}

} // namespace experimental
} // namespace cc
