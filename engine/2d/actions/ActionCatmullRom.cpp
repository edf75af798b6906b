#include "2d/actions/ActionCatmullRom.h"

#include "2d/Node.h"

#include <cmath>

namespace cc {

// ---------------------------------------------------------------- CardinalSplineTo

CardinalSplineTo* CardinalSplineTo::create(float duration, PointArray* points, float tension)
{
    return createWith<CardinalSplineTo>(
        [&](CardinalSplineTo* a) { return a->initWithDuration(duration, points, tension); });
}

CardinalSplineTo::~CardinalSplineTo()
{
    if (_points)
        _points->release();
}

bool CardinalSplineTo::initWithDuration(float duration, PointArray* points, float tension)
{
    if (!ActionInterval::initWithDuration(duration))
        return false;
    if (points)
        points->retain();
    if (_points)
        _points->release();
    _points = points;
    _tension = tension;
    return true;
}

CardinalSplineTo* CardinalSplineTo::clone() const
{
    return create(_duration, _points ? _points->clone() : nullptr, _tension);
}

CardinalSplineTo* CardinalSplineTo::reverse() const
{
    return create(_duration, _points ? _points->reverse() : nullptr, _tension);
}

void CardinalSplineTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    const ssize_t n = _points ? _points->count() : 0;
    // With fewer than two points there are no segments; one "segment" keeps
    // the arithmetic finite.
    _deltaT = n >= 2 ? 1.0f / float(n - 1) : 1.0f;
    if (target)
        _previousPosition = target->getPosition();
    _accumulatedDiff = Vec2(0.0f, 0.0f);
}

void CardinalSplineTo::update(float time)
{
    if (!_target || !_points || _points->count() == 0)
        return;
    // Far past either end every point looked up is that end's; such times
    // (and NaN) are not turned into segment indexes, which would overflow.
    const float segment = time / _deltaT;
    if (std::isnan(segment))
        return;
    if (segment >= 1e6f)
        time = 1.0f;
    else if (segment <= -1e6f)
        time = 0.0f;
    ssize_t p;
    float lt;
    if (time == 1.0f) {
        p = _points->count() - 1;
        lt = 1.0f;
    } else {
        p = ssize_t(time / _deltaT);
        lt = (time - _deltaT * float(p)) / _deltaT;
    }

    const Vec2 pp0 = _points->getControlPointAt(p - 1);
    const Vec2 pp1 = _points->getControlPointAt(p + 0);
    const Vec2 pp2 = _points->getControlPointAt(p + 1);
    const Vec2 pp3 = _points->getControlPointAt(p + 2);
    Vec2 newPos = cardinalSplineAt(pp0, pp1, pp2, pp3, _tension, lt);

    // Keep what other movers did to the node: their displacement accumulates
    // and shifts every later position of the path. The offset is added on
    // every update, not only on those where the node was moved, which would
    // pull the node back to the bare path one frame after each outside move.
    const Vec2& current = _target->getPosition();
    const float dx = current.x - _previousPosition.x;
    const float dy = current.y - _previousPosition.y;
    if (dx != 0.0f || dy != 0.0f) {
        _accumulatedDiff.x += dx;
        _accumulatedDiff.y += dy;
    }
    newPos.x += _accumulatedDiff.x;
    newPos.y += _accumulatedDiff.y;
    updatePosition(newPos);
}

void CardinalSplineTo::updatePosition(const Vec2& newPos)
{
    if (!_target)
        return;
    _target->setPosition(newPos);
    _previousPosition = newPos;
}

// ---------------------------------------------------------------- CardinalSplineBy

CardinalSplineBy* CardinalSplineBy::create(float duration, PointArray* points, float tension)
{
    return createWith<CardinalSplineBy>(
        [&](CardinalSplineBy* a) { return a->initWithDuration(duration, points, tension); });
}

CardinalSplineBy* CardinalSplineBy::clone() const
{
    return create(_duration, _points ? _points->clone() : nullptr, _tension);
}

namespace {

// Relative points run backwards: the same path from its end to its start.
PointArray* reverseRelative(const PointArray* points)
{
    if (!points)
        return nullptr;
    PointArray* copy = points->clone();
    if (!copy)
        return nullptr;
    const ssize_t n = copy->count();
    if (n == 0)
        return copy;
    // Absolute offsets into differences.
    Vec2 prev = copy->getControlPointAt(0);
    for (ssize_t i = 1; i < n; ++i) {
        const Vec2 current = copy->getControlPointAt(i);
        copy->replaceControlPoint(Vec2(current.x - prev.x, current.y - prev.y), i);
        prev = current;
    }
    PointArray* rev = copy->reverse();
    if (!rev)
        return nullptr;
    Vec2 first = rev->getControlPointAt(n - 1);
    rev->removeControlPointAt(n - 1);
    rev->insertControlPoint(Vec2(-first.x, -first.y), 0);
    // Differences back into offsets.
    for (ssize_t i = 1; i < n; ++i) {
        const Vec2 current = rev->getControlPointAt(i);
        const Vec2 before = rev->getControlPointAt(i - 1);
        rev->replaceControlPoint(Vec2(-current.x + before.x, -current.y + before.y), i);
    }
    return rev;
}

} // namespace

CardinalSplineBy* CardinalSplineBy::reverse() const
{
    return create(_duration, reverseRelative(_points), _tension);
}

void CardinalSplineBy::startWithTarget(Node* target)
{
    CardinalSplineTo::startWithTarget(target);
    if (target)
        _startPosition = target->getPosition();
}

void CardinalSplineBy::updatePosition(const Vec2& newPos)
{
    if (!_target)
        return;
    const Vec2 p(newPos.x + _startPosition.x, newPos.y + _startPosition.y);
    _target->setPosition(p);
    _previousPosition = p;
}

// ---------------------------------------------------------------- Catmull-Rom

CatmullRomTo* CatmullRomTo::create(float dt, PointArray* points)
{
    return createWith<CatmullRomTo>([&](CatmullRomTo* a) { return a->initWithDuration(dt, points); });
}

bool CatmullRomTo::initWithDuration(float dt, PointArray* points)
{
    return CardinalSplineTo::initWithDuration(dt, points, 0.5f);
}

CatmullRomTo* CatmullRomTo::clone() const
{
    return create(_duration, _points ? _points->clone() : nullptr);
}

CatmullRomTo* CatmullRomTo::reverse() const
{
    return create(_duration, _points ? _points->reverse() : nullptr);
}

CatmullRomBy* CatmullRomBy::create(float dt, PointArray* points)
{
    return createWith<CatmullRomBy>([&](CatmullRomBy* a) { return a->initWithDuration(dt, points); });
}

bool CatmullRomBy::initWithDuration(float dt, PointArray* points)
{
    return CardinalSplineTo::initWithDuration(dt, points, 0.5f);
}

CatmullRomBy* CatmullRomBy::clone() const
{
    return create(_duration, _points ? _points->clone() : nullptr);
}

CatmullRomBy* CatmullRomBy::reverse() const
{
    return create(_duration, reverseRelative(_points));
}

} // namespace cc
