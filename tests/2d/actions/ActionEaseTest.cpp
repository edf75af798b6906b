// Ease actions: node positions under every ease, the class and parameters of
// each reverse, and the wrappers' handling of missing inner actions.

#include "2d/actions/ActionEase.h"
#include "2d/actions/ActionInterval.h"
#include "2d/Node.h"
#include "2d/actions/TweenCurves.h"
#include "base/AutoreleasePool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <typeinfo>

using namespace cc;

namespace {

// Drives ease actions against a shared table that pairs a factory for each ease with its expected
// curve and the class its reverse must have. Two tests loop over that table: one advances eases
// with step() and compares node positions with the curve, the other checks reverses and clones.
// The remaining tests build eases directly, for parameters, Bezier mirroring, null inner actions,
// zero periods and target handling. Actions and nodes come from create() and are never released by
// hand, so they live in the autorelease pool until the fixture clears it after each test.
class ActionEaseTest : public ::testing::Test {
protected:
    // Raw pointers from create() stay usable for the whole test body because the pool is emptied
    // only here. Nothing made in one test may be kept for the next.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

// The curve maps the time fraction to the fraction of the inner move that should be done. Holding
// reverseType by reference is sound because type_info objects live until the program ends.
struct EaseRow {
    const char* name;
    std::function<ActionInterval*(ActionInterval*)> make;
    std::function<float(float)> curve;
    const std::type_info& reverseType;
};

// The table is built on the first call and shared by later ones, so rows must hold factories, not
// actions: an action made here would not outlast the first pool clear.
const std::vector<EaseRow>& easeRows()
{
    using TC = std::function<float(float)>;
    // The expected reverse follows the family. In and Out swap for the exponential, sine, elastic,
    // bounce and back eases, while the rate, quadratic to quintic and circle eases keep their own
    // class, as do the InOut rows. EaseElasticOut gets 0.45 rather than the 0.3 of its siblings,
    // which shows that a given period is really used.
    static const std::vector<EaseRow> rows = {
        {"EaseIn", [](ActionInterval* a) { return EaseIn::create(a, 3.0f); },
         TC([](float t) { return std::pow(t, 3.0f); }), typeid(EaseIn)},
        {"EaseOut", [](ActionInterval* a) { return EaseOut::create(a, 3.0f); },
         TC([](float t) { return std::pow(t, 1.0f / 3.0f); }), typeid(EaseOut)},
        {"EaseInOut", [](ActionInterval* a) { return EaseInOut::create(a, 2.0f); },
         TC([](float t) { return TweenCurves::powerInOut(t, 2.0f); }), typeid(EaseInOut)},
        {"EaseExponentialIn", [](ActionInterval* a) { return EaseExponentialIn::create(a); },
         TC(TweenCurves::expoIn), typeid(EaseExponentialOut)},
        {"EaseExponentialOut", [](ActionInterval* a) { return EaseExponentialOut::create(a); },
         TC(TweenCurves::expoOut), typeid(EaseExponentialIn)},
        {"EaseExponentialInOut", [](ActionInterval* a) { return EaseExponentialInOut::create(a); },
         TC(TweenCurves::expoInOut), typeid(EaseExponentialInOut)},
        {"EaseSineIn", [](ActionInterval* a) { return EaseSineIn::create(a); }, TC(TweenCurves::sineIn),
         typeid(EaseSineOut)},
        {"EaseSineOut", [](ActionInterval* a) { return EaseSineOut::create(a); }, TC(TweenCurves::sineOut),
         typeid(EaseSineIn)},
        {"EaseSineInOut", [](ActionInterval* a) { return EaseSineInOut::create(a); }, TC(TweenCurves::sineInOut),
         typeid(EaseSineInOut)},
        {"EaseElasticIn", [](ActionInterval* a) { return EaseElasticIn::create(a); },
         TC([](float t) { return TweenCurves::elasticIn(t, 0.3f); }), typeid(EaseElasticOut)},
        {"EaseElasticOut", [](ActionInterval* a) { return EaseElasticOut::create(a, 0.45f); },
         TC([](float t) { return TweenCurves::elasticOut(t, 0.45f); }), typeid(EaseElasticIn)},
        {"EaseElasticInOut", [](ActionInterval* a) { return EaseElasticInOut::create(a); },
         TC([](float t) { return TweenCurves::elasticInOut(t, 0.3f); }), typeid(EaseElasticInOut)},
        {"EaseBounceIn", [](ActionInterval* a) { return EaseBounceIn::create(a); }, TC(TweenCurves::bounceIn),
         typeid(EaseBounceOut)},
        {"EaseBounceOut", [](ActionInterval* a) { return EaseBounceOut::create(a); }, TC(TweenCurves::bounceOut),
         typeid(EaseBounceIn)},
        {"EaseBounceInOut", [](ActionInterval* a) { return EaseBounceInOut::create(a); },
         TC(TweenCurves::bounceInOut), typeid(EaseBounceInOut)},
        {"EaseBackIn", [](ActionInterval* a) { return EaseBackIn::create(a); }, TC(TweenCurves::backIn),
         typeid(EaseBackOut)},
        {"EaseBackOut", [](ActionInterval* a) { return EaseBackOut::create(a); }, TC(TweenCurves::backOut),
         typeid(EaseBackIn)},
        {"EaseBackInOut", [](ActionInterval* a) { return EaseBackInOut::create(a); }, TC(TweenCurves::backInOut),
         typeid(EaseBackInOut)},
        {"EaseQuadraticActionIn", [](ActionInterval* a) { return EaseQuadraticActionIn::create(a); },
         TC(TweenCurves::quadIn), typeid(EaseQuadraticActionIn)},
        {"EaseQuadraticActionOut", [](ActionInterval* a) { return EaseQuadraticActionOut::create(a); },
         TC(TweenCurves::quadOut), typeid(EaseQuadraticActionOut)},
        {"EaseQuadraticActionInOut", [](ActionInterval* a) { return EaseQuadraticActionInOut::create(a); },
         TC(TweenCurves::quadInOut), typeid(EaseQuadraticActionInOut)},
        {"EaseCubicActionIn", [](ActionInterval* a) { return EaseCubicActionIn::create(a); },
         TC(TweenCurves::cubicIn), typeid(EaseCubicActionIn)},
        {"EaseCubicActionOut", [](ActionInterval* a) { return EaseCubicActionOut::create(a); },
         TC(TweenCurves::cubicOut), typeid(EaseCubicActionOut)},
        {"EaseCubicActionInOut", [](ActionInterval* a) { return EaseCubicActionInOut::create(a); },
         TC(TweenCurves::cubicInOut), typeid(EaseCubicActionInOut)},
        {"EaseQuarticActionIn", [](ActionInterval* a) { return EaseQuarticActionIn::create(a); },
         TC(TweenCurves::quartIn), typeid(EaseQuarticActionIn)},
        {"EaseQuarticActionOut", [](ActionInterval* a) { return EaseQuarticActionOut::create(a); },
         TC(TweenCurves::quartOut), typeid(EaseQuarticActionOut)},
        {"EaseQuarticActionInOut", [](ActionInterval* a) { return EaseQuarticActionInOut::create(a); },
         TC(TweenCurves::quartInOut), typeid(EaseQuarticActionInOut)},
        {"EaseQuinticActionIn", [](ActionInterval* a) { return EaseQuinticActionIn::create(a); },
         TC(TweenCurves::quintIn), typeid(EaseQuinticActionIn)},
        {"EaseQuinticActionOut", [](ActionInterval* a) { return EaseQuinticActionOut::create(a); },
         TC(TweenCurves::quintOut), typeid(EaseQuinticActionOut)},
        {"EaseQuinticActionInOut", [](ActionInterval* a) { return EaseQuinticActionInOut::create(a); },
         TC(TweenCurves::quintInOut), typeid(EaseQuinticActionInOut)},
        {"EaseCircleActionIn", [](ActionInterval* a) { return EaseCircleActionIn::create(a); },
         TC(TweenCurves::circIn), typeid(EaseCircleActionIn)},
        {"EaseCircleActionOut", [](ActionInterval* a) { return EaseCircleActionOut::create(a); },
         TC(TweenCurves::circOut), typeid(EaseCircleActionOut)},
        {"EaseCircleActionInOut", [](ActionInterval* a) { return EaseCircleActionInOut::create(a); },
         TC(TweenCurves::circInOut), typeid(EaseCircleActionInOut)},
    };
    return rows;
}

} // namespace

// With EaseIn at rate 3, t = 0.375 gives 0.375 cubed, about 0.0527, so x should be 10 + 200 *
// 0.0527, about 20.55.
TEST_F(ActionEaseTest, NodePositionsFollowEachCurveThroughTheTimeModel)
{
    for (const EaseRow& row : easeRows()) {
        Node* node = Node::create();
        node->setPosition(10.0f, 5.0f);
        ActionInterval* ease = row.make(MoveBy::create(2.0f, Vec2(200.0f, 0.0f)));
        ASSERT_NE(nullptr, ease) << row.name;
        EXPECT_EQ(2.0f, ease->getDuration()) << row.name;
        ease->startWithTarget(node);
        // A zero step places the ease at time 0 before any time counts, which keeps it level with
        // elapsed below.
        ease->step(0.0f);
        EXPECT_FLOAT_EQ(10.0f + 200.0f * row.curve(0.0f), node->getPositionX()) << row.name;
        float elapsed = 0.0f;
        // The steps add up to the full 2 seconds and give t = 0.125, 0.375, 0.55, 0.8 and 1, so
        // both halves of the InOut curves are visited and isDone() can hold afterwards.
        for (float dt : {0.25f, 0.5f, 0.35f, 0.5f, 0.4f}) {
            ease->step(dt);
            elapsed += dt;
            const float t = std::min(elapsed / 2.0f, 1.0f);
            EXPECT_NEAR(10.0f + 200.0f * row.curve(t), node->getPositionX(), 1e-3) << row.name << " t " << t;
            EXPECT_EQ(5.0f, node->getPositionY()) << row.name;
        }
        EXPECT_TRUE(ease->isDone()) << row.name;
        ease->stop();
    }
}

TEST_F(ActionEaseTest, ReversesIntoTheDocumentedClassesAroundTheInnerReverse)
{
    for (const EaseRow& row : easeRows()) {
        // The factories return ActionInterval, but getInnerAction() below needs ActionEase, so
        // each row must make a class derived from it.
        auto* ease = static_cast<ActionEase*>(row.make(MoveBy::create(1.0f, Vec2(40.0f, 0.0f))));
        ActionInterval* rev = ease->reverse();
        ASSERT_NE(nullptr, rev) << row.name;
        // typeid on the dereferenced pointer gives the dynamic class, so a reverse of a merely
        // related class fails.
        EXPECT_EQ(std::string(row.reverseType.name()), typeid(*rev).name()) << row.name;
        // The reverse wraps the inner action's reverse: it moves the other way.
        Node* node = Node::create();
        rev->startWithTarget(node);
        rev->update(1.0f);
        // The tolerance must stay above 0.04: EaseExponentialOut reverses into EaseExponentialIn,
        // which ends at 0.999 and so stops at -39.96.
        EXPECT_NEAR(-40.0f, node->getPositionX(), 0.05) << row.name;

        ActionInterval* copy = ease->clone();
        ASSERT_NE(nullptr, copy) << row.name;
        EXPECT_EQ(typeid(*ease), typeid(*copy)) << row.name;
        // The clone needs its own inner action, since an inner action holds a single target and
        // sharing it would tie both eases together.
        EXPECT_NE(ease->getInnerAction(), static_cast<ActionEase*>(copy)->getInnerAction());
    }
}

TEST_F(ActionEaseTest, ReverseParametersOfRateElasticAndBezierEases)
{
    auto* in = EaseIn::create(MoveBy::create(1, Vec2(1, 0)), 2.0f);
    // The reverse of EaseIn takes the reciprocal rate, 1 / 2 = 0.5, whereas EaseInOut keeps its
    // rate of 2.
    EXPECT_FLOAT_EQ(0.5f, in->reverse()->getRate());
    EXPECT_FLOAT_EQ(2.0f, EaseInOut::create(MoveBy::create(1, Vec2(1, 0)), 2.0f)->reverse()->getRate());

    auto* elastic = EaseElasticIn::create(MoveBy::create(1, Vec2(1, 0)));
    EXPECT_FLOAT_EQ(0.3f, elastic->getPeriod());
    EXPECT_FLOAT_EQ(0.3f, elastic->reverse()->getPeriod());

    // The reverse of a Bezier ease mirrors the curve, so the reversed motion
    // retraces the original one backwards in time.
    Node* node = Node::create();
    auto* bez = EaseBezierAction::create(MoveBy::create(1, Vec2(100, 0)));
    bez->setBezierParamer(0.0f, 0.9f, 0.6f, 1.0f);
    EaseBezierAction* back = bez->reverse();
    // At t = 0.2 the original is evaluated at 0.8 from x = 0 and the reverse at 0.2 from x = 100;
    // both must land on the same x. The position is set before each start because MoveBy measures
    // from where the node then stands.
    for (float t : {0.0f, 0.2f, 0.5f, 0.7f, 1.0f}) {
        node->setPosition(0, 0);
        bez->startWithTarget(node);
        bez->update(1.0f - t);
        const float forwardAt = node->getPositionX();
        node->setPosition(100, 0);
        back->startWithTarget(node);
        back->update(t);
        EXPECT_NEAR(forwardAt, node->getPositionX(), 1e-3) << t;
    }
}

TEST_F(ActionEaseTest, MissingInnerActionsAndZeroPeriods)
{
    // Creation with a null inner action yields null instead of an ease that would fail later, so
    // callers can test the result.
    EXPECT_EQ(nullptr, EaseIn::create(nullptr, 2.0f));
    EXPECT_EQ(nullptr, EaseSineOut::create(nullptr));
    EXPECT_EQ(nullptr, EaseElasticOut::create(nullptr, 0.3f));
    EXPECT_EQ(nullptr, EaseBezierAction::create(nullptr));
    // An inner action without a reverse gives an ease without one.
    EXPECT_EQ(nullptr, EaseBounceIn::create(ScaleTo::create(1, 2.0f))->reverse());
    EXPECT_EQ(nullptr, EaseIn::create(RotateTo::create(1, 90), 2)->reverse());

    Node* node = Node::create();
    // The element type is spelled out because the three pointers have different classes and no
    // common type could be deduced.
    for (ActionInterval* e : std::initializer_list<ActionInterval*>{
             EaseElasticIn::create(MoveBy::create(1, Vec2(100, 0)), 0.0f),
             EaseElasticOut::create(MoveBy::create(1, Vec2(100, 0)), 0.0f),
             EaseElasticInOut::create(MoveBy::create(1, Vec2(100, 0)), 0.0f)}) {
        node->setPosition(0, 0);
        e->startWithTarget(node);
        // These times avoid 0 and 1 and fall on both sides of 0.5, reaching both halves of the
        // InOut curve. Only NaN is ruled out; no particular position is required for a zero
        // period.
        for (float t : {0.1f, 0.4f, 0.6f, 0.9f}) {
            e->update(t);
            EXPECT_FALSE(std::isnan(node->getPositionX())) << t;
        }
    }
}

TEST_F(ActionEaseTest, StopStopsTheInnerActionFirst)
{
    Node* node = Node::create();
    auto* move = MoveBy::create(1, Vec2(10, 0));
    auto* ease = EaseSineIn::create(move);
    // The ease holds the very object it was given, not a copy, so the test can watch the target
    // through move.
    EXPECT_EQ(move, ease->getInnerAction());
    ease->startWithTarget(node);
    EXPECT_EQ(node, move->getTarget());
    ease->stop();
    // Starting the ease passed the node on to the inner action, so stopping must clear the target
    // of both.
    EXPECT_EQ(nullptr, move->getTarget());
    EXPECT_EQ(nullptr, ease->getTarget());
    // An exponential-in ease ends its inner action at 0.999.
    auto* expo = EaseExponentialIn::create(MoveBy::create(1, Vec2(1000, 0)));
    // The earlier ease used this node too, so x goes back to 0 before the new move records its
    // start.
    node->setPosition(0, 0);
    expo->startWithTarget(node);
    expo->update(1.0f);
    // The long distance makes the gap visible: 1000 * 0.999 = 999, a whole unit short of the full
    // move and far outside the tolerance.
    EXPECT_NEAR(999.0f, node->getPositionX(), 1e-3);
}
