// The simulation against analytic results: free fall and persistent forces
// against the closed form of the integrator, gravity switched off, the
// velocity limit, an elastic head-on collision of equal masses, the period
// of a pendulum, and the world's stepping rules (rate, substeps, speed).
#include "PhysicsTestSupport.h"

#include <cmath>
#include <vector>

using namespace cc;

namespace {

class PhysicsSimulationTest : public corvid::test::PhysicsSceneTest {};

// The integrator moves a body by its velocity before it adds this step's
// acceleration: from rest, after n steps of dt, v = a·n·dt and the distance
// is a·dt²·n(n−1)/2.
double closedFormDistance(double a, double dt, int n)
{
    return a * dt * dt * n * (n - 1) / 2.0;
}

TEST_F(PhysicsSimulationTest, FreeFallFromRestFollowsTheClosedFormStepByStep)
{
    PhysicsBody* body = addBody(PhysicsBody::createCircle(5), Vec2(100, 10000));
    const float dt = 1.0f / 60;
    for (int n = 1; n <= 120; ++n) {
        world->update(dt, true);
        const double expectedY = 10000 + closedFormDistance(-98.0, dt, n);
        ASSERT_NEAR(expectedY, body->getPosition().y, 1e-3 * std::max(1.0, std::fabs(expectedY - 10000)) + 2e-3)
            << "step " << n;
        ASSERT_NEAR(-98.0 * dt * n, body->getVelocity().y, 1e-3) << "step " << n;
        ASSERT_FLOAT_EQ(100, body->getPosition().x);
    }
    // Two seconds of fall: within one step's error of ½·g·t².
    EXPECT_NEAR(-0.5 * 98 * 2 * 2, body->getPosition().y - 10000, 98 * 2 * dt);
}

TEST_F(PhysicsSimulationTest, ABodyWithGravityDisabledStaysAtRestFor600Steps)
{
    PhysicsBody* body = addBody(PhysicsBody::createBox(Size(10, 10)), Vec2(50, 60));
    body->setGravityEnable(false);
    PhysicsBody* falling = addBody(PhysicsBody::createBox(Size(10, 10)), Vec2(500, 60));
    for (int i = 0; i < 600; ++i)
        frame();
    EXPECT_EQ(Vec2(50, 60), body->getPosition());
    EXPECT_EQ(Vec2::ZERO, body->getVelocity());
    EXPECT_LT(falling->getPosition().y, 60 - 100);

    // A new gravity leaves it floating; switching gravity back on drops it.
    world->setGravity(Vec2(0, -50));
    for (int i = 0; i < 60; ++i)
        frame();
    EXPECT_EQ(Vec2(50, 60), body->getPosition());
    body->setGravityEnable(true);
    frame();
    frame();
    EXPECT_LT(body->getPosition().y, 60);
}

TEST_F(PhysicsSimulationTest, APersistentForceAcceleratesAsForceOverMass)
{
    PhysicsBody* body = addBody(PhysicsBody::create(2, 100), Vec2(0, 0));
    body->setGravityEnable(false);
    body->applyForce(Vec2(10, -4));
    const float dt = 1.0f / 100;
    for (int n = 1; n <= 200; ++n) {
        world->update(dt, true);
        ASSERT_NEAR(5.0 * dt * n, body->getVelocity().x, 1e-4) << "step " << n;
        ASSERT_NEAR(-2.0 * dt * n, body->getVelocity().y, 1e-4) << "step " << n;
    }
    EXPECT_NEAR(closedFormDistance(5, dt, 200), body->getPosition().x, 1e-3);

    // resetForces ends the acceleration; the body coasts.
    body->resetForces();
    const Vec2 v = body->getVelocity();
    world->update(dt, true);
    EXPECT_NEAR(v.x, body->getVelocity().x, 1e-5);

    // A force off the centre also turns the body.
    body->applyForce(Vec2(0, 10), Vec2(5, 0));
    world->update(dt, true);
    EXPECT_GT(body->getAngularVelocity(), 0.0f);
}

TEST_F(PhysicsSimulationTest, TheVelocityLimitsCapSpeed)
{
    PhysicsBody* body = addBody(PhysicsBody::createCircle(5), Vec2(0, 1000));
    body->setVelocityLimit(30);
    body->setAngularVelocityLimit(2);
    body->applyTorque(1e6f);
    float maxSpeed = 0;
    for (int i = 0; i < 120; ++i) {
        frame();
        maxSpeed = std::max(maxSpeed, body->getVelocity().length());
        ASSERT_LE(std::fabs(body->getAngularVelocity()), 2.0f + 1e-4f);
    }
    EXPECT_NEAR(30.0f, maxSpeed, 1e-3);
    EXPECT_NEAR(30.0f, body->getVelocity().length(), 1e-3);
    EXPECT_FLOAT_EQ(30.0f, body->getVelocityLimit());
    EXPECT_FLOAT_EQ(2.0f, body->getAngularVelocityLimit());
}

TEST_F(PhysicsSimulationTest, AnElasticHeadOnCollisionOfEqualMassesExchangesVelocities)
{
    world->setGravity(Vec2::ZERO);
    const PhysicsMaterial elastic(1, 1, 0);
    PhysicsBody* a = addBody(PhysicsBody::createCircle(10, elastic), Vec2(100, 300));
    PhysicsBody* b = addBody(PhysicsBody::createCircle(10, elastic), Vec2(200, 300));
    ASSERT_FLOAT_EQ(a->getMass(), b->getMass());
    a->setVelocity(Vec2(120, 0));
    for (int i = 0; i < 120; ++i)
        world->update(1.0f / 120, true);
    EXPECT_NEAR(0.0f, a->getVelocity().x, 1.2f);
    EXPECT_NEAR(120.0f, b->getVelocity().x, 1.2f);
    EXPECT_NEAR(0.0f, a->getVelocity().y, 1e-3);
    EXPECT_NEAR(0.0f, b->getVelocity().y, 1e-3);
    // Momentum is kept exactly by the solver.
    EXPECT_NEAR(120.0f, a->getVelocity().x + b->getVelocity().x, 1e-3);
}

TEST_F(PhysicsSimulationTest, APendulumOnAPinJointSwingsWithTheSmallAngleFormulasPeriod)
{
    world->setGravity(Vec2(0, -98));
    const Vec2 pivot(400, 400);
    const float length = 100;
    const float theta0 = 5 * float(M_PI) / 180;
    PhysicsBody* anchor = addBody(PhysicsBody::create(), pivot);
    anchor->setDynamic(false);
    const float mass = 2, moment = 1e-3f;
    PhysicsBody* bob =
        addBody(PhysicsBody::create(mass, moment), pivot + Vec2(length * std::sin(theta0), -length * std::cos(theta0)));
    PhysicsJoint* pin = PhysicsJointPin::construct(anchor, bob, pivot);
    ASSERT_NE(nullptr, pin);
    world->addJoint(pin);

    // Physical pendulum: T = 2π·sqrt((I + m·L²) / (m·g·L)).
    const double expected = 2 * M_PI * std::sqrt((moment + mass * length * length) / (mass * 98.0 * length));
    const double dt = 1.0 / 300;
    std::vector<double> crossings; // times x passes the pivot going right
    double prevX = bob->getPosition().x - pivot.x;
    for (int i = 1; i <= 8000 && crossings.size() < 3; ++i) {
        world->update(float(dt), true);
        const double x = bob->getPosition().x - pivot.x;
        if (prevX < 0 && x >= 0)
            crossings.push_back(i * dt - dt * x / (x - prevX));
        prevX = x;
    }
    ASSERT_EQ(3u, crossings.size());
    const double period = (crossings[2] - crossings[0]) / 2;
    EXPECT_NEAR(expected, period, expected * 0.01);
    // The rod keeps its length.
    EXPECT_NEAR(length, (bob->getPosition() - pivot).length(), 0.5);
}

TEST_F(PhysicsSimulationTest, UpdateRateSubstepsSpeedAndStep)
{
    // A new world.
    EXPECT_EQ(Vec2(0, -98), world->getGravity());
    EXPECT_FLOAT_EQ(1, world->getSpeed());
    EXPECT_EQ(1, world->getUpdateRate());
    EXPECT_EQ(1, world->getSubsteps());
    EXPECT_TRUE(world->isAutoStep());
    EXPECT_EQ(0, world->getDebugDrawMask());

    struct Case {
        const char* name;
        int rate, substeps;
        float speed;
        int frames;
        double expectedSteps; // steps of the space
        double stepDt;
    };
    const Case cases[] = {
        {"rate 3 steps once every third frame by 1/20", 3, 1, 1.0f, 6, 2, 1.0 / 20},
        {"substeps 4 step four times by 1/240", 1, 4, 1.0f, 1, 4, 1.0 / 240},
        {"speed 2 doubles the step", 1, 1, 2.0f, 3, 3, 2.0 / 60},
        {"speed 0 freezes", 1, 1, 0.0f, 5, 5, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world->setUpdateRate(c.rate);
        world->setSubsteps(c.substeps);
        world->setSpeed(c.speed);
        PhysicsBody* body = addBody(PhysicsBody::createCircle(1), Vec2(0, 0));
        for (int i = 0; i < c.frames; ++i)
            frame(1.0f / 60);
        const int n = int(c.expectedSteps);
        EXPECT_NEAR(-98.0 * c.stepDt * n, body->getVelocity().y, 1e-3);
        EXPECT_NEAR(closedFormDistance(-98.0, c.stepDt, n), body->getPosition().y, 1e-3);
        world->removeBody(body);
        world->setSubsteps(1);
    }

    world->setUpdateRate(5);
    world->setSubsteps(2);
    EXPECT_EQ(1, world->getUpdateRate());
    world->setSubsteps(0);
    EXPECT_EQ(2, world->getSubsteps());
    world->setSpeed(-1);
    EXPECT_FLOAT_EQ(0, world->getSpeed());
    world->setUpdateRate(0);
    EXPECT_EQ(1, world->getUpdateRate());

    // step does nothing while the world auto-steps; otherwise one step of
    // the given time whatever the speed and substeps.
    world->setSpeed(1);
    PhysicsBody* body = addBody(PhysicsBody::createCircle(1), Vec2(0, 0));
    world->step(0.1f);
    EXPECT_EQ(Vec2::ZERO, body->getVelocity());
    world->setAutoStep(false);
    frame();
    EXPECT_EQ(Vec2::ZERO, body->getVelocity());
    world->step(0.1f);
    EXPECT_NEAR(-9.8f, body->getVelocity().y, 1e-4);
}

} // namespace
