#pragma once
// The frame clock of the engine on this host: a display link that ticks the
// director's main loop once every `interval` refreshes of a 60 Hz display.
// One process-wide instance, created on first use. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>

namespace cc {

class DirectorCaller {
public:
    // Monotonic time in seconds and a sleep of the given seconds. Tests
    // install their own to step the loop without waiting.
    using Clock = std::function<double()>;
    using Sleeper = std::function<void(double seconds)>;

    // The refresh rate the frame interval counts in.
    static constexpr double REFRESH_RATE = 60.0;

    static DirectorCaller* getInstance();
    // Stops and deletes the shared instance (the GL view's end calls it); a
    // later getInstance makes a fresh one. Safe from inside a tick: the
    // instance then goes away once the tick returns.
    static void destroy();
    // The shared instance without creating it.
    static DirectorCaller* peekInstance();

    // (Re)starts ticking with the current interval; ticking twice in a row
    // leaves one link.
    void startMainLoop();
    // Stops ticking; harmless when already stopped.
    void stopMainLoop();
    // interval = seconds x 60, truncated (1/60 gives 1, 1/30 gives 2, 0.25
    // gives 15), then restarts ticking at once.
    void setAnimationInterval(double seconds);

    int getInterval() const { return _interval; }
    void setInterval(int interval) { _interval = interval; }
    // True while the display link exists.
    bool isTicking() const { return _linkActive; }
    // How many times the link has been (re)created; tests check that a
    // restart replaces the link.
    unsigned int getLinkGeneration() const { return _linkGeneration; }

    // One tick: makes the GL view's context current and runs one pass of
    // the director's main loop.
    void doCaller();

    // The host's run loop: while the link ticks, pumps window events, then
    // ticks once per frame interval. Returns after `maxFrames` ticks (0: no
    // limit), when the link stops, when the driver is destroyed or when a
    // quit is requested. Returns the number of ticks.
    unsigned int run(unsigned int maxFrames = 0);
    // Ends run() after the current pass (window closed, signal).
    void requestQuit() { _quitRequested = true; }
    bool isQuitRequested() const { return _quitRequested; }

    // Fixed-delta mode (seconds > 0): the director's clock becomes a virtual
    // one that advances by exactly `seconds` (in whole microseconds) before
    // each tick, and run() ticks back to back without sleeping. 0 goes back
    // to the wall clock and real-time pacing.
    void setFixedDelta(double seconds);
    double getFixedDelta() const { return _fixedDelta; }

    void setClock(Clock clock);
    void setSleeper(Sleeper sleeper);
    // Called once per pass of run() before the tick: window events. By
    // default the director's GL view polls its events.
    void setEventPump(std::function<void()> pump) { _eventPump = std::move(pump); }
    // Called before each tick with the number of ticks run so far: scripted
    // input plays back through it.
    void setBeforeTick(std::function<void(unsigned int tick)> hook) { _beforeTick = std::move(hook); }

    // Seconds between two ticks for the current interval (an interval below
    // 1 ticks on every refresh).
    double tickPeriod() const;

private:
    DirectorCaller();
    ~DirectorCaller() = default;
    DirectorCaller(const DirectorCaller&) = delete;
    DirectorCaller& operator=(const DirectorCaller&) = delete;

    int _interval = 1;
    bool _linkActive = false;
    unsigned int _linkGeneration = 0;
    bool _quitRequested = false;
    bool _inTick = false;
    bool _inRun = false;
    bool _orphaned = false;
    unsigned int _ticks = 0;
    double _fixedDelta = 0;
    int64_t _fixedDeltaMicros = 0;
    // Shared with the clock handed to the director, which may outlive us.
    std::shared_ptr<int64_t> _virtualMicros;
    Clock _clock;
    Sleeper _sleeper;
    std::function<void()> _eventPump;
    std::function<void(unsigned int)> _beforeTick;
};

} // namespace cc
