// The event dispatcher: listener order (fixed priorities around the scene
// graph), scene-graph ranks, deferred changes during a dispatch, nested
// dispatches, pausing by target, custom events, and the listener kinds and
// event records it carries.

#include "2d/Node.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "base/EventAcceleration.h"
#include "base/EventCustom.h"
#include "base/EventDispatcher.h"
#include "base/EventFocus.h"
#include "base/EventKeyboard.h"
#include "base/EventListenerAcceleration.h"
#include "base/EventListenerCustom.h"
#include "base/EventListenerFocus.h"
#include "base/EventListenerKeyboard.h"
#include "base/EventListenerMouse.h"
#include "base/EventListenerTouch.h"
#include "base/EventMouse.h"
#include "base/EventTouch.h"
#include "base/Touch.h"
#include "support/DirectorClockSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace cc;

namespace {

using corvid::test::enterScene;

// Runs each test against the dispatcher owned by a new Director. The helpers register listeners
// that push their name into one shared list, and dispatch() returns that list, so a test can
// compare the whole calling order in a single expectation.
class EventDispatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // TearDown destroys the Director and its dispatcher, so the pointer is fetched again for
        // each test and must not be kept across tests.
        dispatcher = Director::getInstance()->getEventDispatcher();
        ASSERT_NE(dispatcher, nullptr);
        dispatcher->setEnabled(true);
    }
    void TearDown() override
    {
        // The Director goes first and gives up its scene and listeners; clearing the pool then
        // drops the references that the create() calls left there, so nothing carries over into
        // the next test.
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Makes a new scene the running one (entered, so its nodes run).
    Scene* runScene()
    {
        Director* director = Director::getInstance();
        Scene* scene = Scene::create();
                enterScene(scene);
        EXPECT_EQ(director->getRunningScene(), scene);
        EXPECT_TRUE(scene->isRunning());
        return scene;
    }

    // A fixed-priority custom listener on "ev" that records its name.
    EventListenerCustom* addFixed(const std::string& name, int priority, const std::string& eventName = "ev")
    {
        // The name is captured by value because the callback runs long after this function has
        // returned. The listener itself is autoreleased, and the dispatcher takes its own
        // reference when it is added.
        auto l = EventListenerCustom::create(eventName, [this, name](EventCustom*) { calls.push_back(name); });
        dispatcher->addEventListenerWithFixedPriority(l, priority);
        return l;
    }
    // A scene-graph custom listener on "ev" attached to the node.
    EventListenerCustom* addOnNode(const std::string& name, Node* node, const std::string& eventName = "ev")
    {
        auto l = EventListenerCustom::create(eventName, [this, name](EventCustom*) { calls.push_back(name); });
        dispatcher->addEventListenerWithSceneGraphPriority(l, node);
        return l;
    }
    // Clears the list first, so the result holds the calls of this one dispatch. Callbacks that
    // dispatch again must use the dispatcher directly, since calling this helper from inside would
    // wipe the names the outer walk has recorded.
    std::vector<std::string> dispatch(const std::string& eventName = "ev")
    {
        calls.clear();
        dispatcher->dispatchCustomEvent(eventName);
        return calls;
    }

    // Borrowed from the Director, which owns it; not released here.
    EventDispatcher* dispatcher = nullptr;
    std::vector<std::string> calls;
};

using Names = std::vector<std::string>;

TEST_F(EventDispatcherTest, FixedPrioritiesSurroundTheSceneGraphFrontMostFirst)
{
    Scene* scene = runScene();
    Node* a = Node::create();
    Node* b = Node::create();
    scene->addChild(a);
    scene->addChild(b); // arrives later: drawn after A, so in front

    // Registered in mixed order on purpose, so the expected result cannot come from the order of
    // adding. Negative priorities run first in rising order (-5, -1), then the scene graph from
    // front to back (B, A), then the positive ones (1, 3, 10).
    addFixed("3", 3);
    addOnNode("A", a);
    addFixed("-1", -1);
    addOnNode("B", b);
    addFixed("-5", -5);
    addFixed("10", 10);
    addFixed("1", 1);

    EXPECT_EQ(dispatch(), (Names{"-5", "-1", "B", "A", "1", "3", "10"}));
    // Stable across dispatches (nothing dirty: no re-sort).
    EXPECT_EQ(dispatch(), (Names{"-5", "-1", "B", "A", "1", "3", "10"}));
}

