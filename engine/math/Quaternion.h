#pragma once
// A rotation as a quaternion (x, y, z, w); the default is the identity.

namespace cc {

class Mat4;

class Quaternion {
public:
    float x;
    float y;
    float z;
    float w;

    constexpr Quaternion() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    constexpr Quaternion(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}

    void set(float xx, float yy, float zz, float ww)
    {
        x = xx;
        y = yy;
        z = zz;
        w = ww;
    }
    void set(const Quaternion& q) { *this = q; }

    static const Quaternion& identity();

    // All four components exactly 0.
    bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 0.0f; }

    // The rotation part of m (see Mat4::getRotation).
    static void createFromRotationMatrix(const Mat4& m, Quaternion* dst);

    // Scales to unit length; a quaternion whose squared length is exactly 1,
    // or whose length is below MATH_EPSILON, is left alone.
    void normalize();

    // Spherical interpolation from q1 (t = 0) to q2 (t = 1) along the short
    // arc, by a closed-form approximation without division, trigonometry or
    // square root (within about 5e-6 of the true slerp for unit inputs).
    // dst may be q1 or q2.
    static void slerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst);

    // Exact comparison.
    bool operator==(const Quaternion& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quaternion& q) const { return !(*this == q); }
};

} // namespace cc
