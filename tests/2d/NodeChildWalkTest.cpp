// Walks over a node's children (enter, exit, the transition steps, cleanup)
// while a child's handler removes itself, an earlier or a later sibling:
// every child still there when its turn comes gets its step once, a removed
// child leaves as it came, and each child's enter and exit alternate. Also
// for protected children, and for children added during a walk.
#include "2d/ProtectedNode.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"

#include "2d/actions/ActionInterval.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace cc;

namespace {

using WalkJournal = std::vector<std::string>;

// A node that logs its steps as "<name>.<step>" and runs a hook at the end
// of a step, where a script's node event handler runs.
class WalkNode : public Node {
public:
    static WalkNode* make(WalkJournal* journal, const std::string& name)
    {
        auto* n = new WalkNode();
        n->init();
        n->journal = journal;
        n->setName(name);
        n->autorelease();
        return n;
    }
    void onEnter() override { step("enter", [this] { Node::onEnter(); }); }
    void onExit() override { step("exit", [this] { Node::onExit(); }); }
    void onEnterTransitionDidFinish() override { step("finish", [this] { Node::onEnterTransitionDidFinish(); }); }
    void onExitTransitionDidStart() override { step("start", [this] { Node::onExitTransitionDidStart(); }); }
    void cleanup() override { step("cleanup", [this] { Node::cleanup(); }); }

    WalkJournal* journal = nullptr;
    std::string hookOn;
    std::function<void()> hook;

private:
    void step(const std::string& name, const std::function<void()>& base)
    {
        base();
        journal->push_back(getName() + "." + name);
        if (hook && hookOn == name) {
            auto once = hook;
            hook = nullptr;
            once();
        }
    }
};

// The steps of one child, in order.
std::vector<std::string> stepsOf(const WalkJournal& journal, const std::string& name)
{
    std::vector<std::string> out;
    for (const auto& e : journal)
        if (e.compare(0, name.size() + 1, name + ".") == 0)
            out.push_back(e.substr(name.size() + 1));
    return out;
}

// Enter and exit alternate, starting with enter.
bool entersAndExitsAlternate(const std::vector<std::string>& steps)
{
    bool inside = false;
    for (const auto& s : steps) {
        if (s == "enter") {
            if (inside)
                return false;
            inside = true;
        } else if (s == "exit") {
            if (!inside)
                return false;
            inside = false;
        }
    }
    return true;
}

class NodeChildWalkTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
};

enum class Victim { Self, Earlier, Later };

struct WalkCase {
    const char* label;
    const char* walk;   // the step whose handler removes: "enter" or "exit"
    int remover;        // index of the child whose handler removes
    Victim victim;
};

