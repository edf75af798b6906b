#pragma once
// 2-D affine transform: (x, y) maps to (a·x + c·y + tx, b·x + d·y + ty).
// Free functions convert to and from a 4x4 matrix and apply either to a point.

#include "math/Mat4.h"
#include "math/Vec2.h"

namespace cc {

class AffineTransform {
public:
    float a, b, c, d;
    float tx, ty;

    constexpr AffineTransform() : a(0.0f), b(0.0f), c(0.0f), d(0.0f), tx(0.0f), ty(0.0f) {}
    constexpr AffineTransform(float aa, float bb, float cc, float dd, float ttx, float tty)
        : a(aa), b(bb), c(cc), d(dd), tx(ttx), ty(tty)
    {
    }

    bool operator==(const AffineTransform& t) const
    {
        return a == t.a && b == t.b && c == t.c && d == t.d && tx == t.tx && ty == t.ty;
    }
    bool operator!=(const AffineTransform& t) const { return !(*this == t); }

    static const AffineTransform IDENTITY;
};

inline constexpr AffineTransform AffineTransform::IDENTITY{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

// Each product and sum in double precision, rounded to float once.
inline Vec2 PointApplyAffineTransform(const Vec2& point, const AffineTransform& t)
{
    const double x = double(t.a) * point.x + double(t.c) * point.y + t.tx;
    const double y = double(t.b) * point.x + double(t.d) * point.y + t.ty;
    return Vec2(float(x), float(y));
}

// The point (x, y, 0, 1) through m; x and y of the result.
inline Vec2 PointApplyTransform(const Vec2& point, const Mat4& m)
{
    Vec3 v;
    m.transformVector(point.x, point.y, 0.0f, 1.0f, &v);
    return Vec2(v.x, v.y);
}

// t preceded by a translation by (tx, ty).
AffineTransform AffineTransformTranslate(const AffineTransform& t, float tx, float ty);
// t preceded by a rotation by angle radians.
AffineTransform AffineTransformRotate(const AffineTransform& t, float angle);
// t1 applied first, then t2.
AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2);
// m1 × m2 (m2 applied first).
Mat4 TransformConcat(const Mat4& m1, const Mat4& m2);
// The inverse by the reciprocal of a·d − b·c. A singular transform has no
// inverse and yields non-finite values; callers that can meet one check
// the determinant first.
AffineTransform AffineTransformInvert(const AffineTransform& t);

// Writes all sixteen floats of m: the transform in the x/y block and the
// translation column, 1 at m[10] and m[15], 0 elsewhere.
void CGAffineToGL(const AffineTransform& t, float* m);
// Reads a, b, c, d, tx, ty from m[0], m[1], m[4], m[5], m[12], m[13].
void GLToCGAffine(const float* m, AffineTransform* t);

} // namespace cc
