#pragma once
// The interface through which the game plays sound: one background music
// track at a time and any number of short sound effects, addressed by file
// name. File names are resolved through the file lookup and every call is
// handed to the platform layer. A process-wide object; main thread.

namespace SimpleAudio {

class SimpleAudioEngine {
public:
    // The instance, made on first call (null when it cannot be allocated; a
    // later call tries again).
    static SimpleAudioEngine* getInstance();
    // Destroys the instance and ends the platform layer (device and all).
    static void end();

    virtual ~SimpleAudioEngine();

    virtual void preloadBackgroundMusic(const char* filePath);
    virtual void playBackgroundMusic(const char* filePath, bool loop = false);
    // The flag has no effect.
    virtual void stopBackgroundMusic(bool releaseData = false);
    virtual void pauseBackgroundMusic();
    virtual void resumeBackgroundMusic();
    virtual void rewindBackgroundMusic();
    virtual bool willPlayBackgroundMusic();
    virtual bool isBackgroundMusicPlaying();
    virtual float getBackgroundMusicVolume();
    // Clamped to 0..1 (NaN gives 0).
    virtual void setBackgroundMusicVolume(float volume);
    virtual float getEffectsVolume();
    virtual void setEffectsVolume(float volume);
    // The effect's sound id, or kCDSoundMuted / kCDNoSource.
    virtual unsigned int playEffect(const char* filePath, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
        float gain = 1.0f);
    virtual void pauseEffect(unsigned int soundId);
    virtual void pauseAllEffects();
    virtual void resumeEffect(unsigned int soundId);
    virtual void resumeAllEffects();
    virtual void stopEffect(unsigned int soundId);
    virtual void stopAllEffects();
    virtual void preloadEffect(const char* filePath);
    virtual void unloadEffect(const char* filePath);

protected:
    SimpleAudioEngine() = default;
};

} // namespace SimpleAudio
