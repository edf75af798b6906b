// The scheduler: per-frame callbacks by priority, interval timers, script
// timers, pausing, time scale, the main-thread queue, and schedules added or
// removed while the scheduler is running them.

#include "base/AutoreleasePool.h"
#include "base/Scheduler.h"
#include "base/ScriptSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace cc;

namespace {

// A Ref target whose timer callbacks record (name, elapsed) and may run an
// extra action supplied by the test.
class Target : public Ref {
public:
    explicit Target(std::vector<std::pair<std::string, float>>* log, std::string name = "t")
        : _log(log)
        , _name(std::move(name))
    {
    }
    ~Target() override
    {
        if (onDestroy)
            onDestroy(this);
    }

    void tickA(float dt)
    {
        record("A", dt, onA);
        if (releaseSelfInA) {
            release();
            // A callback may go on after dropping its target's last
            // reference: the scheduler keeps the target until it returns.
            if (recordAfterRelease)
                _log->emplace_back(_name + ".after release", dt);
        }
    }
    void tickB(float dt) { record("B", dt, onB); }
    void tickC(float dt) { record("C", dt, onC); }
    void update(float dt) { record("update", dt, onUpdate); }

    std::function<void()> onA, onB, onC, onUpdate;
    std::function<void(Target*)> onDestroy;
    bool releaseSelfInA = false;
    bool recordAfterRelease = false;

private:
    void record(const char* what, float dt, const std::function<void()>& extra)
    {
        _log->emplace_back(_name + "." + what, dt);
        if (extra)
            extra();
    }

    std::vector<std::pair<std::string, float>>* _log;
    std::string _name;
};

using Log = std::vector<std::pair<std::string, float>>;

std::vector<std::string> names(const Log& log)
{
    std::vector<std::string> out;
    for (const auto& entry : log)
        out.push_back(entry.first);
    return out;
}

class SchedulerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (Target* target : _targets)
            target->release();
        scheduler->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    Target* make(const std::string& name)
    {
        auto* target = new Target(&log, name);
        _targets.push_back(target);
        return target;
    }

    Scheduler* scheduler = new Scheduler();
    Log log;

private:
    std::vector<Target*> _targets;
};

// ---- per-frame callbacks ----

TEST_F(SchedulerTest, PerFrameCallbacksRunByPriorityThenSchedulingOrder)
{
    std::vector<std::string> order;
    int keys[9];
    auto add = [&](int index, int priority, const std::string& name) {
        scheduler->schedulePerFrame([&order, name](float) { order.push_back(name); }, &keys[index], priority, false);
    };
    add(0, 3, "p3");
    add(1, 0, "z1");
    add(2, -1, "m1a");
    add(3, 0, "z2");
    add(4, -5, "m5");
    add(5, 1, "p1");
    add(6, -1, "m1b");
    add(7, Scheduler::PRIORITY_SYSTEM, "system");
    add(8, 0, "z3");

    scheduler->update(0.1f);
    EXPECT_EQ(order, (std::vector<std::string> { "system", "m5", "m1a", "m1b", "z1", "z2", "z3", "p1", "p3" }));
}

TEST_F(SchedulerTest, ScheduleUpdateCallsTargetUpdateWithTheDelta)
{
    Target* target = make("n");
    scheduler->scheduleUpdate(target, 0, false);
    scheduler->update(0.25f);
    scheduler->update(0.5f);
    EXPECT_EQ(log, (Log { { "n.update", 0.25f }, { "n.update", 0.5f } }));

    scheduler->unscheduleUpdate(target);
    scheduler->update(0.25f);
    EXPECT_EQ(log.size(), 2u);
    scheduler->unscheduleUpdate(nullptr); // ignored
}

TEST_F(SchedulerTest, ReschedulingOutsideUpdateChangesPriority)
{
    std::vector<std::string> order;
    int a, b;
    scheduler->schedulePerFrame([&](float) { order.push_back("a"); }, &a, 0, false);
    scheduler->schedulePerFrame([&](float) { order.push_back("b"); }, &b, 0, false);
    // Same priority: only revived, no second entry, original callback kept.
    scheduler->schedulePerFrame([&](float) { order.push_back("a2"); }, &a, 0, false);
    scheduler->update(0.1f);
    EXPECT_EQ(order, (std::vector<std::string> { "a", "b" }));

    order.clear();
    scheduler->schedulePerFrame([&](float) { order.push_back("a3"); }, &a, 5, false);
    scheduler->update(0.1f);
    EXPECT_EQ(order, (std::vector<std::string> { "b", "a3" }));
}

