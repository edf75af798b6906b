// Size and Rect, and the bounding boxes of transformed rectangles.

#include "math/Geometry.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

using cc::Rect;
using cc::Size;
using cc::Vec2;

// Pins down rectangle arithmetic with small hand-worked cases, from tolerant equality through
// edges, containment, overlap and union to the bounding box of a transformed rectangle. Boxes go
// through expectRect, with zero tolerance where the sums are exact and a small one where sines and
// cosines round. The assertion here compiles only while the ZERO values are constant expressions.
static_assert(Size::ZERO.width == 0 && Rect::ZERO.size.height == 0 && Rect::ZERO.origin.x == 0);

void expectRect(const Rect& r, float x, float y, float w, float h, float tol = 1e-5f)
{
    EXPECT_NEAR(r.origin.x, x, tol);
    EXPECT_NEAR(r.origin.y, y, tol);
    EXPECT_NEAR(r.size.width, w, tol);
    EXPECT_NEAR(r.size.height, h, tol);
}

TEST(Size, ArithmeticAndEquals)
{
    const Size a(3, 4), b(1, 2);
    EXPECT_TRUE((a + b).equals(Size(4, 6)));
    EXPECT_TRUE((a - b).equals(Size(2, 2)));
    EXPECT_TRUE((a * 0.5f).equals(Size(1.5f, 2)));
    Size s;
    s.setSize(7, 8);
    EXPECT_EQ(s.width, 7);
    EXPECT_EQ(s.height, 8);
    EXPECT_TRUE(Size(0, 0).equals(Size(FLT_EPSILON / 2, 0)));
    EXPECT_FALSE(Size(0, 0).equals(Size(0, FLT_EPSILON))); // strict
}

TEST(Rect, EdgesAndEquals)
{
    Rect r(1, 2, -3, 4); // a negative width is kept as given
    EXPECT_EQ(r.getMinX(), 1);
    EXPECT_EQ(r.getMaxX(), -2);
    EXPECT_EQ(r.getMinY(), 2);
    EXPECT_EQ(r.getMaxY(), 6);
    r.setRect(0, 0, 10, 10);
    EXPECT_TRUE(r.equals(Rect(FLT_EPSILON / 2, 0, 10, 10)));
    EXPECT_FALSE(r.equals(Rect(0, 0, 10, 10.001f)));
    // The offset sits on a zero coordinate because FLT_EPSILON added to 10 would round away:
    // floats there lie about 9.5e-7 apart.
    EXPECT_FALSE(r.equals(Rect(0, FLT_EPSILON, 10, 10)));
}

TEST(Rect, ContainsPointEdgesInclusive)
{
    const Rect r(0, 0, 10, 10);
    struct Case {
        Vec2 p;
        bool inside;
    };
    const Case cases[] = {
        {{10, 10}, true}, {{0, 0}, true}, {{5, 5}, true}, {{0, 10}, true},
        {{10.001f, 5}, false}, {{-0.001f, 5}, false}, {{5, 10.001f}, false}, {{5, -1}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(r.containsPoint(c.p), c.inside) << c.p.x << "," << c.p.y;
}

TEST(Rect, IntersectsRect)
{
    const Rect r(0, 0, 10, 10);
    struct Case {
        Rect other;
        bool hit;
    };
    const Case cases[] = {
        {{10, 10, 5, 5}, true},    // touching at a corner
        {{10, 0, 5, 5}, true},     // touching along an edge
        {{2, 2, 3, 3}, true},      // inside
        {{-5, -5, 30, 30}, true},  // around
        {{10.5f, 0, 5, 5}, false}, // to the right
        {{0, -6, 5, 5}, false},    // below
        {{0, 10.5f, 5, 5}, false}, // above
        {{-6, 0, 5, 5}, false},    // to the left
    };
    for (const auto& c : cases) {
        EXPECT_EQ(r.intersectsRect(c.other), c.hit) << c.other.origin.x << "," << c.other.origin.y;
        // Swapping the operands turns the inside case into an around case, so a check that only
        // looks for corners of one rectangle in the other would fail.
        EXPECT_EQ(c.other.intersectsRect(r), c.hit);
    }
}

TEST(Rect, Merge)
{
    Rect r(0, 0, 10, 10);
    r.merge(Rect(5, -5, 10, 10));
    expectRect(r, 0, -5, 15, 15, 0);

    Rect inner(0, 0, 10, 10);
    inner.merge(Rect(2, 2, 1, 1));
    expectRect(inner, 0, 0, 10, 10, 0);

    Rect left(5, 5, 1, 1);
    // x runs from -3 to 6 and y from 5 to 17. The old right edge, 5 + 1, must be taken before the
    // origin moves to -3, or the width would come out as 2.
    left.merge(Rect(-3, 7, 2, 10));
    expectRect(left, -3, 5, 9, 12, 0);
}

TEST(Rect, ApplyAffineTransformBoundingBox)
{
    const float s = std::sin(float(M_PI / 2)), c = std::cos(float(M_PI / 2));
    const cc::AffineTransform rot(c, s, -s, c, 0, 0);
    // A quarter turn sends (x, y) to (-y, x), so corner (2, 1) lands on (-1, 2). The float cosine
    // is not exactly zero, hence the default tolerance.
    expectRect(cc::RectApplyAffineTransform(Rect(0, 0, 2, 1), rot), -1, 0, 1, 2);

    const cc::AffineTransform move(2, 0, 0, 3, 10, 20);
    expectRect(cc::RectApplyAffineTransform(Rect(1, 1, 4, 2), move), 12, 23, 8, 6, 0);

    // A mirror: the box still runs from the smallest to the largest corner.
    const cc::AffineTransform mirror(-1, 0, 0, 1, 0, 0);
    // Edges 1 and 5 map to -1 and -5, so the mapped origin ends up on the right side of the box.
    expectRect(cc::RectApplyAffineTransform(Rect(1, 1, 4, 2), mirror), -5, 1, 4, 2, 0);
}

TEST(Rect, ApplyTransformMatchesTheAffineForm)
{
    cc::Mat4 m;
    // The z translation of 99 has no place in the affine form, so the two boxes agree only if it
    // is ignored.
    cc::Mat4::createTranslation(10, 20, 99, &m);
    m.rotateZ(0.5f);
    m.scale(cc::Vec3(2, 3, 1));
    cc::AffineTransform t;
    cc::GLToCGAffine(m.m, &t);
    const Rect r(-1, 2, 5, 7);
    const Rect a = cc::RectApplyTransform(r, m);
    const Rect b = cc::RectApplyAffineTransform(r, t);
    expectRect(a, b.origin.x, b.origin.y, b.size.width, b.size.height, 1e-4f);
    EXPECT_GT(a.size.width, 5 * 2 * std::cos(0.5f)); // really rotated
}

} // namespace
