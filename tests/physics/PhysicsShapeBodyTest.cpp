// Shapes and bodies: area and moment against the shoelace and textbook
// formulas, points kept in the order given, mass and moment accumulation
// with its defaults and infinities, pending scales (a zero scale and back
// restores the geometry), groups, offsets and the angle convention.
#include "PhysicsTestSupport.h"

#include "physics/PhysicsBodyInfo.h"
#include "physics/PhysicsShapeInfo.h"

#include <chipmunk/chipmunk.h>

#include <cmath>
#include <vector>

using namespace cc;

namespace {

class PhysicsShapeBodyTest : public corvid::test::PhysicsSceneTest {};

double shoelaceArea(const std::vector<Vec2>& p)
{
    double sum = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Vec2& a = p[i];
        const Vec2& b = p[(i + 1) % p.size()];
        sum += double(a.x) * b.y - double(b.x) * a.y;
    }
    return std::fabs(sum) / 2;
}

// Moment of a uniform polygon about the origin.
double polygonMoment(double mass, const std::vector<Vec2>& p)
{
    double num = 0, den = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const double x1 = p[i].x, y1 = p[i].y;
        const double x2 = p[(i + 1) % p.size()].x, y2 = p[(i + 1) % p.size()].y;
        const double cross = x1 * y2 - x2 * y1;
        num += cross * (x1 * x1 + x1 * x2 + x2 * x2 + y1 * y1 + y1 * y2 + y2 * y2);
        den += cross;
    }
    return mass * num / (6 * den);
}

TEST_F(PhysicsShapeBodyTest, PolygonAreaAndMomentFollowTheFormulasInEitherWinding)
{
    const std::vector<std::vector<Vec2>> polygons = {
        {{0, 0}, {0, 10}, {20, 0}},                              // clockwise triangle
        {{-3, -2}, {4, -1}, {5, 3}, {0, 6}, {-4, 2}},            // counter-clockwise pentagon
        {{-10, -5}, {-10, 5}, {10, 5}, {10, -5}},                // clockwise rectangle
    };
    for (const auto& poly : polygons) {
        const int n = int(poly.size());
        auto* shape = PhysicsShapePolygon::create(poly.data(), n, PhysicsMaterial(2, 0, 0));
        ASSERT_NE(nullptr, shape);
        const double area = shoelaceArea(poly);
        EXPECT_NEAR(area, shape->getArea(), 1e-4 * area);
        EXPECT_NEAR(area, PhysicsShapePolygon::calculateArea(poly.data(), n), 1e-4 * area);
        EXPECT_NEAR(2 * area, shape->getMass(), 1e-4 * area);
        const double moment = polygonMoment(shape->getMass(), poly);
        EXPECT_NEAR(moment, shape->getMoment(), 1e-4 * moment);
        // The points come back as given, in the order given.
        ASSERT_EQ(n, shape->getPointsCount());
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(poly[size_t(i)], shape->getPoint(i)) << i;
    }
    // Textbook rectangle and circle.
    auto* box = PhysicsShapeBox::create(Size(20, 10), PhysicsMaterial(1, 0, 0), Vec2(5, 0));
    EXPECT_FLOAT_EQ(200, box->getArea());
    // About the body's origin: the textbook m(w² + h²)/12 plus m·d² for the
    // offset (parallel axes).
    EXPECT_NEAR(200.0 * (400 + 100) / 12 + 200.0 * 25, box->getMoment(), 1e-2);
    EXPECT_FLOAT_EQ(20, box->getSize().width);
    EXPECT_FLOAT_EQ(10, box->getSize().height);
    EXPECT_EQ(Vec2(5, 0), box->getOffset());
    EXPECT_EQ(Vec2(5, 0), box->getCenter());
    auto* circle = PhysicsShapeCircle::create(10, PhysicsMaterial(1, 0, 0), Vec2(3, 4));
    EXPECT_NEAR(100 * M_PI, circle->getArea(), 1e-3);
    EXPECT_NEAR(100 * M_PI * (50 + 25), circle->getMoment(), 1);
    EXPECT_EQ(PHYSICS_INFINITY, PhysicsShapeCircle::create(10, PhysicsMaterial(PHYSICS_INFINITY, 0, 0))->getMoment());
    auto* plain = PhysicsShapeCircle::create(10);
    EXPECT_EQ(0, plain->getMass());
    EXPECT_EQ(0, plain->getMoment());

    Vec2 square[4] = {{0, 0}, {0, 2}, {2, 2}, {2, 0}};
    PhysicsShape::recenterPoints(square, 4, Vec2(10, 10));
    EXPECT_EQ(Vec2(9, 9), square[0]);
    EXPECT_EQ(Vec2(11, 11), square[2]);
}

