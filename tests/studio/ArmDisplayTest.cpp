// The armature over real bone displays (the team's sprite sheet): content
// size and anchor from the displays' bounding box, the hit test's choice
// among overlapping bones, colour and opacity reaching the skins through
// the bones' tween colour, keyframes hiding and showing displays, and a
// child armature taking its speed and place from its host bone and
// outliving it.

#include "studio/ArmTestSupport.h"

#include "studio/Skin.h"

#include <algorithm>

using namespace corvid::test;

namespace {

class ArmDisplayTest : public ArmTest {
protected:
    void SetUp() override
    {
        ArmTest::SetUp();
        // The team's armature file brings the sheet and the sub-texture
        // pivots: "hero-body" 16 x 24 at (0.5, 0.25), "hero-arm" 12 x 6 at
        // (0, 0).
        manager()->addArmatureFileInfo(fixture("studio/armature/hero.ExportJson"));
    }

    // Bones "under" (z 0, hero-body) and "over" (z 1, hero-arm) at the
    // origin, shown by a looping movement; "under"'s keyframes carry the
    // colour (a 128, r 255, g 100, b 0).
    ccs::Armature* pair()
    {
        ccs::ArmatureData* data = registerArmature("pair", {{"under", ""}, {"over", ""}});
        const char* frames[2] = {"hero-body.png", "hero-arm.png"};
        int z = 0;
        for (const char* name : {"under", "over"}) {
            ccs::BoneData* bone = data->getBoneData(name);
            bone->zOrder = z;
            ccs::SpriteDisplayData* display = ccs::SpriteDisplayData::create();
            display->displayName = frames[z++];
            bone->addDisplayData(display);
        }
        ccs::FrameData* coloured = frame(0);
        coloured->useColor = true;
        coloured->a = 128;
        coloured->g = 100;
        coloured->b = 0;
        movement("pair", "stand", 10, true, 0, {"under"}, {coloured, frame(9)});
        ccs::MovementData* stand = manager()->getAnimationData("pair")->getMovement("stand");
        ccs::MovementBoneData* over = ccs::MovementBoneData::create();
        over->name = "over";
        over->addFrameData(frame(0));
        over->addFrameData(frame(9));
        stand->addMovementBoneData(over);
        return keep(ccs::Armature::create("pair"));
    }
};

TEST_F(ArmDisplayTest, SpriteDisplaysPlaceAndHitTheArmature)
{
    ccs::Armature* armature = pair();
    ASSERT_TRUE(armature);
    ccs::Bone* under = armature->getBone("under");
    ccs::Bone* over = armature->getBone("over");
    ASSERT_EQ(under->getDisplayRenderNodeType(), ccs::DISPLAY_SPRITE);
    ASSERT_EQ(over->getDisplayRenderNodeType(), ccs::DISPLAY_SPRITE);

    // Boxes (-8, -6, 16, 24) and (0, 0, 12, 6): their union sets the size,
    // and the anchor falls on the armature's origin.
    EXPECT_FLOAT_EQ(armature->getContentSize().width, 20.0f);
    EXPECT_FLOAT_EQ(armature->getContentSize().height, 24.0f);
    EXPECT_FLOAT_EQ(armature->getAnchorPoint().x, 0.4f);
    EXPECT_FLOAT_EQ(armature->getAnchorPoint().y, 0.25f);
    EXPECT_FLOAT_EQ(armature->getOffsetPoints().x, 8.0f);
    EXPECT_FLOAT_EQ(armature->getAnchorPointInPoints().x, 8.0f);
    armature->setPosition(30, 40);
    const cc::Rect box = armature->getBoundingBox();
    EXPECT_FLOAT_EQ(box.origin.x, 22.0f);
    EXPECT_FLOAT_EQ(box.origin.y, 34.0f);
    EXPECT_FLOAT_EQ(box.size.width, 20.0f);

    // Where both show, the one drawn last (higher z-order) is hit.
    armature->sortAllChildren();
    EXPECT_EQ(armature->getBoneAtPoint(31, 41), over);
    EXPECT_EQ(armature->getBoneAtPoint(25, 50), under);
    EXPECT_EQ(armature->getBoneAtPoint(43.5f, 41), nullptr);
    under->setLocalZOrder(5);
    armature->sortAllChildren();
    EXPECT_EQ(armature->getBoneAtPoint(31, 41), under);

    // A child that is not a bone is drawn last and skipped.
    cc::Node* extra = cc::Node::create();
    extra->setContentSize(cc::Size(100, 100));
    armature->addChild(extra, 10);
    armature->sortAllChildren();
    EXPECT_EQ(armature->getBoneAtPoint(31, 41), under);
}

TEST_F(ArmDisplayTest, ColourReachesTheSkinsThroughTheTween)
{
    ccs::Armature* armature = pair();
    ASSERT_TRUE(armature);
    armature->getAnimation()->play("stand", 0);
    armature->setColor(cc::Color3B(200, 100, 50));
    armature->setOpacity(200);

    cc::Node* under = armature->getBone("under")->getDisplayRenderNode();
    cc::Node* over = armature->getBone("over")->getDisplayRenderNode();
    ASSERT_TRUE(under && over);
    // The armature's colour times the tween colour, per channel.
    EXPECT_EQ(under->getColor(), cc::Color3B(200, 39, 0));
    EXPECT_EQ(under->getOpacity(), 100);
    EXPECT_EQ(over->getColor(), cc::Color3B(200, 100, 50));
    EXPECT_EQ(over->getOpacity(), 200);

    // A bone's own colour is overridden by the armature's.
    armature->getBone("over")->setColor(cc::Color3B(0, 0, 0));
    armature->setColor(cc::Color3B(255, 255, 255));
    EXPECT_EQ(over->getColor(), cc::Color3B(255, 255, 255));
}

TEST_F(ArmDisplayTest, KeyframesShowAndHideDisplays)
{
    ccs::Armature* armature = pair();
    ASSERT_TRUE(armature);
    // "blink" (passes of 9 frames): the upper bone's display goes at frame
    // 5 and comes back at 8.
    ccs::FrameData* gone = frame(5);
    gone->displayIndex = -1;
    movement("pair", "blink", 10, true, 0, {"over"}, {frame(0), gone, frame(8), frame(9)})->durationTween = 9;
    ccs::Bone* over = armature->getBone("over");
    ccs::ArmatureAnimation* animation = armature->getAnimation();
    animation->play("blink", 0);
    // The bone the movement leaves out is hidden.
    EXPECT_EQ(armature->getBone("under")->getDisplayRenderNode(), nullptr);

    auto shownAfter = [&](int frames) {
        for (int i = 0; i < frames; ++i)
            armature->update(1.0f / 60);
        return over->getDisplayRenderNode() != nullptr;
    };
    EXPECT_TRUE(shownAfter(4));  // frame 4
    EXPECT_FALSE(shownAfter(1)); // frame 5
    EXPECT_EQ(over->getDisplayRenderNodeType(), ccs::DISPLAY_NONE);
    EXPECT_TRUE(shownAfter(3)); // frame 8

    // A forced display stays through the keyframes.
    over->changeDisplayWithIndex(0, true);
    EXPECT_TRUE(shownAfter(8)); // through frame 5 of the next pass
}

TEST_F(ArmDisplayTest, ChildArmatureFollowsItsHostBone)
{
    ccs::Armature* hero = keep(ccs::Armature::create("hero"));
    ASSERT_TRUE(hero);
    ccs::ArmatureAnimation* animation = hero->getAnimation();
    // "wave" (movement scale 0.5) shows the arm's second display, the
    // armature "weapon".
    animation->play("wave", 0);
    ccs::Bone* arm = hero->getBone("arm");
    ccs::Armature* weapon = arm->getChildArmature();
    ASSERT_TRUE(weapon);
    EXPECT_EQ(arm->getDisplayRenderNode(), weapon);
    EXPECT_EQ(weapon->getParentBone(), arm);
    EXPECT_FLOAT_EQ(animation->getProcessScale(), 0.5f);
    EXPECT_FLOAT_EQ(weapon->getAnimation()->getSpeedScale(), 0.5f);

    animation->setSpeedScale(2);
    EXPECT_FLOAT_EQ(animation->getProcessScale(), 1.0f);
    EXPECT_FLOAT_EQ(arm->getTween()->getProcessScale(), 1.0f);
    EXPECT_FLOAT_EQ(weapon->getAnimation()->getSpeedScale(), 1.0f);

    // The weapon's bone follows the arm: its transform is composed with the
    // arm's as the hero updates.
    for (int i = 0; i < 5; ++i)
        hero->update(1.0f / 60);
    ccs::Bone* blade = weapon->getBone("blade");
    ASSERT_TRUE(blade);
    const cc::Mat4 armWorld = arm->getNodeToArmatureTransform();
    const cc::Mat4 bladeWorld = blade->getNodeToArmatureTransform();
    // The blade's bind pose and keyframes are at the origin: it stands
    // where the arm stands.
    EXPECT_NEAR(bladeWorld.m[12], armWorld.m[12], 1e-3f);
    EXPECT_NEAR(bladeWorld.m[13], armWorld.m[13], 1e-3f);
    EXPECT_NEAR(blade->getWorldInfo()->x, arm->getWorldInfo()->x, 1e-3f);
    EXPECT_NEAR(blade->getWorldInfo()->y, arm->getWorldInfo()->y, 1e-3f);

    // The weapon kept elsewhere outlives the hero: it loses its host bone
    // and stands alone.
    keep(weapon);
    for (cc::Ref* r : kept)
        if (r == hero)
            r->release();
    kept.erase(std::find(kept.begin(), kept.end(), static_cast<cc::Ref*>(hero)));
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(weapon->getParentBone(), nullptr);
    blade->setTransformDirty(true);
    weapon->update(1.0f / 60);
    EXPECT_NEAR(blade->getNodeToArmatureTransform().m[12], 0.0f, 1e-3f);
}

} // namespace
