// Repeat counts under float time: every repetition of an interval inner
// action runs exactly once however the boundaries round, and a call-function
// action made with a member selector calls it on its own object only.

#include "2d/actions/ActionInstant.h"
#include "2d/actions/ActionInterval.h"
#include "2d/Node.h"
#include "base/AutoreleasePool.h"

#include <gtest/gtest.h>

#include <string>

using namespace cc;

namespace {

class RepeatCountTest : public ::testing::Test {
protected:
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    // Steps the action on a fresh node by dt until it is done (bounded).
    static int stepToEnd(Action* action, Node* node, float dt)
    {
        action->startWithTarget(node);
        int steps = 0;
        while (!action->isDone() && steps < 100000) {
            action->step(dt);
            ++steps;
        }
        return steps;
    }
};

// A Ref with a member that counts its calls and the object it ran on.
class RcCounter : public Ref {
public:
    void hit()
    {
        ++hits;
        last = this;
    }
    void hitNode(Node* n) { lastNode = n; }
    int hits = 0;
    RcCounter* last = nullptr;
    Node* lastNode = nullptr;
};

} // namespace

// The boundary of the last repetition is the end of the Repeat: where the
// sum of the shares rounds below 1, the last repetition used to be run to
// its end inside the loop, restarted, and run to its end once more.
TEST_F(RepeatCountTest, EachRepetitionOfASequenceEndingInACallRunsOnce)
{
    struct Case {
        float delay;
        float dt;
        unsigned times;
    } cases[] = {
        {0.1f, 0.1f, 3},       {0.3f, 1 / 60.f, 7},  {0.25f, 0.05f, 3}, {1 / 3.f, 1 / 30.f, 3},
        {0.7f, 0.25f, 7},      {0.5f, 1 / 60.f, 2},  {0.2f, 0.01f, 5},  {0.1f, 1.0f, 3}, // one step over all
        {0.15f, 0.017f, 11},   {0.1f, 0.1f, 1},
        // Here the shares sum to a little more than 1.
        {0.3f, 0.1f, 35},      {0.017f, 1 / 60.f, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("delay " + std::to_string(c.delay) + " dt " + std::to_string(c.dt) + " times " + std::to_string(c.times));
        int calls = 0;
        auto* inner = Sequence::createWithTwoActions(DelayTime::create(c.delay), CallFunc::create([&] { ++calls; }));
        auto* repeat = Repeat::create(inner, c.times);
        stepToEnd(repeat, Node::create(), c.dt);
        EXPECT_TRUE(repeat->isDone());
        EXPECT_EQ(int(c.times), calls);
    }
}

TEST_F(RepeatCountTest, ARepeatedMoveEndsAtTimesItsDistance)
{
    struct Case {
        float duration;
        unsigned times;
    } cases[] = {{0.1f, 3}, {0.1f, 7}, {0.1f, 10}, {0.3f, 35}, {0.7f, 31}};
    for (const Case& c : cases) {
        Node* node = Node::create();
        auto* repeat = Repeat::create(MoveBy::create(c.duration, Vec2(10, 0)), c.times);
        stepToEnd(repeat, node, 0.1f);
        EXPECT_TRUE(repeat->isDone()) << c.times;
        EXPECT_NEAR(10.0f * float(c.times), node->getPositionX(), 1e-3) << c.times;
    }
}

// An inner action of no duration that is not an instant action (a sequence
// of two calls) runs once per repetition too.
TEST_F(RepeatCountTest, AZeroLengthSequenceRunsOncePerRepetition)
{
    int calls = 0;
    auto* pair = Sequence::createWithTwoActions(CallFunc::create([&] { ++calls; }), CallFunc::create([&] { ++calls; }));
    auto* repeat = Repeat::create(pair, 3);
    stepToEnd(repeat, Node::create(), 1 / 60.f);
    EXPECT_TRUE(repeat->isDone());
    EXPECT_EQ(6, calls);
}

// The selector belongs to the object it was made with: a new callback
// target drops it, so execute never calls it on an object of another kind.
TEST_F(RepeatCountTest, ANewCallbackTargetDropsTheSelector)
{
    auto* owner = new RcCounter();
    auto* other = new RcCounter();
    auto* call = CallFunc::create(owner, static_cast<CallFunc::SEL_CallFunc>(&RcCounter::hit));
    call->execute();
    EXPECT_EQ(1, owner->hits);

    call->setTargetCallback(owner); // the same target keeps it
    call->execute();
    EXPECT_EQ(2, owner->hits);

    call->setTargetCallback(other);
    EXPECT_EQ(other, call->getTargetCallback());
    call->execute();
    EXPECT_EQ(2, owner->hits);
    EXPECT_EQ(0, other->hits);
    EXPECT_EQ(nullptr, other->last);
    // A clone of it holds the target and calls nothing either.
    CallFunc* copy = call->clone();
    copy->execute();
    EXPECT_EQ(0, other->hits);

    // The node form likewise.
    Node* node = Node::create();
    auto* callN = CallFuncN::create(owner, static_cast<CallFuncN::SEL_CallFuncN>(&RcCounter::hitNode));
    callN->startWithTarget(node);
    callN->execute();
    EXPECT_EQ(node, owner->lastNode);
    callN->setTargetCallback(other);
    callN->execute();
    EXPECT_EQ(nullptr, other->lastNode);
    owner->release();
    other->release();
}
