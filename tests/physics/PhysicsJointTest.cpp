// Joints: what each kind holds, the values derived at construction, their
// accessors, joint lists of the bodies, and how joints leave a world or die
// with their bodies.
#include "PhysicsTestSupport.h"

#include <cmath>

using namespace cc;

namespace {

// Fixture for the joint tests: two circles of radius 5 rest in the world without gravity, 100
// apart on the x axis, so a body moves only by a velocity the test gives it or by a joint. The
// tests construct joints on this pair, which enters them in both bodies' lists at once, while the
// simulation feels a joint only after addJoint.
class PhysicsJointTest : public corvid::test::PhysicsSceneTest {
protected:
    void SetUp() override
    {
        // Must run first: the lines below already use the world.
        PhysicsSceneTest::SetUp();
        world->setGravity(Vec2::ZERO);
        a = addBody(PhysicsBody::createCircle(5), Vec2(0, 0));
        b = addBody(PhysicsBody::createCircle(5), Vec2(100, 0));
    }
    PhysicsBody* a = nullptr;
    PhysicsBody* b = nullptr;
};

TEST_F(PhysicsJointTest, ConstructionDerivesDistancesAndRestValues)
{
    // The anchors are offsets from each body's centre: a's lies at x = 0 + 10 and b's at 100 - 10,
    // so the derived maximum is 90 - 10 = 80.
    auto* limit = PhysicsJointLimit::construct(a, b, Vec2(10, 0), Vec2(-10, 0));
    ASSERT_NE(nullptr, limit);
    EXPECT_FLOAT_EQ(0, limit->getMin());
    EXPECT_FLOAT_EQ(80, limit->getMax());
    limit->setAnchr2(Vec2(-5, 1));
    EXPECT_EQ(Vec2(-5, 1), limit->getAnchr2());
    EXPECT_EQ(Vec2(10, 0), limit->getAnchr1());

    auto* spring = PhysicsJointSpring::construct(a, b, Vec2(10, 0), Vec2(-10, 0), 50, 1);
    EXPECT_FLOAT_EQ(80, spring->getRestLength());
    EXPECT_FLOAT_EQ(50, spring->getStiffness());
    EXPECT_FLOAT_EQ(1, spring->getDamping());

    auto* distance = PhysicsJointDistance::construct(a, b, Vec2::ZERO, Vec2::ZERO);
    EXPECT_FLOAT_EQ(100, distance->getDistance());

    // Turned only now, because the 80 expected above relies on b's anchor offset being unturned.
    // Rotation counts clockwise degrees but the joint's angle counts counter-clockwise radians, so
    // -30 gives a rest angle of +30 degrees, about 0.524.
    b->setRotation(-30); // 30 degrees counter-clockwise
    auto* rotary = PhysicsJointRotarySpring::construct(a, b, 10, 1);
    EXPECT_NEAR(30 * M_PI / 180, rotary->getRestAngle(), 1e-6);

    auto* gear = PhysicsJointGear::construct(a, b, 0.5f, 2);
    gear->setRatio(4);
    EXPECT_FLOAT_EQ(4, gear->getRatio());
    EXPECT_FLOAT_EQ(0.5f, gear->getPhase());

    auto* groove = PhysicsJointGroove::construct(a, b, Vec2(0, -10), Vec2(0, 10), Vec2::ZERO);
    groove->setGrooveB(Vec2(0, 20));
    EXPECT_EQ(Vec2(0, 20), groove->getGrooveB());
    auto* motor = PhysicsJointMotor::construct(a, b, 3);
    EXPECT_FLOAT_EQ(3, motor->getRate());
    auto* ratchet = PhysicsJointRatchet::construct(a, b, 0, 1);
    EXPECT_FLOAT_EQ(1, ratchet->getRatchet());

    // None of the eight joints was added to the world, so the lists are filled by construction
    // alone.
    EXPECT_EQ(8u, a->getJoints().size());
    EXPECT_EQ(8u, b->getJoints().size());
    for (PhysicsJoint* j : std::vector<PhysicsJoint*>{limit, spring, distance, rotary, gear, groove, motor, ratchet})
        PhysicsJoint::destroy(j);
    EXPECT_TRUE(a->getJoints().empty());
    EXPECT_TRUE(b->getJoints().empty());
}

TEST_F(PhysicsJointTest, ADistanceJointKeepsItsBodiesApart)
{
    world->addJoint(PhysicsJointDistance::construct(a, b, Vec2::ZERO, Vec2::ZERO));
    // Without the joint the gap would change: after one second a would be at (0, 50) and b at (70,
    // -40), about 114 apart.
    a->setVelocity(Vec2(0, 50));
    b->setVelocity(Vec2(-30, -40));
    for (int i = 0; i < 120; ++i)
        frame();
    EXPECT_NEAR(100, (a->getPosition() - b->getPosition()).length(), 1.0);
}

TEST_F(PhysicsJointTest, AFixedJointGathersItsNodesAndLimitsBothConstraints)
{
    Node* na = Node::create();
    Node* nb = Node::create();
    na->setPhysicsBody(PhysicsBody::createBox(Size(10, 10)));
    nb->setPhysicsBody(PhysicsBody::createBox(Size(10, 10)));
    scene->addChild(na);
    scene->addChild(nb);
    nb->setPosition(Vec2(50, 0));
    // Construction moves both nodes to the anchor, so nb jumps there from (50, 0) and the two
    // boxes coincide.
    auto* fixed = PhysicsJointFixed::construct(na->getPhysicsBody(), nb->getPhysicsBody(), Vec2(200, 200));
    ASSERT_NE(nullptr, fixed);
    EXPECT_EQ(Vec2(200, 200), na->getPosition());
    EXPECT_EQ(Vec2(200, 200), nb->getPosition());
    EXPECT_FALSE(fixed->isCollisionEnabled());
    fixed->setMaxForce(100);
    EXPECT_FLOAT_EQ(100, fixed->getMaxForce());
    world->addJoint(fixed);
    EXPECT_TRUE(fixed->isEnabled());
    // Overlapping, yet never pushed apart.
    for (int i = 0; i < 30; ++i)
        frame();
    EXPECT_NEAR(0, (na->getPosition() - nb->getPosition()).length(), 0.01);

    // The fixed joint needs nodes.
    EXPECT_EQ(nullptr, PhysicsJointFixed::construct(a, b, Vec2::ZERO));
}

TEST_F(PhysicsJointTest, JointsLeaveTheWorldAndDieWithTheirBodies)
{
    PhysicsBody* c = addBody(PhysicsBody::createCircle(5), Vec2(200, 0));
    // Pins take a world position, here the midpoint between the two bodies.
    PhysicsJoint* ab = PhysicsJointPin::construct(a, b, Vec2(50, 0));
    PhysicsJoint* bc = PhysicsJointPin::construct(b, c, Vec2(150, 0));
    world->addJoint(ab);
    world->addJoint(bc);
    EXPECT_EQ(2u, world->getAllJoints().size());

    // Removed without destruction: back to the caller, still on its bodies.
    ab->removeFormWorld();
    EXPECT_EQ(nullptr, ab->getWorld());
    EXPECT_EQ(1u, world->getAllJoints().size());
    EXPECT_EQ(1u, a->getJoints().size());
    ab->removeFormWorld(); // in no world: nothing
    // Put back so that both joints are in the world when b, which they share, is removed. Neither
    // pointer may be used after that.
    world->addJoint(ab);

    // Removing a body deletes its joints and erases them from the others.
    world->removeBody(b);
    EXPECT_TRUE(world->getAllJoints().empty());
    EXPECT_TRUE(a->getJoints().empty());
    EXPECT_TRUE(c->getJoints().empty());
    EXPECT_TRUE(b->getJoints().empty());

    // A joint in no world dies with a body that is destroyed.
    PhysicsBody* lone = PhysicsBody::createCircle(1);
    lone->retain();
    PhysicsJointMotor::construct(lone, c, 1);
    EXPECT_EQ(1u, c->getJoints().size());
    lone->release();
    // The release above gave up the test's own reference; clearing the pool drops the last one,
    // which destroys the body here and not at some later point.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_TRUE(c->getJoints().empty());
}

TEST_F(PhysicsJointTest, ARotaryLimitOfZeroKeepsTheAnglesTogether)
{
    world->addJoint(PhysicsJointRotaryLimit::construct(a, b));
    a->setAngularVelocity(2);
    for (int i = 0; i < 60; ++i)
        frame();
    EXPECT_NEAR(a->getRotation(), b->getRotation(), 0.5);
    // Guards against a joint that just stops a: equal angles near zero would pass the check above.
    // The equal circles share the spin, about 1 radian per second each, and counter-clockwise is
    // negative in degrees.
    EXPECT_LT(a->getRotation(), -5);
}

} // namespace
