/*
 * Builds 4x4 float matrices, changes them in place and takes them apart. Storage is column by
 * column, with the translation in m[12] to m[14]. The create functions overwrite a matrix the
 * caller supplies, while rotate, rotateZ, scale and translate multiply a temporary onto the right
 * of this one, so the newest step acts on a point first. inverse and determinant share one set of
 * minors, and decompose uses the determinant to detect mirroring.
 */
#include "math/Mat4.h"

#include "math/MathBase.h"
#include "math/Quaternion.h"

#include <cmath>

namespace cc {

void Mat4::createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst)
{
    Vec3 upv(up);
    upv.normalize();

    // The z axis points from the target back to the eye, so the view looks along -z.
    Vec3 zaxis;
    Vec3::subtract(eye, target, &zaxis);
    zaxis.normalize();

    // The up vector needs only to be roughly upward, as y is rebuilt below from z and x. It must
    // not be parallel to the viewing direction, where this cross product is zero and gives no x
    // axis.
    Vec3 xaxis;
    Vec3::cross(upv, zaxis, &xaxis);
    xaxis.normalize();

    Vec3 yaxis;
    Vec3::cross(zaxis, xaxis, &yaxis);
    yaxis.normalize();

    float* m = dst->m;
    // The axes go into the rows, not the columns: the transpose of a rotation is its inverse,
    // which takes world coordinates into view coordinates.
    m[0] = xaxis.x;
    m[1] = yaxis.x;
    m[2] = zaxis.x;
    m[3] = 0.0f;

    m[4] = xaxis.y;
    m[5] = yaxis.y;
    m[6] = zaxis.y;
    m[7] = 0.0f;

    m[8] = xaxis.z;
    m[9] = yaxis.z;
    m[10] = zaxis.z;
    m[11] = 0.0f;

    // These dot products move the eye to the origin. With the eye at (0, 0, 5) looking at the
    // origin, m[14] is -5, so the target lands at z = -5.
    m[12] = -Vec3::dot(xaxis, eye);
    m[13] = -Vec3::dot(yaxis, eye);
    m[14] = -Vec3::dot(zaxis, eye);
    m[15] = 1.0f;
}

void Mat4::createLookAt(float eyeX, float eyeY, float eyeZ,
                        float targetX, float targetY, float targetZ,
                        float upX, float upY, float upZ, Mat4* dst)
{
    createLookAt(Vec3(eyeX, eyeY, eyeZ), Vec3(targetX, targetY, targetZ), Vec3(upX, upY, upZ), dst);
}

void Mat4::createPerspective(float fieldOfView, float aspectRatio, float zNear, float zFar, Mat4* dst)
{
    // The field of view is the full vertical angle in degrees; half of it sets the scale.
    const float theta = fieldOfView * MATH_DEG_TO_RAD * 0.5f;
    // The tangent has a pole (or a zero) at every multiple of π/2.
    const double halfPi = 1.5707963705062866; // π/2 rounded to float
    // On this early return dst keeps its former contents and the caller gets no signal; a field of
    // view of 0 ends here.
    if (std::fabs(std::fmod(double(theta), halfPi)) < double(MATH_EPSILON))
        return;

    // zNear and zFar must differ and aspectRatio must not be zero, since both are divided by.
    const float fn = 1.0f / (zFar - zNear);
    const float factor = float(1.0 / std::tan(double(theta)));

    std::memset(dst->m, 0, sizeof(dst->m));
    dst->m[0] = factor * (1.0f / aspectRatio);
    dst->m[5] = factor;
    // Together with m[14] this maps z = -zNear to -1 and z = -zFar to 1 after the division by w =
    // -z. For 1 and 3, m[10] is -2 and m[14] is -3: z = -3 gives 6 - 3 = 3, and 3 / 3 = 1.
    dst->m[10] = -(zFar + zNear) * fn;
    dst->m[11] = -1.0f;
    dst->m[14] = -2.0f * zFar * zNear * fn;
}

