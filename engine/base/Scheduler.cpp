#include "base/Scheduler.h"

#include "base/AutoreleasePool.h"

#include <iterator>
#include <new>
#include <utility>

namespace cc {

// ---- Timer ----

void Timer::setupTimerWithInterval(float seconds, unsigned int repeat, float delay)
{
    _elapsed = -1.0f;
    _interval = seconds;
    _delay = delay;
    _useDelay = delay > 0.0f;
    _repeat = repeat;
    _runForever = repeat == REPEAT_FOREVER;
}

void Timer::update(float dt)
{
    if (_elapsed == -1.0f) {
        // The first update after set-up only starts the clock.
        _elapsed = 0.0f;
        _timesExecuted = 0;
        return;
    }

    _elapsed += dt;

    if (_runForever && !_useDelay) {
        if (_elapsed >= _interval) {
            // The callback sees the time since the last firing; the surplus
            // of this frame is dropped.
            trigger();
            _elapsed = 0.0f;
        }
        return;
    }

    if (_useDelay) {
        if (_elapsed >= _delay) {
            trigger();
            _elapsed -= _delay;
            _timesExecuted += 1;
            _useDelay = false;
        }
    } else if (_elapsed >= _interval) {
        trigger();
        _elapsed = 0.0f;
        _timesExecuted += 1;
    }

    if (!_runForever && _timesExecuted > _repeat)
        cancel();
}

// ---- TimerTargetSelector ----

bool TimerTargetSelector::initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target,
    float seconds, unsigned int repeat, float delay)
{
    _scheduler = scheduler;
    _target = target;
    _selector = selector;
    setupTimerWithInterval(seconds, repeat, delay);
    return true;
}

void TimerTargetSelector::trigger()
{
    if (_target && _selector)
        (_target->*_selector)(_elapsed);
}

void TimerTargetSelector::cancel()
{
    if (_scheduler)
        _scheduler->unschedule(_selector, _target);
}

// ---- TimerScriptHandler ----

bool TimerScriptHandler::initWithScriptHandler(int handler, float seconds)
{
    _scriptHandler = handler;
    _elapsed = -1.0f;
    _interval = seconds;
    _repeat = 0;
    _delay = 0.0f;
    _runForever = false;
    _useDelay = false;
    return true;
}

void TimerScriptHandler::trigger()
{
    if (_scriptHandler == 0)
        return;
    ScriptEngineProtocol* engine = ScriptEngineManager::peekScriptEngine();
    if (!engine)
        return;
    SchedulerScriptData data(_scriptHandler, _elapsed);
    ScriptEvent event(kScheduleEvent, &data);
    engine->sendEvent(&event);
}

// ---- SchedulerScriptHandlerEntry ----

SchedulerScriptHandlerEntry::SchedulerScriptHandlerEntry(int handler)
    : ScriptHandlerEntry(handler)
{
    static int s_lastEntryId = 0;
    _entryId = ++s_lastEntryId;
}

SchedulerScriptHandlerEntry* SchedulerScriptHandlerEntry::create(int handler, float interval, bool paused)
{
    auto* entry = new (std::nothrow) SchedulerScriptHandlerEntry(handler);
    if (entry && entry->init(interval, paused)) {
        entry->autorelease();
        return entry;
    }
    delete entry;
    return nullptr;
}

bool SchedulerScriptHandlerEntry::init(float interval, bool paused)
{
    _timer = new (std::nothrow) TimerScriptHandler();
    if (!_timer)
        return false;
    _timer->initWithScriptHandler(_handler, interval);
    _paused = paused;
    _markedForDeletion = false;
    return true;
}

SchedulerScriptHandlerEntry::~SchedulerScriptHandlerEntry()
{
    if (_timer)
        _timer->release();
}

// ---- Scheduler ----

Scheduler::Scheduler()
{
    _scriptHandlerEntries.reserve(20);
    _functionsToPerform.reserve(30);
}

Scheduler::~Scheduler()
{
    unscheduleAllWithMinPriority(PRIORITY_SYSTEM);
}

// Per-frame callbacks.

void Scheduler::appendIn(UpdateList& list, const ccSchedulerFunc& callback, void* target, bool paused)
{
    auto it = list.insert(list.end(), ListEntry { callback, target, 0, paused, false });
    _hashForUpdates[target] = HashUpdateEntry { &list, it };
}

