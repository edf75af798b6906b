// Point arrays and the spline actions: the cardinal spline against an
// independent Hermite form (tools/tween_reference.py), segment selection,
// end points, stacking with other movers, reverses and short point lists.

#include "2d/actions/ActionCatmullRom.h"
#include "2d/Node.h"
#include "2d/PointArray.h"
#include "base/AutoreleasePool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

using namespace cc;

namespace {

// Checks point lists and the cardinal and Catmull-Rom actions that move a node along them. The
// curve function is compared with reference rows first; the action tests then drive nodes through
// startWithTarget() and update(), where 0 is the start of the path and 1 its end. The case structs
// stand before the include of the reference data, because its kSplineCases rows are read as
// SplineCase. Points, nodes and actions are left to the autorelease pool, which TearDown clears.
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
// One reference row: four control points as x, y pairs, the tension, the time within the segment
// and the expected position. The curve runs from the second point to the third; the outer two only
// shape its slopes.
struct SplineCase {
    float p[4][2];
    float tension;
    float t;
    double x, y;
};

#include "tween_reference_data.inc"

class ActionCatmullRomTest : public ::testing::Test {
protected:
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    // The 100 passed to create() is a capacity and not a length: the list starts empty and grows
    // with each point added.
    static PointArray* points(std::initializer_list<Vec2> list)
    {
        PointArray* a = PointArray::create(100);
        for (const Vec2& p : list)
            a->addControlPoint(p);
        return a;
    }
};

} // namespace

TEST_F(ActionCatmullRomTest, CardinalSplineAtMatchesTheHermiteForm)
{
    for (const SplineCase& c : kSplineCases) {
        const Vec2 q = cardinalSplineAt(Vec2(c.p[0][0], c.p[0][1]), Vec2(c.p[1][0], c.p[1][1]),
                                        Vec2(c.p[2][0], c.p[2][1]), Vec2(c.p[3][0], c.p[3][1]), c.tension, c.t);
        // Coordinates up to 100: a few float ulps of the largest term.
        EXPECT_NEAR(q.x, c.x, 1e-4) << "t " << c.t << " tension " << c.tension;
        EXPECT_NEAR(q.y, c.y, 1e-4) << "t " << c.t << " tension " << c.tension;
    }
}

TEST_F(ActionCatmullRomTest, PointArrayClampsLookupsAndIgnoresBadIndices)
{
    PointArray* empty = PointArray::create(100);
    EXPECT_EQ(0, empty->count());
    // An empty list has no nearest point to clamp to, so a lookup gives the zero vector. The three
    // edits that follow must leave the list empty.
    EXPECT_EQ(Vec2(0, 0), empty->getControlPointAt(3));
    empty->replaceControlPoint(Vec2(1, 1), 0);
    empty->removeControlPointAt(0);
    empty->insertControlPoint(Vec2(1, 1), 2);
    EXPECT_EQ(0, empty->count());

    PointArray* a = points({{1, 1}, {2, 2}, {3, 3}});
    // An index below the range gives the first point, and one past the end gives the last.
    EXPECT_EQ(Vec2(1, 1), a->getControlPointAt(-1));
    EXPECT_EQ(Vec2(3, 3), a->getControlPointAt(a->count() + 5));
    // Index 3 equals the count, so this insertion appends. By first coordinate the list goes 1 2 3
    // 9, then 0 1 2 3 9, then 0 1 5 3 9 after the replacement, and 0 5 3 9 after the removal.
    a->insertControlPoint(Vec2(9, 9), 3);
    a->insertControlPoint(Vec2(0, 0), 0);
    a->replaceControlPoint(Vec2(5, 5), 2);
    a->removeControlPointAt(1);
    PointArray* r = a->reverse();
    ASSERT_EQ(4, r->count());
    EXPECT_EQ(Vec2(9, 9), r->getControlPointAt(0));
    EXPECT_EQ(Vec2(3, 3), r->getControlPointAt(1));
    EXPECT_EQ(Vec2(5, 5), r->getControlPointAt(2));
    EXPECT_EQ(Vec2(0, 0), r->getControlPointAt(3));
    EXPECT_EQ(Vec2(0, 0), a->getControlPointAt(0)); // the original is unchanged
    PointArray* c = a->clone();
    // Changing the clone must not reach the source, so the points have to be copied and not
    // shared.
    c->replaceControlPoint(Vec2(-1, -1), 0);
    EXPECT_EQ(Vec2(0, 0), a->getControlPointAt(0));
}

