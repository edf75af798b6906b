// Playing clips on a skinned sprite: clip time mapping, speed, targets that
// cannot be animated, and the cross-fade between two actions step by step.

#include "3d/Animate3D.h"
#include "3d/Animation3D.h"
#include "3d/Skeleton3D.h"
#include "3d/Sprite3D.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "support/GLTestContext.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace cc;
using corvid::test::fixture;

namespace {

class Model3DAnimateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.ok());
        sprite = Sprite3D::create(fixture("3d/strip_v05.c3b"));
        ASSERT_NE(sprite, nullptr);
        ASSERT_NE(sprite->getSkeleton(), nullptr);
        sprite->retain();
        take1 = Animation3D::create(fixture("3d/strip_v05.c3b"), "take1");
        take2 = Animation3D::create(fixture("3d/strip_v05.c3b"), "take2");
        ASSERT_NE(take1, nullptr);
        ASSERT_NE(take2, nullptr);
        tip = sprite->getSkeleton()->getBoneByName("tip");
    }
    void TearDown() override
    {
        if (sprite)
            sprite->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
        Director::destroyInstance();
    }

    // The translation the tip bone received from the action in this frame.
    Vec3 tipTranslation(void* tag) const
    {
        for (const auto& c : tip->getContributions())
            if (c.tag == tag)
                return c.translation;
        ADD_FAILURE() << "no contribution";
        return Vec3();
    }
    Vec3 curveAt(Animation3D* clip, float time) const
    {
        float v[3];
        clip->getBoneCurveByName("tip")->translateCurve->evaluate(time, v, AnimationCurveBase::EvaluateType::LINEAR);
        return Vec3(v[0], v[1], v[2]);
    }

    corvid::test::GLTestContext gl{8, 8};
    Sprite3D* sprite = nullptr;
    Animation3D* take1 = nullptr;
    Animation3D* take2 = nullptr;
    Bone3D* tip = nullptr;
};

} // namespace

TEST_F(Model3DAnimateTest, ClipTimeMapping)
{
    // take1 lasts 2 s: from 1 s for (at most) 5 s plays its second half in 1 s.
    Animate3D* part = Animate3D::create(take1, 1, 5);
    ASSERT_NE(part, nullptr);
    EXPECT_FLOAT_EQ(part->getDuration(), 1.0f);
    part->startWithTarget(sprite);
    part->update(0.0f);
    EXPECT_EQ(tipTranslation(part), curveAt(take1, 0.5f));
    tip->clearBoneContribution();
    part->update(0.5f);
    EXPECT_EQ(tipTranslation(part), curveAt(take1, 0.75f));
    part->stop();
    tip->clearBoneContribution();

    // Frames 10 to 40 at 30 a second: one second from 1/3 s, i.e. clip fractions 1/6 .. 2/3.
    Animate3D* frames = Animate3D::createWithFrames(take1, 10, 40);
    ASSERT_NE(frames, nullptr);
    EXPECT_FLOAT_EQ(frames->getDuration(), 1.0f);
    frames->startWithTarget(sprite);
    frames->update(1.0f);
    const Vec3 end = tipTranslation(frames);
    const Vec3 expected = curveAt(take1, 2.0f / 3.0f);
    EXPECT_NEAR(end.x, expected.x, 1e-6f);
    EXPECT_NEAR(end.y, expected.y, 1e-6f);
    frames->stop();
    tip->clearBoneContribution();

    // Backwards at double rate: the clip runs from its end, and the clock twice as fast.
    Animate3D* back = Animate3D::create(take1);
    back->setSpeed(-2);
    EXPECT_EQ(back->getSpeed(), -2.0f);
    back->setWeight(-0.5f);
    EXPECT_EQ(back->getWeight(), 0.5f);
    back->startWithTarget(sprite);
    back->step(0.0f);          // the first step only starts the clock
    back->step(0.25f);         // 0.5 s of action time = 1/4 of the action
    EXPECT_EQ(tipTranslation(back), curveAt(take1, 0.75f));
    Animate3D* reversed = back->reverse();
    EXPECT_EQ(reversed->getSpeed(), 2.0f);
    back->stop();
}

