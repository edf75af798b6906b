#pragma once
// Two floats: a 2-D vector and the engine's point type.

#include "math/MathBase.h"

#include <cmath>

namespace cc {

class Vec2 {
public:
    float x;
    float y;

    constexpr Vec2() : x(0.0f), y(0.0f) {}
    constexpr Vec2(float xx, float yy) : x(xx), y(yy) {}

    void set(float xx, float yy)
    {
        x = xx;
        y = yy;
    }

    void add(const Vec2& v)
    {
        x += v.x;
        y += v.y;
    }

    void subtract(const Vec2& v)
    {
        x -= v.x;
        y -= v.y;
    }

    void scale(float s)
    {
        x *= s;
        y *= s;
    }

    // Flips the sign bits, so 0 becomes -0.
    void negate()
    {
        x = -x;
        y = -y;
    }

    float dot(const Vec2& v) const { return x * v.x + y * v.y; }

    float length() const { return std::sqrt(x * x + y * y); }

    // Scales to unit length. A vector whose squared length is exactly 1 is
    // kept bit for bit; one shorter than MATH_TOLERANCE is left alone.
    void normalize()
    {
        float n = x * x + y * y;
        if (n == 1.0f)
            return;
        n = std::sqrt(n);
        if (n < MATH_TOLERANCE)
            return;
        n = 1.0f / n;
        x *= n;
        y *= n;
    }

    Vec2 getNormalized() const
    {
        Vec2 v(*this);
        v.normalize();
        return v;
    }

    // Fuzzy equality: each component within the float epsilon (strict).
    bool equals(const Vec2& v) const
    {
        return std::fabs(x - v.x) < MATH_FLOAT_EPSILON && std::fabs(y - v.y) < MATH_FLOAT_EPSILON;
    }

    // This point rotated counter-clockwise about pivot by angle radians.
    Vec2 rotateByAngle(const Vec2& pivot, float angle) const;

    // Intersection of the lines AB and CD (lines, not segments). On success S
    // and T, when given, receive the parameters of the hit along AB and CD:
    // the point is A + S·(B − A). Degenerate (A == B or C == D) and parallel
    // lines give false and leave S and T untouched.
    static bool isLineIntersect(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D,
                                float* S = nullptr, float* T = nullptr);

    Vec2 operator+(const Vec2& v) const { return Vec2(x + v.x, y + v.y); }
    Vec2 operator-(const Vec2& v) const { return Vec2(x - v.x, y - v.y); }
    Vec2 operator-() const { return Vec2(-x, -y); }
    Vec2 operator*(float s) const { return Vec2(x * s, y * s); }
    Vec2& operator+=(const Vec2& v)
    {
        add(v);
        return *this;
    }
    Vec2& operator-=(const Vec2& v)
    {
        subtract(v);
        return *this;
    }
    Vec2& operator*=(float s)
    {
        scale(s);
        return *this;
    }
    // Exact comparison; use equals for the fuzzy one.
    bool operator==(const Vec2& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vec2& v) const { return !(*this == v); }

    static const Vec2 ZERO;
};

inline constexpr Vec2 Vec2::ZERO{};

inline Vec2 operator*(float s, const Vec2& v) { return v * s; }

} // namespace cc
