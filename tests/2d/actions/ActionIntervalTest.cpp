// The interval action family: composite timing on worked examples, the
// repetition wrappers, time wrappers, transform, blink, fade and tint
// actions, and the mended faults (null members, wrapping counts, dangling
// links, wrapped colours).

#include "2d/actions/Action.h"
#include "2d/actions/ActionEase.h"
#include "2d/actions/ActionInstant.h"
#include "2d/actions/ActionInterval.h"
#include "2d/actions/ActionManager.h"
#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace cc;

namespace {

using Log = std::vector<std::string>;

// Prints with %g, so 1.0f becomes "1" and trailing zeros vanish. The six significant digits also
// absorb float rounding: 0.2 divided by a third still logs as 0.6, which lets the tests compare
// logs as exact text.
std::string fmt(float v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%g", double(v));
    return b;
}

// An interval action that writes start, update(t) and stop to a log.
class IntervalProbe : public ActionInterval {
public:
    // The log is borrowed, not owned, and start, update and stop write through the pointer
    // unchecked. It must therefore be non-null and outlive the probe and the clones and reverses
    // that copy the pointer.
    static IntervalProbe* create(float d, Log* log, const std::string& name)
    {
        return createWith<IntervalProbe>([&](IntervalProbe* p) {
            p->_log = log;
            p->_name = name;
            return p->initWithDuration(d);
        });
    }
    IntervalProbe* clone() const override { return create(_duration, _log, _name); }
    // The added apostrophe lets a log tell a reversed probe from its source, whereas a clone logs
    // under the same name.
    IntervalProbe* reverse() const override { return create(_duration, _log, _name + "'"); }
    void startWithTarget(Node* t) override
    {
        ActionInterval::startWithTarget(t);
        _log->push_back(_name + ".start");
    }
    void stop() override
    {
        _log->push_back(_name + ".stop");
        ActionInterval::stop();
    }
    // Records the time as it arrives after the enclosing action has mapped it, so the number in
    // brackets is the member's own progress and not that of the whole.
    void update(float t) override { _log->push_back(_name + "(" + fmt(t) + ")"); }

    Log* _log = nullptr;
    std::string _name;
};

// The instant counterpart logs update alone. Starts and stops leave no entry, and a reverse keeps
// the plain name, so expected logs for instants are shorter than those for IntervalProbe.
class IntervalProbeInstant : public ActionInstant {
public:
    static IntervalProbeInstant* create(Log* log, const std::string& name)
    {
        return createWith<IntervalProbeInstant>([&](IntervalProbeInstant* p) {
            p->_log = log;
            p->_name = name;
            return true;
        });
    }
    IntervalProbeInstant* clone() const override { return create(_log, _name); }
    IntervalProbeInstant* reverse() const override { return create(_log, _name); }
    void update(float t) override { _log->push_back(_name + "(" + fmt(t) + ")"); }

    Log* _log = nullptr;
    std::string _name;
};

class ActionIntervalTest : public ::testing::Test {
protected:
    // Tests here step their actions by hand and leave what they create to the autorelease pool.
    // Clearing it now destroys the probes while the log they point to, a member of the fixture,
    // still exists.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    // Hands over the entries since the last call and leaves the log empty, so each expectation
    // covers just the steps before it. Skipping a take() would carry old entries into the next
    // comparison.
    Log take()
    {
        Log out;
        out.swap(log);
        return out;
    }

    Log log;
};

} // namespace

// ---------------------------------------------------------------- Sequence, Spawn

