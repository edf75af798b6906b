/*
 * Supplies view and projection matrices for rendering and maps screen points back to the world.
 * The factories and initDefault build the projection; the view is derived on demand from the
 * node's world transform, and a dirty flag tells getViewProjectionMatrix when to multiply the two
 * again. lookAt only sets the node's rotation, which reaches the view by the same path. Entering
 * or leaving a scene and destruction go through setScene, which keeps _scene and the scene's
 * camera list in step.
 */
#include "2d/Camera.h"

#include "2d/Scene.h"
#include "2d/SceneContext.h"
#include "math/Quaternion.h"
#include "math/Vec4.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace cc {

Camera* Camera::s_visitingCamera = nullptr;

namespace {
// Radians to degrees in single precision.
constexpr float kRadToDeg = 57.29578f;
} // namespace

Camera::Camera() = default;

Camera::~Camera()
{
    // A camera destroyed during its own pass would otherwise leave getVisitingCamera returning a
    // dangling pointer.
    if (s_visitingCamera == this)
        s_visitingCamera = nullptr;
    // A scene clears this pointer when it goes first.
    setScene(nullptr);
}

Camera* Camera::create()
{
    auto* camera = new (std::nothrow) Camera();
    if (!camera)
        return nullptr;
    camera->initDefault();
    camera->autorelease();
    return camera;
}

Camera* Camera::createPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane)
{
    auto* camera = new (std::nothrow) Camera();
    if (!camera)
        return nullptr;
    camera->_fieldOfView = fieldOfView;
    camera->_aspectRatio = aspectRatio;
    camera->_nearPlane = nearPlane;
    camera->_farPlane = farPlane;
    Mat4::createPerspective(fieldOfView, aspectRatio, nearPlane, farPlane, &camera->_projection);
    camera->_type = Type::PERSPECTIVE;
    // getViewMatrix raises this flag only for a changed transform, so code that replaces the
    // projection has to raise it itself.
    camera->_viewProjectionDirty = true;
    camera->autorelease();
    return camera;
}

Camera* Camera::createOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane)
{
    auto* camera = new (std::nothrow) Camera();
    if (!camera)
        return nullptr;
    camera->_zoom[0] = zoomX;
    camera->_zoom[1] = zoomY;
    camera->_nearPlane = nearPlane;
    camera->_farPlane = farPlane;
    Mat4::createOrthographicOffCenter(0, zoomX, 0, zoomY, nearPlane, farPlane, &camera->_projection);
    camera->_type = Type::ORTHOGRAPHIC;
    camera->_viewProjectionDirty = true;
    camera->autorelease();
    return camera;
}

Camera* Camera::getDefaultCamera()
{
    Scene* scene = SceneContext::getInstance()->getRunningScene();
    return scene ? scene->getDefaultCamera() : nullptr;
}

bool Camera::initDefault()
{
    SceneContext* director = SceneContext::getInstance();
    const Size& size = director->getWinSize();
    switch (director->getProjection()) {
    case SceneContext::Projection::_3D: {
        const float zeye = director->getZEye();
        _fieldOfView = 60;
        _aspectRatio = size.width / size.height;
        _nearPlane = 10;
        // Measured from the camera at z = zeye, so the far plane lies at world z = -height / 2: a
        // zeye of 550 and a height of 640 give 870, which is z = -320.
        _farPlane = zeye + size.height / 2;
        Mat4::createPerspective(_fieldOfView, _aspectRatio, _nearPlane, _farPlane, &_projection);
        _type = Type::PERSPECTIVE;
        _viewProjectionDirty = true;
        // Has to precede lookAt, which works out the direction from the current position.
        setPosition3D(Vec3(size.width / 2, size.height / 2, zeye));
        lookAt(Vec3(size.width / 2, size.height / 2, 0), Vec3(0, 1, 0));
        break;
    }
    case SceneContext::Projection::_2D:
        _zoom[0] = size.width;
        _zoom[1] = size.height;
        _nearPlane = -1024;
        _farPlane = 1024;
        Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, _nearPlane, _farPlane, &_projection);
        _type = Type::ORTHOGRAPHIC;
        _viewProjectionDirty = true;
        setPosition3D(Vec3(0, 0, 0));
        setRotation3D(Vec3(0, 0, 0));
        break;
    case SceneContext::Projection::CUSTOM:
        // Whoever chose a custom projection sets the cameras up as well.
        break;
    }
    return true;
}

const Mat4& Camera::getViewMatrix() const
{
    // Comparing the whole matrix with the one the cached view came from also catches a camera
    // moved by its parent, without any setter announcing it.
    Mat4 viewInv = getNodeToWorldTransform();
    if (std::memcmp(viewInv.m, _viewInv.m, sizeof(viewInv.m)) != 0) {
        _viewInv = viewInv;
        _view = viewInv.getInversed();
        _viewProjectionDirty = true;
    }
    return _view;
}

