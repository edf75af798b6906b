// Timeline keyframes: initial values, what entering and applying each class
// does to its node (tweened and not), colour truncation, event keyframes,
// clones, and keyframes whose node is gone or of the wrong kind.
#include "studio/TlTestSupport.h"

#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "renderer/Texture2D.h"
#include "renderer/RendererTestSupport.h"

#include <memory>

using namespace ccs::timeline;
using corvid::test::TlTest;

namespace {

// Drives keyframes by hand: a keyframe is built, given a node, entered toward a next keyframe and
// then asked to apply a percent, after which the node is read back. The node has to be set before
// onEnter, which writes to it, and onEnter has to come before apply, since apply gets just the
// percent and learns its target on entry. The event case goes through a timeline and an action
// instead of a node. The texture case brings up a renderer and has to take everything down itself
// before that renderer goes.
class TlFrameTest : public TlTest {};

// Enters `from` toward `to` on `node`, then applies the percent.
template <class F>
void tlEnterApply(F* from, F* to, cc::Node* node, float percent)
{
    from->setNode(node);
    to->setNode(node);
    // The keyframe's own index is passed as the current one, as if playback stood exactly on it.
    from->onEnter(to, from->getFrameIndex());
    from->apply(percent);
}

} // namespace

TEST_F(TlFrameTest, CreateGivesTheInitialValues)
{
    // create() hands out autoreleased objects, so the pointers dropped here are freed when the
    // fixture drains the pool.
    EXPECT_EQ(ScaleFrame::create()->getScaleX(), 1.0f);
    EXPECT_EQ(ScaleFrame::create()->getScaleY(), 1.0f);
    EXPECT_EQ(AnchorPointFrame::create()->getAnchorPoint(), cc::Vec2(0.5f, 0.5f));
    ColorFrame* color = ColorFrame::create();
    EXPECT_EQ(color->getAlpha(), 255);
    EXPECT_EQ(color->getColor(), cc::Color3B(255, 255, 255));
    EXPECT_TRUE(VisibleFrame::create()->isVisible());
    // Only event keyframes are entered when passed; every keyframe tweens.
    Frame* frames[] = {VisibleFrame::create(),    PositionFrame::create(),  ScaleFrame::create(),
                       RotationFrame::create(),   SkewFrame::create(),      RotationSkewFrame::create(),
                       AnchorPointFrame::create(), InnerActionFrame::create(), ColorFrame::create(),
                       TextureFrame::create(),    ZOrderFrame::create()};
    for (Frame* f : frames) {
        EXPECT_FALSE(f->isEnterWhenPassed());
        EXPECT_TRUE(f->isTween());
        EXPECT_EQ(f->getFrameIndex(), 0u);
    }
    EXPECT_TRUE(EventFrame::create()->isEnterWhenPassed());
    EXPECT_STREQ(kFrameTypeNames[0], "VisibleFrame");
    EXPECT_STREQ(kFrameTypeNames[11], "ZOrderFrame");
}

TEST_F(TlFrameTest, TweenedKeyframesInterpolateTowardTheNext)
{
    cc::Node* node = keep(cc::Node::create());

    auto* r0 = frame<RotationFrame>(0);
    auto* r1 = frame<RotationFrame>(10);
    r1->setRotation(90);
    // The first keyframe keeps its initial rotation of 0, so halfway to 90 is 45.
    tlEnterApply(r0, r1, node, 0.5f);
    EXPECT_FLOAT_EQ(node->getRotation(), 45.0f);

    auto* s0 = frame<ScaleFrame>(0);
    auto* s1 = frame<ScaleFrame>(4);
    s1->setScaleX(3);
    s1->setScaleY(0);
    // The initial scale is 1, not 0: x is 1 + (3 - 1) * 0.25 = 1.5, and y is 1 + (0 - 1) * 0.25 =
    // 0.75.
    tlEnterApply(s0, s1, node, 0.25f);
    EXPECT_FLOAT_EQ(node->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 0.75f);

    auto* k0 = frame<SkewFrame>(0);
    auto* k1 = frame<SkewFrame>(2);
    k1->setSkewX(20);
    k1->setSkewY(-10);
    tlEnterApply(k0, k1, node, 0.5f);
    EXPECT_FLOAT_EQ(node->getSkewX(), 10.0f);
    EXPECT_FLOAT_EQ(node->getSkewY(), -5.0f);

    auto* q0 = frame<RotationSkewFrame>(0);
    auto* q1 = frame<RotationSkewFrame>(2);
    q1->setSkewX(30);
    q1->setSkewY(60);
    tlEnterApply(q0, q1, node, 0.5f);
    EXPECT_FLOAT_EQ(node->getRotationSkewX(), 15.0f);
    EXPECT_FLOAT_EQ(node->getRotationSkewY(), 30.0f);

    auto* p0 = positionAt(0, 10, 20);
    auto* p1 = positionAt(8, 30, 0);
    // One axis rises while the other falls: x is 10 + 20 * 0.75 = 25, y is 20 - 20 * 0.75 = 5.
    tlEnterApply(p0, p1, node, 0.75f);
    EXPECT_EQ(node->getPosition(), cc::Vec2(25, 5));
}

