// Scene requests made by handlers while the director switches scenes or
// ends: those of the outgoing scene's exit take effect in the switch, the
// others wait for it and are then carried out on the stack as it stands;
// one that empties the stack ends the director, cleanly. What handlers
// start during the end goes with it, and no frame runs inside another.
#include "2d/actions/ActionInterval.h"
#include "2d/Scene.h"
#include "2d/transitions/TransitionScene.h"
#include "base/AutoreleasePool.h"
#include "base/EventCustom.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerCustom.h"
#include "base/Scheduler.h"
#include "director/Director.h"
#include "support/DirectorClockSupport.h"
#include "support/NodeEventScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace cc;
using corvid::test::NodeEventScript;

namespace {

// Set by the director's end (its purge hooks run then).
bool s_ended = false;

class DirectorSceneRequestsTest : public ::testing::Test {
protected:
    void SetUp() override { begin(); }
    void TearDown() override { finish(); }
    void begin()
    {
        script = NodeEventScript::install();
        director = Director::getInstance();
        director->setClock(clock.fn());
        MainLoop::addPurgeHook(MainLoop::Purge::END, [] { s_ended = true; });
        s_ended = false;
    }
    void finish()
    {
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
        NodeEventScript::uninstall();
    }
    Scene* scene(const std::string& name)
    {
        Scene* s = Scene::create();
        s->setName(name);
        return s;
    }
    void tick(int frames = 1)
    {
        for (int i = 0; i < frames && !s_ended; ++i) {
            clock.advance(0.02);
            director->mainLoop();
        }
    }
    void expectOrderKept(const std::vector<std::string>& names)
    {
        for (const auto& name : names)
            EXPECT_EQ("", NodeEventScript::lifeOrderFault(script->of(name)))
                << name << ": " << NodeEventScript::joined(script->of(name));
    }

    corvid::test::ManualClock clock;
    NodeEventScript* script = nullptr;
    Director* director = nullptr;
};

} // namespace

