// Mat4 and Quaternion results against an independent double-precision
// reference computed with numpy (tools/math_reference.py writes the table).

#include "math/Math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

struct LookAtCase {
    float eye[3], target[3], up[3];
    double expected[16];
};
struct PerspectiveCase {
    float args[4]; // fov (degrees), aspect, near, far
    double expected[16];
};
struct OrthographicCase {
    float args[6]; // left, right, bottom, top, near, far
    double expected[16];
};
struct InverseCase {
    float m[16];
    double determinant;
    double inverse[16];
};
struct ProductCase {
    float a[16], b[16];
    double expected[16];
};
struct TransformCase {
    float m[16], v[4];
    double expected[4];
};
struct SlerpCase {
    float q1[4], q2[4], t;
    double expected[4];
};
struct DecomposeCase {
    float m[16];
    double scale[3], rotation[4], translation[3];
};
struct RotationCase {
    float q[4];
    double expected[16];
};
struct AxisRotationCase {
    float angle;
    double x[16], y[16], z[16];
};

#include "reference_data.inc"

constexpr double kEps = FLT_EPSILON;

// Elementwise |actual − expected| <= tol[i].
void expectNear(const float* actual, const double* expected, const double* tol, int n, const std::string& what)
{
    for (int i = 0; i < n; ++i)
        EXPECT_LE(std::fabs(actual[i] - expected[i]), tol[i])
            << what << " element " << i << ": got " << actual[i] << ", expected " << expected[i];
}

void expectNear(const float* actual, const double* expected, double tol, int n, const std::string& what)
{
    double t[16];
    std::fill(t, t + n, tol);
    expectNear(actual, expected, t, n, what);
}

// Per-element tolerance relative to the element's own magnitude (at least 1).
void expectRelative(const float* actual, const double* expected, double rel, int n, const std::string& what)
{
    double t[16];
    for (int i = 0; i < n; ++i)
        t[i] = rel * std::max(1.0, std::fabs(expected[i]));
    expectNear(actual, expected, t, n, what);
}

std::string caseName(const char* table, size_t i)
{
    return std::string(table) + "[" + std::to_string(i) + "]";
}

TEST(MathReference, LookAt)
{
    for (size_t i = 0; i < std::size(kLookAtCases); ++i) {
        const auto& c = kLookAtCases[i];
        const cc::Vec3 eye(c.eye[0], c.eye[1], c.eye[2]);
        cc::Mat4 a, b;
        cc::Mat4::createLookAt(eye, cc::Vec3(c.target[0], c.target[1], c.target[2]),
                               cc::Vec3(c.up[0], c.up[1], c.up[2]), &a);
        cc::Mat4::createLookAt(c.eye[0], c.eye[1], c.eye[2], c.target[0], c.target[1], c.target[2],
                               c.up[0], c.up[1], c.up[2], &b);
        EXPECT_EQ(a, b) << caseName("lookAt", i);
        // Axes are unit vectors built from a few roundings each; the
        // translation is a dot product with the eye, so its error scales
        // with the eye's distance.
        double tol[16];
        std::fill(tol, tol + 16, 16 * kEps);
        for (int k = 12; k < 15; ++k)
            tol[k] = 16 * kEps * std::max(1.0, double(eye.length()));
        expectNear(a.m, c.expected, tol, 16, caseName("lookAt", i));
    }
}

TEST(MathReference, Perspective)
{
    for (size_t i = 0; i < std::size(kPerspectiveCases); ++i) {
        const auto& c = kPerspectiveCases[i];
        cc::Mat4 m;
        cc::Mat4::createPerspective(c.args[0], c.args[1], c.args[2], c.args[3], &m);
        expectRelative(m.m, c.expected, 8 * kEps, 16, caseName("perspective", i));
    }
}

TEST(MathReference, Orthographic)
{
    for (size_t i = 0; i < std::size(kOrthographicCases); ++i) {
        const auto& c = kOrthographicCases[i];
        cc::Mat4 m(9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9); // every element must be written
        cc::Mat4::createOrthographicOffCenter(c.args[0], c.args[1], c.args[2], c.args[3], c.args[4], c.args[5], &m);
        expectRelative(m.m, c.expected, 4 * kEps, 16, caseName("ortho", i));
    }
}

