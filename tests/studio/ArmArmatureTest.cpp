// The armature node: building from the data manager (missing data, broken
// parent links, deep trees), the bone tree operations and the cycles they
// refuse, removing bones while a movement plays, the data kept alive when
// its file is unloaded, and hit tests among children that are not bones.

#include "studio/ArmTestSupport.h"

#include <algorithm>

using namespace corvid::test;

namespace {

// Tells when it is destroyed.
class ArmDataProbe : public ccs::ArmatureData {
public:
    ~ArmDataProbe() override
    {
        if (destroyed)
            *destroyed = true;
    }
    bool* destroyed = nullptr;
};

int armDepth(const ccs::Bone* bone)
{
    int depth = 0;
    for (const ccs::Bone* b = bone->getParentBone(); b; b = b->getParentBone())
        ++depth;
    return depth;
}

using ArmArmatureTest = ArmTest;

TEST_F(ArmArmatureTest, CreationFollowsWhatTheManagerHolds)
{
    {
        LogCapture log;
        EXPECT_EQ(ccs::Armature::create("nobody"), nullptr);
        EXPECT_TRUE(log.contains("nobody"));
    }

    // Armature data without animation data: an armature in its bind pose
    // with an empty animation, whose play is refused.
    ccs::ArmatureData* data = registerArmature("still", {{"body", ""}, {"head", "body"}}, false);
    data->getBoneData("head")->y = 12;
    ccs::Armature* still = keep(ccs::Armature::create("still"));
    ASSERT_TRUE(still);
    ASSERT_TRUE(still->getAnimation()->getAnimationData());
    EXPECT_EQ(still->getAnimation()->getMovementCount(), 0);
    EXPECT_EQ(still->getBone("head")->getParentBone(), still->getBone("body"));
    EXPECT_FLOAT_EQ(still->getBone("head")->getNodeToArmatureTransform().m[13], 12.0f);
    {
        LogCapture log;
        still->getAnimation()->play("walk");
        EXPECT_TRUE(log.contains("walk"));
        EXPECT_TRUE(still->getAnimation()->isComplete());
    }

    // Animation data without movements: bones stay hidden in the bind pose.
    registerArmature("idle", {{"body", ""}});
    ccs::Armature* idle = keep(ccs::Armature::create("idle"));
    ASSERT_TRUE(idle);
    EXPECT_EQ(idle->getBone("body")->getDisplayManager()->getCurrentDisplayIndex(), -1);

    // No name: an empty armature registered as "new_armature".
    ccs::Armature* empty = keep(ccs::Armature::create());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->getName(), "new_armature");
    EXPECT_TRUE(empty->getBoneDic().empty());
    EXPECT_TRUE(manager()->getArmatureData("new_armature"));
    EXPECT_TRUE(manager()->getAnimationData("new_armature"));
}

TEST_F(ArmArmatureTest, BrokenParentLinksMakeTopBones)
{
    LogCapture log;
    // a and b name each other, c names itself, d names a bone the file
    // lacks, e sits under d.
    registerArmature("broken", {{"a", "b"}, {"b", "a"}, {"c", "c"}, {"d", "ghost"}, {"e", "d"}});
    ccs::Armature* armature = keep(ccs::Armature::create("broken"));
    ASSERT_TRUE(armature);
    EXPECT_EQ(armature->getBoneDic().size(), 5);
    EXPECT_EQ(armature->getBone("ghost"), nullptr);

    ccs::Bone* a = armature->getBone("a");
    ccs::Bone* b = armature->getBone("b");
    const auto& top = armature->getTopBoneList();
    // One of the pair carries the other.
    EXPECT_TRUE((a->getParentBone() == b && top.contains(b) && !top.contains(a)) ||
                (b->getParentBone() == a && top.contains(a) && !top.contains(b)));
    EXPECT_TRUE(top.contains(armature->getBone("c")));
    EXPECT_EQ(armature->getBone("c")->getParentBone(), nullptr);
    EXPECT_TRUE(top.contains(armature->getBone("d")));
    EXPECT_EQ(armature->getBone("e")->getParentBone(), armature->getBone("d"));
    EXPECT_EQ(top.size(), 3);
    EXPECT_TRUE(log.contains("ghost"));

    armature->update(1.0f / 60); // ends: the bone tree has no cycle
}

