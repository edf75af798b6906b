/*
 * Tests a ray against boxes by finding where it crosses the faces turned towards it. An oriented
 * box is handled by moving a copy of the ray into the box's frame and running the axis-aligned
 * test there.
 */
#include "3d/Ray.h"

namespace cc {

Ray::Ray() : _origin(0.0f, 0.0f, 0.0f), _direction(0.0f, 0.0f, 1.0f) {}

Ray::Ray(const Vec3& origin, const Vec3& direction) : _origin(origin), _direction(direction) {}

void Ray::set(const Vec3& origin, const Vec3& direction)
{
    _origin = origin;
    _direction = direction;
}

void Ray::transform(const Mat4& matrix)
{
    matrix.transformVector(_origin.x, _origin.y, _origin.z, 1.0f, &_origin);
    matrix.transformVector(&_direction);
    _direction.normalize();
}

bool Ray::intersects(const AABB& box) const
{
    const float origin[3] = {_origin.x, _origin.y, _origin.z};
    const float dir[3] = {_direction.x, _direction.y, _direction.z};
    const float lo[3] = {box._min.x, box._min.y, box._min.z};
    const float hi[3] = {box._max.x, box._max.y, box._max.z};
    for (int a = 0; a < 3; ++a) {
        if (dir[a] == 0.0f)
            continue;
        const float face = dir[a] > 0.0f ? lo[a] : hi[a];
        // With origin z = -5, direction +z and a box from -1 to 1, t is (-1 + 5) / 1 = 4. From
        // inside the box these faces lie behind the origin, so t is negative and no axis counts.
        const float t = (face - origin[a]) / dir[a];
        if (!(t > 0.0f))
            continue;
        const int b = (a + 1) % 3;
        const int c = (a + 2) % 3;
        const float pb = origin[b] + dir[b] * t;
        const float pc = origin[c] + dir[c] * t;
        if (pb > lo[b] && pb < hi[b] && pc > lo[c] && pc < hi[c])
            return true;
    }
    return false;
}

bool Ray::intersects(const OBB& obb) const
{
    Mat4 frame;
    // The axes and centre form the box-to-world matrix; its inverse puts the box at the origin,
    // spanning -extents to +extents.
    frame.m[0] = obb._xAxis.x;
    frame.m[1] = obb._xAxis.y;
    frame.m[2] = obb._xAxis.z;
    frame.m[4] = obb._yAxis.x;
    frame.m[5] = obb._yAxis.y;
    frame.m[6] = obb._yAxis.z;
    frame.m[8] = obb._zAxis.x;
    frame.m[9] = obb._zAxis.y;
    frame.m[10] = obb._zAxis.z;
    frame.m[12] = obb._center.x;
    frame.m[13] = obb._center.y;
    frame.m[14] = obb._center.z;
    frame.inverse();

    Ray local(*this);
    local.transform(frame);
    return local.intersects(AABB(-obb._extents, obb._extents));
}

} // namespace cc
