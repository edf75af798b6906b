// Hostile input: values that are not numbers, zero and negative sizes,
// concave and degenerate polygons, duplicate and misplaced joints, changes
// and steps from inside contact callbacks, resting outside a space, and a
// world torn down while its pairs touch. Chipmunk aborts the process on
// such calls; each of them must be refused (with a log line) or deferred.
#include "PhysicsTestSupport.h"

#include "2d/Node.h"
#include "support/TestSupport.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace cc;

namespace {

// Ordering comparisons with NaN are false, so a check such as "x <= 0 is refused" lets it through.
// It has to be tested for explicitly.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

class PhysicsHostileTest : public corvid::test::PhysicsSceneTest {
protected:
    void TearDown() override
    {
        // The callbacks capture locals of the test body, which are gone by now. The listeners must
        // leave the dispatcher before anything else can raise a contact event.
        for (EventListener* l : listeners)
            Director::getInstance()->getEventDispatcher()->removeEventListener(l);
        PhysicsSceneTest::TearDown();
    }

    // A box falling onto an edge, reported both ways, with `onBegin` run at
    // its first touch.
    void fallOntoGround(const std::function<void(PhysicsContact&)>& onBegin)
    {
        ground = addBody(PhysicsBody::createEdgeSegment(Vec2(0, 100), Vec2(960, 100)), Vec2::ZERO);
        // The box starts with its bottom 20 above the edge, so the first touch happens in a later
        // step, after the caller has finished its own setup.
        box = addBody(PhysicsBody::createBox(Size(20, 20), PhysicsMaterial(0.1f, 0, 0.5f)), Vec2(480, 130));
        // All bits set on both sides: a contact is reported only when each body's test mask
        // accepts the other's category.
        ground->setContactTestBitmask(-1);
        box->setContactTestBitmask(-1);
        auto* l = EventListenerPhysicsContact::create();
        // The function is copied into the listener, because the parameter itself is gone by the
        // time the box lands. Returning true keeps the collision going after the callback.
        l->onContactBegin = [onBegin](PhysicsContact& c) {
            onBegin(c);
            return true;
        };
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(l, 1);
        listeners.push_back(l);
    }

    void expectFinite(PhysicsBody* body)
    {
        // Position, velocity and rotation feed one another during a step, so a bad value accepted
        // anywhere tends to surface in one of them.
        EXPECT_TRUE(std::isfinite(body->getPosition().x) && std::isfinite(body->getPosition().y));
        EXPECT_TRUE(std::isfinite(body->getVelocity().x) && std::isfinite(body->getVelocity().y));
        EXPECT_TRUE(std::isfinite(body->getRotation()));
    }

