// The director's frame loop driven by an exact clock: skipped first frames,
// paused frames, the scene stack, the frame events and the pool drain.
#include "2d/Animation.h"
#include "2d/AnimationCache.h"
#include "2d/Node.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "base/EventCustom.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerCustom.h"
#include "base/Scheduler.h"
#include "support/DirectorClockSupport.h"
#include "support/JournalScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace cc;

namespace {

using corvid::test::ManualClock;

using Journal = corvid::test::JournalScene;

// Counts scheduler updates and their deltas.
class UpdateProbe : public Ref {
public:
    // One entry for each scheduler tick that reaches the probe, so its size tells how many frames
    // ran an update and its values what time each was given.
    std::vector<float> deltas;
    void update(float dt) { deltas.push_back(dt); }
};

// The director is a singleton, so each test takes it in SetUp and destroys it in TearDown, which
// keeps a scene stack or a paused state from reaching the next test. Time moves only through
// tick().
class DirectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        director = Director::getInstance();
        // Set before the first main loop, so that the deltas the tests check come from the manual
        // clock and not from real time.
        director->setClock(clock.fn());
        director->getScheduler()->scheduleUpdate(&probe, 0, false);
    }
    void TearDown() override
    {
        // The instance is asked for anew instead of using the member, because some tests have
        // already had the director purged by the time they end.
        if (Director* d = Director::getInstance()) {
            // The probe is a member of the fixture and not a heap object, so it must leave the
            // scheduler before the fixture goes.
            d->getScheduler()->unscheduleUpdate(&probe);
            Director::destroyInstance();
        }
        // Lets go of autoreleased scenes and nodes that no later frame will drain. The journal
        // scenes were given a pointer to the log, so this has to happen while the fixture still
        // exists.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    void tick(double seconds)
    {
        // The clock moves before the loop runs, so this frame sees exactly these seconds as the
        // time since the frame before it.
        clock.advance(seconds);
        director->mainLoop();
    }

    ManualClock clock;
    Director* director = nullptr;
    UpdateProbe probe;
    std::vector<std::string> log;
};

} // namespace

TEST_F(DirectorTest, FirstFrameIsSkippedButStillDrainsThePool)
{
    Journal* a = Journal::make(&log, "A");
    director->runWithScene(a);
    Node* orphan = Node::create();
    // The test's own reference keeps the node readable after the drain: the count goes from 2
    // (pool and test) to 1 (test).
    orphan->retain();
    ASSERT_EQ(2u, orphan->getReferenceCount());

    tick(1.0 / 60);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(probe.deltas.empty());
    EXPECT_EQ(0u, director->getTotalFrames());
    EXPECT_EQ(1u, orphan->getReferenceCount()); // the pool let go after the tick

    tick(1.0 / 60);
    EXPECT_EQ((std::vector<std::string>{"A.enter", "A.enterDone"}), log);
    ASSERT_EQ(1u, probe.deltas.size());
    EXPECT_NEAR(1.0 / 60, probe.deltas[0], 1e-6);
    EXPECT_EQ(1u, director->getTotalFrames());
    orphan->release();
}

TEST_F(DirectorTest, FrameEventsFireInOrderAndNotWhilePaused)
{
    std::vector<std::string> events;
    EventDispatcher* dispatcher = director->getEventDispatcher();
    // The GL view's arrival enables the dispatcher; there is none here.
    dispatcher->setEnabled(true);
    for (const char* name : {Director::EVENT_AFTER_UPDATE, Director::EVENT_AFTER_VISIT, Director::EVENT_AFTER_DRAW}) {
        std::string n = name;
        // The name is captured by value, as the listener runs long after the loop variable is
        // gone; the events vector is captured by reference and outlives the ticks.
        dispatcher->addCustomEventListener(n, [&events, n](EventCustom* e) {
            EXPECT_EQ(Director::getInstance(), e->getUserData());
            events.push_back(n);
        });
    }
    director->runWithScene(Scene::create());
    tick(0.1);
    // The first tick was skipped, so a single set of three events is expected from two ticks.
    tick(0.1);
    EXPECT_EQ((std::vector<std::string>{"director_after_update", "director_after_visit", "director_after_draw"}), events);

    events.clear();
    director->pause();
    EXPECT_DOUBLE_EQ(0.25, director->getAnimationInterval());
    tick(0.25); // skipped: the interval change restarts the animation
    tick(0.25);
    EXPECT_EQ((std::vector<std::string>{"director_after_visit", "director_after_draw"}), events);
    // The one delta dates from before the pause, from the second 0.1 s tick.
    EXPECT_EQ(1u, probe.deltas.size()); // no scheduler update while paused

    director->resume();
    EXPECT_NEAR(1.0 / 60, director->getAnimationInterval(), 1e-12);
    // The 3 s fall in the skipped frame and are dropped there; only the 0.02 s after it reach the
    // probe.
    tick(3.0); // skipped
    tick(0.02);
    ASSERT_EQ(2u, probe.deltas.size());
    // The update gets the time since the skipped frame, not the pause.
    EXPECT_NEAR(0.02, probe.deltas[1], 1e-6);
}

