/*
 * Holds three floats and the arithmetic on them, all inline. The compound operators go through
 * add, subtract and scale, which change the object in place, while the binary operators build a
 * new vector. The cross product is computed by the MathUtil kernel. Components are not checked, so
 * a NaN or an infinity carries through the results.
 */
#pragma once
// Three floats: a 3-D vector or point.

#include "math/MathBase.h"
#include "math/MathUtil.h"

#include <cmath>

namespace cc {

class Vec3 {
public:
    float x;
    float y;
    float z;

    constexpr Vec3() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vec3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}

    void set(float xx, float yy, float zz)
    {
        x = xx;
        y = yy;
        z = zz;
    }
    void set(const Vec3& v) { *this = v; }

    void add(const Vec3& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
    }

    void subtract(const Vec3& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
    }

    // dst = a − b.
    static void subtract(const Vec3& a, const Vec3& b, Vec3* dst)
    {
        // The differences are computed before set writes, so dst may be a or b.
        dst->set(a.x - b.x, a.y - b.y, a.z - b.z);
    }

    void scale(float s)
    {
        x *= s;
        y *= s;
        z *= s;
    }

    // Flips the sign bits of all three components.
    void negate()
    {
        x = -x;
        y = -y;
        z = -z;
    }

    float dot(const Vec3& v) const { return x * v.x + y * v.y + z * v.z; }
    static float dot(const Vec3& a, const Vec3& b) { return a.dot(b); }

    // this = this × v.
    void cross(const Vec3& v) { cross(*this, v, this); }
    // dst = a × b; dst may be a or b.
    static void cross(const Vec3& a, const Vec3& b, Vec3* dst)
    {
        // The kernel wants three consecutive floats, hence the copies. Order matters: (1,0,0) ×
        // (0,1,0) gives (0,0,1), and swapping the operands flips the sign.
        const float va[3] = {a.x, a.y, a.z};
        const float vb[3] = {b.x, b.y, b.z};
        float out[3];
        MathUtil::crossVec3(va, vb, out);
        dst->set(out[0], out[1], out[2]);
    }

    float length() const { return std::sqrt(x * x + y * y + z * z); }

    // Same rule as Vec2::normalize.
    void normalize()
    {
        float n = x * x + y * y + z * z;
        if (n == 1.0f)
            return;
        n = std::sqrt(n);
        // A zero vector leaves here unchanged instead of dividing by zero.
        if (n < MATH_TOLERANCE)
            return;
        // One division and three products: (3, 0, 4) has n = 5, then 0.2, and becomes about (0.6,
        // 0, 0.8).
        n = 1.0f / n;
        x *= n;
        y *= n;
        z *= n;
    }

    Vec3 operator+(const Vec3& v) const { return Vec3(x + v.x, y + v.y, z + v.z); }
    Vec3 operator-(const Vec3& v) const { return Vec3(x - v.x, y - v.y, z - v.z); }
    Vec3 operator-() const { return Vec3(-x, -y, -z); }
    Vec3 operator*(float s) const { return Vec3(x * s, y * s, z * s); }
    Vec3& operator+=(const Vec3& v)
    {
        add(v);
        return *this;
    }
    Vec3& operator-=(const Vec3& v)
    {
        subtract(v);
        return *this;
    }
    Vec3& operator*=(float s)
    {
        scale(s);
        return *this;
    }
    // Exact comparison.
    bool operator==(const Vec3& v) const { return x == v.x && y == v.y && z == v.z; }
    // A vector holding a NaN differs even from itself.
    bool operator!=(const Vec3& v) const { return !(*this == v); }
};

inline Vec3 operator*(float s, const Vec3& v) { return v * s; }

} // namespace cc
