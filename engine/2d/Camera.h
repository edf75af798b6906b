#pragma once
// A node that supplies the view and projection of one rendering pass of a
// scene. Its node-to-world transform is the inverse of its view matrix; its
// projection is perspective or orthographic. During its pass only nodes
// whose camera mask shares a bit with its camera flag draw themselves.

#include "2d/Node.h"
#include "math/Mat4.h"
#include "math/Vec3.h"

namespace cc {

class Scene;

class Camera : public Node {
public:
    // What the projection was built as (the scripts read it).
    enum class Type {
        PERSPECTIVE = 1,
        ORTHOGRAPHIC = 2,
    };

    // The flag of the default camera, which a scene renders last.
    static constexpr unsigned short DEFAULT_FLAG = 1;

    // A camera set up from the director's window size and projection.
    static Camera* create();
    // Field of view in degrees (vertical).
    static Camera* createPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane);
    // Projects (0, 0)..(zoomX, zoomY) onto the viewport.
    static Camera* createOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane);

    // The camera whose pass is being rendered; null outside a pass.
    static Camera* getVisitingCamera() { return s_visitingCamera; }
    // The default camera of the director's running scene; null when no
    // scene runs.
    static Camera* getDefaultCamera();

    // Sets the camera up from the director: perspective for the 3-D
    // projection, orthographic for the 2-D one, unchanged for a custom one.
    bool initDefault();

    unsigned short getCameraFlag() const { return _cameraFlag; }
    void setCameraFlag(unsigned short flag) { _cameraFlag = flag; }
    Type getType() const { return _type; }

    float getFieldOfView() const { return _fieldOfView; }
    float getZoomX() const { return _zoom[0]; }
    float getZoomY() const { return _zoom[1]; }
    float getAspectRatio() const { return _aspectRatio; }
    float getNearPlane() const { return _nearPlane; }
    float getFarPlane() const { return _farPlane; }

    const Mat4& getProjectionMatrix() const { return _projection; }
    // The inverse of the node-to-world transform, recomputed only when that
    // transform changed.
    const Mat4& getViewMatrix() const;
    // projection x view.
    const Mat4& getViewProjectionMatrix() const;

    // The world point under a screen point: src is (x, y) in the viewport
    // with y growing downwards, and a depth from 0 (near) to 1 (far).
    // Nothing is written when either pointer is null.
    void unproject(const Size& viewport, const Vec3* src, Vec3* dst) const;

    // Turns the camera (from its current position) towards target.
    virtual void lookAt(const Vec3& target, const Vec3& up = Vec3(0.0f, 1.0f, 0.0f));

    // Also marks the transform dirty when the position did not change.
    void setPosition3D(const Vec3& position) override;
    // Joins the camera list of the scene it enters, leaves it on exit.
    void onEnter() override;
    void onExit() override;

    Scene* getCameraScene() const { return _scene; }
    // Moves the camera from its scene's camera list to the list of scene
    // (appended unless already there); null only leaves the old list.
    void setScene(Scene* scene);

    Camera();
    ~Camera() override;

protected:
    friend class Scene;
    static void setVisitingCamera(Camera* camera) { s_visitingCamera = camera; }

    Scene* _scene = nullptr;
    Mat4 _projection;
    mutable Mat4 _view;
    mutable Mat4 _viewInv;
    mutable Mat4 _viewProjection;
    Type _type = Type::PERSPECTIVE;
    float _fieldOfView = 0.0f;
    float _zoom[2] = {0.0f, 0.0f};
    float _aspectRatio = 0.0f;
    float _nearPlane = 0.0f;
    float _farPlane = 0.0f;
    mutable bool _viewProjectionDirty = true;
    unsigned short _cameraFlag = DEFAULT_FLAG;

    static Camera* s_visitingCamera;
};

} // namespace cc