// Event order is the reverse of drawing order. C1 is drawn first, then P, then C2, so C2 hears the
// event first and C1 last.
TEST_F(EventDispatcherTest, SceneGraphRanksByGlobalZThenDrawingOrder)
{
    Scene* scene = runScene();
    Node* p = Node::create();
    Node* c1 = Node::create();
    Node* c2 = Node::create();
    scene->addChild(p);
    // Added out of drawing order, and never drawn: the walk must still see
    // C1 (z -1) before P and C2 (z 1) after it.
    p->addChild(c2, 1);
    p->addChild(c1, -1);

    addOnNode("C1", c1);
    addOnNode("P", p);
    addOnNode("C2", c2);
    EXPECT_EQ(dispatch(), (Names{"C2", "P", "C1"}));

    // A higher global z-order puts C1 in front of everything else.
    c1->setGlobalZOrder(5);
    EXPECT_EQ(dispatch(), (Names{"C1", "C2", "P"}));

    // Lowering P's global z-order below the others puts it last; the
    // children keep theirs.
    c1->setGlobalZOrder(0);
    // Changing a parent's global z does not carry over to its children. P at -1 drops behind C2
    // and C1, which are both at 0 and go on ranking by drawing order.
    p->setGlobalZOrder(-1);
    EXPECT_EQ(dispatch(), (Names{"C2", "C1", "P"}));
}

TEST_F(EventDispatcherTest, SiblingsOfEqualLocalZOrderRankByArrivalAndReorder)
{
    Scene* scene = runScene();
    Node* first = Node::create();
    Node* second = Node::create();
    Node* third = Node::create();
    // Drawing order is third (0), then first and second (both 2, the later arrival on top). Read
    // backwards, that gives second, first, third.
    scene->addChild(first, 2);
    scene->addChild(second, 2);
    scene->addChild(third, 0);
    addOnNode("first", first);
    addOnNode("second", second);
    addOnNode("third", third);
    EXPECT_EQ(dispatch(), (Names{"second", "first", "third"}));

    // Raising the local z-order of the back-most node re-sorts at the next dispatch.
    third->setLocalZOrder(3);
    EXPECT_EQ(dispatch(), (Names{"third", "second", "first"}));
}

TEST_F(EventDispatcherTest, SceneGraphListenersWaitForARunningScene)
{
    Node* node = Node::create();
    // The node has no parent now and loses it again later in the test. The extra reference keeps
    // it valid in both phases and is given back on the last line.
    node->retain();
    addOnNode("N", node);
    addFixed("F", 1);
    // Not running: the scene-graph listener stays paused.
    EXPECT_EQ(dispatch(), (Names{"F"}));

    Scene* scene = runScene();
    scene->addChild(node);
    // Adding the node to a running scene makes it enter, and that resumes its listener without a
    // new registration.
    EXPECT_EQ(dispatch(), (Names{"N", "F"}));

    node->removeFromParent(); // exit pauses it again
    EXPECT_EQ(dispatch(), (Names{"F"}));
    node->release();
}

TEST_F(EventDispatcherTest, StopPropagationEndsTheWalk)
{
    addFixed("-2", -2);
    // The listener at -2 has already run when this one stops the event, so the stop affects just
    // the listeners still to come, here the one at 2.
    auto stopper = EventListenerCustom::create("ev", [this](EventCustom* e) {
        calls.push_back("stop");
        e->stopPropagation();
    });
    dispatcher->addEventListenerWithFixedPriority(stopper, 1);
    addFixed("2", 2);
    EXPECT_EQ(dispatch(), (Names{"-2", "stop"}));

    // Stopped before dispatch: only the first listener runs.
    EventCustom pre("ev");
    // The flag is looked at after a callback returns, not before the walk begins. An event that
    // arrives already stopped is thus still delivered once, to the front-most listener at -2.
    pre.stopPropagation();
    // This event goes to the dispatcher directly, not through the dispatch() helper, so the list
    // has to be cleared by hand.
    calls.clear();
    dispatcher->dispatchEvent(&pre);
    EXPECT_EQ(calls, (Names{"-2"}));
}

TEST_F(EventDispatcherTest, ListenerAddedDuringDispatchWaitsForTheNextOne)
{
    bool added = false;
    // The flag is captured by reference and lives in the test body, so the listeners are added
    // during the first dispatch and not again during the second.
    auto adder = EventListenerCustom::create("ev", [&](EventCustom*) {
        calls.push_back("adder");
        if (!added) {
            added = true;
            addFixed("late", -100); // would run first if added at once
            addFixed("other-id", 1, "other");
        }
    });
    dispatcher->addEventListenerWithFixedPriority(adder, 1);

    EXPECT_EQ(dispatch(), (Names{"adder"}));
    // The queued listener has joined its list by the end of the outer dispatch, even though its
    // own event has not been dispatched yet.
    EXPECT_TRUE(dispatcher->hasEventListener("other"));
    // Now the priority counts: -100 puts the late listener ahead of the adder at 1, although it
    // was registered after it.
    EXPECT_EQ(dispatch(), (Names{"late", "adder"}));
    EXPECT_EQ(dispatch("other"), (Names{"other-id"}));
}