double maxAbs(const double* v, int n)
{
    double r = 0;
    for (int i = 0; i < n; ++i)
        r = std::max(r, std::fabs(v[i]));
    return r;
}

TEST(MathReference, DeterminantAndInverse)
{
    for (size_t i = 0; i < std::size(kInverseCases); ++i) {
        const auto& c = kInverseCases[i];
        const cc::Mat4 m(c.m);
        EXPECT_NEAR(m.determinant(), c.determinant, 1e-5 * std::fabs(c.determinant)) << caseName("det", i);

        cc::Mat4 inv(m);
        ASSERT_TRUE(inv.inverse()) << caseName("inverse", i);
        expectNear(inv.m, c.inverse, 1e-5 * maxAbs(c.inverse, 16), 16, caseName("inverse", i));
        EXPECT_EQ(m.getInversed(), inv) << caseName("getInversed", i);
    }
}

TEST(MathReference, Product)
{
    for (size_t i = 0; i < std::size(kProductCases); ++i) {
        const auto& c = kProductCases[i];
        const cc::Mat4 a(c.a), b(c.b);
        // The classic bound for a 4-term dot product: 4·eps·Σ|a_rk·b_kc|.
        double tol[16];
        for (int col = 0; col < 4; ++col)
            for (int row = 0; row < 4; ++row) {
                double s = 0;
                for (int k = 0; k < 4; ++k)
                    s += std::fabs(double(c.a[4 * k + row]) * c.b[4 * col + k]);
                tol[4 * col + row] = 4 * kEps * s;
            }
        cc::Mat4 dst;
        cc::Mat4::multiply(a, b, &dst);
        expectNear(dst.m, c.expected, tol, 16, caseName("product", i));

        // Member form, operator and aliased destinations agree bit for bit.
        cc::Mat4 member(a);
        member.multiply(b);
        EXPECT_EQ(member, dst);
        EXPECT_EQ(a * b, dst);
        EXPECT_EQ(cc::TransformConcat(a, b), dst);
        cc::Mat4 alias1(a), alias2(b);
        cc::Mat4::multiply(alias1, b, &alias1);
        cc::Mat4::multiply(a, alias2, &alias2);
        EXPECT_EQ(alias1, dst);
        EXPECT_EQ(alias2, dst);
    }
}

TEST(MathReference, TransformVector)
{
    for (size_t i = 0; i < std::size(kTransformCases); ++i) {
        const auto& c = kTransformCases[i];
        const cc::Mat4 m(c.m);
        double tol[4];
        for (int r = 0; r < 4; ++r) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += std::fabs(double(c.m[4 * k + r]) * c.v[k]);
            tol[r] = 4 * kEps * s;
        }
        cc::Vec4 v4;
        m.transformVector(cc::Vec4(c.v[0], c.v[1], c.v[2], c.v[3]), &v4);
        const float got4[4] = {v4.x, v4.y, v4.z, v4.w};
        expectNear(got4, c.expected, tol, 4, caseName("transform", i));

        cc::Vec4 inPlace(c.v[0], c.v[1], c.v[2], c.v[3]);
        m.transformVector(&inPlace);
        EXPECT_EQ(inPlace, v4);

        cc::Vec3 v3;
        m.transformVector(c.v[0], c.v[1], c.v[2], c.v[3], &v3);
        EXPECT_EQ(v3, cc::Vec3(v4.x, v4.y, v4.z));
    }
}

