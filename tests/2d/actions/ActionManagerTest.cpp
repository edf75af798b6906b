// The action manager: adding, stepping, finishing and removing actions, and
// actions that add or remove actions (their own, their node's, other nodes')
// while the manager steps them.

#include "2d/actions/ActionInstant.h"
#include "2d/actions/ActionInterval.h"
#include "2d/actions/ActionManager.h"
#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "base/Scheduler.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace cc;

namespace {

// Every probe object alive, so tests can see exactly when one is freed.
std::set<const void*> g_alive;

// An interval action that records what happens to it and may run a hook in
// its step (after update) or its stop.
class Probe : public ActionInterval {
public:
    static Probe* create(float duration, std::string name, std::vector<std::string>* log)
    {
        return createWith<Probe>([&](Probe* p) {
            p->_name = std::move(name);
            p->_log = log;
            return p->initWithDuration(duration);
        });
    }
    Probe() { g_alive.insert(this); }
    ~Probe() override { g_alive.erase(this); }

    Probe* clone() const override { return create(_duration, _name, _log); }
    Probe* reverse() const override { return clone(); }
    void step(float dt) override
    {
        ActionInterval::step(dt);
        if (onStep)
            onStep(this);
    }
    void update(float t) override { _log->push_back(_name + ":" + std::to_string(t).substr(0, 4)); }
    bool isDone() const override
    {
        _log->push_back(_name + ":done?");
        return ActionInterval::isDone();
    }
    void stop() override
    {
        _log->push_back(_name + ":stop");
        ActionInterval::stop();
        if (onStop)
            onStop(this);
    }

    std::function<void(Probe*)> onStep;
    std::function<void(Probe*)> onStop;

private:
    std::string _name;
    std::vector<std::string>* _log = nullptr;
};

class InstantProbe : public ActionInstant {
public:
    static InstantProbe* create(std::string name, std::vector<std::string>* log)
    {
        return createWith<InstantProbe>([&](InstantProbe* p) {
            p->_name = std::move(name);
            p->_log = log;
            return true;
        });
    }
    InstantProbe* clone() const override { return create(_name, _log); }
    InstantProbe* reverse() const override { return clone(); }
    void update(float t) override { _log->push_back(_name + ":" + std::to_string(t).substr(0, 4)); }

private:
    std::string _name;
    std::vector<std::string>* _log = nullptr;
};

// A node that reports its destruction.
class TrackedNode : public Node {
public:
    static TrackedNode* create(bool* destroyed)
    {
        return createWith<TrackedNode>([&](TrackedNode* n) {
            n->_destroyed = destroyed;
            return n->init();
        });
    }
    ~TrackedNode() override
    {
        if (_destroyed)
            *_destroyed = true;
        if (onDestroy)
            onDestroy();
    }

    std::function<void()> onDestroy;

private:
    bool* _destroyed = nullptr;
};

class ActionManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Director::getInstance();
        manager = new ActionManager();
    }
    void TearDown() override
    {
        // Nodes retain their manager and the manager retains nodes with
        // actions: break the cycle as a node's cleanup would.
        manager->removeAllActions();
        for (Node* node : _nodes)
            node->release();
        manager->release();
        endOfFrame();
        Director::destroyInstance();
        endOfFrame();
    }

    static void endOfFrame() { PoolManager::getInstance()->getCurrentPool()->clear(); }

    // A node kept alive by the test and wired to this manager, so that its
    // own clean-up (stopAllActions) reaches the manager as in the engine.
    Node* node()
    {
        Node* n = Node::create();
        n->retain();
        n->setActionManager(manager);
        _nodes.push_back(n);
        return n;
    }
    Probe* probe(float duration, const std::string& name) { return Probe::create(duration, name, &log); }

    ActionManager* manager = nullptr;
    std::vector<std::string> log;

private:
    std::vector<Node*> _nodes;
};

using Lines = std::vector<std::string>;

TEST_F(ActionManagerTest, AddStartsAtOnceAndFinishedActionsAreStoppedAndRemoved)
{
    Node* n = node();
    endOfFrame();
    unsigned int nodeRefs = n->getReferenceCount();
    Probe* p = probe(0.5f, "p");
    manager->addAction(p, n, false);
    EXPECT_EQ(p->getTarget(), n);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(n), 1);
    EXPECT_EQ(n->getReferenceCount(), nodeRefs + 1); // the manager holds the node
    endOfFrame(); // the manager alone keeps the action

    manager->update(0.25f);
    manager->update(0.25f);
    manager->update(0.25f);
    EXPECT_EQ(log, (Lines { "p:0.00", "p:done?", "p:0.50", "p:done?", "p:1.00", "p:done?", "p:stop" }));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(n), 0);
    EXPECT_EQ(n->getReferenceCount(), nodeRefs);
    EXPECT_EQ(g_alive.count(p), 0u);
}