TEST_F(EventDispatcherTest, ListenerRemovedDuringDispatchIsNotCalledAndReleasedAtTheEnd)
{
    EventListenerCustom* later = addFixed("later", 5);
    // Without this reference the listener could be gone once the dispatcher lets go, and the
    // counts after the dispatch could not be read.
    later->retain();
    // Declared before it is created so that the callback can capture the variable by reference. By
    // the time the callback runs, it holds the listener.
    EventListenerCustom* self = nullptr;
    self = EventListenerCustom::create("ev", [&](EventCustom*) {
        calls.push_back("self");
        dispatcher->removeEventListener(self);  // the running listener
        dispatcher->removeEventListener(later); // one later in the walk
        // The dispatcher keeps its reference until the walk is over.
        EXPECT_EQ(later->getReferenceCount(), 2u);
        // Unregistering takes effect at once, while the reference is dropped later. This flag is
        // what lets the walk pass over a removed listener that is still in its list.
        EXPECT_FALSE(later->isRegistered());
    });
    dispatcher->addEventListenerWithFixedPriority(self, 1);
    // Needed for the exact counts: with the pool's reference still there, the callback would see 3
    // instead of 2, and 2 instead of 1 would remain after the dispatch.
    PoolManager::getInstance()->getCurrentPool()->clear(); // only the test and the dispatcher hold them now

    EXPECT_EQ(dispatch(), (Names{"self"}));
    // The walk is over, so the dispatcher has dropped its reference and just the one taken by the
    // test is left.
    EXPECT_EQ(later->getReferenceCount(), 1u);
    EXPECT_FALSE(dispatcher->hasEventListener("ev"));
    EXPECT_EQ(dispatch(), Names{});
    later->release();
}

TEST_F(EventDispatcherTest, RemovingTheOnlyListenerKeepsTheEntryUntilTheDispatchEnds)
{
    EventListenerCustom* only = nullptr;
    bool seenDuring = false;
    only = EventListenerCustom::create("ev", [&](EventCustom*) {
        dispatcher->removeCustomEventListeners("ev");
        seenDuring = dispatcher->hasEventListener("ev");
    });
    dispatcher->addEventListenerWithFixedPriority(only, 1);
    dispatch();
    // During a dispatch, hasEventListener() reports the entry, not whether a live listener remains
    // in it. A true result there does not mean that someone will still be called.
    EXPECT_TRUE(seenDuring);
    EXPECT_FALSE(dispatcher->hasEventListener("ev"));
}

TEST_F(EventDispatcherTest, NestedDispatchDoesNotCompactListsTheOuterWalkReads)
{
    // The first listener dispatches the same event again; the nested
    // dispatch removes the listeners before and after the running one. The
    // outer walk must go on over intact lists and skip the removed ones.
    EventListenerCustom* before = addFixed("before", -1);
    EventListenerCustom* after = addFixed("after", 3);
    // Counts the nesting by hand, so that the callback dispatches again at the outer level and
    // changes the listeners at the inner one. Without it the callback would call itself without
    // end.
    int depth = 0;
    auto nester = EventListenerCustom::create("ev", [&](EventCustom*) {
        calls.push_back("nester@" + std::to_string(depth));
        if (depth == 0) {
            ++depth;
            // Goes to the dispatcher directly because the dispatch() helper would clear the names
            // already recorded by the outer walk.
            dispatcher->dispatchCustomEvent("ev");
            --depth;
        } else {
            dispatcher->removeEventListener(before);
            dispatcher->removeEventListener(after);
            // Queued until the outermost dispatch ends, so neither of the two walks now running
            // calls it, although its priority of 2 comes after the running listener at 1.
            addFixed("added-in-nested", 2);
            // Both walks are counted here. Lists may be compacted and queued listeners added once
            // this is back at 0, not when the inner walk ends at 1.
            EXPECT_EQ(dispatcher->getInDispatchCount(), 2);
        }
    });
    dispatcher->addEventListenerWithFixedPriority(nester, 1);

    // The outer walk calls before and nester@0; the nested one calls before again and then
    // nester@1, which removes both neighbours. The listener at 3 is skipped by the rest of both
    // walks.
    EXPECT_EQ(dispatch(), (Names{"before", "nester@0", "before", "nester@1"}));
    EXPECT_EQ(dispatcher->getInDispatchCount(), 0);
    // The listener queued last time now runs once in each walk: first after nester@1, then after
    // the outer nester@0 returns. This dispatch queues another one of the same name, which does
    // not show up yet.
    EXPECT_EQ(dispatch(), (Names{"nester@0", "nester@1", "added-in-nested", "added-in-nested"}));
}

