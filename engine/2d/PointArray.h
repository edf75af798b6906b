#pragma once
// An ordered, reference-counted list of 2-D control points, shared by the
// spline actions and the spline drawing functions, and the cardinal-spline
// formula they evaluate.

#include "base/Clonable.h"
#include "base/Ref.h"
#include "math/Vec2.h"

#include <sys/types.h>
#include <vector>

namespace cc {

class PointArray : public Ref, public Clonable {
public:
    // An empty array; the capacity is only a hint. Null when allocation fails.
    static PointArray* create(ssize_t capacity);

    PointArray() = default;
    ~PointArray() override;

    bool initWithCapacity(ssize_t capacity);

    // Appends a copy of the point.
    void addControlPoint(const Vec2& point);
    // Inserts before index (0 .. count; count appends). Other indexes are
    // ignored.
    void insertControlPoint(const Vec2& point, ssize_t index);
    // A copy of the point at index clamped to 0 .. count - 1 (-1 gives the
    // first point, anything past the end the last); (0, 0) when empty.
    Vec2 getControlPointAt(ssize_t index) const;
    // The same lookup under its other name.
    Vec2 getControlPointAtIndex(ssize_t index) const { return getControlPointAt(index); }
    // Overwrites the point at index; ignored when index is not below count.
    void replaceControlPoint(const Vec2& point, ssize_t index);
    // Removes the point at index; ignored when index is not below count.
    void removeControlPointAt(ssize_t index);
    ssize_t count() const { return ssize_t(_controlPoints.size()); }

    // New autoreleased arrays: the points reversed, or copied in order.
    PointArray* reverse() const;
    PointArray* clone() const override;

    // Drops every current point and adopts the given list (the array takes
    // ownership of the points).
    void setControlPoints(std::vector<Vec2*>* controlPoints);
    const std::vector<Vec2*>* getControlPoints() const { return &_controlPoints; }

private:
    void deletePoints();

    std::vector<Vec2*> _controlPoints;
};

// The point at t (0 at p1, 1 at p2) of the cardinal spline through p1 and
// p2 with neighbours p0 and p3; tension 0.5 gives a Catmull-Rom curve.
Vec2 cardinalSplineAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension, float t);

} // namespace cc
