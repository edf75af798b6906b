// Transitions that leave the running place before they finish: pushed over
// by a scene or by another transition. They are handed over on the
// director's stack (their in scene takes their place), so that popping back
// goes to the in scene and never plays the transition again; every scene's
// enter and exit alternate.
#include "renderer/RendererTestSupport.h"

#include "2d/Scene.h"
#include "2d/transitions/TransitionCrossFade.h"
#include "2d/transitions/TransitionProgress.h"
#include "2d/transitions/TransitionScene.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "support/DirectorClockSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace cc;
using corvid::test::RenderFixture;

namespace {

using StackJournal = std::vector<std::string>;

// A scene that logs its steps; with holdsItself it retains itself when it
// enters and releases itself when it exits, as a script may.
class StackScene : public Scene {
public:
    static StackScene* make(StackJournal* journal, bool holdsItself = false)
    {
        auto* s = new StackScene();
        s->init();
        s->_journal = journal;
        s->_holdsItself = holdsItself;
        s->autorelease();
        return s;
    }
    void onEnter() override
    {
        Scene::onEnter();
        _journal->push_back("enter");
        if (_holdsItself)
            retain();
    }
    void onExit() override
    {
        Scene::onExit();
        _journal->push_back("exit");
        if (_holdsItself)
            release();
    }
    void onEnterTransitionDidFinish() override
    {
        Scene::onEnterTransitionDidFinish();
        _journal->push_back("finish");
    }
    void onExitTransitionDidStart() override
    {
        Scene::onExitTransitionDidStart();
        _journal->push_back("start");
    }
    void cleanup() override
    {
        Scene::cleanup();
        _journal->push_back("cleanup");
    }

private:
    StackJournal* _journal = nullptr;
    bool _holdsItself = false;
};

class TransitionStackTest : public ::testing::Test {
protected:
    static constexpr int kSize = 32;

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
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            clock.micros += corvid::test::kFrameMicros;
            director->mainLoop();
        }
    }
    StackScene* start(bool holdsItself)
    {
        StackScene* s = StackScene::make(&a, holdsItself);
        director->runWithScene(s);
        ticks(2);
        return s;
    }

    std::unique_ptr<RenderFixture> fx;
    Director* director = nullptr;
    corvid::test::ManualClock clock;
    StackJournal a, b, c;
};

// A fade from A to B runs; C is pushed, then popped. B comes back without
// the fade: A (which holds itself while entered) exits once and is cleaned
// up with the fade, B's steps alternate.
TEST_F(TransitionStackTest, ASceneIsPushedOverARunningFadeAndPopped)
{
    start(true);
    StackScene* sb = StackScene::make(&b);
    director->replaceScene(TransitionFade::create(0.5f, sb));
    ticks(3);
    StackScene* sc = StackScene::make(&c);
    director->pushScene(sc);
    ticks(1);
    ASSERT_EQ(director->getRunningScene(), sc);
    EXPECT_EQ(director->getSceneStackSize(), 2);
    director->popScene();
    ticks(60);
    EXPECT_EQ(director->getRunningScene(), sb);
    EXPECT_TRUE(sb->isVisible());
    EXPECT_EQ(sb->getScale(), 1.0f);
    EXPECT_EQ(a, (StackJournal{"enter", "finish", "start", "exit", "cleanup"}));
    EXPECT_EQ(b, (StackJournal{"enter", "finish", "start", "exit", "enter", "finish"}));
    EXPECT_EQ(c, (StackJournal{"enter", "finish", "start", "exit", "cleanup"}));
}

// Pushed over A, T1 to B runs; T2 to C is pushed over T1. Two pops: B, then
// A. Each scene's enter and exit alternate and A, held by the stack, is not
// cleaned up.
TEST_F(TransitionStackTest, ATransitionIsPushedOverARunningTransitionAndBothArePopped)
{
    StackScene* sa = start(true);
    StackScene* sb = StackScene::make(&b);
    director->pushScene(TransitionSlideInL::create(0.5f, sb));
    ticks(3);
    StackScene* sc = StackScene::make(&c);
    director->pushScene(TransitionFade::create(0.2f, sc));
    ticks(30);
    ASSERT_EQ(director->getRunningScene(), sc);
    EXPECT_EQ(director->getSceneStackSize(), 3);
    director->popScene();
    ticks(2);
    EXPECT_EQ(director->getRunningScene(), sb);
    director->popScene();
    ticks(40);
    EXPECT_EQ(director->getRunningScene(), sa);
    EXPECT_EQ(sa->getPosition(), Vec2::ZERO);
    EXPECT_EQ(a, (StackJournal{"enter", "finish", "start", "exit", "enter", "finish"}));
    EXPECT_EQ(b, (StackJournal{"enter", "finish", "start", "exit", "enter", "finish", "start", "exit", "cleanup"}));
    EXPECT_EQ(c, (StackJournal{"enter", "finish", "start", "exit", "cleanup"}));
}

// A scene pushed in the frame a pushed transition was requested: the
// transition runs only after the pop, over a scene that has already exited
// (it does not exit it again), and goes on to its in scene.
TEST_F(TransitionStackTest, ATransitionCoveredBeforeItRanStillRunsOnceOverAnExitedScene)
{
    start(true);
    StackScene* sb = StackScene::make(&b);
    director->pushScene(TransitionFade::create(0.2f, sb));
    StackScene* sc = StackScene::make(&c);
    director->pushScene(sc);
    ticks(2);
    ASSERT_EQ(director->getRunningScene(), sc);
    director->popScene();
    ticks(40);
    EXPECT_EQ(director->getRunningScene(), sb);
    EXPECT_EQ(a, (StackJournal{"enter", "finish", "start", "exit"}));
    EXPECT_EQ(b, (StackJournal{"enter", "finish"}));
}

