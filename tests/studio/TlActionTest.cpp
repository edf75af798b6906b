// Timelines and the action that plays them: playing to the end with and
// without a loop, events passed and entered, jumps, binding by action tag,
// clones, time speed, and scripts that change the tree, the keyframes or the
// action from inside a callback.
#include "studio/TlTestSupport.h"

#include "2d/actions/ActionManager.h"
#include "director/Director.h"

#include <algorithm>

using namespace ccs::timeline;
using corvid::test::TlTest;
using corvid::test::TlWatchedNode;

namespace {

// Drives an action by hand: a small node tree gets action tags, timelines with a few keyframes are
// attached to it, and the clock is then stepped or jumped while node properties and callback
// records are compared. At time speed 1 one step is one frame, and keyframe values are chosen so
// that a position reads off the frame number. Objects passed to keep() also go into the fixture's
// kept list, so a test that releases one itself first takes it out of that list.
class TlActionTest : public TlTest {};

} // namespace

TEST_F(TlActionTest, PlaysToTheEndOnceOrLoops)
{
    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "loop" : "once");
        cc::Node* root = keep(tagged(0));
        cc::Node* child = tagged(1, root);
        // The child moves 10 units per frame, so frame 5 must read 50 and frame 3 of the second
        // round must read 30.
        ActionTimeline* action = actionOn(root, 10, {timelineOf(1, {positionAt(0, 0, 0), positionAt(10, 100, 0)})});
        int lastFrameCalls = 0;
        action->setLastFrameCallFunc([&] { ++lastFrameCalls; });
        action->gotoFrameAndPlay(0, 10, loop);
        EXPECT_EQ(child->getPositionX(), 0.0f);

        stepFrames(action, 5);
        EXPECT_EQ(action->getCurrentFrame(), 5);
        EXPECT_FLOAT_EQ(child->getPositionX(), 50.0f);

        // Frame 10: the summed time passes 10/60 s (a product in single
        // precision) on this step.
        stepFrames(action, 5);
        // The callback runs once in both modes: reaching the end counts as a last frame even when
        // the loop goes straight back to the start.
        EXPECT_EQ(lastFrameCalls, 1);
        EXPECT_EQ(action->isPlaying(), loop);
        if (loop) {
            // Back at the start frame.
            EXPECT_EQ(action->getCurrentFrame(), 0);
            EXPECT_FLOAT_EQ(child->getPositionX(), 0.0f);
            stepFrames(action, 3);
            EXPECT_FLOAT_EQ(child->getPositionX(), 30.0f);
        } else {
            EXPECT_EQ(action->getCurrentFrame(), 10);
            EXPECT_FLOAT_EQ(child->getPositionX(), 100.0f);
            // The clock rests on the end frame's own time, not on the sum of the ten steps. The
            // expected value is multiplied in single precision and widened afterwards, because a
            // product taken in double would differ by more than the comparison allows.
            EXPECT_DOUBLE_EQ(action->getTime(), double(10.0f * (1.0f / 60.0f)));
            // Steps after the end are idle: no second callback, and the child stays on the last
            // keyframe's value.
            stepFrames(action, 20);
            EXPECT_EQ(lastFrameCalls, 1);
            EXPECT_FLOAT_EQ(child->getPositionX(), 100.0f);
        }
    }
}

TEST_F(TlActionTest, EventsPassedAndEnteredWhileSteppingButOnlyTheHeldOneOnAJump)
{
    cc::Node* root = keep(tagged(3));
    Timeline* events = timelineOf(3, {eventAt(0, "a"), eventAt(5, "b"), eventAt(6, "c"), eventAt(10, "d")});
    ActionTimeline* action = actionOn(root, 20, {events});
    std::vector<std::string> seen;
    // The cast holds because the only timeline here carries event keyframes.
    action->setFrameEventCallFunc([&](Frame* f) { seen.push_back(static_cast<EventFrame*>(f)->getEvent()); });

    // Frame 2 lies between the keyframes at 0 and 5, so the jump enters the held one, "a",
    // although its own frame is not 2.
    action->gotoFrameAndPause(2);
    EXPECT_EQ(seen, std::vector<std::string>{"a"});
    seen.clear();
    // Going from 2 to 8 passes "b" at 5 and ends up holding "c" at 6. Both are reported, in frame
    // order, while "d" at 10 is still ahead.
    action->stepToFrame(8);
    EXPECT_EQ(seen, (std::vector<std::string>{"b", "c"}));

    seen.clear();
    // Going back to frame 2 makes "a" the held keyframe again, so that the next jump has a change
    // to report. The "a" this emits is cleared away.
    action->gotoFrameAndPause(2);
    seen.clear();
    // The same distance as the step above, but as a jump: "b" at 5 is skipped and only "c", held
    // at frame 8, is entered.
    action->gotoFrame(8);
    EXPECT_EQ(seen, std::vector<std::string>{"c"});

    // Stepping within one pair enters nothing.
    seen.clear();
    action->stepToFrame(9);
    EXPECT_TRUE(seen.empty());
}

