#pragma once
// An axis-aligned box, a plain copyable value. The reset state is an empty
// box (min above max) that any merge or point update replaces.

#include "math/Mat4.h"
#include "math/Vec3.h"

namespace cc {

class AABB {
public:
    // The reset state.
    AABB();
    AABB(const Vec3& min, const Vec3& max);
    AABB(const AABB& box) = default;
    AABB& operator=(const AABB& box) = default;

    Vec3 getCenter() const;
    // The eight corners: the four of the +z face (left-top, left-bottom,
    // right-bottom, right-top), then the four of the -z face (right-top,
    // right-bottom, left-bottom, left-top). dst holds at least 8.
    void getCorners(Vec3* dst) const;
    // Faces included.
    bool containPoint(const Vec3& point) const;
    void merge(const AABB& box);
    void set(const Vec3& min, const Vec3& max);
    void reset();
    bool isEmpty() const;
    // Grows the box over count points; count <= 0 changes nothing.
    void updateMinMax(const Vec3* point, long num);
    // The box around the eight corners taken through mat as points (no
    // division by w). An empty box is not special: the reset box becomes
    // the box from -99999 to +99999.
    void transform(const Mat4& mat);

    Vec3 _min;
    Vec3 _max;
};

} // namespace cc
