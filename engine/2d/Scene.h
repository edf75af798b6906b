#pragma once
// The root of a running node tree. A scene owns the cameras that look at it
// (a default camera of its own first) and renders the tree once per camera,
// the default camera last. It may own a physics world, stepped from its
// per-frame update, and it keeps the list of 3-D lights in it.

#include "2d/Node.h"

#include <vector>

namespace cc {

class BaseLight;
class Camera;
class EventCustom;
class EventDispatcher;
class EventListenerCustom;
class PhysicsWorld;
class Renderer;

class Scene : public Node {
public:
    static Scene* create();
    // A scene of the given content size (init is not run).
    static Scene* createWithSize(const Size& size);
    // A scene owning a physics world; null when the world cannot be made.
    static Scene* createWithPhysics();

    bool init() override;
    virtual bool initWithSize(const Size& size);
    virtual bool initWithPhysics();

    std::string getDescription() const override;

    // Adding a child also brings the physics bodies of its subtree into the
    // scene's world.
    using Node::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;

    // Node's update, then a step of the physics world when it auto-steps.
    void update(float delta) override;

    // Draws the frame: one visit and one Renderer::render per camera, in
    // list order, with cameras of the default flag (1) held back and only the
    // last of them drawn, at the end. A null renderer draws nothing.
    virtual void render(Renderer* renderer);

    // Cameras that entered this scene, in order of arrival (not retained).
    const std::vector<Camera*>& getCameras() const { return _cameras; }
    // The camera the scene made for itself; it is a child of the scene.
    Camera* getDefaultCamera() const { return _defaultCamera; }
    // 3-D light nodes in the scene (not retained); lights add and remove
    // themselves as they enter and leave.
    std::vector<BaseLight*>& getLights() { return _lights; }
    const std::vector<BaseLight*>& getLights() const { return _lights; }

    PhysicsWorld* getPhysicsWorld() const { return _physicsWorld; }
    // Adds the bodies of node and of its descendants (a node before its
    // children) to the physics world; nothing without a world.
    void addChildToPhysicsWorld(Node* node);

    // The default camera follows the director's projection.
    void onProjectionChanged(EventCustom* event);

    // Scenes alive that own a physics world; node scale setters skip their
    // physics work while it is 0.
    static int getPhysicsSceneCount() { return s_physicsSceneCount; }

    Scene();
    ~Scene() override;

protected:
    friend class Camera;

    // One camera pass: the camera's view-projection on the projection
    // stack, the visit, the renderer's draw.
    void renderWithCamera(Renderer* renderer, Camera* camera, const Mat4& transform);
    // The camera the scene visits with, for the nodes and for the
    // renderer's culling.
    static void setVisitingCamera(Renderer* renderer, Camera* camera);

    std::vector<Camera*> _cameras;
    Camera* _defaultCamera = nullptr;
    EventListenerCustom* _projectionListener = nullptr;
    // The dispatcher the projection listener was registered with (retained),
    // so that the listener is removed from the same one.
    EventDispatcher* _projectionDispatcher = nullptr;
    std::vector<BaseLight*> _lights;
    PhysicsWorld* _physicsWorld = nullptr;

    static int s_physicsSceneCount;
};

} // namespace cc
