#include "2d/Node.h"
#include "2d/NodePool.h"

#include "2d/actions/ActionManager.h"
#include "2d/Camera.h"
#include "2d/NodeNameMatcher.h"
#include "2d/PhysicsHooks.h"
#include "2d/Scene.h"
#include "2d/ComponentContainer.h"
#include "2d/SceneContext.h"
#include "base/EventDispatcher.h"
#include "base/Log.h"
#include "base/ScriptSupport.h"
#include "base/Touch.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace cc {

int Node::s_globalOrderOfArrival = 1;
int Node::s_physicsBodyNodeCount = 0;
bool (*Node::s_closesDrawCycle)(const Node*, const Node*) = nullptr;
Node::PlainLeafDraw Node::s_plainLeafDraws[kPlainLeafDraws] = {};

namespace {

// Degrees to radians in single precision.
constexpr float kDegToRad = 0.017453292f;

bool nodeComparisonLess(Node* a, Node* b)
{
    return a->getLocalZOrder() < b->getLocalZOrder() ||
           (a->getLocalZOrder() == b->getLocalZOrder() && a->getOrderOfArrival() < b->getOrderOfArrival());
}

} // namespace

void* Node::operator new(size_t size) { return nodepool::allocate(size); }
void* Node::operator new(size_t size, const std::nothrow_t&) noexcept
{
    try {
        return nodepool::allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void Node::operator delete(void* p, size_t size) { nodepool::release(p, size); }
void Node::operator delete(void* p, const std::nothrow_t&) noexcept { nodepool::releaseUnsized(p); }

Node* Node::create()
{
    return createWith<Node>([](Node* n) { return n->init(); });
}

Node::Node()
{
    // The move and a batch's pass read the node's last cache line alone:
    // the children, flags and position must stay on it, and the node must
    // end with it (a subclass's per-frame fields start on the next line).
    // A plain leaf's visit reads the first line (the fields after the table
    // pointer), the model-view matrix and the last line, which the visit's
    // prefetch takes. The rarely used state lives in the extras: the fields
    // before the matrices fill two lines.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    static_assert(offsetof(Node, _children) / 64 == offsetof(Node, _position) / 64 &&
                      (offsetof(Node, _position) + sizeof(Vec2) + 63) / 64 == sizeof(Node) / 64 &&
                      sizeof(Node) % 64 == 0,
                  "the node's per-frame fields left their last cache line");
    static_assert(offsetof(Node, _contentSizeDirty) < 64 && offsetof(Node, _transform) == 2 * 64
            && offsetof(Node, _children) == kLastLine && sizeof(Node) == kLastLine + 64,
        "the node's lines moved: see prefetchFrameState");
#pragma GCC diagnostic pop
#endif
    SceneContext* director = SceneContext::getInstance();
    _scheduler = director->getScheduler();
    _scheduler->retain();
    _actionManager = director->getActionManager();
    _actionManager->retain();
    _eventDispatcher = director->getEventDispatcher();
    _eventDispatcher->retain();

    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    _scriptType = engine ? engine->getScriptType() : kScriptTypeNone;
}

Node::~Node()
{
    if (_extras) {
        if (_extras->updateScriptHandler) {
            if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
                engine->removeScriptHandler(_extras->updateScriptHandler);
        }
        if (_extras->userObject)
            _extras->userObject->release();
    }
    if (_glProgramState)
        _glProgramState->release();

    for (Node* child : _children)
        child->_parent = nullptr;

    if (_extras) {
        removeAllComponents();
        delete _extras->componentContainer;
        _extras->componentContainer = nullptr;

        setPhysicsBody(nullptr);
    }

    _actionManager->release();
    // A node freed without cleanup (never run, or dropped by its last holder)
    // leaves no timer under its address for a later node made there to wake.
    _scheduler->unscheduleAllForTarget(this);
    _scheduler->release();
    _eventDispatcher->removeEventListenersForTarget(this);
    _eventDispatcher->release();
    // The children vector releases every child when it is destroyed.
}

bool Node::init()
{
    return true;
}

std::string Node::getDescription() const
{
    char buf[64];
    snprintf(buf, sizeof(buf), "<Node | Tag = %d", _tag);
    return buf;
}

// ---- ordering ----

void Node::setLocalZOrder(int z)
{
    if (_localZOrder == z)
        return;
    _localZOrder = z;
    if (_parent)
        _parent->reorderChild(this, z);
    _eventDispatcher->setDirtyForNode(this);
}

void Node::setGlobalZOrder(float globalZOrder)
{
    if (_globalZOrder != globalZOrder) {
        _globalZOrder = globalZOrder;
        _eventDispatcher->setDirtyForNode(this);
    }
}

void Node::reorderChild(Node* child, int zOrder)
{
    if (child == nullptr) {
        log("reorderChild: null child");
        return;
    }
    stampReorderedChild(_reorderChildDirty, child);
    child->_setLocalZOrder(zOrder);
}

void Node::stampReorderedChild(bool& listDirty, Node* child)
{
    listDirty = true;
    child->setOrderOfArrival(s_globalOrderOfArrival++);
}

void Node::sortAllChildren()
{
    sortChildList(_children, _reorderChildDirty);
}

void Node::sortChildList(Vector<Node*>& list, bool& listDirty)
{
    if (listDirty) {
        std::sort(list.data().begin(), list.data().end(), nodeComparisonLess);
        listDirty = false;
    }
}

// ---- transform setters ----

void Node::updateAnchorInPoints()
{
    _anchorPointInPoints.set(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
}

void Node::physicsScaleChanged()
{
    // Cheap test first: most processes never make a physics scene.
    if (Scene::getPhysicsSceneCount() <= 0)
        return;
    Scene* scene = getScene();
    if (scene == nullptr || scene->getPhysicsWorld() != nullptr) {
        updatePhysicsBodyScale(scene);
        updatePhysicsBodyPosition(scene);
        updatePhysicsBodyRotation(scene);
    }
}

void Node::setScaleX(float scaleX)
{
    if (_scaleX == scaleX)
        return;
    _scaleX = scaleX;
    markTransformDirty();
    physicsScaleChanged();
}

void Node::setScaleY(float scaleY)
{
    if (_scaleY == scaleY)
        return;
    _scaleY = scaleY;
    markTransformDirty();
    physicsScaleChanged();
}

void Node::setScaleZ(float scaleZ)
{
    if (_scaleZ == scaleZ)
        return;
    _scaleZ = scaleZ;
    updatePlaneShape();
    markTransformDirty();
}

void Node::setScale(float scale)
{
    if (_scaleX == scale && _scaleY == scale && _scaleZ == scale)
        return;
    _scaleX = _scaleY = _scaleZ = scale;
    updatePlaneShape();
    markTransformDirty();
    physicsScaleChanged();
}

void Node::setScale(float scaleX, float scaleY)
{
    if (_scaleX == scaleX && _scaleY == scaleY)
        return;
    _scaleX = scaleX;
    _scaleY = scaleY;
    markTransformDirty();
    physicsScaleChanged();
}

void Node::getPosition(float* x, float* y) const
{
    *x = _position.x;
    *y = _position.y;
}

void Node::setNormalizedPosition(const Vec2& position)
{
    if (getNormalizedPosition().equals(position))
        return;
    extras().normalizedPosition = position;
    _usingNormalizedPosition = true;
    _normalizedPositionDirty = true;
    markTransformDirty();
}

void Node::setPositionZ(float positionZ)
{
    if (_positionZ == positionZ)
        return;
    markTransformDirty();
    _positionZ = positionZ;
    setGlobalZOrder(positionZ);
}

void Node::setPosition3D(const Vec3& position)
{
    setPositionZ(position.z);
    setPosition(position.x, position.y);
}

void Node::setSkewX(float skewX)
{
    if (_skewX == skewX)
        return;
    _skewX = skewX;
    updatePlaneShape();
    markTransformDirty();
}

void Node::setSkewY(float skewY)
{
    if (_skewY == skewY)
        return;
    _skewY = skewY;
    updatePlaneShape();
    markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& point)
{
    if (getPhysicsBody() && !point.equals(Vec2(0.5f, 0.5f)))
        return;
    if (point.equals(_anchorPoint))
        return;
    _anchorPoint = point;
    updateAnchorInPoints();
    markTransformDirty();
}

void Node::setContentSize(const Size& size)
{
    if (size.equals(_contentSize))
        return;
    _contentSize = size;
    updateAnchorInPoints();
    _contentSizeDirty = true;
    markTransformDirty();
}

void Node::setVisible(bool visible)
{
    if (visible == _visible)
        return;
    _visible = visible;
    if (_visible)
        markTransformDirty();
}

void Node::setRotation(float rotation)
{
    if (_rotationZ_X == rotation)
        return;
    _rotationZ_X = _rotationZ_Y = rotation;
    markTransformDirty();
    // As for the position: skipped while the body writes its rotation back.
    if (s_physicsBodyNodeCount > 0)
        updatePhysicsBodyRotation(getScene());
}

void Node::setRotation3D(const Vec3& rotation)
{
    if (_rotationX == rotation.x && _rotationY == rotation.y && _rotationZ_X == rotation.z)
        return;
    markTransformDirty();
    _rotationX = rotation.x;
    _rotationY = rotation.y;
    updatePlaneShape();
    _rotationZ_X = _rotationZ_Y = rotation.z;
}

void Node::setRotationSkewX(float rotationX)
{
    if (_rotationZ_X == rotationX)
        return;
    _rotationZ_X = rotationX;
    markTransformDirty();
}

void Node::setRotationSkewY(float rotationY)
{
    if (_rotationZ_Y == rotationY)
        return;
    _rotationZ_Y = rotationY;
    markTransformDirty();
}

void Node::ignoreAnchorPointForPosition(bool ignore)
{
    if (ignore != _ignoreAnchorPointForPosition) {
        _ignoreAnchorPointForPosition = ignore;
        markTransformDirty();
    }
}

// ---- children ----

void Node::addChild(Node* child, int localZOrder, int tag)
{
    addChildHelper(child, localZOrder, tag, "", true);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name)
{
    addChildHelper(child, localZOrder, INVALID_TAG, name, false);
}

void Node::addChild(Node* child, int localZOrder)
{
    if (!checkNewChild(child, "addChild"))
        return;
    addChild(child, localZOrder, child->storedName());
}

void Node::addChild(Node* child)
{
    if (!checkNewChild(child, "addChild"))
        return;
    addChild(child, child->_localZOrder, child->storedName());
}

// Adding usually trusts the caller; a null child, a child with a parent or an
// ancestor would leave a dangling or cyclic tree, so they are refused here.
bool Node::checkNewChild(const Node* child, const char* operation) const
{
    if (child == nullptr) {
        log("%s: null child", operation);
        return false;
    }
    if (child->_parent != nullptr) {
        log("%s: child already has a parent", operation);
        return false;
    }
    // A child that is this node or one of its ancestors would close a cycle.
    for (const Node* n = this; n != nullptr; n = n->_parent) {
        if (n == child) {
            log("%s: a node cannot be added below itself", operation);
            return false;
        }
    }
    if (s_closesDrawCycle && s_closesDrawCycle(this, child)) {
        log("%s: a transition cannot be added below a scene it shows: the scene would draw itself without end",
            operation);
        return false;
    }
    return true;
}

void Node::addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag)
{
    if (!checkNewChild(child, "addChild"))
        return;
    _transformUpdated = true;
    child->_setLocalZOrder(localZOrder);
    if (setTag)
        child->setTag(tag);
    else
        child->setName(name);
    appendChild(_children, _reorderChildDirty, child);

    // Bringing the child's bodies into the world and its enter run scripts,
    // which may remove and release the child, or this node: both live until
    // the add returns.
    RefHold holdSelf(this);
    RefHold holdChild(child);

    // A child that enters a physics scene brings its bodies into the world,
    // placed where the child now is.
    if (Scene::getPhysicsSceneCount() > 0) {
        Scene* scene = getScene();
        if (scene != nullptr && scene->getPhysicsWorld() != nullptr) {
            child->updatePhysicsBodyScale(scene);
            child->updatePhysicsBodyPosition(scene);
            child->updatePhysicsBodyRotation(scene);
            scene->addChildToPhysicsWorld(child);
        }
    }

    // Unless a body's handler took the child away again.
    if (child->getParent() == this)
        enterAddedChild(child);
}

Node* Node::getChildByTag(int tag) const
{
    return findChildByTag(_children, tag);
}

Node* Node::findChildByTag(const Vector<Node*>& list, int tag)
{
    for (Node* child : list)
        if (child && child->_tag == tag)
            return child;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const
{
    size_t hash = std::hash<std::string>()(name);
    for (Node* child : _children)
        if (child->_hashOfName == hash && child->storedName() == name)
            return child;
    return nullptr;
}

void Node::enumerateChildren(const std::string& name, std::function<bool(Node*)> callback) const
{
    if (!callback) {
        log("enumerateChildren: no callback for \"%.64s\"", name.c_str());
        return;
    }
    size_t length = name.length();
    // The name is a script's text: past a sane length it is refused whole
    // (each of its patterns is bounded by the same length anyway).
    if (length > NodeNameMatcher::kMaxPatternLength) {
        log("enumerateChildren: name of %zu bytes refused (at most %zu): \"%.64s...\"", length,
            NodeNameMatcher::kMaxPatternLength, name.c_str());
        return;
    }
    std::string searchName = name;
    bool recursive = false;
    if (length > 2) {
        if (name.compare(0, 2, "//") == 0) {
            recursive = true;
            searchName = name.substr(2);
        }
        // A trailing "/.." means "any parent of": search one level up the path.
        if (length >= 4 && name.compare(length - 3, 3, "/..") == 0) {
            searchName = "[[:alnum:]]+/" + searchName.substr(0, searchName.length() - 3);
        }
    }

    // Every pattern of the path is compiled once, before the search, by the
    // engine's own matcher (linear in the name it matches; see
    // NodeNameMatcher.h). A pattern it refuses ends the search before any
    // callback, with a log line.
    std::vector<NodeNameMatcher> path;
    for (size_t start = 0;;) {
        size_t slash = searchName.find('/', start);
        std::string pattern = searchName.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        path.emplace_back();
        if (!path.back().compile(pattern)) {
            log("enumerateChildren: bad name pattern \"%.64s\"%s: %s", pattern.c_str(), pattern.size() > 64 ? "..." : "",
                path.back().error().c_str());
            return;
        }
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }

    // The callback may change the tree (a Lua handler can remove or add
    // nodes): this node is held for the search, and each level below holds
    // the node it descends into and reads its children by index.
    Node* self = const_cast<Node*>(this);
    self->retain();
    if (recursive)
        enumerateRecursive(this, path.data(), path.size(), callback);
    else
        enumerateLevel(path.data(), path.size(), callback);
    self->release();
}

bool Node::enumerateLevel(const NodeNameMatcher* path, size_t count, const std::function<bool(Node*)>& callback) const
{
    for (ssize_t i = 0; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        if (!path[0].matches(child->storedName()))
            continue;
        if (count > 1) {
            child->retain();
            bool stop = child->enumerateLevel(path + 1, count - 1, callback);
            child->release();
            if (stop)
                return true;
        } else if (callback(child)) {
            return true;
        }
    }
    return false;
}

bool Node::enumerateRecursive(const Node* node, const NodeNameMatcher* path, size_t count,
                              const std::function<bool(Node*)>& callback) const
{
    if (node->enumerateLevel(path, count, callback))
        return true;
    for (ssize_t i = 0; i < node->_children.size(); ++i) {
        Node* child = node->_children.at(i);
        child->retain();
        bool stop = enumerateRecursive(child, path, count, callback);
        child->release();
        if (stop)
            return true;
    }
    return false;
}

void Node::setParent(Node* parent)
{
    // The parent the node has already is no move: a removal whose handlers
    // say so still takes the node out.
    if (parent != _parent)
        ++_parentStamp;
    _parent = parent;
    markTransformDirty();
}

Scene* Node::getScene() const
{
    if (!_parent)
        return nullptr;
    const Node* root = _parent;
    while (root->_parent)
        root = root->_parent;
    return dynamic_cast<Scene*>(const_cast<Node*>(root));
}

void Node::removeFromParentAndCleanup(bool cleanup)
{
    if (!_parent)
        return;
    // Both live until the removal returns: the parent's removeChild may
    // release this node's last holder, or the parent's own.
    RefHold holdSelf(this);
    _parent->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup)
{
    removeChildFromList(_children, child, cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup)
{
    if (Node* child = getChildByTag(tag))
        removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup)
{
    if (Node* child = getChildByName(name))
        removeChild(child, cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup)
{
    removeAllFromList(_children, cleanup);
}

bool Node::detachChild(Node* child, bool cleanup)
{
    // The child's own state decides, not this node's: during this node's
    // enter or exit walk a sibling's script may remove a child that has
    // already entered or not yet exited, and it must leave as it came. Its
    // handlers may remove it again, or take it elsewhere: a later removal
    // decides whether it is cleaned up, and a node put back stays where it
    // was put.
    const uint16_t stamp = child->_parentStamp;
    child->_cleanupPending = cleanup;
    child->takeStep(LifeStep::ExitTransitionDidStart);
    if (child->_parentStamp == stamp && child->allowsStep(LifeStep::Exit))
        child->onExit();
    if (child->_parentStamp != stamp) {
        // A handler moved the node. If it ends with no parent, this
        // removal's cleanup still holds: a handler's own removal without
        // cleanup does not cancel it. A node put back is not cleaned up.
        if (cleanup && child->_parent == nullptr)
            child->_cleanupPending = true;
        child->settleCleanup();
        return false;
    }
    // The whole subtree's bodies leave their worlds, not only the child's
    // own: a descendant's body left in the world would keep simulating a
    // node that is no longer in the scene.
    if (s_physicsBodyNodeCount > 0)
        child->removeFromPhysicsWorld();
    // A child still exiting (a handler of its exit walk removed it) is
    // cleaned up when that walk ends.
    child->settleCleanup();
    if (child->_parentStamp != stamp)
        return false;
    child->setParent(nullptr);
    return true;
}

void Node::removeChildFromList(Vector<Node*>& list, Node* child, bool cleanup)
{
    if (list.empty())
        return;
    ssize_t index = list.getIndex(child);
    if (index == -1)
        return;
    // The child's cleanup may stop the last action that held this node (a
    // Follow of the child's parent, say): both live until the list is
    // settled.
    RefHold holdSelf(this);
    RefHold holdChild(child);
    if (!detachChild(child, cleanup))
        return;
    if (index >= list.size() || list.at(index) != child)
        index = list.getIndex(child);
    if (index != -1)
        list.erase(index);
}

void Node::removeAllFromList(Vector<Node*>& list, bool cleanup)
{
    RefHold holdSelf(this);
    // The copy holds the children. A child that a sibling's handler already
    // took out is not detached again: it may have a new parent by now.
    Vector<Node*> children = list;
    for (Node* child : children)
        if (child->_parent == this)
            detachChild(child, cleanup);
    // Usually none is left. Handlers may have added children, or put back a
    // removed one (then listed twice): those stay, each once, in order.
    Vector<Node*> stay;
    for (Node* child : list)
        if (child->_parent == this && !stay.contains(child))
            stay.pushBack(child);
    list = std::move(stay);
}

// ---- identity ----

void Node::setName(const std::string& name)
{
    // The empty name is the default: it makes no extras.
    if (!name.empty() || _extras)
        extras().name = name;
    _hashOfName = std::hash<std::string>()(name);
}

const std::string& Node::storedName() const
{
    static const std::string empty;
    return _extras ? _extras->name : empty;
}

void Node::setUserData(void* userData)
{
    if (userData || _extras)
        extras().userData = userData;
}

void Node::setUserObject(Ref* userObject)
{
    if (!userObject && !_extras)
        return;
    Ref*& slot = extras().userObject;
    if (userObject)
        userObject->retain();
    if (slot)
        slot->release();
    slot = userObject;
}

// ---- life cycle ----

void Node::sendNodeScriptEvent(int action)
{
    if (_scriptType == kScriptTypeLua)
        ScriptEngineManager::sendNodeEventToLua(this, action);
}

void Node::setLife(Life life)
{
    _life = life;
    _running = life == Life::Running || life == Life::Finished || life == Life::Leaving || life == Life::FinishedLeaving;
    ++_lifeSteps;
}

bool Node::allowsStep(LifeStep step) const
{
    switch (step) {
    case LifeStep::Enter:
        // Also while it is exiting or cleaning up: a handler put it back.
        return !_running && _life != Life::Entering && _life != Life::EnteringClean;
    case LifeStep::EnterTransitionDidFinish:
        return _life == Life::Running;
    case LifeStep::ExitTransitionDidStart:
        return _life == Life::Running || _life == Life::Finished;
    case LifeStep::Exit:
        return _running || _life == Life::Entering || _life == Life::EnteringClean;
    case LifeStep::Cleanup:
        // Also a node cleaned up before: every cleanup walk reaches it (a
        // pooled node given actions, timers or listeners since).
        return _life == Life::Detached || _life == Life::Clean;
    }
    return false;
}

bool Node::takeStep(LifeStep step)
{
    if (!allowsStep(step)) {
        if (step == LifeStep::Cleanup && (_life == Life::Exiting || _life == Life::Withdrawing))
            _cleanupPending = true;
        return false;
    }
    switch (step) {
    case LifeStep::Enter:
        onEnter();
        break;
    case LifeStep::EnterTransitionDidFinish:
        onEnterTransitionDidFinish();
        break;
    case LifeStep::ExitTransitionDidStart:
        onExitTransitionDidStart();
        break;
    case LifeStep::Exit:
        onExit();
        settleCleanup();
        break;
    case LifeStep::Cleanup:
        _cleanupPending = false;
        cleanup();
        break;
    }
    return true;
}

void Node::settleCleanup()
{
    if (!_cleanupPending || _life == Life::Exiting || _life == Life::Withdrawing)
        return;
    _cleanupPending = false;
    if (allowsStep(LifeStep::Cleanup)) {
        RefHold hold(this);
        cleanup();
    }
}

// Each step first moves the node to its new state, then runs the callback,
// the children's walk and the script event. A handler run meanwhile may
// move the node on (take it out while it enters, put it back while it
// exits): the step then ends where it is, and the step that moved the node
// sends what the node owes.
void Node::onEnter()
{
    if (!allowsStep(LifeStep::Enter))
        return;
    // Put back during its exit walk: the exit ends here, with its event.
    const bool owesExit = _life == Life::Exiting;
    const bool clean = _life == Life::Clean || _life == Life::Cleaning || _life == Life::WithdrawingClean;
    _cleanupPending = false;
    setLife(clean ? Life::EnteringClean : Life::Entering);
    const uint32_t steps = _lifeSteps;
    if (owesExit)
        sendNodeScriptEvent(kNodeOnExit);
    if (_lifeSteps == steps)
        runCallback(&Extras::onEnter);
    if (_lifeSteps != steps)
        return;
    forEachChild(_children, &Node::onEnter);
    if (_lifeSteps != steps)
        return;
    resume();
    setLife(Life::Running);
    sendNodeScriptEvent(kNodeOnEnter);
}

void Node::onEnterTransitionDidFinish()
{
    if (!allowsStep(LifeStep::EnterTransitionDidFinish))
        return;
    setLife(Life::Finished);
    const uint32_t steps = _lifeSteps;
    runCallback(&Extras::onEnterTransitionDidFinish);
    if (_lifeSteps != steps)
        return;
    forEachChild(_children, &Node::onEnterTransitionDidFinish);
    if (_lifeSteps != steps)
        return;
    sendNodeScriptEvent(kNodeOnEnterTransitionDidFinish);
}

void Node::onExitTransitionDidStart()
{
    if (!allowsStep(LifeStep::ExitTransitionDidStart))
        return;
    setLife(_life == Life::Finished ? Life::FinishedLeaving : Life::Leaving);
    const uint32_t steps = _lifeSteps;
    runCallback(&Extras::onExitTransitionDidStart);
    if (_lifeSteps != steps)
        return;
    forEachChild(_children, &Node::onExitTransitionDidStart);
    if (_lifeSteps != steps)
        return;
    sendNodeScriptEvent(kNodeOnExitTransitionDidStart);
}

void Node::onExit()
{
    if (!allowsStep(LifeStep::Exit))
        return;
    // The exit callback runs first, while the node still runs. An exit
    // that the callback itself causes (it removes the node) goes on without
    // running it again, and this one then ends where the callback left it.
    if (_extras && _extras->onExit && !_extras->exitCallbackRunning) {
        const uint32_t before = _lifeSteps;
        _extras->exitCallbackRunning = true;
        runCallback(&Extras::onExit);
        if (_extras)
            _extras->exitCallbackRunning = false;
        if (_lifeSteps != before || !allowsStep(LifeStep::Exit))
            return;
    }
    // Taken out before its "enter" was sent: it sends no "exit" either.
    const bool entered = _running;
    const bool clean = _life == Life::EnteringClean;
    setLife(entered ? Life::Exiting : (clean ? Life::WithdrawingClean : Life::Withdrawing));
    const uint32_t steps = _lifeSteps;
    pause();
    forEachChild(_children, &Node::onExit);
    if (_lifeSteps != steps)
        return;
    setLife(clean ? Life::Clean : Life::Detached);
    if (entered)
        sendNodeScriptEvent(kNodeOnExit);
}

void Node::cleanup()
{
    // A node still exiting is cleaned up when its exit ends; one inside its
    // cleanup is not cleaned up again.
    if (_life == Life::Exiting || _life == Life::Withdrawing) {
        _cleanupPending = true;
        return;
    }
    if (_life == Life::Cleaning || _life == Life::Entering || _life == Life::EnteringClean)
        return;
    // Stopping the actions may release the last holder of this node (one
    // that is only kept by its actions).
    RefHold holdSelf(this);
    // Only a node out of the scene takes the cleanup step and hears its
    // event. Called directly on a node that runs, it only stops what the
    // subtree runs (the engine's own paths take the step through takeStep,
    // which skips it then).
    const bool step = allowsStep(LifeStep::Cleanup);
    if (step) {
        _cleanupPending = false;
        setLife(Life::Cleaning);
    }
    const uint32_t steps = _lifeSteps;
    stopAllActions();
    unscheduleAllCallbacks();
    if (step && _scriptType != kScriptTypeNone)
        ScriptEngineManager::sendNodeEventToLua(this, kNodeOnCleanup);
    // Its handler may have put the node back into a running scene: its
    // children are not cleaned up then.
    if (_lifeSteps != steps)
        return;
    forEachChild(_children, &Node::cleanup);
    if (step && _lifeSteps == steps)
        setLife(Life::Clean);
}

void Node::forEachChild(const Vector<Node*>& list, void (Node::*step)())
{
    const ssize_t count = list.size();
    if (count == 0)
        return;
    bool lifeStep = true;
    LifeStep kind = LifeStep::Enter;
    if (step == &Node::onEnter)
        kind = LifeStep::Enter;
    else if (step == &Node::onExit)
        kind = LifeStep::Exit;
    else if (step == &Node::onExitTransitionDidStart)
        kind = LifeStep::ExitTransitionDidStart;
    else if (step == &Node::onEnterTransitionDidFinish)
        kind = LifeStep::EnterTransitionDidFinish;
    else if (step == &Node::cleanup)
        kind = LifeStep::Cleanup;
    else
        lifeStep = false;
    const bool entering = lifeStep && kind == LifeStep::Enter;
    // The children there now are stamped with this walk's number and lose
    // the stamp when their turn comes: a child removed meanwhile is not
    // visited, one added is not stamped. Stamps replace a copy of the list;
    // a walk nested in a step over the same list restamps it, and its
    // children then have had their step from the nested walk.
    static uint32_t s_lastWalk = 0;
    if (++s_lastWalk == 0)
        ++s_lastWalk;
    const uint32_t walk = s_lastWalk;
    if (!entering)
        for (ssize_t i = 0; i < count; ++i)
            list.at(i)->_walkStamp = walk;
    const uint32_t steps = _lifeSteps;
    ssize_t i = 0;
    while (i < list.size()) {
        // A handler moved this node on (took it out during its enter, put
        // it back during its exit...): that ended this walk.
        if (lifeStep && _lifeSteps != steps)
            return;
        Node* child = list.at(i);
        bool due;
        if (entering)
            due = child->allowsStep(kind);
        else if (!lifeStep || child->_walkStamp != walk)
            due = !lifeStep && child->_walkStamp == walk;
        else if (kind == LifeStep::Cleanup)
            // The cleanup step of a node out of the scene reaches only
            // children out of it too; a direct cleanup reaches the subtree.
            due = _life == Life::Cleaning ? child->allowsStep(kind) : child->_life != Life::Cleaning;
        else
            due = child->allowsStep(kind);
        if (!due) {
            ++i;
            continue;
        }
        child->_walkStamp = 0;
        // The step may remove and release the child: it lives until its
        // step returns.
        RefHold hold(child);
        if (lifeStep && kind != LifeStep::Cleanup)
            child->takeStep(kind);
        else
            (child->*step)();
        // Unchanged up to this child: go on with the next. Otherwise
        // siblings before it left or it moved: look again from the start
        // (what was visited is not due any more).
        if (i < list.size() && list.at(i) == child)
            ++i;
        else
            i = 0;
    }
}

// ---- visit ----

void Node::draw(Renderer*, const Mat4&, uint32_t) {}

void Node::draw()
{
    draw(SceneContext::getInstance()->getRenderer(), _modelViewTransform, VISIT_TRANSFORM_DIRTY);
}

void Node::visit()
{
    SceneContext* director = SceneContext::getInstance();
    visit(director->getRenderer(), director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), VISIT_TRANSFORM_DIRTY);
}

bool Node::isVisitableByVisitingCamera() const
{
    const Camera* camera = Camera::getVisitingCamera();
    return camera == nullptr || (camera->getCameraFlag() & _cameraMask) != 0;
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible)
        return;

    uint32_t flags = processParentFlags(parentTransform, parentFlags);

    SceneContext* director = SceneContext::getInstance();
    director->pushModelView(_modelViewTransform);

    bool visibleByCamera = isVisitableByVisitingCamera();

    if (!_children.empty()) {
        sortAllChildren();
        const bool planar = MathUtil::isPlanarAffine(_modelViewTransform.m);
        const ssize_t i = visitChildList(_children, 0, true, renderer, flags, planar);
        if (visibleByCamera)
            draw(renderer, _modelViewTransform, flags);
        visitChildList(_children, i, false, renderer, flags, planar);
    } else if (visibleByCamera) {
        draw(renderer, _modelViewTransform, flags);
    }

    director->popModelView();
}

ssize_t Node::visitChildList(const Vector<Node*>& list, ssize_t index, bool belowZero, Renderer* renderer,
                             uint32_t flags, bool planar)
{
    // The walk goes on by index: a visited child may change the list.
    for (; index < list.size(); ++index) {
        Node* child = list.at(index);
        if (belowZero && !(child && child->_localZOrder < 0))
            break;
        if (index + kFrameStatePrefetchAhead < list.size())
            if (Node* ahead = list.at(index + kFrameStatePrefetchAhead))
                prefetchFrameState(ahead);
        if (child->_children.empty() && child->isPlainLeaf()) {
            child->visitAsPlainLeaf(renderer, _modelViewTransform, flags, planar);
            continue;
        }
        child->retain();
        child->visit(renderer, _modelViewTransform, flags);
        child->release();
    }
    return index;
}

void Node::visitAsPlainLeaf(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags,
                            bool parentPlanar)
{
    if (!_visible)
        return;
    uint32_t flags;
    // _planeShape covers the depth scale of 1 as well.
    if (parentPlanar && _transformDirty && !_usingNormalizedPosition && _planeShape && !_useAdditionalTransform) {
        // A moved plain 2-D node: its node-to-parent matrix is used once,
        // here, so it goes straight into the product and is not kept (the
        // cache stays marked stale and is rebuilt when asked for).
        flags = parentFlags | (_transformUpdated ? VISIT_TRANSFORM_DIRTY : 0) |
                (_contentSizeDirty ? VISIT_CONTENT_SIZE_DIRTY : 0);
        if (flags & (VISIT_TRANSFORM_DIRTY | VISIT_CONTENT_SIZE_DIRTY)) {
            const PlaneTransform p = planeTransform(false);
            MathUtil::multiplyPlanarAffine(parentTransform.m, p.a, p.b, p.c, p.d, p.tx, p.ty, _positionZ,
                                           _modelViewTransform.m);
        }
        _transformUpdated = false;
        _contentSizeDirty = false;
    } else {
        flags = processParentFlags(parentTransform, parentFlags);
    }
    if (isVisitableByVisitingCamera()) {
        if (_plainLeaf > 1)
            s_plainLeafDraws[_plainLeaf - 2](this, renderer, _modelViewTransform, flags);
        else
            draw(renderer, _modelViewTransform, flags);
    }
}

int8_t Node::askPlainLeaf() const
{
    if (!drawsAsPlainLeaf())
        return 0;
    const PlainLeafDraw draw = plainLeafDraw();
    if (!draw)
        return 1;
    // One slot per class's function, taken on first ask (the main thread
    // visits); when all are taken, the virtual draw serves.
    for (int i = 0; i < kPlainLeafDraws; ++i) {
        if (!s_plainLeafDraws[i])
            s_plainLeafDraws[i] = draw;
        if (s_plainLeafDraws[i] == draw)
            return static_cast<int8_t>(i + 2);
    }
    return 1;
}

uint32_t Node::processParentFlags(const Mat4& parentTransform, uint32_t parentFlags)
{
    if (_usingNormalizedPosition && _parent &&
        ((parentFlags & VISIT_CONTENT_SIZE_DIRTY) || _normalizedPositionDirty)) {
        const Size& s = _parent->getContentSize();
        const Vec2& normalized = getNormalizedPosition();
        _position.x = normalized.x * s.width;
        _position.y = normalized.y * s.height;
        markTransformDirty();
        _normalizedPositionDirty = false;
    }

    uint32_t flags = parentFlags;
    flags |= (_transformUpdated ? VISIT_TRANSFORM_DIRTY : 0);
    flags |= (_contentSizeDirty ? VISIT_CONTENT_SIZE_DIRTY : 0);

    if (flags & (VISIT_TRANSFORM_DIRTY | VISIT_CONTENT_SIZE_DIRTY)) {
        // Most nodes and their parents are plane transforms: their product
        // needs a quarter of the full one's arithmetic.
        const Mat4& local = getNodeToParentTransform();
        if (MathUtil::isPlanarAffine(local.m) && MathUtil::isPlanarAffine(parentTransform.m))
            MathUtil::multiplyPlanarAffine(parentTransform.m, local.m, _modelViewTransform.m);
        else
            Mat4::multiply(parentTransform, local, &_modelViewTransform);
    }

    _transformUpdated = false;
    _contentSizeDirty = false;
    return flags;
}

Mat4 Node::transform(const Mat4& parentTransform) const
{
    return parentTransform * getNodeToParentTransform();
}

Rect Node::getBoundingBox() const
{
    Rect rect(0, 0, _contentSize.width, _contentSize.height);
    return RectApplyAffineTransform(rect, getNodeToParentAffineTransform());
}

// ---- managers ----

void Node::setEventDispatcher(EventDispatcher* dispatcher)
{
    if (dispatcher == _eventDispatcher)
        return;
    _eventDispatcher->removeEventListenersForTarget(this);
    if (dispatcher)
        dispatcher->retain();
    _eventDispatcher->release();
    _eventDispatcher = dispatcher;
}

void Node::setActionManager(ActionManager* actionManager)
{
    if (actionManager == _actionManager)
        return;
    _actionManager->removeAllActionsFromTarget(this);
    if (actionManager)
        actionManager->retain();
    _actionManager->release();
    _actionManager = actionManager;
}

void Node::setScheduler(Scheduler* scheduler)
{
    if (scheduler == _scheduler)
        return;
    _scheduler->unscheduleAllForTarget(this);
    if (scheduler)
        scheduler->retain();
    _scheduler->release();
    _scheduler = scheduler;
}

void Node::resume()
{
    _scheduler->resumeTarget(this);
    _actionManager->resumeTarget(this);
    _eventDispatcher->resumeEventListenersForTarget(this);
}

void Node::pause()
{
    _scheduler->pauseTarget(this);
    _actionManager->pauseTarget(this);
    _eventDispatcher->pauseEventListenersForTarget(this);
}

void Node::update(float delta)
{
    if (!_extras)
        return;
    if (_extras->updateScriptHandler) {
        SchedulerScriptData data(_extras->updateScriptHandler, delta);
        ScriptEvent event(kScheduleEvent, &data);
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
            engine->sendEvent(&event);
    }
    if (_extras->componentContainer && !_extras->componentContainer->isEmpty())
        _extras->componentContainer->visit(delta);
}

void Node::updateTransform()
{
    for (Node* child : _children)
        child->updateTransform();
}

// ---- actions ----

Action* Node::runAction(Action* action)
{
    _actionManager->addAction(action, this, !_running);
    return action;
}

void Node::stopAllActions()
{
    _actionManager->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action)
{
    _actionManager->removeAction(action);
}

void Node::stopActionByTag(int tag)
{
    _actionManager->removeActionByTag(tag, this);
}

void Node::stopAllActionsByTag(int tag)
{
    _actionManager->removeAllActionsByTag(tag, this);
}

Action* Node::getActionByTag(int tag)
{
    return _actionManager->getActionByTag(tag, this);
}

ssize_t Node::getNumberOfRunningActions() const
{
    return _actionManager->getNumberOfRunningActionsInTarget(this);
}

// ---- scheduling ----

bool Node::isScheduled(const std::string& key) const
{
    return _scheduler->isScheduled(key, const_cast<Node*>(this));
}

void Node::scheduleUpdate()
{
    scheduleUpdateWithPriority(0);
}

void Node::scheduleUpdateWithPriority(int priority)
{
    _scheduler->scheduleUpdate(this, priority, !_running);
}

void Node::scheduleUpdateWithPriorityLua(int handler, int priority)
{
    unscheduleUpdate();
    if (handler || _extras)
        extras().updateScriptHandler = handler;
    _scheduler->scheduleUpdate(this, priority, !_running);
}

void Node::unscheduleUpdate()
{
    _scheduler->unscheduleUpdate(this);
    if (_extras && _extras->updateScriptHandler) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
            engine->removeScriptHandler(_extras->updateScriptHandler);
        _extras->updateScriptHandler = 0;
    }
}

void Node::schedule(SEL_SCHEDULE selector)
{
    schedule(selector, 0.0f, REPEAT_FOREVER, 0.0f);
}

void Node::schedule(SEL_SCHEDULE selector, float interval)
{
    schedule(selector, interval, REPEAT_FOREVER, 0.0f);
}

void Node::schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay)
{
    _scheduler->schedule(selector, this, interval, repeat, delay, !_running);
}

