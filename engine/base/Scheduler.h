#pragma once
// The frame clock's dispatcher: per-frame callbacks ordered by priority,
// interval timers grouped by target, script timers and the queue of functions
// that other threads hand to the main thread. Callbacks may add and remove
// schedules while the scheduler runs them.

#include "base/Ref.h"
#include "base/ScriptSupport.h"
#include "base/Vector.h"

#include <atomic>
#include <climits>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace cc {

class Scheduler;

// A member function of a Ref taking the time in seconds.
typedef void (Ref::*SEL_SCHEDULE)(float);
#define CC_SCHEDULE_SELECTOR(_SELECTOR) static_cast<cc::SEL_SCHEDULE>(&_SELECTOR)

// A per-frame callback taking the frame's (scaled) delta time.
typedef std::function<void(float)> ccSchedulerFunc;

// A timer with this repeat count never cancels itself.
constexpr unsigned int REPEAT_FOREVER = 4294967294U;

// Interval timer: fires trigger() every interval seconds (after an optional
// delay) repeat + 1 times, or for ever.
class Timer : public Ref {
public:
    ~Timer() override = default;

    // Runs the timer's action with the time accumulated since the last firing.
    virtual void trigger() = 0;
    // Called once the timer has fired as often as asked.
    virtual void cancel() = 0;

    void setupTimerWithInterval(float seconds, unsigned int repeat, float delay);
    // Advances the timer. The first call after set-up only starts it.
    void update(float dt);

    float getInterval() const { return _interval; }
    void setInterval(float interval) { _interval = interval; }

    float getElapsed() const { return _elapsed; }
    unsigned int getTimesExecuted() const { return _timesExecuted; }
    unsigned int getRepeat() const { return _repeat; }
    float getDelay() const { return _delay; }
    bool isRunForever() const { return _runForever; }

protected:
    Timer() = default;

    Scheduler* _scheduler = nullptr; // not retained
    float _elapsed = -1.0f;          // -1: not started
    bool _runForever = false;
    bool _useDelay = false;
    unsigned int _timesExecuted = 0;
    unsigned int _repeat = 0;
    float _delay = 0.0f;
    float _interval = 0.0f;
};

// A timer that calls a member function of its target.
class TimerTargetSelector : public Timer {
public:
    TimerTargetSelector() = default;

    bool initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target, float seconds,
        unsigned int repeat, float delay);

    SEL_SCHEDULE getSelector() const { return _selector; }
    Ref* getTarget() const { return _target; }

    void trigger() override;
    // Asks the scheduler to unschedule (selector, target).
    void cancel() override;

protected:
    Ref* _target = nullptr; // not retained
    SEL_SCHEDULE _selector = nullptr;
};

// A timer that calls a script function through the script engine.
class TimerScriptHandler : public Timer {
public:
    TimerScriptHandler() = default;

    bool initWithScriptHandler(int handler, float seconds);
    int getScriptHandler() const { return _scriptHandler; }

    // Sends a schedule script event with the handler and the elapsed time.
    void trigger() override;
    void cancel() override { }

private:
    int _scriptHandler = 0;
};

// A script timer registered from Lua: the handler, its timer and the flags the
// scheduler's script pass reads.
class SchedulerScriptHandlerEntry : public ScriptHandlerEntry {
public:
    // Entry ids count from 1, separately from other script handler entries.
    static SchedulerScriptHandlerEntry* create(int handler, float interval, bool paused);
    // Releases the timer; the base then frees the script handler.
    ~SchedulerScriptHandlerEntry() override;

    TimerScriptHandler* getTimer() const { return _timer; }
    bool isPaused() const { return _paused; }
    void markedForDeletion() { _markedForDeletion = true; }
    bool isMarkedForDeletion() const { return _markedForDeletion; }

private:
    explicit SchedulerScriptHandlerEntry(int handler);
    bool init(float interval, bool paused);

    TimerScriptHandler* _timer = nullptr; // owned
    bool _paused = false;
    bool _markedForDeletion = false;
};

class Scheduler : public Ref {
public:
    // Runs before every other per-frame callback (the action manager's).
    static const int PRIORITY_SYSTEM = INT_MIN;
    // Smallest priority a user callback should take.
    static const int PRIORITY_NON_SYSTEM_MIN = PRIORITY_SYSTEM + 1;

    Scheduler();
    ~Scheduler() override;