const Mat4& Camera::getViewProjectionMatrix() const
{
    // Called for its side effects: it refreshes _view and may raise the flag tested next. Without
    // it a moved camera would keep its old product.
    getViewMatrix();
    if (_viewProjectionDirty) {
        _viewProjectionDirty = false;
        Mat4::multiply(_projection, _view, &_viewProjection);
    }
    return _viewProjection;
}

void Camera::unproject(const Size& viewport, const Vec3* src, Vec3* dst) const
{
    if (src == nullptr || dst == nullptr)
        return;
    // Screen y grows downwards; normalised device coordinates upwards.
    Vec4 screen(src->x / viewport.width, (viewport.height - src->y) / viewport.height, src->z, 1.0f);
    // From 0..1 to -1..1 on each axis. In a 960 x 640 viewport the point (480, 160, 0) becomes
    // (0.5, 0.75, 0) and then (0, 0.5, -1).
    screen.x = screen.x * 2.0f - 1.0f;
    screen.y = screen.y * 2.0f - 1.0f;
    screen.z = screen.z * 2.0f - 1.0f;

    getViewProjectionMatrix().getInversed().transformVector(screen, &screen);
    // Undoes the perspective scaling; with w at zero the values are passed on undivided.
    if (screen.w != 0.0f) {
        screen.x /= screen.w;
        screen.y /= screen.w;
        screen.z /= screen.w;
    }
    dst->set(screen.x, screen.y, screen.z);
}

void Camera::lookAt(const Vec3& target, const Vec3& up)
{
    Vec3 upv = up;
    upv.normalize();
    Vec3 zaxis;
    // Points from the target back to the camera, which looks along its negative z axis. The target
    // must differ from the position and up must not be parallel to this axis, or no valid set of
    // axes results.
    Vec3::subtract(getPosition3D(), target, &zaxis);
    zaxis.normalize();
    Vec3 xaxis;
    Vec3::cross(upv, zaxis, &xaxis);
    xaxis.normalize();
    Vec3 yaxis;
    Vec3::cross(zaxis, xaxis, &yaxis);
    yaxis.normalize();

    Mat4 rotation;
    // A camera at (0, 0, 10) looking at the origin with up (0, 1, 0) gets the unit axes here, so
    // no rotation.
    rotation.m[0] = xaxis.x;
    rotation.m[1] = xaxis.y;
    rotation.m[2] = xaxis.z;
    rotation.m[3] = 0;
    rotation.m[4] = yaxis.x;
    rotation.m[5] = yaxis.y;
    rotation.m[6] = yaxis.z;
    rotation.m[7] = 0;
    rotation.m[8] = zaxis.x;
    rotation.m[9] = zaxis.y;
    rotation.m[10] = zaxis.z;
    rotation.m[11] = 0;
    rotation.m[12] = 0;
    rotation.m[13] = 0;
    rotation.m[14] = 0;
    rotation.m[15] = 1;

    Quaternion q;
    Quaternion::createFromRotationMatrix(rotation, &q);

    // Euler angles of the quaternion; the node's Z rotation turns the other
    // way (clockwise), hence the sign of the last one.
    const float rotx = std::atan2(2 * (q.w * q.x + q.y * q.z), 1 - 2 * (q.x * q.x + q.y * q.y));
    // Rounding can push the sine slightly past 1, for which asin returns NaN.
    const double sinY = std::min(1.0, std::max(-1.0, double(2 * (q.w * q.y - q.z * q.x))));
    const double roty = std::asin(sinY);
    const double rotz = std::atan2(double(2 * (q.w * q.z + q.x * q.y)), double(1 - 2 * (q.y * q.y + q.z * q.z)));

    setRotation3D(Vec3(rotx * kRadToDeg, float(roty * kRadToDeg), float(rotz * -kRadToDeg)));
}

void Camera::setPosition3D(const Vec3& position)
{
    Node::setPosition3D(position);
    markTransformDirty();
}

void Camera::onEnter()
{
    // A scene set by hand before entering is kept. onExit clears it, so the next entry goes by
    // getScene again.
    if (_scene == nullptr) {
        if (Scene* scene = getScene())
            setScene(scene);
    }
    Node::onEnter();
}

void Camera::onExit()
{
    setScene(nullptr);
    Node::onExit();
}

void Camera::setScene(Scene* scene)
{
    if (_scene == scene)
        return;
    // Leaving the old list before joining the new one keeps the camera from being listed in both
    // scenes.
    if (_scene) {
        auto& cameras = _scene->_cameras;
        auto it = std::find(cameras.begin(), cameras.end(), this);
        if (it != cameras.end())
            cameras.erase(it);
        _scene = nullptr;
    }
    if (scene) {
        _scene = scene;
        auto& cameras = scene->_cameras;
        if (std::find(cameras.begin(), cameras.end(), this) == cameras.end())
            cameras.push_back(this);
    }
}

} // namespace cc
