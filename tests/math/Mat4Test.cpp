// Mat4: storage order, construction, composition order, inverse and
// decompose failure rules, projection edge cases and the vector transforms.

#include "math/Mat4.h"
#include "math/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <type_traits>

namespace {

using cc::Mat4;
using cc::Quaternion;
using cc::Vec3;
using cc::Vec4;

// Pins down Mat4 with hand-computed values, after compile-time checks that it is sixteen packed
// floats which may be copied as raw bytes. The tests build a matrix through a constructor, a
// create function or chained in-place calls, then read its elements directly or push vectors
// through it. Destinations are often filled with a sentinel such as 9 first, so that an element
// left unwritten, or one written by a refused call, shows up. The tests share only two small
// helpers and no mutable state, so their order does not matter.
static_assert(std::is_trivially_copyable_v<Mat4> && sizeof(Mat4) == 64);
// The identity constant is constant-initialised data.
static_assert(Mat4::IDENTITY.m[0] == 1 && Mat4::IDENTITY.m[5] == 1 && Mat4::IDENTITY.m[10] == 1
              && Mat4::IDENTITY.m[15] == 1 && Mat4::IDENTITY.m[1] == 0 && Mat4::IDENTITY.m[12] == 0);

// Puts one value in all sixteen elements. The result serves as a sentinel destination and, with 0,
// as a singular matrix.
Mat4 filled(float value)
{
    Mat4 m;
    for (float& e : m.m)
        e = value;
    return m;
}

Vec3 transformPoint(const Mat4& m, const Vec3& p)
{
    Vec3 out;
    // With w = 1 the fourth column is added in, so translation counts; the Vec3 overloads without
    // w leave it out.
    m.transformVector(p.x, p.y, p.z, 1.0f, &out);
    return out;
}

TEST(Mat4, ConstructionAndStorageOrder)
{
    const Mat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    // Arguments are given row by row but stored column by column: 5 opens the second row and lands
    // at index 1, while 2 opens the second column and lands at index 4.
    EXPECT_EQ(m.m[1], 5);
    EXPECT_EQ(m.m[4], 2);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m.m[4 * c + r], float(4 * r + c + 1)) << r << "," << c;

    EXPECT_EQ(Mat4(), Mat4::IDENTITY);
    const Mat4 fromArray(m.m);
    EXPECT_EQ(fromArray, m);

    Mat4 s = filled(7);
    s.set(m.m);
    EXPECT_EQ(s, m);
    s.set(nullptr); // ignored
    EXPECT_EQ(s, m);
    s.setIdentity();
    EXPECT_EQ(s, Mat4::IDENTITY);

    Mat4 t(m);
    t.transpose();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(t.m[4 * c + r], m.m[4 * r + c]);
}

TEST(Mat4, CompositionAppliesTheRightOperandFirst)
{
    // this × T: the point is translated first, then scaled.
    Mat4 m;
    m.scale(Vec3(2, 3, 4));
    m.translate(1, 1, 1);
    EXPECT_EQ(transformPoint(m, Vec3(0, 0, 0)), Vec3(2, 3, 4));

    Mat4 n;
    n.translate(Vec3(1, 1, 1));
    n.scale(Vec3(2, 3, 4));
    EXPECT_EQ(transformPoint(n, Vec3(0, 0, 0)), Vec3(1, 1, 1));
    // Scaling comes first here: (1, 1, 1) becomes (2, 3, 4), and the translation then adds 1 to
    // each component.
    EXPECT_EQ(transformPoint(n, Vec3(1, 1, 1)), Vec3(3, 4, 5));

    // A node's local transform: translation × rotation × scale.
    Mat4 local;
    Mat4::createTranslation(Vec3(10, 20, 0), &local);
    local.rotate(Quaternion(0, 0, float(std::sin(M_PI / 4)), float(std::cos(M_PI / 4)))); // 90° about z
    local.scale(Vec3(2, 2, 1));
    // Traced from the right: scaling gives (2, 0, 0), the quarter turn (0, 2, 0) and the
    // translation (10, 22, 0).
    const Vec3 p = transformPoint(local, Vec3(1, 0, 0));
    EXPECT_NEAR(p.x, 10, 1e-5);
    EXPECT_NEAR(p.y, 22, 1e-5);

    Mat4 rz;
    rz.rotateZ(float(M_PI / 2));
    const Vec3 q = transformPoint(rz, Vec3(1, 0, 0));
    EXPECT_NEAR(q.x, 0, 1e-7);
    EXPECT_NEAR(q.y, 1, 1e-7);

    Mat4 t1, t2;
    Mat4::createTranslation(1, 2, 3, &t1);
    Mat4::createTranslation(Vec3(1, 2, 3), &t2);
    EXPECT_EQ(t1, t2);
    EXPECT_EQ(t1.m[12], 1);
    EXPECT_EQ(t1.m[13], 2);
    EXPECT_EQ(t1.m[14], 3);
}

