#pragma once
// The scene-graph element: a tree of reference-counted nodes, each with a
// local transform, z-orders, a tag and a name, colour with optional cascade,
// and the scheduler, action manager and event dispatcher its behaviour runs
// through.

#include "base/Ref.h"
#include "base/Scheduler.h"
#include "base/Types.h"
#include "base/Vector.h"
#include "math/AffineTransform.h"
#include "math/Geometry.h"
#include "math/Mat4.h"
#include "math/Vec2.h"
#include "math/Vec3.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>

namespace cc {

class Action;
class ActionManager;
class Component;
class ComponentContainer;
class EventDispatcher;
class GLProgram;
class GLProgramState;
class NodeNameMatcher;
class PhysicsBody;
class Renderer;
class Scene;
class Scheduler;
class Touch;

// Flags passed down the tree by `visit` and handed to every `draw`.
enum {
    VISIT_TRANSFORM_DIRTY = 1 << 0,
    VISIT_CONTENT_SIZE_DIRTY = 1 << 1,
};

class Node : public Ref {
public:
    static const int INVALID_TAG = -1;

    static Node* create();

    // Nodes live in the node pool's evenly spaced slots (2d/NodePool.h).
    static void* operator new(size_t size);
    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* p, size_t size);
    static void operator delete(void* p, const std::nothrow_t&) noexcept;

    virtual std::string getDescription() const;

    // Ordering
    virtual void setLocalZOrder(int localZOrder);
    virtual void setZOrder(int localZOrder) { setLocalZOrder(localZOrder); }
    // Stores the value and nothing else (used by parents that sort themselves).
    virtual void _setLocalZOrder(int z) { _localZOrder = z; }
    virtual int getLocalZOrder() const { return _localZOrder; }
    virtual int getZOrder() const { return getLocalZOrder(); }
    virtual void setGlobalZOrder(float globalZOrder);
    virtual float getGlobalZOrder() const { return _globalZOrder; }

    // Scale
    virtual void setScaleX(float scaleX);
    virtual float getScaleX() const { return _scaleX; }
    virtual void setScaleY(float scaleY);
    virtual float getScaleY() const { return _scaleY; }
    virtual void setScaleZ(float scaleZ);
    virtual float getScaleZ() const { return _scaleZ; }
    virtual void setScale(float scale);
    virtual float getScale() const { return _scaleX; }
    virtual void setScale(float scaleX, float scaleY);

    // Position
    virtual void setPosition(const Vec2& position) { setPosition(position.x, position.y); }
    virtual void setNormalizedPosition(const Vec2& position);
    virtual const Vec2& getPosition() const { return _position; }
    virtual const Vec2& getNormalizedPosition() const { return _extras ? _extras->normalizedPosition : Vec2::ZERO; }
    // Inline: a game moves nodes every frame.
    virtual void setPosition(float x, float y)
    {
        if (_position.x == x && _position.y == y)
            return;
        _position.set(x, y);
        markTransformDirty();
        _usingNormalizedPosition = false;
        // A body that is writing its simulated position back into this node
        // is not moved again (the physics integration tests its write-back
        // flag there); the descendants' bodies follow in any case. Without
        // any body in the process there is nothing to move.
        if (s_physicsBodyNodeCount > 0)
            updatePhysicsBodyPosition(getScene());
    }
    virtual void getPosition(float* x, float* y) const;
    virtual void setPositionX(float x) { setPosition(x, _position.y); }
    virtual float getPositionX() const { return _position.x; }
    virtual void setPositionY(float y) { setPosition(_position.x, y); }
    virtual float getPositionY() const { return _position.y; }
    virtual void setPosition3D(const Vec3& position);
    virtual Vec3 getPosition3D() const { return Vec3(_position.x, _position.y, _positionZ); }
    virtual void setPositionZ(float positionZ);
    virtual void setVertexZ(float vertexZ) { setPositionZ(vertexZ); }
    virtual float getPositionZ() const { return _positionZ; }
    virtual float getVertexZ() const { return getPositionZ(); }

