// Starting a builder timeline over 1 000 animated nodes: each node has four
// keyframed properties (position, rotation, opacity, scale) of three
// keyframes with eases, and one base value of a property the timeline does
// not animate (reset at the start). One iteration is one
// runAnimationsForSequenceNamed: stopping every node's actions, setting the
// first frames, building and starting the 4 000 action sequences, the
// completion action and the resets. No frame is stepped.
//
//   BM_StartSequence/1000   milliseconds per start (reported as real time)

#include "builder/CCBAnimationManager.h"
#include "builder/CCBKeyframe.h"
#include "builder/CCBSequence.h"
#include "builder/CCBSequenceProperty.h"

#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"

#include <benchmark/benchmark.h>

namespace {

ccb::CCBKeyframe* key(float time, const cc::Value& value, int easing, float opt = 0.0f)
{
    auto* k = new ccb::CCBKeyframe();
    k->autorelease();
    k->setTime(time);
    k->setValue(value);
    k->setEasingType(easing);
    k->setEasingOpt(opt);
    return k;
}

cc::Value xy(float x, float y)
{
    return cc::Value(cc::ValueVector{cc::Value(x), cc::Value(y)});
}

ccb::CCBSequenceProperty* prop(const char* name, ccb::CCBKeyframe* a, ccb::CCBKeyframe* b, ccb::CCBKeyframe* c)
{
    auto* p = new ccb::CCBSequenceProperty();
    p->autorelease();
    p->setName(name);
    p->getKeyframes().pushBack(a);
    p->getKeyframes().pushBack(b);
    p->getKeyframes().pushBack(c);
    return p;
}

void BM_StartSequence(benchmark::State& state)
{
    cc::AutoreleasePool pool("builder sequence bench");
    cc::Director::getInstance();
    const int count = int(state.range(0));

    cc::Node* root = cc::Node::create();
    root->retain();
    root->setContentSize(cc::Size(480, 320));
    auto* manager = new ccb::CCBAnimationManager();
    manager->setRootNode(root);
    root->setUserObject(manager);
    manager->release();

    auto* seq = new ccb::CCBSequence();
    seq->autorelease();
    seq->setName("run");
    seq->setSequenceId(0);
    seq->setDuration(2.0f);
    seq->setChainedSequenceId(-1);
    manager->getSequences().pushBack(seq);

    for (int i = 0; i < count; ++i) {
        cc::Node* node = cc::Node::create();
        root->addChild(node);
        const float f = float(i);
        manager->setBaseValue(cc::Value(cc::ValueVector{cc::Value(f), cc::Value(0.0f), cc::Value(1)}), node,
            "position");
        manager->setBaseValue(cc::Value(cc::ValueVector{cc::Value(1.0f), cc::Value(1.0f), cc::Value(0)}), node,
            "scale");
        manager->setBaseValue(cc::Value(true), node, "visible");
        ccb::CCBAnimationManager::SequenceTable table;
        auto& props = table[0];
        props.insert("position", prop("position", key(0, xy(f, 0), 2, 2.0f), key(1, xy(f, 100), 6, 0.3f),
            key(2, xy(0, 0), 1)));
        props.insert("rotation", prop("rotation", key(0, cc::Value(0.0f), 11), key(1, cc::Value(180.0f), 13),
            key(2, cc::Value(360.0f), 1)));
        props.insert("opacity", prop("opacity", key(0, cc::Value((unsigned char)255), 3, 2.0f),
            key(1, cc::Value((unsigned char)0), 0), key(2, cc::Value((unsigned char)255), 1)));
        props.insert("scale", prop("scale", key(0, xy(1, 1), 9), key(1, xy(2, 2), 4, 2.0f), key(2, xy(1, 1), 1)));
        manager->addNode(node, table);
    }

    for (auto _ : state) {
        manager->runAnimationsForSequenceNamed("run");
        benchmark::ClobberMemory();
        state.PauseTiming();
        pool.clear(); // the actions replaced by this start
        state.ResumeTiming();
    }
    state.counters["nodes"] = count;

    root->stopAllActions();
    for (cc::Node* child : root->getChildren())
        child->stopAllActions();
    root->release();
    pool.clear();
    cc::Director::destroyInstance();
}

BENCHMARK(BM_StartSequence)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