TEST_F(ActionIntervalTest, SequenceSplitsTimeBetweenItsMembers)
{
    Node* node = Node::create();
    auto* seq = Sequence::createWithTwoActions(IntervalProbe::create(1, &log, "A"), IntervalProbe::create(2, &log, "B"));
    EXPECT_FLOAT_EQ(3.0f, seq->getDuration());
    seq->startWithTarget(node);
    EXPECT_TRUE(take().empty()); // members start lazily
    // The members last 1 and 2 s, so the split lies at 1/3. Time 0.5 is past it: A is started,
    // finished and stopped within this one call although it never had a step of its own, and B
    // gets (0.5 - 1/3) / (2/3) = 0.25.
    seq->update(0.5f);
    EXPECT_EQ((Log{"A.start", "A(1)", "A.stop", "B.start", "B(0.25)"}), take());
    // Going back, B is put to its start and stopped before A restarts, so that B's effect is
    // undone first. A then gets 0.2 / (1/3) = 0.6.
    seq->update(0.2f); // back across the split
    EXPECT_EQ((Log{"B(0)", "B.stop", "A.start", "A(0.6)"}), take());
    seq->update(1.0f);
    EXPECT_EQ((Log{"A(1)", "A.stop", "B.start", "B(1)"}), take());
    // Only the member running at that moment is stopped. A had its stop when the split was crossed
    // and must not get a second one.
    seq->stop();
    EXPECT_EQ((Log{"B.stop"}), take());
}

TEST_F(ActionIntervalTest, SequenceSingleMemberNestingAndInstants)
{
    Node* node = Node::create();
    auto* single = Sequence::create(IntervalProbe::create(1, &log, "A"), nullptr);
    ASSERT_NE(nullptr, single);
    EXPECT_FLOAT_EQ(1.0f, single->getDuration());
    single->startWithTarget(node);
    // With a single member the split is at 1, so this call reaches it: A ends and is stopped here,
    // before the sequence itself is stopped.
    single->update(1.0f);
    EXPECT_EQ((Log{"A.start", "A(1)", "A.stop"}), take()); // then the ExtraAction

    // (a, b, c) of 1, 1, 2 s: outer split 0.5, inner split 0.5.
    auto* abc = Sequence::create({IntervalProbe::create(1, &log, "a"), IntervalProbe::create(1, &log, "b"), IntervalProbe::create(2, &log, "c")});
    abc->startWithTarget(node);
    // The whole lasts 4 s, so this is 1.5 s in. The outer pair hands its first half 0.375 / 0.5 =
    // 0.75, and the inner pair hands b (0.75 - 0.5) / 0.5 = 0.5.
    abc->update(0.375f);
    EXPECT_EQ((Log{"a.start", "a(1)", "a.stop", "b.start", "b(0.5)"}), take());
    // At 3 s, the outer pair finishes the inner one by driving it to 1, which shows up as b(1) and
    // b.stop. The long finished a is not touched again.
    abc->update(0.75f);
    EXPECT_EQ((Log{"b(1)", "b.stop", "c.start", "c(0.5)"}), take());

    // Two instants run on the first step and never again.
    auto* twice = Sequence::create({IntervalProbeInstant::create(&log, "i"), IntervalProbeInstant::create(&log, "j")});
    twice->startWithTarget(node);
    // Neither member has a duration, so the second is already current at time 0. The first is
    // caught up with 1 and the second receives the 0 itself; an instant acts whatever value it
    // gets.
    twice->step(0.016f);
    EXPECT_EQ((Log{"i(1)", "j(0)"}), take());
    twice->step(0.016f);
    twice->step(0.016f);
    EXPECT_TRUE(take().empty());

    // Creation returns null instead of a composite with a gap: for an empty list, for an argument
    // list that begins with its terminator, and for a pair with either side missing.
    EXPECT_EQ(nullptr, Sequence::create(Vector<FiniteTimeAction*>()));
    EXPECT_EQ(nullptr, Sequence::create(static_cast<FiniteTimeAction*>(nullptr), nullptr));
    EXPECT_EQ(nullptr, Sequence::createWithTwoActions(IntervalProbe::create(1, &log, "x"), nullptr));
    EXPECT_EQ(nullptr, Spawn::createWithTwoActions(nullptr, IntervalProbe::create(1, &log, "x")));
    // No reverse of a member: no reverse of the pair.
    EXPECT_EQ(nullptr, Sequence::create({MoveBy::create(1, Vec2(1, 0)), RotateTo::create(1, 5)})->reverse());
}