TEST_F(SchedulerTest, PerFrameRemovalAndAdditionDuringUpdate)
{
    std::vector<std::string> order;
    int a, b, c, d, e, neg, late;
    scheduler->schedulePerFrame([&](float) {
        order.push_back("a");
        // Unscheduling a later entry of the same pass skips it at once.
        scheduler->unscheduleUpdate(&c);
        // Appended behind the remembered successor (b): runs this frame.
        scheduler->schedulePerFrame([&](float) {
            order.push_back("d");
            // d is the last zero entry: its successor is the list end, so an
            // entry appended now waits for the next frame.
            scheduler->schedulePerFrame([&](float) { order.push_back("late"); }, &late, 0, false);
        }, &d, 0, false);
    }, &a, 0, false);
    scheduler->schedulePerFrame([&](float) { order.push_back("b"); }, &b, 0, false);
    scheduler->schedulePerFrame([&](float) { order.push_back("c"); }, &c, 0, false);
    scheduler->schedulePerFrame([&](float) {
        order.push_back("neg");
        // A positive entry added from the negative pass runs this frame.
        scheduler->schedulePerFrame([&](float) { order.push_back("e"); }, &e, 4, false);
    }, &neg, -3, false);

    scheduler->update(0.1f);
    EXPECT_EQ(order, (std::vector<std::string> { "neg", "a", "b", "d", "e" }));

    order.clear();
    scheduler->unscheduleUpdate(&neg);
    scheduler->unscheduleUpdate(&a);
    scheduler->unscheduleUpdate(&e);
    scheduler->update(0.1f);
    // c was deleted at the end of the last frame; late now runs.
    EXPECT_EQ(order, (std::vector<std::string> { "b", "d", "late" }));
}

TEST_F(SchedulerTest, PerFrameCallbackCannotChangeItsPriorityDuringUpdate)
{
    std::vector<std::string> order;
    int a, b;
    scheduler->schedulePerFrame([&](float) { order.push_back("b"); }, &b, 1, false);
    scheduler->schedulePerFrame([&](float) {
        order.push_back("a");
        scheduler->schedulePerFrame([&](float) { order.push_back("a-new"); }, &a, 10, false);
    }, &a, 0, false);
    scheduler->update(0.1f);
    scheduler->update(0.1f);
    EXPECT_EQ(order, (std::vector<std::string> { "a", "b", "a", "b" }));
}

TEST_F(SchedulerTest, PerFrameCallbackUnschedulingItselfAndBeingRevived)
{
    int calls = 0;
    int self;
    scheduler->schedulePerFrame([&](float) {
        ++calls;
        scheduler->unscheduleUpdate(&self);
        // Re-scheduling a marked entry revives it (with its first callback).
        if (calls < 3)
            scheduler->schedulePerFrame([](float) { }, &self, 0, false);
    }, &self, 0, false);
    for (int i = 0; i < 5; ++i)
        scheduler->update(0.1f);
    EXPECT_EQ(calls, 3);
}

TEST_F(SchedulerTest, UnscheduleAllFromAPerFrameCallback)
{
    std::vector<std::string> order;
    int keys[4];
    scheduler->schedulePerFrame([&](float) { order.push_back("system"); }, &keys[0], Scheduler::PRIORITY_SYSTEM, false);
    scheduler->schedulePerFrame([&](float) {
        order.push_back("clear");
        scheduler->unscheduleAll();
    }, &keys[1], 0, false);
    scheduler->schedulePerFrame([&](float) { order.push_back("zero"); }, &keys[2], 0, false);
    scheduler->schedulePerFrame([&](float) { order.push_back("pos"); }, &keys[3], 5, false);
    scheduler->update(0.1f);
    scheduler->update(0.1f);
    EXPECT_EQ(order, (std::vector<std::string> { "system", "clear" }));
}

// ---- timers ----

struct TimerCase {
    const char* name;
    float interval;
    unsigned int repeat;
    float delay;
    float dt;
    int frames;
    // (frame number counted from 1, elapsed value received)
    std::vector<std::pair<int, float>> firings;
    bool stillScheduled;
};