    // Skew
    virtual void setSkewX(float skewX);
    virtual float getSkewX() const { return _skewX; }
    virtual void setSkewY(float skewY);
    virtual float getSkewY() const { return _skewY; }

    // Anchor and size
    virtual void setAnchorPoint(const Vec2& anchorPoint);
    virtual const Vec2& getAnchorPoint() const { return _anchorPoint; }
    virtual const Vec2& getAnchorPointInPoints() const { return _anchorPointInPoints; }
    virtual void setContentSize(const Size& contentSize);
    virtual const Size& getContentSize() const { return _contentSize; }

    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return _visible; }

    // Rotation (degrees, clockwise)
    virtual void setRotation(float rotation);
    virtual float getRotation() const { return _rotationZ_X; }
    virtual void setRotation3D(const Vec3& rotation);
    virtual Vec3 getRotation3D() const { return Vec3(_rotationX, _rotationY, _rotationZ_X); }
    virtual void setRotationSkewX(float rotationX);
    virtual void setRotationX(float rotationX) { setRotationSkewX(rotationX); }
    virtual float getRotationSkewX() const { return _rotationZ_X; }
    virtual float getRotationX() const { return getRotationSkewX(); }
    virtual void setRotationSkewY(float rotationY);
    virtual void setRotationY(float rotationY) { setRotationSkewY(rotationY); }
    virtual float getRotationSkewY() const { return _rotationZ_Y; }
    virtual float getRotationY() const { return getRotationSkewY(); }

    virtual void ignoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }

    // Children
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    virtual Node* getChildByTag(int tag) const;
    virtual Node* getChildByName(const std::string& name) const;
    // Path search over child names; see the .cpp for the path forms. The
    // callback returns true to stop. A pattern that is not a valid regular
    // expression ends the search with false and a log line.
    virtual void enumerateChildren(const std::string& name, std::function<bool(Node*)> callback) const;
    virtual Vector<Node*>& getChildren() { return _children; }
    virtual const Vector<Node*>& getChildren() const { return _children; }
    virtual ssize_t getChildrenCount() const { return _children.size(); }
    virtual void setParent(Node* parent);
    virtual Node* getParent() { return _parent; }
    virtual const Node* getParent() const { return _parent; }

    virtual void removeFromParent() { removeFromParentAndCleanup(true); }
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    virtual void reorderChild(Node* child, int localZOrder);
    virtual void sortAllChildren();

    // Identity and attachments
    virtual int getTag() const { return _tag; }
    virtual void setTag(int tag) { _tag = tag; }
    virtual std::string getName() const { return _extras ? _extras->name : std::string(); }
    virtual void setName(const std::string& name);
    virtual void* getUserData() { return _extras ? _extras->userData : nullptr; }
    virtual const void* getUserData() const { return _extras ? _extras->userData : nullptr; }
    virtual void setUserData(void* userData);
    virtual Ref* getUserObject() { return _extras ? _extras->userObject : nullptr; }
    virtual const Ref* getUserObject() const { return _extras ? _extras->userObject : nullptr; }
    virtual void setUserObject(Ref* userObject);

    // Program state used by drawing nodes: the state is retained; the program
    // form takes the program's shared state.
    virtual void setGLProgramState(GLProgramState* glProgramState);
    virtual void setGLProgram(GLProgram* glProgram);
    // True from the end of its enter walk (its children have entered, its
    // "enter" is being sent) to the start of its exit walk.
    virtual bool isRunning() const { return _running; }
    // Whether the node had onEnterTransitionDidFinish since it last entered.
    bool isTransitionFinished() const { return _life == Life::Finished || _life == Life::FinishedLeaving; }

    // Where a node stands in its life cycle; each step is allowed from some
    // states only. takeStep skips one that is not (overrides and event too),
    // the base steps skip themselves when called directly (a direct cleanup
    // of a running node only stops what its subtree runs). So a node's
    // script events read enter, [enterTransitionFinish], [exitTransitionStart],
    // exit, [cleanup], and after a cleanup nothing but a new enter.
    enum class Life : uint8_t {
        Detached,         // out of any running scene; may enter or be cleaned up
        Clean,            // cleaned up since it last left: may only enter
        Entering,         // its children are entering; its "enter" is not sent yet
        EnteringClean,    // the same, coming from Clean
        Running,          // "enter" sent
        Finished,         // and "enterTransitionFinish"
        Leaving,          // "exitTransitionStart" sent, without a finish before
        FinishedLeaving,  // "enterTransitionFinish", then "exitTransitionStart"
        Exiting,          // its children are exiting; its "exit" is owed
        Withdrawing,      // taken out while entering: its children exit, it sends nothing
        WithdrawingClean, // the same, coming from EnteringClean
        Cleaning,         // inside its cleanup
    };
    enum class LifeStep : uint8_t { Enter, EnterTransitionDidFinish, ExitTransitionDidStart, Exit, Cleanup };
    Life getLife() const { return _life; }
    bool allowsStep(LifeStep step) const;
    // Takes the step through its virtual (onEnter, ..., cleanup) when the
    // node's state allows it; returns whether it did. After an exit, runs
    // the cleanup that a removal made meanwhile left owed. A cleanup asked
    // of a node that is exiting is owed until its exit ends.
    bool takeStep(LifeStep step);

    // Life cycle
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    virtual void cleanup();

    // Frame walk: children of negative z, this node's draw, then the rest.
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    virtual void draw();
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    virtual void visit();

    virtual Scene* getScene() const;
    virtual Rect getBoundingBox() const;
    virtual Rect boundingBox() const { return getBoundingBox(); }

    // Managers
    virtual void setEventDispatcher(EventDispatcher* dispatcher);
    virtual EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    virtual void setActionManager(ActionManager* actionManager);
    virtual ActionManager* getActionManager() { return _actionManager; }
    virtual const ActionManager* getActionManager() const { return _actionManager; }
    virtual void setScheduler(Scheduler* scheduler);
    virtual Scheduler* getScheduler() { return _scheduler; }
    virtual const Scheduler* getScheduler() const { return _scheduler; }

    virtual void resume();
    virtual void pause();
    virtual void update(float delta);
    virtual void updateTransform();

    // Transforms
    virtual const Mat4& getNodeToParentTransform() const;
    virtual AffineTransform getNodeToParentAffineTransform() const;
    virtual void setNodeToParentTransform(const Mat4& transform);
    virtual AffineTransform nodeToParentTransform() const { return getNodeToParentAffineTransform(); }
    virtual const Mat4& getParentToNodeTransform() const;
    virtual AffineTransform getParentToNodeAffineTransform() const;
    virtual AffineTransform parentToNodeTransform() const { return getParentToNodeAffineTransform(); }
    virtual Mat4 getNodeToWorldTransform() const;
    virtual AffineTransform getNodeToWorldAffineTransform() const;
    virtual AffineTransform nodeToWorldTransform() const { return getNodeToWorldAffineTransform(); }
    virtual Mat4 getWorldToNodeTransform() const;
    virtual AffineTransform getWorldToNodeAffineTransform() const;
    virtual AffineTransform worldToNodeTransform() const { return getWorldToNodeAffineTransform(); }

    // Components
    virtual bool addComponent(Component* component);
    virtual bool removeComponent(const std::string& name);
    virtual bool removeComponent(Component* component);
    virtual void removeAllComponents();

    // Opacity and colour
    virtual uint8_t getOpacity() const { return _realOpacity; }
    virtual uint8_t getDisplayedOpacity() const { return _displayedOpacity; }
    virtual void setOpacity(uint8_t opacity);
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual bool isCascadeOpacityEnabled() const { return _cascadeOpacityEnabled; }
    virtual void setCascadeOpacityEnabled(bool enabled);
    virtual const Color3B& getColor() const { return _realColor; }
    virtual const Color3B& getDisplayedColor() const { return _displayedColor; }
    virtual void setColor(const Color3B& color);
    virtual void updateDisplayedColor(const Color3B& parentColor);
    virtual bool isCascadeColorEnabled() const { return _cascadeColorEnabled; }
    virtual void setCascadeColorEnabled(bool enabled);
    virtual void setOpacityModifyRGB(bool) {}
    virtual bool isOpacityModifyRGB() const { return false; }

    virtual bool init();
    virtual void updateCascadeOpacity();
    virtual void disableCascadeOpacity();
    virtual void updateCascadeColor();
    virtual void disableCascadeColor();
    virtual void updateColor() {}

    // Push the node's position, rotation or scale into its physics body (in
    // the space of `scene` when it has a physics world), then recurse.
    virtual void updatePhysicsBodyPosition(Scene* scene);
    virtual void updatePhysicsBodyRotation(Scene* scene);
    virtual void updatePhysicsBodyScale(Scene* scene);

    // ---- non-virtual operations ----
    int getOrderOfArrival() const { return _orderOfArrival; }
    void setOrderOfArrival(int orderOfArrival) { _orderOfArrival = orderOfArrival; }

    void setOnEnterCallback(const std::function<void()>& callback) { setCallback(&Extras::onEnter, callback); }
    void setOnExitCallback(const std::function<void()>& callback) { setCallback(&Extras::onExit, callback); }
    void setonEnterTransitionDidFinishCallback(const std::function<void()>& callback)
    {
        setCallback(&Extras::onEnterTransitionDidFinish, callback);
    }
    void setonExitTransitionDidStartCallback(const std::function<void()>& callback)
    {
        setCallback(&Extras::onExitTransitionDidStart, callback);
    }

    // Camera mask: this node draws in a camera's pass when flag AND mask != 0.
    void setCameraMask(unsigned short mask, bool applyChildren = true);
    unsigned short getCameraMask() const { return _cameraMask; }
    bool isVisitableByVisitingCamera() const;

    GLProgramState* getGLProgramState() const { return _glProgramState; }
    // The program of the program state; null without a state.
    GLProgram* getGLProgram() const;

    // Actions (this node is the target)
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    Action* getActionByTag(int tag);
    ssize_t getNumberOfRunningActions() const;

    // Scheduling (this node is the target)
    bool isScheduled(const std::string& key) const;
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void scheduleUpdateWithPriorityLua(int handler, int priority);
    void unscheduleUpdate();
    void schedule(SEL_SCHEDULE selector);
    void schedule(SEL_SCHEDULE selector, float interval);
    void schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay);
    void unschedule(SEL_SCHEDULE selector);
    void unscheduleAllCallbacks();
    int getUpdateScriptHandler() const { return _extras ? _extras->updateScriptHandler : 0; }
    int getScriptType() const { return _scriptType; }

    Component* getComponent(const std::string& name) const;

    // Physics: the attached body (retained), or null. Attaching a body moves
    // the anchor to the centre and adds the body to the world of the nearest
    // physics scene above the node; null detaches the current body.
    PhysicsBody* getPhysicsBody() const { return _extras ? _extras->physicsBody : nullptr; }
    void setPhysicsBody(PhysicsBody* body);
    // Takes the bodies of this node and of all its descendants out of their
    // worlds (depth first).
    void removeFromPhysicsWorld();

    // Coordinate conversion (points)
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    Vec2 convertTouchToNodeSpace(Touch* touch) const;
    Vec2 convertTouchToNodeSpaceAR(Touch* touch) const;

    void setAdditionalTransform(const Mat4* additionalTransform);
    void setAdditionalTransform(const AffineTransform& additionalTransform);

    // The model-view step of the visit: brings the model-view matrix up to
    // date and returns the flags for the children.
    uint32_t processParentFlags(const Mat4& parentTransform, uint32_t parentFlags);
    const Mat4& getModelViewTransform() const { return _modelViewTransform; }
    bool isTransformUpdated() const { return _transformUpdated; }

    // Public so that create helpers and bindings can construct nodes; use
    // create() to follow the autorelease convention.
    Node();
    ~Node() override;

