#pragma once
// An ordered, reference-counted list of 2-D control points (spline actions,
// cardinal-spline drawing), and the cardinal-spline formula they evaluate.

#include "base/Clonable.h"
#include "base/Ref.h"
#include "math/Vec2.h"

#include <vector>

namespace cc {

class PointArray : public Ref, public Clonable {
public:
    // An empty array; the capacity is only a hint.
    static PointArray* create(ssize_t capacity);

    PointArray();
    ~PointArray() override;

    bool initWithCapacity(ssize_t capacity);

    void addControlPoint(const Vec2& controlPoint);
    // Inserts before index (0..count); other indices are ignored.
    void insertControlPoint(const Vec2& controlPoint, ssize_t index);
    // The index is clamped to 0..count-1; (0, 0) from an empty array.
    Vec2 getControlPointAt(ssize_t index) const;
    // Indices outside 0..count-1 are ignored.
    void replaceControlPoint(const Vec2& controlPoint, ssize_t index);
    // Indices outside 0..count-1 are ignored.
    void removeControlPointAt(ssize_t index);
    ssize_t count() const;

    // New autoreleased arrays with copies of the points.
    PointArray* reverse() const;
    PointArray* clone() const override;

    // Deletes the current points and adopts the given list.
    void setControlPoints(std::vector<Vec2*>* controlPoints);
    const std::vector<Vec2*>* getControlPoints() const { return _controlPoints; }

private:
    void deletePoints();

    std::vector<Vec2*>* _controlPoints;
};

// The point at t (0 at p1, 1 at p2) of the cardinal spline through p1 and p2
// with neighbours p0 and p3; tension 0.5 gives a Catmull-Rom curve.
Vec2 cardinalSplinePoint(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension, float t);

} // namespace cc