TEST_F(SchedulerTest, TimerFiringsFollowIntervalRepeatAndDelay)
{
    const std::vector<TimerCase> cases = {
        // The first update only starts the timer; firing at 0.5 accumulated.
        { "interval", 0.5f, REPEAT_FOREVER, 0.0f, 0.25f, 7, { { 3, 0.5f }, { 5, 0.5f }, { 7, 0.5f } }, true },
        // The surplus of a frame is dropped: 0.3 fires at 0.5 every 2 frames.
        { "surplus dropped", 0.3f, REPEAT_FOREVER, 0.0f, 0.25f, 5, { { 3, 0.5f }, { 5, 0.5f } }, true },
        // Repeat 2 with delay 1: delay, then two intervals, then removed.
        { "repeat and delay", 1.0f, 2, 1.0f, 0.5f, 11, { { 3, 1.0f }, { 5, 1.0f }, { 7, 1.0f } }, false },
        // Delay surplus is carried into the first interval.
        { "delay surplus", 0.5f, 1, 0.75f, 0.5f, 6, { { 3, 1.0f }, { 4, 0.75f } }, false },
        { "once", 0.25f, 0, 0.0f, 0.25f, 5, { { 2, 0.25f } }, false },
        { "every frame", 0.0f, REPEAT_FOREVER, 0.0f, 0.125f, 3, { { 2, 0.125f }, { 3, 0.125f } }, true },
        // Run for ever with a delay: the delay, then every interval.
        { "forever after delay", 0.25f, REPEAT_FOREVER, 0.5f, 0.25f, 5, { { 3, 0.5f }, { 4, 0.25f }, { 5, 0.25f } }, true },
    };
    for (const TimerCase& c : cases) {
        SCOPED_TRACE(c.name);
        Log timerLog;
        auto* target = new Target(&timerLog);
        std::vector<std::pair<int, float>> firings;
        int frame = 0;
        target->onA = [&] { firings.emplace_back(frame, timerLog.back().second); };
        scheduler->schedule(CC_SCHEDULE_SELECTOR(Target::tickA), target, c.interval, c.repeat, c.delay, false);
        for (frame = 1; frame <= c.frames; ++frame)
            scheduler->update(c.dt);
        EXPECT_EQ(firings, c.firings);
        EXPECT_EQ(scheduler->isScheduled(CC_SCHEDULE_SELECTOR(Target::tickA), target), c.stillScheduled);
        scheduler->unscheduleAllForTarget(target);
        target->release();
    }
}

TEST_F(SchedulerTest, TimerSetupAndAccessors)
{
    auto* timer = new TimerTargetSelector();
    timer->initWithSelector(scheduler, CC_SCHEDULE_SELECTOR(Target::tickA), nullptr, 0.5f, 3, 0.0f);
    EXPECT_EQ(timer->getElapsed(), -1.0f);
    EXPECT_FALSE(timer->isRunForever());
    timer->setupTimerWithInterval(2.0f, REPEAT_FOREVER, 1.0f);
    EXPECT_TRUE(timer->isRunForever());
    EXPECT_EQ(timer->getInterval(), 2.0f);
    EXPECT_EQ(timer->getDelay(), 1.0f);
    timer->setInterval(3.0f);
    EXPECT_EQ(timer->getInterval(), 3.0f);
    // No target: updating and firing does nothing harmful.
    timer->update(0.0f);
    timer->update(5.0f);
    timer->release();
}

TEST_F(SchedulerTest, ReschedulingASelectorOnlyChangesItsInterval)
{
    Target* target = make("t");
    scheduler->schedule(CC_SCHEDULE_SELECTOR(Target::tickA), target, 1.0f, 0, 0.0f, false);
    scheduler->update(0.25f); // start
    scheduler->update(0.25f);
    // Repeat and elapsed stay; the interval drops to 0.5.
    scheduler->schedule(CC_SCHEDULE_SELECTOR(Target::tickA), target, 0.5f, REPEAT_FOREVER, 0.0f, false);
    scheduler->update(0.25f);
    EXPECT_EQ(log, (Log { { "t.A", 0.5f } }));
    // Repeat 0 kept: the timer is gone after firing once.
    EXPECT_FALSE(scheduler->isScheduled(CC_SCHEDULE_SELECTOR(Target::tickA), target));
}

