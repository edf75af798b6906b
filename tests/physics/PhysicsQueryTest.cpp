// World queries (ray, rectangle, point, nearest) against shapes placed at
// known spots, the shared continuation flag, and the debug view drawn on
// Mesa and read back.
#include "PhysicsTestSupport.h"

#include "2d/SceneRenderSupport.h"
#include "physics/PhysicsDebugDraw.h"

#include <algorithm>
#include <vector>

using namespace cc;
using corvid::test::rgba;

namespace {

class PhysicsQueryTest : public corvid::test::PhysicsSceneTest {
protected:
    void SetUp() override
    {
        PhysicsSceneTest::SetUp();
        world->setGravity(Vec2::ZERO);
        // Three boxes on the x axis, 10 wide, from x = 25, 45 and 65.
        for (int i = 0; i < 3; ++i) {
            boxes[i] = addBody(PhysicsBody::createBox(Size(10, 10)), Vec2(30.0f + 20 * i, 0));
            boxes[i]->getFirstShape()->setTag(i + 1);
        }
        circle = addBody(PhysicsBody::createCircle(10), Vec2(50, 50));
    }

    std::vector<int> rayTags(bool stopAtFirst)
    {
        std::vector<int> tags;
        world->rayCast(
            [&](PhysicsWorld&, const PhysicsRayCastInfo& info, void* data) {
                EXPECT_EQ(this, data);
                tags.push_back(info.shape->getTag());
                return !stopAtFirst;
            },
            Vec2(0, 0), Vec2(100, 0), this);
        std::sort(tags.begin(), tags.end());
        return tags;
    }

    PhysicsBody* boxes[3] = {};
    PhysicsBody* circle = nullptr;
};

TEST_F(PhysicsQueryTest, ARayDeliversTheShapesItCrossesUntilTheCallbackSaysStop)
{
    EXPECT_EQ((std::vector<int>{1, 2, 3}), rayTags(false));
    EXPECT_EQ(1u, rayTags(true).size());

    // The first box is entered at a quarter of the ray.
    bool seen = false;
    world->rayCast(
        [&](PhysicsWorld&, const PhysicsRayCastInfo& info, void*) {
            if (info.shape->getTag() == 1) {
                seen = true;
                EXPECT_NEAR(0.25f, info.fraction, 1e-5);
                EXPECT_NEAR(25.0f, info.contact.x, 1e-4);
                EXPECT_FLOAT_EQ(0.0f, info.contact.y);
                EXPECT_EQ(Vec2(-1, 0), info.normal);
                EXPECT_EQ(Vec2(100, 0), info.end);
            }
            return true;
        },
        Vec2(0, 0), Vec2(100, 0), nullptr);
    EXPECT_TRUE(seen);
    // An empty callback does nothing.
    world->rayCast(nullptr, Vec2(0, 0), Vec2(100, 0), nullptr);
}

TEST_F(PhysicsQueryTest, RectanglesUseBoundingBoxesAndPointsUseTheShapes)
{
    // Inside the circle's box, outside the circle.
    const Vec2 corner(42, 42);
    std::vector<PhysicsShape*> rect;
    world->queryRect(
        [&](PhysicsWorld&, PhysicsShape& shape, void*) {
            rect.push_back(&shape);
            return true;
        },
        Rect(corner.x, corner.y, 0, 0), nullptr);
    EXPECT_EQ((std::vector<PhysicsShape*>{circle->getFirstShape()}), rect);

    int points = 0;
    world->queryPoint([&](PhysicsWorld&, PhysicsShape&, void*) { return ++points, true; }, corner, nullptr);
    EXPECT_EQ(0, points);
    world->queryPoint([&](PhysicsWorld&, PhysicsShape&, void*) { return ++points, true; }, Vec2(50, 50), nullptr);
    EXPECT_EQ(1, points);

    // A rectangle over all three boxes, stopped after the first.
    int count = 0;
    world->queryRect([&](PhysicsWorld&, PhysicsShape&, void*) { return ++count, false; }, Rect(0, -10, 100, 20),
                     nullptr);
    EXPECT_EQ(1, count);
    count = 0;
    world->queryRect([&](PhysicsWorld&, PhysicsShape&, void*) { return ++count, true; }, Rect(0, -10, 100, 20),
                     nullptr);
    EXPECT_EQ(3, count);
}

TEST_F(PhysicsQueryTest, ShapesAtAPointAndTheNearestOne)
{
    PhysicsBody* overlap = addBody(PhysicsBody::createCircle(8), Vec2(50, 55));
    Vector<PhysicsShape*> both = world->getShapes(Vec2(50, 52));
    EXPECT_EQ(2, both.size());
    EXPECT_TRUE(both.contains(circle->getFirstShape()));
    EXPECT_TRUE(both.contains(overlap->getFirstShape()));
    PhysicsShape* nearest = world->getShape(Vec2(50, 52));
    EXPECT_TRUE(nearest == circle->getFirstShape() || nearest == overlap->getFirstShape());
    EXPECT_EQ(nullptr, world->getShape(Vec2(500, 500)));
    EXPECT_TRUE(world->getShapes(Vec2(500, 500)).empty());

    // A body moved between steps is found where it now is.
    boxes[0]->setPosition(Vec2(300, 300));
    EXPECT_EQ(boxes[0]->getFirstShape(), world->getShape(Vec2(301, 299)));
}

TEST_F(PhysicsQueryTest, ABodyAddedFromAQueryCallbackJoinsTheSpaceAtTheNextUpdate)
{
    PhysicsBody* late = PhysicsBody::createCircle(3);
    late->setPosition(Vec2(500, 500));
    world->queryPoint(
        [&](PhysicsWorld& w, PhysicsShape&, void*) {
            w.addBody(late);
            return true;
        },
        Vec2(50, 50), nullptr);
    EXPECT_TRUE(world->getAllBodies().contains(late));
    EXPECT_EQ(nullptr, world->getShape(Vec2(500, 500)));
    frame();
    EXPECT_EQ(late->getFirstShape(), world->getShape(Vec2(500, 500)));
}

class PhysicsDebugDrawTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
};

