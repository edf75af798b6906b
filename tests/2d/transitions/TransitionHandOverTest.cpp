// Scene requests around a transition, as games make them: two handlers
// asking at one hand-over (the one asked last wins), a careless game asking
// for the same transition on every frame (it still arrives, with at most two
// transitions alive), a request to another scene while one plays, and a
// transition added below a scene it shows (refused: the scene would draw
// itself without end).
#include "renderer/RendererTestSupport.h"

#include "2d/Layer.h"
#include "2d/Scene.h"
#include "2d/transitions/TransitionCrossFade.h"
#include "2d/transitions/TransitionGrid.h"
#include "2d/transitions/TransitionPageTurn.h"
#include "2d/transitions/TransitionProgress.h"
#include "2d/transitions/TransitionScene.h"
#include "base/AutoreleasePool.h"
#include "base/Scheduler.h"
#include "director/Director.h"
#include "support/DirectorClockSupport.h"
#include "support/NodeEventScript.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace cc;
using corvid::test::NodeEventScript;
using corvid::test::RenderFixture;

namespace {

struct Family {
    const char* name;
    std::function<TransitionScene*(float, Scene*)> make;
};

const std::vector<Family>& families()
{
    static const std::vector<Family> all = {
        {"Fade", [](float t, Scene* s) { return TransitionFade::create(t, s); }},
        {"CrossFade", [](float t, Scene* s) { return TransitionCrossFade::create(t, s); }},
        {"SlideInL", [](float t, Scene* s) { return TransitionSlideInL::create(t, s); }},
        {"ShrinkGrow", [](float t, Scene* s) { return TransitionShrinkGrow::create(t, s); }},
        {"FlipX", [](float t, Scene* s) { return TransitionFlipX::create(t, s); }},
        {"ProgressRadialCW", [](float t, Scene* s) { return TransitionProgressRadialCW::create(t, s); }},
        {"PageTurn", [](float t, Scene* s) { return TransitionPageTurn::create(t, s, false); }},
        {"TurnOffTiles", [](float t, Scene* s) { return TransitionTurnOffTiles::create(t, s); }},
        {"SplitCols", [](float t, Scene* s) { return TransitionSplitCols::create(t, s); }},
    };
    return all;
}

class TransitionHandOverTest : public ::testing::Test {
protected:
    static constexpr int kSize = 32;

    void SetUp() override
    {
        fx = std::make_unique<RenderFixture>();
        ASSERT_TRUE(fx->ctx.ok());
        begin();
    }
    void TearDown() override
    {
        end();
        fx.reset();
    }
    void begin()
    {
        script = NodeEventScript::install();
        director = corvid::test::directorOverContext(kSize, clock.micros);
    }
    void end()
    {
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
        NodeEventScript::uninstall();
    }
    void restart()
    {
        end();
        begin();
    }
    void tick(int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            clock.micros += corvid::test::kFrameMicros;
            director->mainLoop();
        }
    }
    Scene* scene(const std::string& name)
    {
        Scene* s = Scene::create();
        s->setName(name);
        return s;
    }
    long count(const std::string& name, const std::string& event) const
    {
        const auto events = script->of(name);
        return std::count(events.begin(), events.end(), event);
    }
    void expectOrderKept(const std::vector<std::string>& names)
    {
        for (const auto& name : names)
            EXPECT_EQ("", NodeEventScript::lifeOrderFault(script->of(name)))
                << name << ": " << NodeEventScript::joined(script->of(name));
    }

    std::unique_ptr<RenderFixture> fx;
    Director* director = nullptr;
    NodeEventScript* script = nullptr;
    corvid::test::ManualClock clock;
};

} // namespace