TEST_F(SchedulerTest, TimersRunTargetByTargetInFirstScheduledOrder)
{
    Target* t1 = make("one");
    Target* t2 = make("two");
    scheduler->schedule(CC_SCHEDULE_SELECTOR(Target::tickA), t2, 0.0f, false);
    scheduler->schedule(CC_SCHEDULE_SELECTOR(Target::tickA), t1, 0.0f, false);
    scheduler->schedule(CC_SCHEDULE_SELECTOR(Target::tickB), t2, 0.0f, false);
    scheduler->update(0.1f);
    scheduler->update(0.1f);
    EXPECT_EQ(names(log), (std::vector<std::string> { "two.A", "two.B", "one.A" }));

    // A target whose entry went away and came back moves to the end.
    log.clear();
    scheduler->unscheduleAllForTarget(t2);
    scheduler->schedule(CC_SCHEDULE_SELECTOR(Target::tickA), t2, 0.0f, false);
    scheduler->update(0.1f);
    scheduler->update(0.1f);
    EXPECT_EQ(names(log), (std::vector<std::string> { "one.A", "one.A", "two.A" }));
}

TEST_F(SchedulerTest, TimerUnschedulingItselfAndOthers)
{
    Target* t1 = make("one");
    Target* t2 = make("two");
    scheduler->schedule(CC_SCHEDULE_SELECTOR(Target::tickA), t1, 0.0f, false);
    scheduler->schedule(CC_SCHEDULE_SELECTOR(Target::tickB), t1, 0.0f, false);
    scheduler->schedule(CC_SCHEDULE_SELECTOR(Target::tickC), t1, 0.0f, false);
    scheduler->schedule(CC_SCHEDULE_SELECTOR(Target::tickA), t2, 0.0f, false);
    scheduler->update(0.1f); // start all

    // A removes itself and B: C still runs next in the same pass (the index
    // is corrected), A's timer object lives until its update returns.
    t1->onA = [&] {
        scheduler->unschedule(CC_SCHEDULE_SELECTOR(Target::tickA), t1);
        scheduler->unschedule(CC_SCHEDULE_SELECTOR(Target::tickB), t1);
    };
    scheduler->update(0.1f);
    EXPECT_EQ(names(log), (std::vector<std::string> { "one.A", "one.C", "two.A" }));

    // C removes every timer of its own target and of the next target.
    log.clear();
    t1->onC = [&] {
        scheduler->unscheduleAllForTarget(t1);
        scheduler->unscheduleAllForTarget(t2);
    };
    scheduler->update(0.1f);
    EXPECT_EQ(names(log), (std::vector<std::string> { "one.C" }));
    log.clear();
    scheduler->update(0.1f);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(scheduler->isScheduled(CC_SCHEDULE_SELECTOR(Target::tickC), t1));
}

TEST_F(SchedulerTest, TimerAddedToItsOwnEmptiedTargetKeepsTheEntry)
{
    Target* t1 = make("one");
    scheduler->schedule(CC_SCHEDULE_SELECTOR(Target::tickA), t1, 0.0f, false);
    scheduler->update(0.1f);
    bool done = false;
    t1->onA = [&] {
        if (done)
            return;
        done = true;
        // The target is the one being run: its entry outlives the removal
        // and the new timer starts in this pass.
        scheduler->unscheduleAllForTarget(t1);
        scheduler->schedule(CC_SCHEDULE_SELECTOR(Target::tickB), t1, 0.0f, false);
    };
    scheduler->update(0.1f); // A fires, B is added and started in this pass
    scheduler->update(0.1f); // B fires
    EXPECT_EQ(names(log), (std::vector<std::string> { "one.A", "one.B" }));
    EXPECT_TRUE(scheduler->isScheduled(CC_SCHEDULE_SELECTOR(Target::tickB), t1));
}

TEST_F(SchedulerTest, TimerAppendedDuringPassStartsInThatPass)
{
    Target* t1 = make("one");
    scheduler->schedule(CC_SCHEDULE_SELECTOR(Target::tickA), t1, 0.0f, false);
    scheduler->update(0.1f);
    t1->onA = [&] {
        scheduler->schedule(CC_SCHEDULE_SELECTOR(Target::tickB), t1, 0.0f, false);
    };
    scheduler->update(0.1f); // B appended and started
    scheduler->update(0.1f); // B fires
    EXPECT_EQ(names(log), (std::vector<std::string> { "one.A", "one.A", "one.B" }));
}

