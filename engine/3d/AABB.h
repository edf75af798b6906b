#pragma once
// Axis-aligned bounding box, a plain copyable value.

#include "math/Mat4.h"
#include "math/Vec3.h"

namespace cc {

class AABB {
public:
    // The reset (empty) box: _min at +99999 and _max at -99999 on every axis,
    // which any merge or point update replaces component by component.
    AABB() { reset(); }
    AABB(const Vec3& min, const Vec3& max) : _min(min), _max(max) {}
    AABB(const AABB& box) = default;
    AABB& operator=(const AABB& box) = default;

    Vec3 getCenter() const;
    // The 8 corners: the +z face left-top, left-bottom, right-bottom,
    // right-top, then the -z face right-top, right-bottom, left-bottom, left-top.
    void getCorners(Vec3* dst) const;

    // Faces included.
    bool containPoint(const Vec3& point) const;
    void merge(const AABB& box);
    void set(const Vec3& min, const Vec3& max);
    void reset();
    bool isEmpty() const;
    // Grows the box over count points; a count of 0 or less changes nothing.
    void updateMinMax(const Vec3* point, long count);
    // Transforms the 8 corners as points (no division by w) and takes their box.
    void transform(const Mat4& mat);

    Vec3 _min;
    Vec3 _max;
};

} // namespace cc