// Each family keeps its actions on the nodes it animates (the scenes, or
// the picture or timer it adds), none on the transition itself, and a
// script's stopAllActions on the transition does not keep it from handing
// over: whether its out scene runs, or had exited before it came in (a
// scene pushed over it in the frame it was asked for, then popped).
TEST_F(TransitionStackTest, StoppingATransitionsOwnActionsDoesNotKeepItFromHandingOver)
{
    struct Family {
        const char* name;
        std::function<TransitionScene*(float, Scene*)> make;
    };
    const Family families[] = {
        {"Fade", [](float t, Scene* s) { return TransitionFade::create(t, s); }},
        {"SlideInL", [](float t, Scene* s) { return TransitionSlideInL::create(t, s); }},
        {"SlideInT", [](float t, Scene* s) { return TransitionSlideInT::create(t, s); }},
        {"ShrinkGrow", [](float t, Scene* s) { return TransitionShrinkGrow::create(t, s); }},
        {"CrossFade", [](float t, Scene* s) { return TransitionCrossFade::create(t, s); }},
        {"ProgressRadialCCW", [](float t, Scene* s) { return TransitionProgressRadialCCW::create(t, s); }},
    };
    for (bool outExited : {false, true}) {
        for (const Family& f : families) {
            SCOPED_TRACE(std::string(f.name) + (outExited ? ", out scene exited before" : ", out scene running"));
            a.clear();
            b.clear();
            c.clear();
            start(false);
            StackScene* sb = StackScene::make(&b);
            TransitionScene* t = f.make(0.2f, sb);
            ASSERT_NE(t, nullptr);
            if (outExited) {
                director->pushScene(t);
                director->pushScene(StackScene::make(&c));
                ticks(2);
                director->popScene();
            } else {
                director->replaceScene(t);
            }
            ticks(2);
            ASSERT_EQ(director->getRunningScene(), t);
            EXPECT_EQ(t->getNumberOfRunningActions(), 0u);
            t->stopAllActions();
            ticks(30);
            EXPECT_EQ(director->getRunningScene(), sb);
            EXPECT_EQ(b, (StackJournal{"enter", "finish"}));
            Director::destroyInstance();
            PoolManager::getInstance()->getCurrentPool()->clear();
            director = corvid::test::directorOverContext(kSize, clock.micros);
        }
    }
}

// A transition pushed a second time after it ran hands over at once,
// entering nothing twice.
TEST_F(TransitionStackTest, ATransitionPushedAgainAfterItRanDoesNotReplay)
{
    start(false);
    StackScene* sb = StackScene::make(&b);
    TransitionScene* t = TransitionFade::create(0.1f, sb);
    t->retain();
    director->pushScene(t);
    ticks(30);
    ASSERT_EQ(director->getRunningScene(), sb);
    director->pushScene(t);
    ticks(5);
    EXPECT_EQ(director->getRunningScene(), sb);
    EXPECT_EQ(a, (StackJournal{"enter", "finish", "start", "exit"}));
    EXPECT_EQ(b, (StackJournal{"enter", "finish", "start", "exit", "enter", "finish"}));
    t->release();
}

// A scene request made after a transition finished but before it handed
// over (the hand-over waits for its timer's first interval) is carried out:
// a push is not turned into the in scene, a replace or a pop is not undone.
enum class Request { Push, Replace, Pop };

class RequestAfterFinishTest : public TransitionStackTest {
protected:
    // A fades to B (pushed over A when `pushed`); the fade finishes, a tick
    // later C is requested. Returns C.
    StackScene* requestAfterFinish(Request request, bool pushed)
    {
        sa = start(false);
        sb = StackScene::make(&b);
        TransitionScene* t = TransitionFade::create(0.5f, sb);
        if (pushed)
            director->pushScene(t);
        else
            director->replaceScene(t);
        ticks(3);
        EXPECT_EQ(director->getRunningScene(), t);
        t->finish();
        ticks(1);
        EXPECT_EQ(director->getRunningScene(), t);
        StackScene* sc = StackScene::make(&c);
        if (request == Request::Push)
            director->pushScene(sc);
        else if (request == Request::Replace)
            director->replaceScene(sc);
        else
            director->popScene();
        ticks(3);
        return sc;
    }
    StackScene* sa = nullptr;
    StackScene* sb = nullptr;
};

TEST_F(RequestAfterFinishTest, APushGoesOverTheInSceneAndPopsBackToIt)
{
    StackScene* sc = requestAfterFinish(Request::Push, false);
    EXPECT_EQ(director->getRunningScene(), sc);
    EXPECT_EQ(director->getSceneStackSize(), 2);
    director->popScene();
    ticks(3);
    EXPECT_EQ(director->getRunningScene(), sb);
    EXPECT_EQ(b, (StackJournal{"enter", "finish", "start", "exit", "enter", "finish"}));
    EXPECT_EQ(c, (StackJournal{"enter", "finish", "start", "exit", "cleanup"}));
}

TEST_F(RequestAfterFinishTest, AReplaceOrAPopLeavesTheInSceneOut)
{
    for (Request request : {Request::Replace, Request::Pop}) {
        SCOPED_TRACE(request == Request::Replace ? "replace" : "pop");
        a.clear();
        b.clear();
        c.clear();
        StackScene* sc = requestAfterFinish(request, request == Request::Pop);
        EXPECT_EQ(director->getRunningScene(), request == Request::Replace ? static_cast<Scene*>(sc) : sa);
        EXPECT_EQ(director->getSceneStackSize(), 1);
        EXPECT_EQ(b, (StackJournal{"enter", "exit", "cleanup"}));
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
        director = corvid::test::directorOverContext(kSize, clock.micros);
    }
}

} // namespace