TEST_F(SchedulerTest, TargetReleasedFromInsideItsOwnTimer)
{
    // The target's destructor unschedules everything, as a node's does, while
    // its own timer is running.
    Log localLog;
    auto* doomed = new Target(&localLog, "doomed");
    Target* after = make("after");
    doomed->onDestroy = [this](Target* self) { scheduler->unscheduleAllForTarget(self); };
    scheduler->schedule(CC_SCHEDULE_SELECTOR(Target::tickA), doomed, 0.0f, false);
    scheduler->schedule(CC_SCHEDULE_SELECTOR(Target::tickB), doomed, 0.0f, false);
    scheduler->scheduleUpdate(doomed, 0, false);
    scheduler->schedule(CC_SCHEDULE_SELECTOR(Target::tickA), after, 0.0f, false);
    scheduler->update(0.1f);
    doomed->releaseSelfInA = true;
    scheduler->update(0.1f);
    scheduler->update(0.1f);
    EXPECT_EQ(names(localLog), (std::vector<std::string> { "doomed.update", "doomed.update", "doomed.A" }));
    EXPECT_EQ(names(log), (std::vector<std::string> { "after.A", "after.A" }));
}

TEST_F(SchedulerTest, TargetDroppedInsideItsTimerLivesUntilTheTimerReturns)
{
    Log localLog;
    auto* doomed = new Target(&localLog, "doomed");
    std::vector<std::string> destroyed;
    doomed->onDestroy = [&](Target* self) {
        destroyed.push_back(localLog.empty() ? "" : localLog.back().first);
        scheduler->unscheduleAllForTarget(self);
    };
    scheduler->schedule(CC_SCHEDULE_SELECTOR(Target::tickA), doomed, 0.0f, false);
    scheduler->schedule(CC_SCHEDULE_SELECTOR(Target::tickB), doomed, 0.0f, false);
    scheduler->update(0.1f); // starts the clocks
    doomed->releaseSelfInA = true;
    doomed->recordAfterRelease = true;
    scheduler->update(0.1f);
    scheduler->update(0.1f);
    // Destroyed once, after its callback's last step; its other timer did
    // not run on it.
    EXPECT_EQ(names(localLog), (std::vector<std::string> { "doomed.A", "doomed.after release" }));
    EXPECT_EQ(destroyed, (std::vector<std::string> { "doomed.after release" }));
}

TEST_F(SchedulerTest, TargetDroppedEarlierInThePassGetsNoMoreCalls)
{
    // The first target's update drops the last reference to the second; the
    // second's destruction waits for the pass's end, and meanwhile neither
    // its update nor its timer runs on it.
    Log localLog;
    Target* first = make("first");
    auto* dropped = new Target(&localLog, "dropped");
    int destroyed = 0;
    dropped->onDestroy = [&](Target* self) {
        ++destroyed;
        scheduler->unscheduleAllForTarget(self);
    };
    scheduler->scheduleUpdate(first, -1, false);
    scheduler->scheduleUpdate(dropped, 1, false);
    scheduler->schedule(CC_SCHEDULE_SELECTOR(Target::tickA), dropped, 0.0f, false);
    scheduler->update(0.1f); // starts the timer's clock
    first->onUpdate = [&] {
        if (dropped) {
            dropped->release();
            EXPECT_EQ(destroyed, 0) << "the pass still runs";
            dropped = nullptr;
        }
    };
    scheduler->update(0.1f);
    EXPECT_EQ(destroyed, 1);
    scheduler->update(0.1f);
    EXPECT_EQ(names(localLog), (std::vector<std::string> { "dropped.update" }));
    EXPECT_EQ(destroyed, 1);
}

TEST_F(SchedulerTest, UnscheduleAllFromInsideATimer)
{
    Target* t1 = make("one");
    Target* t2 = make("two");
    int system = 0;
    scheduler->schedulePerFrame([&](float) { ++system; }, &system, Scheduler::PRIORITY_SYSTEM, false);
    scheduler->schedule(CC_SCHEDULE_SELECTOR(Target::tickA), t1, 0.0f, false);
    scheduler->schedule(CC_SCHEDULE_SELECTOR(Target::tickB), t1, 0.0f, false);
    scheduler->schedule(CC_SCHEDULE_SELECTOR(Target::tickA), t2, 0.0f, false);
    scheduler->update(0.1f);
    t1->onA = [&] { scheduler->unscheduleAll(); };
    scheduler->update(0.1f);
    scheduler->update(0.1f);
    EXPECT_EQ(names(log), (std::vector<std::string> { "one.A" }));
    // The action manager's slot goes too.
    EXPECT_EQ(system, 2);
}