TEST_F(EventDispatcherTest, NestedDispatchOfAnotherIdRemovingOuterListeners)
{
    // The inner dispatch (another id) empties the outer id completely; the
    // outer walk ends cleanly and the entry goes only afterwards.
    addFixed("outer-1", 1);
    addFixed("outer-3", 3);
    auto trigger = EventListenerCustom::create("ev", [&](EventCustom*) {
        calls.push_back("trigger");
        dispatcher->dispatchCustomEvent("inner");
    });
    dispatcher->addEventListenerWithFixedPriority(trigger, 2);
    auto inner = EventListenerCustom::create("inner", [&](EventCustom*) {
        calls.push_back("inner");
        dispatcher->removeCustomEventListeners("ev");
    });
    dispatcher->addEventListenerWithFixedPriority(inner, 1);

    // The trigger at 2 is running when the inner event removes all listeners of "ev". The one at 3
    // has not been reached yet and is skipped, and the walk ends without it.
    EXPECT_EQ(dispatch(), (Names{"outer-1", "trigger", "inner"}));
    EXPECT_FALSE(dispatcher->hasEventListener("ev"));
    // Removal goes by event name, so the inner listener that asked for it stays registered under
    // its own name.
    EXPECT_TRUE(dispatcher->hasEventListener("inner"));
}

TEST_F(EventDispatcherTest, RemovingTheListenersNodeDuringDispatch)
{
    Scene* scene = runScene();
    Node* victim = Node::create();
    Node* other = Node::create();
    scene->addChild(other);
    scene->addChild(victim); // front
    // The victim is in front and is called first, so the node leaves the graph while the walk
    // still has a listener of another node to call.
    auto l = EventListenerCustom::create("ev", [&](EventCustom* e) {
        calls.push_back("victim");
        EXPECT_EQ(e->getCurrentTarget(), victim);
        // Detaching and cleaning up frees the node (only the scene held it).
        victim->removeFromParent();
    });
    dispatcher->addEventListenerWithSceneGraphPriority(l, victim);
    addOnNode("other", other);

    // Losing the target does not stop the event: the walk goes on to the node behind. The second
    // dispatch shows that the listener went away with its node.
    EXPECT_EQ(dispatch(), (Names{"victim", "other"}));
    EXPECT_EQ(dispatch(), (Names{"other"}));
}

TEST_F(EventDispatcherTest, PauseAndResumeByTargetRecursively)
{
    Scene* scene = runScene();
    Node* parent = Node::create();
    Node* child = Node::create();
    Node* grandChild = Node::create();
    scene->addChild(parent);
    parent->addChild(child);
    child->addChild(grandChild);
    addOnNode("P", parent);
    addOnNode("C", child);
    addOnNode("G", grandChild);
    addFixed("F", 1);
    EXPECT_EQ(dispatch(), (Names{"G", "C", "P", "F"}));

    // The recursive form covers the child and everything below it, so C and G fall silent while
    // the parent and the fixed listener are still called.
    dispatcher->pauseEventListenersForTarget(child, true);
    EXPECT_EQ(dispatch(), (Names{"P", "F"}));
    // The pause was put on each node's listeners separately. Resuming the child alone therefore
    // leaves the grandchild paused until the recursive call below.
    dispatcher->resumeEventListenersForTarget(child); // not recursive
    EXPECT_EQ(dispatch(), (Names{"C", "P", "F"}));
    dispatcher->resumeEventListenersForTarget(child, true);
    EXPECT_EQ(dispatch(), (Names{"G", "C", "P", "F"}));

    // Without the recursive flag the pause stays on this one node: P drops out, but its
    // descendants C and G go on hearing the event.
    dispatcher->pauseEventListenersForTarget(parent);
    EXPECT_EQ(dispatch(), (Names{"G", "C", "F"}));
    dispatcher->resumeEventListenersForTarget(parent);

    // Removes the listeners of the whole subtree. The fixed listener has no node, so no call made
    // by target can reach it.
    dispatcher->removeEventListenersForTarget(parent, true);
    EXPECT_EQ(dispatch(), (Names{"F"}));
}

