// Touch dispatch: one-by-one listeners claim touches at BEGAN and may
// swallow them; all-at-once listeners get the touches nobody swallowed.

#include "2d/Node.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerTouch.h"
#include "base/EventTouch.h"
#include "base/Touch.h"
#include "support/DirectorClockSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace cc;

namespace {

using corvid::test::enterScene;

using Names = std::vector<std::string>;
using Code = EventTouch::EventCode;

// Fixture that runs the dispatcher of a live Director against a running scene. The helpers
// register listeners that append one line per callback to a shared log; send() clears that log,
// dispatches a single event and returns the lines it caused. Each expectation therefore checks who
// was called, in which order and with which touches.
class TouchDispatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Director* director = Director::getInstance();
        dispatcher = director->getEventDispatcher();
        dispatcher->setEnabled(true);
        scene = Scene::create();
                // Scene-graph listeners whose node is not running are paused, so the scene has to
                // be entered before nodes and listeners are attached. The two assertions below are
                // fatal, and a fatal failure in SetUp keeps the test body from running on a
                // half-built fixture.
                enterScene(scene);
        ASSERT_EQ(director->getRunningScene(), scene);
        ASSERT_TRUE(scene->isRunning());
        // Ids are one lower than the variable names: t1 logs as 0 and t2 as 1.
        t1.setTouchInfo(0, 10, 10);
        t2.setTouchInfo(1, 20, 20);
    }
    void TearDown() override
    {
        // Destroying the director comes first; clearing the pool then drops the references that
        // the create() calls left there, so nothing carries over into the next test.
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // A node in front of the previous ones with a one-by-one listener that
    // logs "<name> <phase> <touch id>" and claims the touches in `claims`.
    EventListenerTouchOneByOne* addOneByOne(const std::string& name, std::vector<Touch*> claims, bool swallow, Node* node = nullptr)
    {
        // Siblings with equal z-order stack in the order they were added, so the listener
        // registered last is asked first. That is why the tests add the rear listener "B" before
        // the front one "A".
        if (!node) {
            node = Node::create();
            scene->addChild(node);
        }
        auto l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallow);
        // The claim list is copied into the callback, but it holds pointers: a touch is claimed
        // only if the very same Touch object is sent, not another one with an equal id.
        l->onTouchBegan = [this, name, claims](Touch* t, Event* e) {
            EXPECT_EQ(static_cast<EventTouch*>(e)->getEventCode(), Code::BEGAN);
            log.push_back(name + " began " + std::to_string(t->getID()));
            return std::find(claims.begin(), claims.end(), t) != claims.end();
        };
        l->onTouchMoved = [this, name](Touch* t, Event*) { log.push_back(name + " moved " + std::to_string(t->getID())); };
        l->onTouchEnded = [this, name](Touch* t, Event*) { log.push_back(name + " ended " + std::to_string(t->getID())); };
        l->onTouchCancelled = [this, name](Touch* t, Event*) { log.push_back(name + " cancelled " + std::to_string(t->getID())); };
        dispatcher->addEventListenerWithSceneGraphPriority(l, node);
        return l;
    }

    // An all-at-once listener that logs "<name> <phase> <ids...>".
    EventListenerTouchAllAtOnce* addAllAtOnce(const std::string& name, int fixedPriority = 0)
    {
        auto l = EventListenerTouchAllAtOnce::create();
        // Builds one callback per phase. The name is copied into each; the phase stays a bare
        // pointer, which is fine as long as callers pass string literals, as the four calls below
        // do.
        auto record = [this, name](const char* phase) {
            return [this, name, phase](const std::vector<Touch*>& touches, Event*) {
                std::string line = name + " " + phase;
                for (Touch* t : touches)
                    line += " " + std::to_string(t->getID());
                log.push_back(line);
            };
        };
        l->onTouchesBegan = record("began");
        l->onTouchesMoved = record("moved");
        l->onTouchesEnded = record("ended");
        l->onTouchesCancelled = record("cancelled");
        // Zero stands for "use the scene graph", so this helper cannot ask for a fixed priority of
        // 0.
        if (fixedPriority) {
            dispatcher->addEventListenerWithFixedPriority(l, fixedPriority);
        } else {
            Node* node = Node::create();
            scene->addChild(node);
            dispatcher->addEventListenerWithSceneGraphPriority(l, node);
        }
        return l;
    }

    // Dispatch is synchronous, so the log is complete when dispatchEvent returns. The event lives
    // on this stack frame, which means no callback may keep a pointer to it. The log is returned
    // by value, so a later send() cannot change an earlier result.
    Names send(Code code, std::vector<Touch*> touches)
    {
        log.clear();
        EventTouch event;
        event.setEventCode(code);
        event.setTouches(touches);
        dispatcher->dispatchEvent(&event);
        return log;
    }

    // Borrowed from the director; it must not be used once TearDown has destroyed that.
    EventDispatcher* dispatcher = nullptr;
    Scene* scene = nullptr;
    Touch t1;
    Touch t2;
    Names log;
};

