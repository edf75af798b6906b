#pragma once
// Shared set-up of the physics tests: the physics hooks registered, a
// director window of 960 x 640, and a physics scene that the fixture holds
// and lets go (with the autorelease pool and the director) after each test.

#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "base/EventDispatcher.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsJoint.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsWorld.h"

#include <gtest/gtest.h>

namespace corvid::test {

class PhysicsSceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cc::registerPhysics();
        cc::Director::getInstance()->setWinSize(cc::Size(960, 640));
        // The director enables its dispatcher when it gets a view; these
        // tests have none.
        cc::Director::getInstance()->getEventDispatcher()->setEnabled(true);
        scene = cc::Scene::createWithPhysics();
        ASSERT_NE(nullptr, scene);
        scene->retain();
        world = scene->getPhysicsWorld();
        ASSERT_NE(nullptr, world);
    }

    void TearDown() override
    {
        if (scene)
            scene->release();
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        cc::Director::destroyInstance();
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // One frame of the scene's own update (the world auto-steps).
    void frame(float dt = 1.0f / 60) { scene->update(dt); }

    // A body (with no node) in the world.
    cc::PhysicsBody* addBody(cc::PhysicsBody* body, const cc::Vec2& position)
    {
        EXPECT_NE(nullptr, body);
        body->setPosition(position);
        world->addBody(body);
        return body;
    }

    cc::Scene* scene = nullptr;
    cc::PhysicsWorld* world = nullptr;
};

} // namespace corvid::test
