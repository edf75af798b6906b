// Animate on real sprites: frame timing shares, loops, the frame-displayed
// event, restoring the original frame, reverses, and frames added after the
// action was made.

#include "../SpriteTestSupport.h"

#include "2d/actions/ActionInterval.h"
#include "2d/Animation.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "base/EventCustom.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerCustom.h"

#include <gtest/gtest.h>

using namespace cc;
using corvid::test::SpriteRenderTest;

namespace {

// The texture is one plain colour, so frames can't be told apart by their pixels. Each frame is a
// different 4 x 4 rectangle, at x = 0, 4, 8 and 12, and shown compares rectangles instead.
class AnimateTest : public SpriteRenderTest {
protected:
    void SetUp() override
    {
        SpriteRenderTest::SetUp();
        tex = solid(16, 4, Color4B(255, 255, 255, 255));
        for (int i = 0; i < 4; ++i)
            frames[i] = keep(SpriteFrame::createWithTexture(tex, Rect(float(i * 4), 0, 4, 4)));
    }
    // Index of the frame the sprite shows (by its rectangle), or -1.
    int shown(Sprite* s) const
    {
        for (int i = 0; i < 4; ++i)
            if (s->getTextureRect().equals(frames[i]->getRect()))
                return i;
        return -1;
    }
    // Each pair is a frame index and its delay units. A unit lasts 0.25 seconds, so units 1, 2, 1
    // make a loop of one second.
    Animation* animation(std::initializer_list<std::pair<int, float>> list, unsigned loops = 1)
    {
        Vector<AnimationFrame*> v;
        for (auto [index, units] : list) {
            ValueMap info;
            // Only frames of two units get information, and only those announce themselves. The
            // listener below reads "tagged" with at, which throws on a missing key, so any frame
            // that raises the event must carry it.
            if (units == 2.0f)
                info["tagged"] = Value(index);
            v.pushBack(AnimationFrame::create(frames[index], units, info));
        }
        return Animation::create(v, 0.25f, loops);
    }

    Texture2D* tex = nullptr;
    SpriteFrame* frames[4] = {};
};

} // namespace

TEST_F(AnimateTest, FramesAppearAtTheirSharesAndAnnounceTheirInfo)
{
    Sprite* sprite = keep(Sprite::createWithTexture(tex, Rect(0, 0, 4, 4)));
    std::vector<std::pair<Node*, int>> events;
    auto* listener = EventListenerCustom::create("CCAnimationFrameDisplayedNotification", [&](EventCustom* e) {
        auto* info = static_cast<Animate::AnimationFrameDisplayedInfo*>(e->getUserData());
        events.push_back({info->target, info->userInfo->at("tagged").asInt()});
    });
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->setEnabled(true); // on once a view exists; tests have none
    dispatcher->addEventListenerWithFixedPriority(listener, 1);

    // Delay units 1, 2, 1: split times 0, 0.25, 0.75.
    Animate* animate = Animate::create(animation({{1, 1}, {2, 2}, {3, 1}}));
    EXPECT_FLOAT_EQ(1.0f, animate->getDuration());
    animate->startWithTarget(sprite);
    animate->update(0.0f);
    EXPECT_EQ(1, shown(sprite));
    animate->update(0.24f);
    EXPECT_EQ(1, shown(sprite));
    EXPECT_TRUE(events.empty());
    // A split time belongs to the frame that starts there: 0.24 still shows the first frame, 0.25
    // already the second.
    animate->update(0.25f);
    EXPECT_EQ(2, shown(sprite));
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(sprite, events[0].first);
    EXPECT_EQ(2, events[0].second);
    animate->update(0.8f);
    EXPECT_EQ(3, shown(sprite));

    // One update at 1 after 0 shows every frame in order, with its event.
    events.clear();
    // Starting again makes the frames already shown due once more; without it the jump to 1 would
    // have nothing left to announce.
    animate->startWithTarget(sprite);
    animate->update(0.0f);
    animate->update(1.0f);
    EXPECT_EQ(3, shown(sprite));
    // The sprite ends on frame 3, so the single event proves that frame 2 was passed through and
    // not skipped.
    EXPECT_EQ(1u, events.size());
    // The listener captures the local events vector by reference, so it must be gone from the
    // shared dispatcher before this function returns.
    Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
}

TEST_F(AnimateTest, LoopsRestoreAndReverse)
{
    Sprite* sprite = keep(Sprite::createWithTexture(tex, Rect(0, 0, 4, 4)));
    Animation* anim = animation({{0, 1}, {1, 1}, {2, 1}, {3, 1}}, 2);
    anim->setRestoreOriginalFrame(true);
    // Set before the start, because the frame the sprite shows when the action starts is the one
    // that stop brings back.
    sprite->setSpriteFrame(frames[2]);
    Animate* animate = Animate::create(anim);
    animate->startWithTarget(sprite);
    // Two loops share the range, so 0.45 is 0.9 of the first loop, past the last split at 0.75.
    animate->update(0.45f);
    EXPECT_EQ(3, shown(sprite));
    animate->update(0.5f); // the second loop begins
    EXPECT_EQ(0, shown(sprite));
    animate->stop();
    EXPECT_EQ(2, shown(sprite));

    Animate* back = animate->reverse();
    ASSERT_NE(nullptr, back);
    back->startWithTarget(sprite);
    back->update(0.0f);
    EXPECT_EQ(3, shown(sprite));
    // The reversed order is 3, 2, 1, 0. With two loops 0.3 is 0.6 of the first, the third entry,
    // frame 1. With a single loop it would be frame 2, so this also checks that reverse keeps the
    // loop count.
    back->update(0.3f);
    EXPECT_EQ(1, shown(sprite));
}

TEST_F(AnimateTest, FramesAddedLaterAndTargetsThatAreNotSprites)
{
    Sprite* sprite = keep(Sprite::createWithTexture(tex, Rect(0, 0, 4, 4)));
    Animation* anim = animation({{0, 1}, {1, 1}});
    Animate* animate = Animate::create(anim);
    // The Animate already exists here with two frames, so the third is seen only if it reads the
    // animation's frames after its creation.
    anim->addSpriteFrame(frames[3]);
    animate->startWithTarget(sprite);
    animate->update(1.0f);
    EXPECT_EQ(3, shown(sprite)); // the split times follow the frames present

    Animate* changed = Animate::create(animation({{0, 1}}));
    changed->setAnimation(animation({{2, 1}, {1, 1}}));
    changed->startWithTarget(sprite);
    // The replacement has two equal frames with the split at 0.5, so 0.9 falls in the second,
    // frame 1.
    changed->update(0.9f);
    EXPECT_EQ(1, shown(sprite));

    Node* plain = Node::create();
    // A target that is not a sprite has no frame to set or restore. Nothing is asserted: the run
    // passes by getting through update and stop.
    animate->startWithTarget(plain);
    animate->update(0.5f);
    animate->stop();
    EXPECT_EQ(nullptr, Animate::create(nullptr));
}
