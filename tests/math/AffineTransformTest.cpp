// The 2-D affine transform and its free functions.

#include "math/AffineTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using cc::AffineTransform;
using cc::Mat4;
using cc::Vec2;

void expectNear(const Vec2& a, const Vec2& b, float tol = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

const AffineTransform kT(1.5f, 0.5f, -0.25f, 2.0f, 10.0f, -4.0f);

TEST(AffineTransform, PointApplyRoundsOnce)
{
    EXPECT_EQ(cc::PointApplyAffineTransform(Vec2(2, 3), kT), Vec2(1.5f * 2 - 0.25f * 3 + 10, 0.5f * 2 + 2.0f * 3 - 4));
    // 2^24 + 1 + 1: in float each sum would round back to 2^24; formed in
    // double and rounded once it is 2^24 + 2.
    const AffineTransform t(1, 0, 1, 0, 1, 0);
    EXPECT_EQ(cc::PointApplyAffineTransform(Vec2(16777216.0f, 1), t).x, 16777218.0f);
}

TEST(AffineTransform, PointApplyTransformUsesXYZeroOne)
{
    Mat4 m;
    Mat4::createTranslation(5, 6, 100, &m);
    m.scale(cc::Vec3(2, 3, 4));
    EXPECT_EQ(cc::PointApplyTransform(Vec2(1, 1), m), Vec2(7, 9));
}

TEST(AffineTransform, TranslateRotateConcatCompose)
{
    const Vec2 p(3, -2);
    // Translate: the translation is applied first, then t.
    expectNear(cc::PointApplyAffineTransform(p, cc::AffineTransformTranslate(kT, 4, 5)),
               cc::PointApplyAffineTransform(p + Vec2(4, 5), kT));
    // Rotate: the rotation is applied first, then t.
    const float angle = 0.7f;
    expectNear(cc::PointApplyAffineTransform(p, cc::AffineTransformRotate(kT, angle)),
               cc::PointApplyAffineTransform(p.rotateByAngle(Vec2::ZERO, angle), kT));
    const AffineTransform r = cc::AffineTransformRotate(AffineTransform::IDENTITY, float(M_PI / 2));
    expectNear(cc::PointApplyAffineTransform(Vec2(1, 0), r), Vec2(0, 1), 1e-7f);
    EXPECT_EQ(r.tx, 0);

    // Concat: t1 first, then t2.
    const AffineTransform t2(0, 1, -1, 0, 7, 8);
    expectNear(cc::PointApplyAffineTransform(p, cc::AffineTransformConcat(kT, t2)),
               cc::PointApplyAffineTransform(cc::PointApplyAffineTransform(p, kT), t2));
    EXPECT_EQ(cc::AffineTransformConcat(kT, AffineTransform::IDENTITY), kT);
}

TEST(AffineTransform, Invert)
{
    const AffineTransform inv = cc::AffineTransformInvert(kT);
    const AffineTransform id = cc::AffineTransformConcat(kT, inv);
    for (float v : {id.a - 1, id.b, id.c, id.d - 1, id.tx, id.ty})
        EXPECT_NEAR(v, 0, 1e-6);
    expectNear(cc::PointApplyAffineTransform(cc::PointApplyAffineTransform(Vec2(4, 9), kT), inv), Vec2(4, 9));

    // No inverse exists: the result is not finite (callers check first).
    const AffineTransform singular = cc::AffineTransformInvert(AffineTransform(1, 2, 2, 4, 0, 0));
    EXPECT_FALSE(std::isfinite(singular.a));
}

TEST(AffineTransform, MatrixConversions)
{
    float m[16];
    for (float& e : m)
        e = std::numeric_limits<float>::quiet_NaN();
    cc::CGAffineToGL(kT, m);
    const float expected[16] = {kT.a, kT.b, 0, 0, kT.c, kT.d, 0, 0, 0, 0, 1, 0, kT.tx, kT.ty, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], expected[i]) << i; // every element written

    AffineTransform back;
    cc::GLToCGAffine(m, &back);
    EXPECT_EQ(back, kT);

    // The matrix acts on points exactly like the affine transform.
    const Mat4 mat(m);
    expectNear(cc::PointApplyTransform(Vec2(3, 7), mat), cc::PointApplyAffineTransform(Vec2(3, 7), kT));

    // Only a, b, c, d, tx, ty are read back.
    m[2] = m[8] = m[14] = 55;
    cc::GLToCGAffine(m, &back);
    EXPECT_EQ(back, kT);
}

} // namespace
