/*
 * Keeps a finger's points in view coordinates and converts them through the main loop whenever a
 * GL getter is called.
 */
#include "base/Touch.h"

#include "base/MainLoop.h"

namespace cc {

Vec2 convertViewPointToGL(const Vec2& viewPoint)
{
    return MainLoop::getInstance()->convertToGL(viewPoint);
}

Touch::Touch()
    : _id(0)
    , _startPointCaptured(false)
{
}

void Touch::setTouchInfo(int id, float x, float y)
{
    _id = id;
    _prevPoint = _point;
    _point.x = x;
    _point.y = y;
    if (!_startPointCaptured) {
        _startPoint = _point;
        _startPointCaptured = true;
        // On the first call _prevPoint was just given the default point, so overwrite it to make
        // the first delta zero.
        _prevPoint = _point;
    }
}

Vec2 Touch::getLocation() const
{
    return convertViewPointToGL(_point);
}

Vec2 Touch::getPreviousLocation() const
{
    return convertViewPointToGL(_prevPoint);
}

Vec2 Touch::getStartLocation() const
{
    return convertViewPointToGL(_startPoint);
}

Vec2 Touch::getDelta() const
{
    return getLocation() - getPreviousLocation();
}

} // namespace cc