TEST_F(DirectorTest, LongStallReachesTheSchedulerUnchanged)
{
    director->runWithScene(Scene::create());
    tick(0.01);
    tick(5.0);
    ASSERT_EQ(1u, probe.deltas.size());
    // The whole 5 s arrive in one update: the delta is neither capped nor split.
    EXPECT_FLOAT_EQ(5.0f, probe.deltas[0]);
}

TEST_F(DirectorTest, PushAndPopSuspendAndResumeScenes)
{
    Journal* a = Journal::make(&log, "A");
    director->runWithScene(a);
    tick(0.01);
    tick(0.01);
    // Drops A's enter events, so that the checks below see only what the push and the pop cause.
    log.clear();

    Journal* b = Journal::make(&log, "B");
    director->pushScene(b);
    // A stays on the stack under B, so it must exit without a cleanup; the list below has no
    // A.cleanup for that reason.
    EXPECT_FALSE(director->isSendCleanupToScene());
    tick(0.01);
    EXPECT_EQ((std::vector<std::string>{"A.exitStart", "A.exit", "B.enter", "B.enterDone"}), log);
    EXPECT_EQ(b, director->getRunningScene());

    log.clear();
    director->popScene();
    tick(0.01);
    EXPECT_EQ((std::vector<std::string>{"B.exitStart", "B.exit", "B.cleanup", "A.enter", "A.enterDone"}), log);
    EXPECT_EQ(a, director->getRunningScene());
}

TEST_F(DirectorTest, ReplaceSceneCleansUpTheOutgoingSceneAndCollapsesRequests)
{
    Journal* a = Journal::make(&log, "A");
    director->runWithScene(a);
    tick(0.01);
    tick(0.01);
    log.clear();

    Journal* b = Journal::make(&log, "B");
    Journal* c = Journal::make(&log, "C");
    director->replaceScene(b);
    director->replaceScene(c); // B was only pending: it is cleaned up at once
    EXPECT_EQ((std::vector<std::string>{"B.cleanup"}), log);
    log.clear();
    tick(0.01);
    EXPECT_EQ((std::vector<std::string>{"A.exitStart", "A.exit", "A.cleanup", "C.enter", "C.enterDone"}), log);
    // Both requests replaced the top entry, so the stack did not grow.
    EXPECT_EQ(1, director->getSceneStackSize());
}

TEST_F(DirectorTest, PopToSceneStackLevel)
{
    Journal* a = Journal::make(&log, "A");
    director->runWithScene(a);
    tick(0.01);
    tick(0.01);
    director->pushScene(Journal::make(&log, "B"));
    tick(0.01);
    director->pushScene(Journal::make(&log, "C"));
    tick(0.01);
    log.clear();

    director->popToSceneStackLevel(3); // at or above the size: nothing
    EXPECT_EQ(3, director->getSceneStackSize());
    director->popToRootScene();
    // B is suspended (not running): cleaned up without an exit; C leaves at the switch.
    EXPECT_EQ((std::vector<std::string>{"B.cleanup"}), log);
    log.clear();
    tick(0.01);
    EXPECT_EQ((std::vector<std::string>{"C.exitStart", "C.exit", "C.cleanup", "A.enter", "A.enterDone"}), log);
}

TEST_F(DirectorTest, PoppingTheLastScenePurgesTheDirectorOnTheNextLoop)
{
    std::vector<std::string> journal;
    director->runWithScene(Journal::make(&journal, "A"));
    tick(0.01);
    tick(0.01);
    // The probe is taken off while this director's scheduler is still there, since the next loop
    // purges the director.
    director->getScheduler()->unscheduleUpdate(&probe);
    director->popScene();
    tick(0.01);
    EXPECT_EQ("A.cleanup", journal.back());
    // A fresh director is built on demand.
    Director* fresh = Director::getInstance();
    EXPECT_EQ(nullptr, fresh->getRunningScene());
    // TearDown and any later tick must not use the purged instance through the member.
    director = fresh;
}

TEST_F(DirectorTest, TheEndDestroysTheCachesTheGameMade)
{
    // The cache is made after the director: it registered its own end.
    AnimationCache::destroyInstance();
    Animation* walk = Animation::create();
    walk->retain();
    // The count is read instead of written as a number, so the test rests only on the cache adding
    // one reference and giving it back.
    const unsigned int unheld = walk->getReferenceCount();
    AnimationCache::getInstance()->addAnimation(walk, "walk");
    EXPECT_EQ(walk->getReferenceCount(), unheld + 1);

    director->end();
    tick(0.1); // the next loop purges the director
    EXPECT_EQ(walk->getReferenceCount(), unheld);
    // This asks for the cache after the purge; a null result shows the old entries did not
    // survive.
    EXPECT_EQ(AnimationCache::getInstance()->getAnimation("walk"), nullptr);
    walk->release();
}