TEST_F(PhysicsShapeBodyTest, MassAndMomentAccumulateWithTheirDefaultsAndInfinity)
{
    PhysicsBody* body = PhysicsBody::create();
    EXPECT_FLOAT_EQ(1, body->getMass());
    EXPECT_FLOAT_EQ(200, body->getMoment());
    auto* a = PhysicsShapeCircle::create(10);
    a->setMass(5);
    a->setMoment(20);
    body->addShape(a);
    EXPECT_FLOAT_EQ(5, body->getMass()); // the default is dropped, not added to
    EXPECT_FLOAT_EQ(20, body->getMoment());
    auto* b = PhysicsShapeCircle::create(10);
    b->setMass(5);
    body->addShape(b);
    EXPECT_FLOAT_EQ(10, body->getMass());
    EXPECT_EQ(b, body->addShape(b)); // already there: unchanged
    EXPECT_FLOAT_EQ(10, body->getMass());
    body->removeShape(a);
    EXPECT_FLOAT_EQ(5, body->getMass());
    body->removeShape(b);
    EXPECT_FLOAT_EQ(1, body->getMass()); // back to the default

    // An edge makes the body immovable; later finite masses leave it so, and
    // removing the edge passes on negative infinities that change nothing.
    PhysicsBody* edge = PhysicsBody::createEdgeBox(Size(100, 50));
    EXPECT_FALSE(edge->isDynamic());
    EXPECT_EQ(PHYSICS_INFINITY, edge->getMass());
    edge->addMass(3);
    EXPECT_EQ(PHYSICS_INFINITY, edge->getMass());
    edge->removeAllShapes();
    EXPECT_EQ(PHYSICS_INFINITY, edge->getMass());
    EXPECT_EQ(PHYSICS_INFINITY, edge->getMoment());
    world->addBody(edge);
    edge->applyForce(Vec2(100, 100));
    frame();
    EXPECT_EQ(Vec2::ZERO, edge->getVelocity());
    EXPECT_EQ(Vec2::ZERO, edge->getPosition());

    // Without shapes the masks read as the defaults.
    EXPECT_EQ(-1, body->getCategoryBitmask());
    EXPECT_EQ(0, body->getContactTestBitmask());
    EXPECT_EQ(-1, body->getCollisionBitmask());
    EXPECT_EQ(0, body->getGroup());
}

TEST_F(PhysicsShapeBodyTest, ADynamicSwitchKeepsGravityStateAndVelocity)
{
    PhysicsBody* floating = addBody(PhysicsBody::createBox(Size(10, 10)), Vec2(100, 300));
    floating->setGravityEnable(false);
    PhysicsBody* falling = addBody(PhysicsBody::createBox(Size(10, 10)), Vec2(300, 300));
    for (PhysicsBody* b : {floating, falling}) {
        b->setVelocity(Vec2(5, 0));
        b->setDynamic(false);
        EXPECT_EQ(Vec2::ZERO, b->getVelocity());
        b->setVelocity(Vec2(5, 0)); // refused while not dynamic
        EXPECT_EQ(Vec2::ZERO, b->getVelocity());
        b->setDynamic(true);
    }
    for (int i = 0; i < 30; ++i)
        frame();
    EXPECT_EQ(Vec2(100, 300), floating->getPosition());
    EXPECT_LT(falling->getPosition().y, 299);
    EXPECT_FLOAT_EQ(300, falling->getPosition().x);
}

