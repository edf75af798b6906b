// What transitions and the scene stack leave behind: a fade without its
// colour layer still ends, fades replaced while they run leave no timer and
// no uncleaned scene, and every scene that leaves the stack (popped over a
// transition, or replaced and pushed over in one frame) is exited and
// cleaned up while a scene pushed over keeps what it runs.

#include "renderer/RendererTestSupport.h"

#include "2d/Scene.h"
#include "2d/transitions/TransitionScene.h"
#include "base/AutoreleasePool.h"
#include "base/Scheduler.h"
#include "director/Director.h"
#include "support/DirectorClockSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

using namespace cc;
using corvid::test::RenderFixture;

namespace {

// Scenes alive, and those cleaned up, by serial number (node memory is
// reused at once, so addresses would mix a freed scene with a new one).
std::set<int> g_tltAlive;
std::set<int> g_tltCleaned;
int g_tltSerial = 0;

// A scene that records its cleanup and its death, and counts its updates.
class TltScene : public Scene {
public:
    static TltScene* create()
    {
        return createWith<TltScene>([](TltScene* s) { return s->init(); });
    }
    TltScene() { g_tltAlive.insert(serial); }
    ~TltScene() override { g_tltAlive.erase(serial); }
    void cleanup() override
    {
        g_tltCleaned.insert(serial);
        Scene::cleanup();
    }
    const int serial = ++g_tltSerial;
    void update(float) override { ++updates; }
    int updates = 0;
};

// A fade that records its cleanup and its death, optionally refusing its
// own colour layer; reaches the hand-over's selector.
class TltFade : public TransitionFade {
public:
    static TltFade* create(float d, Scene* in, bool refuseLayer = false)
    {
        return createWith<TltFade>([&](TltFade* t) {
            t->_refuseLayer = refuseLayer;
            return t->initWithDuration(d, in, Color3B(0, 0, 0));
        });
    }
    TltFade() { g_tltAlive.insert(serial); }
    ~TltFade() override { g_tltAlive.erase(serial); }
    void cleanup() override
    {
        g_tltCleaned.insert(serial);
        TransitionFade::cleanup();
    }
    const int serial = ++g_tltSerial;
    using TransitionFade::addChild;
    void addChild(Node* child, int z, int tag) override
    {
        if (_refuseLayer && tag == int(0xFADEFADE))
            return;
        TransitionFade::addChild(child, z, tag);
    }
    static SEL_SCHEDULE handOver() { return CC_SCHEDULE_SELECTOR(TltFade::switchToInScene); }

private:
    bool _refuseLayer = false;
};

class TltLifetimeTest : public ::testing::Test {
protected:
    static constexpr int kSize = 64;

    void SetUp() override
    {
        fx = std::make_unique<RenderFixture>();
        ASSERT_TRUE(fx->ctx.ok());
        director = corvid::test::directorOverContext(kSize, clock.micros);
        g_tltCleaned.clear();
    }
    void TearDown() override
    {
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
        fx.reset();
        EXPECT_TRUE(g_tltAlive.empty());
        g_tltAlive.clear();
    }

    void tick()
    {
        clock.micros += corvid::test::kFrameMicros;
        director->mainLoop();
    }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            tick();
    }
    TltScene* start()
    {
        TltScene* a = TltScene::create();
        director->runWithScene(a);
        ticks(2);
        EXPECT_EQ(director->getRunningScene(), a);
        return a;
    }
    template <class T>
    static bool alive(const T* p)
    {
        return g_tltAlive.count(p->serial) != 0;
    }
    template <class T>
    static bool cleaned(const T* p)
    {
        return g_tltCleaned.count(p->serial) != 0;
    }
    static bool alive(int serial) { return g_tltAlive.count(serial) != 0; }
    static bool cleaned(int serial) { return g_tltCleaned.count(serial) != 0; }

    std::unique_ptr<RenderFixture> fx;
    Director* director = nullptr;
    corvid::test::ManualClock clock;
};

TEST_F(TltLifetimeTest, AFadeWithoutItsColourLayerEndsAtOnce)
{
    start();
    corvid::test::LogCapture logs;
    TltScene* in = TltScene::create();
    director->replaceScene(TltFade::create(1.0f, in, true));
    int frames = 0;
    while (director->getRunningScene() != in && frames < 100) {
        tick();
        ++frames;
    }
    EXPECT_LE(frames, 3);
    EXPECT_EQ(director->getRunningScene(), in);
    EXPECT_TRUE(in->isVisible());
    EXPECT_TRUE(logs.contains("TransitionFade: no colour layer"));
}

