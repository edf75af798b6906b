// The nodes of the actions inside a container once the action manager drops
// the container: a script may hold an inner action after its node is gone,
// so every action inside a dropped one forgets its target and original
// target, however deep and however the container was dropped.

#include "2d/actions/ActionEase.h"
#include "2d/actions/ActionInterval.h"
#include "2d/actions/ActionManager.h"
#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace cc;

namespace {

class AitInnerTargetsTest : public ::testing::Test {
protected:
    void SetUp() override { manager = Director::getInstance()->getActionManager(); }
    void TearDown() override
    {
        PoolManager::getInstance()->getCurrentPool()->clear();
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    ActionManager* manager = nullptr;
};

struct AitContainer {
    const char* name;
    // Wraps the inner action (0.1 s) in the container; `other` is a second
    // node for the containers that take one.
    std::function<Action*(ActionInterval* inner, Node* other)> make;
    bool finishes;
};

const AitContainer kAitContainers[] = {
    {"Repeat", [](ActionInterval* a, Node*) { return Repeat::create(a, 2); }, true},
    {"Sequence", [](ActionInterval* a, Node*) { return Sequence::create({DelayTime::create(0.01f), a}); }, true},
    {"Sequence, first", [](ActionInterval* a, Node*) { return Sequence::create({a, DelayTime::create(0.05f)}); },
     true},
    {"Spawn", [](ActionInterval* a, Node*) { return Spawn::create({a, DelayTime::create(0.3f)}); }, true},
    {"Speed", [](ActionInterval* a, Node*) { return Speed::create(a, 2.0f); }, true},
    {"TargetedAction", [](ActionInterval* a, Node* other) { return TargetedAction::create(other, a); }, true},
    {"RepeatForever", [](ActionInterval* a, Node*) { return RepeatForever::create(a); }, false},
    {"EaseIn", [](ActionInterval* a, Node*) { return EaseIn::create(a, 2.0f); }, true},
    {"EaseElasticOut", [](ActionInterval* a, Node*) { return EaseElasticOut::create(a); }, true},
    {"nested",
     [](ActionInterval* a, Node* other) {
         return Speed::create(
             Repeat::create(Sequence::create({DelayTime::create(0.01f), TargetedAction::create(other, EaseIn::create(a, 2))}),
                            2),
             1.0f);
     },
     true},
};

// Every way the manager drops an action, with every container: the inner
// action a script holds forgets both nodes, which are gone.
TEST_F(AitInnerTargetsTest, ActionsInsideADroppedActionForgetTheirNodes)
{
    enum class Drop { CleanedUp, Stopped, Finished };
    for (Drop drop : {Drop::CleanedUp, Drop::Stopped, Drop::Finished}) {
        for (const AitContainer& c : kAitContainers) {
            if (drop == Drop::Finished && !c.finishes)
                continue;
            const std::string what = std::string(c.name) + " " + std::to_string(int(drop));
            Node* node = Node::create();
            Node* other = Node::create();
            node->retain();
            other->retain();
            node->onEnter(); // its actions run
            DelayTime* inner = DelayTime::create(0.1f);
            inner->retain();
            Action* outer = c.make(inner, other);
            ASSERT_NE(outer, nullptr) << what;
            node->runAction(outer);
            // After these steps every container has started the inner
            // action and none has finished.
            manager->update(0.0f);
            manager->update(0.02f);
            manager->update(0.02f);
            ASSERT_NE(inner->getOriginalTarget(), nullptr) << what;
            switch (drop) {
            case Drop::CleanedUp: node->cleanup(); break;
            case Drop::Stopped: node->stopAction(outer); break;
            case Drop::Finished:
                for (int i = 0; i < 40 && node->getNumberOfRunningActions() > 0; ++i)
                    manager->update(0.06f);
                ASSERT_EQ(node->getNumberOfRunningActions(), 0) << what;
                break;
            }
            PoolManager::getInstance()->getCurrentPool()->clear();
            node->onExit();
            node->release();
            other->release();
            EXPECT_EQ(inner->getTarget(), nullptr) << what;
            EXPECT_EQ(inner->getOriginalTarget(), nullptr) << what;
            inner->release();
        }
    }
}

// An inner action the manager also runs on a node of its own keeps that
// node when the container is dropped; an action placed inside itself does
// not stall the drop.
TEST_F(AitInnerTargetsTest, AnInnerActionRunningOnItsOwnKeepsItsNode)
{
    Node* a = Node::create();
    Node* b = Node::create();
    a->onEnter();
    b->onEnter();
    DelayTime* inner = DelayTime::create(1.0f);
    Repeat* repeat = Repeat::create(inner, 3);
    a->runAction(repeat);
    manager->update(0.0f);
    b->runAction(inner);
    a->stopAction(repeat);
    EXPECT_EQ(inner->getTarget(), b);
    EXPECT_EQ(inner->getOriginalTarget(), b);
    b->stopAllActions();

    RepeatForever* loop = RepeatForever::create(DelayTime::create(1.0f));
    a->runAction(loop);
    manager->update(0.0f);
    loop->setInnerAction(loop);
    loop->retain();
    a->stopAction(loop);
    EXPECT_EQ(loop->getTarget(), nullptr);
    loop->setInnerAction(DelayTime::create(1.0f)); // breaks the cycle again
    loop->release();
    a->onExit();
    b->onExit();
}

} // namespace
