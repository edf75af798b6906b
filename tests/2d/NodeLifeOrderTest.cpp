// The order of a node's script events when handlers take its ancestors out
// of the scene, or put it back, while the scene enters, switches or ends:
// each node hears enter, [enterTransitionFinish], [exitTransitionStart],
// exit, [cleanup], and after a cleanup nothing but a new enter. In ordinary
// use a parent still entering answers isRunning() false and a node added to
// it meanwhile enters with the rest of its walk.
#include "2d/actions/ActionInterval.h"
#include "2d/ProtectedNode.h"
#include "2d/Scene.h"
#include "2d/transitions/TransitionScene.h"
#include "base/AutoreleasePool.h"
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

class NodeLifeOrderTest : public ::testing::Test {
public:
    void SetUp() override
    {
        script = NodeEventScript::install();
        director = Director::getInstance();
        director->setClock(clock.fn());
    }
    void TearDown() override
    {
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
        NodeEventScript::uninstall();
    }
    Node* node(const std::string& name, Node* parent)
    {
        Node* n = Node::create();
        n->setName(name);
        if (parent)
            parent->addChild(n);
        return n;
    }
    Scene* scene(const std::string& name)
    {
        Scene* s = Scene::create();
        s->setName(name);
        return s;
    }
    void tick(int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            clock.advance(0.02);
            director->mainLoop();
        }
    }
    // Runs the scene as the first one, entered and finished.
    void start(Scene* s)
    {
        director->runWithScene(s);
        tick(2);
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

// P is taken out of the scene; its child's exit handler removes P again.
// P hears its exit, then one cleanup (the removal the handler made cleans
// it up), whatever took it out: its removal, its parent's
// removeAllChildren, a replace or a push with a fade, the end.
TEST_F(NodeLifeOrderTest, AChildsExitHandlerRemovingItsParentAgain)
{
    struct Case {
        const char* name;
        std::function<void(NodeLifeOrderTest*, Scene*, Node*)> takeOut;
    };
    const Case cases[] = {
        {"removal", [](NodeLifeOrderTest*, Scene*, Node* p) { p->removeFromParent(); }},
        {"remove all", [](NodeLifeOrderTest*, Scene* s, Node*) { s->removeAllChildren(); }},
        {"replace with a fade",
         [](NodeLifeOrderTest* t, Scene*, Node*) {
             t->director->replaceScene(TransitionFade::create(0.1f, t->scene("B")));
             t->tick(12);
         }},
        {"push with a fade",
         [](NodeLifeOrderTest* t, Scene*, Node*) {
             t->director->pushScene(TransitionFade::create(0.1f, t->scene("B")));
             t->tick(12);
         }},
        {"the end",
         [](NodeLifeOrderTest* t, Scene*, Node*) {
             t->director->end();
             t->tick();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene* s = scene("S");
        Node* p = node("P", s);
        Node* child = node("C", p);
        start(s);
        script->on(child, "exit", [p] { p->removeFromParent(); });
        p->retain();
        c.takeOut(this, s, p);
        expectOrderKept({"P", "C"});
        const auto steps = script->of("P");
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ("cleanup", steps.back()) << NodeEventScript::joined(steps);
        EXPECT_EQ(nullptr, p->getParent());
        p->release();
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
        script->events.clear();
        director = Director::getInstance();
        director->setClock(clock.fn());
    }
}

// A child's enterTransitionFinish handler removes its parent: the parent
// hears nothing after its cleanup, on the first scene and on a replace. A
// node that removes itself in its own enter handler hears no
// enterTransitionFinish after its cleanup.
TEST_F(NodeLifeOrderTest, NoFinishAfterACleanup)
{
    {
        SCOPED_TRACE("first scene");
        Scene* s = scene("S");
        Node* p = node("P", s);
        Node* child = node("C", p);
        script->on(child, "enterTransitionFinish", [p] { p->removeFromParent(); });
        start(s);
        expectOrderKept({"P", "C"});
        EXPECT_EQ("cleanup", script->of("P").back()) << NodeEventScript::joined(script->of("P"));
    }
    {
        SCOPED_TRACE("replace");
        Scene* s2 = scene("S2");
        Node* p = node("Q", s2);
        Node* child = node("D", p);
        script->on(child, "enterTransitionFinish", [p] { p->removeFromParent(); });
        director->replaceScene(s2);
        tick(2);
        expectOrderKept({"Q", "D"});
        EXPECT_EQ("cleanup", script->of("Q").back()) << NodeEventScript::joined(script->of("Q"));

        SCOPED_TRACE("removed in its own enter");
        Node* n = Node::create();
        n->setName("N");
        script->on(n, "enter", [n] { n->removeFromParent(); });
        s2->addChild(n);
        EXPECT_EQ((std::vector<std::string>{"enter", "exitTransitionStart", "exit", "cleanup"}), script->of("N"));
    }
}

// A is pushed over by a fade; the exitTransitionStart handler of A's child
// replaces with another fade; the director ends two frames later. No scene
// or node is cleaned up while it runs, or twice.
TEST_F(NodeLifeOrderTest, AReplaceFromAnExitStartDuringAPushedFade)
{
    for (int frames = 1; frames <= 5; ++frames) {
        SCOPED_TRACE(std::to_string(frames) + " frames after the push");
        Scene* a = scene("A");
        Node* k = node("K", a);
        start(a);
        script->on(k, "exitTransitionStart",
                   [this] { director->replaceScene(TransitionFade::create(0.1f, scene("C"))); });
        director->pushScene(TransitionFade::create(0.1f, scene("B")));
        tick(frames);
        director->end();
        tick();
        expectOrderKept({"A", "K", "B", "C"});
        for (const char* name : {"A", "K"}) {
            const auto steps = script->of(name);
            EXPECT_EQ(1, std::count(steps.begin(), steps.end(), "cleanup")) << name << ": " << NodeEventScript::joined(steps);
        }
        PoolManager::getInstance()->getCurrentPool()->clear();
        script->events.clear();
        director = Director::getInstance();
        director->setClock(clock.fn());
    }
}

// P is removed (and cleaned up with its child); then its child is taken out
// of P with cleanup (a removal of its own, so a cleanup of its own) and
// added to the scene, where it enters.
TEST_F(NodeLifeOrderTest, AChildOfACleanedUpParentMovedToTheScene)
{
    Scene* s = scene("S");
    Node* p = node("P", s);
    Node* child = node("C", p);
    start(s);
    p->retain();
    child->retain();
    p->removeFromParent();
    child->removeFromParent();
    s->addChild(child);
    EXPECT_EQ((std::vector<std::string>{"enter", "enterTransitionFinish", "exitTransitionStart", "exit", "cleanup",
                                        "cleanup", "enter", "enterTransitionFinish"}),
              script->of("C"));
    expectOrderKept({"P", "C"});
    child->release();
    p->release();
}

// Ordinary use: inside a child's enter handler its layer and scene are not
// running yet, and a node the handler adds to the scene enters after the
// layer, before the scene.
TEST_F(NodeLifeOrderTest, AParentEnteringIsNotRunningAndEntersWhatIsAddedToIt)
{
    Scene* s = scene("S");
    Node* layer = node("L", s);
    Node* child = node("C", layer);
    bool layerRunning = true, sceneRunning = true;
    script->on(child, "enter", [&] {
        layerRunning = layer->isRunning();
        sceneRunning = s->isRunning();
        Node* added = Node::create();
        added->setName("N");
        s->addChild(added);
    });
    start(s);
    EXPECT_FALSE(layerRunning);
    EXPECT_FALSE(sceneRunning);
    std::vector<std::string> enters;
    for (const auto& e : script->events)
        if (e.size() > 6 && e.compare(e.size() - 6, 6, ":enter") == 0 && e[0] != ':')
            enters.push_back(e);
    EXPECT_EQ((std::vector<std::string>{"C:enter", "L:enter", "N:enter", "S:enter"}), enters);
    expectOrderKept({"S", "L", "C", "N"});
}

// A child's enter handler takes its entering parent out of the scene and a
// sibling's puts a node back while it exits: orders hold, and what ends in
// the scene runs.
TEST_F(NodeLifeOrderTest, TakenOutWhileEnteringAndPutBackWhileExiting)
{
    Scene* s = scene("S");
    Node* p = node("P", s);
    Node* child = node("C", p);
    Node* q = node("Q", s);
    Node* d = node("D", q);
    p->retain();
    script->on(child, "enter", [p] { p->removeFromParent(); });
    start(s);
    EXPECT_FALSE(p->isRunning());
    EXPECT_EQ((std::vector<std::string>{"enter", "exit", "cleanup"}), script->of("C"));
    EXPECT_EQ((std::vector<std::string>{"cleanup"}), script->of("P"));

    // Q leaves; D's exit handler puts Q back into the scene (taken out
    // without a cleanup first).
    script->on(d, "exit", [s, q] {
        q->retain();
        q->removeFromParentAndCleanup(false);
        s->addChild(q);
        q->release();
    });
    q->removeFromParent();
    EXPECT_TRUE(q->isRunning());
    EXPECT_TRUE(d->isRunning());
    EXPECT_EQ(s, q->getParent());
    expectOrderKept({"S", "P", "C", "Q", "D"});
    p->release();
}

// A node cleaned up before and then given actions, timers and an update off
// the scene (a pooled node, a node reparented in a panel never shown), and a
// child added to it meanwhile: every removal with cleanup, and the cleanup
// walk of a parent removed with cleanup, sends each of them one cleanup (its
// handler undoes what the script set up) and stops what they run. The
// node's children may be ordinary ones or ones a widget keeps in a list of
// its own (a scroll view's inner container).
TEST_F(NodeLifeOrderTest, EveryRemovalWithCleanupReachesANodeCleanedUpBefore)
{
    Scene* s = scene("S");
    start(s);
    for (bool protectedKid : {false, true}) {
        SCOPED_TRACE(protectedKid ? "a protected child" : "an ordinary child");
        struct Case {
            const char* name;
            // Makes the removal with cleanup that must reach `q`.
            std::function<void(Node* q, Node* holder)> remove;
        };
        const Case cases[] = {
            // The pool: q added to a layer off the scene, which is removed.
            {"its parent removed with cleanup", [](Node*, Node* holder) { holder->getChildren().at(0)->removeFromParent(); }},
            {"its parent's children removed", [](Node*, Node* holder) { holder->removeAllChildren(); }},
            // Reparented again off the scene.
            {"removed itself", [](Node* q, Node*) { q->removeFromParent(); }},
            {"a direct cleanup", [](Node* q, Node*) { q->cleanup(); }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Node* q = nullptr;
            Node* kid = nullptr;
            Node* late = node("N", nullptr);
            if (protectedKid) {
                ProtectedNode* widget = ProtectedNode::create();
                widget->setName("Q");
                s->addChild(widget);
                kid = node("K", nullptr);
                widget->addProtectedChild(kid);
                q = widget;
            } else {
                q = node("Q", s);
                kid = node("K", q);
            }
            q->retain();
            q->removeFromParent(); // cleaned up: pooled
            ASSERT_EQ(script->of("Q").back(), "cleanup");
            Node* holder = Node::create();
            holder->retain();
            Node* layer = node("L", holder);
            layer->addChild(q);
            q->release();
            // A child that joins the pooled node off the scene.
            if (protectedKid)
                static_cast<ProtectedNode*>(q)->addProtectedChild(late);
            else
                q->addChild(late);
            int armed = 0;
            for (Node* n : {q, kid, late}) {
                n->runAction(MoveBy::create(1.0f, Vec2(100, 0)));
                ++armed;
                // What the cleanup handler undoes: a timer of the script's own.
                script->on(n, "cleanup", [&armed] { --armed; });
            }
            int fired = 0;
            director->getScheduler()->schedulePerFrame([&fired](float) { ++fired; }, q, 0, !q->isRunning());
            const auto cleanups = [this](const char* name) {
                const auto events = script->of(name);
                return std::count(events.begin(), events.end(), "cleanup");
            };
            const long before[] = {cleanups("Q"), cleanups("K"), cleanups("N")};

            q->retain();
            c.remove(q, holder);
            for (Node* n : {q, kid, late})
                EXPECT_EQ(n->getNumberOfRunningActions(), 0u) << n->getName();
            EXPECT_EQ(armed, 0) << "every node heard its cleanup";
            EXPECT_EQ(cleanups("Q"), before[0] + 1) << NodeEventScript::joined(script->of("Q"));
            EXPECT_EQ(cleanups("K"), before[1] + 1) << NodeEventScript::joined(script->of("K"));
            EXPECT_EQ(cleanups("N"), before[2] + 1) << NodeEventScript::joined(script->of("N"));

            // Put back into the running scene, it stays where it is.
            q->removeFromParentAndCleanup(false);
            s->addChild(q);
            q->release();
            tick(4);
            EXPECT_EQ(q->getPositionX(), 0.0f);
            EXPECT_EQ(kid->getPositionX(), 0.0f);
            EXPECT_EQ(late->getPositionX(), 0.0f);
            EXPECT_EQ(fired, 0);
            expectOrderKept({"Q", "K", "N"});
            q->removeFromParent();
            holder->release();
            script->events.clear();
        }
    }
}

// P:removeChild(C, cleanup); a handler of the removal removes C again with
// the other flag. C ends with no parent, so the removal asked for with
// cleanup holds, whichever of the two asked for it: C's action stops and C
// hears one cleanup.
TEST_F(NodeLifeOrderTest, ARemovalInsideARemovalKeepsItsCleanup)
{
    Scene* s = scene("S");
    start(s);
    for (bool outerCleans : {true, false}) {
        for (const char* event : {"C:exitTransitionStart", "C:exit", "K:exit"}) {
            SCOPED_TRACE(std::string(event) + (outerCleans ? ", outer removal with cleanup" : ", inner removal with cleanup"));
            Node* p = node("P", s);
            Node* c = node("C", p);
            Node* k = node("K", c);
            c->runAction(MoveBy::create(1.0f, Vec2(100, 0)));
            const std::string who(event);
            Node* speaker = who[0] == 'K' ? k : c;
            script->on(speaker, who.substr(2), [c, outerCleans] { c->removeFromParentAndCleanup(!outerCleans); });
            c->retain();
            p->removeChild(c, outerCleans);
            EXPECT_EQ(c->getParent(), nullptr);
            EXPECT_EQ(c->getNumberOfRunningActions(), 0u);
            const auto events = script->of("C");
            EXPECT_EQ(std::count(events.begin(), events.end(), "cleanup"), 1) << NodeEventScript::joined(events);
            c->release();
            p->removeFromParent();
            expectOrderKept({"C", "K"});
            script->events.clear();
        }
    }
}

// P:removeChild(C, true); a handler of the removal (C's exit or cleanup, or
// its child's exit) sets C's parent to the parent it has: that is no move,
// and C leaves P as the removal says.
TEST_F(NodeLifeOrderTest, SettingTheSameParentDuringARemovalIsNoMove)
{
    Scene* s = scene("S");
    start(s);
    for (const char* event : {"C:exit", "C:cleanup", "K:exit"}) {
        SCOPED_TRACE(event);
        Node* p = node("P", s);
        Node* c = node("C", p);
        Node* k = node("K", c);
        const std::string who(event);
        Node* speaker = who[0] == 'K' ? k : c;
        script->on(speaker, who.substr(2), [c, p] { c->setParent(p); });
        c->retain();
        p->removeChild(c, true);
        EXPECT_EQ(c->getParent(), nullptr);
        EXPECT_EQ(p->getChildrenCount(), 0);
        EXPECT_FALSE(c->isRunning());
        c->release();
        p->removeFromParent();
        expectOrderKept({"C", "K"});
        script->events.clear();
    }
}

// The exit callback runs first, while the node still runs; a callback that
// removes its own node does not run again for that exit, and the node hears
// one exit.
TEST_F(NodeLifeOrderTest, TheExitCallbackRunsWhileTheNodeRuns)
{
    Scene* s = scene("S");
    start(s);
    Node* n = node("N", s);
    Node* kid = node("K", n);
    std::vector<std::string> seen;
    n->setOnExitCallback([&] {
        seen.push_back(std::string("running ") + (n->isRunning() ? "yes" : "no") + ", child " +
                       (kid->isRunning() ? "yes" : "no"));
        // The callback takes its node out itself.
        if (n->getParent())
            n->removeFromParent();
    });
    n->retain();
    s->removeChild(n, false);
    ASSERT_EQ(seen.size(), 1u) << "the callback ran again for the exit it caused";
    EXPECT_EQ(seen[0], "running yes, child yes");
    EXPECT_FALSE(n->isRunning());
    EXPECT_EQ(NodeEventScript::joined(script->of("N")), "enter enterTransitionFinish exitTransitionStart exit cleanup");
    expectOrderKept({"N", "K"});
    n->release();
}

// A pooled node P (cleaned up once) is armed with a MoveBy and removed with
// cleanup from inside the cleanup handler of X, a node being removed: twice
// (added to a holder and armed again between), or once and then put, armed
// again, under X's child that X's cleanup walk reaches next. Every one of
// those walks is a walk of its own: P hears each, its action stops, and put
// back into the running scene it stays where it is.
TEST_F(NodeLifeOrderTest, EveryCleanupWalkInsideACleanupHandlerReachesAPooledNode)
{
    Scene* s = scene("S");
    start(s);
    for (bool intoTheWalk : {false, true}) {
        SCOPED_TRACE(intoTheWalk ? "put under X's next child" : "removed twice");
        Node* p = node("P", s);
        p->retain();
        p->removeFromParent(); // pooled: cleaned up once
        Node* holder = node("H", nullptr);
        holder->retain();
        Node* x = node("X", s);
        node("Y1", x);
        Node* y2 = node("Y2", x);
        script->on(x, "cleanup", [&] {
            holder->addChild(p);
            p->runAction(MoveBy::create(0.5f, Vec2(100, 0)));
            p->removeFromParent();
            p->runAction(MoveBy::create(0.5f, Vec2(100, 0)));
            if (intoTheWalk) {
                y2->addChild(p);
            } else {
                holder->addChild(p);
                p->removeFromParent();
            }
        });
        x->removeFromParent();
        const auto events = script->of("P");
        EXPECT_EQ(std::count(events.begin(), events.end(), "cleanup"), 3) << NodeEventScript::joined(events);
        EXPECT_EQ(p->getNumberOfRunningActions(), 0u);
        p->removeFromParentAndCleanup(false);
        s->addChild(p);
        tick(10);
        EXPECT_EQ(p->getPositionX(), 0.0f);
        expectOrderKept({"P", "X", "Y1", "Y2"});
        p->removeFromParent();
        p->release();
        holder->release();
        script->events.clear();
    }
}
