/*
 * Computes axis-aligned rectangles that enclose other shapes: the union of two rectangles, or a
 * rectangle after a transform. Both transform functions map the four corners one by one and hand
 * them to a shared min/max helper.
 */
#include "math/Geometry.h"

#include <algorithm>

namespace cc {

void Rect::merge(const Rect& r)
{
    // All four edges are taken before setRect overwrites the origin they derive from. Merging (5,
    // -5, 10, 10) into (0, 0, 10, 10) gives (0, -5, 15, 15). A zero-sized r still counts as a
    // point and can stretch the result.
    const float minX = r.getMinX() < getMinX() ? r.getMinX() : getMinX();
    const float minY = r.getMinY() < getMinY() ? r.getMinY() : getMinY();
    const float maxX = std::max(getMaxX(), r.getMaxX());
    const float maxY = std::max(getMaxY(), r.getMaxY());
    setRect(minX, minY, maxX - minX, maxY - minY);
}

namespace {

Rect boundingBox(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3)
{
    // After a rotation or mirroring any corner may be the extreme one, so all four are compared. A
    // quarter turn takes (0, 0, 2, 1) to about (-1, 0, 1, 2).
    const float minX = std::min(std::min(p0.x, p1.x), std::min(p2.x, p3.x));
    const float maxX = std::max(std::max(p0.x, p1.x), std::max(p2.x, p3.x));
    const float minY = std::min(std::min(p0.y, p1.y), std::min(p2.y, p3.y));
    const float maxY = std::max(std::max(p0.y, p1.y), std::max(p2.y, p3.y));
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

} // namespace

Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t)
{
    const float left = rect.getMinX();
    const float right = rect.getMaxX();
    const float bottom = rect.getMinY();
    const float top = rect.getMaxY();
    return boundingBox(PointApplyAffineTransform(Vec2(left, bottom), t),
                       PointApplyAffineTransform(Vec2(right, bottom), t),
                       PointApplyAffineTransform(Vec2(left, top), t),
                       PointApplyAffineTransform(Vec2(right, top), t));
}

Rect RectApplyTransform(const Rect& rect, const Mat4& m)
{
    const float left = rect.getMinX();
    const float right = rect.getMaxX();
    const float bottom = rect.getMinY();
    const float top = rect.getMaxY();
    return boundingBox(PointApplyTransform(Vec2(left, bottom), m),
                       PointApplyTransform(Vec2(right, bottom), m),
                       PointApplyTransform(Vec2(left, top), m),
                       PointApplyTransform(Vec2(right, top), m));
}

} // namespace cc
