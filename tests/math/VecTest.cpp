// Vec2, Vec3 and Vec4: normalisation rules, rotation, line intersection,
// fuzzy equality and the arithmetic helpers.

#include "math/Vec2.h"
#include "math/Vec3.h"
#include "math/Vec4.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

using cc::Vec2;
using cc::Vec3;

// Tests the vector types by value, from their memory layout up to geometric helpers such as
// rotation about a pivot and the intersection of lines. Both normalisation tests run from one
// shared table, which tells inputs that must be scaled from those that must come back bit for bit.
// Small whole numbers and simple fractions allow exact comparison in the arithmetic tests, while
// results that involve rounding get a tolerance. Sign bits and raw bytes are compared where ==
// would hide a difference.
static_assert(std::is_trivially_copyable_v<Vec2> && std::is_trivially_copyable_v<Vec3>
              && std::is_trivially_copyable_v<cc::Vec4>);
// The sizes are those of two, three and four floats, so there is no padding between or after the
// components.
static_assert(sizeof(Vec2) == 8 && sizeof(Vec3) == 12 && sizeof(cc::Vec4) == 16);
// Constant-initialised: usable before any start-up code has run.
static_assert(Vec2::ZERO.x == 0.0f && Vec2::ZERO.y == 0.0f);

// Compares bytes because == treats 0 and −0 as equal and would miss a lost sign.
bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

// One row for both vector types: z is 0 in each row, so the Vec2 test can drop it and the Vec3
// test can move the components to other axes.
struct NormalizeCase {
    Vec3 in;
    Vec3 expected;
    bool unchanged; // expect the input back bit for bit
};

// The rule works on the squared length in float. For (3e-19, 4e-19) that is 2.5e-37, small but
// still large enough to scale; for 1e-30 the square is 1e-60, which float rounds to zero.
const NormalizeCase kNormalizeCases[] = {
    {{3, 4, 0}, {0.6f, 0.8f, 0}, false},
    {{0, -2, 0}, {0, -1, 0}, false},
    {{1, 0, 0}, {1, 0, 0}, true},            // squared length exactly 1
    {{0, 0, 0}, {0, 0, 0}, true},            // zero vector
    {{1e-38f, 0, 0}, {1e-38f, 0, 0}, true},  // its square underflows: below the tolerance
    {{-1e-30f, 1e-30f, 0}, {-1e-30f, 1e-30f, 0}, true},
    {{3e-19f, 4e-19f, 0}, {0.6f, 0.8f, 0}, false}, // tiny but above the tolerance
};

TEST(Vec2, NormalizeRules)
{
    for (const auto& c : kNormalizeCases) {
        Vec2 v(c.in.x, c.in.y);
        // Taken before normalize() changes v, so that the copying and the in-place form can be
        // compared on the same input.
        const Vec2 copy = v.getNormalized();
        v.normalize();
        EXPECT_TRUE(sameBits(v.x, copy.x) && sameBits(v.y, copy.y));
        if (c.unchanged) {
            EXPECT_TRUE(sameBits(v.x, c.in.x) && sameBits(v.y, c.in.y)) << c.in.x << "," << c.in.y;
        } else {
            EXPECT_FLOAT_EQ(v.x, c.expected.x);
            EXPECT_FLOAT_EQ(v.y, c.expected.y);
            EXPECT_NEAR(v.length(), 1.0f, 2 * FLT_EPSILON);
        }
    }
}

TEST(Vec3, NormalizeRules)
{
    for (const auto& c : kNormalizeCases) {
        // Spread the components over all three axes to exercise z as well.
        Vec3 v(c.in.z, c.in.x, c.in.y);
        v.normalize();
        if (c.unchanged) {
            EXPECT_TRUE(sameBits(v.x, c.in.z) && sameBits(v.y, c.in.x) && sameBits(v.z, c.in.y));
        } else {
            // The components were shifted by one axis, so y is held against the table's x, and z
            // against its y.
            EXPECT_FLOAT_EQ(v.y, c.expected.x);
            EXPECT_FLOAT_EQ(v.z, c.expected.y);
            EXPECT_NEAR(v.length(), 1.0f, 2 * FLT_EPSILON);
        }
    }
    Vec3 v(2, 3, 6); // length 7
    v.normalize();
    EXPECT_FLOAT_EQ(v.x, 2.0f / 7);
    EXPECT_FLOAT_EQ(v.y, 3.0f / 7);
    EXPECT_FLOAT_EQ(v.z, 6.0f / 7);
}