void Mat4::createOrthographicOffCenter(float left, float right, float bottom, float top,
                                       float zNear, float zFar, Mat4* dst)
{
    std::memset(dst->m, 0, sizeof(dst->m));
    // Each pair of bounds must differ. The box maps to -1..1 on every axis: for left 0 and right
    // 800, m[0] is 0.0025 and m[12] is -1, so x = 800 gives 1. Depth runs along -z, with z =
    // -zNear at -1.
    dst->m[0] = 2.0f / (right - left);
    dst->m[5] = 2.0f / (top - bottom);
    dst->m[10] = 2.0f / (zNear - zFar);
    dst->m[12] = (left + right) / (left - right);
    dst->m[13] = (top + bottom) / (bottom - top);
    dst->m[14] = (zNear + zFar) / (zNear - zFar);
    dst->m[15] = 1.0f;
}

void Mat4::createRotation(const Quaternion& q, Mat4* dst)
{
    // q must have unit length; it is not normalised here, and another length would distort the
    // matrix. A quarter turn about z has z = w = √0.5, so zz2 and wz2 are 1 and the x axis maps
    // onto y.
    const float x2 = q.x + q.x;
    const float y2 = q.y + q.y;
    const float z2 = q.z + q.z;

    const float xx2 = q.x * x2;
    const float yy2 = q.y * y2;
    const float zz2 = q.z * z2;
    const float xy2 = q.x * y2;
    const float xz2 = q.x * z2;
    const float yz2 = q.y * z2;
    const float wx2 = q.w * x2;
    const float wy2 = q.w * y2;
    const float wz2 = q.w * z2;

    float* m = dst->m;
    m[0] = 1.0f - yy2 - zz2;
    m[1] = xy2 + wz2;
    m[2] = xz2 - wy2;
    m[3] = 0.0f;

    m[4] = xy2 - wz2;
    m[5] = 1.0f - xx2 - zz2;
    m[6] = yz2 + wx2;
    m[7] = 0.0f;

    m[8] = xz2 + wy2;
    m[9] = yz2 - wx2;
    m[10] = 1.0f - xx2 - yy2;
    m[11] = 0.0f;

    m[12] = 0.0f;
    m[13] = 0.0f;
    m[14] = 0.0f;
    m[15] = 1.0f;
}

void Mat4::createRotationX(float angle, Mat4* dst)
{
    const float c = float(std::cos(double(angle)));
    const float s = float(std::sin(double(angle)));
    dst->setIdentity();
    dst->m[5] = c;
    dst->m[6] = s;
    dst->m[9] = -s;
    dst->m[10] = c;
}

void Mat4::createRotationY(float angle, Mat4* dst)
{
    const float c = float(std::cos(double(angle)));
    const float s = float(std::sin(double(angle)));
    dst->setIdentity();
    dst->m[0] = c;
    // The minus sign sits in the opposite place from createRotationX because a positive turn about
    // y carries z towards x.
    dst->m[2] = -s;
    dst->m[8] = s;
    dst->m[10] = c;
}

void Mat4::createTranslation(const Vec3& translation, Mat4* dst)
{
    createTranslation(translation.x, translation.y, translation.z, dst);
}

void Mat4::createTranslation(float x, float y, float z, Mat4* dst)
{
    dst->setIdentity();
    dst->m[12] = x;
    dst->m[13] = y;
    dst->m[14] = z;
}

