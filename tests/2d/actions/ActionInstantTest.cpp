// Instant actions, Follow, the camera actions and ActionTween: their effect
// on nodes, reverses and clones, and their handling of missing or
// unsuitable targets.

#include "2d/actions/Action.h"
#include "2d/actions/ActionCamera.h"
#include "2d/actions/ActionInstant.h"
#include "2d/actions/ActionInterval.h"
#include "2d/actions/ActionManager.h"
#include "2d/actions/ActionTween.h"
#include "2d/Node.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "math/Mat4.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <typeinfo>
#include <vector>

using namespace cc;

namespace {

class ActionInstantTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    // Runs an instant action on a node as the action manager would.
    static void run(Action* a, Node* n)
    {
        a->startWithTarget(n);
        a->step(0.016f);
        a->stop();
    }
};

class TweenedNode : public Node, public ActionTweenDelegate {
public:
    static TweenedNode* create() { return createWith<TweenedNode>([](TweenedNode* n) { return n->init(); }); }
    void updateTweenAction(float value, const std::string& key) override
    {
        values.push_back(value);
        keys.push_back(key);
    }
    std::vector<float> values;
    std::vector<std::string> keys;
};

} // namespace

TEST_F(ActionInstantTest, VisibilityPlacementAndReverses)
{
    Node* node = Node::create();
    run(Hide::create(), node);
    EXPECT_FALSE(node->isVisible());
    run(Hide::create()->reverse(), node);
    EXPECT_TRUE(node->isVisible());
    EXPECT_EQ(typeid(Hide), typeid(*Show::create()->reverse()));
    run(ToggleVisibility::create(), node);
    run(ToggleVisibility::create(), node);
    EXPECT_TRUE(node->isVisible());
    run(Place::create(Vec2(7, 9)), node);
    EXPECT_EQ(Vec2(7, 9), node->getPosition());

    // Without a target none of them touches anything.
    for (ActionInstant* a : std::initializer_list<ActionInstant*>{
             Show::create(), Hide::create(), ToggleVisibility::create(), RemoveSelf::create(), FlipX::create(true),
             FlipY::create(true), Place::create(Vec2(1, 1))})
        run(a, nullptr);
    // Flips on a node that is not a sprite do nothing.
    run(FlipX::create(true), node);
    run(FlipY::create(true), node);
    FlipX* fx = FlipX::create(true)->reverse();
    ASSERT_NE(nullptr, fx);
    EXPECT_EQ(typeid(FlipX), typeid(*fx));
}

TEST_F(ActionInstantTest, RemoveSelfAndCallFunctions)
{
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    run(RemoveSelf::create(false), child);
    EXPECT_EQ(nullptr, child->getParent());

    int plain = 0;
    Node* seen = nullptr;
    auto* call = CallFunc::create([&] { ++plain; });
    run(call, parent);
    run(call->clone(), parent);
    run(call->reverse(), parent);
    EXPECT_EQ(3, plain);
    auto* callN = CallFuncN::create([&](Node* n) { seen = n; });
    run(callN->clone(), child);
    EXPECT_EQ(child, seen);
    run(CallFunc::create(std::function<void()>()), parent); // empty: nothing

    // Inside a sequence an instant runs when its turn comes.
    Node* node = Node::create();
    auto* seq = Sequence::create({Hide::create(), DelayTime::create(1), Show::create()});
    seq->startWithTarget(node);
    seq->step(0);
    EXPECT_FALSE(node->isVisible());
    seq->step(0.5f);
    EXPECT_FALSE(node->isVisible());
    seq->step(0.6f);
    EXPECT_TRUE(node->isVisible());
}