protected:

    // False, with a log line naming the operation, for a null child, a child
    // that already has a parent, and this node or one of its ancestors.
    bool checkNewChild(const Node* child, const char* operation) const;
    void addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag);

    // Child-list steps shared by the children and the lists a subclass keeps
    // beside them (a protected node's protected children). `listDirty` is
    // the list's mark that it must be sorted before the next visit.
    //
    // Adding a checked child whose z-order and tag or name are set: the list
    // takes it and is marked for sorting, the child takes this node as its
    // parent and the next arrival stamp. The caller then brings its bodies
    // into a physics world, as its list requires, and calls enterAddedChild:
    // the child enters when this node runs, and the cascade reaches it.
    // Both inline, below the class: adding stays one call.
    void appendChild(Vector<Node*>& list, bool& listDirty, Node* child);
    void enterAddedChild(Node* child);
    // Marks the list for sorting and gives the child the next arrival stamp:
    // among children of equal z-order it now sorts last. The caller sets the
    // new z-order.
    static void stampReorderedChild(bool& listDirty, Node* child);
    // Sorts the list by local z-order, then arrival, when it is marked.
    static void sortChildList(Vector<Node*>& list, bool& listDirty);
    static Node* findChildByTag(const Vector<Node*>& list, int tag);
    // Taking a child out: a running child exits, the bodies of its
    // subtree leave their worlds (a walk worth making only while some node
    // carries a body), the child is cleaned up on request and loses its
    // parent. detachChild does all but touching the list.
    // Returns false when the child's handlers took it elsewhere (or back)
    // meanwhile: it is left where they put it.
    bool detachChild(Node* child, bool cleanup);
    // Does nothing when the child is not in the list. The child is kept
    // alive and found again after its callbacks, which may rearrange the
    // list.
    void removeChildFromList(Vector<Node*>& list, Node* child, bool cleanup);
    // Works on a snapshot: callbacks of exiting children may touch the list.
    void removeAllFromList(Vector<Node*>& list, bool cleanup);
    // Calls a life-cycle step (enter, exit, the transition steps, cleanup,
    // the physics removal) on each child of the list. A step runs scripts
    // that may remove or add children: the walk goes on over the children
    // still there when their turn comes, none twice and none skipped. It
    // visits the children the list had when it began, except the enter
    // walk, which also enters the children added during it (a parent that
    // is entering does not enter them in addChild). Each child takes the
    // step only when its state allows it (takeStep). A life-cycle walk ends
    // when a handler moved this node on (see _lifeSteps).
    void forEachChild(const Vector<Node*>& list, void (Node::*step)());
    void setLife(Life life);
    // The cleanup a removal left owed, once the exit has ended.
    void settleCleanup();
    static void passDisplayedOpacity(const Vector<Node*>& list, uint8_t opacity);
    static void passDisplayedColor(const Vector<Node*>& list, const Color3B& color);
    // The children's part of the visit, with this node's model-view as their
    // parent transform (`planar`: it is a plane transform). Visits the list
    // from `index` on; with `belowZero`, only the children of negative local
    // z-order (the head of the sorted list, drawn before this node) and stops
    // at the first other. Returns where it stopped. Each child is held for
    // the length of its visit (it may remove itself or a sibling); a plain
    // leaf is visited without holding it or pushing its matrix.
    ssize_t visitChildList(const Vector<Node*>& list, ssize_t index, bool belowZero, Renderer* renderer,
                           uint32_t flags, bool planar);
    // The path is enumerateChildren's name, compiled: count patterns, one
    // per level.
    bool enumerateLevel(const NodeNameMatcher* path, size_t count, const std::function<bool(Node*)>& callback) const;
    bool enumerateRecursive(const Node* node, const NodeNameMatcher* path, size_t count,
                            const std::function<bool(Node*)>& callback) const;
    void markTransformDirty() { _transformDirty = _inverseDirty = _transformUpdated = true; }
    void updateAnchorInPoints();
    Mat4 transform(const Mat4& parentTransform) const;
    // True when this node's exact class visits as Node::visit does, keeps
    // Node's node-to-parent transform, and draws without reading the
    // director's matrix stack or running outside code.
    // A parent then visits it, while it has no children, without holding it
    // or pushing its matrix (most of a frame's nodes are such sprites).
    // Asked once per node; a subclass answers for its own class only.
    virtual bool drawsAsPlainLeaf() const { return false; }
    // A plain leaf class's draw as a plain function, which the visit calls
    // instead of the virtual draw: the virtual call reads the object's
    // table pointer, on a cache line that the visit needs for nothing else.
    // Null: the virtual draw is called.
    using PlainLeafDraw = void (*)(Node* node, Renderer* renderer, const Mat4& transform, uint32_t flags);
    virtual PlainLeafDraw plainLeafDraw() const { return nullptr; }
    bool isPlainLeaf()
    {
        if (_plainLeaf < 0)
            _plainLeaf = askPlainLeaf();
        return _plainLeaf > 0;
    }
    // What _plainLeaf holds: 0, not a plain leaf; 1, one drawn by draw; from
    // 2 on, one drawn by s_plainLeafDraws[_plainLeaf - 2].
    int8_t askPlainLeaf() const;
    static constexpr int kPlainLeafDraws = 8;
    static PlainLeafDraw s_plainLeafDraws[kPlainLeafDraws];
    // Node::visit of a plain leaf, less what such a node does not need;
    // parentPlanar tells that parentTransform is a plane transform.
    void visitAsPlainLeaf(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags, bool parentPlanar);
    // No turn about x or y, no skew, no extra matrix: the node-to-parent
    // matrix is planarTransform's.
    bool isPlain2D() const
    {
        return _rotationX == 0.0f && _rotationY == 0.0f && _skewX == 0.0f && _skewY == 0.0f &&
               !_useAdditionalTransform;
    }
    // The same for the per-frame passes, which read the fields it tests
    // only when _planeShape is false (a depth scale other than 1).
    bool isPlain2DByShape() const { return _planeShape ? !_useAdditionalTransform : isPlain2D(); }
    void updatePlaneShape()
    {
        _planeShape = _rotationX == 0.0f && _rotationY == 0.0f && _skewX == 0.0f && _skewY == 0.0f && _scaleZ == 1.0f;
    }
    // The rotation, scale and move part of the node-to-parent matrix: its
    // columns (a, b) and (c, d) and the move (tx, ty); the anchor's move is
    // left to the skew when there is one. planarTransform writes it as a
    // whole matrix (all 16 entries).
    struct PlaneTransform {
        float a, b, c, d, tx, ty;
    };
    PlaneTransform planeTransform(bool needsSkew) const; // inline, below the class
    void planarTransform(float* m, bool needsSkew) const;
    // getNodeToParentTransform with a turn about x or y, a skew or an extra
    // matrix.
    const Mat4& transformWithExtras() const;
    // Asks the cache for the lines that a plain sprite's visit and draw read
    // of a node about to be visited, so that a walk over many children
    // overlaps their memory latency: the node's first line, its model-view
    // matrix (written) and its last line, and the two draw lines of a sprite
    // that follow (checked in Sprite.cpp). The node-to-parent matrix and
    // the line after it are not read when a moved plain sprite is visited.
    static void prefetchFrameState(const Node* node)
    {
#if defined(__GNUC__)
        const char* p = reinterpret_cast<const char*>(node);
        __builtin_prefetch(p);
        __builtin_prefetch(&node->_modelViewTransform, 1);
        for (int offset = kLastLine; offset < kLastLine + 3 * 64; offset += 64)
            __builtin_prefetch(p + offset);
#else
        (void)node;
#endif
    }
    // The node's last line (checked in the constructor).
    static constexpr int kLastLine = 5 * 64;
    static constexpr ssize_t kFrameStatePrefetchAhead = 4;
    // Sends a node script event when this node belongs to the Lua engine.
    void sendNodeScriptEvent(int action);
    // The physics scale update that the scale setters run.
    void physicsScaleChanged();

    // What few nodes use, kept apart so that every node stays small: made
    // on the first write of a value other than the default (see extras()),
    // freed with the node. While it is absent the getters answer the
    // defaults.
    struct Extras {
        Vec2 normalizedPosition;
        // The parent-to-node matrix cache and the extra matrix applied after
        // the node's own (identity until set).
        Mat4 inverse;
        Mat4 additionalTransform;
        std::string name;
        void* userData = nullptr;
        Ref* userObject = nullptr; // retained
        ComponentContainer* componentContainer = nullptr;
        PhysicsBody* physicsBody = nullptr;
        float physicsScaleStartX = 1.0f;
        float physicsScaleStartY = 1.0f;
        int updateScriptHandler = 0;
        std::function<void()> onEnter;
        std::function<void()> onExit;
        std::function<void()> onEnterTransitionDidFinish;
        std::function<void()> onExitTransitionDidStart;
        // The exit callback is running: an exit it causes does not run it again.
        bool exitCallbackRunning = false;
    };
    // The node's extras, made on first use.
    Extras& extras() const
    {
        if (!_extras)
            _extras.reset(new Extras);
        return *_extras;
    }
    // Runs a life-cycle callback from a copy: it may replace itself.
    void runCallback(std::function<void()> Extras::*slot)
    {
        if (_extras && (*_extras).*slot) {
            std::function<void()> callback = (*_extras).*slot;
            callback();
        }
    }
    void setCallback(std::function<void()> Extras::*slot, const std::function<void()>& callback)
    {
        if (callback || _extras)
            extras().*slot = callback;
    }
    // The name as stored, without a copy (the empty name while there are no
    // extras).
    const std::string& storedName() const;

    // The rest of the node's first line, next to the table pointer that a
    // move's virtual call reads: what a plain leaf's visit and a sprite's
    // draw read besides the move line (the anchor's move, the size for the
    // visibility test, the material's program state and order, the camera
    // mask).
    GLProgramState* _glProgramState = nullptr;
    Vec2 _anchorPointInPoints;
    Size _contentSize;
    float _globalZOrder = 0.0f;
    unsigned short _cameraMask = 1;
    bool _contentSizeDirty = true;

    // The second line: managers, identity and colour.
    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    // Freed after the children are let go, as its members were when they
    // were the node's own.
    mutable std::unique_ptr<Extras> _extras;
    // Kept here, not in the extras: getChildByName compares it first, and a
    // node given the empty name (addChild without one does that) differs
    // from one never named (0) without making the extras.
    size_t _hashOfName = 0;
    int _scriptType = 0;
    // Whether _life is one of the running states (kept by setLife).
    bool _running = false;
    Life _life = Life::Detached;
    // A removal that cleans up found the node exiting: the cleanup is done
    // when the exit ends (unless the node enters again first).
    bool _cleanupPending = false;
    uint8_t _displayedOpacity = 255;
    uint8_t _realOpacity = 255;
    Color3B _displayedColor = Color3B(255, 255, 255);
    Color3B _realColor = Color3B(255, 255, 255);
    bool _cascadeColorEnabled = false;
    bool _cascadeOpacityEnabled = false;

    // The matrices, each a line: the node-to-parent matrix cache (not
    // written when a moved plain leaf is visited) and the model-view matrix.
    alignas(64) mutable Mat4 _transform;
    Mat4 _modelViewTransform;
    // One line: the tree and what a transform is built from besides the
    // move, read when the node turns about x or y, is skewed or scaled in
    // depth (see _planeShape), and not by a plain leaf's visit.
    Node* _parent = nullptr;
    Vec2 _anchorPoint;
    int _orderOfArrival = 0;
    int _tag = INVALID_TAG;
    int _localZOrder = 0;
    float _rotationX = 0.0f;
    float _rotationY = 0.0f;
    float _skewX = 0.0f;
    float _skewY = 0.0f;
    float _scaleZ = 1.0f;
    // The children walk this node still waits for (forEachChild), 0 none.
    uint32_t _walkStamp = 0;
    bool _normalizedPositionDirty = false;
    // Counts the changes of _life: a walk of this node's children ends when
    // a handler moved the node on (it left, or entered again), and a step
    // whose handlers did so does not go on.
    uint32_t _lifeSteps = 0;
    // Counts the changes of the parent: a removal whose handlers took the
    // child elsewhere (or back) leaves it there.
    uint16_t _parentStamp = 0;
    // The last line, alone: moving a node (the position, the dirty flags,
    // a look at the children) and deciding whether a batch's child needs
    // its quad rewritten.
    alignas(64) Vector<Node*> _children;
    float _rotationZ_X = 0.0f;
    float _rotationZ_Y = 0.0f;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _positionZ = 0.0f;
    bool _usingNormalizedPosition = false;
    mutable bool _transformDirty = true;
    mutable bool _inverseDirty = true;
    bool _useAdditionalTransform = false;
    bool _transformUpdated = true;
    bool _visible = true;
    bool _ignoreAnchorPointForPosition = false;
    bool _reorderChildDirty = false;
    int8_t _plainLeaf = -1; // isPlainLeaf: not asked yet
    // A sprite's marks that its quad (and its sprite children's) must be
    // rewritten: set by every move, so kept on the line a move writes
    // rather than on the sprite's own.
    bool _spriteDirty = false;
    bool _spriteRecursiveDirty = false;
    // No turn about x or y, no skew, depth scale 1 (kept by their setters
    // through updatePlaneShape): the visit tests this instead of reading
    // the line above.
    bool _planeShape = true;
    Vec2 _position;

    // Process-wide order-of-arrival counter; each use takes the value, then
    // increments it.
    static int s_globalOrderOfArrival;
    // Nodes that carry a physics body: while there are none, position and
    // rotation changes skip the walk that would push them into bodies.
    static int s_physicsBodyNodeCount;