bool Mat4::decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const
{
    // Outputs are written as they become known, so translation and scale are already filled in
    // when a degenerate scale later makes the function return false; only rotation is then left
    // untouched.
    if (translation)
        translation->set(m[12], m[13], m[14]);

    if (!scale && !rotation)
        return true;

    Vec3 xaxis(m[0], m[1], m[2]);
    Vec3 yaxis(m[4], m[5], m[6]);
    Vec3 zaxis(m[8], m[9], m[10]);
    // The column lengths are the scales. This assumes perpendicular axes; shear is not reported
    // separately.
    const float scaleX = xaxis.length();
    const float scaleY = yaxis.length();
    float scaleZ = zaxis.length();

    // A mirroring matrix: the reflection is carried by the z scale.
    if (determinant() < 0.0f)
        scaleZ = -scaleZ;

    if (scale)
        scale->set(scaleX, scaleY, scaleZ);

    if (!rotation)
        return true;

    // A near-zero axis has no usable direction and could not be divided by its length.
    if (scaleX < MATH_TOLERANCE || scaleY < MATH_TOLERANCE || std::fabs(scaleZ) < MATH_TOLERANCE)
        return false;

    xaxis.scale(1.0f / scaleX);
    yaxis.scale(1.0f / scaleY);
    // Dividing by a negative scaleZ also flips the axis, which leaves a proper rotation. A mirror
    // in x, diag(-1, 1, 1), thus comes out as scale (1, 1, -1) and a half turn about y.
    zaxis.scale(1.0f / scaleZ);

    // With the added 1 this equals 4w². The identity gives 4, so s is 0.25 and w is 1. Near a half
    // turn w approaches zero and dividing by it would lose precision, so the other branches start
    // from the largest diagonal entry, hence the largest of x, y and z.
    const float trace = xaxis.x + yaxis.y + zaxis.z + 1.0f;
    if (trace > MATH_EPSILON) {
        const float s = float(0.5 / std::sqrt(double(trace)));
        rotation->w = 0.25f / s;
        rotation->x = (yaxis.z - zaxis.y) * s;
        rotation->y = (zaxis.x - xaxis.z) * s;
        rotation->z = (xaxis.y - yaxis.x) * s;
    } else if (xaxis.x > yaxis.y && xaxis.x > zaxis.z) {
        const float s = float(0.5 / std::sqrt(double(1.0f + xaxis.x - yaxis.y - zaxis.z)));
        rotation->w = (yaxis.z - zaxis.y) * s;
        rotation->x = 0.25f / s;
        rotation->y = (yaxis.x + xaxis.y) * s;
        rotation->z = (zaxis.x + xaxis.z) * s;
    } else if (yaxis.y > zaxis.z) {
        const float s = float(0.5 / std::sqrt(double(1.0f + yaxis.y - xaxis.x - zaxis.z)));
        rotation->w = (zaxis.x - xaxis.z) * s;
        rotation->x = (yaxis.x + xaxis.y) * s;
        rotation->y = 0.25f / s;
        rotation->z = (zaxis.y + yaxis.z) * s;
    } else {
        const float s = float(0.5 / std::sqrt(double(1.0f + zaxis.z - xaxis.x - yaxis.y)));
        rotation->w = (xaxis.y - yaxis.x) * s;
        rotation->x = (zaxis.x + xaxis.z) * s;
        rotation->y = (zaxis.y + yaxis.z) * s;
        rotation->z = 0.25f / s;
    }
    return true;
}

bool Mat4::getRotation(Quaternion* rotation) const
{
    return decompose(nullptr, rotation, nullptr);
}

namespace {

// The twelve 2x2 minors of the top two rows (a) and bottom two rows (b).
struct Minors {
    // The index pairs run 01, 02, 03, 12, 13, 23 in both sets, an order that determinant and
    // inverse rely on.
    float a0, a1, a2, a3, a4, a5;
    float b0, b1, b2, b3, b4, b5;

    explicit Minors(const float* m)
        : a0(m[0] * m[5] - m[1] * m[4]),
          a1(m[0] * m[6] - m[2] * m[4]),
          a2(m[0] * m[7] - m[3] * m[4]),
          a3(m[1] * m[6] - m[2] * m[5]),
          a4(m[1] * m[7] - m[3] * m[5]),
          a5(m[2] * m[7] - m[3] * m[6]),
          b0(m[8] * m[13] - m[9] * m[12]),
          b1(m[8] * m[14] - m[10] * m[12]),
          b2(m[8] * m[15] - m[11] * m[12]),
          b3(m[9] * m[14] - m[10] * m[13]),
          b4(m[9] * m[15] - m[11] * m[13]),
          b5(m[10] * m[15] - m[11] * m[14])
    {
    }

