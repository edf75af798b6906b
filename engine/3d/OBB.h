#pragma once
// An oriented box, a plain copyable value: a centre, three axes and the
// half-lengths along them. The zero state has every field 0.

#include "3d/AABB.h"
#include "math/Mat4.h"
#include "math/Vec3.h"

namespace cc {

class OBB {
public:
    OBB();
    OBB(const OBB& obb) = default;
    OBB& operator=(const OBB& obb) = default;
    // The box of an AABB, with the unit axes.
    explicit OBB(const AABB& aabb);
    // The principal-axis box of the points: axes along the eigenvectors of
    // their covariance. A null array or a count of 0 or less gives the zero
    // box and reads nothing.
    OBB(const Vec3* verts, int num);

    // Bounds included; the axes are used as stored.
    bool containPoint(const Vec3& point) const;
    // Stores the five vectors unchanged.
    void set(const Vec3& center, const Vec3& xAxis, const Vec3& yAxis, const Vec3& zAxis, const Vec3& extents);
    void reset();
    // Same corner order as AABB::getCorners; dst holds at least 8.
    void getCorners(Vec3* dst) const;
    // Separating-axis test; touching boxes intersect.
    bool intersects(const OBB& box) const;
    // Centre as a point, axes as directions (then normalised), extents
    // scaled by the matrix's axis scales.
    void transform(const Mat4& mat);

    Vec3 _center;
    Vec3 _xAxis;
    Vec3 _yAxis;
    Vec3 _zAxis;
    Vec3 _extents;

protected:
    // Face normals +z, +x, -y for 0, 1, 2; the zero vector otherwise.
    Vec3 getFaceDirection(int index) const;
    // Edge directions x, y, z for 0, 1, 2; the zero vector otherwise.
    Vec3 getEdgeDirection(int index) const;
    // The box's extent along axis (scaled by the axis length).
    static void getInterval(const OBB& box, const Vec3& axis, float& min, float& max);
};

} // namespace cc
