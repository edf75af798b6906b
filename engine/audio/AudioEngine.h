#pragma once
// The audio engine: plays any number of sound files at once, each play
// returning an audio id through which the caller controls that instance
// (volume, loop, pause, position) and learns of its end through a finish
// callback. It limits how many instances play at once, overall and per
// profile (a named policy with its own instance limit and minimum delay
// between starts). The OpenAL work is done by AudioEngineImpl, made on first
// use. Main thread.

#include <functional>
#include <list>
#include <string>
#include <unordered_map>

namespace cc {
namespace experimental {

class AudioEngineImpl;

class AudioProfile {
public:
    std::string name;
    // 0: no limit.
    unsigned int maxInstances = 0;
    // Seconds; 0: none.
    double minDelay = 0.0;
};

class AudioEngine {
public:
    // Starting: accepted, the file is decoding; Invalid: no such id.
    enum class AudioInstanceState {
        Invalid = -1,
        Starting = 0,
        Playing = 1,
        Paused = 2,
    };

    static const int INVALID_AUDIO_ID;   // -1
    static const float TIME_UNKNOWN;     // -1.0
    static const int DEFAULT_MAX_INSTANCES = 32;

    static bool lazyInit();
    // Destroys the implementation (and with it every sound) and empties
    // the tables.
    static void end();

    static AudioProfile* getDefaultProfile();
    static int play2d(const std::string& filePath, bool loop = false, float volume = 1.0f,
        const AudioProfile* profile = nullptr);
    static void setLoop(int audioID, bool loop);
    static bool isLoop(int audioID);
    static void setVolume(int audioID, float volume);
    static float getVolume(int audioID);
    static void pause(int audioID);
    static void pauseAll();
    static void resume(int audioID);
    static void resumeAll();
    static void stop(int audioID);
    static void stopAll();
    static bool setCurrentTime(int audioID, float sec);
    static float getCurrentTime(int audioID);
    static float getDuration(int audioID);
    static AudioInstanceState getState(int audioID);
    static void setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback);
    static int getMaxAudioInstance() { return _maxInstances; }
    static bool setMaxAudioInstance(int maxInstances);
    static void uncache(const std::string& filePath);
    static void uncacheAll();
    static AudioProfile* getProfile(int audioID);
    static AudioProfile* getProfile(const std::string& profileName);

    // For the implementation: the instance has started; the file name
    // recorded for an id; forget an id.
    static void setPlaying(int audioID);
    static std::string fileNameOf(int audioID);
    static void remove(int audioID);
    // The implementation, or null (tests).
    static AudioEngineImpl* implementation() { return _audioEngineImpl; }

private:
    struct ProfileHelper {
        AudioProfile profile;
        std::list<int> audioIDs;
        double lastPlayTime = 0.0;
    };
    struct AudioInfo {
        std::string filePath;
        ProfileHelper* profileHelper = nullptr;
        float volume = 1.0f;
        bool loop = false;
        float duration = -1.0f;
        AudioInstanceState state = AudioInstanceState::Starting;
    };

    // Never destroyed: the application ends the engine from its own static
    // destructor, which may run after this file's statics are gone.
    static std::unordered_map<int, AudioInfo>& _audioIDInfoMap;
    static std::unordered_map<std::string, std::list<int>>& _audioPathIDMap;
    static std::unordered_map<std::string, ProfileHelper>& _audioPathProfileHelperMap;
    static ProfileHelper* _defaultProfileHelper;
    static AudioEngineImpl* _audioEngineImpl;
    static int _maxInstances;
};

} // namespace experimental
} // namespace cc