TEST_F(TlActionTest, AnEventAheadOfThePlayHeadWaitsForIt)
{
    // Played from before the first keyframe, the forward walk goes round
    // the end of the list: the later event is walked over, not passed.
    cc::Node* root = keep(tagged(0));
    ActionTimeline* action = actionOn(root, 10, {timelineOf(0, {eventAt(2, "two"), eventAt(4, "four")})});
    std::vector<std::string> seen;
    action->setFrameEventCallFunc([&](Frame* f) { seen.push_back(static_cast<EventFrame*>(f)->getEvent()); });
    action->gotoFrameAndPlay(0, 10, false);
    EXPECT_TRUE(seen.empty());
    // Two steps land exactly on the first keyframe, which is enough to enter it; the play head
    // need not go beyond.
    stepFrames(action, 2);
    EXPECT_EQ(seen, std::vector<std::string>{"two"});
    stepFrames(action, 2);
    EXPECT_EQ(seen, (std::vector<std::string>{"two", "four"}));
}

TEST_F(TlActionTest, ASingleKeyframeIsEnteredOnce)
{
    cc::Node* root = keep(tagged(0));
    ActionTimeline* action = actionOn(root, 30, {timelineOf(0, {eventAt(0, "only")})});
    int calls = 0;
    action->setFrameEventCallFunc([&](Frame*) { ++calls; });
    action->gotoFrameAndPlay(0);
    // The start frame is applied inside gotoFrameAndPlay, so the event has fired before any step
    // is made.
    EXPECT_EQ(calls, 1);
    // Ten steps out of a duration of 30 stay well short of the end, so the unchanged count has
    // nothing to do with wrapping round.
    stepFrames(action, 10);
    EXPECT_EQ(calls, 1);
}

TEST_F(TlActionTest, IdleCasesChangeNothing)
{
    cc::Node* root = keep(tagged(0));
    ActionTimeline* action = actionOn(root, 0, {timelineOf(0, {positionAt(0, 0, 0), positionAt(10, 100, 0)})});
    action->gotoFrameAndPlay(0, 10, false);
    stepFrames(action, 5);
    EXPECT_EQ(action->getCurrentFrame(), 0); // duration 0
    EXPECT_EQ(root->getPositionX(), 0.0f);

    action->setDuration(10);
    // Frame 15 lies beyond the duration of 10. The play head stays at 0 and is not clamped to the
    // last frame.
    action->setCurrentFrame(15);
    EXPECT_EQ(action->getCurrentFrame(), 0);
    action->setCurrentFrame(7);
    EXPECT_EQ(action->getCurrentFrame(), 7);
    EXPECT_DOUBLE_EQ(action->getTime(), double(7.0f * (1.0f / 60.0f)));
    EXPECT_EQ(root->getPositionX(), 0.0f); // nodes change at the next step
    // The action is still playing from the call made while its duration was 0. The clock goes on
    // from the frame just set, so one step gives frame 8 and 8/10 of 100.
    stepFrames(action, 1);
    EXPECT_FLOAT_EQ(root->getPositionX(), 80.0f);

    // Without a target a jump moves nothing.
    ActionTimeline* loose = keep(ActionTimeline::create());
    loose->setDuration(10);
    cc::Node* other = keep(cc::Node::create());
    Timeline* t = timelineOf(0, {positionAt(0, 5, 5)});
    // The timeline has its node set directly, so the only thing lacking is a target for the
    // action. That alone keeps the keyframe's (5, 5) from being written.
    t->setNode(other);
    loose->addTimeline(t);
    loose->gotoFrameAndPause(0);
    EXPECT_EQ(other->getPosition(), cc::Vec2::ZERO);
}

