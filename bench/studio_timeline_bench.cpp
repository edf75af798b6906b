// Editor timelines per frame. BM_TimelineFrame: 1 000 nodes under one root,
// each with a position and a colour timeline of five tweened keyframes over
// 120 frames, played in a loop by one action; each iteration steps the
// action by 1/60 s (frame number, every timeline's keyframe pair, the
// percent, the node setters). Beside it, in turn within each iteration, a
// hand-written loop over 1 000 other nodes that keeps the same keyframes in
// plain arrays, finds each node's pair and sets the same interpolated
// position, opacity and colour. The world checks once that both sides put
// their nodes in the same places. Reported as ms per frame of each side and
// their ratio.
#include "PairBench.h"

#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "studio/timeline/ActionTimeline.h"
#include "studio/timeline/Frame.h"
#include "studio/timeline/Timeline.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using namespace ccs::timeline;

constexpr int kNodes = 1000;
constexpr int kKeys = 5;
constexpr int kDuration = 120;
constexpr float kDt = 1.0f / 60;

struct Key {
    unsigned index;
    float x, y;
    uint8_t a, r, g, b;
};

// The keyframes of node i: every 30 frames, values that differ per node.
Key keyOf(int node, int k)
{
    Key key;
    key.index = unsigned(k * (kDuration / (kKeys - 1)));
    key.x = float((node * 7 + k * 53) % 400);
    key.y = float((node * 13 + k * 31) % 300);
    key.a = uint8_t(255 - (node + k * 60) % 200);
    key.r = uint8_t((node * 3 + k * 40) % 256);
    key.g = uint8_t((node * 5 + k * 70) % 256);
    key.b = uint8_t((node * 11 + k * 90) % 256);
    return key;
}

// The hand-written side: keyframes in arrays, one pair index per node.
struct HandLoop {
    std::vector<cc::Node*> nodes;
    std::vector<Key> keys; // kKeys per node
    std::vector<int> pair; // the current pair's first key, per node
    double time = 0;

    void step(float dt)
    {
        const float interval = 1.0f / 60.0f;
        time += dt;
        if (time > float(kDuration) * interval)
            time = 0;
        const unsigned frame = unsigned(time / interval);
        for (int n = 0; n < kNodes; ++n) {
            const Key* k = &keys[size_t(n) * kKeys];
            int& p = pair[size_t(n)];
            if (frame < k[p].index)
                p = 0;
            while (p + 1 < kKeys - 1 && frame >= k[p + 1].index)
                ++p;
            const Key& a = k[p];
            const Key& b = k[p + 1];
            float t = frame >= b.index ? 1.0f : float(int(frame) - int(a.index)) / float(int(b.index - a.index));
            cc::Node* node = nodes[size_t(n)];
            node->setPosition(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
            node->setOpacity(uint8_t(int(float(a.a) + float(int(b.a) - int(a.a)) * t)));
            node->setColor(cc::Color3B(uint8_t(int(float(a.r) + float(int(b.r) - int(a.r)) * t)),
                                       uint8_t(int(float(a.g) + float(int(b.g) - int(a.g)) * t)),
                                       uint8_t(int(float(a.b) + float(int(b.b) - int(a.b)) * t))));
        }
    }
};

struct World {
    cc::Node* root = nullptr;     // the timeline side's tree
    cc::Node* handRoot = nullptr; // the hand-written side's nodes
    ActionTimeline* action = nullptr;
    HandLoop hand;

    bool setUp()
    {
        root = cc::Node::create();
        root->retain();
        handRoot = cc::Node::create();
        handRoot->retain();
        action = ActionTimeline::create();
        action->retain();
        action->setDuration(kDuration);
        hand.pair.assign(kNodes, 0);
        for (int n = 0; n < kNodes; ++n) {
            cc::Node* node = cc::Node::create();
            node->setUserObject(ActionTimelineData::create(n + 1));
            root->addChild(node);
            cc::Node* plain = cc::Node::create();
            handRoot->addChild(plain);
            hand.nodes.push_back(plain);

            Timeline* positions = Timeline::create();
            Timeline* colours = Timeline::create();
            positions->setActionTag(n + 1);
            colours->setActionTag(n + 1);
            for (int k = 0; k < kKeys; ++k) {
                Key key = keyOf(n, k);
                hand.keys.push_back(key);
                PositionFrame* p = PositionFrame::create();
                p->setFrameIndex(key.index);
                p->setPosition(cc::Vec2(key.x, key.y));
                positions->addFrame(p);
                ColorFrame* c = ColorFrame::create();
                c->setFrameIndex(key.index);
                c->setAlpha(key.a);
                c->setColor(cc::Color3B(key.r, key.g, key.b));
                colours->addFrame(c);
            }
            action->addTimeline(positions);
            action->addTimeline(colours);
        }
        action->startWithTarget(root);
        action->gotoFrameAndPlay(0);
        cc::PoolManager::getInstance()->getCurrentPool()->clear();

        // Both sides agree after a stretch of frames.
        for (int i = 0; i < 77; ++i) {
            action->step(kDt);
            hand.step(kDt);
        }
        for (int n = 0; n < kNodes; ++n) {
            cc::Node* a = root->getChildren().at(n);
            cc::Node* b = hand.nodes[size_t(n)];
            if (std::fabs(a->getPositionX() - b->getPositionX()) > 0.01f || a->getOpacity() != b->getOpacity() ||
                a->getColor() != b->getColor()) {
                std::fprintf(stderr, "node %d: the two sides disagree\n", n);
                return false;
            }
        }
        return true;
    }
};

void BM_TimelineFrame(benchmark::State& state)
{
    World* w = corvid::bench::sharedWorld<World>("studio_timeline_bench: the world could not be set up");
    if (!w) {
        state.SkipWithError("no world");
        return;
    }
    double ms[2] = {0, 0};
    int64_t frames = 0;
    for (auto _ : state) {
        corvid::bench::timeSides(ms, [&](int side) {
            if (side == 0)
                w->action->step(kDt);
            else
                w->hand.step(kDt);
        });
        ++frames;
    }
    state.counters["timeline_ms"] = ms[0] / double(frames);
    state.counters["loop_ms"] = ms[1] / double(frames);
    state.counters["ratio"] = ms[0] / ms[1];
}
BENCHMARK(BM_TimelineFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
