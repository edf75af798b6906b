#pragma once
// The worker thread of one WebSocket, the two queues between it and the
// main thread, and the per-frame pump that hands the main thread at most one
// queued event per frame.

#include "base/Ref.h"
#include "network/WebSocket.h"

#include <list>
#include <mutex>
#include <thread>

namespace cc {

class Scheduler;

namespace network {

struct WsQueueItem {
    enum Kind : unsigned int {
        SEND_TEXT = 0,
        SEND_BINARY = 1,
        OPENED = 2,
        MESSAGE = 3,
        ERROR = 4,
        CLOSED = 5,
    };
    unsigned int what = 0;
    WebSocket::Payload* obj = nullptr;
};

// Frees an item with its payload.
void deleteQueueItem(WsQueueItem* item);

class WsThreadHelper : public Ref {
public:
    // Registers the pump with the director's scheduler.
    WsThreadHelper();
    ~WsThreadHelper() override;

    bool createThread(WebSocket& ws);
    void quitWorkerThread() { _needQuit = true; }
    bool needQuit() const { return _needQuit; }
    void joinWorker();

    void postToMainThread(WsQueueItem* msg);
    void postToWorker(WsQueueItem* msg);

    // The main-thread pump.
    virtual void update(float dt);
    // Stops the pump (events still queued are dropped with the helper).
    void unscheduleUpdate();

    // The worker's queue, for the send step.
    std::mutex& workerMutex() { return _workerMutex; }
    std::list<WsQueueItem*>& workerQueue() { return _workerQueue; }

private:
    Scheduler* _scheduler;
    bool _scheduled = false;
    std::mutex _mainMutex;
    std::list<WsQueueItem*> _mainQueue;
    std::mutex _workerMutex;
    std::list<WsQueueItem*> _workerQueue;
    std::thread _thread;
    std::atomic<bool> _needQuit { false };
    WebSocket* _ws = nullptr;
};

} // namespace network
} // namespace cc