TEST_F(TlActionTest, TimeSpeedScalesTheClock)
{
    for (float speed : {2.0f, 0.0f}) {
        cc::Node* root = keep(tagged(0));
        ActionTimeline* action = actionOn(root, 20, {timelineOf(0, {positionAt(0, 0, 0), positionAt(20, 200, 0)})});
        action->setTimeSpeed(speed);
        action->gotoFrameAndPlay(0, 20, false);
        stepFrames(action, 5);
        // Five steps at speed 2 give frame 10 and 10 units per frame make 100. At speed 0 the
        // clock stands still, and both values stay 0.
        EXPECT_EQ(action->getCurrentFrame(), int(5 * speed));
        EXPECT_FLOAT_EQ(root->getPositionX(), 50.0f * speed);
    }
}

TEST_F(TlActionTest, TimelinesBindToTheTaggedDescendants)
{
    cc::Node* root = keep(tagged(9));
    // The node's ordinary tag is made different from its action tag 9, so the check on the
    // action's tag below shows which of the two is copied from the target.
    root->setTag(77);
    cc::Node* a = tagged(1, root);
    cc::Node* plain = cc::Node::create();
    plain->setUserObject(cc::Node::create()); // a user object of another kind
    // This node has no usable action tag, yet its child must still be found: the search goes
    // through untagged nodes and does not stop at them.
    root->addChild(plain);
    cc::Node* deep = tagged(2, plain);
    Timeline* first = timelineOf(1, {positionAt(0, 1, 0)});
    // Two timelines may share one action tag, and both then bind to the same node.
    Timeline* second = timelineOf(1, {frame<RotationFrame>(0)});
    Timeline* third = timelineOf(2, {positionAt(0, 2, 0)});
    Timeline* unmatched = timelineOf(7, {positionAt(0, 3, 0)});
    ActionTimeline* action = actionOn(root, 10, {first, second, third, unmatched});
    EXPECT_EQ(first->getNode(), a);
    EXPECT_EQ(second->getNode(), a);
    EXPECT_EQ(third->getNode(), deep);
    EXPECT_EQ(unmatched->getNode(), nullptr);
    // Binding reaches the keyframes as well, since they are what writes to the node.
    EXPECT_EQ(first->getFrames().at(0)->getNode(), a);
    EXPECT_EQ(action->getTag(), 77);

    // The timeline without a node must be passed over here, while the others still apply their
    // keyframes.
    action->gotoFrameAndPause(0);
    EXPECT_EQ(a->getPositionX(), 1.0f);
    EXPECT_EQ(deep->getPositionX(), 2.0f);
    EXPECT_EQ(plain->getPositionX(), 0.0f);
}

TEST_F(TlActionTest, AddingAndRemovingTimelines)
{
    ActionTimeline* action = keep(ActionTimeline::create());
    Timeline* t = timelineOf(4, {});
    action->addTimeline(t);
    // Adding the same timeline twice leaves a single entry, so it would not be stepped twice per
    // frame.
    action->addTimeline(t);
    EXPECT_EQ(action->getTimelines().size(), 1);
    EXPECT_EQ(t->getActionTimeline(), action);
    // Holds the timeline across its removal, so that the back pointer can still be read once the
    // action has let go of it.
    keep(t);
    action->removeTimeline(t);
    EXPECT_EQ(action->getTimelines().size(), 0);
    EXPECT_EQ(t->getActionTimeline(), nullptr);
}

