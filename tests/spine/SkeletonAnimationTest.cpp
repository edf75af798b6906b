// The animation node: listeners, time scale, track operations, unknown
// names, and a listener that removes the node in the middle of its update.

#include "spine/SpineNodeSupport.h"

#include "spine/SkeletonAnimation.h"
#include "spine/runtime/Animation.h"
#include "spine/runtime/Skeleton.h"
#include "spine/runtime/SkeletonData.h"

#include "base/Scheduler.h"

using namespace spine;
using namespace corvid::test;

namespace {

// Tells when it is destroyed.
class AnimationProbe : public SkeletonAnimation {
public:
    ~AnimationProbe() override
    {
        // The flag is optional. It is assigned after creation, so a probe that dies before then
        // has nowhere to report.
        if (destroyed)
            *destroyed = true;
    }
    // Points at a bool outside the node, so the answer can still be read once the node is gone.
    bool* destroyed = nullptr;
};

class SkeletonAnimationTest : public SpineNodeTest {
protected:
    // Uses EXPECT because a failing ASSERT returns without a value, which a function with a result
    // does not allow. Tests that dereference the node therefore check it again with ASSERT.
    SkeletonAnimation* make()
    {
        SkeletonAnimation* node = keep(SkeletonAnimation::createWithFile(heroJson(), heroAtlas()));
        EXPECT_TRUE(node);
        return node;
    }
};

TEST_F(SkeletonAnimationTest, ListenersHearTheirEventsInOrder)
{
    SkeletonAnimation* node = make();
    ASSERT_TRUE(node);
    std::vector<std::string> heard;
    // Keeps the record of the last event heard. It is read after walk has been replaced on its
    // track, so the record must outlive that track entry.
    const Event* userEvent = nullptr;
    node->setStartListener([&](int track) { heard.push_back("start " + std::to_string(track)); });
    node->setEndListener([&](int track) { heard.push_back("end " + std::to_string(track)); });
    node->setCompleteListener([&](int track, int loops) {
        heard.push_back("complete " + std::to_string(track) + " " + std::to_string(loops));
    });
    node->setEventListener([&](int track, const Event* event) {
        userEvent = event;
        heard.push_back("event " + std::to_string(track) + " " + event->data.name + " " +
                        std::to_string(event->intValue));
    });

    // The listeners must be in place before this call, since "start 1" is the first entry
    // expected.
    TrackEntry* entry = node->setAnimation(1, "walk", true);
    ASSERT_TRUE(entry);
    // A per-entry listener is heard before the node's.
    node->setTrackCompleteListener(entry, [&](int track, int loops) {
        heard.push_back("entry complete " + std::to_string(track) + " " + std::to_string(loops));
    });
    // Five half-second steps play 2.5 seconds of walk: two full passes, each closed by a complete
    // with its loop count, and enough of a third to hear "step 1" once more.
    for (int i = 0; i < 5; ++i)
        node->update(0.5f);
    // The lists are compared with no update in between, so the end of walk and the start of jump
    // must both be reported from inside this call, in that order.
    node->setAnimation(1, "jump", false);
    const std::vector<std::string> expected = {
        "start 1",    "event 1 step 1",      "event 1 step 2",   "entry complete 1 1", "complete 1 1",
        "event 1 step 1", "event 1 step 2", "entry complete 1 2", "complete 1 2", "event 1 step 1",
        "end 1",      "start 1",
    };
    EXPECT_EQ(expected, heard);
    // The event is the animation's own record.
    ASSERT_TRUE(userEvent);
    // The last event heard was "step 1" of the third pass, so these are that event's values.
    EXPECT_STREQ("left", userEvent->getStringValue());
    EXPECT_FLOAT_EQ(0.5f, userEvent->floatValue);

    // With only a start listener, the other events are dropped.
    node->setEndListener(nullptr);
    node->setCompleteListener(nullptr);
    node->setEventListener(nullptr);
    // Cleared after the listeners are taken away, so the list holds just what the start listener
    // hears from here on.
    heard.clear();
    node->update(0.6f);
    node->update(0.1f);
    node->setAnimation(1, "walk", false);
    EXPECT_EQ(std::vector<std::string>{"start 1"}, heard);
}

TEST_F(SkeletonAnimationTest, TimeScaleScalesBothClocks)
{
    SkeletonAnimation* node = make();
    ASSERT_TRUE(node);
    TrackEntry* entry = node->setAnimation(0, "walk", true);
    ASSERT_TRUE(entry);
    node->setTimeScale(0.5f);
    // 0.2 seconds at half speed move the skeleton's clock and the track's clock by 0.1 each.
    node->update(0.2f);
    EXPECT_FLOAT_EQ(0.1f, node->getSkeleton()->time);
    EXPECT_FLOAT_EQ(0.1f, entry->time);
    // A scale of zero is a pause: the update still runs, but both clocks stay at 0.1.
    node->setTimeScale(0);
    node->update(0.2f);
    EXPECT_FLOAT_EQ(0.1f, node->getSkeleton()->time);
    EXPECT_FLOAT_EQ(0.1f, entry->time);
    node->setTimeScale(2);
    // The scale counts for the new step alone, not for time already played: 0.1 + 0.2 * 2 = 0.5.
    node->update(0.2f);
    EXPECT_FLOAT_EQ(0.5f, entry->time);
    // The pose follows the state: the hip's rotation is walk's at 0.5.
    EXPECT_NEAR(70.0f, node->getSkeleton()->findBone("hip")->rotation, 1e-3);
}

TEST_F(SkeletonAnimationTest, AnimatesOnlyWhileRunning)
{
    SkeletonAnimation* node = make();
    ASSERT_TRUE(node);
    TrackEntry* entry = node->setAnimation(0, "walk", true);
    cc::Scheduler* scheduler = cc::Director::getInstance()->getScheduler();
    // Time goes through the scheduler here, not through the node's own update, because entering
    // and leaving the scene is what connects the node to it. Before onEnter the track stays at 0.
    scheduler->update(0.1f);
    EXPECT_FLOAT_EQ(0.0f, entry->time);
    node->onEnter();
    scheduler->update(0.1f);
    EXPECT_FLOAT_EQ(0.1f, entry->time);
    node->onExit();
    // After onExit the track keeps its 0.1: it is paused, not rewound.
    scheduler->update(0.1f);
    EXPECT_FLOAT_EQ(0.1f, entry->time);
}

TEST_F(SkeletonAnimationTest, UnknownNamesAndTrackIndicesLeaveTracksAsTheyWere)
{
    SkeletonAnimation* node = make();
    ASSERT_TRUE(node);
    TrackEntry* walk = node->setAnimation(0, "walk", true);
    ASSERT_TRUE(walk);
    LogCapture log;
    EXPECT_EQ(nullptr, node->setAnimation(0, "fly", true));
    EXPECT_TRUE(log.contains("Spine: Animation not found: fly"));
    EXPECT_EQ(nullptr, node->addAnimation(0, "swim", true, 0));
    EXPECT_TRUE(log.contains("Spine: Animation not found: swim"));
    // The same entry as before, so a failed call has neither replaced nor restarted walk.
    EXPECT_EQ(walk, node->getCurrent(0));
    // The name is known here, so the null result comes from the track index, once below zero and
    // once far too high.
    EXPECT_EQ(nullptr, node->setAnimation(-3, "walk", true));
    EXPECT_EQ(nullptr, node->addAnimation(100000, "walk", true, 0));
    node->clearTrack(-1);
    node->clearTrack(100000);
    EXPECT_EQ(walk, node->getCurrent(0));
    // Both names must exist for a mix to be set; one unknown name is enough for false.
    EXPECT_FALSE(node->setMix("walk", "fly", 0.1f));
    EXPECT_TRUE(node->setMix("walk", "jump", 0.1f));

    ASSERT_TRUE(node->setAnimation(1, "jump", true));
    // Clearing one track leaves its neighbour playing; clearTracks below empties them all.
    node->clearTrack(1);
    EXPECT_EQ(nullptr, node->getCurrent(1));
    EXPECT_EQ(walk, node->getCurrent(0));
    node->clearTracks();
    EXPECT_EQ(nullptr, node->getCurrent(0));
}

TEST_F(SkeletonAnimationTest, ListenerRemovingTheNodeDoesNotFreeItMidUpdate)
{
    cc::Node* parent = keep(cc::Node::create());
    bool destroyed = false;
    AnimationProbe* node = cc::createWith<AnimationProbe>(
        [&](AnimationProbe* n) { return n->initWithFile(heroJson(), heroAtlas(), 1); });
    ASSERT_TRUE(node);
    node->destroyed = &destroyed;
    parent->addChild(node);
    // The parent is the node's only owner.
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    // A count of one means removeFromParent will drop the last outside reference. Had the
    // autorelease pool still held one, the node would outlive its removal anyway and the test
    // would show nothing.
    ASSERT_EQ(1u, node->getReferenceCount());

    bool stillAlive = false;
    // Runs in the middle of the node's update. It takes away the last owner, then uses the node
    // again by replacing the very track being reported, and notes whether the destructor has run
    // by then.
    node->setCompleteListener([&](int, int) {
        node->removeFromParent();
        node->setAnimation(0, "jump", false);
        stillAlive = !destroyed;
    });
    // Queues onto the track while the update that reports the event is still working on it.
    node->setEventListener([&](int, const Event*) { node->addAnimation(0, "jump", false, 0); });
    node->setAnimation(0, "walk", true);
    // Half a second does not reach the end of walk, so the complete listener has not run and
    // stillAlive keeps its initial false.
    node->update(0.5f);
    EXPECT_FALSE(stillAlive);
    // One frame across the end of the first pass: complete.
    node->update(0.6f);
    // From here the node pointer dangles, so the checks read just the flags and the parent.
    // Together they say that the node lived through the listener and was freed by the time update
    // returned.
    EXPECT_TRUE(stillAlive);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(0, parent->getChildrenCount());
}

} // namespace
