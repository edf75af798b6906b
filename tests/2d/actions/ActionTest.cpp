// The action base classes and the time model of interval and instant actions.

#include "2d/actions/Action.h"
#include "2d/actions/ActionInstant.h"
#include "2d/actions/ActionInterval.h"
#include "2d/Node.h"
#include "base/AutoreleasePool.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

using namespace cc;

namespace {

// An interval action that records every update it receives.
class ProbeAction : public ActionInterval {
public:
    static ProbeAction* create(float duration)
    {
        return createWith<ProbeAction>([&](ProbeAction* a) { return a->initWithDuration(duration); });
    }
    // Only the stored duration goes into the copy. Tag, target, elapsed time and the recorded
    // updates stay behind, because create builds a new object and runs initWithDuration again.
    ProbeAction* clone() const override { return create(_duration); }
    // Gives the same action as clone: the probe has no direction to turn round, so the override
    // only supplies an object of the right type.
    ProbeAction* reverse() const override { return create(_duration); }
    void update(float t) override { updates.push_back(t); }

    std::vector<float> updates;
};

// The instant counterpart of ProbeAction. Its init step only returns true, so it never goes
// through initWithDuration and keeps the duration the base class gives it.
class ProbeInstant : public ActionInstant {
public:
    static ProbeInstant* create()
    {
        return createWith<ProbeInstant>([](ProbeInstant*) { return true; });
    }
    ProbeInstant* clone() const override { return create(); }
    ProbeInstant* reverse() const override { return create(); }
    void update(float t) override { updates.push_back(t); }

    std::vector<float> updates;
};

class ActionTest : public ::testing::Test {
protected:
    // The tests hold autoreleased actions and nodes as raw pointers and never release them.
    // Clearing the pool here drops its references once the test body has finished with them.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(ActionTest, FreshActionHasNoTagNoTargetAndDescribesItsTag)
{
    auto* action = ProbeAction::create(1.0f);
    EXPECT_EQ(action->getTag(), -1);
    EXPECT_EQ(action->getTarget(), nullptr);
    EXPECT_EQ(action->getOriginalTarget(), nullptr);
    EXPECT_EQ(action->description(), "<Action | Tag = -1");
    action->setTag(7);
    EXPECT_EQ(action->description(), "<Action | Tag = 7");

    // The bare base class counts as done without ever being started, and its clone and reverse
    // give null. The call through Clonable must reach the same clone, so callers of that interface
    // have to expect null too.
    Action plain;
    EXPECT_TRUE(plain.isDone());
    EXPECT_EQ(plain.clone(), nullptr);
    EXPECT_EQ(plain.reverse(), nullptr);
    Clonable& asClonable = plain;
    EXPECT_EQ(asClonable.clone(), nullptr);
}

TEST_F(ActionTest, StartAndStopSetTargets)
{
    Node* node = Node::create();
    auto* action = ProbeAction::create(1.0f);
    action->startWithTarget(node);
    EXPECT_EQ(action->getTarget(), node);
    EXPECT_EQ(action->getOriginalTarget(), node);
    action->stop();
    EXPECT_EQ(action->getTarget(), nullptr);
    // stop clears only the current target. The original target outlives it, so it can't be used to
    // tell whether an action is still running.
    EXPECT_EQ(action->getOriginalTarget(), node);
}

TEST_F(ActionTest, CloneThroughClonableIsAnUntaggedFreshCopy)
{
    auto* action = ProbeAction::create(2.0f);
    action->setTag(3);
    action->startWithTarget(nullptr);
    action->step(0.0f);
    // Elapsed is now 0.5 and the tag is 3, so the -1 and 0 expected of the copy show that running
    // state is not carried over.
    action->step(0.5f);

    Clonable* copy = static_cast<Clonable*>(action)->clone();
    // The interface returns a plain Clonable pointer. The cast checks that the override in
    // ProbeAction made the object, and the assertion stops the test before a null is read.
    auto* probe = dynamic_cast<ProbeAction*>(copy);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->getTag(), -1);
    EXPECT_EQ(probe->getDuration(), 2.0f);
    EXPECT_EQ(probe->getElapsed(), 0.0f);
    EXPECT_EQ(probe->getTarget(), nullptr);
}

// Each row: duration, the dt of every step (the first step's dt is
// discarded), the fractions expected and whether the action is done after
// the last step.
struct StepCase {
    const char* name;
    float duration;
    std::vector<float> dts;
    // Compared for exact equality, so new rows need values that floats hold exactly, such as
    // quarters and halves.
    std::vector<float> fractions;
    bool done;
};

TEST_F(ActionTest, StepTurnsElapsedTimeIntoFractions)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With the first dt dropped, n steps add up n - 1 deltas: four steps of 0.5 reach 1.5 of 2, or
    // 0.75, and the fifth reaches 1. In the negative row elapsed goes 0, 0.5, 0.25, -0.75, and the
    // last is clamped to 0. In the NaN row the fraction is 1 yet the action is not done, since an
    // ordered comparison with NaN is false.
    const std::vector<StepCase> cases = {
        { "quarters", 2.0f, { 0.5f, 0.5f, 0.5f, 0.5f }, { 0.0f, 0.25f, 0.5f, 0.75f }, false },
        { "quarters done", 2.0f, { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f }, { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f }, true },
        { "first dt discarded", 1.0f, { 100.0f, 0.25f }, { 0.0f, 0.25f }, false },
        { "overshoot clamps", 1.0f, { 0.0f, 3.0f }, { 0.0f, 1.0f }, true },
        { "negative dt", 1.0f, { 0.0f, 0.5f, -0.25f, -1.0f }, { 0.0f, 0.5f, 0.25f, 0.0f }, false },
        { "nan gives 1", 1.0f, { 0.0f, nan }, { 0.0f, 1.0f }, false },
        // Zero duration is stored as FLT_EPSILON.
        { "zero duration", 0.0f, { 0.5f, FLT_EPSILON }, { 0.0f, 1.0f }, true },
        { "zero duration tiny dt", 0.0f, { 0.5f, FLT_EPSILON / 2 }, { 0.0f, 0.5f }, false },
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* action = ProbeAction::create(c.duration);
        action->startWithTarget(nullptr);
        for (float dt : c.dts)
            action->step(dt);
        EXPECT_EQ(action->updates, c.fractions);
        EXPECT_EQ(action->isDone(), c.done);
    }
}