// Three children under P (inside a running root, or entering with it); the
// remover's handler, at the end of its enter or exit, removes a child.
// Afterwards: the children still under P run exactly when P runs, every
// child's enter and exit alternate, and no step reached a child twice.
TEST_F(NodeChildWalkTest, AChildRemovedByASiblingsHandlerIsNeitherSkippedNorLeftRunning)
{
    const WalkCase cases[] = {
        {"first removes itself on enter", "enter", 0, Victim::Self},
        {"second removes itself on enter", "enter", 1, Victim::Self},
        {"first removes a later sibling on enter", "enter", 0, Victim::Later},
        {"second removes an earlier sibling on enter", "enter", 1, Victim::Earlier},
        {"third removes an earlier sibling on enter", "enter", 2, Victim::Earlier},
        {"first removes itself on exit", "exit", 0, Victim::Self},
        {"second removes itself on exit", "exit", 1, Victim::Self},
        {"first removes a later sibling on exit", "exit", 0, Victim::Later},
        {"second removes an earlier sibling on exit", "exit", 1, Victim::Earlier},
        {"third removes an earlier sibling on exit", "exit", 2, Victim::Earlier},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.label);
        WalkJournal journal;
        Node* root = Node::create();
        root->retain();
        root->onEnter();
        root->onEnterTransitionDidFinish();
        Node* parent = Node::create();
        WalkNode* kids[3];
        for (int i = 0; i < 3; ++i) {
            kids[i] = WalkNode::make(&journal, "c" + std::to_string(i));
            kids[i]->retain();
            parent->addChild(kids[i]);
        }
        const int victim = c.victim == Victim::Self ? c.remover : c.victim == Victim::Later ? c.remover + 1 : c.remover - 1;
        kids[c.remover]->hookOn = c.walk;
        kids[c.remover]->hook = [&] { kids[victim]->removeFromParent(); };

        root->addChild(parent);          // P enters with its children
        root->removeChild(parent);       // and exits
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const auto steps = stepsOf(journal, "c" + std::to_string(i));
            EXPECT_TRUE(entersAndExitsAlternate(steps));
            EXPECT_FALSE(kids[i]->isRunning());
            EXPECT_EQ(kids[i]->getParent(), i == victim ? nullptr : parent);
            int enters = 0, finishes = 0, starts = 0, exits = 0, cleanups = 0;
            for (const auto& s : steps) {
                enters += s == "enter";
                finishes += s == "finish";
                starts += s == "start";
                exits += s == "exit";
                cleanups += s == "cleanup";
            }
            const bool removedInEnter = i == victim && std::string(c.walk) == "enter";
            // A child entered before its removal also exits; one removed
            // before its turn in the enter walk never enters.
            const bool neverEntered = removedInEnter && c.victim == Victim::Later;
            EXPECT_EQ(enters, neverEntered ? 0 : 1);
            EXPECT_EQ(exits, neverEntered ? 0 : 1);
            // A running child removed in the exit walk has had its exit
            // transition start already: the removal does not start it again.
            EXPECT_EQ(starts, neverEntered ? 0 : 1);
            EXPECT_LE(finishes, 1);
            EXPECT_EQ(cleanups, 1);
        }
        for (int i = 0; i < 3; ++i)
            kids[i]->release();
        root->onExit();
        root->release();
    }
}

// The failing shape in detail: the first child removes itself in its enter
// handler; the second and third enter, run, and exit with P.
TEST_F(NodeChildWalkTest, TheSiblingAfterAChildThatLeftInItsEnterHandlerEnters)
{
    WalkJournal journal;
    Node* root = Node::create();
    root->retain();
    root->onEnter();
    Node* parent = Node::create();
    WalkNode* kids[3];
    for (int i = 0; i < 3; ++i) {
        kids[i] = WalkNode::make(&journal, "c" + std::to_string(i));
        parent->addChild(kids[i]);
    }
    kids[0]->retain();
    kids[0]->hookOn = "enter";
    kids[0]->hook = [&] { kids[0]->removeFromParent(); };
    root->addChild(parent);
    EXPECT_TRUE(kids[1]->isRunning());
    EXPECT_TRUE(kids[2]->isRunning());
    EXPECT_FALSE(kids[0]->isRunning());
    EXPECT_EQ(parent->getChildrenCount(), 2);
    EXPECT_EQ(journal, (WalkJournal{"c0.enter", "c0.start", "c0.exit", "c0.cleanup", "c1.enter", "c2.enter"}));
    journal.clear();
    parent->removeFromParent();
    EXPECT_EQ(journal, (WalkJournal{"c1.start", "c2.start", "c1.exit", "c2.exit", "c1.cleanup", "c2.cleanup"}));
    kids[0]->release();
    root->onExit();
    root->release();
}