public:
    // Set once nodes that draw other trees besides their children exist
    // (transitions draw the scenes they show): whether adding `child` below
    // `parent` would make a tree draw itself.
    static bool (*s_closesDrawCycle)(const Node* parent, const Node* child);
};

// Forced inline: the inliner would keep it out of line for its callers, one
// per frame and node.
[[gnu::always_inline]] inline Node::PlaneTransform Node::planeTransform(bool needsSkew) const
{
    float x = _position.x;
    float y = _position.y;
    if (_ignoreAnchorPointForPosition) {
        x += _anchorPointInPoints.x;
        y += _anchorPointInPoints.y;
    }

    float cx = 1, sx = 0, cy = 1, sy = 0;
    if (_rotationZ_X != 0.0f || _rotationZ_Y != 0.0f) {
        float radiansX = -_rotationZ_X * MATH_DEG_TO_RAD;
        float radiansY = -_rotationZ_Y * MATH_DEG_TO_RAD;
        cx = std::cos(radiansX);
        sx = std::sin(radiansX);
        cy = std::cos(radiansY);
        sy = std::sin(radiansY);
    }

    // With a skew the anchor is moved after the skew is applied.
    if (!needsSkew && !_anchorPointInPoints.equals(Vec2::ZERO)) {
        const Vec2 anchorPoint(_anchorPointInPoints.x * _scaleX, _anchorPointInPoints.y * _scaleY);
        x += cy * -anchorPoint.x + -sx * -anchorPoint.y;
        y += sy * -anchorPoint.x + cx * -anchorPoint.y;
    }
    return {cy * _scaleX, sy * _scaleX, -sx * _scaleY, cx * _scaleY, x, y};
}

inline void Node::appendChild(Vector<Node*>& list, bool& listDirty, Node* child)
{
    if (list.empty())
        list.reserve(4);
    listDirty = true;
    list.pushBack(child);
    child->setParent(this);
    child->setOrderOfArrival(s_globalOrderOfArrival++);
}

inline void Node::enterAddedChild(Node* child)
{
    // A parent still entering enters the child with the rest of its walk.
    if (_running) {
        child->takeStep(LifeStep::Enter);
        if (isTransitionFinished())
            child->takeStep(LifeStep::EnterTransitionDidFinish);
    }
    if (_cascadeColorEnabled)
        updateCascadeColor();
    if (_cascadeOpacityEnabled)
        updateCascadeOpacity();
}

} // namespace cc
