/*
 * Composes and inverts 2-D affine transforms and copies them to and from 4x4 float arrays. The
 * affine functions return a new value and leave their inputs alone, so a result may be assigned
 * back to its own argument. Only the two converters write through a pointer.
 */
#include "math/AffineTransform.h"

#include <cmath>

namespace cc {

AffineTransform AffineTransformTranslate(const AffineTransform& t, float tx, float ty)
{
    // The offset acts before t, so it passes through t's linear part: with a = 2, c = 0 and tx =
    // 10, moving by 3 gives 10 + 2·3 = 16.
    return AffineTransform(t.a, t.b, t.c, t.d,
                           t.tx + t.a * tx + t.c * ty,
                           t.ty + t.b * tx + t.d * ty);
}

AffineTransform AffineTransformRotate(const AffineTransform& t, float angle)
{
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    // The turn is about the local origin, which it leaves in place, so tx and ty carry over
    // unchanged.
    return AffineTransform(c * t.a + s * t.c,
                           c * t.b + s * t.d,
                           c * t.c - s * t.a,
                           c * t.d - s * t.b,
                           t.tx, t.ty);
}

AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2)
{
    // The first argument acts first here, whereas in TransformConcat the second one does; swapping
    // between the two means swapping the arguments.
    return AffineTransform(t1.a * t2.a + t1.b * t2.c,
                           t1.a * t2.b + t1.b * t2.d,
                           t1.c * t2.a + t1.d * t2.c,
                           t1.c * t2.b + t1.d * t2.d,
                           t1.tx * t2.a + t1.ty * t2.c + t2.tx,
                           t1.tx * t2.b + t1.ty * t2.d + t2.ty);
}

Mat4 TransformConcat(const Mat4& m1, const Mat4& m2)
{
    Mat4 result(m1);
    result.multiply(m2);
    return result;
}

AffineTransform AffineTransformInvert(const AffineTransform& t)
{
    const float k = 1.0f / (t.a * t.d - t.b * t.c);
    return AffineTransform(k * t.d, -k * t.b, -k * t.c, k * t.a,
                           k * (t.c * t.ty - t.d * t.tx),
                           k * (t.b * t.tx - t.a * t.ty));
}

void CGAffineToGL(const AffineTransform& t, float* m)
{
    m[0] = t.a;
    m[1] = t.b;
    m[2] = 0.0f;
    m[3] = 0.0f;
    m[4] = t.c;
    m[5] = t.d;
    m[6] = 0.0f;
    m[7] = 0.0f;
    m[8] = 0.0f;
    m[9] = 0.0f;
    m[10] = 1.0f;
    m[11] = 0.0f;
    m[12] = t.tx;
    m[13] = t.ty;
    m[14] = 0.0f;
    m[15] = 1.0f;
}

void GLToCGAffine(const float* m, AffineTransform* t)
{
    // The other ten floats are ignored, so depth or perspective terms are lost.
    t->a = m[0];
    t->b = m[1];
    t->c = m[4];
    t->d = m[5];
    t->tx = m[12];
    t->ty = m[13];
}

} // namespace cc
