// The notifications scenes get when scene-stack requests collapse in one
// frame and when the director ends: each scene that leaves is exited where
// it ran and cleaned up exactly once, and a scene that stays is not touched.
#include "2d/actions/ActionInterval.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "base/Scheduler.h"
#include "director/Director.h"
#include "support/DirectorClockSupport.h"
#include "support/JournalScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cc;

namespace {

using Journal = corvid::test::JournalScene;

class DssStackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        director = Director::getInstance();
        director->setClock(clock.fn());
        a = Journal::make(&log, "A");
        director->runWithScene(a);
        tick();
        tick();
        log.clear();
    }
    void TearDown() override
    {
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    void tick()
    {
        clock.advance(0.01);
        Director::getInstance()->mainLoop();
    }

    corvid::test::ManualClock clock;
    Director* director = nullptr;
    std::vector<std::string> log;
    Journal* a = nullptr;
};

} // namespace

// Pushed and popped in one frame: the pushed scene is cleaned up (it never
// ran), and the running scene goes on without an exit or a re-entry.
TEST_F(DssStackTest, PushThenPopInOneFrameSwitchesNothing)
{
    a->runAction(RepeatForever::create(RotateBy::create(1, 100)));
    director->pushScene(Journal::make(&log, "B"));
    director->popScene();
    EXPECT_EQ((std::vector<std::string>{"B.cleanup"}), log);
    tick();
    const float rotation = a->getRotation();
    tick();
    EXPECT_EQ((std::vector<std::string>{"B.cleanup"}), log);
    EXPECT_EQ(a, director->getRunningScene());
    EXPECT_NEAR(rotation + 1.0f, a->getRotation(), 1e-3f) << "A's action runs on";
}

// At the end the running scene and every suspended scene are exited where
// they ran and cleaned up, each once, top first.
TEST_F(DssStackTest, TheEndCleansUpTheSuspendedScenesToo)
{
    director->pushScene(Journal::make(&log, "B"));
    tick();
    director->pushScene(Journal::make(&log, "C"));
    tick();
    log.clear();
    director->end();
    tick();
    EXPECT_EQ((std::vector<std::string>{"C.exit", "C.cleanup", "B.cleanup", "A.cleanup"}), log);
}

// Popping the last scene ends the director and leaves no switch pending;
// a scene given after that goes on the empty stack and is cleaned up at
// the end with the rest.
TEST_F(DssStackTest, ASceneGivenAfterTheLastPopIsCleanedUpAtTheEnd)
{
    director->pushScene(Journal::make(&log, "B"));
    director->popScene();
    director->popScene();
    EXPECT_EQ(nullptr, director->getNextScene());
    director->replaceScene(Journal::make(&log, "C"));
    EXPECT_EQ((std::vector<std::string>{"B.cleanup"}), log);
    log.clear();
    tick(); // the end
    EXPECT_EQ((std::vector<std::string>{"A.exit", "A.cleanup", "C.cleanup"}), log);
}