TEST_F(ActionManagerTest, InstantActionRunsOnItsFirstStepAndGoes)
{
    Node* n = node();
    manager->addAction(InstantProbe::create("i", &log), n, false);
    manager->update(5.0f);
    EXPECT_EQ(log, Lines { "i:1.00" });
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(n), 0);
}

TEST_F(ActionManagerTest, PausedFlagAppliesToANodesFirstActionOnly)
{
    Node* a = node();
    Node* b = node();
    manager->addAction(probe(1.0f, "a1"), a, true);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(a), 1);
    manager->update(0.1f);
    EXPECT_TRUE(log.empty()); // started but not stepped

    manager->addAction(probe(1.0f, "b1"), b, false);
    manager->addAction(probe(1.0f, "b2"), b, true); // the entry stays running
    manager->update(0.1f);
    EXPECT_EQ(log, (Lines { "b1:0.00", "b1:done?", "b2:0.00", "b2:done?" }));

    log.clear();
    manager->resumeTarget(a);
    manager->pauseTarget(b);
    manager->update(0.1f);
    EXPECT_EQ(log, (Lines { "a1:0.00", "a1:done?" }));
}

TEST_F(ActionManagerTest, PauseAllRunningActionsAndResumeTargets)
{
    Node* a = node();
    Node* b = node();
    Node* c = node();
    manager->addAction(probe(1.0f, "a"), a, false);
    manager->addAction(probe(1.0f, "b"), b, true);
    manager->addAction(probe(1.0f, "c"), c, false);
    Vector<Node*> paused = manager->pauseAllRunningActions();
    ASSERT_EQ(paused.size(), 2);
    EXPECT_EQ(paused.at(0), a);
    EXPECT_EQ(paused.at(1), c);
    manager->update(0.1f);
    EXPECT_TRUE(log.empty());
    manager->resumeTargets(paused);
    manager->update(0.1f);
    EXPECT_EQ(log, (Lines { "a:0.00", "a:done?", "c:0.00", "c:done?" }));
}

TEST_F(ActionManagerTest, QueriesAndRemovalByTag)
{
    Node* n = node();
    Node* other = node();
    Node* never = node();
    Probe* p1 = probe(1.0f, "p1");
    Probe* p2 = probe(1.0f, "p2");
    Probe* p3 = probe(1.0f, "p3");
    Probe* p4 = probe(1.0f, "p4");
    p1->setTag(1);
    p2->setTag(2);
    p3->setTag(2);
    p4->setTag(2);
    for (Probe* p : { p1, p2, p3, p4 })
        manager->addAction(p, n, false);

    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(never), 0);
    EXPECT_EQ(manager->getActionByTag(2, n), p2);
    EXPECT_EQ(manager->getActionByTag(9, n), nullptr);
    EXPECT_EQ(manager->getActionByTag(2, never), nullptr);

    // Filed under n, but its original target now says otherwise: found by
    // tag, not removed by tag.
    p2->setOriginalTarget(other);
    EXPECT_EQ(manager->getActionByTag(2, n), p2);
    manager->removeActionByTag(2, n);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(n), 3);
    EXPECT_EQ(manager->getActionByTag(2, n), p2); // p3 went
    p2->setOriginalTarget(n);

    manager->removeAllActionsByTag(2, n);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(n), 1);
    EXPECT_EQ(manager->getActionByTag(1, n), p1);

    // Removing never calls stop.
    manager->removeAction(p1);
    manager->removeAction(nullptr);
    manager->removeAllActionsFromTarget(nullptr);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(n), 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(ActionManagerTest, NullAndDuplicateAddsAreIgnored)
{
    Node* n = node();
    Probe* p = probe(1.0f, "p");
    manager->addAction(nullptr, n, false);
    manager->addAction(p, nullptr, false);
    EXPECT_EQ(p->getTarget(), nullptr);
    manager->addAction(p, n, false);
    manager->addAction(p, n, false);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(n), 1);
    manager->update(0.1f);
    EXPECT_EQ(log, (Lines { "p:0.00", "p:done?" }));
}

