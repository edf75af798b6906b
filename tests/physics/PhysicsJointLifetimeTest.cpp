// A body destroyed while one of its joints lives elsewhere: in the world of
// the other body, waiting to enter a world, in no world, or in no world but
// still waiting to leave one. The joint dies with the body, the other body
// and every world forget it, and the worlds step on without reaching it.
#include "PhysicsTestSupport.h"

#include <functional>
#include <string>
#include <vector>

using namespace cc;

namespace {

class PhysicsJointLifetimeTest : public corvid::test::PhysicsSceneTest {
protected:
    void SetUp() override
    {
        PhysicsSceneTest::SetUp();
        other = Scene::createWithPhysics();
        ASSERT_NE(nullptr, other);
        other->retain();
        otherWorld = other->getPhysicsWorld();
        a = PhysicsBody::createCircle(5);
        a->setPosition(Vec2(0, 0));
        otherWorld->addBody(a);
        b = PhysicsBody::createCircle(5);
        b->setPosition(Vec2(30, 0));
        b->retain();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    void TearDown() override
    {
        if (b)
            b->release();
        other->release();
        PhysicsSceneTest::TearDown();
    }

    // Runs f while the other world's space is locked (inside a point query
    // that finds body a).
    void whileLocked(const std::function<void()>& f)
    {
        bool ran = false;
        otherWorld->queryPoint(
            [&](PhysicsWorld& w, PhysicsShape&, void*) {
                EXPECT_TRUE(w.isLocked());
                if (!ran)
                    f();
                ran = true;
                return true;
            },
            a->getPosition(), nullptr);
        ASSERT_TRUE(ran);
    }

    void freeB()
    {
        b->removeFromWorld();
        PhysicsBody* last = b;
        b = nullptr;
        last->release();
    }

    Scene* other = nullptr;
    PhysicsWorld* otherWorld = nullptr;
    PhysicsBody* a = nullptr; // in the other world
    PhysicsBody* b = nullptr; // held by the test only
};

TEST_F(PhysicsJointLifetimeTest, ABodyDestroyedTakesItsJointFromWhereverItLives)
{
    struct Case {
        const char* name;
        // Places the joint and destroys b (with freeB).
        std::function<void(PhysicsJoint*)> run;
    };
    const std::vector<Case> cases = {
        {"in the other body's world, b in a world of its own",
         [this](PhysicsJoint* j) {
             world->addBody(b);
             otherWorld->addJoint(j);
             freeB();
         }},
        {"waiting to enter the other body's world",
         [this](PhysicsJoint* j) {
             whileLocked([&] { otherWorld->addJoint(j); });
             freeB();
         }},
        {"waiting to enter, b destroyed during the same lock",
         [this](PhysicsJoint* j) {
             whileLocked([&] {
                 otherWorld->addJoint(j);
                 freeB();
             });
         }},
        {"in no world", [this](PhysicsJoint*) { freeB(); }},
        {"in no world, waiting to leave the other body's world",
         [this](PhysicsJoint* j) {
             otherWorld->addJoint(j);
             whileLocked([&] { j->removeFormWorld(); });
             freeB();
         }},
        {"in no world, waiting to leave, b destroyed during the same lock",
         [this](PhysicsJoint* j) {
             otherWorld->addJoint(j);
             whileLocked([&] {
                 j->removeFormWorld();
                 freeB();
             });
         }},
        {"in the other body's world, b destroyed while it is locked",
         [this](PhysicsJoint* j) {
             otherWorld->addJoint(j);
             whileLocked([&] { freeB(); });
         }},
        {"destroyed while its world is locked, b freed before the world applies that",
         [this](PhysicsJoint* j) {
             otherWorld->addJoint(j);
             whileLocked([&] { PhysicsJoint::destroy(j); });
             PhysicsBody* kept = b;
             freeB();
             // The constraints waiting to leave still reach b's Chipmunk
             // body: b lives until the world applies the removal.
             EXPECT_EQ(kept->getReferenceCount(), 1u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!b) {
            b = PhysicsBody::createCircle(5);
            b->setPosition(Vec2(30, 0));
            b->retain();
            PoolManager::getInstance()->getCurrentPool()->clear();
        }
        PhysicsJoint* joint = PhysicsJointDistance::construct(a, b, Vec2::ZERO, Vec2::ZERO);
        ASSERT_NE(nullptr, joint);
        c.run(joint);
        ASSERT_EQ(nullptr, b);
        EXPECT_TRUE(a->getJoints().empty());
        EXPECT_TRUE(otherWorld->getAllJoints().empty());
        EXPECT_TRUE(world->getAllJoints().empty());
        // Both worlds apply what waits and step; a drops out of the joint's
        // reach as well.
        for (int i = 0; i < 3; ++i) {
            other->update(1.0f / 60);
            frame();
        }
        EXPECT_TRUE(a->getJoints().empty());
        EXPECT_TRUE(otherWorld->getAllJoints().empty());
    }
}

} // namespace