void Scheduler::priorityIn(UpdateList& list, const ccSchedulerFunc& callback, void* target, int priority,
    bool paused)
{
    // Before the first entry with a greater priority, so equal priorities keep
    // their scheduling order.
    auto pos = list.begin();
    while (pos != list.end() && pos->priority <= priority)
        ++pos;
    auto it = list.insert(pos, ListEntry { callback, target, priority, paused, false });
    _hashForUpdates[target] = HashUpdateEntry { &list, it };
}

void Scheduler::schedulePerFrame(const ccSchedulerFunc& callback, void* target, int priority, bool paused)
{
    if (!target)
        return;
    auto found = _hashForUpdates.find(target);
    if (found != _hashForUpdates.end()) {
        ListEntry& entry = *found->second.entry;
        // While the lists are being run a change of priority cannot be made:
        // the entry is only revived.
        if (entry.priority == priority || _updateHashLocked) {
            entry.markedForDeletion = false;
            entry.paused = paused;
            return;
        }
        unscheduleUpdate(target);
    }

    if (priority == 0)
        appendIn(_updates0List, callback, target, paused);
    else if (priority < 0)
        priorityIn(_updatesNegList, callback, target, priority, paused);
    else
        priorityIn(_updatesPosList, callback, target, priority, paused);
}

void Scheduler::removeUpdateFromHash(UpdateList::iterator entry, UpdateList* list)
{
    _hashForUpdates.erase(entry->target);
    // The callback may own captured objects: destroy it once the tables are
    // consistent again.
    ccSchedulerFunc callback = std::move(entry->callback);
    list->erase(entry);
}

void Scheduler::unscheduleUpdate(void* target)
{
    if (!target)
        return;
    auto found = _hashForUpdates.find(target);
    if (found == _hashForUpdates.end())
        return;
    if (_updateHashLocked)
        found->second.entry->markedForDeletion = true;
    else
        removeUpdateFromHash(found->second.entry, found->second.list);
}

// Interval timers.

Scheduler::TimerTable::iterator Scheduler::findTimerEntry(void* target)
{
    auto found = _hashForTimers.find(target);
    return found == _hashForTimers.end() ? _timerTargets.end() : found->second;
}

void Scheduler::removeTimerEntry(TimerTable::iterator entry)
{
    std::vector<Timer*> timers;
    timers.swap(entry->timers);
    _hashForTimers.erase(entry->target);
    _timerTargets.erase(entry);
    for (Timer* timer : timers)
        timer->release();
}

void Scheduler::removeTimerAt(HashTimerEntry& entry, size_t index)
{
    Timer* timer = entry.timers[index];
    if (timer == entry.currentTimer && !entry.currentTimerSalvaged) {
        // Still inside its own update: keep it alive until that returns.
        timer->retain();
        entry.currentTimerSalvaged = true;
    }
    entry.timers.erase(entry.timers.begin() + std::ptrdiff_t(index));
    if (entry.timerIndex >= int(index))
        entry.timerIndex -= 1;
    timer->release();
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat, float delay,
    bool paused)
{
    if (!selector || !target)
        return;

    auto it = findTimerEntry(target);
    if (it == _timerTargets.end()) {
        // A target that (re)gets its first timer goes to the end of the table.
        it = _timerTargets.emplace(_timerTargets.end());
        it->target = target;
        it->paused = paused;
        _hashForTimers[target] = it;
    }
    HashTimerEntry& entry = *it;

    if (entry.timers.capacity() == 0) {
        entry.timers.reserve(10);
    } else {
        for (Timer* timer : entry.timers) {
            auto* selectorTimer = static_cast<TimerTargetSelector*>(timer);
            if (selectorTimer->getSelector() == selector) {
                // Already scheduled: only the interval changes.
                timer->setInterval(interval);
                return;
            }
        }
    }

    auto* timer = new (std::nothrow) TimerTargetSelector();
    if (!timer)
        return;
    timer->initWithSelector(this, selector, target, interval, repeat, delay);
    entry.timers.push_back(timer); // keeps the creation reference
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused)
{
    schedule(selector, target, interval, REPEAT_FOREVER, 0.0f, paused);
}

void Scheduler::unschedule(SEL_SCHEDULE selector, Ref* target)
{
    if (!selector || !target)
        return;
    auto it = findTimerEntry(target);
    if (it == _timerTargets.end())
        return;
    HashTimerEntry& entry = *it;
    for (size_t i = 0; i < entry.timers.size(); ++i) {
        auto* timer = static_cast<TimerTargetSelector*>(entry.timers[i]);
        if (timer->getSelector() != selector)
            continue;
        removeTimerAt(entry, i);
        if (entry.timers.empty()) {
            // The entry being run stays until the pass moves on.
            if (_currentTarget == &entry)
                _currentTargetSalvaged = true;
            else
                removeTimerEntry(it);
        }
        return;
    }
}

