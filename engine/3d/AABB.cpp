/*
 * Keeps a box as two corner points and grows it over other boxes and points. A reset box is inside
 * out, which is both the empty state that isEmpty() detects and the start value for
 * updateMinMax(), so a first point near the origin takes over both corners. Transforming builds on
 * these steps: the corners are taken out, the box is reset, and the moved corners are gathered
 * into a new one.
 */
#include "3d/AABB.h"

#include <algorithm>

namespace cc {

namespace {
constexpr float kResetExtent = 99999.0f;
}

AABB::AABB()
{
    reset();
}

AABB::AABB(const Vec3& min, const Vec3& max) : _min(min), _max(max) {}

Vec3 AABB::getCenter() const
{
    return Vec3((_min.x + _max.x) * 0.5f, (_min.y + _max.y) * 0.5f, (_min.z + _max.z) * 0.5f);
}

void AABB::getCorners(Vec3* dst) const
{
    dst[0].set(_min.x, _max.y, _max.z);
    dst[1].set(_min.x, _min.y, _max.z);
    dst[2].set(_max.x, _min.y, _max.z);
    dst[3].set(_max.x, _max.y, _max.z);
    dst[4].set(_max.x, _max.y, _min.z);
    dst[5].set(_max.x, _min.y, _min.z);
    dst[6].set(_min.x, _min.y, _min.z);
    dst[7].set(_min.x, _max.y, _min.z);
}

bool AABB::containPoint(const Vec3& point) const
{
    return point.x >= _min.x && point.y >= _min.y && point.z >= _min.z && point.x <= _max.x &&
           point.y <= _max.y && point.z <= _max.z;
}

void AABB::merge(const AABB& box)
{
    _min.x = std::min(_min.x, box._min.x);
    _min.y = std::min(_min.y, box._min.y);
    _min.z = std::min(_min.z, box._min.z);
    _max.x = std::max(_max.x, box._max.x);
    _max.y = std::max(_max.y, box._max.y);
    _max.z = std::max(_max.z, box._max.z);
}

void AABB::set(const Vec3& min, const Vec3& max)
{
    _min = min;
    _max = max;
}

void AABB::reset()
{
    _min.set(kResetExtent, kResetExtent, kResetExtent);
    _max.set(-kResetExtent, -kResetExtent, -kResetExtent);
}

bool AABB::isEmpty() const
{
    // One inverted axis is enough; equal bounds do not count, so a box around a single point is
    // not empty.
    return _min.x > _max.x || _min.y > _max.y || _min.z > _max.z;
}

void AABB::updateMinMax(const Vec3* point, long num)
{
    for (long i = 0; i < num; ++i) {
        const Vec3& p = point[i];
        // The two tests per axis are independent, not else branches: after reset() a first point
        // with x = 5 must bring both 99999 and -99999 to 5.
        if (_min.x > p.x)
            _min.x = p.x;
        if (_min.y > p.y)
            _min.y = p.y;
        if (_min.z > p.z)
            _min.z = p.z;
        if (_max.x < p.x)
            _max.x = p.x;
        if (_max.y < p.y)
            _max.y = p.y;
        if (_max.z < p.z)
            _max.z = p.z;
    }
}

void AABB::transform(const Mat4& mat)
{
    // Copied out first, because reset() overwrites the bounds the corners come from.
    Vec3 corners[8];
    getCorners(corners);
    for (Vec3& c : corners)
        mat.transformVector(c.x, c.y, c.z, 1.0f, &c);
    reset();
    updateMinMax(corners, 8);
}

} // namespace cc