TEST_F(PhysicsShapeBodyTest, PendingScalesApplyAtTheNextStepAndZeroAndBackRestoresTheShape)
{
    auto* circle = PhysicsShapeCircle::create(5, PHYSICSSHAPE_MATERIAL_DEFAULT, Vec2(2, 0));
    circle->setScale(2, 3);
    EXPECT_FLOAT_EQ(5, circle->getRadius());
    circle->update(0);
    EXPECT_FLOAT_EQ(10, circle->getRadius()); // by x only
    EXPECT_EQ(Vec2(4, 0), circle->getOffset());
    circle->setScaleY(3);
    circle->update(0);
    EXPECT_FLOAT_EQ(15, circle->getRadius());

    const Vec2 pts[3] = {{0, 0}, {0, 10}, {10, 0}};
    auto* poly = PhysicsShapePolygon::create(pts, 3);
    poly->setScale(-1, 2); // a mirror: still a valid polygon, points in order
    poly->update(0);
    EXPECT_EQ(Vec2(0, 20), poly->getPoint(1));
    EXPECT_EQ(Vec2(-10, 0), poly->getPoint(2));
    EXPECT_TRUE(poly->containsPoint(Vec2(-2, 2)));
    EXPECT_FALSE(poly->containsPoint(Vec2(2, 2)));

    auto* box = PhysicsShapeBox::create(Size(20, 10));
    box->setScale(0);
    box->update(0);
    box->setScale(1);
    box->update(0);
    EXPECT_FLOAT_EQ(20, box->getSize().width);
    EXPECT_FLOAT_EQ(10, box->getSize().height);
    EXPECT_TRUE(box->containsPoint(Vec2(9, 4)));
    cpShape* cp = box->getShapeInfo()->getShapes()[0];
    for (int i = 0; i < cpPolyShapeGetCount(cp); ++i) {
        EXPECT_TRUE(std::isfinite(cpPolyShapeGetVert(cp, i).x));
        EXPECT_NEAR(10, std::fabs(cpPolyShapeGetVert(cp, i).x), 1e-9);
    }

    // A pending scale equal to the applied one is no change; the last of two
    // pending scales wins.
    box->setScaleX(1);
    box->setScaleX(3);
    box->setScaleX(2);
    box->update(0);
    EXPECT_FLOAT_EQ(40, box->getSize().width);
}

TEST_F(PhysicsShapeBodyTest, EdgesKeepTheirPointsAndDensityOnlyMovesSolids)
{
    const Vec2 pts[3] = {{0, 0}, {10, 0}, {10, 10}};
    auto* chain = PhysicsShapeEdgeChain::create(pts, 3);
    ASSERT_NE(nullptr, chain);
    EXPECT_EQ(2u, chain->getShapeInfo()->getShapes().size());
    EXPECT_EQ(3, chain->getPointsCount());
    Vec2 out[3];
    chain->getPoints(out);
    EXPECT_EQ(pts[2], out[2]);
    auto* loop = PhysicsShapeEdgePolygon::create(pts, 3);
    EXPECT_EQ(3u, loop->getShapeInfo()->getShapes().size());
    EXPECT_EQ(3, loop->getPointsCount());
    loop->setDensity(2);
    EXPECT_EQ(PHYSICS_INFINITY, loop->getMass());
    auto* seg = PhysicsShapeEdgeSegment::create(Vec2(0, 0), Vec2(10, 0));
    EXPECT_EQ(Vec2(5, 0), seg->getCenter());
    auto* edgeBox = PhysicsShapeEdgeBox::create(Size(10, 4), PHYSICSSHAPE_MATERIAL_DEFAULT, 0, Vec2(3, 3));
    EXPECT_EQ(Vec2(3, 3), edgeBox->getCenter());
    EXPECT_EQ(PhysicsShape::Type::EDGEBOX, edgeBox->getType());
}

