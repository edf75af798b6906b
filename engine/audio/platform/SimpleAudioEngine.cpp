/*
 * Sends music calls to the audio manager, and effect calls first to the buffer manager, which
 * turns a path into a sound id, and then to the sound engine, which plays it. The shared object is
 * built on first use around the CDAudioManager singleton and ends that singleton when destroyed.
 * Pointers taken from it must be fetched again after end().
 */
#include "audio/platform/SimpleAudioEngine.h"

#include "audio/CDAudioManager.h"
#include "audio/CDSoundEngine.h"
#include "audio/CDSoundSource.h"

#include <mutex>

namespace SimpleAudio {
namespace platform {

namespace {

std::mutex s_mutex;
SimpleAudioEngine* s_sharedEngine = nullptr;

} // namespace

SimpleAudioEngine* SimpleAudioEngine::sharedEngine()
{
    // The constructor runs with this lock held, and the mutex is not recursive, so nothing it
    // calls may come back to sharedEngine() or end().
    std::lock_guard<std::mutex> lock(s_mutex);
    if (!s_sharedEngine)
        s_sharedEngine = new SimpleAudioEngine();
    return s_sharedEngine;
}

void SimpleAudioEngine::end()
{
    SimpleAudioEngine* engine;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        engine = s_sharedEngine;
        s_sharedEngine = nullptr;
    }
    // Deleted after the lock is dropped, so teardown code that takes s_mutex cannot deadlock.
    // Without an engine this does nothing.
    delete engine;
}

SimpleAudioEngine::SimpleAudioEngine()
{
    _manager = CDAudioManager::sharedManager();
    _soundEngine = _manager->soundEngine();
    // The only one of the three objects created here, so the destructor releases it; the manager
    // and sound engine are borrowed.
    _bufferManager = new CDBufferManager(_soundEngine);
}

SimpleAudioEngine::~SimpleAudioEngine()
{
    // The buffer manager does not hold the engine; it goes first.
    _bufferManager->release();
    _bufferManager = nullptr;
    _soundEngine = nullptr;
    _manager = nullptr;
    // Comes last, once the buffer manager is released and the borrowed pointers are cleared.
    CDAudioManager::end();
}

void SimpleAudioEngine::preloadBackgroundMusic(const std::string& filePath)
{
    _manager->preloadBackgroundMusic(filePath);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath)
{
    // Without a loop argument the music loops, whereas the facade's default is not to loop.
    _manager->playBackgroundMusic(filePath, true);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath, bool loop)
{
    _manager->playBackgroundMusic(filePath, loop);
}

void SimpleAudioEngine::stopBackgroundMusic()
{
    _manager->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic()
{
    _manager->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic()
{
    _manager->resumeBackgroundMusic();
}

void SimpleAudioEngine::rewindBackgroundMusic()
{
    _manager->rewindBackgroundMusic();
}

bool SimpleAudioEngine::isBackgroundMusicPlaying() const
{
    return _manager->isBackgroundMusicPlaying();
}

bool SimpleAudioEngine::willPlayBackgroundMusic() const
{
    return _manager->willPlayBackgroundMusic();
}

ALuint SimpleAudioEngine::playEffect(const std::string& filePath, bool loop)
{
    return playEffect(filePath, loop, 1.0f, 0.0f, 1.0f);
}

ALuint SimpleAudioEngine::playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain)
{
    // This id names the loaded sound. The caller gets a different value, the one from playSound,
    // which stopEffect, pauseEffect and resumeEffect pass back to the sound engine.
    int soundId = _bufferManager->bufferForFile(filePath, true);
    if (soundId == -1)
        return kCDSoundMuted;
    return _soundEngine->playSound(soundId, 0, pitch, pan, gain, loop);
}

void SimpleAudioEngine::stopEffect(ALuint soundId)
{
    _soundEngine->stopSound(soundId);
}

void SimpleAudioEngine::pauseEffect(ALuint soundId)
{
    _soundEngine->pauseSound(soundId);
}

void SimpleAudioEngine::resumeEffect(ALuint soundId)
{
    _soundEngine->resumeSound(soundId);
}

void SimpleAudioEngine::stopAllEffects()
{
    _soundEngine->stopAllSounds();
}

void SimpleAudioEngine::pauseAllEffects()
{
    _soundEngine->pauseAllSounds();
}

void SimpleAudioEngine::resumeAllEffects()
{
    _soundEngine->resumeAllSounds();
}

void SimpleAudioEngine::preloadEffect(const std::string& filePath)
{
    // The id is dropped, so a failed load is not reported to the caller. playEffect makes the same
    // call, so preloading is optional.
    _bufferManager->bufferForFile(filePath, true);
}

void SimpleAudioEngine::unloadEffect(const std::string& filePath)
{
    _bufferManager->releaseBufferForFile(filePath);
}

CDSoundSource* SimpleAudioEngine::soundSourceForFile(const std::string& filePath)
{
    // Same lookup and group as playEffect, but the caller gets a source object to control, and -1
    // becomes null.
    int soundId = _bufferManager->bufferForFile(filePath, true);
    if (soundId == -1)
        return nullptr;
    return _soundEngine->soundSourceForSound(soundId, 0);
}

float SimpleAudioEngine::backgroundMusicVolume() const
{
    return _manager->backgroundMusic()->volume();
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume)
{
    _manager->backgroundMusic()->setVolume(volume);
}

float SimpleAudioEngine::effectsVolume() const
{
    // The effects volume lives in the sound engine as its master gain, apart from the gain given
    // to each playEffect.
    return _soundEngine->masterGain();
}

void SimpleAudioEngine::setEffectsVolume(float volume)
{
    _soundEngine->setMasterGain(volume);
}

void SimpleAudioEngine::setMute(bool muteValue)
{
    // Compares with this object's own flag, not the manager's: after a mute made directly on the
    // manager, setMute(false) here is not forwarded if _mute is already false.
    if (muteValue == _mute)
        return;
    _mute = muteValue;
    _manager->setMute(muteValue);
}

void SimpleAudioEngine::setEnabled(bool enabledValue)
{
    // Same rule as setMute: only a change of this object's own flag reaches the manager.
    if (enabledValue == _enabled)
        return;
    _enabled = enabledValue;
    _manager->setEnabled(enabledValue);
}

} // namespace platform
} // namespace SimpleAudio
