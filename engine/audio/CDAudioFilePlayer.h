#pragma once
// The player behind a long audio source: it opens one file by path, decodes
// it into an OpenAL buffer of its own and plays it on a source of its own,
// outside the sound engine's pool. It pauses, stops keeping its position,
// goes back to the start, takes a volume and a loop count (0 once, -1
// without end, n > 0 n more times) and reports the end of the file. While it
// plays it is checked once a frame by the director's scheduler, which counts
// the loops and sends the end report on the main thread. Main thread.

#include "base/Ref.h"

#include <AL/al.h>

#include <functional>
#include <string>

namespace cc {
class Scheduler;
}

class CDAudioFilePlayer {
public:
    using FinishHandler = std::function<void()>;

    // Null, with a log line, when the file cannot be decoded.
    static CDAudioFilePlayer* createWithFile(const std::string& path);
    ~CDAudioFilePlayer();
    CDAudioFilePlayer(const CDAudioFilePlayer&) = delete;
    CDAudioFilePlayer& operator=(const CDAudioFilePlayer&) = delete;

    bool prepareToPlay() { return true; }
    bool play();
    void pause();
    // Stops, keeping the position.
    void stop();
    bool isPlaying() const;
    double currentTime() const;
    // Moves the position; a player that does not play stays silent.
    void setCurrentTime(double seconds);
    double duration() const { return _duration; }
    float volume() const { return _volume; }
    void setVolume(float volume);
    int numberOfLoops() const { return _numberOfLoops; }
    void setNumberOfLoops(int loops);
    const std::string& path() const { return _path; }
    // Called on the main thread when the file ends by itself.
    void setFinishHandler(FinishHandler handler) { _onFinish = std::move(handler); }

    // The per-frame check: loop counting and the end report.
    void update(float dt);

private:
    CDAudioFilePlayer() = default;
    void watch(bool on);
    void applyLooping();

    std::string _path;
    ALuint _source = 0;
    ALuint _buffer = 0;
    double _duration = 0;
    int _frames = 0;
    float _volume = 1.0f;
    int _numberOfLoops = 0;
    int _loopsLeft = 0;
    ALint _lastOffset = 0;
    bool _active = false; // started by play and not yet ended or stopped
    cc::Scheduler* _scheduler = nullptr; // retained while watching
    FinishHandler _onFinish;
};