TEST_F(DirectorTest, StoppedAnimationDrawsAndReleasesNothing)
{
    director->runWithScene(Scene::create());
    tick(0.01);
    director->stopAnimation();
    Node* n = Node::create();
    n->retain();
    tick(0.01);
    // Still 2: a stopped loop does not drain the pool either, unlike a skipped first frame.
    EXPECT_EQ(2u, n->getReferenceCount());
    EXPECT_EQ(0u, director->getTotalFrames());
    director->startAnimation();
    tick(0.01); // skipped, drains
    EXPECT_EQ(1u, n->getReferenceCount());
    n->release();
}

TEST_F(DirectorTest, MatrixStacksAndProjections)
{
    director->setWinSize(Size(480, 320));
    Mat4 m;
    m.translate(1, 2, 3);
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, m);
    EXPECT_EQ(m, director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW));
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    EXPECT_EQ(Mat4::IDENTITY, director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW));
    // An unknown kind does nothing, and reads the model-view top.
    director->pushMatrix(static_cast<MATRIX_STACK_TYPE>(7));
    // Compares addresses, not values: two equal matrices from different stacks would not pass.
    EXPECT_EQ(&director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW),
        &director->getMatrix(static_cast<MATRIX_STACK_TYPE>(7)));

    int changes = 0;
    director->getEventDispatcher()->setEnabled(true);
    director->getEventDispatcher()->addCustomEventListener(Director::EVENT_PROJECTION_CHANGED, [&](EventCustom*) { ++changes; });

    director->setProjection(Director::Projection::_2D);
    Mat4 pm;
    director->getProjectionModelviewMatrix(&pm);
    Vec4 corner;
    pm.transformVector(Vec4(480, 320, 0, 1), &corner);
    // The window's far corner (480, 320) lands on (1, 1), the corner of clip space, so the 2D
    // projection maps one unit to one point of the window size.
    EXPECT_NEAR(1, corner.x, 1e-6);
    EXPECT_NEAR(1, corner.y, 1e-6);

    director->setProjection(Director::Projection::_3D);
    EXPECT_FLOAT_EQ(320 / 1.1566f, director->getZEye());
    director->getProjectionModelviewMatrix(&pm);
    // At z = 0 the window fills the view to within 0.2 percent.
    pm.transformVector(Vec4(480, 320, 0, 1), &corner);
    // The perspective projection leaves a w other than 1, so the position is divided by it before
    // the comparison.
    EXPECT_NEAR(1, corner.x / corner.w, 0.003);
    EXPECT_NEAR(1, corner.y / corner.w, 0.003);

    // A copy, because getMatrix returns a reference, which would show a change on both sides of
    // the comparison.
    Mat4 before = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->setProjection(Director::Projection::CUSTOM);
    EXPECT_EQ(before, director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION));
    // One event for each setProjection call, the CUSTOM one included, although it leaves the
    // matrix alone.
    EXPECT_EQ(3, changes);
}

TEST_F(DirectorTest, StatisticsSmoothTheFrameRateAndThrottleTheText)
{
    director->setDisplayStats(true);
    director->runWithScene(Scene::create());
    tick(1.0 / 60); // skipped
    std::vector<float> rates;
    std::vector<std::string> texts;
    for (int i = 0; i < 40; ++i) {
        tick(1.0 / 60);
        rates.push_back(director->getFrameRate());
        texts.push_back(director->getStatsText());
    }
    // From about 1 / 0.016 toward 60, one tenth of the way per frame.
    EXPECT_NEAR(1 / (0.1 / 60 + 0.9 * 0.016), rates[0], 1e-3);
    // The smoothing works on the frame time: the first value is 0.1 / 60 + 0.9 * 0.016 = 0.016067
    // s, a rate of about 62.2. Each further frame shrinks the remaining error to nine tenths, so
    // after 40 frames the rate is within about 0.04 of 60.
    EXPECT_LT(std::fabs(rates.back() - 60), std::fabs(rates[0] - 60));
    // The text changes at most every 0.1 s of accumulated delta: every 7th frame here.
    int changes = 0;
    // Starts at 1 because each text is compared with the one before it; a text set in the first
    // counted frame is not a change here.
    for (size_t i = 1; i < texts.size(); ++i)
        changes += texts[i] != texts[i - 1];
    EXPECT_GE(changes, 4);
    // Six frames of 1/60 s only just add up to 0.1 s, so a change every 6th frame is the fastest
    // allowed: 40 / 6 gives 6. Every 7th frame gives about 5, inside both bounds.
    EXPECT_LE(changes, 40 / 6);
}