TEST_F(EventDispatcherTest, CustomEventsReachOnlyTheirName)
{
    int seen = 0;
    void* data = nullptr;
    // Starts with a text that no event here carries, so a later match proves that the callback
    // really assigned it.
    std::string dataString = "unset";
    // The shortcut creates and registers the listener in one call, with fixed priority 1 and the
    // event name as its listener id, as the checks below show.
    auto l = dispatcher->addCustomEventListener("director_after_draw", [&](EventCustom* e) {
        ++seen;
        data = e->getUserData();
        dataString = e->getDataString();
        EXPECT_EQ(e->getEventName(), "director_after_draw");
        // A fixed-priority listener is not attached to a node, so callbacks shared between both
        // kinds must expect a null target.
        EXPECT_EQ(e->getCurrentTarget(), nullptr);
        e->setResult("ok");
    });
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->getFixedPriority(), 1);
    EXPECT_EQ(l->getListenerID(), "director_after_draw");

    dispatcher->dispatchCustomEvent("director_after_visit");
    dispatcher->dispatchCustomEvent("director_after_draw_"); // no prefix match
    EXPECT_EQ(seen, 0);

    int payload = 7;
    // The pointer is passed through unchanged, as the comparison below shows, so the payload has
    // to live at least until the dispatch returns.
    dispatcher->dispatchCustomEvent("director_after_draw", &payload);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(data, &payload);
    EXPECT_EQ(dataString, "");

    // Building the event by hand lets the caller add a data string and read the result after the
    // dispatch. The name-only shortcut above gives the caller no event object to read it from.
    EventCustom ev("director_after_draw");
    EXPECT_EQ(ev.getResult(), "");
    EXPECT_FALSE(ev.isStopped());
    ev.setDataString("text");
    dispatcher->dispatchEvent(&ev);
    EXPECT_EQ(dataString, "text");
    EXPECT_EQ(ev.getResult(), "ok");

    dispatcher->removeCustomEventListeners("director_after_draw");
    dispatcher->dispatchCustomEvent("director_after_draw");
    // Two calls in all: one from the payload dispatch and one from the hand-made event. The
    // dispatch after the removal adds none.
    EXPECT_EQ(seen, 2);
}

TEST_F(EventDispatcherTest, DisabledDispatcherDoesNothingYetAcceptsListeners)
{
    dispatcher->setEnabled(false);
    addFixed("F", 1);
    // An event sent while the dispatcher is disabled is dropped, not stored: after enabling it
    // again the listener is called once, for the new event alone.
    EXPECT_EQ(dispatch(), Names{});
    dispatcher->setEnabled(true);
    EXPECT_TRUE(dispatcher->isEnabled());
    EXPECT_EQ(dispatch(), (Names{"F"}));
}

TEST_F(EventDispatcherTest, RemoveAllSparesTheInternalEvents)
{
    addFixed("background", 1, "event_come_to_background");
    addFixed("draw", 1, "director_after_draw");
    addFixed("key", 1, "x");
    // Removing all listeners leaves the one on event_come_to_background in place. The
    // director_after_draw listener goes like an ordinary one, so code that relies on it must
    // register again.
    dispatcher->removeAllEventListeners();
    EXPECT_EQ(dispatch("event_come_to_background"), (Names{"background"}));
    EXPECT_EQ(dispatch("director_after_draw"), Names{});
    EXPECT_FALSE(dispatcher->hasEventListener("x"));
}

TEST_F(EventDispatcherTest, RemoveByTypeMapsTheTypeToItsId)
{
    int keys = 0;
    int focus = 0;
    auto kl = EventListenerKeyboard::create();
    kl->onKeyPressed = [&](EventKeyboard::KeyCode, Event*) { ++keys; };
    dispatcher->addEventListenerWithFixedPriority(kl, 1);
    auto fl = EventListenerFocus::create();
    fl->onFocusChanged = [&](ui::Widget*, ui::Widget*) { ++focus; };
    dispatcher->addEventListenerWithFixedPriority(fl, 1);

    // None of these four types removes either listener, FOCUS included: both counts below reach 1.
    // A focus listener therefore has to be removed in another way, for example by its pointer.
    for (auto type : {EventListener::Type::FOCUS, EventListener::Type::CUSTOM, EventListener::Type::UNKNOWN,
             EventListener::Type::GAME_CONTROLLER})
        dispatcher->removeEventListenersForType(type);
    EventKeyboard key(EventKeyboard::KeyCode::KEY_A, true);
    EventFocus focusEvent(nullptr, nullptr);
    dispatcher->dispatchEvent(&key);
    dispatcher->dispatchEvent(&focusEvent);
    EXPECT_EQ(keys, 1);
    EXPECT_EQ(focus, 1);

    // KEYBOARD does map to a listener id. The key count stays at 1, while the focus listener hears
    // its second event and reaches 2.
    dispatcher->removeEventListenersForType(EventListener::Type::KEYBOARD);
    dispatcher->dispatchEvent(&key);
    dispatcher->dispatchEvent(&focusEvent);
    EXPECT_EQ(keys, 1);
    EXPECT_EQ(focus, 2);
}

