// Node removal from a running scene: a frame of 10 000 removals of leaf
// nodes from the scene's layer, one call each (the oldest child first, as a
// game drops its oldest bullets), and the layer emptied in one call.
//
//   BM_RemoveWithCleanup                       child->removeFromParent()
//   BM_RemoveWithoutCleanup                    layer->removeChild(child, false)
//   BM_RemoveWithCleanupAfterLargeCleanup      the same two, after one earlier
//   BM_RemoveWithoutCleanupAfterLargeCleanup   removal with cleanup of a
//                                              10 001-node level
//   BM_RemoveAllChildrenWithCleanup            layer->removeAllChildren()
//
// A removal should cost the same whatever removals came before it in the
// process. The large cleanup is done once, in setup, before the first of the
// "after" benchmarks; BM_RemoveAllChildrenWithCleanup is a large cleanup
// itself. So the benchmarks run in the order listed, and the first two
// refuse to run once either has happened.
//
// The bench keeps a reference to every node: a removal does not free one,
// and the same nodes go back into the layer (entering the scene again)
// after each timed frame, with the timing paused once per frame.
// "per_removal" is the time of one removal. A single removal's cost is
// mostly the erase from the layer's child list (the pointers after the
// child move down), which shrinks from 10 000 entries over the frame.

#include "HeadlessContext.h"
#include "PairBench.h"
#include "2d/Layer.h"
#include "2d/Node.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kNodes = 10000;
constexpr int kSize = 256;

struct World {
    corvid::bench::HeadlessContext context{kSize, kSize};
    cc::Scene* scene = nullptr;
    cc::Layer* layer = nullptr;
    std::vector<cc::Node*> nodes;
    bool largeCleanupDone = false;

    bool setUp()
    {
        if (!context.ok())
            return false;
        corvid::bench::directorRenderer2D(kSize, kSize);
        cc::Director* director = cc::Director::getInstance();
        // The first frame after runWithScene has a zero delta; the second
        // enters the scene. The clock steps one 60 Hz frame per call.
        long frames = 0;
        director->setClock([frames](struct timeval* now) mutable {
            const long usec = 1000000L + frames++ * 16667L;
            now->tv_sec = usec / 1000000L;
            now->tv_usec = usec % 1000000L;
            return true;
        });
        scene = cc::Scene::create();
        layer = cc::Layer::create();
        scene->addChild(layer);
        director->runWithScene(scene);
        director->drawScene();
        director->drawScene();
        if (!scene->isRunning() || !layer->isRunning())
            return false;
        for (int i = 0; i < kNodes; ++i) {
            cc::Node* node = cc::Node::create();
            node->setPosition(float(i % 100), float(i / 100));
            node->retain();
            nodes.push_back(node);
        }
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        return true;
    }

    // Puts every node back into the layer, where each enters the scene.
    void refill()
    {
        if (layer->getChildrenCount() != 0)
            layer->removeAllChildrenWithCleanup(false);
        for (cc::Node* node : nodes)
            layer->addChild(node);
    }

    // Whether the frame took every node out and none of them runs.
    bool allOut() const
    {
        if (layer->getChildrenCount() != 0)
            return false;
        for (const cc::Node* node : nodes)
            if (node->getParent() || node->isRunning())
                return false;
        return true;
    }

    // A level of 10 000 leaves under one node enters the scene and is
    // removed from it with cleanup, then freed: what a game does when it
    // drops a large level.
    bool largeCleanup()
    {
        if (largeCleanupDone)
            return true;
        cc::Node* level = cc::Node::create();
        for (int i = 0; i < kNodes; ++i)
            level->addChild(cc::Node::create());
        scene->addChild(level);
        const bool entered = level->isRunning() && level->getChildren().back()->isRunning();
        scene->removeChild(level, true);
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        largeCleanupDone = true;
        return entered;
    }
};

World* world()
{
    return corvid::bench::sharedWorld<World>("node removal bench: no GL context");
}

// The timed frames, kept out of line so that an instruction count can be
// taken of them alone, e.g.
//   valgrind --tool=callgrind --collect-atstart=no
//     --toggle-collect='*removeEachWithCleanup*' bench_node_removal
//     --benchmark_filter='^BM_RemoveWithCleanup$' --benchmark_min_time=0
// (one iteration: the collected count over 10 000 is one removal's).
[[gnu::noinline]] void removeEachWithCleanup(const std::vector<cc::Node*>& nodes)
{
    for (cc::Node* node : nodes)
        node->removeFromParent();
}

[[gnu::noinline]] void removeEachWithoutCleanup(cc::Layer* layer, const std::vector<cc::Node*>& nodes)
{
    for (cc::Node* node : nodes)
        layer->removeChild(node, false);
}

[[gnu::noinline]] void removeAllWithCleanup(cc::Layer* layer)
{
    layer->removeAllChildren();
}

enum class Removal { WithCleanup, WithoutCleanup };

void removalFrame(benchmark::State& state, Removal removal, bool afterLargeCleanup)
{
    World* w = world();
    if (!w) {
        state.SkipWithError("no GL context");
        return;
    }
    if (afterLargeCleanup) {
        if (!w->largeCleanup()) {
            state.SkipWithError("the level did not enter the scene");
            return;
        }
    } else if (w->largeCleanupDone) {
        state.SkipWithError("a large cleanup already ran in this process: run this benchmark first");
        return;
    }
    w->refill();
    cc::Layer* layer = w->layer;
    for (auto _ : state) {
        if (removal == Removal::WithCleanup)
            removeEachWithCleanup(w->nodes);
        else
            removeEachWithoutCleanup(layer, w->nodes);
        state.PauseTiming();
        const bool out = w->allOut();
        w->refill();
        state.ResumeTiming();
        if (!out) {
            state.SkipWithError("a node was not removed");
            break;
        }
    }
    state.counters["per_removal"] =
        benchmark::Counter(kNodes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_RemoveWithCleanup(benchmark::State& state)
{
    removalFrame(state, Removal::WithCleanup, false);
}
BENCHMARK(BM_RemoveWithCleanup)->Unit(benchmark::kMicrosecond);

void BM_RemoveWithoutCleanup(benchmark::State& state)
{
    removalFrame(state, Removal::WithoutCleanup, false);
}
BENCHMARK(BM_RemoveWithoutCleanup)->Unit(benchmark::kMicrosecond);

void BM_RemoveWithCleanupAfterLargeCleanup(benchmark::State& state)
{
    removalFrame(state, Removal::WithCleanup, true);
}
BENCHMARK(BM_RemoveWithCleanupAfterLargeCleanup)->Unit(benchmark::kMicrosecond);

void BM_RemoveWithoutCleanupAfterLargeCleanup(benchmark::State& state)
{
    removalFrame(state, Removal::WithoutCleanup, true);
}
BENCHMARK(BM_RemoveWithoutCleanupAfterLargeCleanup)->Unit(benchmark::kMicrosecond);

void BM_RemoveAllChildrenWithCleanup(benchmark::State& state)
{
    World* w = world();
    if (!w) {
        state.SkipWithError("no GL context");
        return;
    }
    w->refill();
    // Each frame cleans up 10 000 nodes in one removal.
    w->largeCleanupDone = true;
    cc::Layer* layer = w->layer;
    for (auto _ : state) {
        removeAllWithCleanup(layer);
        state.PauseTiming();
        const bool out = w->allOut();
        w->refill();
        state.ResumeTiming();
        if (!out) {
            state.SkipWithError("a node was not removed");
            break;
        }
    }
    state.counters["per_removal"] =
        benchmark::Counter(kNodes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RemoveAllChildrenWithCleanup)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