TEST_F(PhysicsShapeBodyTest, PositionRotationAndTheirOffsets)
{
    PhysicsBody* body = PhysicsBody::createBox(Size(10, 10));
    body->setRotation(90);
    EXPECT_NEAR(-M_PI / 2, cpBodyGetAngle(body->getBodyInfo()->getBody()), 1e-6);
    cpBodySetAngle(body->getBodyInfo()->getBody(), M_PI / 4);
    EXPECT_NEAR(-45, body->getRotation(), 1e-4);

    body->setRotation(0);
    body->setPosition(Vec2(10, 20));
    body->setPositionOffset(Vec2(5, 0)); // the node stays, the body moves
    EXPECT_EQ(Vec2(10, 20), body->getPosition());
    EXPECT_EQ(Vec2(15, 20), body->local2World(Vec2::ZERO));
    body->setRotationOffset(0.4f);
    EXPECT_FLOAT_EQ(0, body->getRotationOffset());
    body->setRotationOffset(10);
    EXPECT_NEAR(0, body->getRotation(), 1e-4);
    EXPECT_NEAR(-10 * M_PI / 180, cpBodyGetAngle(body->getBodyInfo()->getBody()), 1e-6);

    // Damping: factor clamped at 0, and 1 − 0.5·0.5 otherwise.
    PhysicsBody* damped = addBody(PhysicsBody::createCircle(1), Vec2(0, 0));
    damped->setGravityEnable(false);
    damped->setVelocity(Vec2(8, 0));
    damped->setLinearDamping(0.5f);
    auto* node = Node::create();
    node->setPhysicsBody(damped);
    world->update(0.5f, true);
    EXPECT_FLOAT_EQ(6, damped->getVelocity().x);
    damped->setLinearDamping(2);
    world->update(0.5f, true);
    EXPECT_FLOAT_EQ(0, damped->getVelocity().x);
}

TEST_F(PhysicsShapeBodyTest, ANegativeGroupStaysInTheEngineAfterAPositiveOne)
{
    PhysicsBody* a = addBody(PhysicsBody::createBox(Size(10, 10)), Vec2(100, 100));
    PhysicsBody* b = addBody(PhysicsBody::createBox(Size(10, 10)), Vec2(100, 130));
    a->setDynamic(false);
    a->setGroup(-3);
    b->setGroup(-3);
    b->setGroup(0);
    EXPECT_EQ(0, b->getGroup());
    for (int i = 0; i < 60; ++i)
        frame();
    EXPECT_LT(b->getPosition().y, 100); // passed through
}

} // namespace

// Inside a scene that has no physics world a body is in no world either: it
// takes the node's own position and rotation, not ones summed up
// through the ancestors.
TEST_F(PhysicsShapeBodyTest, ABodyUnderASceneWithoutAWorldTakesTheNodesOwnPlacement)
{
    Scene* plain = Scene::create();
    auto* parent = Node::create();
    parent->setPosition(Vec2(100, 50));
    parent->setRotation(30);
    parent->setScale(2);
    plain->addChild(parent);
    auto* child = Node::create();
    child->setPosition(Vec2(10, 0));
    child->setRotation(15);
    parent->addChild(child);
    PhysicsBody* body = PhysicsBody::createBox(Size(4, 4));
    child->setPhysicsBody(body);

    child->setRotation(20);
    child->setPosition(Vec2(12, 0));
    EXPECT_NEAR(20, body->getRotation(), 1e-4);
    EXPECT_NEAR(12, body->getPosition().x, 1e-3);
    EXPECT_NEAR(0, body->getPosition().y, 1e-3);
    // Against the scene of the fixture, which has a world, the ancestors count.
    plain->removeChild(parent);
    scene->addChild(parent);
    child->setRotation(25);
    EXPECT_NEAR(55, body->getRotation(), 1e-4);
}