TEST_F(TlFrameTest, ColourChannelsAreTruncatedTowardZero)
{
    cc::Node* node = keep(cc::Node::create());
    auto* from = frame<ColorFrame>(0);
    from->setColor(cc::Color3B(0, 10, 200));
    auto* to = frame<ColorFrame>(2);
    to->setAlpha(0);
    to->setColor(cc::Color3B(255, 11, 100));
    // Red goes 0 to 127.5 and green 10 to 10.5, so rounding to nearest would give 128 and 11
    // instead of 127 and 10. Blue falls from 200 by half of 100 to exactly 150, which needs a
    // signed channel difference.
    tlEnterApply(from, to, node, 0.5f);
    EXPECT_EQ(node->getOpacity(), 127); // 127.5
    EXPECT_EQ(node->getColor(), cc::Color3B(127, 10, 150));

    // Entering sets the keyframe's own values.
    from->onEnter(to, 0);
    EXPECT_EQ(node->getOpacity(), 255);
    EXPECT_EQ(node->getColor(), cc::Color3B(0, 10, 200));
}

TEST_F(TlFrameTest, UntweenedAndUnchangingKeyframesLeaveTheNodeToOthers)
{
    cc::Node* node = keep(cc::Node::create());

    // Not tweened: the value is set on entry, never by apply.
    auto* r0 = frame<RotationFrame>(0, false);
    r0->setRotation(5);
    auto* r1 = frame<RotationFrame>(10);
    r1->setRotation(90);
    // A tween would have reached 5 + 85 * 0.5 = 47.5, so a rotation of 5 shows that apply wrote
    // nothing.
    tlEnterApply(r0, r1, node, 0.5f);
    EXPECT_FLOAT_EQ(node->getRotation(), 5.0f);

    // Equal positions: apply leaves a position set by someone else.
    auto* p0 = positionAt(0, 7, 7);
    auto* p1 = positionAt(10, 7, 7);
    tlEnterApply(p0, p1, node, 0.0f);
    // The node is moved between entry and apply on purpose. Interpolating from (7, 7) to (7, 7)
    // would put it back at (7, 7), so (100, 100) survives only if apply skips the write
    // altogether.
    node->setPosition(100, 100);
    p0->apply(0.5f);
    EXPECT_EQ(node->getPosition(), cc::Vec2(100, 100));

    // The next keyframe being this one: nothing to tween.
    auto* c = frame<ColorFrame>(0);
    c->setAlpha(10);
    tlEnterApply(c, c, node, 0.0f);
    // Entry has set the opacity to 10. The 99 tells a skipped write from one that repeats the
    // keyframe's own alpha.
    node->setOpacity(99);
    c->apply(0.5f);
    EXPECT_EQ(node->getOpacity(), 99);

    // An inner action keyframe changes nothing.
    auto* inner = frame<InnerActionFrame>(0);
    inner->setInnerActionType(2);
    inner->setStartFrameIndex(4);
    inner->setNode(node);
    inner->onEnter(inner, 0);
    // These are the values left on the node by the two steps above, so the order of the blocks in
    // this test matters.
    EXPECT_EQ(node->getPosition(), cc::Vec2(100, 100));
    EXPECT_EQ(node->getOpacity(), 99);

    // Without a node nothing happens at all.
    auto* lone = positionAt(0, 1, 1);
    // This keyframe was never given a node. There is nothing to read back, so the check is that
    // both calls return without touching a null node.
    lone->onEnter(positionAt(5, 9, 9), 0);
    lone->apply(0.5f);
}

