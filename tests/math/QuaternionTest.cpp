// Quaternion: identity, normalisation rules, slerp end points, accuracy at a
// known angle, the short-arc fold, and the round trip through a matrix.

#include "math/Mat4.h"
#include "math/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using cc::Mat4;
using cc::Quaternion;

// Checks Quaternion through its observable rules: which inputs normalize() leaves alone, what
// slerp() returns at its ends and between them, and whether a rotation survives conversion to a
// matrix and back. Where a result must be a plain copy of an input, this helper compares raw
// bytes, which is stricter than a numeric comparison because it tells 0 from −0. Where only the
// rotation matters, alignment() compares the absolute dot product instead, so that q and −q count
// as equal.
bool sameBits(const Quaternion& a, const Quaternion& b)
{
    return std::memcmp(&a, &b, sizeof(Quaternion)) == 0;
}

// |dot| of two unit quaternions: 1 when they are the same rotation.
float alignment(const Quaternion& a, const Quaternion& b)
{
    return std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
}

// A turn by θ about z is (0, 0, sin θ/2, cos θ/2), so the quarter turn takes the sine and cosine
// of 45°.
const Quaternion kZ90(0, 0, float(std::sin(M_PI / 4)), float(std::cos(M_PI / 4)));

TEST(Quaternion, IdentityAndZero)
{
    EXPECT_EQ(Quaternion(), Quaternion(0, 0, 0, 1));
    EXPECT_EQ(Quaternion::identity(), Quaternion(0, 0, 0, 1));
    // identity() returns a reference to one shared object, so two calls must yield the same
    // address.
    EXPECT_EQ(&Quaternion::identity(), &Quaternion::identity());
    EXPECT_TRUE(Quaternion(0, 0, 0, 0).isZero());
    EXPECT_TRUE(Quaternion(-0.0f, 0, 0, 0).isZero());
    EXPECT_FALSE(Quaternion().isZero());
    // The zero test has no tolerance: even 1e-30 makes the quaternion non-zero, while −0 above
    // still counts as zero.
    EXPECT_FALSE(Quaternion(0, 1e-30f, 0, 0).isZero());

    Quaternion q;
    q.set(kZ90);
    EXPECT_EQ(q, kZ90);
    q.set(1, 2, 3, 4);
    EXPECT_EQ(q, Quaternion(1, 2, 3, 4));
}

TEST(Quaternion, NormalizeRules)
{
    struct Case {
        Quaternion in, expected;
    };
    // The threshold applies to the length, not to its square: 2e-6 must become 1 although its
    // square, 4e-12, lies far below 1e-6. For a plain case, (0, −3, 0, 4) has length 5 and gives
    // (0, −0.6, 0, 0.8).
    const Case cases[] = {
        {{0, 0, 0, 5e-7f}, {0, 0, 0, 5e-7f}}, // below 1e-6: unchanged
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
        {{0, 0, 0, 2}, {0, 0, 0, 1}},
        {{1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 0.5f}},
        {{0, -3, 0, 4}, {0, -0.6f, 0, 0.8f}},
        {{0, 0, 1, 0}, {0, 0, 1, 0}},
        {{0, 0, 0, 2e-6f}, {0, 0, 0, 1}}, // just above the threshold
    };
    for (const auto& c : cases) {
        Quaternion q(c.in);
        q.normalize();
        EXPECT_FLOAT_EQ(q.x, c.expected.x);
        EXPECT_FLOAT_EQ(q.y, c.expected.y);
        EXPECT_FLOAT_EQ(q.z, c.expected.z);
        EXPECT_FLOAT_EQ(q.w, c.expected.w);
    }
}

TEST(Quaternion, SlerpEndPointsAreExact)
{
    // Even non-unit inputs come back bit for bit at the ends.
    const Quaternion a(0.1f, 0.2f, 0.3f, 0.4f), b(-0.7f, 0.1f, 0.5f, 2.0f);
    Quaternion q;
    Quaternion::slerp(a, b, 0, &q);
    EXPECT_TRUE(sameBits(q, a));
    Quaternion::slerp(a, b, 1, &q);
    EXPECT_TRUE(sameBits(q, b));
    // Equal inputs must also come back unchanged, at a t that is not an end point.
    Quaternion::slerp(a, a, 0.3f, &q);
    EXPECT_TRUE(sameBits(q, a));
}

TEST(Quaternion, SlerpHalfWayToQuarterTurn)
{
    Quaternion q;
    Quaternion::slerp(Quaternion::identity(), kZ90, 0.5f, &q);
    EXPECT_NEAR(q.x, 0, 1e-6);
    EXPECT_NEAR(q.y, 0, 1e-6);
    // Half of the quarter turn is 45°, and the quaternion holds half of that angle, π/8.
    EXPECT_NEAR(q.z, std::sin(M_PI / 8), 1e-6);
    EXPECT_NEAR(q.w, std::cos(M_PI / 8), 1e-6);
}

TEST(Quaternion, SlerpTakesTheShortArc)
{
    // −kZ90 is the same rotation as kZ90; interpolating towards it must not
    // swing the long way (through 270°).
    const Quaternion negated(-kZ90.x, -kZ90.y, -kZ90.z, -kZ90.w);
    for (float t : {0.25f, 0.5f, 0.75f}) {
        Quaternion direct, folded;
        Quaternion::slerp(Quaternion::identity(), kZ90, t, &direct);
        Quaternion::slerp(Quaternion::identity(), negated, t, &folded);
        EXPECT_NEAR(alignment(direct, folded), 1.0f, 1e-6) << t;
        // The dot product with the identity is |w|, the cosine of half the angle. Rounding can
        // push it just above 1, where acos would give NaN, hence the clamp.
        const float angle = 2 * std::acos(std::fmin(1.0f, alignment(folded, Quaternion::identity())));
        EXPECT_NEAR(angle, t * M_PI / 2, 1e-5) << t;
    }
}

TEST(Quaternion, SlerpDestinationMayAliasAnInput)
{
    Quaternion expected;
    Quaternion::slerp(Quaternion::identity(), kZ90, 0.3f, &expected);
    Quaternion q1 = Quaternion::identity(), q2 = kZ90;
    Quaternion::slerp(q1, q2, 0.3f, &q1);
    EXPECT_EQ(q1, expected);
    // The previous call wrote its result into q1, so the input must be restored before q2 takes
    // its turn as destination.
    q1 = Quaternion::identity();
    Quaternion::slerp(q1, q2, 0.3f, &q2);
    EXPECT_EQ(q2, expected);
}

TEST(Quaternion, RoundTripThroughRotationMatrix)
{
    // These are unit quaternions, as alignment() needs to reach 1. For the half turn (1, 0, 0, 0)
    // the matrix diagonal is 1, −1, −1, so trace + 1 is 0 and the conversion cannot divide by its
    // root. The case with w = −0.8 may come back with its sign flipped.
    const Quaternion cases[] = {
        {0, 0, 0, 1}, kZ90, {0.5f, 0.5f, 0.5f, 0.5f}, {1, 0, 0, 0}, {0, 0.6f, 0, -0.8f}, {0.2f, -0.4f, 0.4f, 0.8f},
    };
    for (const auto& in : cases) {
        Mat4 m;
        Mat4::createRotation(in, &m);
        Quaternion out;
        Quaternion::createFromRotationMatrix(m, &out);
        EXPECT_NEAR(alignment(in, out), 1.0f, 1e-6) << in.x << "," << in.y << "," << in.z << "," << in.w;
    }
}

} // namespace
