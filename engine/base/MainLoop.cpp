#include "base/MainLoop.h"

#include "base/EventDispatcher.h"
#include "base/Scheduler.h"

namespace cc {

const char* MainLoop::EVENT_AFTER_DRAW = "director_after_draw";
const char* MainLoop::EVENT_AFTER_VISIT = "director_after_visit";
const char* MainLoop::EVENT_AFTER_UPDATE = "director_after_update";

MainLoop* MainLoop::s_instance = nullptr;

MainLoop::~MainLoop()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void MainLoop::setScheduler(Scheduler* scheduler)
{
    if (_scheduler != scheduler) {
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