TEST_F(Model3DAnimateTest, RefusedFactoriesAndTargets)
{
    corvid::test::TempDir dir;
    corvid::test::writeFile(dir.file("zero.c3t"),
                            R"({"version":"0.5","animations":[{"id":"z","length":0,"bones":[]}]})");
    Animation3D* zero = Animation3D::create(dir.file("zero.c3t"));
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(Animate3D::create(zero), nullptr);
    EXPECT_EQ(Animate3D::create(nullptr), nullptr);
    EXPECT_EQ(Animate3D::create(take1, 2.5f, 1), nullptr); // starts past the clip
    EXPECT_EQ(Animate3D::create(take1, 2.0f, 1), nullptr);
    EXPECT_EQ(Animate3D::create(take1, -1.0f, 1), nullptr);
    EXPECT_EQ(Animate3D::create(take1, 0.5f, 0), nullptr);
    EXPECT_EQ(Animate3D::createWithFrames(take1, 0, 10, 0.0f), nullptr);
    EXPECT_EQ(Animate3D::createWithFrames(take1, 10, 10), nullptr);

    // A plain node, or a sprite without a skeleton, is timed but not animated.
    Node* node = Node::create();
    Animate3D* action = Animate3D::create(take1);
    action->startWithTarget(node);
    action->step(0.0f);
    action->step(0.5f);
    EXPECT_FALSE(action->isDone());
    action->stop();
    EXPECT_EQ(Animate3D::getRunningAnimate(nullptr), nullptr);
    Sprite3D* cube = Sprite3D::create(fixture("3d/cube_v05.c3b"));
    ASSERT_NE(cube, nullptr);
    action->startWithTarget(cube);
    action->update(0.5f);
    action->stop();
    EXPECT_EQ(Animate3D::getRunningAnimate(cube), nullptr);
    EXPECT_TRUE(tip->getContributions().empty());
}

TEST_F(Model3DAnimateTest, CrossFadeWeightsPerStep)
{
    Animate3D* first = Animate3D::create(take1); // 2 s
    Animate3D* second = Animate3D::create(take2); // 1 s
    first->startWithTarget(sprite);
    EXPECT_EQ(Animate3D::getRunningAnimate(sprite), first);
    // Starting the running action again does not fade it against itself.
    first->startWithTarget(sprite);
    EXPECT_EQ(first->getState(), Animate3D::Animate3DState::Running);
    EXPECT_EQ(Animate3D::getFadingOutAnimate(sprite), nullptr);

    second->startWithTarget(sprite);
    EXPECT_EQ(first->getState(), Animate3D::Animate3DState::FadeOut);
    EXPECT_EQ(second->getState(), Animate3D::Animate3DState::FadeIn);
    EXPECT_EQ(Animate3D::getRunningAnimate(sprite), first);
    EXPECT_EQ(Animate3D::getFadingInAnimate(sprite), second);
    EXPECT_EQ(Animate3D::getFadingOutAnimate(sprite), first);

    // Steps of 1/32 s. The first step starts the clocks, the second records
    // the first time, and from the third each step adds 1/32 s of fade.
    const float dt = 1.0f / 32.0f;
    const float fadeIn[] = {0, 0, dt / 0.1f, 2 * dt / 0.1f, 3 * dt / 0.1f, 1};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        first->step(i == 0 ? 0 : dt);
        second->step(i == 0 ? 0 : dt);
        EXPECT_FLOAT_EQ(second->getWeight(), fadeIn[i]);
        EXPECT_FLOAT_EQ(first->getWeight(), i < 5 ? 1 - fadeIn[i] : 0.0f);
        // Both contribute while fading, each with its weight.
        size_t contributions = tip->getContributions().size();
        EXPECT_EQ(contributions, size_t(fadeIn[i] > 0 ? 1 : 0) + size_t(i < 5 && fadeIn[i] < 1 ? 1 : 0));
        if (i < 5) {
            EXPECT_EQ(Animate3D::getRunningAnimate(sprite), first);
        }
        sprite->getSkeleton()->updateBoneMatrix();
    }
    EXPECT_EQ(second->getState(), Animate3D::Animate3DState::Running);
    EXPECT_EQ(Animate3D::getRunningAnimate(sprite), second);
    EXPECT_EQ(Animate3D::getFadingInAnimate(sprite), nullptr);
    EXPECT_EQ(Animate3D::getFadingOutAnimate(sprite), nullptr);
    first->step(dt);
    EXPECT_TRUE(tip->getContributions().empty()); // the faded-out action is silent
    first->stop();
    second->stop();
    EXPECT_EQ(Animate3D::getRunningAnimate(sprite), nullptr);
}

TEST_F(Model3DAnimateTest, StoppingAFadingActionLeavesNoEntry)
{
    Animate3D* first = Animate3D::create(take1);
    Animate3D* second = Animate3D::create(take2);
    first->retain();
    second->retain();
    first->startWithTarget(sprite);
    second->startWithTarget(sprite);
    first->step(0);
    second->step(0);
    // The fading-out action stops and dies before its successor has faded in.
    first->stop();
    EXPECT_EQ(Animate3D::getRunningAnimate(sprite), nullptr);
    EXPECT_EQ(Animate3D::getFadingOutAnimate(sprite), nullptr);
    first->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    for (int i = 0; i < 8; ++i)
        second->step(1.0f / 32.0f);
    EXPECT_EQ(Animate3D::getRunningAnimate(sprite), second);
    // A third action now fades against the second.
    Animate3D* third = Animate3D::create(take1);
    third->startWithTarget(sprite);
    EXPECT_EQ(Animate3D::getFadingOutAnimate(sprite), second);
    second->stop();
    third->stop();
    second->release();
    EXPECT_EQ(Animate3D::getFadingInAnimate(sprite), nullptr);
    EXPECT_EQ(Animate3D::getFadingOutAnimate(sprite), nullptr);
}