TEST_F(EventDispatcherTest, SetPriorityMovesOnlyFixedListeners)
{
    Scene* scene = runScene();
    Node* node = Node::create();
    scene->addChild(node);
    auto a = addFixed("a", 1);
    addFixed("b", 2);
    auto n = addOnNode("N", node);
    EXPECT_EQ(dispatch(), (Names{"N", "a", "b"}));

    // The new priority is applied at the next dispatch: a moves from 1 to 3 and falls behind b at
    // 2. With -3 below it even crosses to the other side of the scene graph and runs before N.
    dispatcher->setPriority(a, 3);
    EXPECT_EQ(dispatch(), (Names{"N", "b", "a"}));
    dispatcher->setPriority(a, -3);
    EXPECT_EQ(dispatch(), (Names{"a", "N", "b"}));

    dispatcher->setPriority(n, 5); // scene-graph listener: ignored
    // Listeners attached to a node report priority 0, and the refused call leaves that as it was.
    EXPECT_EQ(n->getFixedPriority(), 0);
    EXPECT_EQ(dispatch(), (Names{"a", "N", "b"}));
}

TEST_F(EventDispatcherTest, UnavailableListenersAreRefused)
{
    // Creation succeeds without a callback; the refusal comes when the listener is added. Adding
    // it reports nothing to the caller, so isRegistered() is the way to find out.
    auto custom = EventListenerCustom::create("ev", nullptr);
    ASSERT_NE(custom, nullptr);
    EXPECT_FALSE(custom->checkAvailable());
    dispatcher->addEventListenerWithFixedPriority(custom, 1);
    EXPECT_FALSE(custom->isRegistered());
    EXPECT_FALSE(dispatcher->hasEventListener("ev"));

    auto oneByOne = EventListenerTouchOneByOne::create();
    // A move callback alone does not make a one-by-one touch listener available, so it would be
    // refused when added.
    oneByOne->onTouchMoved = [](Touch*, Event*) {};
    EXPECT_FALSE(oneByOne->checkAvailable());
    auto allAtOnce = EventListenerTouchAllAtOnce::create();
    EXPECT_FALSE(allAtOnce->checkAvailable());
    // The all-at-once kind is less strict: a single callback, even just the one for cancelled
    // touches, is enough.
    allAtOnce->onTouchesCancelled = [](const std::vector<Touch*>&, Event*) {};
    EXPECT_TRUE(allAtOnce->checkAvailable());

    // Mouse and acceleration listeners are always available.
    EXPECT_TRUE(EventListenerMouse::create()->checkAvailable());
    EXPECT_TRUE(EventListenerAcceleration::create(nullptr)->checkAvailable());
    EXPECT_FALSE(EventListenerFocus::create()->checkAvailable());
    EXPECT_FALSE(EventListenerKeyboard::create()->checkAvailable());
}

TEST_F(EventDispatcherTest, RemovingAQueuedListenerReleasesIt)
{
    EventListenerCustom* queued = nullptr;
    auto adder = EventListenerCustom::create("ev", [&](EventCustom*) {
        // The adder runs in both dispatches of this test but must queue its listener once, or the
        // counts below would be taken on a different object.
        if (queued)
            return;
        queued = EventListenerCustom::create("ev", [this](EventCustom*) { calls.push_back("queued"); });
        queued->retain();
        dispatcher->addEventListenerWithFixedPriority(queued, 2);
        EXPECT_EQ(queued->getReferenceCount(), 3u); // pool, test, dispatcher
        // The listener is still waiting in the queue and no walk is reading it, so its reference
        // is dropped at once. One already in the lists would keep its reference until the dispatch
        // ends.
        dispatcher->removeEventListener(queued);
        EXPECT_EQ(queued->getReferenceCount(), 2u);
        EXPECT_FALSE(queued->isRegistered());
    });
    dispatcher->addEventListenerWithFixedPriority(adder, 1);
    dispatch();
    // Still empty, since the adder records no name: the removed listener was not added when the
    // first dispatch finished.
    EXPECT_EQ(dispatch(), Names{});
    queued->release();
}

// ---- listener kinds and event records ----