TEST(Mat4, InverseRefusesNearSingularMatrices)
{
    struct Case {
        Mat4 m;
        bool invertible;
    };
    // The second and third cases bracket the determinant tolerance: 2e-37 is still refused, 4e-37
    // is accepted. The last case shows that the magnitude is judged, so a negative determinant is
    // no obstacle.
    const Case cases[] = {
        {Mat4(1e-10f, 0, 0, 0, 0, 1e-10f, 0, 0, 0, 0, 1e-10f, 0, 0, 0, 0, 1e-8f), false}, // det 1e-38
        {Mat4(2e-37f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), false},               // exactly the tolerance
        {Mat4(4e-37f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), true},
        {Mat4(1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 5, 5, 5, 5), false},                     // two equal rows
        {filled(0), false},
        {Mat4(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), true},                      // det −1
    };
    for (const auto& c : cases) {
        Mat4 m(c.m);
        EXPECT_EQ(m.inverse(), c.invertible);
        if (!c.invertible) {
            EXPECT_EQ(m, c.m); // unchanged
            // getInversed() returns a matrix and no status, so a failed inversion shows only as a
            // copy of the source; a caller that must tell the two apart needs the result of
            // inverse().
            EXPECT_EQ(c.m.getInversed(), c.m);
        } else {
            const Mat4 product = c.m * m;
            for (int i = 0; i < 16; ++i)
                EXPECT_NEAR(product.m[i], Mat4::IDENTITY.m[i], 1e-6);
        }
    }
}

TEST(Mat4, InverseOfTranslation)
{
    Mat4 t;
    Mat4::createTranslation(1, 2, 3, &t);
    Mat4 expected;
    Mat4::createTranslation(-1, -2, -3, &expected);
    // This comparison has to come before the in-place inverse() below, which overwrites t.
    EXPECT_EQ(t.getInversed(), expected);
    EXPECT_TRUE(t.inverse());
    EXPECT_EQ(t, expected);
    EXPECT_FLOAT_EQ(Mat4(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1).determinant(), 24);
}

TEST(Mat4, PerspectiveValues)
{
    Mat4 m = filled(9);
    Mat4::createPerspective(60, 1.5f, 10, 100, &m);
    const float f = float(1.0 / std::tan(M_PI / 6));
    // For 60° the factor is 1 / tan 30°, about 1.732, and the x scale divides it by the aspect
    // ratio. With near 10 and far 100, element 10 is −(100 + 10) / (100 − 10) and element 14 is −2
    // · 100 · 10 / (100 − 10).
    EXPECT_FLOAT_EQ(m.m[5], f);
    EXPECT_FLOAT_EQ(m.m[0], f / 1.5f);
    EXPECT_EQ(m.m[11], -1);
    EXPECT_FLOAT_EQ(m.m[10], -110.0f / 90);
    EXPECT_FLOAT_EQ(m.m[14], -2000.0f / 90);
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15})
        EXPECT_EQ(m.m[i], 0) << i;
}

