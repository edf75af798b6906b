// Progress actions on a real progress timer: interpolation from the timer's
// own start, the swapped reverse, the timer's clamping, and targets that are
// not progress timers.

#include "2d/drawnodes/DrawNodeTestSupport.h"

#include "2d/actions/ActionProgressTimer.h"
#include "2d/drawnodes/ProgressTimer.h"

using namespace cc;
using namespace corvid::test;

namespace {

// Runs progress actions against a real ProgressTimer and reads the result back with getPercentage.
// Each test starts an action on a target before stepping it by calling update with a fraction of
// the run, so no clock is involved. The timer keeps its value between steps, so a test resets it
// where a leftover value could pass for a new one.
class ActionProgressTimerTest : public DrawNodeRenderTest {
protected:
    ProgressTimer* timer(float percent)
    {
        ProgressTimer* t = keep(ProgressTimer::create(Sprite::createWithTexture(solid(8, 8, Color4B(255, 255, 255, 255)))));
        t->setPercentage(percent);
        return t;
    }
};

TEST_F(ActionProgressTimerTest, ProgressToRunsFromTheTimersPercentageAtEachStart)
{
    ProgressTimer* t = timer(30);
    ProgressTo* to = ProgressTo::create(2, 80);
    ASSERT_NE(nullptr, to);
    to->startWithTarget(t);
    // Half way from 30 to 80 is 30 + 50 * 0.5 = 55.
    to->update(0.5f);
    EXPECT_FLOAT_EQ(55, t->getPercentage());
    to->update(1);
    EXPECT_FLOAT_EQ(80, t->getPercentage());

    // Run again: starts from 80, so every update keeps 80.
    to->startWithTarget(t);
    for (float s : {0.0f, 0.3f, 1.0f}) {
        to->update(s);
        EXPECT_FLOAT_EQ(80, t->getPercentage()) << s;
    }

    EXPECT_EQ(nullptr, to->reverse());
    ProgressTo* copy = to->clone();
    ASSERT_NE(nullptr, copy);
    EXPECT_FLOAT_EQ(2, copy->getDuration());
    // The timer already stands at 80, so without this reset the check below would pass even if the
    // copy wrote nothing.
    t->setPercentage(0);
    copy->startWithTarget(t);
    copy->update(1);
    EXPECT_FLOAT_EQ(80, t->getPercentage());
}

TEST_F(ActionProgressTimerTest, ProgressFromToReversesAndTheTimerClamps)
{
    ProgressTimer* t = timer(50);
    ProgressFromTo* a = ProgressFromTo::create(2, 100, 0);
    ASSERT_NE(nullptr, a);
    ProgressFromTo* back = a->reverse();
    ASSERT_NE(nullptr, back);
    EXPECT_FLOAT_EQ(2, back->getDuration());
    back->startWithTarget(t);
    back->update(0.25f);
    // The forward action would give 75 here, so 25 can only come from swapped ends.
    EXPECT_FLOAT_EQ(25, t->getPercentage()) << "reverse runs 0 -> 100";

    // -50 .. 150: value = -50 + 200 t; the timer holds 0 below and 100 above.
    ProgressFromTo* wide = ProgressFromTo::create(1, -50, 150);
    wide->startWithTarget(t);
    // At 0.2 the raw value is -10, which the timer holds at 0; at 0.75 it is exactly 100.
    const struct {
        float time, want;
    } cases[] = {{0, 0}, {0.2f, 0}, {0.25f, 0}, {0.5f, 50}, {0.75f, 100}, {1, 100}};
    for (const auto& c : cases) {
        wide->update(c.time);
        EXPECT_FLOAT_EQ(c.want, t->getPercentage()) << c.time;
    }
    ProgressFromTo* copy = wide->clone();
    copy->startWithTarget(t);
    copy->update(0.5f);
    EXPECT_FLOAT_EQ(50, t->getPercentage());
}

TEST_F(ActionProgressTimerTest, OtherTargetsAreLeftAlone)
{
    Node* plain = keep(Node::create());
    plain->setScale(2);
    // The casts give both list elements one type, which the braced list needs.
    for (ActionInterval* a : {static_cast<ActionInterval*>(ProgressTo::create(1, 80)),
                              static_cast<ActionInterval*>(ProgressFromTo::create(1, 0, 100))}) {
        a->startWithTarget(plain);
        a->update(0.5f);
        a->update(1);
        EXPECT_FLOAT_EQ(2, plain->getScale());
    }
}

} // namespace