    PhysicsBody* ground = nullptr;
    PhysicsBody* box = nullptr;
    std::vector<EventListener*> listeners;
};

TEST_F(PhysicsHostileTest, ValuesThatAreNotNumbersAreRefused)
{
    corvid::test::LogCapture logs;
    Node* node = Node::create();
    // The body is attached to a node so that bad values can also reach it through the node's own
    // position and rotation, further down.
    node->setPhysicsBody(PhysicsBody::createBox(Size(10, 10)));
    node->setPosition(Vec2(100, 300));
    scene->addChild(node);
    PhysicsBody* body = node->getPhysicsBody();

    body->setMass(kNaN);
    body->setMoment(kNaN);
    // Zero and negative moments are finite, so the check for NaN does not catch them; they need a
    // rule of their own.
    body->setMoment(0);
    body->setMoment(-5);
    body->setPosition(Vec2(kNaN, 1));
    body->setRotation(kNaN);
    body->setVelocity(Vec2(kNaN, 0));
    body->setAngularVelocity(kInf);
    body->applyForce(Vec2(kNaN, 0));
    body->applyForce(Vec2(1, 0), Vec2(kInf, 0));
    body->applyImpulse(Vec2(0, kNaN));
    body->applyTorque(kNaN);
    body->setVelocityLimit(kNaN);
    body->setVelocityLimit(-1);
    body->setPositionOffset(Vec2(kNaN, kNaN));
    body->setRotationOffset(kNaN);
    body->setLinearDamping(kNaN);
    body->getFirstShape()->setFriction(kNaN);
    body->getFirstShape()->setRestitution(-1);
    body->getFirstShape()->setDensity(kNaN);
    body->getFirstShape()->setMass(kNaN);
    body->setScale(kNaN, kNaN);
    // Takes the other way in: the node's transform is passed on to its body, which must not take
    // over the NaN.
    node->setPosition(Vec2(kNaN, kNaN));
    node->setRotation(kNaN);
    world->setGravity(Vec2(kNaN, 0));
    world->setSpeed(kNaN);
    // A time step that is not a number would spoil each value it is multiplied with, so the update
    // as a whole has to be dropped.
    world->update(kNaN);
    world->rayCast([](PhysicsWorld&, const PhysicsRayCastInfo&, void*) { return true; }, Vec2(kNaN, 0), Vec2(1, 1),
                   nullptr);
    world->queryRect([](PhysicsWorld&, PhysicsShape&, void*) { return true; }, Rect(kNaN, 0, 1, 1), nullptr);
    EXPECT_EQ(nullptr, world->getShape(Vec2(kNaN, kNaN)));
    EXPECT_EQ(nullptr, PhysicsJointPin::construct(body, PhysicsBody::create(), Vec2(kNaN, 0)));

    EXPECT_GT(body->getMoment(), 0.0f);
    EXPECT_TRUE(std::isfinite(body->getMoment()));
    EXPECT_FLOAT_EQ(10, body->getMass()); // 100 square points at density 0.1
    // The refused setter must leave the earlier gravity in place, not reset it to zero.
    EXPECT_EQ(Vec2(0, -98), world->getGravity());
    // The frames run only after all the calls, so a value that slipped through has 60 steps in
    // which to spread before the check.
    for (int i = 0; i < 60; ++i)
        frame();
    expectFinite(body);
    // Finite values alone would also fit a frozen body. Having dropped below 300 shows that it
    // still takes part in the simulation.
    EXPECT_LT(body->getPosition().y, 300);
    EXPECT_TRUE(logs.contains("not a number"));
    EXPECT_TRUE(logs.contains("moment"));
}

TEST_F(PhysicsHostileTest, ZeroNegativeAndMalformedGeometryIsRefused)
{
    corvid::test::LogCapture logs;
    // The second point, (10, 10), lies inside the triangle of the other three and makes a dent.
    const Vec2 concave[4] = {{0, 0}, {10, 10}, {20, 0}, {10, 30}};
    // The edges cross, yet each corner turns the same way (the cross products are -204, -198,
    // -198, -204 and -216). A test that only compares the sign of the turns would take this for
    // convex.
    const Vec2 star[5] = {{0, 10}, {6, -8}, {-9, 3}, {9, 3}, {-6, -8}};
    // The points lie on one line, so the cross product is 5 × 5 - 5 × 5 = 0 and the polygon has no
    // area.
    const Vec2 line[3] = {{0, 0}, {5, 5}, {10, 10}};
    const Vec2 two[2] = {{0, 0}, {5, 5}};
    const Vec2 withNaN[3] = {{0, 0}, {kNaN, 5}, {10, 0}};
    struct Case {
        const char* name;
        PhysicsShape* shape;
    };
    // The create calls run while this table is being built. By the time the loop starts, each
    // refusal has already happened and been logged.
    const Case refused[] = {
        {"zero box", PhysicsShapeBox::create(Size(0, 0))},
        {"negative box", PhysicsShapeBox::create(Size(-1, 5))},
        {"box of NaN", PhysicsShapeBox::create(Size(kNaN, 5))},
        {"zero circle", PhysicsShapeCircle::create(0)},
        {"negative circle", PhysicsShapeCircle::create(-3)},
        {"infinite circle", PhysicsShapeCircle::create(kInf)},
        {"concave polygon", PhysicsShapePolygon::create(concave, 4)},
        {"star", PhysicsShapePolygon::create(star, 5)},
        {"collinear points", PhysicsShapePolygon::create(line, 3)},
        {"two points", PhysicsShapePolygon::create(two, 2)},
        {"no points", PhysicsShapePolygon::create(nullptr, 3)},
        {"negative count", PhysicsShapePolygon::create(line, -4)},
        {"point of NaN", PhysicsShapePolygon::create(withNaN, 3)},
        {"negative density", PhysicsShapeCircle::create(3, PhysicsMaterial(-1, 0, 0))},
        {"edge box of zero", PhysicsShapeEdgeBox::create(Size(0, 10))},
        {"chain of one point", PhysicsShapeEdgeChain::create(two, 1)},
        {"edge polygon of none", PhysicsShapeEdgePolygon::create(nullptr, 0)},
        {"negative border", PhysicsShapeEdgeSegment::create(Vec2(0, 0), Vec2(1, 1), PHYSICSSHAPE_MATERIAL_DEFAULT, -1)},
    };
    for (const Case& c : refused)
        EXPECT_EQ(nullptr, c.shape) << c.name;
    EXPECT_TRUE(logs.contains("refused"));

    // Body creates still give a body, without a shape.
    PhysicsBody* empty = PhysicsBody::createPolygon(concave, 4);
    // Unlike the shape factories, which return null, a body factory given the same bad points
    // still returns an object, so callers cannot use null to detect the refusal.
    ASSERT_NE(nullptr, empty);
    EXPECT_TRUE(empty->getShapes().empty());
    EXPECT_EQ(nullptr, empty->addShape(nullptr));

    // Out-of-range points are refused.
    const Vec2 tri[3] = {{0, 0}, {0, 10}, {10, 0}};
    auto* poly = PhysicsShapePolygon::create(tri, 3);
    // Earlier refusals are dropped from the capture, so the message found below must come from the
    // two getPoint calls.
    logs.clear();
    // A triangle has indexes 0 to 2, so 3 is the first one past the end and -1 the first one below
    // the start.
    EXPECT_EQ(Vec2::ZERO, poly->getPoint(3));
    EXPECT_EQ(Vec2::ZERO, poly->getPoint(-1));
    EXPECT_TRUE(logs.contains("out of range"));
}

TEST_F(PhysicsHostileTest, ANodeScaledToZeroAndBackKeepsAWorkingBody)
{
    Node* node = Node::create();
    node->setPhysicsBody(PhysicsBody::createBox(Size(20, 20)));
    node->setPosition(Vec2(480, 300));
    scene->addChild(node);
    addBody(PhysicsBody::createEdgeSegment(Vec2(0, 100), Vec2(960, 100)), Vec2::ZERO);
    node->setScale(0);
    frame();
    // Only one axis is zero here, which still leaves the box without an area although its height
    // is intact.
    node->setScale(0, 1);
    frame();
    // The way back from zero cannot be a ratio of new to old scale, since that would divide by
    // zero. The full size has to be recovered some other way.
    node->setScale(1);
    for (int i = 0; i < 180; ++i)
        frame();
    PhysicsBody* body = node->getPhysicsBody();
    expectFinite(body);
    auto* box = static_cast<PhysicsShapeBox*>(body->getFirstShape());
    // Exactly the size it was created with: nothing is lost on the way through zero.
    EXPECT_FLOAT_EQ(20, box->getSize().width);
    // Edge height 100 plus half the box gives 110, which lies within the tolerance around 111.
    EXPECT_NEAR(111, node->getPositionY(), 1.5); // resting on the edge
}

TEST_F(PhysicsHostileTest, DuplicateAndMisplacedJointsAreHarmless)
{
    PhysicsBody* a = addBody(PhysicsBody::createCircle(5), Vec2(0, 0));
    PhysicsBody* b = addBody(PhysicsBody::createCircle(5), Vec2(50, 0));
    corvid::test::LogCapture logs;
    EXPECT_EQ(nullptr, PhysicsJointPin::construct(nullptr, b, Vec2::ZERO));
    // A joint needs two different bodies, so the same body twice is turned down just like a
    // missing one.
    EXPECT_EQ(nullptr, PhysicsJointDistance::construct(a, a, Vec2::ZERO, Vec2::ZERO));
    EXPECT_EQ(nullptr, PhysicsJointGear::construct(a, nullptr, 0, 1));
    EXPECT_TRUE(logs.contains("two different bodies"));
    // A refused joint must not have registered itself with the valid body it was given.
    EXPECT_TRUE(a->getJoints().empty());

    PhysicsJoint* joint = PhysicsJointDistance::construct(a, b, Vec2::ZERO, Vec2::ZERO);
    world->addJoint(joint);
    world->addJoint(joint);
    EXPECT_EQ(1u, world->getAllJoints().size());
    joint->setEnable(true);
    joint->setEnable(false);
    // Repeated calls in the same direction must change nothing. The frames in between let each
    // state reach the space before it is flipped again.
    joint->setEnable(false);
    frame();
    joint->setEnable(true);
    joint->setEnable(true);
    joint->setMaxForce(-1);
    joint->setMaxForce(kNaN);
    frame();
    // The false argument takes the joint out without destroying it, which is why it can be enabled
    // and added again below.
    world->removeJoint(joint, false);
    world->removeJoint(joint, false);
    joint->setEnable(true); // in no world: only the flag
    world->addJoint(joint);
    // With true the joint is destroyed, so the pointer must not be used after this. The second
    // call finds an empty world.
    world->removeAllJoints(true);
    world->removeAllJoints(true);
    EXPECT_TRUE(a->getJoints().empty());
    PhysicsJoint::destroy(nullptr);
    frame();

    // removeAllBodies takes the joints of the removed bodies with them.
    world->addJoint(PhysicsJointPin::construct(a, b, Vec2(25, 0)));
    world->removeAllBodies();
    EXPECT_TRUE(world->getAllJoints().empty());
    EXPECT_TRUE(a->getJoints().empty());
    EXPECT_TRUE(b->getJoints().empty());
    frame();
}

TEST_F(PhysicsHostileTest, ChangesFromInsideContactCallbacksAreDeferredOrRefused)
{
    corvid::test::LogCapture logs;
    // Given its position before the step, so that the query at (100, 500) afterwards can tell
    // whether it was left behind in the space.
    PhysicsBody* spare = PhysicsBody::createCircle(4);
    spare->setPosition(Vec2(100, 500));
    PhysicsShape* extra = PhysicsShapeCircle::create(3);
    int begins = 0;
    // Runs in the middle of world->step(), when the space cannot be changed. The calls either wait
    // until the step is over or are refused.
    fallOntoGround([&](PhysicsContact& contact) {
        ++begins;
        PhysicsWorld* w = contact.getWorld();
        // Starting another step here would re-enter the one that is running.
        w->step(1.0f / 60);
        w->update(1.0f / 60);
        box->addShape(extra);
        box->removeShape(box->getFirstShape());
        box->setResting(true);
        box->setDynamic(false);
        box->setDynamic(true);
        box->setMass(PHYSICS_INFINITY);
        box->setMass(3);
        PhysicsJoint* j = PhysicsJointPin::construct(box, ground, Vec2(480, 100));
        w->addJoint(j);
        // The joint is already waiting to be added; the repeat must not put it in twice.
        w->addJoint(j);
        j->setEnable(false);
        j->setEnable(true);
        w->addBody(spare);
        w->removeBody(spare);
        // Add, remove and add again leave the body wanted in the world, until removeAllBodies
        // below overrides that. The waiting changes must therefore take effect as their order
        // says.
        w->addBody(spare);
        w->removeBody(ground);
        w->removeAllBodies();
        w->removeAllJoints();
        w->queryPoint([](PhysicsWorld&, PhysicsShape&, void*) { return true; }, Vec2(480, 110), nullptr);
    });
    // The test does its own stepping, so the loop below is what drives the world, with fixed steps
    // of 1/60.
    world->setAutoStep(false);
    for (int i = 0; i < 60; ++i)
        world->step(1.0f / 60);
    // A second begin would mean that a nested step went through or that the pair was formed again
    // after the removals.
    EXPECT_EQ(1, begins);
    EXPECT_TRUE(logs.contains("from inside a step"));
    EXPECT_TRUE(logs.contains("cannot be added while"));
    EXPECT_TRUE(logs.contains("cannot be removed while"));
    EXPECT_TRUE(world->getAllBodies().empty());
    EXPECT_TRUE(world->getAllJoints().empty());
    // The spare body was added last among the single changes but before removeAllBodies, so its
    // shape must not be found at its position either.
    EXPECT_EQ(nullptr, world->getShape(Vec2(100, 500)));
    EXPECT_EQ(nullptr, world->getShape(Vec2(480, 110)));
}

TEST_F(PhysicsHostileTest, NodesRemovedFromInsideACallbackLeaveTheWorldAfterTheStep)
{
    Node* holder = Node::create();
    scene->addChild(holder);
    fallOntoGround([&](PhysicsContact&) {
        // The box is already in the world when it is handed to a node. Removing that node's parent
        // then takes the box out while its own contact is being handled.
        Node* n = Node::create();
        n->setPhysicsBody(box);
        holder->addChild(n);
        holder->removeFromParent();
        scene->removeAllChildren();
    });
    for (int i = 0; i < 60; ++i)
        frame();
    // Checked after the loop: the removal asked for inside the step has been carried out by then.
    EXPECT_EQ(nullptr, box->getWorld());
    EXPECT_EQ(1, world->getAllBodies().size()); // the ground
}

TEST_F(PhysicsHostileTest, RestingNeedsABodyInAWorld)
{
    corvid::test::LogCapture logs;
    PhysicsBody* loose = PhysicsBody::createCircle(3);
    // With no world there is no space to rest in, so the request is logged and the flag stays
    // false.
    loose->setResting(true);
    EXPECT_FALSE(loose->isResting());
    EXPECT_TRUE(logs.contains("only a body in a world can rest"));

    PhysicsBody* body = addBody(PhysicsBody::createCircle(3), Vec2(10, 500));
    body->setResting(true);
    EXPECT_TRUE(body->isResting());
    frame();
    // Compared exactly: one frame of gravity would already have moved a body that was awake.
    EXPECT_EQ(Vec2(10, 500), body->getPosition());
    body->setResting(false);
    EXPECT_FALSE(body->isResting());
    frame();
    frame();
    EXPECT_LT(body->getPosition().y, 500);

    // An edge segment makes a static body, which does not move and so has no resting state to
    // enter, even inside a world.
    PhysicsBody* edge = addBody(PhysicsBody::createEdgeSegment(Vec2(0, 0), Vec2(5, 0)), Vec2::ZERO);
    edge->setResting(true);
    EXPECT_FALSE(edge->isResting());
}

TEST_F(PhysicsHostileTest, AWorldTornDownWithTouchingPairsSendsNoEvents)
{
    int events = 0;
    fallOntoGround([&](PhysicsContact&) { ++events; });
    auto* all = EventListenerPhysicsContact::create();
    all->onContactSeparate = [&](PhysicsContact&) { ++events; };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(all, 2);
    listeners.push_back(all);
    for (int i = 0; i < 60; ++i)
        frame();
    // The one event is the begin. The box still lies on the edge, so no separation has been sent
    // and the pair is touching when the world goes.
    ASSERT_EQ(1, events);
    scene->release();
    // Both pointers dangle after the release and are cleared before the base fixture's TearDown
    // runs.
    scene = nullptr;
    world = nullptr;
    // Taking a single body out reports a separation, but destroying the whole world must not,
    // since listeners would be handed objects that are being torn down.
    EXPECT_EQ(1, events);
}

TEST_F(PhysicsHostileTest, ABodyDestroyedInACallbackWhileItsJointIsInTheWorldIsFreedAfterTheStep)
{
    // The lone body is in no world, but its joint is: the joint's constraint
    // is in the space and reaches the lone body's Chipmunk body.
    PhysicsBody* lone = PhysicsBody::createCircle(3);
    // The test takes a reference of its own, so the body survives the first clearing of the pool
    // and can be released at a chosen moment.
    lone->retain();
    PhysicsJoint* joint = nullptr;
    bool released = false;
    fallOntoGround([&](PhysicsContact&) {
        // The flag keeps a second begin from releasing the body again, which would drop a
        // reference the test no longer holds.
        if (!released) {
            released = true;
            lone->release();
            // Clearing the pool here drops references still waiting in it now, in the middle of
            // the step, not at the end of a frame.
            PoolManager::getInstance()->getCurrentPool()->clear();
        }
    });
    // Built after fallOntoGround because it needs the box, which that call creates.
    joint = PhysicsJointSpring::construct(lone, box, Vec2::ZERO, Vec2::ZERO, 1, 0);
    ASSERT_NE(nullptr, joint);
    world->addJoint(joint);
    // Drops the reference left over from creation, so the release in the callback is the one that
    // ends the body's life.
    PoolManager::getInstance()->getCurrentPool()->clear();
    for (int i = 0; i < 60; ++i)
        frame();
    EXPECT_TRUE(released);
    // The joint cannot outlive one of its bodies: it has to leave the world, and the list of the
    // surviving box as well.
    EXPECT_TRUE(world->getAllJoints().empty());
    EXPECT_TRUE(box->getJoints().empty());
}

} // namespace
