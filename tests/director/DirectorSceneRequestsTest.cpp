// Scene requests made by handlers while the director switches scenes or
// ends: they wait for the switch in progress and are then carried out on
// the stack as it stands; one that empties the stack ends the director,
// cleanly. And what handlers start during the end goes with it.
#include "2d/actions/ActionInterval.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerCustom.h"
#include "base/Scheduler.h"
#include "director/Director.h"
#include "support/DirectorClockSupport.h"
#include "support/NodeEventScript.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace cc;
using corvid::test::NodeEventScript;

namespace {

// Set by the director's end (its purge hooks run then).
bool s_ended = false;

std::string joined(const std::vector<std::string>& v)
{
    std::string out;
    for (const auto& s : v)
        out += (out.empty() ? "" : " ") + s;
    return out;
}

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
                << name << ": " << joined(script->of(name));
    }

    corvid::test::ManualClock clock;
    NodeEventScript* script = nullptr;
    Director* director = nullptr;
};

} // namespace

// A runs; a timer replaces A by B (or pushes B); a handler of A's exit
// steps pops the stack empty. The pops wait for the switch to B, then end
// the director: A and B are each exited and cleaned up once.
TEST_F(DirectorSceneRequestsTest, PoppingTheStackEmptyDuringASwitchEndsTheDirector)
{
    struct Case {
        const char* name;
        bool push;
        const char* event;
        int pops;
    };
    const Case cases[] = {
        {"replace, pop in exit", false, "exit", 1},
        {"replace, pop in exitTransitionStart", false, "exitTransitionStart", 1},
        {"replace, pop in cleanup", false, "cleanup", 1},
        {"push, two pops in exit", true, "exit", 2},
        {"push, two pops in exitTransitionStart", true, "exitTransitionStart", 2},
        {"push, pop to level 0 in exit", true, "exit", 0},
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
        // The director has ended: B ran and was let go.
        EXPECT_TRUE(s_ended);
        EXPECT_EQ(1u, b->getReferenceCount());
        expectOrderKept({"A", "B"});
        EXPECT_EQ((std::vector<std::string>{"enter", "enterTransitionFinish", "exit", "cleanup"}), script->of("B"));
        const auto stepsOfA = script->of("A");
        EXPECT_EQ("cleanup", stepsOfA.back()) << joined(stepsOfA);
        b->release();
        finish();
        begin();
    }
}

// A request made by an exit handler during a switch is carried out after
// the switch, on the stack as it then stands: a push over the scene that
// came in.
TEST_F(DirectorSceneRequestsTest, ARequestDuringASwitchIsCarriedOutAfterIt)
{
    Scene* a = scene("A");
    director->runWithScene(a);
    tick(2);
    Scene* c = scene("C");
    script->on(a, "exit", [this, c] { director->pushScene(c); });
    Scene* b = scene("B");
    director->replaceScene(b);
    tick();
    EXPECT_EQ(b, director->getRunningScene());
    EXPECT_EQ(c, director->getNextScene());
    tick();
    EXPECT_EQ(c, director->getRunningScene());
    EXPECT_EQ(2, director->getSceneStackSize());
    expectOrderKept({"A", "B", "C"});
    EXPECT_EQ((std::vector<std::string>{"enter", "enterTransitionFinish", "exitTransitionStart", "exit"}),
              script->of("B"));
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