void Node::unschedule(SEL_SCHEDULE selector)
{
    if (selector == nullptr)
        return;
    _scheduler->unschedule(selector, this);
}

void Node::unscheduleAllCallbacks()
{
    _scheduler->unscheduleAllForTarget(this);
}

// ---- transforms ----

inline void Node::planarTransform(float* m, bool needsSkew) const
{
    const PlaneTransform p = planeTransform(needsSkew);
#if defined(__SSE2__)
    // Whole columns: the visit reads the matrix back in columns at once.
    _mm_storeu_ps(m, _mm_setr_ps(p.a, p.b, 0.0f, 0.0f));
    _mm_storeu_ps(m + 4, _mm_setr_ps(p.c, p.d, 0.0f, 0.0f));
    _mm_storeu_ps(m + 8, _mm_setr_ps(0.0f, 0.0f, _scaleZ, 0.0f));
    _mm_storeu_ps(m + 12, _mm_setr_ps(p.tx, p.ty, _positionZ, 1.0f));
#else
    const float columns[16] = {p.a, p.b, 0, 0, p.c, p.d, 0, 0, 0, 0, _scaleZ, 0, p.tx, p.ty, _positionZ, 1};
    std::memcpy(m, columns, sizeof(columns));
#endif
}

const Mat4& Node::getNodeToParentTransform() const
{
    if (!_transformDirty)
        return _transform;
    // Most nodes of a frame are done here; the rest out of line.
    if (!isPlain2D())
        return transformWithExtras();
    planarTransform(_transform.m, false);
    _transformDirty = false;
    return _transform;
}

