#pragma once
// Camera actions: a private look-at camera applied to the target as its
// additional transform, pivoting around the anchor point. OrbitCamera moves
// the eye on a sphere around the centre.

#include "2d/actions/ActionInterval.h"
#include "math/Vec3.h"

namespace cc {

class ActionCamera : public ActionInterval {
public:
    // Duration 0; eye (0, 0, FLT_EPSILON), centre (0, 0, 0), up (0, 1, 0).
    ActionCamera();

    ActionCamera* clone() const override;
    // A ReverseTime around the clone.
    ActionInterval* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

    // The setters store the vector and apply the camera when there is a target.
    void setEye(const Vec3& eye);
    void setEye(float x, float y, float z);
    const Vec3& getEye() const { return _eye; }
    void setCenter(const Vec3& center);
    const Vec3& getCenter() const { return _center; }
    void setUp(const Vec3& up);
    const Vec3& getUp() const { return _up; }

protected:
    void updateTransform();

    Vec3 _center;
    Vec3 _eye;
    Vec3 _up;
};

// Moves the eye on a sphere: radius (in units of FLT_EPSILON), zenith angle Z
// and azimuth angle X, each with a change over the duration. A NaN start
// value means "from where the camera is".
class OrbitCamera : public ActionCamera {
public:
    static OrbitCamera* create(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                               float angleX, float deltaAngleX);
    bool initWithDuration(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                          float angleX, float deltaAngleX);

    void sphericalRadius(float* r, float* zenith, float* azimuth);

    OrbitCamera* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    float _radius = 0.0f;
    float _deltaRadius = 0.0f;
    float _angleZ = 0.0f;
    float _deltaAngleZ = 0.0f;
    float _angleX = 0.0f;
    float _deltaAngleX = 0.0f;
    float _radZ = 0.0f;
    float _radDeltaZ = 0.0f;
    float _radX = 0.0f;
    float _radDeltaX = 0.0f;
};

} // namespace cc
