#pragma once
// Extents and areas: Size, Rect, and the bounding boxes of a rectangle
// pushed through a transform.

#include "math/AffineTransform.h"
#include "math/Mat4.h"
#include "math/MathBase.h"
#include "math/Vec2.h"

#include <cmath>

namespace cc {

class Size {
public:
    float width;
    float height;

    constexpr Size() : width(0.0f), height(0.0f) {}
    constexpr Size(float w, float h) : width(w), height(h) {}

    void setSize(float w, float h)
    {
        width = w;
        height = h;
    }

    Size operator+(const Size& s) const { return Size(width + s.width, height + s.height); }
    Size operator-(const Size& s) const { return Size(width - s.width, height - s.height); }
    Size operator*(float a) const { return Size(width * a, height * a); }

    // Both components within the float epsilon (strict).
    bool equals(const Size& s) const
    {
        return std::fabs(width - s.width) < MATH_FLOAT_EPSILON && std::fabs(height - s.height) < MATH_FLOAT_EPSILON;
    }

    static const Size ZERO;
};

inline constexpr Size Size::ZERO{};

// An origin and a size. Edges: minX = origin.x, maxX = origin.x + width (and
// likewise in y). A negative width or height is kept as given.
class Rect {
public:
    Vec2 origin;
    Size size;

    constexpr Rect() {}
    constexpr Rect(float x, float y, float width, float height) : origin(x, y), size(width, height) {}

    void setRect(float x, float y, float width, float height)
    {
        origin.set(x, y);
        size.setSize(width, height);
    }

    bool equals(const Rect& r) const { return origin.equals(r.origin) && size.equals(r.size); }

    float getMinX() const { return origin.x; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMaxY() const { return origin.y + size.height; }

    // All four edges inclusive.
    bool containsPoint(const Vec2& p) const
    {
        return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
    }

    // Rectangles that only touch along an edge or at a corner intersect.
    bool intersectsRect(const Rect& r) const
    {
        return !(getMaxX() < r.getMinX() || r.getMaxX() < getMinX() || r.getMinY() > getMaxY()
                 || getMinY() > r.getMaxY());
    }

    // Grows this rectangle to the bounding box of both.
    void merge(const Rect& r);

    static const Rect ZERO;
};

inline constexpr Rect Rect::ZERO{};

// Axis-aligned bounding box of the rectangle's four corners transformed by t.
Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t);
// The same with each corner taken as (x, y, 0, 1) through m.
Rect RectApplyTransform(const Rect& rect, const Mat4& m);

} // namespace cc