const Mat4& Node::transformWithExtras() const
{
    const bool needsSkew = _skewX != 0.0f || _skewY != 0.0f;
    planarTransform(_transform.m, needsSkew);

    const bool rotates3D = _rotationX != 0.0f || _rotationY != 0.0f;
    const Vec2 anchorPoint(_anchorPointInPoints.x * _scaleX, _anchorPointInPoints.y * _scaleY);

    // The rotations about X and Y turn around the anchor point: move it to
    // the origin and back. Without them the pair cancels and is skipped,
    // which also keeps the translation free of the pair's rounding.
    if (!_ignoreAnchorPointForPosition && rotates3D)
        _transform.translate(anchorPoint.x, anchorPoint.y, 0);

    if (_rotationY != 0.0f) {
        Mat4 rotY;
        Mat4::createRotationY(_rotationY * kDegToRad, &rotY);
        _transform = _transform * rotY;
    }
    if (_rotationX != 0.0f) {
        Mat4 rotX;
        Mat4::createRotationX(_rotationX * kDegToRad, &rotX);
        _transform = _transform * rotX;
    }

    if (!_ignoreAnchorPointForPosition && rotates3D)
        _transform.translate(-anchorPoint.x, -anchorPoint.y, 0);

    if (needsSkew) {
        float skewMatArray[16] = {
            1, std::tan(_skewY * kDegToRad), 0, 0,
            std::tan(_skewX * kDegToRad), 1, 0, 0,
            0, 0, 1, 0,
            0, 0, 0, 1};
        Mat4 skewMatrix(skewMatArray);
        _transform = _transform * skewMatrix;

        if (!_anchorPointInPoints.equals(Vec2::ZERO)) {
            _transform.m[12] += _transform.m[0] * -_anchorPointInPoints.x + _transform.m[4] * -_anchorPointInPoints.y;
            _transform.m[13] += _transform.m[1] * -_anchorPointInPoints.x + _transform.m[5] * -_anchorPointInPoints.y;
        }
    }

    if (_useAdditionalTransform)
        _transform = _transform * _extras->additionalTransform;

    _transformDirty = false;
    return _transform;
}