// Without swallowing, claiming is not exclusive: both listeners return true for t1 and both follow
// it to its end.
TEST_F(TouchDispatchTest, ClaimedTouchReachesEveryClaimerFrontFirst)
{
    addOneByOne("B", {&t1}, false); // behind
    addOneByOne("A", {&t1}, false); // front
    EXPECT_EQ(send(Code::BEGAN, {&t1}), (Names{"A began 0", "B began 0"}));
    EXPECT_EQ(send(Code::MOVED, {&t1}), (Names{"A moved 0", "B moved 0"}));
    EXPECT_EQ(send(Code::ENDED, {&t1}), (Names{"A ended 0", "B ended 0"}));
    // The claim ended with the touch.
    EXPECT_EQ(send(Code::MOVED, {&t1}), Names{});
}

TEST_F(TouchDispatchTest, SwallowingListenerHidesItsTouchFromThoseBehind)
{
    addOneByOne("B", {&t1}, false);
    addOneByOne("A", {&t1}, true);
    // B would claim t1, but A claims and swallows it first, so B is never asked and holds no claim
    // for the later phases.
    EXPECT_EQ(send(Code::BEGAN, {&t1}), (Names{"A began 0"}));
    EXPECT_EQ(send(Code::MOVED, {&t1}), (Names{"A moved 0"}));
    EXPECT_EQ(send(Code::CANCELLED, {&t1}), (Names{"A cancelled 0"}));
}

TEST_F(TouchDispatchTest, UnclaimedTouchGetsNoMovesOrEnd)
{
    // A claims only touch 2; touch 1's moves and end never reach it.
    addOneByOne("A", {&t2}, false);
    // BEGAN offers each touch whatever became of the one before. A returns false for id 0 and true
    // for id 1, and only id 1 shows up in the next two events.
    EXPECT_EQ(send(Code::BEGAN, {&t1, &t2}), (Names{"A began 0", "A began 1"}));
    EXPECT_EQ(send(Code::MOVED, {&t1, &t2}), (Names{"A moved 1"}));
    EXPECT_EQ(send(Code::ENDED, {&t1, &t2}), (Names{"A ended 1"}));
}

TEST_F(TouchDispatchTest, AllAtOnceListenersGetTheUnswallowedTouches)
{
    addAllAtOnce("All");
    addOneByOne("S", {&t1}, true);
    // Swallowing takes effect only on a claimed touch: S declines id 1, so that one passes
    // through. All gets its single call after S has been offered both touches, with just the
    // leftover id.
    EXPECT_EQ(send(Code::BEGAN, {&t1, &t2}), (Names{"S began 0", "S began 1", "All began 1"}));
    EXPECT_EQ(send(Code::MOVED, {&t1, &t2}), (Names{"S moved 0", "All moved 1"}));
    EXPECT_EQ(send(Code::ENDED, {&t1, &t2}), (Names{"S ended 0", "All ended 1"}));
}

