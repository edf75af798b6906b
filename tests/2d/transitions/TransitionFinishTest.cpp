// finish and hideOutShowIn act only while their transition runs: called on
// a transition not yet run, or on one that has handed over, they leave both
// scenes alone (the out scene may be the running scene, or a pushed scene
// waiting below); called while it runs, finish ends the transition early.

#include "renderer/RendererTestSupport.h"

#include "2d/Layer.h"
#include "2d/Scene.h"
#include "2d/transitions/TransitionGrid.h"
#include "2d/transitions/TransitionScene.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "renderer/Renderer.h"
#include "support/DirectorClockSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace cc;
using corvid::test::RenderFixture;

namespace {

class TfinTransitionFinishTest : public ::testing::Test {
protected:
    static constexpr int kSize = 64;

    void SetUp() override
    {
        fx = std::make_unique<RenderFixture>();
        ASSERT_TRUE(fx->ctx.ok());
        director = corvid::test::directorOverContext(kSize, clock.micros);
    }
    void TearDown() override
    {
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
        fx.reset();
    }

    void tick()
    {
        clock.micros += 62500; // 1/16 s
        director->mainLoop();
    }
    // Scene A running and settled.
    Scene* start()
    {
        Scene* a = Scene::create();
        a->addChild(LayerColor::create(Color4B(0, 0, 255, 255)));
        director->runWithScene(a);
        tick();
        tick();
        return a;
    }
    // A scene moved, scaled and turned, so that any reset shows.
    static Scene* displacedScene()
    {
        Scene* s = Scene::create();
        s->setPosition(5, 6);
        s->setScale(2);
        s->setRotation(30);
        s->setVisible(false);
        return s;
    }
    static void expectDisplaced(Scene* s)
    {
        EXPECT_EQ(Vec2(5, 6), s->getPosition());
        EXPECT_EQ(2.0f, s->getScale());
        EXPECT_EQ(30.0f, s->getRotation());
        EXPECT_FALSE(s->isVisible());
    }
    int runUntil(Scene* scene, int limit = 100)
    {
        int n = 0;
        while (director->getRunningScene() != scene && n < limit) {
            tick();
            ++n;
        }
        return n;
    }

    std::unique_ptr<RenderFixture> fx;
    Director* director = nullptr;
    corvid::test::ManualClock clock;
};

} // namespace

TEST_F(TfinTransitionFinishTest, AnUnusedTransitionLeavesTheRunningSceneAndItsInSceneAlone)
{
    Scene* a = start();
    Scene* b = displacedScene();
    TransitionScene* t = TransitionFade::create(1.0f, b);
    ASSERT_NE(nullptr, t);
    t->retain();
    ASSERT_EQ(a, t->getOutScene());

    t->finish();
    t->hideOutShowIn();
    EXPECT_TRUE(a->isVisible()) << "the running scene was hidden";
    expectDisplaced(b);
    for (int i = 0; i < 5; ++i)
        tick();
    EXPECT_EQ(a, director->getRunningScene());
    EXPECT_TRUE(a->isVisible());

    // Run later, it still lasts its duration (no hand-over left waiting).
    director->replaceScene(t);
    tick();
    tick();
    EXPECT_EQ(t, director->getRunningScene());
    EXPECT_GE(runUntil(b), 14);
    EXPECT_EQ(b, director->getRunningScene());
    t->release();
}

TEST_F(TfinTransitionFinishTest, AHandedOverTransitionLeavesThePushedSceneVisible)
{
    Scene* a = start();
    Scene* b = Scene::create();
    TransitionScene* t = TransitionMoveInR::create(0.25f, b);
    ASSERT_NE(nullptr, t);
    t->retain();
    director->pushScene(t);
    runUntil(b);
    ASSERT_EQ(b, director->getRunningScene());
    ASSERT_FALSE(t->isRunning());

    b->setPosition(5, 6);
    t->finish();
    t->hideOutShowIn();
    EXPECT_EQ(Vec2(5, 6), b->getPosition());
    director->popScene();
    tick();
    tick();
    EXPECT_EQ(a, director->getRunningScene());
    EXPECT_TRUE(a->isVisible()) << "the scene popped back to was hidden";
    t->release();
}

TEST_F(TfinTransitionFinishTest, FinishWhileRunningEndsTheTransitionEarly)
{
    Scene* a = start();
    Scene* b = displacedScene();
    TransitionScene* t = TransitionFade::create(10.0f, b);
    ASSERT_NE(nullptr, t);
    director->replaceScene(t);
    tick();
    ASSERT_EQ(t, director->getRunningScene());
    t->hideOutShowIn();
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(a->isVisible());
    t->finish();
    EXPECT_EQ(Vec2(0, 0), b->getPosition());
    EXPECT_EQ(1.0f, b->getScale());
    EXPECT_EQ(0.0f, b->getRotation());
    EXPECT_LE(runUntil(b), 3);
    EXPECT_EQ(b, director->getRunningScene());
}

// In a window too narrow (or without a height) for one column of tiles the
// tile transitions have no action to run: they hand over at once instead of
// keeping the screen, with input off, for good.
TEST_F(TfinTransitionFinishTest, TileTransitionsWithoutATileGridHandOverAtOnce)
{
    start();
    const Size windows[] = {Size(16, 1000), Size(kSize, 0)};
    for (const Size& window : windows) {
        director->setWinSize(window);
        for (int kind = 0; kind < 2; ++kind) {
            Scene* in = Scene::create();
            TransitionScene* t = kind == 0 ? static_cast<TransitionScene*>(TransitionTurnOffTiles::create(1.0f, in))
                                           : TransitionFadeUp::create(1.0f, in);
            ASSERT_NE(nullptr, t);
            director->replaceScene(t);
            EXPECT_LE(runUntil(in), 4) << kind << ": " << window.width << " x " << window.height;
            EXPECT_EQ(in, director->getRunningScene());
        }
    }
}
