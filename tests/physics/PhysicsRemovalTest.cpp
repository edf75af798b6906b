// A body taken out of its world more than once: by every pair of the ways
// out (removeBody by body or tag, removeAllBodies, removeFromWorld, its
// node letting go of it), from inside a step or outside it, and again from
// the separate handler that the first removal raises. It leaves once: the
// world's list and its space agree, its references balance, and it can be
// added again. A body that moves to another world while its removal from
// the first waits for the step to end enters the other world's space.
#include "PhysicsTestSupport.h"

#include "support/TestSupport.h"

#include "2d/Node.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace cc;

namespace {

const Vec2 kAt(480, 300);

class PhysicsRemovalTest : public corvid::test::PhysicsSceneTest {
protected:
    void SetUp() override
    {
        PhysicsSceneTest::SetUp();
        world->setGravity(Vec2::ZERO);
        // A large static box and, on a node, a small box inside it; they
        // are reported but pass through each other, so that nothing moves.
        PhysicsBody* large = PhysicsBody::createBox(Size(100, 100));
        large->setDynamic(false);
        large->setContactTestBitmask(-1);
        addBody(large, kAt);
        node = Node::create();
        node->setPosition(kAt);
        body = PhysicsBody::createBox(Size(20, 20));
        body->setTag(7);
        body->setContactTestBitmask(-1);
        body->setCollisionBitmask(0);
        body->retain();
        node->setPhysicsBody(body);
        scene->addChild(node);
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    void TearDown() override
    {
        for (EventListener* l : listeners)
            Director::getInstance()->getEventDispatcher()->removeEventListener(l);
        body->release();
        PhysicsSceneTest::TearDown();
    }

    // A listener with the handlers given (a listener without any is refused).
    EventListenerPhysicsContact* listen(std::function<bool(PhysicsContact&)> begin,
                                        std::function<void(PhysicsContact&)> separate)
    {
        auto* l = EventListenerPhysicsContact::create();
        l->onContactBegin = std::move(begin);
        l->onContactSeparate = std::move(separate);
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(l, 1);
        listeners.push_back(l);
        return l;
    }

    bool inList(PhysicsWorld* w, PhysicsBody* b) const
    {
        const auto& bodies = w->getAllBodies();
        return std::find(bodies.begin(), bodies.end(), b) != bodies.end();
    }

    // The world's list and its space agree: every body is at kAt with one
    // shape, so the space has one shape there for every body in the list.
    ::testing::AssertionResult listAndSpaceAgree() const
    {
        const size_t shapes = world->getShapes(kAt).size();
        const size_t bodies = world->getAllBodies().size();
        if (shapes == bodies)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << bodies << " bodies in the list, " << shapes << " shapes in the space";
    }

    Node* node = nullptr;
    PhysicsBody* body = nullptr;
    std::vector<EventListener*> listeners;
};

TEST_F(PhysicsRemovalTest, ABodyTakenOffTwiceLeavesOnce)
{
    using Removal = std::function<void(PhysicsWorld*, Node*, PhysicsBody*)>;
    const std::pair<const char*, Removal> cases[] = {
        {"removeBody twice", [](PhysicsWorld* w, Node*, PhysicsBody* b) { w->removeBody(b); w->removeBody(b); }},
        {"removeBody then removeAllBodies",
         [](PhysicsWorld* w, Node*, PhysicsBody* b) { w->removeBody(b); w->removeAllBodies(); }},
        {"removeFromWorld then removeBody by tag",
         [](PhysicsWorld* w, Node*, PhysicsBody* b) { b->removeFromWorld(); w->removeBody(7); }},
        {"the node lets go twice", [](PhysicsWorld*, Node* n, PhysicsBody*) { n->setPhysicsBody(nullptr); n->setPhysicsBody(nullptr); }},
        {"the node lets go, then removeBody",
         [](PhysicsWorld* w, Node* n, PhysicsBody* b) { n->setPhysicsBody(nullptr); w->removeBody(b); }},
        {"removeBody, then the node lets go",
         [](PhysicsWorld* w, Node* n, PhysicsBody* b) { w->removeBody(b); n->setPhysicsBody(nullptr); }},
    };
    for (const bool inStep : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.first) + (inStep ? ", inside a step" : ", outside a step"));
            // A fresh start: every body out, then a new large box and the
            // small one in again.
            world->removeAllBodies();
            frame();
            PhysicsBody* large = PhysicsBody::createBox(Size(100, 100));
            large->setDynamic(false);
            large->setContactTestBitmask(-1);
            addBody(large, kAt);
            if (node->getPhysicsBody() != body)
                node->setPhysicsBody(body);
            else
                world->addBody(body);
            ASSERT_EQ(world, body->getWorld());
            if (!inStep) {
                frame(); // the pair touches
                ASSERT_TRUE(listAndSpaceAgree());
            }