// A runs; a timer replaces A by B (or pushes B); a handler of A's exit
// steps pops the stack empty. The pops take effect in the switch and end
// the director cleanly: B, pending, is cleaned up without being entered
// (a pop to level 0 only ends the director, and B enters before the end).
TEST_F(DirectorSceneRequestsTest, PoppingTheStackEmptyDuringASwitchEndsTheDirector)
{
    struct Case {
        const char* name;
        bool push;
        const char* event;
        int pops;
        std::vector<std::string> eventsOfB;
    };
    const std::vector<std::string> cleanedOnly = {"cleanup"};
    const std::vector<std::string> ranToTheEnd = {"enter", "enterTransitionFinish", "exit", "cleanup"};
    const Case cases[] = {
        {"replace, pop in exit", false, "exit", 1, cleanedOnly},
        {"replace, pop in exitTransitionStart", false, "exitTransitionStart", 1, cleanedOnly},
        {"replace, pop in cleanup", false, "cleanup", 1, cleanedOnly},
        {"push, two pops in exit", true, "exit", 2, cleanedOnly},
        {"push, two pops in exitTransitionStart", true, "exitTransitionStart", 2, cleanedOnly},
        {"push, pop to level 0 in exit", true, "exit", 0, ranToTheEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene* a = scene("A");
        director->runWithScene(a);
        tick(2);
        script->on(a, c.event, [this, &c] {
            if (c.pops == 0)
                director->popToSceneStackLevel(0);
            for (int i = 0; i < c.pops; ++i)
                director->popScene();
        });
        Scene* b = scene("B");
        b->retain();
        bool asked = false;
        director->getScheduler()->schedulePerFrame(
            [this, b, &c, &asked](float) {
                if (asked)
                    return;
                asked = true;
                if (c.push)
                    director->pushScene(b);
                else
                    director->replaceScene(b);
            },
            this, 0, false);
        tick(4);
        EXPECT_TRUE(s_ended);
        EXPECT_EQ(1u, b->getReferenceCount());
        expectOrderKept({"A", "B"});
        EXPECT_EQ(c.eventsOfB, script->of("B")) << NodeEventScript::joined(script->of("B"));
        const auto stepsOfA = script->of("A");
        EXPECT_EQ("cleanup", stepsOfA.back()) << NodeEventScript::joined(stepsOfA);
        b->release();
        finish();
        begin();
    }
}

// A runs; a timer replaces A by B (or pushes B). A request made by a handler
// of A's exit takes effect in that switch: the scene it names runs in the
// same frame, and B, pending, is cleaned up unentered when it left the stack.
// A request from the incoming scene's enter waits for the next frame.
TEST_F(DirectorSceneRequestsTest, ARequestFromTheOutgoingSceneTakesEffectInTheSwitch)
{
    struct Case {
        const char* name;
        bool push;
        const char* event;
        const char* request; // "replace C", "push C", "pop"
        const char* running; // after the switch
        int stack;
        std::vector<std::string> eventsOfB;
    };
    const Case cases[] = {
        {"replace, replace in exit", false, "exit", "replace C", "C", 1, {"cleanup"}},
        {"replace, replace in exitTransitionStart", false, "exitTransitionStart", "replace C", "C", 1, {"cleanup"}},
        {"replace, replace in cleanup", false, "cleanup", "replace C", "C", 1, {"cleanup"}},
        {"replace, push in exit", false, "exit", "push C", "C", 2, {}},
        {"push, pop in exit", true, "exit", "pop", "A", 1, {"cleanup"}},
        {"push, replace in exit", true, "exit", "replace C", "C", 2, {"cleanup"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene* a = scene("A");
        director->runWithScene(a);
        tick(2);
        Scene* b = scene("B");
        Scene* sc = scene("C");
        b->retain();
        sc->retain();
        const std::string request = c.request;
        script->on(a, c.event, [this, sc, request] {
            if (request == "replace C")
                director->replaceScene(sc);
            else if (request == "push C")
                director->pushScene(sc);
            else
                director->popScene();
        });
        if (c.push)
            director->pushScene(b);
        else
            director->replaceScene(b);
        const unsigned frames = director->getTotalFrames();
        tick();
        ASSERT_EQ(frames + 1, director->getTotalFrames());
        ASSERT_NE(nullptr, director->getRunningScene());
        EXPECT_EQ(c.running, director->getRunningScene()->getName());
        EXPECT_EQ(nullptr, director->getNextScene());
        EXPECT_EQ(c.stack, director->getSceneStackSize());
        EXPECT_EQ(c.eventsOfB, script->of("B")) << NodeEventScript::joined(script->of("B"));
        if (std::string(c.running) == "C") {
            EXPECT_EQ((std::vector<std::string>{"enter", "enterTransitionFinish"}), script->of("C"));
        }
        expectOrderKept({"A", "B", "C"});
        b->release();
        sc->release();
        finish();
        begin();
    }

    // The incoming scene's enter handler: its push comes at the next frame.
    Scene* a = scene("A");
    director->runWithScene(a);
    tick(2);
    Scene* b = scene("B");
    Scene* c = scene("C");
    script->on(b, "enter", [this, c] { director->pushScene(c); });
    director->replaceScene(b);
    tick();
    EXPECT_EQ(b, director->getRunningScene());
    EXPECT_EQ(c, director->getNextScene());
    tick();
    EXPECT_EQ(c, director->getRunningScene());
    EXPECT_EQ(2, director->getSceneStackSize());
    expectOrderKept({"A", "B", "C"});
}

// S runs; a fade brings in M (replaced or pushed from S's enter handler);
// at the hand-over M, or a layer inside it, asks for the next scene G from
// its enterTransitionFinish (or enter). The request has the outcome a timer's
// would have a frame later: M exits (and is cleaned up when replaced, waits
// on the stack when pushed over), G enters once, and from then on nothing of
// M runs actions, timers or hears a touch.
TEST_F(DirectorSceneRequestsTest, ASceneAskingForTheNextOneAtItsHandOverLeaves)
{
    struct Case {
        const char* name;
        bool pushedFade;     // M came by a pushed fade (else a replacing one)
        const char* asker;   // "M" or its layer "L"
        const char* event;   // the asker's handler that asks
        const char* request; // "replace G", "push G", "fade to G"
    };
    const Case cases[] = {
        {"replace from M's finish", false, "M", "enterTransitionFinish", "replace G"},
        {"push from M's finish", false, "M", "enterTransitionFinish", "push G"},
        {"chained fade from M's finish", false, "M", "enterTransitionFinish", "fade to G"},
        {"replace from a layer's finish", false, "L", "enterTransitionFinish", "replace G"},
        {"replace from M's finish, M pushed", true, "M", "enterTransitionFinish", "replace G"},
        {"push from a layer's finish, M pushed", true, "L", "enterTransitionFinish", "push G"},
        {"replace from M's enter", false, "M", "enter", "replace G"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene* s = scene("S");
        Scene* m = scene("M");
        Scene* g = scene("G");
        m->retain();
        g->retain();
        Node* layer = Node::create();
        layer->setName("L");
        m->addChild(layer);
        Node* mover = Node::create();
        mover->setName("X");
        layer->addChild(mover);
        mover->runAction(MoveBy::create(10.0f, Vec2(1000, 0)));
        int updates = 0;
        director->getScheduler()->schedulePerFrame([&updates](float) { ++updates; }, m, 0, true);
        int touches = 0;
        auto* listener = EventListenerCustom::create("tap", [&touches](EventCustom*) { ++touches; });
        director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, layer);

        const bool pushed = c.pushedFade;
        script->on(s, "enter", [this, m, pushed] {
            if (pushed)
                director->pushScene(TransitionFade::create(0.1f, m));
            else
                director->replaceScene(TransitionFade::create(0.1f, m));
        });
        const std::string request = c.request;
        script->on(std::string(c.asker) == "M" ? static_cast<Node*>(m) : layer, c.event, [this, g, request] {
            if (request == "replace G")
                director->replaceScene(g);
            else if (request == "push G")
                director->pushScene(g);
            else
                director->replaceScene(TransitionFade::create(0.1f, g));
        });
        director->runWithScene(s);
        tick(20);
        ASSERT_EQ(g, director->getRunningScene());
        EXPECT_FALSE(m->isRunning());
        EXPECT_FALSE(layer->isRunning());
        const auto eventsOfM = script->of("M");
        const bool replaced = request != "push G";
        EXPECT_EQ(std::count(eventsOfM.begin(), eventsOfM.end(), "exit"), 1) << NodeEventScript::joined(eventsOfM);
        EXPECT_EQ(std::count(eventsOfM.begin(), eventsOfM.end(), "cleanup"), replaced ? 1 : 0) << NodeEventScript::joined(eventsOfM);
        const auto eventsOfG = script->of("G");
        ASSERT_FALSE(eventsOfG.empty());
        EXPECT_EQ(eventsOfG.front(), "enter");
        EXPECT_EQ(std::count(eventsOfG.begin(), eventsOfG.end(), "enter"), 1) << NodeEventScript::joined(eventsOfG);
        // Nothing of M goes on.
        const float x = mover->getPositionX();
        const int updated = updates;
        tick(5);
        EventCustom tap("tap");
        director->getEventDispatcher()->dispatchEvent(&tap);
        EXPECT_EQ(mover->getPositionX(), x);
        EXPECT_EQ(updates, updated);
        EXPECT_EQ(touches, 0);
        expectOrderKept({"S", "M", "L", "X", "G"});
        if (!replaced) {
            // Covered, M waits on the stack and runs again when G is popped.
            director->popScene();
            tick(2);
            EXPECT_EQ(m, director->getRunningScene());
            EXPECT_TRUE(m->isRunning());
        }
        m->release();
        g->release();
        finish();
        begin();
    }
}

// A frame cannot run inside another: mainLoop and drawScene asked for by a
// timer, by a handler of the end, or by an event listener are refused, and
// the director goes on (or ends) as it would have.
TEST_F(DirectorSceneRequestsTest, AFrameInsideAFrameIsRefused)
{
    Scene* a = scene("A");
    director->runWithScene(a);
    tick(2);
    // From a timer, inside the frame.
    int calls = 0;
    director->getScheduler()->schedulePerFrame(
        [this, &calls](float) {
            if (calls++ < 3) {
                director->mainLoop();
                director->drawScene();
            }
        },
        this, 0, false);
    const unsigned frames = director->getTotalFrames();
    tick(3);
    EXPECT_EQ(frames + 3, director->getTotalFrames());
    director->getScheduler()->unscheduleAllForTarget(this);

    // From a listener: the end is asked for, and the frame refused; the
    // listener after it still finds the director, which ends at the next tick.
    bool secondHeard = false;
    auto* dispatcher = director->getEventDispatcher();
    dispatcher->setEnabled(true); // no view here to enable it
    dispatcher->addCustomEventListener("tap", [this](EventCustom*) {
        director->end();
        director->mainLoop();
    });
    dispatcher->addCustomEventListener("tap", [&secondHeard](EventCustom*) { secondHeard = true; });
    dispatcher->dispatchCustomEvent("tap");
    EXPECT_TRUE(secondHeard);
    EXPECT_FALSE(s_ended);
    EXPECT_EQ(a, director->getRunningScene());
    tick();
    EXPECT_TRUE(s_ended);
    finish();
    begin();

    // From the running scene's exit during the end: the end runs once.
    a = scene("A");
    director->runWithScene(a);
    tick(2);
    script->on(a, "exit", [this] {
        director->end();
        director->mainLoop();
        director->drawScene();
    });
    director->end();
    tick();
    EXPECT_TRUE(s_ended);
    EXPECT_EQ((std::vector<std::string>{"enter", "enterTransitionFinish", "exit", "cleanup"}), script->of("A"));
}

// During the end, cleanup handlers start an action, an update, a timer and
// listeners on their own node: the end takes them all, and the node is let
// go (the leak checker finds nothing left at exit).
TEST_F(DirectorSceneRequestsTest, WhatCleanupHandlersStartDuringTheEndGoesWithIt)
{
    Scene* a = scene("A");
    Node* n = Node::create();
    n->setName("N");
    a->addChild(n);
    director->runWithScene(a);
    tick(2);
    n->retain();
    script->on(n, "cleanup", [n] {
        n->runAction(RotateBy::create(5, 90));
        n->scheduleUpdate();
        n->getScheduler()->schedulePerFrame([](float) {}, n, 1, false);
        n->getScheduler()->scheduleScriptFunc(1, 0.5f, false);
        n->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
            EventListenerCustom::create("late", [](EventCustom*) {}), n);
        n->getEventDispatcher()->addCustomEventListener("late fixed", [](EventCustom*) {});
    });
    director->end();
    tick();
    EXPECT_EQ(1u, n->getReferenceCount()) << "an action of the end still holds the node";
    EXPECT_EQ(0, n->getNumberOfRunningActions());
    n->release();
}

// A scene M made ahead and kept: it ran once and was replaced, so it was
// cleaned up. Off the stage it gets a fresh child C that starts a timer its
// cleanup handler stops, and its old child K a new action. Then M leaves
// again without running: given up while pending (a timer replaces with M,
// then with H; or pushes M, then pops), or as the out scene of a transition
// made while M ran and played after M left. Each departure is a cleanup
// walk of its own: C hears cleanup and stops its timer, K's action stops.
TEST_F(DirectorSceneRequestsTest, AKeptSceneLeavingAgainIsCleanedUpAgain)
{
    enum Kind { ReplaceThenReplace, PushThenPop, TransitionMadeWhileItRan };
    for (Kind kind : {ReplaceThenReplace, PushThenPop, TransitionMadeWhileItRan}) {
        SCOPED_TRACE(kind == ReplaceThenReplace ? "replace, replace" : kind == PushThenPop ? "push, pop" : "transition");
        Scene* m = scene("M");
        m->retain();
        Node* k = Node::create();
        k->setName("K");
        m->addChild(k);
        director->runWithScene(m);
        tick(2);
        TransitionScene* t = nullptr;
        if (kind == TransitionMadeWhileItRan) {
            t = TransitionFade::create(0.1f, scene("X"));
            t->retain();
        }
        director->replaceScene(scene("G"));
        tick(2);
        ASSERT_EQ((std::vector<std::string>{"enter", "enterTransitionFinish", "exitTransitionStart", "exit", "cleanup"}),
                  script->of("M"));

        Node* c = Node::create();
        c->setName("C");
        m->addChild(c);
        int ticks = 0;
        int timerKey = 0;
        director->getScheduler()->schedulePerFrame([&ticks](float) { ++ticks; }, &timerKey, 0, false);
        script->on(c, "cleanup", [this, &timerKey] { director->getScheduler()->unscheduleAllForTarget(&timerKey); });
        k->runAction(MoveBy::create(1.0f, Vec2(10, 0)));
        int asked = 0;
        director->getScheduler()->schedulePerFrame(
            [&](float) {
                if (asked++)
                    return;
                if (kind == ReplaceThenReplace) {
                    director->replaceScene(m);
                    director->replaceScene(scene("H"));
                } else if (kind == PushThenPop) {
                    director->pushScene(m);
                    director->popScene();
                } else {
                    director->replaceScene(t);
                }
            },
            &asked, 0, false);
        tick(30);
        director->getScheduler()->unscheduleAllForTarget(&asked);
        EXPECT_EQ((std::vector<std::string>{"cleanup"}), script->of("C"));
        EXPECT_EQ(0u, k->getNumberOfRunningActions());
        EXPECT_LE(ticks, kind == TransitionMadeWhileItRan ? 10 : 2);
        const int stopped = ticks;
        tick(5);
        EXPECT_EQ(stopped, ticks);
        expectOrderKept({"M", "K", "C"});
        m->release();
        if (t)
            t->release();
        finish();
        begin();
    }
}
