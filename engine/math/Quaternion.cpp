/*
 * Supplies the quaternion operations that are not inline: a constant identity, extraction from a
 * matrix, normalisation and interpolation. Extraction is handed to Mat4, and the rest is plain
 * arithmetic on the four components. No state is kept between calls apart from that identity.
 */
#include "math/Quaternion.h"

#include "math/Mat4.h"
#include "math/MathBase.h"

#include <cmath>

namespace cc {

const Quaternion& Quaternion::identity()
{
    static const Quaternion value(0.0f, 0.0f, 0.0f, 1.0f);
    return value;
}

void Quaternion::createFromRotationMatrix(const Mat4& m, Quaternion* dst)
{
    m.getRotation(dst);
}

void Quaternion::normalize()
{
    float n = x * x + y * y + z * z + w * w;
    if (n == 1.0f)
        return;
    n = std::sqrt(n);
    // Stops a zero quaternion from reaching the division below.
    if (n < MATH_EPSILON)
        return;
    n = 1.0f / n;
    x *= n;
    y *= n;
    z *= n;
    w *= n;
}

void Quaternion::slerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst)
{
    if (t == 0.0f) {
        *dst = q1;
        return;
    }
    if (t == 1.0f) {
        *dst = q2;
        return;
    }
    if (q1 == q2) {
        *dst = q1;
        return;
    }

    // A polynomial estimate of the slerp weights in the half angle; the
    // quaternions are folded onto the same hemisphere first so the arc taken
    // is the short one.
    const float cosTheta = q1.x * q2.x + q1.y * q2.y + q1.z * q2.z + q1.w * q2.w;
    float alpha = cosTheta >= 0.0f ? 1.0f : -1.0f;
    const float halfY = 1.0f + alpha * cosTheta;

    // Splits t around the middle: u ends as |2t - 1|, f1 as 1 - u, and only the end nearer to t
    // gets a share of u. For t = 0.25, f2a = 0.5, f2b = 0, u = 0.5 and f1 = 0.5.
    float f2b = t - 0.5f;
    float u = std::fabs(f2b);
    float f2a = u - f2b;
    f2b += u;
    u += u;
    float f1 = 1.0f - u;

    // One Newton step towards 1/sqrt(halfY).
    float h = 1.09f - (0.476537f - 0.0903321f * halfY) * halfY;
    h = h * (1.5f - halfY * h * h);
    // h settles where 2 · halfY · h² = 1, so halfY * h is about the cosine of half the angle
    // between the folded inputs.
    const float vers = 1.0f - halfY * h;

    const float sqNotU = f1 * f1;
    const float r2 = 0.0000440917108f * vers;
    float ratio1 = -0.00158730159f + (sqNotU - 16.0f) * r2;
    ratio1 = 0.0333333333f + ratio1 * (sqNotU - 9.0f) * vers;
    ratio1 = -0.333333333f + ratio1 * (sqNotU - 4.0f) * vers;
    ratio1 = 1.0f + ratio1 * (sqNotU - 1.0f) * vers;

    const float sqU = u * u;
    float ratio2 = -0.00158730159f + (sqU - 16.0f) * r2;
    ratio2 = 0.0333333333f + ratio2 * (sqU - 9.0f) * vers;
    ratio2 = -0.333333333f + ratio2 * (sqU - 4.0f) * vers;
    ratio2 = 1.0f + ratio2 * (sqU - 1.0f) * vers;

    f1 = f1 * ratio1 * h;
    f2a *= ratio2;
    f2b *= ratio2;
    // f1 weighs both ends equally, and the sign flips q1 when the dot product is negative.
    alpha *= f1 + f2a;
    const float beta = f1 + f2b;

    const float rx = alpha * q1.x + beta * q2.x;
    const float ry = alpha * q1.y + beta * q2.y;
    const float rz = alpha * q1.z + beta * q2.z;
    const float rw = alpha * q1.w + beta * q2.w;

    // Pull the length back towards 1.
    const float k = 1.5f - 0.5f * (rx * rx + ry * ry + rz * rz + rw * rw);
    dst->set(rx * k, ry * k, rz * k, rw * k);
}

} // namespace cc