// R runs with A pushed over it; A is replaced by a transition to B. At the
// hand-over B's layer (its enterTransitionFinish) asks for N1, a request
// that waits for the switch to end; A's exit or cleanup handler then asks
// for N2 (or pops). The request made last wins, as a request of B's timer a
// frame later would lose to it: N1 is never entered.
TEST_F(TransitionHandOverTest, TheRequestMadeLastAtAHandOverWins)
{
    enum Ask { Replace, Push, Pop };
    struct Shape {
        const char* name;
        Ask first, second;
        const char* runs; // the scene running at the end
        ssize_t stack;
    };
    const Shape shapes[] = {
        {"replace, replace", Replace, Replace, "N2", 2},
        {"push, replace", Push, Replace, "N2", 2},
        {"replace, pop", Replace, Pop, "R", 1},
        {"push, push", Push, Push, "N2", 3},
    };
    for (const char* secondEvent : {"cleanup", "exit"}) {
        for (const Shape& shape : shapes) {
            for (const Family& f : families()) {
                SCOPED_TRACE(std::string(f.name) + ", " + shape.name + ", second from A's " + secondEvent);
                director->runWithScene(scene("R"));
                tick(2);
                Scene* a = scene("A");
                director->pushScene(a);
                tick(2);
                Scene* b = scene("B");
                Layer* layer = Layer::create();
                layer->setName("L");
                b->addChild(layer);
                auto ask = [this](Ask what, Scene* s) {
                    if (what == Replace)
                        director->replaceScene(s);
                    else if (what == Push)
                        director->pushScene(s);
                    else
                        director->popScene();
                };
                script->on(layer, "enterTransitionFinish", [&] { ask(shape.first, scene("N1")); });
                script->on(a, secondEvent, [&] { ask(shape.second, scene("N2")); });
                TransitionScene* t = f.make(0.1f, b);
                ASSERT_NE(t, nullptr);
                director->replaceScene(t);
                tick(40);
                EXPECT_EQ(shape.runs, director->getRunningScene()->getName()) << NodeEventScript::joined(script->events);
                EXPECT_EQ(shape.stack, director->getSceneStackSize());
                EXPECT_EQ(0, count("N1", "enter")) << NodeEventScript::joined(script->of("N1"));
                EXPECT_EQ(1, count(shape.runs, "enter") - (std::string(shape.runs) == "R"));
                expectOrderKept({"R", "A", "B", "L", "N1", "N2"});
                if (shape.second == Push) {
                    // Covered, B waits below N2 and comes back.
                    script->on(layer, "enterTransitionFinish", [] {});
                    director->popScene();
                    tick(2);
                    EXPECT_EQ(b, director->getRunningScene());
                }
                restart();
            }
        }
    }
}

// A careless game: once its score reaches 6 the game scene's update asks
// for a transition to O on every frame (it forgot a flag). The first
// transition still arrives: G leaves, O enters once and hears
// enterTransitionFinish within the first transition's length and two
// frames, and no more than two transitions are alive at any frame's end.
TEST_F(TransitionHandOverTest, ATransitionAskedForOnEveryFrameArrives)
{
    for (const Family& f : families()) {
        SCOPED_TRACE(f.name);
        Scene* g = scene("G");
        director->runWithScene(g);
        tick(2);
        Scene* o = scene("O");
        o->retain();
        int score = 0;
        int frame = 0;
        int firstAsked = -1;
        director->getScheduler()->schedulePerFrame(
            [&](float) {
                if (++score < 6)
                    return;
                if (firstAsked < 0)
                    firstAsked = frame;
                director->replaceScene(f.make(0.1f, o));
            },
            g, 0, false);
        int finished = -1;
        script->on(o, "enterTransitionFinish", [&] { finished = frame; });
        size_t mostAlive = 0;
        for (frame = 0; frame < 60; ++frame) {
            tick();
            mostAlive = std::max(mostAlive, TransitionScene::getLiveCount());
        }
        ASSERT_GE(firstAsked, 0);
        EXPECT_LE(mostAlive, 2u);
        EXPECT_EQ(0u, TransitionScene::getLiveCount());
        EXPECT_EQ(o, director->getRunningScene());
        EXPECT_GE(finished, 0) << NodeEventScript::joined(script->of("O"));
        EXPECT_LE(finished, firstAsked + 6 + 2);
        EXPECT_EQ(1, count("O", "enter"));
        EXPECT_EQ(1, count("G", "exit"));
        EXPECT_EQ(1, count("G", "cleanup"));
        expectOrderKept({"G", "O"});
        o->release();
        restart();
    }
}