TEST_F(ActionIntervalTest, SpawnPadsTheShorterMember)
{
    Node* node = Node::create();
    auto* spawn = Spawn::create({MoveBy::create(1, Vec2(30, 0)), RotateBy::create(3, 90)});
    EXPECT_FLOAT_EQ(3.0f, spawn->getDuration());
    spawn->startWithTarget(node);
    // One second of three: the move has just ended at 30 while the rotation has done a third of
    // 90. At 0.8 the move sits in its padding and must hold 30.
    spawn->update(1.0f / 3.0f);
    EXPECT_NEAR(30.0f, node->getPositionX(), 1e-4);
    EXPECT_NEAR(30.0f, node->getRotation(), 1e-3);
    spawn->update(0.8f);
    EXPECT_NEAR(30.0f, node->getPositionX(), 1e-4);

    // The reverse puts the padding first.
    node->setPosition(0, 0);
    node->setRotation(0);
    Spawn* back = spawn->reverse();
    back->startWithTarget(node);
    // This is 1.5 s in, still inside the 2 s of padding that now precede the move, so x has not
    // changed. Padding placed last would have ended the move by now.
    back->update(0.5f);
    EXPECT_NEAR(0.0f, node->getPositionX(), 1e-4);
    back->update(1.0f);
    EXPECT_NEAR(-30.0f, node->getPositionX(), 1e-4);
    EXPECT_NEAR(-90.0f, node->getRotation(), 1e-3);
}

// ---------------------------------------------------------------- Repeat

TEST_F(ActionIntervalTest, RepeatRestartsTheInnerActionAtEachBoundary)
{
    Node* node = Node::create();
    auto* rep = Repeat::create(IntervalProbe::create(1, &log, "A"), 2);
    rep->startWithTarget(node);
    // Unlike a Sequence, a Repeat starts its inner action at once and not at the first update.
    EXPECT_EQ((Log{"A.start"}), take());
    // Each run takes half of the time, so 0.25 maps to 0.5. Exactly on the boundary, 0.5 shows the
    // end of the first run as A(1), not the start of the second, and the restart waits for a later
    // update.
    for (float t : {0.0f, 0.25f, 0.5f})
        rep->update(t);
    EXPECT_EQ((Log{"A(0)", "A(0.5)", "A(1)"}), take());
    // Crossing the boundary finishes the old run at 1 before the new one starts, even though A(1)
    // was already shown. The new run then gets 0.75 * 2 - 1 = 0.5.
    rep->update(0.75f);
    EXPECT_EQ((Log{"A(1)", "A.stop", "A.start", "A(0.5)"}), take());
    EXPECT_FALSE(rep->isDone());
    rep->update(1.0f);
    EXPECT_EQ((Log{"A(1)", "A.stop"}), take());
    EXPECT_TRUE(rep->isDone());

    // Repeat(MoveBy, 3) moves three times as far, each run from the last end.
    Node* mover = Node::create();
    mover->setPosition(5, 0);
    auto* moves = Repeat::create(MoveBy::create(1, Vec2(10, 0)), 3);
    moves->startWithTarget(mover);
    // These times step over the inner boundaries at 1/3 and 2/3 without landing on them. The
    // result is 5 + 3 * 10 = 35 only if each run is completed at 1 before the next begins;
    // otherwise the skipped remainder of a run would be lost.
    for (float t : {0.0f, 0.2f, 0.5f, 0.9f, 1.0f})
        moves->update(t);
    EXPECT_NEAR(35.0f, mover->getPositionX(), 1e-4);
}