TEST(Vec2, InPlaceArithmeticAndNegateSignBit)
{
    Vec2 v(1, 2);
    v.add(Vec2(3, 5));
    EXPECT_EQ(v, Vec2(4, 7));
    v.subtract(Vec2(1, 1));
    EXPECT_EQ(v, Vec2(3, 6));
    v.scale(0.5f);
    EXPECT_EQ(v, Vec2(1.5f, 3));
    EXPECT_FLOAT_EQ(v.dot(Vec2(2, -1)), 0.0f);
    EXPECT_FLOAT_EQ(Vec2(3, 4).length(), 5.0f);
    v.set(0, -1);
    v.negate();
    // Negation has to flip the sign bit; computing 0 − x would give +0 here, and == would not
    // notice.
    EXPECT_TRUE(std::signbit(v.x)); // 0 becomes −0
    EXPECT_EQ(v.y, 1.0f);
}

TEST(Vec2, Operators)
{
    const Vec2 a(1, 2), b(4, -3);
    EXPECT_EQ(a + b, Vec2(5, -1));
    EXPECT_EQ(a - b, Vec2(-3, 5));
    EXPECT_EQ(a * 3.0f, Vec2(3, 6));
    EXPECT_EQ(3.0f * a, Vec2(3, 6));
    EXPECT_EQ(-a, Vec2(-1, -2));
    Vec2 c = a;
    c += b;
    c -= Vec2(1, 1);
    c *= 2;
    // Step by step: (1, 2) + (4, −3) is (5, −1), minus (1, 1) is (4, −2), and doubled (8, −4).
    EXPECT_EQ(c, Vec2(8, -4));
    EXPECT_NE(a, b);
    EXPECT_FALSE(a != Vec2(1, 2));
}

TEST(Vec2, EqualsIsStrictWithinEpsilon)
{
    struct Case {
        Vec2 a, b;
        bool equal;
    };
    // The tolerance is absolute and applies to each component. It does not grow with the values:
    // near 100 adjacent floats are already about 7.6e-6 apart, more than FLT_EPSILON, so there
    // only identical values are equal.
    const Case cases[] = {
        {{1, 1}, {1, 1}, true},
        {{0, 0}, {FLT_EPSILON / 2, -FLT_EPSILON / 2}, true},
        {{0, 0}, {FLT_EPSILON, 0}, false}, // exactly epsilon apart: not equal
        {{0, 0}, {0, -FLT_EPSILON}, false},
        {{100, 5}, {100, 5.0001f}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.equals(c.b), c.equal) << c.b.x << "," << c.b.y;
        EXPECT_EQ(c.b.equals(c.a), c.equal);
    }
}