TEST_F(TlFrameTest, PlainSettersOnEntry)
{
    cc::Node* node = keep(cc::Node::create());
    auto* visible = frame<VisibleFrame>(0);
    visible->setVisible(false);
    visible->setNode(node);
    // The keyframe is passed as its own next one, which suffices here because the value is written
    // on entry and does not depend on the neighbour.
    visible->onEnter(visible, 0);
    EXPECT_FALSE(node->isVisible());

    auto* anchor = frame<AnchorPointFrame>(0);
    // (0, 1) differs from both the plain node's anchor of (0, 0) and the keyframe's initial (0.5,
    // 0.5), so neither can pass for it.
    anchor->setAnchorPoint(cc::Vec2(0, 1));
    anchor->setNode(node);
    anchor->onEnter(anchor, 0);
    EXPECT_EQ(node->getAnchorPoint(), cc::Vec2(0, 1));

    auto* z = frame<ZOrderFrame>(0);
    z->setZOrder(-7);
    z->setNode(node);
    z->onEnter(z, 0);
    EXPECT_EQ(node->getLocalZOrder(), -7);
}

TEST_F(TlFrameTest, EventKeyframesEmitOnlyAtOrAfterTheirFrame)
{
    auto* action = keep(ActionTimeline::create());
    std::vector<Frame*> emitted;
    action->setFrameEventCallFunc([&](Frame* f) { emitted.push_back(f); });
    auto* event = eventAt(5, "boom");
    // An event reaches the callback through its timeline and that timeline's action, so the
    // keyframe has to be in a timeline the action holds. The action itself is never started.
    action->addTimeline(timelineOf(0, {event}));

    // The second argument is the current frame: 4 lies before the keyframe's index 5 and emits
    // nothing, while 5 and 9 emit once apiece.
    event->onEnter(event, 4);
    EXPECT_TRUE(emitted.empty());
    event->onEnter(event, 5);
    event->onEnter(event, 9);
    ASSERT_EQ(emitted.size(), 2u);
    EXPECT_EQ(emitted[0], event);

    // Without an owning action nothing is called.
    auto* lone = eventAt(0, "lone");
    // The chain is broken in two places in turn: first the keyframe has no timeline, then it has
    // one that belongs to no action. The count of 2 from above must not move.
    lone->onEnter(lone, 3);
    Timeline* orphan = timelineOf(0, {lone});
    lone->onEnter(lone, 3);
    EXPECT_EQ(orphan->getActionTimeline(), nullptr);
    EXPECT_EQ(emitted.size(), 2u);
}

TEST_F(TlFrameTest, ClonesCopyValuesIndexAndTweenButNoNode)
{
    cc::Node* node = keep(cc::Node::create());
    auto* event = eventAt(12, "hit");
    // Keyframes tween by default, so the flag is turned off to show that the clone copies it
    // rather than starting afresh.
    event->setTween(false);
    event->setNode(node);
    // clone() gives back the base class, so the cast also checks that the copy has the same class
    // as the source.
    auto* eventCopy = dynamic_cast<EventFrame*>(event->clone());
    ASSERT_NE(eventCopy, nullptr);
    EXPECT_EQ(eventCopy->getEvent(), "hit");
    EXPECT_EQ(eventCopy->getFrameIndex(), 12u);
    EXPECT_FALSE(eventCopy->isTween());
    EXPECT_TRUE(eventCopy->isEnterWhenPassed());
    // The source does have a node. A clone starts unbound and has to be given its own before it is
    // entered.
    EXPECT_EQ(eventCopy->getNode(), nullptr);
    EXPECT_EQ(eventCopy->getTimeline(), nullptr);

    auto* color = frame<ColorFrame>(3);
    color->setAlpha(9);
    color->setColor(cc::Color3B(1, 2, 3));
    auto* colorCopy = dynamic_cast<ColorFrame*>(color->clone());
    ASSERT_NE(colorCopy, nullptr);
    EXPECT_EQ(colorCopy->getAlpha(), 9);
    EXPECT_EQ(colorCopy->getColor(), cc::Color3B(1, 2, 3));

    auto* scale = frame<ScaleFrame>(4);
    scale->setScaleX(2);
    scale->setScaleY(3);
    auto* scaleCopy = dynamic_cast<ScaleFrame*>(scale->clone());
    ASSERT_NE(scaleCopy, nullptr);
    EXPECT_EQ(scaleCopy->getScaleX(), 2.0f);
    EXPECT_EQ(scaleCopy->getScaleY(), 3.0f);

    auto* inner = frame<InnerActionFrame>(1);
    inner->setInnerActionType(1);
    inner->setStartFrameIndex(6);
    auto* innerCopy = dynamic_cast<InnerActionFrame*>(inner->clone());
    ASSERT_NE(innerCopy, nullptr);
    EXPECT_EQ(innerCopy->getInnerActionType(), 1);
    EXPECT_EQ(innerCopy->getStartFrameIndex(), 6);

    auto* skew = frame<RotationSkewFrame>(2);
    skew->setSkewX(4);
    skew->setSkewY(5);
    auto* skewCopy = dynamic_cast<RotationSkewFrame*>(skew->clone());
    ASSERT_NE(skewCopy, nullptr);
    EXPECT_EQ(skewCopy->getSkewX(), 4.0f);
    EXPECT_EQ(skewCopy->getSkewY(), 5.0f);
}

