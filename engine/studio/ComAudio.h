#pragma once
// The sound component of scene objects: a thin front over the process-wide
// simple audio engine that remembers one sound file and a loop flag. Every
// call that touches sound asks SimpleAudioEngine::getInstance at the time of
// the call, so the component holds no engine state of its own: removing any
// audio component from its node silences every sound of the process.

#include "2d/Component.h"
#include "studio/SerializeData.h"

#include <string>

namespace ccs {

class ComAudio : public cc::Component {
public:
    ComAudio();
    ~ComAudio() override;

    // A new component ("CCComAudio", no file, not looping), autoreleased.
    static ComAudio* create();
    // The object factory's maker, registered under "ComAudio".
    static cc::Ref* createInstance();
    // Ends the audio engine; the next call makes a new one.
    static void end();

    bool init() override;
    void onEnter() override;
    // Stops the music (releasing its data) and every effect.
    void onExit() override;
    // Reads a scene component description (a SerializeData*); see ComAudio.cpp.
    bool serialize(void* r) override;
    bool isEnabled() const override;
    void setEnabled(bool b) override;

    // Preloads the file as music; the component's file becomes it and the
    // loop flag false.
    void preloadBackgroundMusic(const char* pszFilePath);
    // Plays the component's file with the component's loop flag.
    void playBackgroundMusic();
    // Plays the given file; the component keeps its own file and flag.
    void playBackgroundMusic(const char* pszFilePath);
    void playBackgroundMusic(const char* pszFilePath, bool bLoop);
    void stopBackgroundMusic();
    void stopBackgroundMusic(bool bReleaseData);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool willPlayBackgroundMusic();
    bool isBackgroundMusicPlaying();
    float getBackgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);
    float getEffectsVolume();
    void setEffectsVolume(float volume);

    // Effects play with pitch 1, pan 0 and gain 1; each returns the sound id.
    unsigned int playEffect();
    unsigned int playEffect(const char* pszFilePath);
    unsigned int playEffect(const char* pszFilePath, bool bLoop);
    void pauseEffect(unsigned int nSoundId);
    void pauseAllEffects();
    void resumeEffect(unsigned int nSoundId);
    void resumeAllEffects();
    void stopEffect(unsigned int nSoundId);
    void stopAllEffects();
    // Preloads the file as an effect; the component's file becomes it and
    // the loop flag false.
    void preloadEffect(const char* pszFilePath);
    void unloadEffect(const char* pszFilePath);

    // A null text clears the file.
    void setFile(const char* pszFilePath);
    const char* getFile() const { return _filePath.c_str(); }
    void setLoop(bool bLoop) { _loop = bLoop; }
    bool isLoop() const { return _loop; }

private:
    std::string _filePath;
    bool _loop = false;
};

} // namespace ccs
