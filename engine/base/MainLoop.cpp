/*
 * Keeps the references the frame loop holds on its scheduler and event dispatcher, and one
 * process-wide list of purge hooks. Hooks for both moments share that list and are picked out by
 * moment when they run.
 */
#include "base/MainLoop.h"

#include "base/EventDispatcher.h"
#include "base/Scheduler.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace cc {

const char* MainLoop::EVENT_AFTER_DRAW = "director_after_draw";
const char* MainLoop::EVENT_AFTER_VISIT = "director_after_visit";
const char* MainLoop::EVENT_AFTER_UPDATE = "director_after_update";

MainLoop* MainLoop::s_instance = nullptr;

namespace {
// A function-local list exists from its first use, so registering from another file's static
// initialiser works too.
std::vector<std::pair<MainLoop::Purge, void (*)()>>& purgeHooks()
{
    static std::vector<std::pair<MainLoop::Purge, void (*)()>> hooks;
    return hooks;
}
} // namespace

void MainLoop::addPurgeHook(Purge when, void (*hook)())
{
    auto& hooks = purgeHooks();
    const auto entry = std::make_pair(when, hook);
    // The whole pair is compared, so one function may serve both moments.
    if (hook && std::find(hooks.begin(), hooks.end(), entry) == hooks.end())
        hooks.push_back(entry);
}

void MainLoop::runPurgeHooks(Purge when)
{
    // A copy: a hook may register another (a cache made while purging).
    const auto hooks = purgeHooks();
    for (const auto& entry : hooks) {
        if (entry.first == when)
            entry.second();
    }
}

MainLoop::~MainLoop()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void MainLoop::setScheduler(Scheduler* scheduler)
{
    if (_scheduler != scheduler) {
        // Retaining comes first because releasing the old scheduler may run destructors that drop
        // other references to the new one.
        if (scheduler)
            scheduler->retain();
        if (_scheduler)
            _scheduler->release();
        _scheduler = scheduler;
    }
}

void MainLoop::setEventDispatcher(EventDispatcher* dispatcher)
{
    if (_eventDispatcher != dispatcher) {
        if (dispatcher)
            dispatcher->retain();
        if (_eventDispatcher)
            _eventDispatcher->release();
        _eventDispatcher = dispatcher;
    }
}

} // namespace cc