// 180° halves to 90°, where the tangent has no finite value; 0° and 360° halve to angles where it
// is zero and cannot be divided by. 1e-5° halves to about 8.7e-8 radians, inside the margin. The
// sentinel is what reveals the refusal here.
TEST(Mat4, PerspectiveDegenerateFieldOfViewLeavesDestinationUntouched)
{
    // Half the field of view within 1e-6 of a multiple of π/2.
    for (float fov : {0.0f, 180.0f, -180.0f, 360.0f, 720.0f, 1e-5f}) {
        Mat4 m = filled(9);
        Mat4::createPerspective(fov, 1.5f, 10, 100, &m);
        EXPECT_EQ(m, filled(9)) << fov;
    }
    for (float fov : {1.0f, 90.0f, 179.0f, 200.0f}) {
        Mat4 m = filled(9);
        Mat4::createPerspective(fov, 1.5f, 10, 100, &m);
        // Element 11 turns from 9 to −1 only if the matrix was written. 200° is accepted because
        // its half, 100°, is far from a multiple of 90°.
        EXPECT_EQ(m.m[11], -1) << fov;
    }
}

TEST(Mat4, OrthographicMapsTheScreenToTheUnitCube)
{
    Mat4 m = filled(9);
    // Depth is mirrored as well as scaled: with near −1024 and far 1024, z = 1024 comes out as −1.
    Mat4::createOrthographicOffCenter(0, 480, 0, 320, -1024, 1024, &m);
    struct Case {
        Vec3 in, out;
    };
    for (const Case& c : {Case{{480, 320, 0}, {1, 1, 0}}, Case{{0, 0, 0}, {-1, -1, 0}},
                          Case{{240, 160, 0}, {0, 0, 0}}, Case{{0, 320, 1024}, {-1, 1, -1}}}) {
        const Vec3 p = transformPoint(m, c.in);
        EXPECT_FLOAT_EQ(p.x, c.out.x);
        EXPECT_FLOAT_EQ(p.y, c.out.y);
        EXPECT_FLOAT_EQ(p.z, c.out.z);
    }
}

TEST(Mat4, DecomposeNegativeScaleAndFailures)
{
    const Mat4 diag(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, -4, 0, 0, 0, 0, 1);
    Vec3 scale, translation(9, 9, 9);
    Quaternion rotation(9, 9, 9, 9);
    ASSERT_TRUE(diag.decompose(&scale, &rotation, &translation));
    // The determinant is −24, a reflection that no rotation can express. The sign goes into the z
    // scale, which leaves the identity as rotation.
    EXPECT_EQ(scale, Vec3(2, 3, -4));
    EXPECT_EQ(rotation, Quaternion(0, 0, 0, 1));
    EXPECT_EQ(translation, Vec3(0, 0, 0));

    // A zero first column: no rotation, but scale and translation are written.
    Mat4 flat(0, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1);
    // Put the sentinels back, since the successful call above has overwritten them.
    rotation = Quaternion(9, 9, 9, 9);
    scale = Vec3(9, 9, 9);
    EXPECT_FALSE(flat.decompose(&scale, &rotation, &translation));
    EXPECT_EQ(rotation, Quaternion(9, 9, 9, 9));
    EXPECT_EQ(scale, Vec3(0, 1, 1));
    EXPECT_EQ(translation, Vec3(5, 6, 7));
    EXPECT_FALSE(flat.getRotation(&rotation));

    // Without a rotation output nothing can fail; every output may be null.
    EXPECT_TRUE(flat.decompose(&scale, nullptr, nullptr));
    EXPECT_TRUE(flat.decompose(nullptr, nullptr, &translation));
    EXPECT_TRUE(flat.decompose(nullptr, nullptr, nullptr));
}

TEST(Mat4, TransformVectorForms)
{
    Mat4 m;
    Mat4::createTranslation(10, 20, 30, &m);
    m.scale(Vec3(2, 2, 2));

    Vec3 dir(1, 1, 1);
    m.transformVector(&dir); // a direction: translation ignored
    EXPECT_EQ(dir, Vec3(2, 2, 2));
    Vec3 out;
    m.transformVector(Vec3(1, 0, 0), &out);
    EXPECT_EQ(out, Vec3(2, 0, 0));
    m.transformVector(1, 0, 0, 1, &out); // a point
    EXPECT_EQ(out, Vec3(12, 20, 30));

    Vec4 v(1, 2, 3, 1);
    m.transformVector(&v);
    EXPECT_EQ(v, Vec4(12, 24, 36, 1));
    Vec4 w;
    m.transformVector(Vec4(1, 2, 3, 0), &w);
    EXPECT_EQ(w, Vec4(2, 4, 6, 0));
}

} // namespace
