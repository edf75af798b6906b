// UI keyframes turned into actions: every easing type against the numpy
// tween curves of tools/tween_reference.py, the Bezier easing with and
// without its four parameters, rotations from a source keyframe, opacity
// bytes and the defaults of new keyframes.

#include "studio/UaTestSupport.h"

#include "2d/actions/ActionEase.h"
#include "2d/Node.h"

#include <typeinfo>

using namespace corvid::test;

namespace {

namespace ua_tween {
struct TweenCase {
    int type;
    float t;
    double expected;
};
struct ElasticCase {
    int type;
    float period;
    float t;
    double expected;
};
struct PowerCase {
    int kind;
    float rate;
    float t;
    double expected;
};
struct BezierCase {
    float p0, p1, p2, p3, t;
    double expected;
};
struct SplineCase {
    float p[4][2];
    float tension;
    float t;
    double x, y;
};
#include "2d/actions/tween_reference_data.inc"
} // namespace ua_tween

// Runs `action` on a fresh node at fraction t and returns the node.
cc::Node* uaShow(cc::ActionInterval* action, float t, cc::Node* node)
{
    action->startWithTarget(node);
    action->update(t);
    return node;
}

using UaFrameTest = UaTest;

TEST_F(UaFrameTest, EveryEasingTypeFollowsItsCurve)
{
    cc::Node* node = cc::Node::create();
    for (const auto& c : ua_tween::kTweenCases) {
        ccs::ActionMoveFrame* frame = ccs::ActionMoveFrame::create();
        frame->setPosition(cc::Vec2(1000, 0));
        frame->setEasingType(c.type);
        node->setPosition(cc::Vec2(0, 0));
        cc::ActionInterval* action = frame->getAction(2.0f);
        ASSERT_NE(action, nullptr);
        EXPECT_FLOAT_EQ(action->getDuration(), 2.0f);
        uaShow(action, c.t, node);
        EXPECT_NEAR(node->getPositionX(), 1000.0 * c.expected, 0.05) << "type " << c.type << " t " << c.t;
    }
}

TEST_F(UaFrameTest, TypesOutsideTheTableAndShortBezierStayPlain)
{
    struct Case {
        int type;
        std::vector<float> params;
        bool plain;
    } cases[] = {
        {0, {}, true},
        {31, {}, true},
        {-2, {}, true},
        {10000, {}, true},
        // A Bezier easing reads four parameters: fewer leave the action plain.
        {-1, {}, true},
        {-1, {0.0f, 0.9f, 0.1f}, true},
        {-1, {0.0f, 1.4f, -0.3f, 1.0f}, false},
        {11, {}, false},
    };
    cc::Node* node = cc::Node::create();
    for (const Case& c : cases) {
        ccs::ActionScaleFrame* frame = ccs::ActionScaleFrame::create();
        frame->setScaleX(11);
        frame->setEasingType(c.type);
        frame->setEasingParameter(c.params);
        cc::ActionInterval* action = frame->getAction(1.0f);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(typeid(*action) == typeid(cc::ScaleTo), c.plain) << c.type << " " << c.params.size();
        node->setScale(1);
        uaShow(action, 0.25f, node);
        if (c.plain) {
            EXPECT_FLOAT_EQ(node->getScaleX(), 3.5f) << c.type;
        }
    }
    // The Bezier curve over (0, 1.4, -0.3, 1) at t = 0.25.
    ccs::ActionScaleFrame* bezier = ccs::ActionScaleFrame::create();
    bezier->setScaleX(11);
    bezier->setEasingType(-1);
    bezier->setEasingParameter({0.0f, 1.4f, -0.3f, 1.0f, 99.0f});
    node->setScale(1);
    uaShow(bezier->getAction(1.0f), 0.25f, node);
    const double b = 3 * 0.25 * 0.5625 * 1.4 + 3 * 0.0625 * 0.75 * -0.3 + 0.015625;
    EXPECT_NEAR(node->getScaleX(), 1 + 10 * b, 1e-4);
}

TEST_F(UaFrameTest, KeyframeKindsAndDefaults)
{
    cc::Node* node = cc::Node::create();

    // New keyframes: scale to 1, tint to white, fade to 255, move to the origin.
    node->setScale(3);
    node->setColor(cc::Color3B(1, 2, 3));
    node->setOpacity(9);
    node->setPosition(cc::Vec2(5, 5));
    node->setRotation(30);
    uaShow(ccs::ActionScaleFrame::create()->getAction(1), 1, node);
    uaShow(ccs::ActionTintFrame::create()->getAction(1), 1, node);
    uaShow(ccs::ActionFadeFrame::create()->getAction(1), 1, node);
    uaShow(ccs::ActionMoveFrame::create()->getAction(1), 1, node);
    uaShow(ccs::ActionRotationFrame::create()->getAction(1), 1, node);
    EXPECT_EQ(node->getScaleX(), 1);
    EXPECT_EQ(node->getScaleY(), 1);
    EXPECT_EQ(node->getColor(), cc::Color3B(255, 255, 255));
    EXPECT_EQ(node->getOpacity(), 255);
    EXPECT_EQ(node->getPosition(), cc::Vec2(0, 0));
    EXPECT_EQ(node->getRotation(), 0);
    for (int type = ccs::kKeyframeMove; type < ccs::kKeyframeMax; ++type) {
        ccs::ActionFrame* frames[] = {ccs::ActionMoveFrame::create(), ccs::ActionScaleFrame::create(),
                                      ccs::ActionRotationFrame::create(), ccs::ActionTintFrame::create(),
                                      ccs::ActionFadeFrame::create()};
        EXPECT_EQ(frames[type]->getFrameType(), type);
    }

    // Opacity is kept as given; the fade takes its low byte.
    ccs::ActionFadeFrame* fade = ccs::ActionFadeFrame::create();
    fade->setOpacity(300);
    EXPECT_EQ(fade->getOpacity(), 300);
    uaShow(fade->getAction(1), 1, node);
    EXPECT_EQ(node->getOpacity(), 44);

    // A rotation reached from another turns by the difference; alone it
    // turns to its angle.
    ccs::ActionRotationFrame* from = ccs::ActionRotationFrame::create();
    from->setRotation(30);
    ccs::ActionRotationFrame* to = ccs::ActionRotationFrame::create();
    to->setRotation(90);
    to->setEasingType(5);
    node->setRotation(0);
    cc::ActionInterval* by = to->getAction(1, from);
    uaShow(by, 1, node);
    EXPECT_FLOAT_EQ(node->getRotation(), 60);
    node->setRotation(0);
    uaShow(to->getAction(1, nullptr), 1, node);
    EXPECT_FLOAT_EQ(node->getRotation(), 90);
    // Other kinds ignore the source.
    ccs::ActionMoveFrame* move = ccs::ActionMoveFrame::create();
    move->setPosition(cc::Vec2(7, 8));
    uaShow(move->getAction(1, from), 1, node);
    EXPECT_EQ(node->getPosition(), cc::Vec2(7, 8));

    // The bare keyframe has no action.
    auto* bare = new ccs::ActionFrame();
    {
        LogCapture log;
        EXPECT_EQ(bare->getAction(1), nullptr);
        EXPECT_EQ(bare->getAction(1, from), nullptr);
        EXPECT_TRUE(log.contains("Need a definition of <getAction> for ActionFrame"));
    }
    EXPECT_EQ(bare->getEasingAction(nullptr), nullptr);
    bare->release();
}

} // namespace
