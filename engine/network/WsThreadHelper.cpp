/*
 * Couples one socket to its worker thread and to the scheduler that drives the main-thread side.
 * The worker calls the socket's start, loop and end hooks in that order, while update takes items
 * from the main queue and passes them to the socket. Each queue has its own mutex, and a posted
 * item belongs to the helper until it is freed.
 */
#include "network/WsThreadHelper.h"

#include "director/Director.h"
#include "base/Scheduler.h"

namespace cc {
namespace network {

void deleteQueueItem(WsQueueItem* item)
{
    if (!item)
        return;
    if (item->obj) {
        delete[] item->obj->bytes;
        delete item->obj;
    }
    delete item;
}

WsThreadHelper::WsThreadHelper()
    : _scheduler(Director::getInstance()->getScheduler())
{
    _scheduler->retain();
    _scheduler->scheduleUpdate(this, 0, false);
    _scheduled = true;
}

WsThreadHelper::~WsThreadHelper()
{
    unscheduleUpdate();
    // Joined before the queues are emptied, because a running worker could still post to them. The
    // wait lasts until the worker loop ends, so it must have been told to quit.
    joinWorker();
    _scheduler->release();
    for (WsQueueItem* item : _mainQueue)
        deleteQueueItem(item);
    for (WsQueueItem* item : _workerQueue)
        deleteQueueItem(item);
}

void WsThreadHelper::unscheduleUpdate()
{
    if (_scheduled) {
        _scheduler->unscheduleUpdate(this);
        _scheduled = false;
    }
}

bool WsThreadHelper::createThread(WebSocket& ws)
{
    _ws = &ws;
    _thread = std::thread([this]() {
        _ws->onWorkerStarted();
        while (!_needQuit) {
            if (_ws->onWorkerLoop() != 0)
                break;
        }
        _ws->onWorkerEnded();
    });
    return true;
}

void WsThreadHelper::joinWorker()
{
    // A thread that joined itself would deadlock, so a call from the worker returns without
    // waiting.
    if (_thread.joinable() && _thread.get_id() != std::this_thread::get_id())
        _thread.join();
}

void WsThreadHelper::postToMainThread(WsQueueItem* msg)
{
    std::lock_guard<std::mutex> lock(_mainMutex);
    _mainQueue.push_back(msg);
}

void WsThreadHelper::postToWorker(WsQueueItem* msg)
{
    std::lock_guard<std::mutex> lock(_workerMutex);
    _workerQueue.push_back(msg);
}

void WsThreadHelper::update(float /*dt*/)
{
    WsQueueItem* msg = nullptr;
    {
        // The lock covers just the removal. A handler that posted to this queue while it was held
        // would deadlock.
        std::lock_guard<std::mutex> lock(_mainMutex);
        if (_mainQueue.empty())
            return;
        msg = _mainQueue.front();
        _mainQueue.pop_front();
    }
    // The delegate may delete the socket, and with it its reference to this
    // helper: keep the helper until the message is handled.
    retain();
    _ws->onMainThreadMessage(msg);
    deleteQueueItem(msg);
    release();
}

} // namespace network
} // namespace cc
