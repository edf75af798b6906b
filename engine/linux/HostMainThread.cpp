/*
 * Queues a function on the director's scheduler, so it runs after the caller returns.
 */
#include "linux/HostMainThread.h"

#include "base/Scheduler.h"
#include "director/Director.h"

namespace cc {

void postToNextFrame(std::function<void()> fn)
{
    Director::getInstance()->getScheduler()->performFunctionInMainThread(fn);
}

} // namespace cc