TEST_F(TlActionTest, ClonesAreIndependentAndOrderedByTag)
{
    ActionTimeline* source = keep(ActionTimeline::create());
    source->setDuration(12);
    source->setTimeSpeed(1.5f);
    // The tags are added in the order 5, 2, 5. The clone must list 2, 5, 5 and keep the two fives
    // in their order, with the event timeline (keyframe at 3) last.
    source->addTimeline(timelineOf(5, {positionAt(0, 0, 0), positionAt(10, 50, 0)}));
    source->addTimeline(timelineOf(2, {frame<ZOrderFrame>(0)}));
    source->addTimeline(timelineOf(5, {eventAt(3, "e")}));
    // Gives the source a range, a start frame of 4 and a running state, so the zeros expected from
    // the clone show that play state is not carried over.
    source->gotoFrameAndPlay(0, 12, 4, true);
    source->setLastFrameCallFunc([] {});

    ActionTimeline* copy = keep(source->clone());
    EXPECT_EQ(copy->getDuration(), 12);
    EXPECT_EQ(copy->getTimeSpeed(), 1.5f);
    EXPECT_FALSE(copy->isPlaying());
    EXPECT_EQ(copy->getCurrentFrame(), 0);
    EXPECT_EQ(copy->getEndFrame(), 0);
    ASSERT_EQ(copy->getTimelines().size(), 3);
    EXPECT_EQ(copy->getTimelines().at(0)->getActionTag(), 2);
    EXPECT_EQ(copy->getTimelines().at(1)->getActionTag(), 5);
    EXPECT_EQ(copy->getTimelines().at(2)->getActionTag(), 5);
    EXPECT_EQ(copy->getTimelines().at(2)->getFrames().at(0)->getFrameIndex(), 3u);
    // The position timeline is at index 1 in the clone and at index 0 in the source because of the
    // sorting; its keyframes must be separate objects.
    EXPECT_NE(copy->getTimelines().at(1)->getFrames().at(0), source->getTimelines().at(0)->getFrames().at(0));

    // Two clones on two trees move their own nodes.
    cc::Node* rootA = keep(tagged(0));
    cc::Node* rootB = keep(tagged(0));
    cc::Node* a = tagged(5, rootA);
    cc::Node* b = tagged(5, rootB);
    ActionTimeline* other = keep(source->clone());
    copy->startWithTarget(rootA);
    other->startWithTarget(rootB);
    // The clones took over the speed of 1.5; at 1 a step is a whole frame again. With 5 units per
    // frame, 2 steps give 10 and 6 steps give 30.
    copy->setTimeSpeed(1.0f);
    other->setTimeSpeed(1.0f);
    copy->gotoFrameAndPlay(0, 10, false);
    other->gotoFrameAndPlay(0, 10, false);
    stepFrames(copy, 2);
    stepFrames(other, 6);
    EXPECT_FLOAT_EQ(a->getPositionX(), 10.0f);
    EXPECT_FLOAT_EQ(b->getPositionX(), 30.0f);
}

TEST_F(TlActionTest, ANodeRemovedMidPlayStaysValidWhileTheActionHoldsIt)
{
    bool alive = false;
    cc::Node* root = keep(tagged(0));
    cc::Node* child = tagged(1, root, TlWatchedNode::create(&alive));
    ActionTimeline* action = actionOn(root, 20, {timelineOf(1, {positionAt(0, 0, 0), positionAt(20, 200, 0)})});
    action->gotoFrameAndPlay(0, 20, false);
    stepFrames(action, 5);

    // The tree gives up its reference here and the pool is drained, so from now on only the action
    // keeps the child alive.
    root->removeChild(child);
    drain();
    ASSERT_TRUE(alive);
    stepFrames(action, 5);
    EXPECT_FLOAT_EQ(child->getPositionX(), 100.0f);

    // Once the action goes, so does the node.
    kept.erase(std::find(kept.begin(), kept.end(), action));
    action->release();
    drain();
    EXPECT_FALSE(alive);
}

TEST_F(TlActionTest, RemovingTheCurrentKeyframeClearsIt)
{
    cc::Node* root = keep(tagged(0));
    PositionFrame* middle = positionAt(10, 100, 0);
    Timeline* t = timelineOf(0, {positionAt(0, 0, 0), middle, positionAt(20, 100, 100)});
    ActionTimeline* action = actionOn(root, 30, {t});
    action->gotoFrameAndPlay(0, 30, false);
    stepFrames(action, 12);
    ASSERT_EQ(t->getCurrentFrame(), middle);

    // Keeps the keyframe readable after its removal, which would otherwise drop the timeline's
    // reference to it.
    keep(middle);
    t->removeFrame(middle);
    EXPECT_EQ(t->getCurrentFrame(), nullptr);
    EXPECT_EQ(middle->getTimeline(), nullptr);
    EXPECT_EQ(t->getFrames().size(), 2);

    // The next step finds the pair 0..20 around frame 13.
    stepFrames(action, 1);
    EXPECT_EQ(t->getCurrentFrame(), t->getFrames().at(0));
    // 13/20 of the way from (0, 0) to (100, 100) is 65 on both axes. Had the removed keyframe
    // still been used, the result would be (100, 30).
    EXPECT_FLOAT_EQ(root->getPositionX(), 65.0f);
    EXPECT_FLOAT_EQ(root->getPositionY(), 65.0f);
}

