// An Animate whose frame-displayed event is heard by a listener that changes
// the animation, empties its frames or lets the sprite go: the frames of the
// running update stop at the change, and nothing freed is read.

#include "../SpriteTestSupport.h"

#include "2d/actions/ActionInterval.h"
#include "2d/Animation.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "base/EventCustom.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerCustom.h"

#include <gtest/gtest.h>

#include <functional>

using namespace cc;
using corvid::test::SpriteRenderTest;

namespace {

class AfeTest : public SpriteRenderTest {
protected:
    void SetUp() override
    {
        SpriteRenderTest::SetUp();
        tex = solid(16, 4, Color4B(255, 255, 255, 255));
        for (int i = 0; i < 4; ++i)
            frames[i] = keep(SpriteFrame::createWithTexture(tex, Rect(float(i * 4), 0, 4, 4)));
        dispatcher = Director::getInstance()->getEventDispatcher();
        dispatcher->setEnabled(true); // on once a view exists; tests have none
        dispatcher->addEventListenerWithFixedPriority(
            EventListenerCustom::create("CCAnimationFrameDisplayedNotification", [this](EventCustom*) {
                ++events;
                if (events == 1 && onFirst)
                    onFirst();
            }),
            1);
    }

    // Frames 0, 1 and 2, one unit each, every one with information (so
    // each announces itself); held only by the Animate made of it.
    Animation* announcing()
    {
        Vector<AnimationFrame*> v;
        for (int i = 0; i < 3; ++i)
            v.pushBack(AnimationFrame::create(frames[i], 1, ValueMap{{"index", Value(i)}}));
        return Animation::create(v, 0.25f);
    }

    int shown(Sprite* s) const
    {
        for (int i = 0; i < 4; ++i)
            if (s->getTextureRect().equals(frames[i]->getRect()))
                return i;
        return -1;
    }

    Texture2D* tex = nullptr;
    SpriteFrame* frames[4] = {};
    EventDispatcher* dispatcher = nullptr;
    int events = 0;
    std::function<void()> onFirst;
};

} // namespace

TEST_F(AfeTest, ANewAnimationFromTheListenerEndsTheRunningUpdate)
{
    Sprite* sprite = keep(Sprite::createWithTexture(tex, Rect(0, 0, 4, 4)));
    Animate* animate = keep(Animate::create(announcing()));
    Animation* other = keep(Animation::createWithSpriteFrames(Vector<SpriteFrame*>{frames[3]}, 0.25f));
    PoolManager::getInstance()->getCurrentPool()->clear(); // the first animation is the Animate's alone
    onFirst = [&] { animate->setAnimation(other); };
    animate->startWithTarget(sprite);
    animate->update(1.0f); // every frame is due: the first one's event swaps the animation
    EXPECT_EQ(1, events);
    EXPECT_EQ(0, shown(sprite));
    EXPECT_EQ(other, animate->getAnimation());
    // The next run plays the new animation.
    animate->startWithTarget(sprite);
    animate->update(1.0f);
    EXPECT_EQ(3, shown(sprite));
}

TEST_F(AfeTest, FramesEmptiedByTheListenerAreNotRead)
{
    Sprite* sprite = keep(Sprite::createWithTexture(tex, Rect(0, 0, 4, 4)));
    Animate* animate = keep(Animate::create(announcing()));
    PoolManager::getInstance()->getCurrentPool()->clear();
    onFirst = [&] { animate->getAnimation()->setFrames(Vector<AnimationFrame*>()); };
    animate->startWithTarget(sprite);
    animate->update(1.0f);
    EXPECT_EQ(1, events);
    EXPECT_EQ(0, shown(sprite));
}

// A sprite that only its parent holds, stepped outside an action manager:
// the listener takes it from its parent, and the update still ends on a
// live sprite (under the address sanitizer a freed one fails here).
TEST_F(AfeTest, ASpriteLetGoByTheListenerLivesToTheEndOfTheUpdate)
{
    Node* parent = keep(Node::create());
    Sprite* sprite = Sprite::createWithTexture(tex, Rect(0, 0, 4, 4));
    parent->addChild(sprite);
    Animate* animate = keep(Animate::create(announcing()));
    PoolManager::getInstance()->getCurrentPool()->clear();
    onFirst = [&] { parent->removeChild(sprite, true); };
    animate->startWithTarget(sprite);
    animate->update(1.0f);
    EXPECT_EQ(3, events);
    EXPECT_EQ(0u, parent->getChildrenCount());
}
