// Bodies on nodes: a sprite follows the simulation (also under a moved and
// turned parent), node moves reach the body, a body passes between nodes,
// removing a node or its parent takes the bodies out of the world, and a
// running scene's world steps with the director's frames.
#include "PhysicsTestSupport.h"

#include "2d/Sprite.h"
#include "support/DirectorClockSupport.h"

#include <cmath>

using namespace cc;

namespace {

class PhysicsNodeTest : public corvid::test::PhysicsSceneTest {};

TEST_F(PhysicsNodeTest, ASpriteWithABodyFollowsTheSimulation)
{
    Sprite* sprite = Sprite::create();
    ASSERT_NE(nullptr, sprite);
    sprite->setAnchorPoint(Vec2(0, 0));
    sprite->setPosition(Vec2(100, 500));
    PhysicsBody* body = PhysicsBody::createBox(Size(10, 10));
    sprite->setPhysicsBody(body);
    EXPECT_EQ(Vec2(0.5f, 0.5f), sprite->getAnchorPoint()); // a body centres its node
    EXPECT_EQ(sprite, body->getNode());
    EXPECT_EQ(nullptr, body->getWorld());
    scene->addChild(sprite);
    EXPECT_EQ(world, body->getWorld());
    EXPECT_EQ(Vec2(100, 500), body->getPosition());

    body->setAngularVelocity(1);
    for (int i = 0; i < 30; ++i)
        frame();
    EXPECT_LT(sprite->getPositionY(), 500);
    EXPECT_EQ(body->getPosition(), sprite->getPosition());
    EXPECT_NEAR(body->getRotation(), sprite->getRotation(), 1e-4);
    EXPECT_LT(sprite->getRotation(), -20); // counter-clockwise spin: negative degrees

    // Moving the node moves the body at once.
    sprite->setPosition(Vec2(300, 200));
    EXPECT_EQ(Vec2(300, 200), body->getPosition());
    sprite->setRotation(30);
    EXPECT_NEAR(30, body->getRotation(), 1e-4);
}

TEST_F(PhysicsNodeTest, ANodeUnderAMovedAndTurnedParentFollowsInItsParentsSpace)
{
    Node* parent = Node::create();
    parent->setPosition(Vec2(200, 100));
    parent->setRotation(90);
    scene->addChild(parent);
    Node* child = Node::create();
    child->setPosition(Vec2(10, 0));
    child->setPhysicsBody(PhysicsBody::createCircle(2));
    parent->addChild(child);
    PhysicsBody* body = child->getPhysicsBody();
    EXPECT_EQ(world, body->getWorld());
    // (10, 0) turned 90 degrees clockwise is (0, −10).
    EXPECT_NEAR(200, body->getPosition().x, 1e-4);
    EXPECT_NEAR(90, body->getPosition().y, 1e-4);
    EXPECT_NEAR(90, body->getRotation(), 1e-4);

    world->setGravity(Vec2(98, 0)); // the parent's y axis points along world +x
    for (int i = 0; i < 20; ++i)
        frame();
    const Vec2 inParent = parent->convertToNodeSpace(body->getPosition());
    EXPECT_NEAR(inParent.x, child->getPositionX(), 1e-3);
    EXPECT_NEAR(inParent.y, child->getPositionY(), 1e-3);
    EXPECT_GT(child->getPositionY(), 1);
    EXPECT_NEAR(0, child->getRotation(), 1e-3);

    // A scaled parent scales the shapes at the next step.
    parent->setScale(2);
    frame();
    auto* circle = static_cast<PhysicsShapeCircle*>(body->getFirstShape());
    EXPECT_FLOAT_EQ(4, circle->getRadius());
}

TEST_F(PhysicsNodeTest, RemovingANodeOrItsParentTakesItsBodiesOutOfTheWorld)
{
    Node* parent = Node::create();
    Node* a = Node::create();
    Node* b = Node::create();
    a->setPhysicsBody(PhysicsBody::createCircle(2));
    b->setPhysicsBody(PhysicsBody::createCircle(2));
    parent->addChild(a);
    parent->addChild(b);
    scene->addChild(parent);
    EXPECT_EQ(2, world->getAllBodies().size());

    PhysicsBody* bodyA = a->getPhysicsBody();
    bodyA->retain();
    a->removeFromParent();
    EXPECT_EQ(nullptr, bodyA->getWorld());
    EXPECT_EQ(1, world->getAllBodies().size());
    bodyA->release();

    PhysicsBody* bodyB = b->getPhysicsBody();
    parent->removeFromParent();
    EXPECT_EQ(nullptr, bodyB->getWorld());
    EXPECT_TRUE(world->getAllBodies().empty());

    // Back under the scene: back in the world.
    scene->addChild(parent);
    EXPECT_EQ(world, bodyB->getWorld());
}

TEST_F(PhysicsNodeTest, ABodyMovesBetweenNodesAndANewBodyReplacesTheOld)
{
    Node* first = Node::create();
    Node* second = Node::create();
    scene->addChild(first);
    scene->addChild(second);
    PhysicsBody* body = PhysicsBody::createCircle(3);
    first->setPhysicsBody(body);
    second->setPhysicsBody(body);
    EXPECT_EQ(nullptr, first->getPhysicsBody());
    EXPECT_EQ(second, body->getNode());
    EXPECT_EQ(world, body->getWorld());
    EXPECT_EQ(1, world->getAllBodies().size());

    body->retain();
    PhysicsBody* replacement = PhysicsBody::createCircle(3);
    second->setPhysicsBody(replacement);
    EXPECT_EQ(nullptr, body->getNode());
    EXPECT_EQ(nullptr, body->getWorld());
    EXPECT_EQ(world, replacement->getWorld());
    EXPECT_EQ(1, world->getAllBodies().size());
    EXPECT_FALSE(world->getAllBodies().contains(body));
    body->release();

    second->setPhysicsBody(nullptr);
    EXPECT_TRUE(world->getAllBodies().empty());
}

TEST_F(PhysicsNodeTest, ARunningScenesWorldStepsWithTheDirector)
{
    Director* director = Director::getInstance();
    corvid::test::ManualClock clock;
    director->setClock(clock.fn());
    Node* node = Node::create();
    node->setPosition(Vec2(100, 500));
    node->setPhysicsBody(PhysicsBody::createCircle(4));
    scene->addChild(node);
    director->runWithScene(scene);
    for (int i = 0; i < 11; ++i) {
        clock.micros += 1000000 / 50;
        director->mainLoop();
    }
    // Every frame after the director's clock started is one step of 1/50 s.
    const double dt = 1.0 / 50;
    const int n = int(std::lround(-node->getPhysicsBody()->getVelocity().y / (98 * dt)));
    EXPECT_GE(n, 9);
    EXPECT_NEAR(-98 * dt * n, node->getPhysicsBody()->getVelocity().y, 1e-3);
    EXPECT_NEAR(500 - 98 * dt * dt * n * (n - 1) / 2, node->getPositionY(), 1e-3);

    // A paused director does not step the world.
    const float y = node->getPositionY();
    director->pause();
    for (int i = 0; i < 5; ++i) {
        clock.micros += 1000000 / 50;
        director->mainLoop();
    }
    EXPECT_FLOAT_EQ(y, node->getPositionY());
    director->end();
    director->mainLoop();
}

} // namespace