TEST_F(ActionIntervalTest, RepeatOfAnInstantRunsCountMinusOneIncludingClonesAndReverses)
{
    int calls = 0;
    // Resets the shared counter, so one CallFunc can serve several Repeats in turn, and returns
    // how often it fired by the time the Repeat reported done.
    auto run = [&](Repeat* rep) {
        calls = 0;
        Node* node = Node::create();
        rep->startWithTarget(node);
        int steps = 0;
        // Bounded: a wrapped count would loop for billions of repetitions.
        while (!rep->isDone() && steps < 10) {
            rep->step(0.1f);
            ++steps;
        }
        EXPECT_TRUE(rep->isDone());
        return calls;
    };
    auto* call = CallFunc::create([&] { ++calls; });
    Repeat* three = Repeat::create(call, 3);
    EXPECT_EQ(2, run(three));
    // Clones and reverses must start from the count given to create. One built from an already
    // reduced count, 2 instead of 3, would fire once here and not twice.
    EXPECT_EQ(2, run(three->clone()));
    EXPECT_EQ(2, run(three->reverse()));
    EXPECT_EQ(0, run(Repeat::create(call, 1)));
    Repeat* one = Repeat::create(call, 1);
    EXPECT_EQ(0, run(one->clone()));
    // A count of 0 also fires nothing. This is the case where taking one off for an instant could
    // wrap below zero.
    EXPECT_EQ(0, run(Repeat::create(call, 0)));
    EXPECT_EQ(nullptr, Repeat::create(nullptr, 3));
    EXPECT_EQ(nullptr, RepeatForever::create(nullptr));
    // No reverse of the inner action: none of the Repeat.
    EXPECT_EQ(nullptr, Repeat::create(FadeTo::create(1, 9), 2)->reverse());
    EXPECT_EQ(nullptr, RepeatForever::create(ScaleTo::create(1, 2))->reverse());
}

TEST_F(ActionIntervalTest, RepeatForeverCarriesOvershootIntoTheNextCycle)
{
    Node* node = Node::create();
    auto* move = MoveBy::create(1, Vec2(100, 0));
    auto* forever = RepeatForever::create(move);
    forever->startWithTarget(node);
    // The first step of an interval action only shows its start, so a zero step comes first;
    // otherwise the 1.5 s would be swallowed by it.
    forever->step(0.0f);
    // The move ends at 100 after 1 s, restarts from there and receives the remaining 0.5 s in the
    // same step, giving 150. Dropping the remainder would make the loop drift at low frame rates.
    forever->step(1.5f);
    EXPECT_NEAR(150.0f, node->getPositionX(), 1e-3);
    EXPECT_NEAR(0.5f, move->getElapsed(), 1e-6);
    EXPECT_FALSE(forever->isDone());
}

// ---------------------------------------------------------------- Time wrappers

TEST_F(ActionIntervalTest, ReverseTimeTargetedActionAndSpeed)
{
    Node* node = Node::create();
    auto* move = MoveBy::create(1, Vec2(100, 0));
    auto* rev = ReverseTime::create(move);
    rev->startWithTarget(node);
    // The wrapper passes on 1 - t, so its own start shows the end of the move and its end shows
    // the beginning.
    rev->update(0.0f);
    EXPECT_NEAR(100.0f, node->getPositionX(), 1e-4);
    rev->update(1.0f);
    EXPECT_NEAR(0.0f, node->getPositionX(), 1e-4);

    Node* other = Node::create();
    auto* targeted = TargetedAction::create(other, MoveBy::create(1, Vec2(0, 40)));
    // The inner move goes to the node given at creation, while the wrapper still reports the node
    // it was started on. That is why y changes on one node and getTarget() names the other.
    targeted->startWithTarget(node);
    targeted->update(0.5f);
    EXPECT_NEAR(20.0f, other->getPositionY(), 1e-4);
    EXPECT_EQ(0.0f, node->getPositionY());
    EXPECT_EQ(node, targeted->getTarget());

    auto* speed = Speed::create(MoveBy::create(1, Vec2(10, 0)), 2.0f);
    speed->startWithTarget(node);
    int steps = 0;
    // The cap turns an action that never reports done into a failed step count instead of an
    // endless loop.
    while (!speed->isDone() && steps < 100) {
        speed->step(1.0f / 60);
        ++steps;
    }
    EXPECT_EQ(31, steps); // the first step shows the start, then 30 double-speed frames

    EXPECT_EQ(nullptr, Speed::create(nullptr, 1.0f));
    EXPECT_EQ(nullptr, TargetedAction::create(node, nullptr));
    EXPECT_EQ(nullptr, ReverseTime::create(nullptr));
    EXPECT_EQ(nullptr, Follow::create(nullptr));
}