TEST_F(ActionManagerTest, ActionRemovingItselfDuringStep)
{
    Node* n = node();
    Probe* self = probe(1.0f, "self");
    Probe* next = probe(1.0f, "next");
    manager->addAction(self, n, false);
    manager->addAction(next, n, false);
    endOfFrame();
    bool aliveDuringStep = false;
    self->onStep = [&](Probe* p) {
        manager->removeAction(p);
        aliveDuringStep = g_alive.count(p) == 1;
        p->setTag(5); // still usable after its removal
    };
    manager->update(0.1f);
    // Neither stopped nor asked isDone; the next action is stepped in the same tick.
    EXPECT_EQ(log, (Lines { "self:0.00", "next:0.00", "next:done?" }));
    EXPECT_TRUE(aliveDuringStep);
    EXPECT_EQ(g_alive.count(self), 0u); // freed once its step returned
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(n), 1);
}

TEST_F(ActionManagerTest, ActionRemovingAllActionsOfItsNode)
{
    bool destroyed = false;
    TrackedNode* n = TrackedNode::create(&destroyed);
    n->setActionManager(manager);
    Node* later = node();
    Probe* first = probe(1.0f, "first");
    Probe* rest = probe(1.0f, "rest");
    manager->addAction(first, n, false);
    manager->addAction(rest, n, false);
    manager->addAction(probe(1.0f, "later"), later, false);
    endOfFrame(); // only the manager holds n now
    ASSERT_FALSE(destroyed);

    bool targetAliveAfterRemoval = false;
    first->onStep = [&](Probe* p) {
        manager->removeAllActionsFromTarget(p->getTarget());
        // The node is kept until the end of its turn.
        targetAliveAfterRemoval = !destroyed;
        p->getTarget()->setTag(3);
    };
    manager->update(0.1f);
    EXPECT_TRUE(targetAliveAfterRemoval);
    EXPECT_EQ(log, (Lines { "first:0.00", "later:0.00", "later:done?" }));
    EXPECT_TRUE(destroyed); // entry deleted after the turn released the node
    EXPECT_EQ(g_alive.count(first), 0u);
    EXPECT_EQ(g_alive.count(rest), 0u);
}

// An action held elsewhere (a script keeping it) forgets its node when the
// manager drops it, whether stopped, removed during its step or finished:
// the node is no longer kept alive for it. One the manager still lists keeps
// its node.
TEST_F(ActionManagerTest, HeldActionsForgetTheirNodeWhenDropped)
{
    const struct {
        const char* how;
        std::function<void(Node*, Probe*)> drop;
    } cases[] = {
        {"stopped", [&](Node* n, Probe*) { manager->removeAllActionsFromTarget(n); }},
        {"removed", [&](Node*, Probe* p) { manager->removeAction(p); }},
        {"removed during its step",
         [&](Node*, Probe* p) {
             p->onStep = [&](Probe* self) { manager->removeAction(self); };
             manager->update(0.1f);
         }},
        {"finished", [&](Node*, Probe*) { manager->update(2.0f); }},
    };
    for (const auto& c : cases) {
        bool destroyed = false;
        TrackedNode* n = TrackedNode::create(&destroyed);
        n->setActionManager(manager);
        Probe* held = probe(1.0f, "held");
        held->retain();
        manager->addAction(held, n, false);
        manager->addAction(probe(1.0f, "other"), n, false);
        endOfFrame();
        c.drop(n, held);
        manager->removeAllActionsFromTarget(n);
        endOfFrame();
        EXPECT_TRUE(destroyed) << c.how;
        EXPECT_EQ(held->getTarget(), nullptr) << c.how;
        EXPECT_EQ(held->getOriginalTarget(), nullptr) << c.how;
        held->release();
    }

    Node* n = node();
    Probe* listed = probe(1.0f, "listed");
    listed->retain();
    manager->addAction(listed, n, false);
    manager->update(0.1f);
    EXPECT_EQ(listed->getOriginalTarget(), n);
    EXPECT_EQ(listed->getTarget(), n);
    manager->removeAllActionsFromTarget(n);
    listed->release();
}

TEST_F(ActionManagerTest, EmptiedNodeThatGetsANewActionKeepsItsEntry)
{
    Node* n = node();
    Probe* first = probe(1.0f, "first");
    manager->addAction(first, n, false);
    manager->addAction(probe(1.0f, "old"), n, false);
    first->onStep = [&](Probe* p) {
        Node* target = p->getTarget();
        manager->removeAllActionsFromTarget(target);
        manager->addAction(probe(1.0f, "new"), target, false);
    };
    manager->update(0.1f);
    // The step index restarts after the node's actions were cleared (it is
    // not left where it was), so the new action is stepped in the same tick.
    EXPECT_EQ(log, (Lines { "first:0.00", "new:0.00", "new:done?" }));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(n), 1);
    manager->update(0.5f);
    EXPECT_EQ(log.back(), "new:done?");
    EXPECT_EQ(log[log.size() - 2], "new:0.50");
}

