#pragma once
// The platform layer under the simple audio engine facade: it drives the
// audio manager for the background music and, through a buffer manager, the
// sound engine for the effects, which all play in source group 0. A
// process-wide object made on first use; main thread.

#include "audio/CDConfig.h"

#include <AL/al.h>

#include <string>

class CDAudioManager;
class CDBufferManager;
class CDSoundEngine;
class CDSoundSource;

namespace SimpleAudio {
namespace platform {

class SimpleAudioEngine : public CDAudioInterruptProtocol {
public:
    static SimpleAudioEngine* sharedEngine();
    // Ends the audio manager and forgets the shared engine; the next
    // sharedEngine starts afresh with a new device.
    static void end();

    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    bool willPlayBackgroundMusic() const;

    ALuint playEffect(const std::string& filePath, bool loop);
    ALuint playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain);
    void stopEffect(ALuint soundId);
    void pauseEffect(ALuint soundId);
    void resumeEffect(ALuint soundId);
    void stopAllEffects();
    void pauseAllEffects();
    void resumeAllEffects();
    void preloadEffect(const std::string& filePath);
    void unloadEffect(const std::string& filePath);
    // A sound source bound to the file in group 0 (autoreleased), or null.
    CDSoundSource* soundSourceForFile(const std::string& filePath);

    float backgroundMusicVolume() const;
    void setBackgroundMusicVolume(float volume);
    float effectsVolume() const;
    void setEffectsVolume(float volume);

    bool mute() const override { return _mute; }
    void setMute(bool muteValue) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabledValue) override;

    CDAudioManager* audioManager() const { return _manager; }
    CDSoundEngine* soundEngine() const { return _soundEngine; }
    CDBufferManager* bufferManager() const { return _bufferManager; }

private:
    SimpleAudioEngine();
    ~SimpleAudioEngine() override;

    CDAudioManager* _manager = nullptr;
    CDSoundEngine* _soundEngine = nullptr;
    CDBufferManager* _bufferManager = nullptr;
    bool _mute = false;
    bool _enabled = true;
};

} // namespace platform
} // namespace SimpleAudio
