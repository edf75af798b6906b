#include "2d/PointArray.h"

#include <new>

namespace cc {

PointArray* PointArray::create(ssize_t capacity)
{
    return createWith<PointArray>([&](PointArray* a) { return a->initWithCapacity(capacity); });
}

PointArray::PointArray() : _controlPoints(new std::vector<Vec2*>())
{
}

PointArray::~PointArray()
{
    deletePoints();
}

void PointArray::deletePoints()
{
    if (!_controlPoints)
        return;
    for (Vec2* p : *_controlPoints)
        delete p;
    delete _controlPoints;
    _controlPoints = nullptr;
}

bool PointArray::initWithCapacity(ssize_t)
{
    return true;
}

void PointArray::addControlPoint(const Vec2& controlPoint)
{
    _controlPoints->push_back(new Vec2(controlPoint));
}

void PointArray::insertControlPoint(const Vec2& controlPoint, ssize_t index)
{
    if (index < 0 || index > count())
        return;
    _controlPoints->insert(_controlPoints->begin() + index, new Vec2(controlPoint));
}

Vec2 PointArray::getControlPointAt(ssize_t index) const
{
    const ssize_t n = count();
    if (n == 0)
        return Vec2(0.0f, 0.0f);
    if (index < 0)
        index = 0;
    if (index > n - 1)
        index = n - 1;
    return *(*_controlPoints)[size_t(index)];
}

void PointArray::replaceControlPoint(const Vec2& controlPoint, ssize_t index)
{
    if (index < 0 || index >= count())
        return;
    Vec2* p = (*_controlPoints)[size_t(index)];
    p->x = controlPoint.x;
    p->y = controlPoint.y;
}

void PointArray::removeControlPointAt(ssize_t index)
{
    if (index < 0 || index >= count())
        return;
    auto it = _controlPoints->begin() + index;
    delete *it;
    _controlPoints->erase(it);
}

ssize_t PointArray::count() const
{
    return ssize_t(_controlPoints->size());
}

PointArray* PointArray::reverse() const
{
    auto* list = new std::vector<Vec2*>();
    list->reserve(_controlPoints->size());
    for (auto it = _controlPoints->rbegin(); it != _controlPoints->rend(); ++it)
        list->push_back(new Vec2(**it));
    PointArray* result = create(0);
    if (!result) {
        for (Vec2* p : *list)
            delete p;
        delete list;
        return nullptr;
    }
    result->setControlPoints(list);
    return result;
}

PointArray* PointArray::clone() const
{
    auto* list = new std::vector<Vec2*>();
    list->reserve(_controlPoints->size());
    for (Vec2* p : *_controlPoints)
        list->push_back(new Vec2(*p));
    PointArray* result = create(0);
    if (!result) {
        for (Vec2* p : *list)
            delete p;
        delete list;
        return nullptr;
    }
    result->setControlPoints(list);
    return result;
}

void PointArray::setControlPoints(std::vector<Vec2*>* controlPoints)
{
    if (controlPoints == _controlPoints)
        return;
    deletePoints();
    _controlPoints = controlPoints ? controlPoints : new std::vector<Vec2*>();
}

Vec2 cardinalSplinePoint(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension, float t)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float s = (1.0f - tension) / 2.0f;

    const float b1 = s * ((-t3 + (2.0f * t2)) - t);
    const float b2 = s * (-t3 + t2) + (2.0f * t3 - 3.0f * t2 + 1.0f);
    const float b3 = s * (t3 - 2.0f * t2 + t) + (-2.0f * t3 + 3.0f * t2);
    const float b4 = s * (t3 - t2);

    const float x = p0.x * b1 + p1.x * b2 + p2.x * b3 + p3.x * b4;
    const float y = p0.y * b1 + p1.y * b2 + p2.y * b3 + p3.y * b4;
    return Vec2(x, y);
}

} // namespace cc
