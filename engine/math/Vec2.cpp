/*
 * Rotates a point about a pivot and intersects two infinite lines, using only the arguments.
 */
#include "math/Vec2.h"

namespace cc {

Vec2 Vec2::rotateByAngle(const Vec2& pivot, float angle) const
{
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    const float dx = x - pivot.x;
    const float dy = y - pivot.y;
    return Vec2(pivot.x + dx * c - dy * s, pivot.y + dy * c + dx * s);
}

bool Vec2::isLineIntersect(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D,
                           float* S, float* T)
{
    if ((A.x == B.x && A.y == B.y) || (C.x == D.x && C.y == D.y))
        return false;

    const float denom = (D.y - C.y) * (B.x - A.x) - (D.x - C.x) * (B.y - A.y);
    if (denom == 0.0f) // parallel or collinear
        return false;

    // Neither parameter is clamped to 0..1. With A (0,0), B (2,0), C (1,-1) and D (1,1), denom is
    // 4 and both are 0.5, a hit at (1,0).
    if (S)
        *S = ((D.x - C.x) * (A.y - C.y) - (D.y - C.y) * (A.x - C.x)) / denom;
    if (T)
        *T = ((B.x - A.x) * (A.y - C.y) - (B.y - A.y) * (A.x - C.x)) / denom;
    return true;
}

} // namespace cc