    // Each minor is multiplied by the one over the two remaining indices, so a0 (01) meets b5
    // (23). For the identity only a0 · b5 = 1 remains.
    float determinant() const { return a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0; }
};

} // namespace

float Mat4::determinant() const
{
    return Minors(m).determinant();
}

bool Mat4::inverse()
{
    const Minors k(m);
    const float det = k.determinant();
    // A refused matrix is left unchanged. The bound applies to the determinant itself, which for a
    // uniform scale s is s³, so it shrinks much faster than the scale.
    if (std::fabs(det) <= MATH_TOLERANCE)
        return false;

    // Adjugate: the transposed cofactors, each a sum over the minors.
    Mat4 adj(IDENTITY);
    // The entries are collected in a separate matrix because every one of them still reads the
    // original m.
    adj.m[0] = m[5] * k.b5 - m[6] * k.b4 + m[7] * k.b3;
    adj.m[1] = -m[1] * k.b5 + m[2] * k.b4 - m[3] * k.b3;
    adj.m[2] = m[13] * k.a5 - m[14] * k.a4 + m[15] * k.a3;
    adj.m[3] = -m[9] * k.a5 + m[10] * k.a4 - m[11] * k.a3;

    adj.m[4] = -m[4] * k.b5 + m[6] * k.b2 - m[7] * k.b1;
    adj.m[5] = m[0] * k.b5 - m[2] * k.b2 + m[3] * k.b1;
    adj.m[6] = -m[12] * k.a5 + m[14] * k.a2 - m[15] * k.a1;
    adj.m[7] = m[8] * k.a5 - m[10] * k.a2 + m[11] * k.a1;

    adj.m[8] = m[4] * k.b4 - m[5] * k.b2 + m[7] * k.b0;
    adj.m[9] = -m[0] * k.b4 + m[1] * k.b2 - m[3] * k.b0;
    adj.m[10] = m[12] * k.a4 - m[13] * k.a2 + m[15] * k.a0;
    adj.m[11] = -m[8] * k.a4 + m[9] * k.a2 - m[11] * k.a0;

    adj.m[12] = -m[4] * k.b3 + m[5] * k.b1 - m[6] * k.b0;
    adj.m[13] = m[0] * k.b3 - m[1] * k.b1 + m[2] * k.b0;
    adj.m[14] = -m[12] * k.a3 + m[13] * k.a1 - m[14] * k.a0;
    adj.m[15] = m[8] * k.a3 - m[9] * k.a1 + m[10] * k.a0;

    MathUtil::multiplyMatrix(adj.m, 1.0f / det, m);
    return true;
}

void Mat4::rotate(const Quaternion& q)
{
    Mat4 r;
    createRotation(q, &r);
    multiply(r);
}

void Mat4::rotateZ(float angle)
{
    const float c = float(std::cos(double(angle)));
    const float s = float(std::sin(double(angle)));
    // The turn carries x towards y, and multiplying on the right makes it act before the transform
    // already held.
    Mat4 r(IDENTITY);
    r.m[0] = c;
    r.m[1] = s;
    r.m[4] = -s;
    r.m[5] = c;
    multiply(r);
}

void Mat4::scale(const Vec3& s)
{
    Mat4 d(IDENTITY);
    d.m[0] = s.x;
    d.m[5] = s.y;
    d.m[10] = s.z;
    multiply(d);
}

void Mat4::translate(float x, float y, float z)
{
    // The offset is measured in this matrix's own axes: after a scale by 2, translate(3, 0, 0)
    // moves the result by 6.
    Mat4 t;
    createTranslation(x, y, z, &t);
    multiply(t);
}

} // namespace cc
