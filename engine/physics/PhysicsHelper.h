#pragma once
// Conversions between engine records (floats) and Chipmunk's doubles, and the
// finiteness tests that keep bad values away from Chipmunk's aborting checks.
// Used inside the physics library only.

#include "math/Vec2.h"

#include <chipmunk/chipmunk.h>

#include <cmath>
#include <vector>

namespace cc {
namespace PhysicsHelper {

inline cpVect point2cpv(const Vec2& p) { return cpv(p.x, p.y); }
inline Vec2 cpv2point(const cpVect& v) { return Vec2(float(v.x), float(v.y)); }
inline cpFloat float2cpfloat(float f) { return cpFloat(f); }
inline float cpfloat2float(cpFloat f) { return float(f); }

inline std::vector<Vec2> cpvs2points(const cpVect* vs, int count)
{
    std::vector<Vec2> out;
    out.reserve(count > 0 ? size_t(count) : 0);
    for (int i = 0; i < count; ++i)
        out.push_back(cpv2point(vs[i]));
    return out;
}

inline bool isFinite(float f) { return std::isfinite(f); }
inline bool isFinite(const Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

} // namespace PhysicsHelper
} // namespace cc