// The transition steps and cleanup walks: a child that removes a later
// sibling, and one that removes itself; each remaining child gets the step
// once.
TEST_F(NodeChildWalkTest, TransitionAndCleanupWalksVisitEachRemainingChildOnce)
{
    for (const char* walk : {"finish", "start", "cleanup"}) {
        for (Victim v : {Victim::Self, Victim::Later}) {
            SCOPED_TRACE(std::string(walk) + (v == Victim::Self ? " self" : " later"));
            WalkJournal journal;
            Node* parent = Node::create();
            parent->retain();
            WalkNode* kids[3];
            for (int i = 0; i < 3; ++i) {
                kids[i] = WalkNode::make(&journal, "c" + std::to_string(i));
                kids[i]->retain();
                parent->addChild(kids[i]);
            }
            parent->onEnter();
            journal.clear();
            const int victim = v == Victim::Self ? 0 : 1;
            kids[0]->hookOn = walk;
            kids[0]->hook = [&] { kids[victim]->removeFromParent(); };
            const std::string w = walk;
            if (w == "finish")
                parent->onEnterTransitionDidFinish();
            else if (w == "start")
                parent->onExitTransitionDidStart();
            else {
                // A cleanup walk comes after the exit.
                parent->onExit();
                parent->cleanup();
            }
            for (int i = 0; i < 3; ++i) {
                int count = 0;
                for (const auto& s : stepsOf(journal, "c" + std::to_string(i)))
                    count += s == w;
                // The walk reaches each child still there once; a removal
                // of a running child before its turn gives it its own exit
                // transition start and cleanup (never a transition finish).
                // A child removing itself in its step is in that step; its
                // removal, made after its cleanup, is a cleanup walk of its
                // own.
                const bool removedBeforeTurn = v == Victim::Later && i == victim;
                const int byWalk = removedBeforeTurn ? 0 : 1;
                const int byRemoval = (removedBeforeTurn && w != "finish") || (v == Victim::Self && i == 0 && w == "cleanup");
                EXPECT_EQ(count, byWalk + byRemoval) << i;
            }
            if (parent->isRunning())
                parent->onExit();
            for (int i = 0; i < 3; ++i)
                kids[i]->release();
            parent->release();
        }
    }
}

// A child added during the enter walk (by a sibling's handler) enters with
// the walk; one added during the exit walk is neither entered nor exited.
TEST_F(NodeChildWalkTest, ChildrenAddedDuringAWalkLeaveTheirEnterAndExitPaired)
{
    WalkJournal journal;
    Node* parent = Node::create();
    parent->retain();
    WalkNode* first = WalkNode::make(&journal, "first");
    parent->addChild(first);
    WalkNode* added = WalkNode::make(&journal, "added");
    added->retain();
    first->hookOn = "enter";
    first->hook = [&] { parent->addChild(added); };
    parent->onEnter();
    EXPECT_TRUE(added->isRunning());
    EXPECT_EQ(stepsOf(journal, "added"), (std::vector<std::string>{"enter"}));

    WalkNode* late = WalkNode::make(&journal, "late");
    late->retain();
    first->hookOn = "exit";
    first->hook = [&] { parent->addChild(late); };
    parent->onExit();
    EXPECT_FALSE(added->isRunning());
    EXPECT_TRUE(stepsOf(journal, "late").empty());
    EXPECT_FALSE(late->isRunning());
    EXPECT_EQ(stepsOf(journal, "added"), (std::vector<std::string>{"enter", "exit"}));
    added->release();
    late->release();
    parent->release();
}

// Removing all children while a child's exit handler moves a later sibling
// to another parent, puts back an earlier one, or adds a new child: the moved
// sibling keeps its new parent and is not cleaned up twice; what a handler
// added is still a child, listed once, and still running.
TEST_F(NodeChildWalkTest, RemoveAllLeavesWhatHandlersMovedOrAddedAlone)
{
    WalkJournal journal;
    Node* root = Node::create();
    root->retain();
    Node* parent = Node::create();
    Node* other = Node::create();
    root->addChild(parent);
    root->addChild(other);
    WalkNode* kids[3];
    for (int i = 0; i < 3; ++i) {
        kids[i] = WalkNode::make(&journal, "k" + std::to_string(i));
        kids[i]->retain();
        parent->addChild(kids[i]);
    }
    WalkNode* added = WalkNode::make(&journal, "added");
    added->retain();
    root->onEnter();
    kids[1]->hookOn = "exit";
    kids[1]->hook = [&] {
        kids[2]->removeFromParent();
        other->addChild(kids[2]);
        parent->addChild(kids[0]);
        parent->addChild(added);
    };
    parent->removeAllChildren();

    EXPECT_EQ(kids[2]->getParent(), other);
    EXPECT_TRUE(kids[2]->isRunning());
    EXPECT_EQ(other->getChildren().size(), 1);
    EXPECT_EQ(kids[1]->getParent(), nullptr);
    EXPECT_FALSE(kids[1]->isRunning());
    ASSERT_EQ(parent->getChildren().size(), 2);
    EXPECT_EQ(parent->getChildren().at(0), kids[0]);
    EXPECT_EQ(parent->getChildren().at(1), added);
    EXPECT_EQ(kids[0]->getParent(), parent);
    EXPECT_TRUE(kids[0]->isRunning());
    EXPECT_TRUE(added->isRunning());
    for (const char* name : {"k0", "k1", "k2", "added"}) {
        SCOPED_TRACE(name);
        const auto steps = stepsOf(journal, name);
        EXPECT_TRUE(entersAndExitsAlternate(steps));
        EXPECT_LE(std::count(steps.begin(), steps.end(), "cleanup"), 1);
    }

    root->onExit();
    for (int i = 0; i < 3; ++i)
        kids[i]->release();
    added->release();
    root->release();
}