void Scheduler::unscheduleAllForTarget(void* target)
{
    if (!target)
        return;
    auto it = findTimerEntry(target);
    if (it != _timerTargets.end()) {
        HashTimerEntry& entry = *it;
        if (entry.currentTimer && !entry.currentTimerSalvaged) {
            for (Timer* timer : entry.timers) {
                if (timer == entry.currentTimer) {
                    timer->retain();
                    entry.currentTimerSalvaged = true;
                    break;
                }
            }
        }
        if (_currentTarget == &entry) {
            std::vector<Timer*> timers;
            timers.swap(entry.timers);
            entry.timers.reserve(10);
            _currentTargetSalvaged = true;
            // The index is reset rather than left where it was, so that timers added to
            // the target later in this pass start at index 0 and run in this pass, like
            // timers appended to any other running target.
            entry.timerIndex = -1;
            for (Timer* timer : timers)
                timer->release();
        } else {
            removeTimerEntry(it);
        }
    }
    unscheduleUpdate(target);
}

void Scheduler::unscheduleAll()
{
    unscheduleAllWithMinPriority(PRIORITY_SYSTEM);
}

void Scheduler::unscheduleAllWithMinPriority(int minPriority)
{
    // Every target's timers, whatever the priority (and their per-frame
    // callbacks with them).
    for (auto it = _timerTargets.begin(); it != _timerTargets.end();) {
        auto next = std::next(it);
        unscheduleAllForTarget(it->target);
        it = next;
    }

    // Collect the targets first: unscheduling unlinks entries when the lists
    // are not being run.
    std::vector<void*> targets;
    if (minPriority < 0) {
        for (const ListEntry& entry : _updatesNegList)
            if (entry.priority >= minPriority)
                targets.push_back(entry.target);
    }
    if (minPriority <= 0) {
        for (const ListEntry& entry : _updates0List)
            targets.push_back(entry.target);
    }
    for (const ListEntry& entry : _updatesPosList)
        if (entry.priority >= minPriority)
            targets.push_back(entry.target);
    for (void* target : targets)
        unscheduleUpdate(target);

    _scriptHandlerEntries.clear();
}

bool Scheduler::isScheduled(const std::string& key, void* target)
{
    (void)key;
    (void)target;
    // Selector and script timers carry no key.
    return false;
}

bool Scheduler::isScheduled(SEL_SCHEDULE selector, Ref* target)
{
    auto it = findTimerEntry(target);
    if (it == _timerTargets.end())
        return false;
    for (Timer* timer : it->timers)
        if (static_cast<TimerTargetSelector*>(timer)->getSelector() == selector)
            return true;
    return false;
}

void Scheduler::pauseTarget(void* target)
{
    auto it = findTimerEntry(target);
    if (it != _timerTargets.end())
        it->paused = true;
    auto found = _hashForUpdates.find(target);
    if (found != _hashForUpdates.end())
        found->second.entry->paused = true;
}

void Scheduler::resumeTarget(void* target)
{
    auto it = findTimerEntry(target);
    if (it != _timerTargets.end())
        it->paused = false;
    auto found = _hashForUpdates.find(target);
    if (found != _hashForUpdates.end())
        found->second.entry->paused = false;
}

bool Scheduler::isTargetPaused(void* target)
{
    auto it = findTimerEntry(target);
    if (it != _timerTargets.end())
        return it->paused;
    auto found = _hashForUpdates.find(target);
    if (found != _hashForUpdates.end())
        return found->second.entry->paused;
    return false;
}

// Script timers.

unsigned int Scheduler::scheduleScriptFunc(unsigned int handler, float interval, bool paused)
{
    SchedulerScriptHandlerEntry* entry = SchedulerScriptHandlerEntry::create(int(handler), interval, paused);
    if (!entry)
        return 0;
    _scriptHandlerEntries.pushBack(entry);
    return unsigned(entry->getEntryId());
}

void Scheduler::unscheduleScriptEntry(unsigned int scheduleScriptEntryID)
{
    for (auto it = _scriptHandlerEntries.rbegin(); it != _scriptHandlerEntries.rend(); ++it) {
        if (unsigned((*it)->getEntryId()) == scheduleScriptEntryID) {
            (*it)->markedForDeletion();
            break;
        }
    }
}