TEST_F(PhysicsDebugDrawTest, ShapesAndJointsAreDrawnIntoTheScene)
{
    corvid::test::SceneRenderFixture gl;
    ASSERT_TRUE(gl.ok());
    registerPhysics();
    Scene* scene = Scene::createWithPhysics();
    ASSERT_NE(nullptr, scene);
    PhysicsWorld* world = scene->getPhysicsWorld();
    world->setGravity(Vec2::ZERO);

    // Nothing to draw in a world without bodies: no node yet to draw with.
    world->setDebugDrawMask(PhysicsWorld::DEBUGDRAW_SHAPE);
    scene->update(1.0f / 60);
    ASSERT_NE(nullptr, world->getDebugDraw());
    EXPECT_EQ(0u, world->getDebugDraw()->getDrawNode()->getTriangleCount());

    auto* node = Node::create();
    node->setPhysicsBody(PhysicsBody::createBox(Size(20, 20)));
    // Edges on pixel centres (x or y = 10.5 and 30.5): the 1-wide outline
    // covers those pixels whole.
    node->setPosition(Vec2(20.5f, 20.5f));
    scene->addChild(node);
    auto* other = Node::create();
    other->setPhysicsBody(PhysicsBody::createCircle(6));
    other->setPosition(Vec2(48, 48));
    scene->addChild(other);
    scene->update(1.0f / 60);

    scene->onEnter();
    gl.clear();
    scene->render(gl.renderer.get());
    // Fill: red at 30 % over black; outline: full red; elsewhere black.
    const uint32_t fill = rgba(77, 0, 0);
    EXPECT_EQ(fill, gl.pixel(20, 20) | 0xff);
    EXPECT_EQ(fill, gl.pixel(48, 48) | 0xff);
    EXPECT_EQ(rgba(255, 0, 0), gl.pixel(20, 10) | 0xff);
    EXPECT_EQ(rgba(0, 0, 0), gl.pixel(60, 8) | 0xff);
    EXPECT_EQ(rgba(0, 0, 0), gl.pixel(34, 34) | 0xff);

    // A disabled body is not drawn.
    other->getPhysicsBody()->setEnable(false);
    scene->update(1.0f / 60);
    gl.clear();
    scene->render(gl.renderer.get());
    EXPECT_EQ(rgba(0, 0, 0), gl.pixel(48, 48) | 0xff);
    EXPECT_EQ(fill, gl.pixel(20, 20) | 0xff);
    other->getPhysicsBody()->setEnable(true);

    // Joints: a distance joint draws a blue line with green ends.
    PhysicsJoint* joint = PhysicsJointDistance::construct(node->getPhysicsBody(), other->getPhysicsBody(),
                                                          Vec2::ZERO, Vec2::ZERO);
    world->addJoint(joint);
    world->setDebugDrawMask(PhysicsWorld::DEBUGDRAW_JOINT);
    scene->update(1.0f / 60);
    gl.clear();
    scene->render(gl.renderer.get());
    EXPECT_EQ(rgba(0, 0, 255), gl.pixel(34, 34) | 0xff);
    EXPECT_EQ(rgba(0, 255, 0), gl.pixel(20, 20) | 0xff);
    EXPECT_EQ(rgba(0, 0, 0), gl.pixel(20, 10) | 0xff); // shapes are off

    // Mask 0 removes the drawer and its node.
    Node* drawNode = world->getDebugDraw()->getDrawNode();
    EXPECT_EQ(scene, drawNode->getParent());
    world->setDebugDrawMask(PhysicsWorld::DEBUGDRAW_NONE);
    EXPECT_EQ(nullptr, world->getDebugDraw());
    EXPECT_FALSE(scene->getChildren().contains(drawNode));
    scene->onExit();
}

} // namespace
