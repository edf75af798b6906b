#pragma once
// The owner of the older audio interface: it creates the sound engine and
// two long audio sources (channel 0 for background music, channel 1 for a
// second long sound), chooses the audio-session category from an audio mode,
// plays the background music, and keeps sound working across resign/become
// active and audio-session interruptions. The buffer manager maps file paths
// to the engine's sound ids. Main thread, except the asynchronous start.
//
// The audio session is the phone's; on Linux a small stand-in answers: other
// audio never plays (unless a test says so), category changes and activation
// succeed, and interruptions never begin by themselves.

#include "audio/CDConfig.h"
#include "audio/CDLongAudioSource.h"
#include "base/Ref.h"

#include <map>
#include <string>
#include <vector>

class CDSoundEngine;

enum tAudioManagerMode {
    kAMM_FxOnly = 0,
    kAMM_FxPlusMusic = 1,
    kAMM_FxPlusMusicIfNoOtherAudio = 2,
    kAMM_MediaPlayback = 3,
    kAMM_PlayAndRecord = 4,
};
// The names the mode table uses.
constexpr int kCDModeEffectsOnly = kAMM_FxOnly;
constexpr int kCDModeEffectsPlusMusic = kAMM_FxPlusMusic;
constexpr int kCDModeEffectsPlusMusicUnlessOtherAudio = kAMM_FxPlusMusicIfNoOtherAudio;
constexpr int kCDModeMediaPlayback = kAMM_MediaPlayback;
constexpr int kCDModePlayAndRecord = kAMM_PlayAndRecord;

enum tAudioManagerState {
    kAMStateUninitialised = 0,
    kAMStateInitialising = 1,
    kAMStateInitialised = 2,
};
constexpr int kCDManagerUninitialised = kAMStateUninitialised;
constexpr int kCDManagerInitialising = kAMStateInitialising;
constexpr int kCDManagerInitialised = kAMStateInitialised;

enum tAudioManagerResignBehavior {
    kAMRBDoNothing = 0,
    kAMRBStopPlay = 1,
    kAMRBStop = 2,
};
constexpr int kCDResignDoNothing = kAMRBDoNothing;
constexpr int kCDResignStopAndResume = kAMRBStopPlay;
constexpr int kCDResignStop = kAMRBStop;

enum tAudioSourceChannel {
    kASC_Left = 0,
    kASC_Right = 1,
};

// The platform's audio session, as Linux has none.
class CDAudioSession {
public:
    static const char* const kCategoryAmbient;
    static const char* const kCategorySoloAmbient;
    static const char* const kCategoryPlayback;
    static const char* const kCategoryPlayAndRecord;

    static bool isOtherAudioPlaying();
    static bool setCategory(const std::string& category);
    static const std::string& category();
    static bool setActive(bool active);
    static bool isActive();
    // Test hook: what isOtherAudioPlaying answers (false by default).
    static void setOtherAudioPlaying(bool playing);
};

class CDAudioManager : public cc::Ref, public CDAudioInterruptProtocol, public CDLongAudioSourceDelegate {
public:
    // Application notifications observed with setResignBehavior(.., true).
    static const char* const kWillResignActive;  // "UIApplicationWillResignActiveNotification"
    static const char* const kDidBecomeActive;   // "UIApplicationDidBecomeActiveNotification"
    static const char* const kWillTerminate;     // "UIApplicationWillTerminateNotification"

    // The manager, created on first call in the configured mode (2 when
    // none was configured). Any thread.
    static CDAudioManager* sharedManager();
    // The manager when one exists, without creating it.
    static CDAudioManager* sharedManagerIfExists();
    static int sharedManagerState();
    static void configure(int mode);
    // Creates the manager on a thread of its own; kCDN_AudioManagerInitialised
    // is posted there.
    static void initAsynchronously(int mode);
    // Releases the shared manager and returns to the uninitialised state;
    // the next sharedManager makes a new one.
    static void end();

    explicit CDAudioManager(int mode);
    ~CDAudioManager() override;

    void setMode(int mode);
    int mode() const { return _mode; }
    bool isOtherAudioPlaying() const;
    bool isDeviceMuted() const;
    bool audioSessionSetActive(bool active);
    bool audioSessionSetCategory(const std::string& category);

    CDSoundEngine* soundEngine() const { return _soundEngine; }
    CDLongAudioSource* backgroundMusic() const { return _backgroundMusic; }
    bool willPlayBackgroundMusic() const { return _willPlayBackgroundMusic; }

    CDLongAudioSource* audioSourceForChannel(int channel) const;
    CDLongAudioSource* audioSourceLoad(const std::string& filePath, int channel);

    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying() const;

    bool mute() const override { return _mute; }
    void setMute(bool muteValue) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabledValue) override;

    // Called (no argument) when the background music ends by itself.
    void setBackgroundMusicCompletionListener(std::function<void()> listener);
    void cdAudioSourceDidFinishPlaying(CDLongAudioSource* audioSource) override;

    void setResignBehavior(int resignBehavior, bool autoHandle);
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationWillTerminate();

    void beginInterruption() { audioSessionInterrupted(); }
    void endInterruption() { audioSessionResumed(); }
    void audioSessionInterrupted();
    void audioSessionResumed();
    void badAlContextHandler();

private:
    CDSoundEngine* _soundEngine = nullptr;
    std::vector<CDLongAudioSource*> _audioSourceChannels;
    CDLongAudioSource* _backgroundMusic = nullptr;
    std::string _audioSessionCategory;
    int _mode = kAMM_FxPlusMusicIfNoOtherAudio;
    std::function<void()> _backgroundMusicCompletionListener;
    bool _willPlayBackgroundMusic = false;
    bool _mute = false;
    bool _resigned = false;
    bool _interrupted = false;
    bool _audioSessionActive = false;
    bool _enabled = true;
    bool _isObservingAppEvents = false;
    int _resignBehavior = kAMRBDoNothing;
};

// Maps file paths to sound ids of the engine, loading on first use and
// reusing freed ids.
class CDBufferManager : public cc::Ref {
public:
    explicit CDBufferManager(CDSoundEngine* theSoundEngine); // not retained
    // The sound id of the file, or -1 (not loaded and not created, or the
    // file failed to decode).
    int bufferForFile(const std::string& filePath, bool create);
    void releaseBufferForFile(const std::string& filePath);

private:
    CDSoundEngine* _soundEngine;
    std::map<std::string, int> _loadedBuffers;
    std::vector<int> _freedBuffers;
    int _nextBufferId = 0;
};
