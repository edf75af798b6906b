// Bones: a bone node's own position, scale and rotation applied in its
// parent bone's space, a child armature's bones composed with their host
// bone, and what keyframes set besides the pose (z-order by data version,
// blend function).

#include "studio/ArmTestSupport.h"

#include <cmath>

using namespace corvid::test;

namespace {

constexpr float kArmHalfPi = 1.5707964f;

class ArmBoneTest : public ArmTest {
protected:
    // "host": bone "h" at (5, 5) turned by a quarter turn clockwise (skew x
    // pi/2, skew y -pi/2), bone "k" 10 along it.
    ccs::Armature* host()
    {
        ccs::ArmatureData* data = registerArmature("host", {{"h", ""}, {"k", "h"}});
        ccs::BoneData* h = data->getBoneData("h");
        h->x = 5;
        h->y = 5;
        h->skewX = kArmHalfPi;
        h->skewY = -kArmHalfPi;
        data->getBoneData("k")->x = 10;
        return keep(ccs::Armature::create("host"));
    }
};

TEST_F(ArmBoneTest, NodeTransformAppliesInTheParentBoneSpace)
{
    ccs::Armature* armature = host();
    ASSERT_TRUE(armature);
    ccs::Bone* k = armature->getBone("k");
    // The parent's quarter turn carries (10, 0) to (0, -10).
    cc::Mat4 m = k->getNodeToArmatureTransform();
    EXPECT_NEAR(m.m[12], 5.0f, 1e-4f);
    EXPECT_NEAR(m.m[13], -5.0f, 1e-4f);

    k->setPosition(10, 0);
    k->setScaleX(2);
    k->setRotationSkewX(30);
    k->setRotationSkewY(30);
    k->setTransformDirty(true);
    armature->update(0);
    m = k->getNodeToArmatureTransform();
    EXPECT_NEAR(m.m[12], 5.0f, 1e-4f);
    EXPECT_NEAR(m.m[13], -15.0f, 1e-4f);
    // Turned by the parent's quarter turn and its own 30 degrees (a
    // rotation: skew x 30 degrees, skew y -30 degrees), scaled 2 along x.
    const float turn = kArmHalfPi + 30 * 0.017453292f;
    EXPECT_NEAR(m.m[0], 2 * std::cos(turn), 1e-4f);
    EXPECT_NEAR(m.m[1], -2 * std::sin(turn), 1e-4f);
    EXPECT_NEAR(m.m[4], std::sin(turn), 1e-4f);
    EXPECT_NEAR(m.m[5], std::cos(turn), 1e-4f);
}

TEST_F(ArmBoneTest, ChildArmatureBonesFollowTheirHostBone)
{
    ccs::Armature* armature = host();
    ASSERT_TRUE(armature);
    ccs::ArmatureData* data = registerArmature("child", {{"c", ""}});
    data->getBoneData("c")->x = 10;
    ccs::Bone* h = armature->getBone("h");
    ccs::Armature* child = keep(ccs::Armature::create("child", h));
    ASSERT_TRUE(child);
    ccs::Bone* c = child->getBone("c");

    // (10, 0) through the host bone: (5, -5); then the child armature's own
    // node transform after the bone's (its position (1, 2) taken through
    // the bone's turn).
    child->setPosition(1, 2);
    h->setTransformDirty(true);
    child->update(0);
    cc::Mat4 m = c->getNodeToArmatureTransform();
    EXPECT_NEAR(m.m[12], 7.0f, 1e-4f);
    EXPECT_NEAR(m.m[13], -6.0f, 1e-4f);

    // The host bone moving moves the child's bones, whose own tween did not
    // change.
    h->setPosition(0, 3);
    h->setTransformDirty(true);
    armature->update(0);
    h->setTransformDirty(true); // as while the host bone refreshes its display
    child->update(0);
    m = c->getNodeToArmatureTransform();
    EXPECT_NEAR(m.m[12], 7.0f, 1e-4f);
    EXPECT_NEAR(m.m[13], -3.0f, 1e-4f);

    // Detached from its host, the child armature's bones stand alone.
    child->setParentBone(nullptr);
    c->setTransformDirty(true);
    child->update(0);
    m = c->getNodeToArmatureTransform();
    EXPECT_NEAR(m.m[12], 10.0f, 1e-4f);
    EXPECT_NEAR(m.m[13], 0.0f, 1e-4f);
}

TEST_F(ArmBoneTest, KeyframesSetZOrderAndBlendFunction)
{
    struct Case {
        float dataVersion;
        int zOrder; // keyframe 3 on bone data 2
    };
    for (const Case& c : {Case{1.2f, 5}, Case{0.2f, 3}}) {
        SCOPED_TRACE(c.dataVersion);
        const std::string name = "z" + std::to_string(c.zOrder);
        registerArmature(name, {{"top", ""}, {"under", ""}}, true, c.dataVersion);
        manager()->getArmatureData(name)->getBoneData("top")->zOrder = 2;
        ccs::FrameData* key = frame(0);
        key->zOrder = 3;
        key->blendFunc = {770, 1};
        movement(name, "show", 10, true, 0, {"top"}, {key, frame(9)});
        ccs::Armature* armature = keep(ccs::Armature::create(name));
        ASSERT_TRUE(armature);
        ccs::Bone* top = armature->getBone("top");
        top->setBlendDirty(false);

        armature->getAnimation()->play("show", 0);
        EXPECT_EQ(top->getLocalZOrder(), c.zOrder);
        EXPECT_EQ(top->getBlendFunc().src, 770u);
        EXPECT_EQ(top->getBlendFunc().dst, 1u);
        EXPECT_TRUE(top->isBlendDirty());
        top->setBlendDirty(false);
        top->setBlendFunc({770, 1});
        EXPECT_FALSE(top->isBlendDirty());

        // The bone the movement does not move is hidden and keeps its
        // place.
        EXPECT_EQ(armature->getBone("under")->getDisplayRenderNodeType(), ccs::DISPLAY_NONE);
        armature->sortAllChildren();
        EXPECT_EQ(armature->getChildren().back(), top);
    }
}

} // namespace