TEST_F(SchedulerTest, UnscheduleAllWithMinPriorityKeepsLowerPriorities)
{
    std::vector<std::string> order;
    int keys[5];
    const int priorities[5] = { Scheduler::PRIORITY_SYSTEM, -5, 0, 2, 7 };
    for (int i = 0; i < 5; ++i)
        scheduler->schedulePerFrame([&order, i](float) { order.push_back(std::to_string(i)); }, &keys[i],
            priorities[i], false);
    Target* t = make("t");
    scheduler->schedule(CC_SCHEDULE_SELECTOR(Target::tickA), t, 0.0f, false);

    scheduler->unscheduleAllWithMinPriority(2);
    scheduler->update(0.1f);
    scheduler->update(0.1f);
    // Timers go whatever the minimum; 2 and 7 go; the rest stay.
    EXPECT_EQ(order, (std::vector<std::string> { "0", "1", "2", "0", "1", "2" }));
    EXPECT_TRUE(log.empty());

    order.clear();
    scheduler->unscheduleAllWithMinPriority(-5);
    scheduler->update(0.1f);
    EXPECT_EQ(order, (std::vector<std::string> { "0" }));
}

TEST_F(SchedulerTest, NullArgumentsAreIgnoredAndKeysNeverMatch)
{
    Target* t = make("t");
    scheduler->schedule(CC_SCHEDULE_SELECTOR(Target::tickA), t, 0.0f, false);
    scheduler->unschedule(nullptr, t);
    scheduler->unschedule(CC_SCHEDULE_SELECTOR(Target::tickA), nullptr);
    scheduler->unscheduleAllForTarget(nullptr);
    scheduler->unschedule(CC_SCHEDULE_SELECTOR(Target::tickB), t); // not scheduled
    EXPECT_TRUE(scheduler->isScheduled(CC_SCHEDULE_SELECTOR(Target::tickA), t));
    EXPECT_FALSE(scheduler->isScheduled("tickA", t));
    EXPECT_FALSE(scheduler->isScheduled("", t));
}

// ---- pause, resume, time scale ----

TEST_F(SchedulerTest, PauseAndResumeTarget)
{
    Target* t = make("t");
    Target* other = make("o");
    scheduler->scheduleUpdate(t, 0, false);
    scheduler->schedule(CC_SCHEDULE_SELECTOR(Target::tickA), t, 0.0f, false);
    scheduler->scheduleUpdate(other, 0, false);
    scheduler->update(0.1f); // t.update, o.update; A starts

    log.clear();
    scheduler->pauseTarget(t);
    EXPECT_TRUE(scheduler->isTargetPaused(t));
    EXPECT_FALSE(scheduler->isTargetPaused(other));
    scheduler->update(0.1f);
    scheduler->update(0.1f);
    EXPECT_EQ(names(log), (std::vector<std::string> { "o.update", "o.update" }));

    log.clear();
    scheduler->resumeTarget(t);
    EXPECT_FALSE(scheduler->isTargetPaused(t));
    scheduler->update(0.1f);
    // The timer's elapsed was frozen while paused: 0.1 since its start.
    EXPECT_EQ(log, (Log { { "t.update", 0.1f }, { "o.update", 0.1f }, { "t.A", 0.1f } }));
}

TEST_F(SchedulerTest, PausedFlagOfNewAndExistingTimerEntries)
{
    Target* t = make("t");
    scheduler->schedule(CC_SCHEDULE_SELECTOR(Target::tickA), t, 0.0f, true);
    EXPECT_TRUE(scheduler->isTargetPaused(t));
    // An existing entry keeps its own flag.
    scheduler->schedule(CC_SCHEDULE_SELECTOR(Target::tickB), t, 0.0f, false);
    EXPECT_TRUE(scheduler->isTargetPaused(t));
    scheduler->update(0.1f);
    scheduler->update(0.1f);
    EXPECT_TRUE(log.empty());
    scheduler->resumeTarget(t);
    scheduler->update(0.1f);
    scheduler->update(0.1f);
    EXPECT_EQ(names(log), (std::vector<std::string> { "t.A", "t.B" }));
}

