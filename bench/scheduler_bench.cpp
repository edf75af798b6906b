// Cost of one Scheduler::update with many per-frame callbacks and timers,
// and of one ActionManager::update with many running actions.

#include "2d/actions/ActionInterval.h"
#include "2d/actions/ActionManager.h"
#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "base/Scheduler.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

class Counter : public cc::Ref {
public:
    void update(float dt) { _sum += dt; }
    void tick(float dt) { _sum += dt; }
    float sum() const { return _sum; }

private:
    float _sum = 0.0f;
};

// Per-frame callbacks (priority 0, plus every 16th at a non-zero priority)
// and interval timers on separate targets; one update per iteration.
void BM_SchedulerUpdate(benchmark::State& state)
{
    const int updates = int(state.range(0));
    const int timers = int(state.range(1));
    auto* scheduler = new cc::Scheduler();
    std::vector<Counter*> targets;
    for (int i = 0; i < updates; ++i) {
        auto* c = new Counter();
        targets.push_back(c);
        scheduler->scheduleUpdate(c, i % 16 == 0 ? (i % 32 == 0 ? -1 : 1) : 0, false);
    }
    for (int i = 0; i < timers; ++i) {
        auto* c = new Counter();
        targets.push_back(c);
        // A mix of every-frame and slower timers, none of which ends.
        float interval = (i % 4) * (1.0f / 60.0f);
        scheduler->schedule(static_cast<cc::SEL_SCHEDULE>(&Counter::tick), c, interval, false);
    }
    for (auto _ : state)
        scheduler->update(1.0f / 60.0f);
    float total = 0.0f;
    for (Counter* c : targets)
        total += c->sum();
    benchmark::DoNotOptimize(total);
    scheduler->release();
    for (Counter* c : targets)
        c->release();
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SchedulerUpdate)->Args({ 10000, 10000 })->Args({ 10000, 0 })->Args({ 0, 10000 })
    ->Unit(benchmark::kMicrosecond);

// An action that never ends and does a trivial amount of work.
class Spin : public cc::ActionInterval {
public:
    Spin* clone() const override { return nullptr; }
    Spin* reverse() const override { return nullptr; }
    bool isDone() const override { return false; }
    void update(float t) override { _last = t; }

private:
    float _last = 0.0f;
};

void BM_ActionManagerUpdate(benchmark::State& state)
{
    const int nodes = int(state.range(0));
    const int perNode = int(state.range(1));
    cc::Director::getInstance();
    auto* manager = new cc::ActionManager();
    for (int i = 0; i < nodes; ++i) {
        cc::Node* node = cc::Node::create();
        for (int j = 0; j < perNode; ++j) {
            auto* spin = new Spin();
            spin->initWithDuration(1000.0f);
            manager->addAction(spin, node, false);
            spin->release();
        }
    }
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    for (auto _ : state)
        manager->update(1.0f / 60.0f);
    manager->release();
    cc::Director::destroyInstance();
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_ActionManagerUpdate)->Args({ 10000, 1 })->Args({ 2500, 4 })->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