// A running root with two nodes under it, `parent` and `other`, and a
// logging `child` under parent: the shape of the single-child removals.
struct ChildTree {
    explicit ChildTree(WalkJournal* journal)
    {
        root = Node::create();
        root->retain();
        parent = Node::create();
        other = Node::create();
        root->addChild(parent);
        root->addChild(other);
        child = WalkNode::make(journal, "child");
        child->retain();
        parent->addChild(child);
        root->onEnter();
    }
    ~ChildTree()
    {
        if (root->isRunning())
            root->onExit();
        root->cleanup();
        child->release();
        root->release();
    }
    ChildTree(const ChildTree&) = delete;
    ChildTree& operator=(const ChildTree&) = delete;

    Node* root = nullptr;
    Node* parent = nullptr;
    Node* other = nullptr;
    WalkNode* child = nullptr;
};

// A child whose exit-transition-start or cleanup handler takes it (or its
// parent) out while it is being removed: it starts and exits once and ends
// out of the scene; the handler's removal is a cleanup walk of its own, so
// it hears cleanup from both.
TEST_F(NodeChildWalkTest, AChildTakenOutByItsOwnLeavingHandlerGetsEachStepOnce)
{
    for (const char* hookOn : {"start", "cleanup"}) {
        for (bool removesParent : {false, true}) {
            SCOPED_TRACE(std::string(hookOn) + (removesParent ? ": removes its parent" : ": removes itself"));
            WalkJournal journal;
            ChildTree t(&journal);
            t.child->hookOn = hookOn;
            t.child->hook = [&] {
                if (removesParent)
                    t.parent->removeFromParent();
                else
                    t.child->removeFromParent();
            };
            t.child->removeFromParent();
            EXPECT_FALSE(t.child->isRunning());
            EXPECT_EQ(t.child->getParent(), nullptr);
            EXPECT_EQ(stepsOf(journal, "child"), (std::vector<std::string>{"enter", "start", "exit", "cleanup", "cleanup"}));
        }
    }
}

// A child removed while its scene's exit transition runs has had its exit
// transition start: the removal only exits it. Entered again, it gets the
// next one.
TEST_F(NodeChildWalkTest, ARemovalDuringTheScenesExitTransitionDoesNotStartItAgain)
{
    WalkJournal journal;
    ChildTree t(&journal);
    t.root->onExitTransitionDidStart(); // what a transition does to its out scene
    t.child->removeFromParent();
    EXPECT_EQ(stepsOf(journal, "child"), (std::vector<std::string>{"enter", "start", "exit", "cleanup"}));
    journal.clear();
    t.root->onExit();
    t.root->onEnter();
    t.parent->addChild(t.child);
    t.child->removeFromParent();
    EXPECT_EQ(stepsOf(journal, "child"), (std::vector<std::string>{"enter", "start", "exit", "cleanup"}));
}