TEST_F(SchedulerTest, TimeScaleMultipliesEveryDelta)
{
    Target* t = make("t");
    scheduler->setTimeScale(0.5f);
    EXPECT_EQ(scheduler->getTimeScale(), 0.5f);
    scheduler->scheduleUpdate(t, 0, false);
    scheduler->schedule(CC_SCHEDULE_SELECTOR(Target::tickA), t, 0.25f, false);
    for (int i = 0; i < 6; ++i)
        scheduler->update(0.25f);
    // update gets 0.125 each frame; the timer starts on frame 1 and reaches
    // 0.25 on frames 3 and 5.
    EXPECT_EQ(names(log), (std::vector<std::string> { "t.update", "t.update", "t.update", "t.A", "t.update",
                              "t.update", "t.A", "t.update" }));
    for (const auto& entry : log)
        EXPECT_EQ(entry.second, entry.first == "t.A" ? 0.25f : 0.125f);

    log.clear();
    scheduler->setTimeScale(0.0f);
    scheduler->update(1.0f);
    scheduler->update(1.0f);
    EXPECT_EQ(log, (Log { { "t.update", 0.0f }, { "t.update", 0.0f } }));
}

// ---- script timers ----

class SchedulerRecordingEngine : public ScriptEngineProtocol {
public:
    struct Fired {
        int handler;
        float elapsed;
        bool nodeIsNull;
    };
    std::vector<Fired>* fired;
    std::vector<int>* removed;
    std::function<void()> onEvent;

    SchedulerRecordingEngine(std::vector<Fired>* f, std::vector<int>* r)
        : fired(f)
        , removed(r)
    {
    }
    ccScriptType getScriptType() override { return kScriptTypeLua; }
    void removeScriptObjectByObject(Ref*) override { }
    void removeScriptHandler(int handler) override { removed->push_back(handler); }
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeGlobalFunction(const char*) override { return 0; }
    int sendEvent(ScriptEvent* evt) override
    {
        if (evt->type == kScheduleEvent) {
            auto* data = static_cast<SchedulerScriptData*>(evt->data);
            fired->push_back({ data->handler, data->elapse, data->node == nullptr });
            if (onEvent)
                onEvent();
        }
        return 0;
    }
    bool handleAssert(const char*) override { return false; }
    bool parseConfig(ConfigType, const std::string&) override { return false; }
};

class SchedulerScriptTest : public SchedulerTest {
protected:
    void SetUp() override
    {
        engine = new SchedulerRecordingEngine(&fired, &removed);
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
    }
    void TearDown() override
    {
        SchedulerTest::TearDown(); // the scheduler frees its entries while the engine lives
        ScriptEngineManager::destroyInstance();
    }

    static void endOfFrame() { PoolManager::getInstance()->getCurrentPool()->clear(); }

    std::vector<SchedulerRecordingEngine::Fired> fired;
    std::vector<int> removed;
    SchedulerRecordingEngine* engine = nullptr;
};

TEST_F(SchedulerScriptTest, ScriptTimerFiresUntilItsEntryIsUnscheduled)
{
    unsigned int first = scheduler->scheduleScriptFunc(5, 0.5f, false);
    unsigned int second = scheduler->scheduleScriptFunc(6, 0.0f, true); // paused
    EXPECT_GT(first, 0u);
    EXPECT_EQ(second, first + 1);
    endOfFrame(); // the entries' creation references go

    for (int i = 0; i < 5; ++i)
        scheduler->update(0.25f);
    // Start, 0.25, 0.5 fire, 0.25, 0.5 fire; the paused entry never fires.
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0].handler, 5);
    EXPECT_EQ(fired[0].elapsed, 0.5f);
    EXPECT_TRUE(fired[0].nodeIsNull);

    scheduler->unscheduleScriptEntry(first);
    scheduler->unscheduleScriptEntry(9999); // unknown: ignored
    EXPECT_TRUE(removed.empty()); // only marked
    for (int i = 0; i < 4; ++i)
        scheduler->update(0.25f);
    EXPECT_EQ(fired.size(), 2u);
    EXPECT_EQ(removed, std::vector<int> { 5 });

    scheduler->unscheduleAll();
    EXPECT_EQ(removed, (std::vector<int> { 5, 6 }));
}