TEST_F(TouchDispatchTest, AllTouchesSwallowedLeavesAllAtOnceListenersOut)
{
    addAllAtOnce("All", 5);
    addOneByOne("S", {&t1, &t2}, true);
    // With nothing left over, the all-at-once callback is not called at all, rather than called
    // with an empty list.
    EXPECT_EQ(send(Code::BEGAN, {&t1, &t2}), (Names{"S began 0", "S began 1"}));
    // The touches are sent in reverse here to show that delivery follows the order in the event,
    // not the order of ids or of claims.
    EXPECT_EQ(send(Code::ENDED, {&t2, &t1}), (Names{"S ended 1", "S ended 0"}));
    // Nobody claims now: the all-at-once listener sees both, in event order.
    EXPECT_EQ(send(Code::MOVED, {&t2, &t1}), (Names{"All moved 1 0"}));
}

TEST_F(TouchDispatchTest, WithoutAllAtOnceListenersSwallowingOnlyEndsThatTouchsWalk)
{
    addOneByOne("B", {&t1, &t2}, false);
    addOneByOne("S", {&t1}, true);
    // The walk goes touch by touch, and through the listeners for each touch. Id 0 stops at S; id
    // 1 is declined by S and goes on to B, so swallowing one touch does not hide the next.
    EXPECT_EQ(send(Code::BEGAN, {&t1, &t2}), (Names{"S began 0", "S began 1", "B began 1"}));
    EXPECT_EQ(send(Code::MOVED, {&t1, &t2}), (Names{"S moved 0", "B moved 1"}));
}

TEST_F(TouchDispatchTest, StopAtBeganOfFirstTouchEndsTheWholeEvent)
{
    addAllAtOnce("All");
    addOneByOne("B", {&t1, &t2}, false);
    Node* front = Node::create();
    scene->addChild(front);
    auto stopper = EventListenerTouchOneByOne::create();
    stopper->onTouchBegan = [this](Touch* t, Event* e) {
        log.push_back("stop " + std::to_string(t->getID()));
        e->stopPropagation();
        // Returning false rules out claiming and swallowing as the cause: only stopPropagation can
        // explain the missing lines.
        return false;
    };
    dispatcher->addEventListenerWithSceneGraphPriority(stopper, front);
    // The stop cuts three things short: B is not offered id 0, id 1 is not offered to anyone, and
    // the all-at-once listener is not called.
    EXPECT_EQ(send(Code::BEGAN, {&t1, &t2}), (Names{"stop 0"}));
}

TEST_F(TouchDispatchTest, ListenerRemovedInsideItsOwnBeganNeitherClaimsNorSwallows)
{
    addOneByOne("B", {&t1}, false);
    Node* front = Node::create();
    scene->addChild(front);
    auto self = EventListenerTouchOneByOne::create();
    self->setSwallowTouches(true);
    self->onTouchBegan = [this, self](Touch*, Event*) {
        log.push_back("self began");
        dispatcher->removeEventListener(self);
        // True would normally claim the touch and, with swallowing on, hide it from B. The removal
        // one line earlier has to win over this result.
        return true;
    };
    self->onTouchEnded = [this](Touch*, Event*) { log.push_back("self ended"); };
    // The checks after the dispatch still read this listener, so the test holds its own reference
    // across the removal; release() at the end balances it.
    self->retain();
    dispatcher->addEventListenerWithSceneGraphPriority(self, front);

    EXPECT_EQ(send(Code::BEGAN, {&t1}), (Names{"self began", "B began 0"}));
    EXPECT_TRUE(self->getClaimedTouches().empty());
    EXPECT_EQ(self->getReferenceCount(), 2u); // test + pool: the dispatcher let go
    // No "self ended" line: the removed listener got neither a claim nor a further callback, while
    // B kept the claim it made at BEGAN.
    EXPECT_EQ(send(Code::ENDED, {&t1}), (Names{"B ended 0"}));
    self->release();
}

TEST_F(TouchDispatchTest, PausedListenerNeitherClaimsNorSwallows)
{
    addOneByOne("B", {&t1}, false);
    Node* offstage = Node::create(); // never added: not running, so paused
    // No parent owns this node, so the test keeps a reference for as long as the listener is tied
    // to it.
    offstage->retain();
    addOneByOne("P", {&t1}, true, offstage);
    // P is set up to claim and swallow t1, so B's line proves that P was passed over entirely.
    EXPECT_EQ(send(Code::BEGAN, {&t1}), (Names{"B began 0"}));
    offstage->release();
}

