#include "2d/Scene.h"

#include "2d/Camera.h"
#include "2d/PhysicsHooks.h"
#include "2d/SceneContext.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerCustom.h"
#include "base/Log.h"
#include "renderer/Renderer.h"

#include <cstdio>

namespace cc {

int Scene::s_physicsSceneCount = 0;

Scene::Scene()
{
    _ignoreAnchorPointForPosition = true;
    Node::setAnchorPoint(Vec2(0.5f, 0.5f));

    // The scene keeps its own reference to the default camera as well as the
    // child one: scripts often empty a scene with removeAllChildren, and the
    // projection listener must not reach a freed camera afterwards.
    _defaultCamera = Camera::create();
    if (_defaultCamera) {
        _defaultCamera->retain();
        addChild(_defaultCamera);
    }

    _projectionDispatcher = SceneContext::getInstance()->getEventDispatcher();
    _projectionDispatcher->retain();
    _projectionListener = _projectionDispatcher->addCustomEventListener(
        SceneContext::EVENT_PROJECTION_CHANGED, [this](EventCustom* event) { onProjectionChanged(event); });
    if (_projectionListener)
        _projectionListener->retain();
}

Scene::~Scene()
{
    if (_physicsWorld) {
        --s_physicsSceneCount;
        // The scene owns its world and deletes it here.
        PhysicsWorld* world = _physicsWorld;
        _physicsWorld = nullptr;
        if (const PhysicsHooks* hooks = getPhysicsHooks())
            hooks->destroyWorld(world);
    }
    if (_projectionListener) {
        _projectionDispatcher->removeEventListener(_projectionListener);
        _projectionListener->release();
        _projectionListener = nullptr;
    }
    _projectionDispatcher->release();

    // Cameras that outlive the scene (held elsewhere) must not reach back.
    for (Camera* camera : _cameras)
        camera->_scene = nullptr;
    _cameras.clear();
    _lights.clear();

    if (_defaultCamera)
        _defaultCamera->release();
    // The Node destructor releases the children.
}

Scene* Scene::create()
{
    return createWith<Scene>([](Scene* s) { return s->init(); });
}

Scene* Scene::createWithSize(const Size& size)
{
    return createWith<Scene>([&](Scene* s) { return s->initWithSize(size); });
}

Scene* Scene::createWithPhysics()
{
    return createWith<Scene>([](Scene* s) { return s->initWithPhysics(); });
}

bool Scene::init()
{
    return initWithSize(SceneContext::getInstance()->getWinSize());
}

bool Scene::initWithSize(const Size& size)
{
    setContentSize(size);
    return true;
}

bool Scene::initWithPhysics()
{
    setContentSize(SceneContext::getInstance()->getWinSize());
    const PhysicsHooks* hooks = getPhysicsHooks();
    if (hooks == nullptr) {
        log("Scene: no physics world can be made (physics is not registered)");
        return false;
    }
    _physicsWorld = hooks->createWorld(this);
    if (_physicsWorld == nullptr) {
        log("Scene: no physics world can be made");
        return false;
    }
    ++s_physicsSceneCount;
    scheduleUpdate();
    return true;
}

std::string Scene::getDescription() const
{
    char buf[64];
    snprintf(buf, sizeof(buf), "<Scene | tag = %d>", _tag);
    return buf;
}

void Scene::addChild(Node* child, int localZOrder, int tag)
{
    // The child's enter may run a script that removes and releases it.
    RefHold holdChild(child);
    const Node* parentBefore = child ? child->getParent() : nullptr;
    Node::addChild(child, localZOrder, tag);
    if (child && parentBefore == nullptr && child->getParent() == this)
        addChildToPhysicsWorld(child);
}

void Scene::addChild(Node* child, int localZOrder, const std::string& name)
{
    // The child's enter may run a script that removes and releases it.
    RefHold holdChild(child);
    const Node* parentBefore = child ? child->getParent() : nullptr;
    Node::addChild(child, localZOrder, name);
    if (child && parentBefore == nullptr && child->getParent() == this)
        addChildToPhysicsWorld(child);
}

void Scene::addChildToPhysicsWorld(Node* node)
{
    if (_physicsWorld == nullptr || node == nullptr)
        return;
    if (node->getPhysicsBody() != nullptr) {
        if (const PhysicsHooks* hooks = getPhysicsHooks())
            hooks->addBody(_physicsWorld, node->getPhysicsBody());
    }
    // A body leaving another world runs handlers that may remove and release
    // a child: each lives until its subtree is done.
    const Vector<Node*>& children = node->getChildren();
    for (ssize_t i = 0; i < children.size(); ++i) {
        Node* child = children.at(i);
        RefHold hold(child);
        addChildToPhysicsWorld(child);
    }
}

void Scene::update(float delta)
{
    Node::update(delta);
    // The world advances by the frame's delta when it auto-steps.
    if (_physicsWorld != nullptr) {
        if (const PhysicsHooks* hooks = getPhysicsHooks())
            hooks->sceneUpdate(_physicsWorld, delta);
    }
}

void Scene::onProjectionChanged(EventCustom*)
{
    if (_defaultCamera)
        _defaultCamera->initDefault();
}

void Scene::setVisitingCamera(Renderer* renderer, Camera* camera)
{
    Camera::setVisitingCamera(camera);
    renderer->setVisitingCamera(camera);
}

void Scene::render(Renderer* renderer)
{
    if (renderer == nullptr)
        return;
    const Mat4 transform = getNodeToParentTransform();

    // A pass may rearrange the tree; hold the cameras of this frame.
    std::vector<Camera*> cameras = _cameras;
    for (Camera* camera : cameras)
        camera->retain();

    Camera* defaultCamera = nullptr;
    for (Camera* camera : cameras) {
        setVisitingCamera(renderer, camera);
        // Cameras of the default flag draw last, over the others; only the
        // last of them in the list is drawn.
        if (camera->getCameraFlag() == Camera::DEFAULT_FLAG) {
            defaultCamera = camera;
            continue;
        }
        renderWithCamera(renderer, camera, transform);
    }
    if (defaultCamera) {
        setVisitingCamera(renderer, defaultCamera);
        renderWithCamera(renderer, defaultCamera, transform);
    }
    setVisitingCamera(renderer, nullptr);

    for (Camera* camera : cameras)
        camera->release();
}

void Scene::renderWithCamera(Renderer* renderer, Camera* camera, const Mat4& transform)
{
    SceneContext* director = SceneContext::getInstance();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, camera->getViewProjectionMatrix());
    visit(renderer, transform, 0);
    renderer->render();
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
}

} // namespace cc