TEST_F(ActionManagerTest, ActionRemovingAnotherNodesActions)
{
    bool laterDestroyed = false;
    Node* earlier = node();
    Node* n = node();
    TrackedNode* later = TrackedNode::create(&laterDestroyed);
    later->setActionManager(manager);
    manager->addAction(probe(1.0f, "earlier"), earlier, false);
    Probe* remover = probe(1.0f, "remover");
    manager->addAction(remover, n, false);
    manager->addAction(probe(1.0f, "later"), later, false);
    endOfFrame();

    remover->onStep = [&](Probe*) {
        manager->removeAllActionsFromTarget(later); // frees it at once
        manager->removeAllActionsFromTarget(earlier);
    };
    manager->update(0.1f);
    EXPECT_TRUE(laterDestroyed);
    EXPECT_EQ(log, (Lines { "earlier:0.00", "earlier:done?", "remover:0.00", "remover:done?" }));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(earlier), 0);

    log.clear();
    manager->update(0.1f);
    EXPECT_EQ(log, (Lines { "remover:0.10", "remover:done?" }));
}

TEST_F(ActionManagerTest, ActionsAddedDuringStep)
{
    Node* earlier = node();
    Node* n = node();
    Node* fresh = node();
    manager->addAction(probe(1.0f, "e"), earlier, false);
    Probe* adder = probe(1.0f, "adder");
    manager->addAction(adder, n, false);
    bool added = false;
    adder->onStep = [&](Probe*) {
        if (added)
            return;
        added = true;
        manager->addAction(probe(1.0f, "same"), n, false);       // same node: this tick
        manager->addAction(probe(1.0f, "fresh"), fresh, false);  // new entry at the end: this tick
        manager->addAction(probe(1.0f, "e2"), earlier, false);   // earlier node: next tick
    };
    manager->update(0.1f);
    EXPECT_EQ(log, (Lines { "e:0.00", "e:done?", "adder:0.00", "adder:done?", "same:0.00", "same:done?",
                       "fresh:0.00", "fresh:done?" }));
    log.clear();
    manager->update(0.1f);
    EXPECT_EQ(log.size(), 10u);
    EXPECT_EQ(log[2], "e2:0.00");
}

TEST_F(ActionManagerTest, StopOfAFinishedActionAddingOrRemovingActions)
{
    Node* n = node();
    Probe* finisher = probe(0.0f, "fin");
    Probe* selfRemover = probe(0.0f, "selfrm");
    manager->addAction(finisher, n, false);
    manager->addAction(selfRemover, n, false);
    endOfFrame();
    finisher->onStop = [&](Probe*) {
        manager->addAction(InstantProbe::create("followup", &log), n, false);
    };
    // Removing itself from inside its own stop must not leak or free it early.
    selfRemover->onStop = [&](Probe* p) { manager->removeAction(p); };

    manager->update(0.1f); // both yield update(0)
    manager->update(0.1f); // both finish
    EXPECT_EQ(log, (Lines { "fin:0.00", "fin:done?", "selfrm:0.00", "selfrm:done?", "fin:1.00", "fin:done?",
                       "fin:stop", "selfrm:1.00", "selfrm:done?", "selfrm:stop", "followup:1.00" }));
    EXPECT_EQ(g_alive.count(finisher), 0u);
    EXPECT_EQ(g_alive.count(selfRemover), 0u);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(n), 0);
}

TEST_F(ActionManagerTest, RemoveAllActionsFromInsideAStep)
{
    bool aDestroyed = false, bDestroyed = false;
    TrackedNode* a = TrackedNode::create(&aDestroyed);
    TrackedNode* b = TrackedNode::create(&bDestroyed);
    a->setActionManager(manager);
    b->setActionManager(manager);
    Probe* clearer = probe(1.0f, "clearer");
    manager->addAction(clearer, a, false);
    manager->addAction(probe(1.0f, "a2"), a, false);
    manager->addAction(probe(1.0f, "b"), b, false);
    endOfFrame();
    clearer->onStep = [&](Probe*) { manager->removeAllActions(); };
    manager->update(0.1f);
    EXPECT_EQ(log, Lines { "clearer:0.00" });
    EXPECT_TRUE(aDestroyed);
    EXPECT_TRUE(bDestroyed);
    EXPECT_EQ(g_alive.count(clearer), 0u);
}