TEST_F(ActionTest, DurationZeroIsStoredAsEpsilonOnlyThroughInit)
{
    auto* action = ProbeAction::create(0.0f);
    EXPECT_EQ(action->getDuration(), FLT_EPSILON);
    EXPECT_EQ(action->getDuration(), 1.1920929e-7f);

    // setDuration stores 0; stepping divides by FLT_EPSILON instead.
    action->setDuration(0.0f);
    EXPECT_EQ(action->getDuration(), 0.0f);
    action->startWithTarget(nullptr);
    action->step(1.0f);
    action->step(0.1f);
    // The first step has elapsed 0, and 0 / 0 would be NaN, so the leading 0 depends on the
    // substituted divisor. On the second step 0.1 / FLT_EPSILON is far above 1 and is clamped.
    EXPECT_EQ(action->updates, (std::vector<float> { 0.0f, 1.0f }));
    EXPECT_FALSE(std::isnan(action->updates.back()));

    EXPECT_EQ(action->getAmplitudeRate(), 0.0f);
    action->setAmplitudeRate(3.0f);
    EXPECT_EQ(action->getAmplitudeRate(), 0.0f);
}

TEST_F(ActionTest, OneSecondAtSixtyFramesPerSecondIsDoneOnStep62)
{
    auto* action = ProbeAction::create(1.0f);
    action->startWithTarget(nullptr);
    int doneAt = 0;
    // Stops at the first step that reports done, so the size check below counts exactly the
    // updates up to that point. The bound of 100 ends the loop if the action never finishes.
    for (int step = 1; step <= 100 && !doneAt; ++step) {
        action->step(1.0f / 60.0f);
        if (action->isDone())
            doneAt = step;
    }
    // Step 1 adds nothing, so step 61 has summed 60 deltas of 1/60. In float that sum stays just
    // under 1, and one more step is needed.
    EXPECT_EQ(doneAt, 62);
    ASSERT_EQ(action->updates.size(), 62u);
    EXPECT_EQ(action->updates.front(), 0.0f);
    EXPECT_LT(action->updates[60], 1.0f); // 60 deltas fall just short
    EXPECT_EQ(action->updates[61], 1.0f);
}

TEST_F(ActionTest, RestartResetsElapsedAndTheFirstStep)
{
    auto* action = ProbeAction::create(1.0f);
    action->startWithTarget(nullptr);
    action->step(0.0f);
    action->step(0.5f);
    EXPECT_EQ(action->getElapsed(), 0.5f);
    action->startWithTarget(nullptr);
    EXPECT_EQ(action->getElapsed(), 0.0f);
    action->step(0.5f);
    // The probe never clears its list, so it spans both runs. The last 0 comes from the step of
    // 0.5 after the restart: its dt is discarded like that of any first step.
    EXPECT_EQ(action->updates, (std::vector<float> { 0.0f, 0.5f, 0.0f }));
}

TEST_F(ActionTest, InstantActionUpdatesOnceWithOneAndIsDone)
{
    auto* action = ProbeInstant::create();
    EXPECT_TRUE(action->isDone());
    action->startWithTarget(nullptr);
    action->step(123.0f);
    // The dt of 123 has no influence: an instant action passes 1 to update on its very first step,
    // where an interval action would pass 0.
    EXPECT_EQ(action->updates, std::vector<float> { 1.0f });
    EXPECT_TRUE(action->isDone());
    // A true 0, unlike an interval action initialised with 0, which stores FLT_EPSILON.
    EXPECT_EQ(action->getDuration(), 0.0f);
}

} // namespace
