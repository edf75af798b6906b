#pragma once
// A ray, a plain copyable value: an origin and a direction (not required to
// be unit length; transform normalises it).

#include "3d/AABB.h"
#include "3d/OBB.h"
#include "math/Mat4.h"
#include "math/Vec3.h"

namespace cc {

class Ray {
public:
    // Origin (0, 0, 0), direction (0, 0, 1).
    Ray();
    Ray(const Ray& ray) = default;
    Ray& operator=(const Ray& ray) = default;
    Ray(const Vec3& origin, const Vec3& direction);

    // Whether the ray enters the box through a face ahead of its origin. A
    // ray starting inside the box, or grazing an edge, does not intersect.
    bool intersects(const AABB& aabb) const;
    // The same test in the box's own frame.
    bool intersects(const OBB& obb) const;

    void set(const Vec3& origin, const Vec3& direction);
    // Origin as a point, direction as a direction, then normalised.
    void transform(const Mat4& matrix);

    Vec3 _origin;
    Vec3 _direction;
};

} // namespace cc