// M asks for a transition to A; while it plays, M's timer asks for one to
// B. B runs at the end, entered once; M and A, shown on the way, exited and
// were cleaned up. Whether the first was a replace or a push (M then waits
// below, not cleaned up).
TEST_F(TransitionHandOverTest, ARequestToAnotherSceneWhileOnePlaysEndsThere)
{
    for (bool pushed : {false, true}) {
        for (const Family& f : families()) {
            SCOPED_TRACE(std::string(f.name) + (pushed ? ", pushed" : ", replaced"));
            Scene* m = scene("M");
            director->runWithScene(m);
            tick(2);
            Scene* a = scene("A");
            Scene* b = nullptr;
            int frame = 0;
            director->getScheduler()->schedulePerFrame(
                [&](float) {
                    if (frame == 0) {
                        TransitionScene* t = f.make(0.2f, a);
                        pushed ? director->pushScene(t) : director->replaceScene(t);
                    } else if (frame == 3) {
                        b = scene("B");
                        director->replaceScene(f.make(0.2f, b));
                    }
                    ++frame;
                },
                m, 0, false);
            tick(60);
            EXPECT_EQ(b, director->getRunningScene());
            EXPECT_EQ(1, count("B", "enter"));
            EXPECT_EQ(1, count("B", "enterTransitionFinish"));
            EXPECT_EQ(1, count("A", "exit"));
            EXPECT_EQ(1, count("A", "cleanup"));
            EXPECT_EQ(1, count("M", "exit"));
            EXPECT_EQ(pushed ? 0 : 1, count("M", "cleanup"));
            EXPECT_EQ(pushed ? 2 : 1, director->getSceneStackSize());
            EXPECT_EQ(0u, TransitionScene::getLiveCount());
            expectOrderKept({"M", "A", "B"});
            restart();
        }
    }
}

// A transition added below a scene it shows (directly, under a layer, or
// inside a node added there later) would have the scene draw itself without
// end: the addition is refused with a log line, frames go on, and nothing
// is left at exit. Below a node that it does not show it may go.
TEST_F(TransitionHandOverTest, ATransitionBelowASceneItShowsIsRefused)
{
    enum Where { Directly, UnderALayer, InsideANodeAddedLater };
    for (Where where : {Directly, UnderALayer, InsideANodeAddedLater}) {
        for (const Family& f : families()) {
            SCOPED_TRACE(std::string(f.name) + ", " + std::to_string(int(where)));
            Scene* r = scene("R");
            Layer* layer = Layer::create();
            r->addChild(layer);
            director->runWithScene(r);
            tick(2);
            TransitionScene* t = f.make(0.2f, scene("B"));
            ASSERT_NE(t, nullptr);
            corvid::test::LogCapture log;
            if (where == Directly) {
                r->addChild(t);
                EXPECT_EQ(nullptr, t->getParent());
            } else if (where == UnderALayer) {
                layer->addChild(t);
                EXPECT_EQ(nullptr, t->getParent());
            } else {
                Node* holder = Node::create();
                holder->addChild(t);
                EXPECT_EQ(holder, t->getParent());
                layer->addChild(holder);
                EXPECT_EQ(nullptr, holder->getParent());
            }
            EXPECT_TRUE(log.contains("a transition cannot be added below a scene it shows"));
            tick(3);
            EXPECT_EQ(r, director->getRunningScene());
            restart();
        }
    }
}