TEST(EventListenerKinds, IdsAndTypes)
{
    // One row for each listener kind, with the type and the id under which the dispatcher files
    // it. The built-in kinds have fixed ids, while a custom listener uses its event name.
    struct Case {
        EventListener* listener;
        EventListener::Type type;
        const char* id;
    };
    Case cases[] = {
        {EventListenerTouchOneByOne::create(), EventListener::Type::TOUCH_ONE_BY_ONE, "__cc_touch_one_by_one"},
        {EventListenerTouchAllAtOnce::create(), EventListener::Type::TOUCH_ALL_AT_ONCE, "__cc_touch_all_at_once"},
        {EventListenerKeyboard::create(), EventListener::Type::KEYBOARD, "__cc_keyboard"},
        {EventListenerMouse::create(), EventListener::Type::MOUSE, "__cc_mouse"},
        {EventListenerAcceleration::create(nullptr), EventListener::Type::ACCELERATION, "__cc_acceleration"},
        {EventListenerFocus::create(), EventListener::Type::FOCUS, "__cc_focus_event"},
        {EventListenerCustom::create("my_event", [](EventCustom*) {}), EventListener::Type::CUSTOM, "my_event"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.listener, nullptr);
        EXPECT_EQ(c.listener->getType(), c.type);
        EXPECT_EQ(c.listener->getListenerID(), c.id);
        EXPECT_FALSE(c.listener->isRegistered());
        // Paused and enabled are separate flags. A new listener is enabled but paused, so being
        // enabled does not by itself mean that it can be called.
        EXPECT_TRUE(c.listener->isPaused());
        EXPECT_TRUE(c.listener->isEnabled());
        // A clone is a fresh, unregistered listener of the same kind and id.
        EventListener* clone = c.listener->clone();
        ASSERT_NE(clone, nullptr);
        EXPECT_NE(clone, c.listener);
        EXPECT_EQ(clone->getType(), c.type);
        EXPECT_EQ(clone->getListenerID(), c.id);
        EXPECT_FALSE(clone->isRegistered());
    }
    EXPECT_EQ(EventListener::CONTROLLER_LISTENER_ID, "__cc_controller");
    // The numeric values are pinned, so inserting or reordering enumerators fails here even when
    // the names still compile.
    EXPECT_EQ(int(EventListener::Type::CUSTOM), 8);
    EXPECT_EQ(int(Event::Type::CUSTOM), 6);
    EXPECT_EQ(int(Event::Type::GAME_CONTROLLER), 5);
    // This test does not use the fixture, so it has to release its autoreleased listeners and
    // clones itself.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST_F(EventDispatcherTest, KeyboardMouseFocusAndAccelerationCallbacks)
{
    std::vector<std::string> log;
    auto keys = EventListenerKeyboard::create();
    // Setting one of the two key callbacks is enough to be accepted. The press event below finds
    // no matching callback and leaves no entry in the log.
    keys->onKeyReleased = [&](EventKeyboard::KeyCode code, Event*) { log.push_back("up " + std::to_string(int(code))); };
    ASSERT_TRUE(keys->checkAvailable());
    dispatcher->addEventListenerWithFixedPriority(keys, 1);
    EventKeyboard press(EventKeyboard::KeyCode::KEY_BACKSPACE, true);
    EventKeyboard release(EventKeyboard::KeyCode::KEY_DPAD_DOWN, false);
    dispatcher->dispatchEvent(&press);
    dispatcher->dispatchEvent(&release);
    // The code is logged as a number, so this also pins the numeric value of KEY_DPAD_DOWN to 162.
    EXPECT_EQ(log, (Names{"up 162"}));

    log.clear();
    auto mouse = EventListenerMouse::create();
    mouse->onMouseDown = [&](Event*) { log.push_back("down"); };
    mouse->onMouseUp = [&](Event*) { log.push_back("up"); };
    mouse->onMouseMove = [&](Event*) { log.push_back("move"); };
    mouse->onMouseScroll = [&](Event* e) { log.push_back("scroll " + std::to_string(int(static_cast<EventMouse*>(e)->getScrollY()))); };
    dispatcher->addEventListenerWithFixedPriority(mouse, 1);
    auto silentMouse = EventListenerMouse::create(); // no callbacks: accepted, calls nothing
    dispatcher->addEventListenerWithFixedPriority(silentMouse, 2);
    EXPECT_TRUE(silentMouse->isRegistered());
    // Sends six type values to four callbacks. The log has exactly four entries, so the two values
    // without a callback are passed over quietly.
    for (int type : {0, 1, 2, 3, 4, 5}) {
        EventMouse m{EventMouse::MouseEventType(type)};
        // Set on all six events, but just the scroll callback reads it, which gives the single
        // "scroll 9" in the log.
        m.setScrollData(0, 9);
        dispatcher->dispatchEvent(&m);
    }
    EXPECT_EQ(log, (Names{"down", "up", "move", "scroll 9"}));

    // Made-up addresses that are compared but never dereferenced. They are enough here because the
    // event and the listener just hand the pointers on.
    ui::Widget* losing = reinterpret_cast<ui::Widget*>(0x10);
    ui::Widget* gaining = reinterpret_cast<ui::Widget*>(0x20);
    ui::Widget* seenLosing = nullptr;
    ui::Widget* seenGaining = nullptr;
    auto focus = EventListenerFocus::create();
    focus->onFocusChanged = [&](ui::Widget* l, ui::Widget* g) {
        seenLosing = l;
        seenGaining = g;
    };
    dispatcher->addEventListenerWithFixedPriority(focus, 1);
    EventFocus focusEvent(losing, gaining);
    EXPECT_EQ(focusEvent.getWidgetLoseFocus(), losing);
    dispatcher->dispatchEvent(&focusEvent);
    EXPECT_EQ(seenLosing, losing);
    EXPECT_EQ(seenGaining, gaining);

    Acceleration sample;
    sample.x = 0.5;
    sample.z = -1;
    sample.timestamp = 3;
    Acceleration seen;
    // Copies the sample out, because the pointer refers to data that belongs to the event and must
    // not be kept after the callback.
    auto acc = EventListenerAcceleration::create([&](Acceleration* a, Event*) { seen = *a; });
    dispatcher->addEventListenerWithFixedPriority(acc, 1);
    // A listener without a callback is accepted for this kind and must survive the dispatch below
    // without calling anything.
    dispatcher->addEventListenerWithFixedPriority(EventListenerAcceleration::create(nullptr), 2);
    EventAcceleration accEvent(sample);
    sample.x = 9; // the event holds its own copy
    dispatcher->dispatchEvent(&accEvent);
    EXPECT_EQ(seen.x, 0.5);
    EXPECT_EQ(seen.z, -1);
    EXPECT_EQ(seen.timestamp, 3);
}

TEST_F(EventDispatcherTest, DisabledListenerIsSkippedButKeepsItsPlace)
{
    auto a = addFixed("a", 1);
    addFixed("b", 2);
    // Disabling does not unregister the listener, so switching it on again restores it at its old
    // priority, ahead of b.
    a->setEnabled(false);
    EXPECT_EQ(dispatch(), (Names{"b"}));
    a->setEnabled(true);
    EXPECT_EQ(dispatch(), (Names{"a", "b"}));
}

TEST_F(EventDispatcherTest, CloneOfCustomListenerHearsTheSameName)
{
    // This local counter hides the fixture's list of the same name, so the callback counts here
    // and records no names.
    int calls = 0;
    auto l = EventListenerCustom::create("named", [&](EventCustom*) { ++calls; });
    auto c = l->clone();
    // Just the clone is registered, so the count of 1 can only come from the callback and the
    // event name it took over from the original.
    dispatcher->addEventListenerWithFixedPriority(c, 1);
    dispatcher->dispatchCustomEvent("named");
    EXPECT_EQ(calls, 1);
}

TEST(EventRecords, MouseCursorKeepsItsStartPoint)
{
    EventMouse m(EventMouse::MouseEventType::MOUSE_MOVE);
    // No button has been set yet, and -1 marks that, since 0 could be mistaken for a real button
    // number.
    EXPECT_EQ(m.getMouseButton(), -1);
    EXPECT_EQ(m.getCursorX(), 0);
    EXPECT_EQ(m.getScrollX(), 0);
    EXPECT_EQ(m.getLocationInView(), Vec2(0, 0));

    // The first position also becomes the start point. The previous location takes the value held
    // before the call, so it is still (0, 0) after this one.
    m.setCursorPosition(10, 20);
    EXPECT_EQ(m.getLocationInView(), Vec2(10, 20));
    EXPECT_EQ(m.getStartLocationInView(), Vec2(10, 20));
    EXPECT_EQ(m.getPreviousLocationInView(), Vec2(0, 0));
    EXPECT_EQ(m.getCursorY(), 20);

    // From now on the start point stays fixed at (10, 20), and the previous location takes over
    // the last current one.
    m.setCursorPosition(30, 40);
    EXPECT_EQ(m.getLocationInView(), Vec2(30, 40));
    EXPECT_EQ(m.getPreviousLocationInView(), Vec2(10, 20));
    EXPECT_EQ(m.getStartLocationInView(), Vec2(10, 20));
}

TEST(EventRecords, TouchInfoFixesStartAndPreviousOnFirstSet)
{
    Touch t;
    // Unlike the mouse event, the first call sets all three points to (5, 6), so the first
    // movement computed from the previous point is zero.
    t.setTouchInfo(3, 5, 6);
    EXPECT_EQ(t.getID(), 3);
    EXPECT_EQ(t.getLocationInView(), Vec2(5, 6));
    EXPECT_EQ(t.getPreviousLocationInView(), Vec2(5, 6));
    EXPECT_EQ(t.getStartLocationInView(), Vec2(5, 6));
    // Now the points part: previous keeps (5, 6), current becomes (7, 9) and start does not move
    // again.
    t.setTouchInfo(3, 7, 9);
    EXPECT_EQ(t.getPreviousLocationInView(), Vec2(5, 6));
    EXPECT_EQ(t.getLocationInView(), Vec2(7, 9));
    EXPECT_EQ(t.getStartLocationInView(), Vec2(5, 6));

    EventTouch e;
    EXPECT_EQ(e.getType(), Event::Type::TOUCH);
    EXPECT_EQ(e.getEventCode(), EventTouch::EventCode::BEGAN);
    // The same touch is listed twice and counted twice, so the event does not filter out
    // duplicates.
    e.setTouches({&t, &t});
    EXPECT_EQ(e.getTouches().size(), 2u);
}

} // namespace
