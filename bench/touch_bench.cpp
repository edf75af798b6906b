// Touch dispatch over a scene of 1000 nodes, each with a one-by-one
// listener ordered by the scene graph.
//
// BM_TouchGesture: one began/moved/ended gesture per iteration; every
// listener claims the touch without swallowing, so all three phases walk
// all 1000 listeners. The listener order is sorted once, up front.
// BM_TouchGestureResort: the same, but a node changes its z-order before
// each gesture, so the began dispatch re-ranks the whole scene first.
// The "per_dispatch" counter is the time of one dispatch.

#include "2d/Node.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerTouch.h"
#include "base/EventTouch.h"
#include "base/Touch.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

using namespace cc;

namespace {

constexpr int kListeners = 1000;

struct TouchScene {
    TouchScene()
    {
        Director* director = Director::getInstance();
        dispatcher = director->getEventDispatcher();
        dispatcher->setEnabled(true);
        scene = Scene::create();
        // The first frame after runWithScene is skipped (zero delta); the
        // second enters the scene. The clock steps one 60 Hz frame per call.
        long frames = 0;
        director->setClock([frames](struct timeval* now) mutable {
            long usec = 1000000L + frames++ * 16667L;
            now->tv_sec = usec / 1000000L;
            now->tv_usec = usec % 1000000L;
            return true;
        });
        director->runWithScene(scene);
        director->drawScene();
        director->drawScene();
        if (!scene->isRunning())
            std::abort();
        for (int i = 0; i < kListeners; ++i) {
            // A few levels of nesting and mixed z-orders, as in a real UI.
            Node* node = Node::create();
            Node* parent = (i % 10 == 0 || nodes.empty()) ? scene : nodes[size_t(i - i % 10)];
            parent->addChild(node, (i % 7) - 3);
            nodes.push_back(node);
            auto listener = EventListenerTouchOneByOne::create();
            listener->onTouchBegan = [this](Touch*, Event*) {
                ++calls;
                return true;
            };
            listener->onTouchMoved = [this](Touch*, Event*) { ++calls; };
            listener->onTouchEnded = [this](Touch*, Event*) { ++calls; };
            dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
        }
        touch.setTouchInfo(0, 100, 100);
        event.setTouches({&touch});
        PoolManager::getInstance()->getCurrentPool()->clear();
        gesture(); // first dispatch sorts
    }
    ~TouchScene()
    {
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    void gesture()
    {
        event.setEventCode(EventTouch::EventCode::BEGAN);
        dispatcher->dispatchEvent(&event);
        touch.setTouchInfo(0, 110, 105);
        event.setEventCode(EventTouch::EventCode::MOVED);
        dispatcher->dispatchEvent(&event);
        event.setEventCode(EventTouch::EventCode::ENDED);
        dispatcher->dispatchEvent(&event);
    }

    EventDispatcher* dispatcher = nullptr;
    Scene* scene = nullptr;
    std::vector<Node*> nodes;
    Touch touch;
    EventTouch event;
    long calls = 0;
};

void BM_TouchGesture(benchmark::State& state)
{
    TouchScene s;
    for (auto _ : state)
        s.gesture();
    if (s.calls != long(state.iterations() + 1) * 3 * kListeners)
        state.SkipWithError("not every listener was called");
    state.counters["per_dispatch"] = benchmark::Counter(3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TouchGesture);

void BM_TouchGestureResort(benchmark::State& state)
{
    TouchScene s;
    int z = 0;
    for (auto _ : state) {
        s.nodes[500]->setLocalZOrder((z++ % 5) - 2);
        s.gesture();
    }
    state.counters["per_dispatch"] = benchmark::Counter(3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TouchGestureResort);

} // namespace

BENCHMARK_MAIN();