// Fades to new scenes at frames 1, 2, 5 and 24, each replacing the one
// still running: all of them and every scene left behind are cleaned up and
// freed, no hand-over timer stays in the scheduler, and the last scene runs.
TEST_F(TltLifetimeTest, FadesReplacedWhileTheyRunLeaveNothingBehind)
{
    TltScene* first = start();
    Scheduler* scheduler = director->getScheduler();
    std::vector<int> fades, scenes{first->serial};
    std::vector<Ref*> fadeAddresses;
    TltScene* last = nullptr;
    for (int frame = 1; frame <= 60; ++frame) {
        if (frame == 1 || frame == 2 || frame == 5 || frame == 24) {
            last = TltScene::create();
            TltFade* fade = TltFade::create(0.1f, last);
            fades.push_back(fade->serial);
            fadeAddresses.push_back(fade);
            scenes.push_back(last->serial);
            director->replaceScene(fade);
        }
        tick();
    }
    EXPECT_EQ(director->getRunningScene(), last);
    for (size_t i = 0; i < fades.size(); ++i) {
        EXPECT_FALSE(alive(fades[i])) << i;
        EXPECT_TRUE(cleaned(fades[i])) << i;
        // No fade is alive, so none may have a hand-over due (the address is
        // only a key here: nothing is read through it).
        EXPECT_FALSE(scheduler->isScheduled(TltFade::handOver(), fadeAddresses[i])) << i;
    }
    for (size_t i = 0; i + 1 < scenes.size(); ++i) {
        EXPECT_FALSE(alive(scenes[i])) << i;
        EXPECT_TRUE(cleaned(scenes[i])) << i;
    }
    EXPECT_TRUE(alive(scenes.back()));
    EXPECT_FALSE(cleaned(scenes.back()));
    EXPECT_TRUE(director->getRunningScene()->isRunning());
}

// A fade that finished and was replaced before it could hand over keeps no
// timer, and the in scene it entered is cleaned up with it.
TEST_F(TltLifetimeTest, AFadeReplacedBeforeItHandsOverLeavesNoTimerAndCleansUpItsInScene)
{
    start();
    TltScene* in = TltScene::create();
    TltFade* fade = TltFade::create(1.0f, in);
    fade->retain();
    director->replaceScene(fade);
    ticks(2);
    ASSERT_EQ(director->getRunningScene(), fade);
    fade->finish();
    TltScene* other = TltScene::create();
    director->replaceScene(other);
    ticks(3);
    EXPECT_EQ(director->getRunningScene(), other);
    EXPECT_FALSE(director->getScheduler()->isScheduled(TltFade::handOver(), fade));
    const int inSerial = in->serial;
    EXPECT_TRUE(cleaned(inSerial));
    fade->release();
    EXPECT_FALSE(alive(inSerial));
}

// Frame 1 replaces with a fade, frame 2 pushes a scene with an update, frame
// 3 pops it: the popped scene is exited, cleaned up and freed, and the fade
// goes on to its in scene.
TEST_F(TltLifetimeTest, AScenePoppedOntoATransitionIsExitedAndCleanedUp)
{
    const int aSerial = start()->serial;
    TltScene* b = TltScene::create();
    director->replaceScene(TltFade::create(0.1f, b));
    tick();
    TltScene* p = TltScene::create();
    p->scheduleUpdate();
    director->pushScene(p);
    tick();
    ASSERT_EQ(director->getRunningScene(), p);
    ASSERT_TRUE(p->isRunning());
    const int popped = p->serial;
    director->popScene();
    tick();
    EXPECT_TRUE(cleaned(popped));
    EXPECT_FALSE(alive(popped));
    ticks(20);
    EXPECT_EQ(director->getRunningScene(), b);
    EXPECT_TRUE(b->isRunning());
    EXPECT_FALSE(cleaned(b));
    EXPECT_TRUE(cleaned(aSerial));
}

// Requests that collapse into one frame: replaced then pushed over, the
// replaced scene has left the stack and is cleaned up; pushed over then
// replaced, the scene below stays on the stack with its update and comes
// back running.
TEST_F(TltLifetimeTest, RequestsInOneFrameCleanUpExactlyTheScenesThatLeft)
{
    const int a = start()->serial;
    TltScene* b = TltScene::create();
    TltScene* c = TltScene::create();
    director->replaceScene(b);
    director->pushScene(c);
    tick();
    EXPECT_EQ(director->getRunningScene(), c);
    EXPECT_TRUE(cleaned(a));
    EXPECT_FALSE(alive(a));
    EXPECT_FALSE(cleaned(b));

    // c runs over b; push d and replace it with e in one frame.
    c->scheduleUpdate();
    director->popScene();
    tick();
    ASSERT_EQ(director->getRunningScene(), b);
    b->scheduleUpdate();
    TltScene* d = TltScene::create();
    TltScene* e = TltScene::create();
    director->pushScene(d);
    director->replaceScene(e);
    tick();
    EXPECT_EQ(director->getRunningScene(), e);
    EXPECT_FALSE(cleaned(b)) << "b is still on the stack, below e";
    director->popScene();
    tick();
    ASSERT_EQ(director->getRunningScene(), b);
    const int before = b->updates;
    ticks(2);
    EXPECT_GT(b->updates, before) << "b's update was kept";
}

} // namespace