TEST_F(TlActionTest, CallbacksMayDropTheTimelineTheActionOrTheTree)
{
    // An event callback that removes its own timeline, then one that drops
    // every reference to the action and stops it: the step finishes on
    // live objects (run under AddressSanitizer to see the difference).
    cc::Node* root = keep(tagged(0));
    Timeline* events = timelineOf(0, {eventAt(2, "drop"), eventAt(4, "after")});
    Timeline* moves = timelineOf(0, {positionAt(0, 0, 0), positionAt(10, 10, 0)});
    ActionTimeline* action = actionOn(root, 10, {events, moves});
    std::vector<std::string> seen;
    action->setFrameEventCallFunc([&](Frame* f) {
        seen.push_back(static_cast<EventFrame*>(f)->getEvent());
        // This changes the action's list of timelines while a step is going through it, and drops
        // the timeline whose keyframe is being reported.
        action->removeTimeline(events);
    });
    action->gotoFrameAndPlay(0, 10, false);
    stepFrames(action, 6);
    // "after" at frame 4 is never reported, while the other timeline goes on at 1 unit per frame
    // and reaches 6.
    EXPECT_EQ(seen, std::vector<std::string>{"drop"});
    EXPECT_EQ(action->getTimelines().size(), 1);
    EXPECT_FLOAT_EQ(root->getPositionX(), 6.0f);

    // Run by the action manager, the last-frame callback stops the action:
    // the manager's release frees it once its step has returned.
    cc::ActionManager* manager = cc::Director::getInstance()->getActionManager();
    manager->addAction(action, root, false);
    // With the test's own reference gone, the manager's is what keeps the action alive. The
    // pointer may still be used on the next lines only because addAction came first.
    kept.erase(std::find(kept.begin(), kept.end(), action));
    action->release();
    action->setLastFrameCallFunc([&] { root->stopAllActions(); });
    for (int i = 0; i < 10; ++i)
        manager->update(1.0f / 60.0f);
    EXPECT_EQ(root->getNumberOfRunningActions(), 0);
    EXPECT_FLOAT_EQ(root->getPositionX(), 10.0f);
}

TEST_F(TlActionTest, EventCallbackRemovingKeyframesMidWalk)
{
    cc::Node* root = keep(tagged(0));
    EventFrame* first = eventAt(1, "x");
    Timeline* events = timelineOf(0, {eventAt(0, "start"), first, eventAt(2, "y"), eventAt(3, "z"), eventAt(9, "end")});
    ActionTimeline* action = actionOn(root, 10, {events});
    std::vector<std::string> seen;
    action->setFrameEventCallFunc([&](Frame* f) {
        auto* e = static_cast<EventFrame*>(f);
        seen.push_back(e->getEvent());
        // Removing from the back until one is left takes away "y", "z" and "end", and also "x"
        // itself, the keyframe this callback is being called for. Only "start" remains.
        if (e->getEvent() == "x")
            while (events->getFrames().size() > 1)
                events->removeFrame(events->getFrames().back());
    });
    action->gotoFrameAndPlay(0, 10, false);
    action->stepToFrame(5);
    // A further step works on the list of one keyframe, so a position remembered from the longer
    // list must not be used.
    action->stepToFrame(6);
    // Just the first two reports are fixed here; the test leaves open what may follow them.
    EXPECT_EQ(seen.front(), "start");
    EXPECT_EQ(seen.at(1), "x");
    EXPECT_EQ(events->getFrames().size(), 1);
}

TEST_F(TlActionTest, DestroyedOwnersAreForgotten)
{
    // A keyframe outliving its timeline, and a timeline outliving its
    // action, no longer point at them.
    auto* event = keep(eventAt(0, "late"));
    Timeline* t = keep(timelineOf(0, {event}));
    {
        ActionTimeline* action = ActionTimeline::create();
        action->addTimeline(t);
        EXPECT_EQ(t->getActionTimeline(), action);
        // Nothing retained the action, so draining the pool destroys it. The timeline's pointer to
        // its action holds no reference and has to be cleared at that moment.
        drain();
    }
    EXPECT_EQ(t->getActionTimeline(), nullptr);
    // The keyframe still has its timeline but no action above it, so entering it must end quietly
    // at the missing link.
    event->onEnter(event, 0); // emits into nothing

    kept.erase(std::find(kept.begin(), kept.end(), t));
    t->release();
    EXPECT_EQ(event->getTimeline(), nullptr);
}