TEST_F(ActionIntervalTest, SpeedTakesANewInnerActionHeldOnlyByTheOldOne)
{
    auto* move = MoveBy::create(1, Vec2(10, 0));
    auto* forever = RepeatForever::create(move);
    auto* speed = Speed::create(forever, 1.0f);
    // Keeps the Speed alive through the clearing of the pool, which drops the pool's references to
    // all three actions.
    speed->retain();
    // Only the RepeatForever holds the move now, and only the Speed holds it.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(1u, move->getReferenceCount());
    // Replacing the RepeatForever destroys it, and with it goes the only reference to the move.
    // The setter must retain the new action before releasing the old, or it would store a dead
    // pointer.
    speed->setInnerAction(move);
    EXPECT_EQ(move, speed->getInnerAction());
    EXPECT_EQ(1u, move->getReferenceCount());
    // Reads the move once more to show it is still alive; the release below then ends the Speed
    // and the move with it.
    EXPECT_FLOAT_EQ(1.0f, move->getDuration());
    speed->release();
}

// ---------------------------------------------------------------- Transforms

TEST_F(ActionIntervalTest, RotateToTakesTheShorterWay)
{
    struct Case {
        // The turn is the difference brought into the half circle: 90 - 350 = -260 becomes 100, 90
        // + 350 = 440 becomes 80, and 350 - 10 = 340 becomes -20. A difference of exactly 180
        // stays positive.
        float start, dest, expectedTurn;
    } cases[] = {{350, 90, 100}, {-350, 90, 80}, {10, 350, -20}, {0, 180, 180}};
    for (const Case& c : cases) {
        Node* node = Node::create();
        node->setRotation(c.start);
        auto* rot = RotateTo::create(1, c.dest);
        rot->startWithTarget(node);
        rot->update(0.0f);
        // Read after update(0) and not taken from the case, so the turn is measured from the angle
        // the action itself writes, even if it writes the start in an equivalent form.
        const float begin = node->getRotation();
        rot->update(1.0f);
        EXPECT_NEAR(c.expectedTurn, node->getRotation() - begin, 1e-3) << c.start << " -> " << c.dest;
    }
    // Differing skew rotations are driven separately.
    Node* skewed = Node::create();
    skewed->setRotationSkewX(10);
    skewed->setRotationSkewY(20);
    auto* rot = RotateTo::create(1, 40);
    rot->startWithTarget(skewed);
    rot->update(1.0f);
    EXPECT_FLOAT_EQ(40.0f, skewed->getRotationSkewX());
    EXPECT_FLOAT_EQ(40.0f, skewed->getRotationSkewY());
    EXPECT_EQ(nullptr, RotateTo::create(1, 40)->reverse());
    // Unlike RotateTo, a RotateBy can be reversed before it has run, since its turn does not
    // depend on the starting angle.
    EXPECT_FLOAT_EQ(-30.0f, [&] {
        Node* n = Node::create();
        auto* r = RotateBy::create(1, 30)->reverse();
        r->startWithTarget(n);
        r->update(1.0f);
        return n->getRotation();
    }());
}