TEST_F(ArmArmatureTest, DeepBoneChainsAreCut)
{
    ccs::ArmatureData* data = ccs::ArmatureData::create();
    data->name = "deep";
    const int count = 3000;
    for (int i = 0; i < count; ++i)
        bone(data, "b" + std::to_string(i), i ? "b" + std::to_string(i - 1) : "");
    manager()->addArmatureData("deep", data);

    LogCapture log;
    ccs::Armature* armature = keep(ccs::Armature::create("deep"));
    ASSERT_TRUE(armature);
    EXPECT_EQ(armature->getBoneDic().size(), count);
    int deepest = 0;
    for (const auto& entry : armature->getBoneDic())
        deepest = std::max(deepest, armDepth(entry.second));
    EXPECT_LE(deepest, ccs::Armature::kMaxBoneDepth);
    EXPECT_GT(armature->getTopBoneList().size(), 1);
    EXPECT_TRUE(log.contains("deeper"));
    armature->update(0);
}

TEST_F(ArmArmatureTest, BoneTreeRefusesCycles)
{
    registerArmature("tree", {{"root", ""}, {"arm", "root"}, {"hand", "arm"}, {"leg", "root"}});
    ccs::Armature* armature = keep(ccs::Armature::create("tree"));
    ASSERT_TRUE(armature);
    ccs::Bone* root = armature->getBone("root");
    ccs::Bone* arm = armature->getBone("arm");
    ccs::Bone* hand = armature->getBone("hand");
    ccs::Bone* leg = armature->getBone("leg");

    {
        LogCapture log;
        hand->addChildBone(hand);
        hand->addChildBone(root);
        armature->changeBoneParent(arm, "hand");
        armature->changeBoneParent(root, "root");
        EXPECT_EQ(log.lines().size(), 4u);
    }
    EXPECT_EQ(hand->getParentBone(), arm);
    EXPECT_EQ(arm->getParentBone(), root);
    EXPECT_EQ(root->getParentBone(), nullptr);
    EXPECT_TRUE(hand->getChildren().empty());

    // A real move: the leg goes under the hand, out of the root's list.
    armature->changeBoneParent(leg, "hand");
    EXPECT_EQ(leg->getParentBone(), hand);
    EXPECT_FALSE(root->getChildren().contains(leg));
    EXPECT_TRUE(hand->getChildren().contains(leg));

    // An unknown parent makes a top bone, listed once.
    armature->changeBoneParent(root, "nowhere");
    EXPECT_EQ(armature->getTopBoneList().size(), 1);

    // No parent name: in no list, so updates no longer reach the bone.
    armature->changeBoneParent(leg, "");
    EXPECT_EQ(leg->getParentBone(), nullptr);
    EXPECT_FALSE(armature->getTopBoneList().contains(leg));
    armature->update(0);
    leg->setPosition(7, 0);
    leg->setTransformDirty(true);
    armature->update(0);
    EXPECT_FLOAT_EQ(leg->getNodeToArmatureTransform().m[12], 0.0f);
    hand->setPosition(7, 0);
    hand->setTransformDirty(true);
    armature->update(0);
    EXPECT_FLOAT_EQ(hand->getNodeToArmatureTransform().m[12], 7.0f);
}