    float getTimeScale() const { return _timeScale; }
    // Every delta handed on is multiplied by it; 0 freezes the game.
    void setTimeScale(float timeScale) { _timeScale = timeScale; }

    // One frame: per-frame callbacks, timers, script timers, then the
    // main-thread queue.
    void update(float dt);

    // Interval timers. Re-scheduling a selector that the target already has
    // only changes its interval.
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat, float delay,
        bool paused);
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused);
    void unschedule(SEL_SCHEDULE selector, Ref* target);

    // Per-frame callback; one per target. Negative priorities run first, then
    // priority 0 in scheduling order, then positive priorities.
    void schedulePerFrame(const ccSchedulerFunc& callback, void* target, int priority, bool paused);
    // Per-frame callback that calls target->update(dt). An object target
    // that died earlier in the step (it waits for the step's end to be
    // destroyed) is not updated.
    template <class T>
    void scheduleUpdate(T* target, int priority, bool paused)
    {
        if constexpr (std::is_base_of_v<Ref, T>)
            schedulePerFrame(
                [target](float dt) {
                    if (target->getReferenceCount() > 0)
                        target->update(dt);
                },
                target, priority, paused);
        else
            schedulePerFrame([target](float dt) { target->update(dt); }, target, priority, paused);
    }
    void unscheduleUpdate(void* target);

    // Removes every timer and the per-frame callback of the target.
    void unscheduleAllForTarget(void* target);
    // Removes everything, the action manager's per-frame callback included.
    void unscheduleAll();
    void unscheduleAllWithMinPriority(int minPriority);

    // Whether one of the target's timers carries that key. No timer kind of
    // the engine carries a key, so the answer is false.
    bool isScheduled(const std::string& key, void* target);
    // Whether the target has a timer for that selector.
    bool isScheduled(SEL_SCHEDULE selector, Ref* target);

    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target);

    // Script timers: returns the entry id (the first is 1). Unscheduling only
    // marks the entry; the next update erases it.
    unsigned int scheduleScriptFunc(unsigned int handler, float interval, bool paused);
    void unscheduleScriptEntry(unsigned int scheduleScriptEntryID);

    // Any thread: the function runs on the main thread at the end of the next
    // update, after the script timers, in the order queued.
    void performFunctionInMainThread(const std::function<void()>& function);

private:
    struct ListEntry {
        ccSchedulerFunc callback;
        void* target;
        int priority;
        bool paused;
        bool markedForDeletion;
    };
    using UpdateList = std::list<ListEntry>;
    struct HashUpdateEntry {
        UpdateList* list;
        UpdateList::iterator entry;
    };
    struct HashTimerEntry {
        std::vector<Timer*> timers; // each holds one reference
        void* target = nullptr;
        int timerIndex = 0;
        Timer* currentTimer = nullptr;
        bool currentTimerSalvaged = false;
        bool paused = false;
    };
    using TimerTable = std::list<HashTimerEntry>;

    void priorityIn(UpdateList& list, const ccSchedulerFunc& callback, void* target, int priority, bool paused);
    void appendIn(UpdateList& list, const ccSchedulerFunc& callback, void* target, bool paused);
    void removeUpdateFromHash(UpdateList::iterator entry, UpdateList* list);
    TimerTable::iterator findTimerEntry(void* target);
    void removeTimerEntry(TimerTable::iterator entry);
    // Removes the timer at the index from the entry, keeping the timer being
    // run alive until its update returns.
    void removeTimerAt(HashTimerEntry& entry, size_t index);

    float _timeScale = 1.0f;

    UpdateList _updatesNegList; // priority < 0, ascending
    UpdateList _updates0List;   // priority 0, in scheduling order
    UpdateList _updatesPosList; // priority > 0, ascending
    std::unordered_map<void*, HashUpdateEntry> _hashForUpdates;

    // Insertion-ordered table of targets with timers.
    TimerTable _timerTargets;
    std::unordered_map<void*, TimerTable::iterator> _hashForTimers;
    HashTimerEntry* _currentTarget = nullptr;
    bool _currentTargetSalvaged = false;
    bool _updateHashLocked = false;

    Vector<SchedulerScriptHandlerEntry*> _scriptHandlerEntries;

    std::vector<std::function<void()>> _functionsToPerform;
    std::atomic<size_t> _functionsToPerformCount { 0 };
    std::mutex _performMutex;
};

} // namespace cc