TEST_F(ActionIntervalTest, PositionActionsStackWithOtherMovers)
{
    Node* node = Node::create();
    auto* a = MoveBy::create(1, Vec2(100, 0));
    auto* b = MoveBy::create(1, Vec2(100, 0));
    a->startWithTarget(node);
    b->startWithTarget(node);
    // The two moves are interleaved on purpose. Each has to add to what the other has done; if
    // both wrote their own start plus progress, the last writer would win and x would end at 100.
    for (float t : {0.0f, 0.3f, 0.6f, 1.0f}) {
        a->update(t);
        b->update(t);
    }
    EXPECT_NEAR(200.0f, node->getPositionX(), 1e-3);

    // Game code moving the node during a MoveBy keeps its offset.
    Node* n = Node::create();
    auto* m = MoveBy::create(1, Vec2(50, 0));
    m->startWithTarget(n);
    m->update(0.5f);
    n->setPosition(n->getPositionX(), 30);
    m->update(1.0f);
    EXPECT_NEAR(50.0f, n->getPositionX(), 1e-4);
    EXPECT_NEAR(30.0f, n->getPositionY(), 1e-4);

    // MoveTo and JumpTo recompute their change on every start.
    Node* r = Node::create();
    auto* rep = Repeat::create(Sequence::create({MoveTo::create(1, Vec2(40, 40)), Place::create(Vec2(0, 0))}), 2);
    rep->startWithTarget(r);
    // A quarter of two 1 s runs is the middle of the first, because Place adds no time: halfway
    // from 0 to 40 is 20.
    rep->update(0.25f);
    EXPECT_NEAR(20.0f, r->getPositionX(), 1e-3);
    rep->update(0.75f); // placed back at 0, then half way again
    EXPECT_NEAR(20.0f, r->getPositionX(), 1e-3);
    EXPECT_NEAR(20.0f, r->getPositionY(), 1e-3);
}

TEST_F(ActionIntervalTest, JumpsBeziersSkewAndScale)
{
    Node* node = Node::create();
    auto* jump = JumpBy::create(1, Vec2(100, 0), 50, 2);
    jump->startWithTarget(node);
    // Two jumps share the second, so 0.25 is the middle and the peak of the first, at the full
    // height of 50. At 0.5 the node is back on the ground with half of the distance covered.
    jump->update(0.25f);
    EXPECT_NEAR(50.0f, node->getPositionY(), 1e-4);
    jump->update(0.5f);
    EXPECT_NEAR(0.0f, node->getPositionY(), 1e-4);
    EXPECT_NEAR(50.0f, node->getPositionX(), 1e-4);

    // A negative jump count moves without jumping.
    Node* flat = Node::create();
    auto* noJump = JumpBy::create(1, Vec2(10, 20), 50, -3);
    noJump->startWithTarget(flat);
    noJump->update(0.5f);
    EXPECT_NEAR(5.0f, flat->getPositionX(), 1e-4);
    EXPECT_NEAR(10.0f, flat->getPositionY(), 1e-4);

    // The reverse of a Bezier retraces it backwards from its end.
    BezierConfig c{Vec2(100, 0), Vec2(20, 80), Vec2(90, 60)};
    Node* fwd = Node::create();
    Node* bwd = Node::create();
    // The reverse is relative too, so its node has to begin where the forward curve ends. Then the
    // forward curve at 1 - t and the reverse at t must give the same point.
    bwd->setPosition(100, 0);
    auto* bz = BezierBy::create(1, c);
    auto* back = bz->reverse();
    bz->startWithTarget(fwd);
    back->startWithTarget(bwd);
    for (float t : {0.1f, 0.35f, 0.5f, 0.9f}) {
        bz->update(1.0f - t);
        back->update(t);
        EXPECT_NEAR(fwd->getPositionX(), bwd->getPositionX(), 1e-3) << t;
        EXPECT_NEAR(fwd->getPositionY(), bwd->getPositionY(), 1e-3) << t;
    }

    Node* sk = Node::create();
    sk->setSkewX(200);
    sk->setSkewY(400);
    auto* skew = SkewTo::create(1, 0, 0);
    skew->startWithTarget(sk);
    // The starting skew is reduced before use, so time 0 already shows smaller equal angles: 200 -
    // 180 = 20 for X and 400 - 360 = 40 for Y.
    skew->update(0.0f);
    EXPECT_FLOAT_EQ(20.0f, sk->getSkewX());
    EXPECT_FLOAT_EQ(40.0f, sk->getSkewY());
    // Without a target nothing is touched.
    auto* loose = SkewTo::create(1, 5, 5);
    loose->startWithTarget(nullptr);
    loose->update(0.5f);

    Node* sc = Node::create();
    sc->setScale(0.5f);
    sc->setScaleZ(0.5f);
    // The factor applies to the scale found at the start, 0.5 * 2 = 1 on each axis, and the
    // reverse uses 1/2 to return. A factor of 0 has no such inverse, and one zero axis is enough
    // to refuse.
    auto* grow = ScaleBy::create(1, 2.0f);
    grow->startWithTarget(sc);
    grow->update(1.0f);
    EXPECT_FLOAT_EQ(1.0f, sc->getScaleX());
    EXPECT_FLOAT_EQ(1.0f, sc->getScaleY());
    EXPECT_FLOAT_EQ(1.0f, sc->getScaleZ());
    ScaleBy* shrink = grow->reverse();
    shrink->startWithTarget(sc);
    shrink->update(1.0f);
    EXPECT_FLOAT_EQ(0.5f, sc->getScaleX());
    // Nothing scales back from 0.
    EXPECT_EQ(nullptr, ScaleBy::create(1, 0.0f)->reverse());
    EXPECT_EQ(nullptr, ScaleBy::create(1, 2.0f, 0.0f)->reverse());
}