TEST_F(ActionManagerTest, NodeReleasedByItsOwnActionWhileItRuns)
{
    // The node's last outside owner lets go inside the step (as when a node
    // removes itself from its parent); the node's clean-up stops its actions.
    bool destroyed = false;
    TrackedNode* n = TrackedNode::create(&destroyed);
    n->setActionManager(manager);
    n->retain(); // the "parent"
    Probe* p = probe(1.0f, "p");
    manager->addAction(p, n, false);
    manager->addAction(probe(1.0f, "q"), n, false);
    endOfFrame();
    p->onStep = [&](Probe* self) {
        Node* target = self->getTarget();
        target->stopAllActions();
        target->release();
        EXPECT_FALSE(destroyed);
        target->setTag(1);
    };
    manager->update(0.1f);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(log, Lines { "p:0.00" });
    EXPECT_EQ(g_alive.count(p), 0u);
}

TEST_F(ActionManagerTest, NodeDestructorStoppingTheNextNodesActions)
{
    // A node owning a helper node stops the helper's actions when it dies.
    // Its death comes from the manager letting go of it, which must not trip
    // over the helper's entry disappearing meanwhile.
    for (bool duringUpdate : { true, false }) {
        SCOPED_TRACE(duringUpdate ? "end of turn in update" : "removeAllActions");
        bool destroyed = false;
        TrackedNode* owner = TrackedNode::create(&destroyed);
        owner->setActionManager(manager);
        Node* helper = node();
        Node* third = node();
        owner->onDestroy = [&] { manager->removeAllActionsFromTarget(helper); };
        Probe* ender = probe(1.0f, "ender");
        manager->addAction(ender, owner, false);
        manager->addAction(probe(1.0f, "helper"), helper, false);
        manager->addAction(probe(1.0f, "third"), third, false);
        endOfFrame(); // only the manager holds owner

        log.clear();
        if (duringUpdate) {
            ender->onStep = [&](Probe* p) { manager->removeAction(p); };
            manager->update(0.1f);
            // The helper was stepped before the owner's release stopped it.
            EXPECT_EQ(log, (Lines { "ender:0.00", "helper:0.00", "helper:done?", "third:0.00", "third:done?" }));
        } else {
            manager->removeAllActions();
        }
        EXPECT_TRUE(destroyed);
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(helper), 0);
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(third), duringUpdate ? 1 : 0);
        manager->removeAllActions();
    }
}

TEST_F(ActionManagerTest, DestroyingTheManagerReleasesEverythingWithoutStopping)
{
    bool destroyed = false;
    TrackedNode* n = TrackedNode::create(&destroyed);
    Probe* p = probe(1.0f, "p");
    manager->addAction(p, n, false);
    endOfFrame();
    manager->release();
    manager = new ActionManager();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(g_alive.count(p), 0u);
    EXPECT_TRUE(log.empty());
}

TEST_F(ActionManagerTest, SchedulerRunsTheManagerBeforeOtherPerFrameCallbacks)
{
    auto* scheduler = new Scheduler();
    scheduler->scheduleUpdate(manager, Scheduler::PRIORITY_SYSTEM, false);
    Node* n = node();
    Probe* p = probe(1.0f, "p");
    manager->addAction(p, n, false);
    int key;
    scheduler->schedulePerFrame([&](float) { log.push_back("frame"); }, &key, Scheduler::PRIORITY_NON_SYSTEM_MIN,
        false);
    scheduler->setTimeScale(0.5f);
    scheduler->update(0.5f);
    scheduler->update(0.5f);
    EXPECT_EQ(log, (Lines { "p:0.00", "p:done?", "frame", "p:0.25", "p:done?", "frame" }));
    scheduler->unscheduleAll();
    scheduler->release();
}

} // namespace

// An action whose step updates its own manager (a script's callback doing
// so): the inner update does nothing, and the outer pass finishes and
// removes the actions as it would without it.
TEST_F(ActionManagerTest, AnUpdateFromInsideItsOwnUpdateDoesNothing)
{
    Node* n = node();
    Probe* outer = probe(0.2f, "o");
    int innerCalls = 0;
    outer->onStep = [&](Probe*) {
        ++innerCalls;
        manager->update(0.2f);
    };
    manager->addAction(outer, n, false);
    manager->addAction(probe(0.2f, "q"), n, false);
    manager->update(0.1f);
    manager->update(0.1f);
    EXPECT_EQ(innerCalls, 2);
    EXPECT_EQ(log, (Lines { "o:0.00", "o:done?", "q:0.00", "q:done?", "o:0.50", "o:done?", "q:0.50", "q:done?" }));
    manager->update(0.1f);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(n), 0);
}