TEST_F(SchedulerScriptTest, ScriptTimersRunNewestFirstAndAddedOnesWait)
{
    scheduler->scheduleScriptFunc(1, 0.0f, false);
    scheduler->scheduleScriptFunc(2, 0.0f, false);
    scheduler->update(0.1f); // start both
    bool added = false;
    engine->onEvent = [&] {
        if (!added) {
            added = true;
            scheduler->scheduleScriptFunc(3, 0.0f, false);
        }
    };
    scheduler->update(0.1f);
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0].handler, 2);
    EXPECT_EQ(fired[1].handler, 1);
}

TEST_F(SchedulerScriptTest, ScriptTimerClearingAllEntriesWhileRunning)
{
    scheduler->scheduleScriptFunc(1, 0.0f, false);
    scheduler->scheduleScriptFunc(2, 0.0f, false);
    scheduler->scheduleScriptFunc(3, 0.0f, false);
    endOfFrame();
    scheduler->update(0.1f);
    engine->onEvent = [&] { scheduler->unscheduleAll(); };
    scheduler->update(0.1f);
    scheduler->update(0.1f);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].handler, 3);
    EXPECT_EQ(removed.size(), 3u);
}

// ---- main-thread queue ----

TEST_F(SchedulerScriptTest, WorkerFunctionsRunOnMainThreadAtEndOfNextUpdateInOrder)
{
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::string> order;
    std::vector<bool> onMain;

    std::thread worker([&] {
        for (int i = 0; i < 3; ++i)
            scheduler->performFunctionInMainThread([&, i] {
                order.push_back("f" + std::to_string(i));
                onMain.push_back(std::this_thread::get_id() == mainThread);
            });
    });
    worker.join();
    EXPECT_TRUE(order.empty()); // nothing runs outside update

    int key;
    scheduler->schedulePerFrame([&](float) { order.push_back("frame"); }, &key, 0, false);
    scheduler->scheduleScriptFunc(7, 0.0f, false);
    engine->onEvent = [&] {
        order.push_back("script");
        // Queued before the queue step of this update: runs at its end.
        scheduler->performFunctionInMainThread([&] { order.push_back("after-script"); });
    };
    scheduler->update(0.1f); // script timer starts; queue runs
    scheduler->update(0.1f);
    EXPECT_EQ(order,
        (std::vector<std::string> { "frame", "f0", "f1", "f2", "frame", "script", "after-script" }));
    EXPECT_EQ(onMain, (std::vector<bool> { true, true, true }));
}

TEST_F(SchedulerTest, QueuedFunctionsQueuingMoreRunOnTheFollowingUpdate)
{
    std::vector<std::string> order;
    int key;
    // Queued during the per-frame pass: before the queue step, so same frame.
    scheduler->schedulePerFrame([&](float) {
        order.push_back("frame");
        scheduler->unscheduleUpdate(&key);
        scheduler->performFunctionInMainThread([&] {
            order.push_back("first");
            // Queued while the queue runs (no deadlock): next update.
            scheduler->performFunctionInMainThread([&] { order.push_back("second"); });
        });
    }, &key, 0, false);
    scheduler->update(0.1f);
    EXPECT_EQ(order, (std::vector<std::string> { "frame", "first" }));
    scheduler->update(0.1f);
    EXPECT_EQ(order, (std::vector<std::string> { "frame", "first", "second" }));
}

TEST_F(SchedulerTest, ManyWorkersKeepPerThreadOrder)
{
    constexpr int kThreads = 4, kEach = 200;
    std::vector<std::pair<int, int>> seen;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                scheduler->performFunctionInMainThread([&seen, t, i] { seen.emplace_back(t, i); });
        });
    // Update while they queue: everything arrives eventually, each thread's
    // functions in its own order.
    while (seen.size() < size_t(kThreads * kEach)) {
        scheduler->update(0.0f);
        std::this_thread::yield();
    }
    for (auto& w : workers)
        w.join();
    scheduler->update(0.0f);
    ASSERT_EQ(seen.size(), size_t(kThreads * kEach));
    std::vector<int> next(kThreads, 0);
    for (const auto& item : seen) {
        EXPECT_EQ(item.second, next[size_t(item.first)]);
        next[size_t(item.first)] = item.second + 1;
    }
}

TEST_F(SchedulerTest, QueuedFunctionsNeverRunWhenTheSchedulerIsDestroyed)
{
    bool ran = false;
    auto* other = new Scheduler();
    other->performFunctionInMainThread([&] { ran = true; });
    other->release();
    EXPECT_FALSE(ran);
}

} // namespace
