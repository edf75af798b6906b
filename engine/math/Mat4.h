#pragma once
// 4x4 float matrix, column-major: element (row r, column c) is m[4·c + r],
// the translation is m[12..14]. Vectors are columns, and A × B applies B
// first, then A.

#include "math/MathUtil.h"
#include "math/Vec3.h"
#include "math/Vec4.h"

namespace cc {

class Quaternion;

class Mat4 {
public:
    float m[16];

    // The identity.
    constexpr Mat4() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}

    // Sixteen values in row-major reading order (m11 m12 m13 m14 is the first
    // row), stored column-major.
    constexpr Mat4(float m11, float m12, float m13, float m14,
                   float m21, float m22, float m23, float m24,
                   float m31, float m32, float m33, float m34,
                   float m41, float m42, float m43, float m44)
        : m{m11, m21, m31, m41, m12, m22, m32, m42, m13, m23, m33, m43, m14, m24, m34, m44}
    {
    }

    // Sixteen floats already in column-major order. A null pointer gives the
    // identity.
    explicit Mat4(const float* mat) : Mat4() { set(mat); }

    // Copies sixteen column-major floats; a null pointer leaves the matrix as
    // it is.
    void set(const float* mat)
    {
        if (mat)
            std::memcpy(m, mat, sizeof(m));
    }

    void setIdentity();

    // View matrix looking from eye towards target with the given up direction.
    static void createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst);
    static void createLookAt(float eyeX, float eyeY, float eyeZ,
                             float targetX, float targetY, float targetZ,
                             float upX, float upY, float upZ, Mat4* dst);

    // Perspective projection; fieldOfView is in degrees (vertical). When half
    // the field of view is within MATH_EPSILON of a multiple of π/2 the
    // projection is undefined and dst is left untouched.
    static void createPerspective(float fieldOfView, float aspectRatio, float zNear, float zFar, Mat4* dst);

    static void createOrthographicOffCenter(float left, float right, float bottom, float top,
                                            float zNear, float zFar, Mat4* dst);

    // Rotation matrix of q (q is used as given, not normalised first).
    static void createRotation(const Quaternion& q, Mat4* dst);
    static void createRotationX(float angle, Mat4* dst);
    static void createRotationY(float angle, Mat4* dst);

    static void createTranslation(const Vec3& translation, Mat4* dst);
    static void createTranslation(float x, float y, float z, Mat4* dst);

    // Splits into scale (column lengths, z negated when the determinant is
    // negative), rotation and translation; every output may be null. Returns
    // false when a rotation is asked for and an axis scale is below
    // MATH_TOLERANCE (scale and translation have been written by then).
    bool decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const;
    bool getRotation(Quaternion* rotation) const;

    float determinant() const;

    // Inverts in place; false, with the matrix unchanged, when |det| <= MATH_TOLERANCE.
    bool inverse();
    // Inverted copy, or an unchanged copy when the matrix is singular.
    Mat4 getInversed() const
    {
        Mat4 mat(*this);
        mat.inverse();
        return mat;
    }

    // this = this × mat.
    void multiply(const Mat4& mat) { MathUtil::multiplyMatrix(m, mat.m, m); }
    // dst = m1 × m2; dst may be either operand.
    static void multiply(const Mat4& m1, const Mat4& m2, Mat4* dst) { MathUtil::multiplyMatrix(m1.m, m2.m, dst->m); }

    // this = this × rotation(q).
    void rotate(const Quaternion& q);
    // this = this × Rz(angle).
    void rotateZ(float angle);
    // this = this × diag(s.x, s.y, s.z, 1).
    void scale(const Vec3& s);
    // this = this × translation.
    void translate(float x, float y, float z);
    void translate(const Vec3& t) { translate(t.x, t.y, t.z); }

    void transpose() { MathUtil::transposeMatrix(m, m); }

    // Column-vector products M·(x, y, z, w). The Vec3 forms without w treat
    // the vector as a direction (w = 0); the general form writes only the
    // first three components (pass w = 1 to transform a point).
    void transformVector(Vec3* v) const { transformVector(v->x, v->y, v->z, 0.0f, v); }
    void transformVector(const Vec3& v, Vec3* dst) const { transformVector(v.x, v.y, v.z, 0.0f, dst); }
    void transformVector(float x, float y, float z, float w, Vec3* dst) const
    {
        float out[3];
        MathUtil::transformVec4(m, x, y, z, w, out);
        dst->set(out[0], out[1], out[2]);
    }
    void transformVector(Vec4* v) const { transformVector(*v, v); }
    void transformVector(const Vec4& v, Vec4* dst) const
    {
        const float in[4] = {v.x, v.y, v.z, v.w};
        float out[4];
        MathUtil::transformVec4(m, in, out);
        *dst = Vec4(out[0], out[1], out[2], out[3]);
    }

    Mat4 operator*(const Mat4& mat) const
    {
        Mat4 result;
        multiply(*this, mat, &result);
        return result;
    }
    Mat4& operator*=(const Mat4& mat)
    {
        multiply(mat);
        return *this;
    }
    // Exact, element by element.
    bool operator==(const Mat4& mat) const
    {
        for (int i = 0; i < 16; ++i)
            if (m[i] != mat.m[i])
                return false;
        return true;
    }
    bool operator!=(const Mat4& mat) const { return !(*this == mat); }

    static const Mat4 IDENTITY;
};

inline constexpr Mat4 Mat4::IDENTITY{};

inline void Mat4::setIdentity()
{
    std::memcpy(m, IDENTITY.m, sizeof(m));
}

} // namespace cc