TEST_F(ActionInstantTest, FollowKeepsTheNodeCentredWithinTheWorld)
{
    Director::getInstance()->setWinSize(Size(480, 320));
    Node* layer = Node::create();
    Node* hero = Node::create();
    hero->setPosition(1000, 500);
    Follow* free = Follow::create(hero);
    free->startWithTarget(layer);
    free->step(0);
    EXPECT_EQ(Vec2(-760, -340), layer->getPosition());
    EXPECT_FALSE(free->isBoundarySet());

    Follow* bounded = Follow::create(hero, Rect(0, 0, 2000, 320));
    bounded->startWithTarget(layer);
    for (float x : {-100.0f, 300.0f, 1000.0f, 2500.0f}) {
        hero->setPosition(x, 900);
        bounded->step(0);
        EXPECT_GE(layer->getPositionX(), -1520.0f);
        EXPECT_LE(layer->getPositionX(), 0.0f);
        EXPECT_EQ(0.0f, layer->getPositionY());
    }
    Follow* covered = Follow::create(hero, Rect(0, 0, 300, 200));
    layer->setPosition(3, 4);
    covered->startWithTarget(layer);
    covered->step(0);
    EXPECT_EQ(Vec2(3, 4), layer->getPosition());

    // Done once the followed node is not running.
    EXPECT_TRUE(free->isDone());
    Scene* scene = Scene::create();
    scene->addChild(hero);
    scene->onEnter();
    EXPECT_FALSE(free->isDone());
    scene->onExit();
    EXPECT_TRUE(free->isDone());
    EXPECT_NE(nullptr, free->clone());
}

TEST_F(ActionInstantTest, OrbitCameraTurnsTheNodeAroundItsAnchor)
{
    Node* node = Node::create();
    node->setContentSize(Size(100, 100));
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto* fresh = OrbitCamera::create(1, nan, 0, nan, 0, nan, 0);
    fresh->startWithTarget(node);
    fresh->update(0);
    // From the initial eye: radius 1, zenith 0, azimuth 0.
    EXPECT_NEAR(FLT_EPSILON, fresh->getEye().z, 1e-12);

    auto* orbit = OrbitCamera::create(1, 1, 0, 0, 180, 0, 0);
    orbit->startWithTarget(node);
    orbit->update(0.5f);
    // Edge-on: the eye lies on the X axis, so the node's plane projects onto
    // the vertical line through its anchor.
    EXPECT_NEAR(FLT_EPSILON, orbit->getEye().x, 1e-10);
    EXPECT_NEAR(0.0f, orbit->getEye().z, 1e-10);
    const Mat4& m = node->getNodeToParentTransform();
    Vec3 corner, anchor, other;
    m.transformVector(100, 100, 0, 1, &corner);
    m.transformVector(50, 0, 0, 1, &anchor);
    m.transformVector(0, 30, 0, 1, &other);
    EXPECT_NEAR(corner.x, anchor.x, 1e-3);
    EXPECT_NEAR(other.x, anchor.x, 1e-3);
    // At the start it faces the viewer: x is kept.
    orbit->update(0.0f);
    const Mat4& m0 = node->getNodeToParentTransform();
    m0.transformVector(100, 100, 0, 1, &corner);
    m0.transformVector(0, 100, 0, 1, &other);
    EXPECT_NEAR(100.0f, corner.x - other.x, 1e-3);

    // The reverse of a camera action is a ReverseTime around its clone.
    ActionInterval* rev = orbit->reverse();
    ASSERT_NE(nullptr, rev);
    EXPECT_EQ(typeid(ReverseTime), typeid(*rev));
    // No target: setting the eye only stores it.
    ActionCamera loose;
    loose.setEye(1, 2, 3);
    EXPECT_EQ(Vec3(1, 2, 3), loose.getEye());
}

TEST_F(ActionInstantTest, ActionTweenDrivesANamedPropertyOfADelegate)
{
    TweenedNode* node = TweenedNode::create();
    auto* tween = ActionTween::create(1, "zoomScale", 0, 100);
    tween->startWithTarget(node);
    tween->update(0.25f);
    tween->update(1.0f);
    ASSERT_EQ(2u, node->values.size());
    EXPECT_FLOAT_EQ(25.0f, node->values[0]);
    EXPECT_EQ(100.0f, node->values[1]);
    EXPECT_EQ("zoomScale", node->keys[0]);

    ActionTween* back = tween->reverse();
    node->values.clear();
    back->startWithTarget(node);
    back->update(1.0f);
    EXPECT_EQ(0.0f, node->values.at(0));

    // A plain node is left alone.
    Node* plain = Node::create();
    tween->startWithTarget(plain);
    tween->update(0.5f);
}