TEST(Vec2, RotateByAngle)
{
    struct Case {
        Vec2 point, pivot;
        float angle;
        Vec2 expected;
    };
    // Positive angles turn from x towards y. In the second case the offset from the pivot is (0,
    // −1); half a turn makes it (0, 1), and adding the pivot gives (1, 2). A point on its pivot
    // stays put whatever the angle.
    const Case cases[] = {
        {{1, 0}, {0, 0}, float(M_PI / 2), {0, 1}},
        {{1, 0}, {1, 1}, float(M_PI), {1, 2}},
        {{3, 2}, {1, 2}, float(-M_PI / 2), {1, 0}},
        {{5, 5}, {5, 5}, 1.0f, {5, 5}},
        {{2, 0}, {0, 0}, float(M_PI / 4), {float(M_SQRT2), float(M_SQRT2)}},
    };
    for (const auto& c : cases) {
        const Vec2 before = c.point;
        const Vec2 r = c.point.rotateByAngle(c.pivot, c.angle);
        EXPECT_NEAR(r.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(r.y, c.expected.y, 1e-6f);
        EXPECT_EQ(c.point, before);
    }
}

TEST(Vec2, IsLineIntersect)
{
    struct Case {
        Vec2 A, B, C, D;
        bool hit;
        float S, T;
    };
    // S is the position along AB and T along CD, in units of each segment's length. In the second
    // case S = 3 gives (3, 0) on AB, and T = −1 steps back from (3, −1) to the same point.
    // Collinear lines share endless points, yet are reported as no hit.
    const Case cases[] = {
        {{0, 0}, {2, 2}, {0, 2}, {2, 0}, true, 0.5f, 0.5f},
        // Lines, not segments: the hit lies beyond both segments.
        {{0, 0}, {1, 0}, {3, -1}, {3, -2}, true, 3.0f, -1.0f},
        {{0, 0}, {1, 1}, {0, 1}, {1, 2}, false, 0, 0},  // parallel
        {{0, 0}, {1, 1}, {2, 2}, {3, 3}, false, 0, 0},  // collinear
        {{1, 1}, {1, 1}, {0, 2}, {2, 0}, false, 0, 0},  // A == B
        {{0, 0}, {2, 2}, {4, 4}, {4, 4}, false, 0, 0},  // C == D
    };
    for (const auto& c : cases) {
        float S = -99, T = -99;
        EXPECT_EQ(Vec2::isLineIntersect(c.A, c.B, c.C, c.D, &S, &T), c.hit);
        if (c.hit) {
            EXPECT_FLOAT_EQ(S, c.S);
            EXPECT_FLOAT_EQ(T, c.T);
            const Vec2 onAB = c.A + (c.B - c.A) * S;
            const Vec2 onCD = c.C + (c.D - c.C) * T;
            // Putting S and T back into their lines must give one point, which would also expose
            // the two outputs being swapped.
            EXPECT_TRUE(onAB.equals(onCD));
        } else {
            EXPECT_EQ(S, -99); // outputs untouched on failure
            EXPECT_EQ(T, -99);
        }
        EXPECT_EQ(Vec2::isLineIntersect(c.A, c.B, c.C, c.D), c.hit); // outputs optional
    }
}

TEST(Vec3, CrossDotAndAliasing)
{
    const Vec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    Vec3 dst;
    Vec3::cross(x, y, &dst);
    EXPECT_EQ(dst, z);
    Vec3::cross(y, x, &dst);
    EXPECT_EQ(dst, -z);

    const Vec3 a(2, -3, 5), b(-1, 4, 0.5f);
    // The components work out as (−21.5, −6, 5). The products with a and b below must be zero
    // because a cross product is perpendicular to both operands.
    const Vec3 expected(-3 * 0.5f - 5 * 4, 5 * -1 - 2 * 0.5f, 2 * 4 - (-3 * -1));
    Vec3::cross(a, b, &dst);
    EXPECT_EQ(dst, expected);
    EXPECT_FLOAT_EQ(Vec3::dot(dst, a), 0.0f);
    EXPECT_FLOAT_EQ(dst.dot(b), 0.0f);

    Vec3 inPlace(a);
    inPlace.cross(b);
    EXPECT_EQ(inPlace, expected);
    // The y component needs b.x, so writing x into the destination too early would replace −1 with
    // −21.5 and spoil the rest.
    Vec3 alias(b);
    Vec3::cross(a, alias, &alias); // destination is the second operand
    EXPECT_EQ(alias, expected);
}

TEST(Vec3, ArithmeticAndOperators)
{
    Vec3 v(1, 2, 3);
    v.add(Vec3(1, 1, 1));
    v.subtract(Vec3(0, 0, 4));
    v.scale(2);
    // The steps are (2, 3, 4), then (2, 3, 0), then doubled to (4, 6, 0).
    EXPECT_EQ(v, Vec3(4, 6, 0));
    Vec3 d;
    Vec3::subtract(Vec3(5, 5, 5), Vec3(1, 2, 3), &d);
    EXPECT_EQ(d, Vec3(4, 3, 2));
    d.set(Vec3(0, -0.0f, 7));
    d.negate();
    // Zeros of both signs go in, and each must come out with the opposite sign.
    EXPECT_TRUE(std::signbit(d.x));
    EXPECT_FALSE(std::signbit(d.y));
    EXPECT_EQ(d.z, -7);
    EXPECT_FLOAT_EQ(Vec3(2, 3, 6).length(), 7.0f);

    EXPECT_EQ(Vec3(1, 2, 3) + Vec3(1, 1, 1), Vec3(2, 3, 4));
    EXPECT_EQ(Vec3(1, 2, 3) - Vec3(1, 1, 1), Vec3(0, 1, 2));
    EXPECT_EQ(Vec3(1, 2, 3) * 2.0f, Vec3(2, 4, 6));
    EXPECT_EQ(2.0f * Vec3(1, 2, 3), Vec3(2, 4, 6));
    // The vectors differ only in z, so a comparison that stopped at x and y would fail here.
    EXPECT_NE(Vec3(1, 2, 3), Vec3(1, 2, 4));
}

} // namespace