TEST_F(ArmArmatureTest, RemovingBonesWhileAMovementPlays)
{
    registerArmature("limbs", {{"root", ""}, {"arm", "root"}, {"hand", "arm"}, {"leg", "root"}, {"foot", "leg"},
                               {"toe", "foot"}, {"heel", "foot"}});
    movement("limbs", "wave", 20, true, 0, {"root", "arm", "hand", "leg", "foot", "toe", "heel"},
             {frame(0, 0, 0), frame(10, 5, 5), frame(20, 0, 0)});
    ccs::Armature* armature = keep(ccs::Armature::create("limbs"));
    ASSERT_TRUE(armature);
    ccs::ArmatureAnimation* animation = armature->getAnimation();
    animation->play("wave");
    armature->update(1.0f / 60);
    auto clearPool = [] { cc::PoolManager::getInstance()->getCurrentPool()->clear(); };

    // The removed bone's tween is no longer stepped: it writes into the
    // bone's data.
    ccs::Bone* heel = armature->getBone("heel");
    ccs::Tween* heelTween = heel->getTween();
    armature->removeBone(heel, false);
    clearPool();
    EXPECT_FALSE(animation->getTweenList().contains(heelTween));
    armature->update(1.0f / 60);

    // Without recursion the arm's child stays with the armature, without a
    // parent bone once the arm is gone.
    ccs::Bone* hand = armature->getBone("hand");
    armature->removeBone(armature->getBone("arm"), false);
    clearPool();
    EXPECT_EQ(armature->getBone("arm"), nullptr);
    EXPECT_EQ(hand->getParentBone(), nullptr);
    EXPECT_EQ(hand->getParent(), armature);
    armature->update(1.0f / 60);

    // With recursion the whole branch leaves the bone tree, down to the toe.
    ccs::Bone* foot = armature->getBone("foot");
    ccs::Bone* toe = armature->getBone("toe");
    armature->removeBone(armature->getBone("leg"), true);
    clearPool();
    EXPECT_EQ(foot->getParentBone(), nullptr);
    EXPECT_EQ(toe->getParentBone(), nullptr);
    EXPECT_TRUE(foot->getChildren().empty());
    armature->update(1.0f / 60);
}

TEST_F(ArmArmatureTest, ArmatureKeepsItsDataWhenTheFileIsUnloaded)
{
    bool destroyed = false;
    auto* data = new ArmDataProbe();
    data->destroyed = &destroyed;
    data->name = "kept";
    bone(data, "body", "");
    manager()->addArmatureData("kept", data);
    data->release();
    ccs::AnimationData* animation = ccs::AnimationData::create();
    animation->name = "kept";
    manager()->addAnimationData("kept", animation);
    movement("kept", "bob", 10, true, 0, {"body"}, {frame(0, 0, 0), frame(10, 0, 8)});

    ccs::Armature* armature = keep(ccs::Armature::create("kept"));
    ASSERT_TRUE(armature);
    manager()->removeArmatureData("kept");
    manager()->removeAnimationData("kept");
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(armature->getArmatureData(), data);

    armature->getAnimation()->play("bob");
    for (int i = 0; i < 5; ++i)
        armature->update(1.0f / 60);
    EXPECT_GT(armature->getBone("body")->getTweenData()->y, 0.0f);

    for (cc::Ref* r : kept)
        r->release();
    kept.clear();
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_TRUE(destroyed);
}

TEST_F(ArmArmatureTest, BonesKeptElsewhereOutliveTheirArmature)
{
    registerArmature("short", {{"body", ""}});
    movement("short", "bob", 10, true, 0, {"body"}, {frame(0, 0, 0, "up"), frame(10, 0, 8)});
    ccs::Armature* armature = ccs::Armature::create("short");
    ASSERT_TRUE(armature);
    ccs::Bone* body = keep(armature->getBone("body"));
    armature->getAnimation()->play("bob");
    cc::PoolManager::getInstance()->getCurrentPool()->clear();

    EXPECT_EQ(body->getArmature(), nullptr);
    EXPECT_EQ(body->getTween()->getAnimation(), nullptr);
    EXPECT_FLOAT_EQ(body->getNodeToWorldTransform().m[13], body->getNodeToArmatureTransform().m[13]);
}

TEST_F(ArmArmatureTest, HitTestSkipsChildrenThatAreNotBones)
{
    registerArmature("hit", {{"body", ""}});
    ccs::Armature* armature = keep(ccs::Armature::create("hit"));
    ASSERT_TRUE(armature);
    armature->addChild(cc::Node::create(), 100);
    armature->sortAllChildren();
    EXPECT_EQ(armature->getBoneAtPoint(0, 0), nullptr);
}

} // namespace