TEST_F(TlFrameTest, ANeighbourOfAnotherClassGivesNoTween)
{
    // A script may mix classes in one timeline; the odd neighbour must not
    // be read as this keyframe's class.
    cc::Node* node = keep(cc::Node::create());
    auto* p = positionAt(0, 3, 4);
    auto* other = frame<ZOrderFrame>(10);
    p->setNode(node);
    p->onEnter(other, 0);
    // Entry has already put the node at (3, 4). Moving it away afterwards makes any write by apply
    // visible.
    node->setPosition(50, 50);
    p->apply(0.5f);
    EXPECT_EQ(node->getPosition(), cc::Vec2(50, 50));
}

TEST_F(TlFrameTest, TextureKeyframesShowAFrameOrAFileOnSpritesOnly)
{
    // Textures need a live renderer. The fixture is local to the body, so it is gone before
    // TearDown runs, and whatever holds a texture has to be freed within the body.
    auto fx = std::make_unique<corvid::test::RenderFixture>();
    ASSERT_TRUE(fx->ctx.ok());
    cc::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(corvid::test::fixture("sprites/sheet0.plist"));
    cc::SpriteFrame* sheetFrame = cc::SpriteFrameCache::getInstance()->getSpriteFrameByName("a.png");
    ASSERT_NE(sheetFrame, nullptr);

    cc::Sprite* sprite = keep(cc::Sprite::create());
    auto* byFrame = frame<TextureFrame>(0);
    byFrame->setTextureName("a.png");
    byFrame->setNode(sprite);
    byFrame->onEnter(byFrame, 0);
    EXPECT_TRUE(sprite->getTextureRect().equals(sheetFrame->getRect()));

    auto* byFile = frame<TextureFrame>(1);
    byFile->setTextureName(corvid::test::fixture("sprites/sheet0.png"));
    byFile->setNode(sprite);
    // The name is a file path here rather than the name of a cached sprite frame, so the sprite
    // shows the whole picture and its rectangle has the size of the texture.
    byFile->onEnter(byFile, 1);
    ASSERT_NE(sprite->getTexture(), nullptr);
    EXPECT_TRUE(sprite->getTextureRect().size.equals(sprite->getTexture()->getContentSize()));

    // A plain node is no sprite: nothing happens.
    cc::Node* node = keep(cc::Node::create());
    // The keyframe that worked on the sprite is bound to a plain node. It keeps that node and does
    // not fail on entry.
    byFrame->setNode(node);
    byFrame->onEnter(byFrame, 0);
    EXPECT_EQ(byFrame->getNode(), node);

    cc::SpriteFrameCache::getInstance()->removeSpriteFrames();
    // The same steps as in TearDown, done early while the renderer still exists. The list has to
    // be cleared after the releases, or TearDown would release the same objects a second time.
    for (cc::Ref* r : kept)
        r->release();
    kept.clear();
    drain();
    // The director goes last, after the nodes and the drained pool, and still before the renderer
    // fixture is destroyed at the end of the body.
    cc::Director::destroyInstance();
}