AffineTransform Node::getNodeToParentAffineTransform() const
{
    AffineTransform ret;
    GLToCGAffine(getNodeToParentTransform().m, &ret);
    return ret;
}

void Node::setNodeToParentTransform(const Mat4& transform)
{
    _transform = transform;
    _transformDirty = false;
    _transformUpdated = true;
}

const Mat4& Node::getParentToNodeTransform() const
{
    if (_inverseDirty) {
        // Bring the forward matrix up to date first: inverting a stale one
        // would convert points with the node's old placement.
        extras().inverse = getNodeToParentTransform().getInversed();
        _inverseDirty = false;
    }
    // Made no later than the first call: the matrix is brought up to date
    // then, as _inverseDirty starts true.
    return _extras->inverse;
}

AffineTransform Node::getParentToNodeAffineTransform() const
{
    AffineTransform ret;
    GLToCGAffine(getParentToNodeTransform().m, &ret);
    return ret;
}

Mat4 Node::getNodeToWorldTransform() const
{
    Mat4 t = getNodeToParentTransform();
    for (const Node* p = _parent; p != nullptr; p = p->_parent)
        t = p->getNodeToParentTransform() * t;
    return t;
}

AffineTransform Node::getNodeToWorldAffineTransform() const
{
    AffineTransform t = getNodeToParentAffineTransform();
    for (const Node* p = _parent; p != nullptr; p = p->_parent)
        t = AffineTransformConcat(t, p->getNodeToParentAffineTransform());
    return t;
}