            // The separate handler that the removal raises repeats it.
            int began = 0, parted = 0;
            auto* l = listen(
                [&](PhysicsContact&) {
                    if (began++ == 0 && inStep)
                        c.second(world, node, body);
                    return true;
                },
                [&](PhysicsContact& contact) {
                    if (contact.getShapeA()->getBody() == body || contact.getShapeB()->getBody() == body) {
                        ++parted;
                        c.second(world, node, body);
                    }
                });
            if (inStep) {
                frame(); // the pair touches: the begin handler removes
                EXPECT_EQ(1, began);
            } else {
                c.second(world, node, body);
            }
            EXPECT_EQ(nullptr, body->getWorld());
            EXPECT_FALSE(inList(world, body));
            frame();
            frame();
            EXPECT_EQ(1, parted);
            EXPECT_TRUE(listAndSpaceAgree());
            // The test's reference and, while it still has it, the node's.
            EXPECT_EQ(1u + (node->getPhysicsBody() == body ? 1u : 0u), body->getReferenceCount());
            Director::getInstance()->getEventDispatcher()->removeEventListener(l);
            listeners.pop_back();

            // And it can come back.
            if (node->getPhysicsBody() == body)
                world->addBody(body);
            else
                node->setPhysicsBody(body);
            frame();
            EXPECT_EQ(world, body->getWorld());
            EXPECT_TRUE(listAndSpaceAgree());
        }
    }
}

TEST_F(PhysicsRemovalTest, ABodyPutBackByTheSeparateHandlerOfItsRemovalStaysInTheSpace)
{
    int parted = 0;
    listen(nullptr, [&](PhysicsContact&) {
        if (parted++ == 0) {
            world->removeBody(body);
            world->addBody(body);
        }
    });
    frame();
    world->removeBody(body);
    EXPECT_EQ(1, parted);
    EXPECT_EQ(world, body->getWorld());
    frame();
    EXPECT_EQ(world, body->getWorld());
    EXPECT_TRUE(inList(world, body));
    EXPECT_TRUE(listAndSpaceAgree());
}

TEST_F(PhysicsRemovalTest, ANodeGivenABodyWhileItLetsGoOfItsOldOneKeepsNeither)
{
    // The node stores "no body" once its detach returns: the body a handler
    // gave it meanwhile must not stay in the world pointing at the node.
    corvid::test::LogCapture logs;
    PhysicsBody* other = PhysicsBody::createCircle(5);
    other->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    bool given = false;
    listen(nullptr, [&](PhysicsContact&) {
        if (!given) {
            given = true;
            node->setPhysicsBody(other);
        }
    });
    frame();
    node->setPhysicsBody(nullptr);
    EXPECT_TRUE(given);
    EXPECT_TRUE(logs.contains("keeps neither"));
    EXPECT_EQ(nullptr, node->getPhysicsBody());
    EXPECT_EQ(nullptr, other->getNode());
    EXPECT_EQ(nullptr, other->getWorld());
    EXPECT_EQ(1u, other->getReferenceCount());
    EXPECT_EQ(1u, body->getReferenceCount());
    node->removeFromParent(); // the node is freed
    frame();
    frame();
    EXPECT_TRUE(listAndSpaceAgree());
    other->release();
}

TEST_F(PhysicsRemovalTest, ABodyMovedToAnotherWorldWhileItsRemovalWaitsEntersThatSpace)
{
    Scene* other = Scene::createWithPhysics();
    ASSERT_NE(nullptr, other);
    other->retain();
    PhysicsWorld* second = other->getPhysicsWorld();
    bool moved = false;
    listen(
        [&](PhysicsContact&) {
            if (!moved) {
                moved = true;
                second->addBody(body);
            }
            return true;
        },
        nullptr);
    frame();
    ASSERT_TRUE(moved);
    EXPECT_EQ(second, body->getWorld());
    EXPECT_FALSE(inList(world, body));
    frame();
    other->update(1.0f / 60);
    EXPECT_TRUE(listAndSpaceAgree());
    ASSERT_EQ(1u, second->getShapes(kAt).size());
    EXPECT_EQ(body, second->getShapes(kAt).front()->getBody());
    second->removeBody(body);
    other->release();
}

} // namespace
