/*
 * Keeps control points as individually allocated Vec2 objects that the array owns, and evaluates a
 * cardinal spline from four points passed by value. Whatever drops a pointer from the list must
 * also delete its point. Both copying methods build a list of fresh points and hand it to a new
 * array through setControlPoints, so no two arrays share a point.
 */
#include "2d/PointArray.h"

#include <new>

namespace cc {

PointArray* PointArray::create(ssize_t capacity)
{
    return createWith<PointArray>([&](PointArray* a) { return a->initWithCapacity(capacity); });
}

PointArray::~PointArray()
{
    deletePoints();
}

bool PointArray::initWithCapacity(ssize_t capacity)
{
    // Only 1 to 4095 reserves memory; any other capacity still succeeds, and the list grows as
    // needed.
    if (capacity > 0 && capacity < 4096)
        _controlPoints.reserve(size_t(capacity));
    return true;
}

void PointArray::deletePoints()
{
    for (Vec2* p : _controlPoints)
        delete p;
    _controlPoints.clear();
}

void PointArray::addControlPoint(const Vec2& point)
{
    _controlPoints.push_back(new Vec2(point));
}

void PointArray::insertControlPoint(const Vec2& point, ssize_t index)
{
    if (index < 0 || index > count())
        return;
    _controlPoints.insert(_controlPoints.begin() + index, new Vec2(point));
}

Vec2 PointArray::getControlPointAt(ssize_t index) const
{
    if (_controlPoints.empty())
        return Vec2::ZERO;
    if (index < 0)
        index = 0;
    // The empty case has already returned, so count() - 1 is at least 0 here.
    if (index > count() - 1)
        index = count() - 1;
    return *_controlPoints[size_t(index)];
}

void PointArray::replaceControlPoint(const Vec2& point, ssize_t index)
{
    if (index < 0 || index >= count())
        return;
    *_controlPoints[size_t(index)] = point;
}

void PointArray::removeControlPointAt(ssize_t index)
{
    if (index < 0 || index >= count())
        return;
    // Erasing drops only the pointer, so the point is freed first.
    delete _controlPoints[size_t(index)];
    _controlPoints.erase(_controlPoints.begin() + index);
}

PointArray* PointArray::reverse() const
{
    auto* points = new std::vector<Vec2*>();
    points->reserve(_controlPoints.size());
    for (auto it = _controlPoints.rbegin(); it != _controlPoints.rend(); ++it)
        points->push_back(new Vec2(**it));
    PointArray* result = PointArray::create(0);
    if (result)
        result->setControlPoints(points);
    else
        for (Vec2* p : *points)
            delete p;
    // By now the list is empty or its points are deleted, so this frees only the vector.
    delete points;
    return result;
}

PointArray* PointArray::clone() const
{
    auto* points = new std::vector<Vec2*>();
    points->reserve(_controlPoints.size());
    for (const Vec2* p : _controlPoints)
        points->push_back(new Vec2(*p));
    PointArray* result = PointArray::create(0);
    if (result)
        result->setControlPoints(points);
    else
        for (Vec2* p : *points)
            delete p;
    delete points;
    return result;
}

void PointArray::setControlPoints(std::vector<Vec2*>* controlPoints)
{
    // Adopting its own list would delete the very points it is meant to keep.
    if (controlPoints == &_controlPoints)
        return;
    deletePoints();
    if (controlPoints) {
        _controlPoints = *controlPoints;
        // The points now belong to this array; the caller keeps the empty list.
        controlPoints->clear();
    }
}

Vec2 cardinalSplineAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension, float t)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    // Scales the pull of the outer points: tension 0 gives 0.5, while tension 1 gives 0 and leaves
    // p0 and p3 without influence.
    const float s = (1.0f - tension) / 2.0f;
    // The four weights always sum to 1. With tension 0 and t 0.5 they are -0.0625, 0.5625, 0.5625
    // and -0.0625.
    const float b1 = s * ((-t3 + (2.0f * t2)) - t);
    const float b2 = s * (-t3 + t2) + (2.0f * t3 - 3.0f * t2 + 1.0f);
    const float b3 = s * (t3 - 2.0f * t2 + t) + (-2.0f * t3 + 3.0f * t2);
    const float b4 = s * (t3 - t2);
    const float x = p0.x * b1 + p1.x * b2 + p2.x * b3 + p3.x * b4;
    const float y = p0.y * b1 + p1.y * b2 + p2.y * b3 + p3.y * b4;
    return Vec2(x, y);
}

} // namespace cc