TEST_F(ActionCatmullRomTest, SplineToSelectsSegmentsAndEndsOnTheLastPoint)
{
    PointArray* pts = points({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {50, 50}});
    Node* node = Node::create();
    // Five points make four segments, each a quarter of the time. At 0.6 two segments are done and
    // 0.1 / 0.25 = 0.4 of the third has passed.
    auto* spline = CardinalSplineTo::create(2, pts, 0.2f);
    spline->startWithTarget(node);
    spline->update(0.0f);
    EXPECT_EQ(Vec2(0, 0), node->getPosition());
    spline->update(0.6f); // segment 2 at 0.4, neighbours 1 and 4
    const Vec2 expected = cardinalSplineAt(Vec2(100, 0), Vec2(100, 100), Vec2(0, 100), Vec2(50, 50), 0.2f, 0.4f);
    EXPECT_NEAR(expected.x, node->getPositionX(), 1e-3);
    EXPECT_NEAR(expected.y, node->getPositionY(), 1e-3);
    spline->update(1.0f);
    // An exact comparison, without the tolerance used in mid-path: the end has to be the last
    // point itself.
    EXPECT_EQ(Vec2(50, 50), node->getPosition());

    // Run through the time model, the action ends exactly on the last point.
    Node* stepped = Node::create();
    auto* cr = CatmullRomTo::create(1, pts);
    cr->startWithTarget(stepped);
    // Steps of 1 / 60 needn't add up to exactly 1 in float, so the loop asks isDone() instead of
    // counting to 60.
    while (!cr->isDone())
        cr->step(1.0f / 60);
    EXPECT_EQ(Vec2(50, 50), stepped->getPosition());
    // The reversed action visits the same absolute points backwards, so it ends on the first one.
    CatmullRomTo* back = cr->reverse();
    back->startWithTarget(stepped);
    back->update(1.0f);
    EXPECT_EQ(Vec2(0, 0), stepped->getPosition());
}

TEST_F(ActionCatmullRomTest, OtherMoversShiftEveryLaterPosition)
{
    PointArray* pts = points({{0, 0}, {100, 0}, {100, 100}});
    Node* node = Node::create();
    Node* reference = Node::create();
    auto* spline = CatmullRomTo::create(1, pts);
    // Runs the same path on an undisturbed node, so the expected positions need no formula of
    // their own.
    auto* plain = CatmullRomTo::create(1, pts);
    spline->startWithTarget(node);
    plain->startWithTarget(reference);
    spline->update(0.1f);
    // The node is moved once, between two updates, as another action would do it. The spline has
    // to notice that the node isn't where it left it and keep the 5 for the rest of the path.
    node->setPosition(node->getPositionX() + 5, node->getPositionY());
    // Every later frame keeps the shift, whether or not the node moved again.
    for (float t : {0.3f, 0.5f, 0.7f, 1.0f}) {
        spline->update(t);
        plain->update(t);
        EXPECT_NEAR(reference->getPositionX() + 5, node->getPositionX(), 1e-3) << t;
        EXPECT_NEAR(reference->getPositionY(), node->getPositionY(), 1e-3) << t;
    }
}

TEST_F(ActionCatmullRomTest, ByFormsStartAtTheNodeAndReverseBackwards)
{
    PointArray* pts = points({{0, 0}, {10, 0}, {10, 10}});
    Node* node = Node::create();
    node->setPosition(50, 60);
    auto* by = CardinalSplineBy::create(1, pts, 0.0f);
    by->startWithTarget(node);
    by->update(0.0f);
    EXPECT_EQ(Vec2(50, 60), node->getPosition());
    by->update(1.0f);
    // The points are offsets from where the node started: (50, 60) + (10, 10) = (60, 70).
    EXPECT_EQ(Vec2(60, 70), node->getPosition());

    CardinalSplineBy* rev = by->reverse();
    rev->startWithTarget(node);
    PointArray* rp = rev->getPoints();
    ASSERT_EQ(3, rp->count());
    EXPECT_EQ(Vec2(0, 0), rp->getControlPointAt(0));
    // Reversing a relative path also turns its steps round: the last step (0, 10) comes first as
    // (0, -10), then (10, 0) as (-10, 0), which adds up to (-10, -10).
    EXPECT_EQ(Vec2(0, -10), rp->getControlPointAt(1));
    EXPECT_EQ(Vec2(-10, -10), rp->getControlPointAt(2));
    rev->update(1.0f);
    // Starting from (60, 70), the reversed path leads back to where the first action began.
    EXPECT_EQ(Vec2(50, 60), node->getPosition());
    CatmullRomBy* crb = CatmullRomBy::create(1, pts)->reverse();
    ASSERT_NE(nullptr, crb);
    EXPECT_EQ(3, crb->getPoints()->count());
}

TEST_F(ActionCatmullRomTest, ShortOrMissingPointListsAreSafe)
{
    Node* node = Node::create();
    node->setPosition(3, 4);
    // The lists are empty, a single point and null. None of them has a segment, so a segment
    // length of 1 / (count - 1) would divide by zero for the single point.
    for (PointArray* pts : {points({}), points({{7, 8}}), static_cast<PointArray*>(nullptr)}) {
        auto* to = CardinalSplineTo::create(1, pts, 0.5f);
        ASSERT_NE(nullptr, to);
        to->startWithTarget(node);
        for (float t : {0.0f, 0.5f, 1.0f}) {
            to->update(t);
            EXPECT_FALSE(std::isnan(node->getPositionX()));
        }
        EXPECT_NE(nullptr, to->clone());
        // Reversing works on neighbouring points, so it too has to cope with lists that have no
        // pair.
        EXPECT_NE(nullptr, CardinalSplineBy::create(1, pts, 0.5f)->reverse());
    }
    // A single point is where the node goes.
    auto* one = CatmullRomTo::create(1, points({{7, 8}}));
    one->startWithTarget(node);
    one->update(0.5f);
    // Halfway through, the node is already on the point itself, not between its old position and
    // the point.
    EXPECT_EQ(Vec2(7, 8), node->getPosition());
}