TEST_F(TouchDispatchTest, ClaimOutlivesRemovalOfOtherListenersAndCloneKeepsIt)
{
    auto a = addOneByOne("A", {&t1}, false);
    EXPECT_EQ(send(Code::BEGAN, {&t1}), (Names{"A began 0"}));
    ASSERT_EQ(a->getClaimedTouches().size(), 1u);

    // A clone taken mid-gesture already holds the touch.
    auto clone = a->clone();
    Node* node = Node::create();
    scene->addChild(node, -1); // behind A
    dispatcher->addEventListenerWithSceneGraphPriority(clone, node);
    // The clone carries the same callbacks, name included, so both lines read alike; the first
    // comes from the original and the second from the clone behind it.
    EXPECT_EQ(send(Code::MOVED, {&t1}), (Names{"A moved 0", "A moved 0"}));

    // A listener removed while it holds a claim is skipped from then on.
    dispatcher->removeEventListener(a);
    // The one remaining line comes from the clone, whose claim does not depend on the original
    // still being registered.
    EXPECT_EQ(send(Code::ENDED, {&t1}), (Names{"A ended 0"}));
    EXPECT_TRUE(clone->getClaimedTouches().empty());
}

TEST_F(TouchDispatchTest, NodeRemovedMidGestureEndsCleanly)
{
    Node* victim = Node::create();
    // B's node is added later, which would put it in front at equal z-order; z 1 keeps the victim
    // ahead of it.
    scene->addChild(victim, 1);
    addOneByOne("B", {&t1}, false);
    auto l = EventListenerTouchOneByOne::create();
    l->setSwallowTouches(true);
    l->onTouchBegan = [this](Touch*, Event*) {
        log.push_back("victim began");
        return true;
    };
    l->onTouchEnded = [this, victim](Touch*, Event*) {
        log.push_back("victim ended");
        victim->removeFromParent(); // frees the node and drops its listener
    };
    dispatcher->addEventListenerWithSceneGraphPriority(l, victim);

    EXPECT_EQ(send(Code::BEGAN, {&t1}), (Names{"victim began"}));
    // Swallowed at the end too: the claim is dropped only after the callback.
    EXPECT_EQ(send(Code::ENDED, {&t1}), (Names{"victim ended"}));
    // With the node gone its swallowing listener is gone too, so the same touch now gets through
    // to B, which had not seen it before.
    EXPECT_EQ(send(Code::BEGAN, {&t1}), (Names{"B began 0"}));
}

TEST_F(TouchDispatchTest, CancellingTheTouchFromItsOwnEndCallback)
{
    // The end callback dispatches a nested cancellation of the same touch,
    // which drops the claim while the outer end is still being delivered.
    auto l = addOneByOne("A", {&t1}, false);
    // Replaces the logging callback set by the helper, after the listener was registered, so the
    // dispatcher must look the callback up at delivery time.
    l->onTouchEnded = [this](Touch* t, Event*) {
        log.push_back("A ended " + std::to_string(t->getID()));
        // Dispatches directly because send() would clear the log and lose the "A ended 0" line
        // just written.
        EventTouch cancel;
        cancel.setEventCode(Code::CANCELLED);
        cancel.setTouches({t});
        dispatcher->dispatchEvent(&cancel);
    };
    send(Code::BEGAN, {&t1});
    // The nested cancellation still finds the claim, since a claim is dropped only after the end
    // callback returns. The outer end must then cope with a claim that is already gone.
    EXPECT_EQ(send(Code::ENDED, {&t1}), (Names{"A ended 0", "A cancelled 0"}));
    EXPECT_TRUE(l->getClaimedTouches().empty());
    EXPECT_EQ(send(Code::MOVED, {&t1}), Names{});
}

TEST_F(TouchDispatchTest, NoTouchListenersDropsTheEvent)
{
    // Nothing is registered that could write to the log, so this mainly shows that the dispatch
    // returns normally.
    EXPECT_EQ(send(Code::BEGAN, {&t1}), Names{});
    EXPECT_FALSE(dispatcher->hasEventListener(EventListenerTouchOneByOne::LISTENER_ID));
}

} // namespace
