#include "base/Touch.h"

#include "2d/Scene.h" // Director.h needs Scene complete for its scene stack
#include "base/Director.h"
#include "math/Mat4.h"
#include "math/Vec4.h"

namespace cc {

Vec2 convertViewPointToGL(const Vec2& viewPoint)
{
    Director* director = Director::getInstance();
    const Size& size = director->getWinSize();
    if (size.width == 0 || size.height == 0)
        return viewPoint;

    Mat4 transform;
    director->getProjectionModelviewMatrix(&transform);
    Mat4 inverse = transform.getInversed();
    // Depth in clip space of the GL plane z = 0.
    float zClip = transform.m[14] / transform.m[15];
    Vec4 clip(2.0f * viewPoint.x / size.width - 1.0f, 1.0f - 2.0f * viewPoint.y / size.height, zClip, 1.0f);
    Vec4 gl;
    inverse.transformVector(clip, &gl);
    return Vec2(gl.x / gl.w, gl.y / gl.w);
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