// ---------------------------------------------------------------- Blink, fade, tint

TEST_F(ActionIntervalTest, BlinkTogglesAndRestoresVisibility)
{
    Node* node = Node::create();
    auto* blink = Blink::create(1, 5);
    blink->startWithTarget(node);
    blink->step(0);
    // Five blinks in 1 s make slices of 0.2 s, each hidden in its first half and shown in its
    // second. The steps land at 0.05 (hidden), 0.15 (shown) and 0.25, which is 0.05 into the
    // second slice (hidden).
    blink->step(0.05f);
    EXPECT_FALSE(node->isVisible());
    blink->step(0.1f);
    EXPECT_TRUE(node->isVisible());
    blink->step(0.1f);
    EXPECT_FALSE(node->isVisible());
    // Stopped while hidden, the node must get back the visibility it had at the start.
    blink->stop();
    EXPECT_TRUE(node->isVisible());

    Node* hidden = Node::create();
    // Starting hidden separates restoring the old state from simply showing the node: a stop that
    // always made it visible would fail here.
    hidden->setVisible(false);
    auto* negative = Blink::create(1, -4); // blinks 0 times
    negative->startWithTarget(hidden);
    negative->step(0);
    negative->step(0.5f);
    EXPECT_FALSE(hidden->isVisible());
    negative->stop();
    EXPECT_FALSE(hidden->isVisible());
    // Stopping without a target touches nothing.
    auto* loose = Blink::create(1, 2);
    loose->stop();
}