Mat4 Node::getWorldToNodeTransform() const
{
    return getNodeToWorldTransform().getInversed();
}

AffineTransform Node::getWorldToNodeAffineTransform() const
{
    return AffineTransformInvert(getNodeToWorldAffineTransform());
}

void Node::setAdditionalTransform(const Mat4* additionalTransform)
{
    if (additionalTransform == nullptr) {
        _useAdditionalTransform = false;
    } else {
        extras().additionalTransform = *additionalTransform;
        _useAdditionalTransform = true;
    }
    markTransformDirty();
}

void Node::setAdditionalTransform(const AffineTransform& additionalTransform)
{
    Mat4 tmp;
    CGAffineToGL(additionalTransform, tmp.m);
    setAdditionalTransform(&tmp);
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const
{
    Mat4 tmp = getWorldToNodeTransform();
    Vec3 vec3(worldPoint.x, worldPoint.y, 0);
    Vec3 ret;
    tmp.transformVector(vec3.x, vec3.y, vec3.z, 1.0f, &ret);
    return Vec2(ret.x, ret.y);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const
{
    Mat4 tmp = getNodeToWorldTransform();
    Vec3 ret;
    tmp.transformVector(nodePoint.x, nodePoint.y, 0.0f, 1.0f, &ret);
    return Vec2(ret.x, ret.y);
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const
{
    Vec2 nodePoint = convertToNodeSpace(worldPoint);
    return Vec2(nodePoint.x - _anchorPointInPoints.x, nodePoint.y - _anchorPointInPoints.y);
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const
{
    return convertToWorldSpace(Vec2(nodePoint.x + _anchorPointInPoints.x, nodePoint.y + _anchorPointInPoints.y));
}

Vec2 Node::convertTouchToNodeSpace(Touch* touch) const
{
    if (touch == nullptr) {
        log("convertTouchToNodeSpace: null touch");
        return Vec2::ZERO;
    }
    return convertToNodeSpace(touch->getLocation());
}

Vec2 Node::convertTouchToNodeSpaceAR(Touch* touch) const
{
    if (touch == nullptr) {
        log("convertTouchToNodeSpaceAR: null touch");
        return Vec2::ZERO;
    }
    return convertToNodeSpaceAR(touch->getLocation());
}

// ---- components ----

bool Node::addComponent(Component* component)
{
    Extras& x = extras();
    if (!x.componentContainer)
        x.componentContainer = new ComponentContainer(this);
    return x.componentContainer->add(component);
}

Component* Node::getComponent(const std::string& name) const
{
    return _extras && _extras->componentContainer ? _extras->componentContainer->get(name) : nullptr;
}

bool Node::removeComponent(const std::string& name)
{
    return _extras && _extras->componentContainer ? _extras->componentContainer->remove(name) : false;
}

bool Node::removeComponent(Component* component)
{
    return _extras && _extras->componentContainer ? _extras->componentContainer->remove(component) : false;
}

void Node::removeAllComponents()
{
    if (_extras && _extras->componentContainer)
        _extras->componentContainer->removeAll();
}

// ---- opacity and colour ----

void Node::setOpacity(uint8_t opacity)
{
    _displayedOpacity = _realOpacity = opacity;
    updateCascadeOpacity();
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity)
{
    _displayedOpacity = uint8_t(_realOpacity * parentOpacity / 255.0);
    updateColor();
    if (_cascadeOpacityEnabled)
        passDisplayedOpacity(_children, _displayedOpacity);
}

void Node::passDisplayedOpacity(const Vector<Node*>& list, uint8_t opacity)
{
    for (Node* child : list)
        child->updateDisplayedOpacity(opacity);
}

void Node::setCascadeOpacityEnabled(bool enabled)
{
    if (_cascadeOpacityEnabled == enabled)
        return;
    _cascadeOpacityEnabled = enabled;
    if (enabled)
        updateCascadeOpacity();
    else
        disableCascadeOpacity();
}

void Node::updateCascadeOpacity()
{
    uint8_t parentOpacity = 255;
    if (_parent != nullptr && _parent->isCascadeOpacityEnabled())
        parentOpacity = _parent->getDisplayedOpacity();
    updateDisplayedOpacity(parentOpacity);
}

void Node::disableCascadeOpacity()
{
    _displayedOpacity = _realOpacity;
    passDisplayedOpacity(_children, 255);
}

void Node::setColor(const Color3B& color)
{
    _displayedColor = _realColor = color;
    updateCascadeColor();
}

void Node::updateDisplayedColor(const Color3B& parentColor)
{
    _displayedColor.r = uint8_t(_realColor.r * parentColor.r / 255.0);
    _displayedColor.g = uint8_t(_realColor.g * parentColor.g / 255.0);
    _displayedColor.b = uint8_t(_realColor.b * parentColor.b / 255.0);
    updateColor();
    if (_cascadeColorEnabled)
        passDisplayedColor(_children, _displayedColor);
}

void Node::passDisplayedColor(const Vector<Node*>& list, const Color3B& color)
{
    for (Node* child : list)
        child->updateDisplayedColor(color);
}

void Node::setCascadeColorEnabled(bool enabled)
{
    if (_cascadeColorEnabled == enabled)
        return;
    _cascadeColorEnabled = enabled;
    if (enabled)
        updateCascadeColor();
    else
        disableCascadeColor();
}

void Node::updateCascadeColor()
{
    Color3B parentColor = Color3B::WHITE;
    if (_parent && _parent->isCascadeColorEnabled())
        parentColor = _parent->getDisplayedColor();
    updateDisplayedColor(parentColor);
}

void Node::disableCascadeColor()
{
    passDisplayedColor(_children, Color3B::WHITE);
}

void Node::setCameraMask(unsigned short mask, bool applyChildren)
{
    _cameraMask = mask;
    if (applyChildren) {
        for (Node* child : _children)
            child->setCameraMask(mask, applyChildren);
    }
}

// ---- program state ----

void Node::setGLProgramState(GLProgramState* glProgramState)
{
    if (glProgramState == _glProgramState)
        return;
    if (glProgramState)
        glProgramState->retain();
    if (_glProgramState)
        _glProgramState->release();
    _glProgramState = glProgramState;
}

void Node::setGLProgram(GLProgram* glProgram)
{
    if (_glProgramState && _glProgramState->getGLProgram() == glProgram)
        return;
    if (_glProgramState) {
        _glProgramState->release();
        _glProgramState = nullptr;
    }
    // A null program leaves the node without a state.
    _glProgramState = glProgram ? GLProgramState::getOrCreateWithGLProgram(glProgram) : nullptr;
    if (_glProgramState)
        _glProgramState->retain();
}

GLProgram* Node::getGLProgram() const
{
    return _glProgramState ? _glProgramState->getGLProgram() : nullptr;
}

// ---- physics ----
//
// PhysicsBody and PhysicsWorld are only declared here: the body-side steps go
// through the hooks that the physics library installs.

void Node::setPhysicsBody(PhysicsBody* body)
{
    if (body == getPhysicsBody())
        return;
    const PhysicsHooks* hooks = getPhysicsHooks();
    if (hooks == nullptr) {
        if (body != nullptr)
            log("Node: physics is not registered; the body is not attached");
        return;
    }
    if (body != nullptr) {
        // The body leaves the node that held it before and becomes ours.
        hooks->attachBody(body, this);
        if (!_anchorPoint.equals(Vec2(0.5f, 0.5f)))
            setAnchorPoint(Vec2(0.5f, 0.5f));
    }
    // A body is attached or one is detached: the extras exist from here on.
    Extras& x = extras();
    PhysicsWorld* oldWorld = nullptr;
    if (x.physicsBody != nullptr)
        oldWorld = hooks->detachBody(x.physicsBody);
    // Counted from what the node holds now: a handler run by the detach may
    // have let go of the old body already, and counted that.
    if (body != nullptr && x.physicsBody == nullptr)
        ++s_physicsBodyNodeCount;
    else if (body == nullptr && x.physicsBody != nullptr)
        --s_physicsBodyNodeCount;
    x.physicsBody = body;
    x.physicsScaleStartX = _scaleX;
    x.physicsScaleStartY = _scaleY;

    if (body != nullptr) {
        Scene* physicsScene = nullptr;
        for (Node* n = _parent; n != nullptr; n = n->_parent) {
            auto* scene = dynamic_cast<Scene*>(n);
            if (scene && scene->getPhysicsWorld()) {
                physicsScene = scene;
                break;
            }
        }
        // The new body joins the world of the scene above, or else the world
        // the old body was in.
        if (physicsScene != nullptr)
            hooks->addBody(physicsScene->getPhysicsWorld(), body);
        else if (oldWorld != nullptr)
            hooks->addBody(oldWorld, body);
        updatePhysicsBodyScale(physicsScene);
        updatePhysicsBodyPosition(physicsScene);
        updatePhysicsBodyRotation(physicsScene);
    }
}

void Node::removeFromPhysicsWorld()
{
    if (PhysicsBody* body = getPhysicsBody()) {
        if (const PhysicsHooks* hooks = getPhysicsHooks())
            hooks->removeBodyFromWorld(body);
    }
    // A removal ends contacts, whose handlers may remove and release a child:
    // the copy holds them, and one that left meanwhile is skipped. Not a
    // stamped walk: this runs inside life-cycle walks over the same children
    // (a node removed from inside its own exit walk), whose stamps it must
    // leave as they are.
    const Vector<Node*> children = _children;
    for (Node* child : children)
        if (child->_parent == this)
            child->removeFromPhysicsWorld();
}

void Node::updatePhysicsBodyPosition(Scene* scene)
{
    if (PhysicsBody* body = getPhysicsBody()) {
        // The position in the space of a physics scene: the position itself
        // when the parent is the scene (or there is no physics scene), else
        // through world space.
        Vec2 position = _position;
        if (scene != nullptr && scene->getPhysicsWorld() != nullptr && _parent != nullptr && _parent != scene)
            position = scene->convertToNodeSpace(_parent->convertToWorldSpace(_position));
        if (const PhysicsHooks* hooks = getPhysicsHooks())
            hooks->setBodyPosition(body, position);
    }
    for (Node* child : _children)
        child->updatePhysicsBodyPosition(scene);
}

void Node::updatePhysicsBodyRotation(Scene* scene)
{
    if (PhysicsBody* body = getPhysicsBody()) {
        // Rotation-skew X plus, inside a physics scene, the rotation of every
        // ancestor below it.
        float rotation = _rotationZ_X;
        if (scene != nullptr && scene->getPhysicsWorld() != nullptr) {
            for (Node* n = _parent; n != nullptr && n != scene; n = n->_parent)
                rotation += n->getRotation();
        }
        if (const PhysicsHooks* hooks = getPhysicsHooks())
            hooks->setBodyRotation(body, rotation);
    }
    // A turned parent moves its children's bodies as well.
    for (Node* child : _children) {
        child->updatePhysicsBodyRotation(scene);
        child->updatePhysicsBodyPosition(scene);
    }
}

void Node::updatePhysicsBodyScale(Scene* scene)
{
    if (PhysicsBody* body = getPhysicsBody()) {
        // The scale relative to the start scale, times the scale of every
        // ancestor below a physics scene. A start scale of 0 would divide by
        // zero, so the scale itself is used then.
        float scaleX = _extras->physicsScaleStartX != 0.0f ? _scaleX / _extras->physicsScaleStartX : _scaleX;
        float scaleY = _extras->physicsScaleStartY != 0.0f ? _scaleY / _extras->physicsScaleStartY : _scaleY;
        if (scene != nullptr && scene->getPhysicsWorld() != nullptr) {
            for (Node* n = _parent; n != nullptr && n != scene; n = n->_parent) {
                scaleX *= n->getScaleX();
                scaleY *= n->getScaleY();
            }
        }
        if (const PhysicsHooks* hooks = getPhysicsHooks())
            hooks->setBodyScale(body, scaleX, scaleY);
    }
    for (Node* child : _children)
        child->updatePhysicsBodyScale(scene);
}

} // namespace cc
