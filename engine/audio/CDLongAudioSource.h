#pragma once
// One long sound file (background music above all) played by a file player
// of its own instead of an OpenAL buffer of the sound engine. It keeps the
// volume, loop count, mute and enable state across file changes, tracks
// whether the program paused or stopped it, and tells a delegate when the
// file changes and when playing ends. Main thread.

#include "audio/CDConfig.h"
#include "base/Ref.h"

#include <string>

class CDAudioFilePlayer;
class CDLongAudioSource;

class CDLongAudioSourceDelegate {
public:
    virtual ~CDLongAudioSourceDelegate() = default;
    virtual void cdAudioSourceDidFinishPlaying(CDLongAudioSource*) {}
    virtual void cdAudioSourceFileDidChange(CDLongAudioSource*) {}
};

enum {
    kLAS_Init = 0,
    kLAS_Loaded = 1,
};

class CDLongAudioSource : public cc::Ref, public CDAudioInterruptProtocol {
public:
    CDLongAudioSource();
    ~CDLongAudioSource() override;

    // Loads a file; the file already loaded goes back to its start, paused.
    void load(const std::string& filePath);
    void play();
    void stop();
    void pause();
    void rewind();
    void resume();
    bool isPlaying() const;

    float volume() const { return _volume; }
    void setVolume(float volume);
    int numberOfLoops() const { return _numberOfLoops; }
    void setNumberOfLoops(int numberOfLoops);
    CDLongAudioSourceDelegate* delegate() const { return _delegate; }
    void setDelegate(CDLongAudioSourceDelegate* delegate) { _delegate = delegate; } // not retained
    bool backgroundMusic() const { return _backgroundMusic; }
    void setBackgroundMusic(bool value) { _backgroundMusic = value; }
    bool paused() const { return _paused; }
    bool stopped() const { return _stopped; }
    int state() const { return _state; }
    CDAudioFilePlayer* audioSourcePlayer() const { return _player; }
    const std::string& audioSourceFilePath() const { return _filePath; }

    // Set when the application resigns while the source plays.
    bool systemPaused = false;
    double systemPauseLocation = 0.0;

    bool mute() const override { return _mute; }
    void setMute(bool muteValue) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabledValue) override;

    // Player reports.
    void audioPlayerDidFinishPlaying(bool successfully);
    void audioPlayerEndInterruption();

private:
    CDAudioFilePlayer* _player = nullptr;
    std::string _filePath;
    int _numberOfLoops = 0;
    float _volume = 1.0f;
    CDLongAudioSourceDelegate* _delegate = nullptr;
    bool _mute = false;
    bool _enabled = true;
    bool _backgroundMusic = false;
    bool _paused = false;
    bool _stopped = false;
    int _state = kLAS_Init;
};