TEST_F(ActionIntervalTest, FadesAndTheirRoundTrip)
{
    Node* node = Node::create();
    node->setOpacity(0);
    auto* to = FadeTo::create(1, 255);
    to->startWithTarget(node);
    to->update(0.5f);
    // Halfway is 127.5, and the fraction is cut off, not rounded.
    EXPECT_EQ(127, node->getOpacity());
    EXPECT_EQ(nullptr, to->reverse());

    node->setOpacity(50);
    auto* in = FadeIn::create(1);
    // The reverse is created before the FadeIn has ever started, so it cannot know the 50 yet. It
    // has to ask the FadeIn for its starting opacity when its own turn comes, and so returns to 50
    // and not to 0.
    auto* seq = Sequence::create({in, in->reverse()});
    seq->startWithTarget(node);
    seq->update(0.5f);
    EXPECT_EQ(255, node->getOpacity());
    seq->update(1.0f);
    EXPECT_EQ(50, node->getOpacity());

    // The reverse keeps the action it refers to alive.
    node->retain();
    node->setOpacity(80);
    FadeOut* fadeOut = FadeOut::create(1);
    fadeOut->startWithTarget(node); // leaves from 80
    FadeTo* rev = fadeOut->reverse();
    rev->retain();
    // Drops the pool's reference to the FadeOut, leaving the reverse as its only holder. The node
    // and the reverse survive through the retains above.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Moves the opacity away from 80, so the value checked below can only come from the FadeOut.
    node->setOpacity(0);
    rev->startWithTarget(node);
    rev->update(1.0f);
    EXPECT_EQ(80, node->getOpacity());
    rev->release();
    // Gives the retain above back to the pool, which keeps the node usable for the rest of the
    // test.
    node->autorelease();

    // A FadeOut made directly fades to 0 every time.
    node->setOpacity(200);
    auto* out = FadeOut::create(1);
    out->startWithTarget(node);
    out->update(1.0f);
    EXPECT_EQ(0, node->getOpacity());
}

TEST_F(ActionIntervalTest, OvershootingEasesClampOpacityAndColour)
{
    Node* node = Node::create();
    node->setOpacity(0);
    auto* fade = EaseBackOut::create(FadeTo::create(1, 255));
    fade->startWithTarget(node);
    // Without a clamp, a value above 255 would wrap in the byte that stores it: 260 would show as
    // 4, a nearly invisible node at the peak of the fade.
    fade->update(0.6f); // the curve is above 1 here
    EXPECT_EQ(255, node->getOpacity());
    auto* fadeDown = EaseBackIn::create(FadeTo::create(1, 0));
    node->setOpacity(255);
    fadeDown->startWithTarget(node);
    fadeDown->update(0.3f); // below 0: above the start value
    EXPECT_EQ(255, node->getOpacity());

    node->setColor(Color3B(50, 100, 250));
    auto* by = TintBy::create(1, -100, 30, 20);
    by->startWithTarget(node);
    by->update(1.0f);
    // The sums are 50 - 100 = -50, 100 + 30 = 130 and 250 + 20 = 270. The outer two are clamped to
    // 0 and 255; wrapped bytes would give 206 and 14.
    EXPECT_EQ(0, node->getColor().r);
    EXPECT_EQ(130, node->getColor().g);
    EXPECT_EQ(255, node->getColor().b);
    // Clones keep the signed deltas; reverses negate them.
    node->setColor(Color3B(100, 100, 100));
    // Negative deltas must survive the copy with their sign: 100 - 20, 100 + 30 and 100 - 40 give
    // 80, 130 and 60. The reverse is taken from the clone, so it checks that copy as well.
    TintBy* copy = TintBy::create(1, -20, 30, -40)->clone();
    copy->startWithTarget(node);
    copy->update(1.0f);
    EXPECT_EQ(Color3B(80, 130, 60), node->getColor());
    TintBy* back = copy->reverse();
    back->startWithTarget(node);
    back->update(1.0f);
    EXPECT_EQ(Color3B(100, 100, 100), node->getColor());

    auto* tint = EaseElasticOut::create(TintTo::create(1, 255, 0, 10));
    node->setColor(Color3B(200, 20, 0));
    tint->startWithTarget(node);
    // The elastic curve is past 1 here, so red, rising from 200 to 255, aims above the range while
    // green, falling from 20 to 0, aims below it. One step thus tests both clamps.
    tint->update(0.2f);
    EXPECT_EQ(255, node->getColor().r);
    EXPECT_EQ(0, node->getColor().g);
}
