/*
 * Holds an eye, a centre and an up vector and turns them into a matrix for the target node. The
 * setters and OrbitCamera::update all end in updateTransform, which returns early without a
 * target, so the vectors may be set before the action has one. OrbitCamera resolves its start
 * values in startWithTarget and then computes the eye afresh from the time in each update, so
 * startWithTarget has to run first.
 */
#include "2d/actions/ActionCamera.h"

#include "2d/Node.h"
#include "math/Mat4.h"

#include <cfloat>
#include <cmath>

namespace cc {

namespace {
const float kDegToRad = 0.017453292f;
const float kRadToDeg = 57.29578f;
} // namespace

ActionCamera::ActionCamera() : _center(0.0f, 0.0f, 0.0f), _eye(0.0f, 0.0f, FLT_EPSILON), _up(0.0f, 1.0f, 0.0f)
{
}

ActionCamera* ActionCamera::clone() const
{
    auto* a = new (std::nothrow) ActionCamera();
    if (a)
        a->autorelease();
    return a;
}

ActionInterval* ActionCamera::reverse() const
{
    return ReverseTime::create(clone());
}

void ActionCamera::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
}

// Time changes nothing here; the plain camera moves only through its setters, while OrbitCamera
// overrides this.
void ActionCamera::update(float)
{
}

void ActionCamera::setEye(const Vec3& eye)
{
    _eye = eye;
    updateTransform();
}

void ActionCamera::setEye(float x, float y, float z)
{
    setEye(Vec3(x, y, z));
}

void ActionCamera::setCenter(const Vec3& center)
{
    _center = center;
    updateTransform();
}

void ActionCamera::setUp(const Vec3& up)
{
    _up = up;
    updateTransform();
}

void ActionCamera::updateTransform()
{
    if (!_target)
        return;
    Mat4 lookAt;
    Mat4::createLookAt(_eye, _center, _up, &lookAt);
    const Vec2 anchor = _target->getAnchorPointInPoints();
    // The product built below is T(anchor) * lookAt * T(-anchor). Both shifts need the same offset
    // and this order, or the pivot would move off the anchor; for a zero anchor they would be
    // identities and are skipped.
    const bool pivot = !(anchor.x == 0.0f && anchor.y == 0.0f);
    Mat4 m = Mat4::IDENTITY;
    if (pivot) {
        Mat4 t;
        Mat4::createTranslation(anchor.x, anchor.y, 0.0f, &t);
        m = m * t;
    }
    m = m * lookAt;
    if (pivot) {
        Mat4 t;
        Mat4::createTranslation(-anchor.x, -anchor.y, 0.0f, &t);
        m = m * t;
    }
    _target->setAdditionalTransform(&m);
}

OrbitCamera* OrbitCamera::create(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                 float angleX, float deltaAngleX)
{
    auto* a = new (std::nothrow) OrbitCamera();
    if (!a)
        return nullptr;
    if (!a->initWithDuration(t, radius, deltaRadius, angleZ, deltaAngleZ, angleX, deltaAngleX)) {
        a->release();
        return nullptr;
    }
    a->autorelease();
    return a;
}

bool OrbitCamera::initWithDuration(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                   float angleX, float deltaAngleX)
{
    if (!ActionInterval::initWithDuration(t))
        return false;
    _radius = radius;
    _deltaRadius = deltaRadius;
    _angleZ = angleZ;
    _deltaAngleZ = deltaAngleZ;
    _angleX = angleX;
    _deltaAngleX = deltaAngleX;
    // The changes can be converted to radians now, but the start angles may still be NaN and wait
    // for startWithTarget.
    _radDeltaZ = deltaAngleZ * kDegToRad;
    _radDeltaX = deltaAngleX * kDegToRad;
    return true;
}

// Reads the eye relative to the centre. The radius is scaled by 2^23, the inverse of FLT_EPSILON,
// so the default eye gives radius 1, zenith 0 and azimuth 0.
void OrbitCamera::sphericalRadius(float* newRadius, float* zenith, float* azimuth)
{
    const float x = _eye.x - _center.x;
    const float y = _eye.y - _center.y;
    const float z = _eye.z - _center.z;
    float r = std::sqrt(x * x + y * y + z * z);
    float s = std::sqrt(x * x + y * y);
    // A zero length would make the divisions below 0/0 and the angles NaN.
    if (s == 0.0f)
        s = FLT_EPSILON;
    if (r == 0.0f)
        r = FLT_EPSILON;
    *zenith = std::acos(z / r);
    // asin covers only -90 to 90 degrees, so a negative x is mirrored: x = -1, y = 1 gives 45
    // degrees, then 180 - 45 = 135.
    if (x < 0.0f)
        *azimuth = 3.1415927f - std::asin(y / s);
    else
        *azimuth = std::asin(y / s);
    *newRadius = r * 8388608.0f;
}

OrbitCamera* OrbitCamera::clone() const
{
    return create(_duration, _radius, _deltaRadius, _angleZ, _deltaAngleZ, _angleX, _deltaAngleX);
}

void OrbitCamera::startWithTarget(Node* target)
{
    ActionCamera::startWithTarget(target);
    float r, zenith, azimuth;
    sphericalRadius(&r, &zenith, &azimuth);
    // NaN compares unequal to everything, so isnan is needed. The resolved value replaces the NaN
    // and is reused by a later start.
    if (std::isnan(_radius))
        _radius = r;
    if (std::isnan(_angleZ))
        _angleZ = zenith * kRadToDeg;
    if (std::isnan(_angleX))
        _angleX = azimuth * kRadToDeg;
    _radZ = _angleZ * kDegToRad;
    _radX = _angleX * kDegToRad;
}

void OrbitCamera::update(float dt)
{
    // Undoes the scaling of sphericalRadius. With radius 1, zenith going from 0 by 90 degrees and
    // azimuth 0, time 0.5 puts the eye 0.7071 * FLT_EPSILON from the centre along both x and z.
    const float r = (_radius + _deltaRadius * dt) * FLT_EPSILON;
    const float za = _radZ + _radDeltaZ * dt;
    const float xa = _radX + _radDeltaX * dt;
    _eye = Vec3(_center.x + r * std::sin(za) * std::cos(xa), _center.y + r * std::sin(za) * std::sin(xa),
                _center.z + r * std::cos(za));
    updateTransform();
}

} // namespace cc