// A child that its own exit handler moves (without cleanup) under another
// running node while it is removed lives on there: its parent is the new
// one, it runs again, and its actions are not stopped by the cleanup the
// first removal asked for.
TEST_F(NodeChildWalkTest, AChildMovedByItsOwnExitHandlerLivesOnInItsNewParent)
{
    WalkJournal journal;
    ChildTree t(&journal);
    t.child->runAction(RepeatForever::create(RotateBy::create(1.0f, 90.0f)));
    t.child->hookOn = "exit";
    t.child->hook = [&] {
        t.child->removeFromParentAndCleanup(false);
        t.other->addChild(t.child);
    };
    t.child->removeFromParent();
    EXPECT_EQ(t.child->getParent(), t.other);
    EXPECT_TRUE(t.other->getChildren().contains(t.child));
    EXPECT_FALSE(t.parent->getChildren().contains(t.child));
    EXPECT_TRUE(t.child->isRunning());
    EXPECT_EQ(t.child->getNumberOfRunningActions(), 1);
    EXPECT_EQ(stepsOf(journal, "child"), (std::vector<std::string>{"enter", "start", "exit", "enter"}));
}

// A node taken out of the scene by a child's enter handler while it enters
// stops entering: it and all its children end out of the scene. A node put
// back into a running scene by a child's exit handler while it exits stops
// exiting: it and all its children end running. Each child's steps pair.
TEST_F(NodeChildWalkTest, ANodeLeavingDuringItsOwnEnterOrComingBackDuringItsExitEndsWhole)
{
    for (bool entering : {true, false}) {
        SCOPED_TRACE(entering ? "removed while entering" : "put back while exiting");
        WalkJournal journal;
        Node* root = Node::create();
        root->retain();
        root->onEnter();
        Node* other = Node::create();
        other->retain();
        root->addChild(other);
        Node* parent = Node::create();
        parent->retain();
        WalkNode* kids[3];
        for (int i = 0; i < 3; ++i) {
            kids[i] = WalkNode::make(&journal, "k" + std::to_string(i));
            parent->addChild(kids[i]);
        }
        if (entering) {
            kids[0]->hookOn = "enter";
            kids[0]->hook = [&] { parent->removeFromParent(); };
            root->addChild(parent);
            EXPECT_EQ(parent->getParent(), nullptr);
        } else {
            // The walk of a scene leaving: the handler moves the exiting
            // parent into another running tree.
            root->addChild(parent);
            kids[0]->hookOn = "exit";
            kids[0]->hook = [&] {
                parent->removeFromParent();
                other->addChild(parent);
            };
            other->removeFromParent();
            other->onEnter();
            root->onExit();
            EXPECT_EQ(parent->getParent(), other);
            root->onEnter();
        }
        const bool running = !entering;
        EXPECT_EQ(parent->isRunning(), running);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(kids[i]->isRunning(), running);
            EXPECT_TRUE(entersAndExitsAlternate(stepsOf(journal, "k" + std::to_string(i))));
        }
        root->onExit();
        if (other->isRunning())
            other->onExit();
        EXPECT_FALSE(parent->isRunning());
        other->release();
        parent->release();
        root->release();
    }
}

// Protected children walk the same way.
TEST_F(NodeChildWalkTest, ProtectedChildrenAreNotSkippedWhenOneLeavesInItsEnter)
{
    WalkJournal journal;
    ProtectedNode* parent = ProtectedNode::create();
    parent->retain();
    WalkNode* kids[3];
    for (int i = 0; i < 3; ++i) {
        kids[i] = WalkNode::make(&journal, "p" + std::to_string(i));
        kids[i]->retain();
        parent->addProtectedChild(kids[i]);
    }
    kids[0]->hookOn = "enter";
    kids[0]->hook = [&] { parent->removeProtectedChild(kids[0]); };
    kids[1]->hookOn = "exit";
    kids[1]->hook = [&] { parent->removeProtectedChild(kids[2]); };
    parent->onEnter();
    EXPECT_FALSE(kids[0]->isRunning());
    EXPECT_TRUE(kids[1]->isRunning());
    EXPECT_TRUE(kids[2]->isRunning());
    parent->onExit();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(kids[i]->isRunning());
        EXPECT_TRUE(entersAndExitsAlternate(stepsOf(journal, "p" + std::to_string(i))));
        int exits = 0;
        for (const auto& s : stepsOf(journal, "p" + std::to_string(i)))
            exits += s == "exit";
        EXPECT_EQ(exits, 1);
    }
    for (int i = 0; i < 3; ++i)
        kids[i]->release();
    parent->release();
}

} // namespace