TEST(MathReference, SlerpAgainstTrueSlerp)
{
    // The closed-form slerp approximates the weights with a short
    // polynomial in the half angle; its error grows with the angle between
    // the inputs. The worst case measured over the table is 5e-6, at the
    // widest arc (a half-turn apart), so 1e-5 holds with room for rounding.
    for (size_t i = 0; i < std::size(kSlerpCases); ++i) {
        const auto& c = kSlerpCases[i];
        const cc::Quaternion q1(c.q1[0], c.q1[1], c.q1[2], c.q1[3]);
        const cc::Quaternion q2(c.q2[0], c.q2[1], c.q2[2], c.q2[3]);
        cc::Quaternion q;
        cc::Quaternion::slerp(q1, q2, c.t, &q);
        // q and −q are the same rotation: the estimate folds q1 where the
        // reference folds q2, so compare against the nearer sign. A long-way
        // interpolation would match neither.
        const double dot = q.x * c.expected[0] + q.y * c.expected[1] + q.z * c.expected[2] + q.w * c.expected[3];
        const float sign = dot < 0 ? -1.0f : 1.0f;
        const float got[4] = {sign * q.x, sign * q.y, sign * q.z, sign * q.w};
        expectNear(got, c.expected, 1e-5, 4, caseName("slerp", i));
    }
}

TEST(MathReference, Decompose)
{
    for (size_t i = 0; i < std::size(kDecomposeCases); ++i) {
        const auto& c = kDecomposeCases[i];
        const cc::Mat4 m(c.m);
        cc::Vec3 scale, translation;
        cc::Quaternion rotation;
        ASSERT_TRUE(m.decompose(&scale, &rotation, &translation)) << caseName("decompose", i);

        const float s[3] = {scale.x, scale.y, scale.z};
        expectRelative(s, c.scale, 4 * kEps, 3, caseName("scale", i));
        EXPECT_EQ(translation, cc::Vec3(float(c.translation[0]), float(c.translation[1]), float(c.translation[2])));

        // q and −q are the same rotation.
        float r[4] = {rotation.x, rotation.y, rotation.z, rotation.w};
        const double dot = r[0] * c.rotation[0] + r[1] * c.rotation[1] + r[2] * c.rotation[2] + r[3] * c.rotation[3];
        if (dot < 0)
            for (float& v : r)
                v = -v;
        // The trace branch divides by sqrt(trace): for rotations near a half
        // turn (trace just above its 1e-6 threshold) the rounding of the
        // matrix is amplified by that factor, so the tolerance is too.
        const double trace = m.m[0] / scale.x + m.m[5] / scale.y + m.m[10] / scale.z + 1.0;
        const double gain = trace > cc::MATH_EPSILON ? std::max(1.0, 0.5 / std::sqrt(trace)) : 1.0;
        expectNear(r, c.rotation, 4e-6 * gain, 4, caseName("rotation", i));

        cc::Quaternion viaGet, viaCreate;
        EXPECT_TRUE(m.getRotation(&viaGet));
        cc::Quaternion::createFromRotationMatrix(m, &viaCreate);
        EXPECT_EQ(viaGet, rotation);
        EXPECT_EQ(viaCreate, rotation);
    }
}

TEST(MathReference, RotationMatrices)
{
    for (size_t i = 0; i < std::size(kRotationCases); ++i) {
        const auto& c = kRotationCases[i];
        const cc::Quaternion q(c.q[0], c.q[1], c.q[2], c.q[3]);
        cc::Mat4 m;
        cc::Mat4::createRotation(q, &m);
        expectNear(m.m, c.expected, 8 * kEps, 16, caseName("createRotation", i));

        cc::Mat4 rotated;
        rotated.rotate(q);
        EXPECT_EQ(rotated, m);
    }
    for (size_t i = 0; i < std::size(kAxisRotationCases); ++i) {
        const auto& c = kAxisRotationCases[i];
        cc::Mat4 x, y, z;
        cc::Mat4::createRotationX(c.angle, &x);
        cc::Mat4::createRotationY(c.angle, &y);
        z.rotateZ(c.angle);
        // Sine and cosine are taken in double and rounded once.
        expectNear(x.m, c.x, kEps, 16, caseName("rotationX", i));
        expectNear(y.m, c.y, kEps, 16, caseName("rotationY", i));
        expectNear(z.m, c.z, kEps, 16, caseName("rotateZ", i));
    }
}

} // namespace