// Main-thread queue.

void Scheduler::performFunctionInMainThread(const std::function<void()>& function)
{
    std::lock_guard<std::mutex> lock(_performMutex);
    _functionsToPerform.push_back(function);
    _functionsToPerformCount.store(_functionsToPerform.size(), std::memory_order_release);
}

// The frame.

void Scheduler::update(float dt)
{
    // What the callbacks drop dies when the pass (or the step around it)
    // ends, so the entries and targets below stay valid memory.
    ReleaseSpan pass;
    _updateHashLocked = true;
    if (_timeScale != 1.0f)
        dt *= _timeScale;

    // Per-frame callbacks. Nothing is unlinked while locked, so the
    // remembered successor stays valid; an entry inserted between the running
    // one and its successor waits for the next frame.
    for (UpdateList* list : { &_updatesNegList, &_updates0List, &_updatesPosList }) {
        for (auto it = list->begin(); it != list->end();) {
            auto next = std::next(it);
            if (!it->paused && !it->markedForDeletion)
                it->callback(dt);
            it = next;
        }
    }

    // Timers, target by target in table order. Entries other than the
    // current one may be freed by callbacks; the successor is read only after
    // the current target's turn.
    for (auto it = _timerTargets.begin(); it != _timerTargets.end();) {
        HashTimerEntry& entry = *it;
        _currentTarget = &entry;
        _currentTargetSalvaged = false;

        // Only selector timers have targets, and those are objects. One that
        // died earlier in this step (its destruction waits for the step's
        // end) gets no more calls; one released by its own timer stops there.
        // Counts are read only while something waits to die, so a pass over
        // idle targets touches none of them.
        Ref* target = static_cast<Ref*>(entry.target);
        if (!entry.paused && (!ReleaseSpan::anyWaiting() || target->getReferenceCount() > 0)) {
            // The count is re-read each time: timers added meanwhile run in
            // this pass (their first update only starts them).
            for (entry.timerIndex = 0; entry.timerIndex < int(entry.timers.size()); ++entry.timerIndex) {
                entry.currentTimer = entry.timers[size_t(entry.timerIndex)];
                entry.currentTimerSalvaged = false;
                entry.currentTimer->update(dt);
                if (entry.currentTimerSalvaged)
                    entry.currentTimer->release();
                entry.currentTimer = nullptr;
                if (ReleaseSpan::anyWaiting() && target->getReferenceCount() == 0)
                    break;
            }
        }

        auto next = std::next(it);
        if (_currentTargetSalvaged && entry.timers.empty()) {
            _currentTarget = nullptr;
            removeTimerEntry(it);
        }
        it = next;
    }

    // Deferred removals of per-frame entries.
    for (UpdateList* list : { &_updatesNegList, &_updates0List, &_updatesPosList }) {
        for (auto it = list->begin(); it != list->end();) {
            auto next = std::next(it);
            if (it->markedForDeletion)
                removeUpdateFromHash(it, list);
            it = next;
        }
    }

    _updateHashLocked = false;
    _currentTarget = nullptr;

    // Script timers, newest first. Removal is always deferred to here.
    // Entries added meanwhile sit behind the position being run and wait for
    // the next frame. A callback may clear the whole list (unscheduleAll), so
    // the index is checked against the current size and the entry is held
    // while its timer runs.
    for (ssize_t i = _scriptHandlerEntries.size() - 1; i >= 0; --i) {
        if (i >= _scriptHandlerEntries.size())
            continue;
        SchedulerScriptHandlerEntry* entry = _scriptHandlerEntries.at(i);
        if (entry->isMarkedForDeletion()) {
            _scriptHandlerEntries.erase(i);
        } else if (!entry->isPaused()) {
            entry->retain();
            entry->getTimer()->update(dt);
            entry->release();
        }
    }

    // Functions queued by other threads: copy and clear under the lock, run
    // them outside it in the order queued, so that they may queue more.
    if (_functionsToPerformCount.load(std::memory_order_acquire) > 0) {
        std::vector<std::function<void()>> functions;
        {
            std::lock_guard<std::mutex> lock(_performMutex);
            functions.swap(_functionsToPerform);
            _functionsToPerform.reserve(30);
            _functionsToPerformCount.store(0, std::memory_order_release);
        }
        for (const auto& function : functions)
            function();
    }
}

} // namespace cc
