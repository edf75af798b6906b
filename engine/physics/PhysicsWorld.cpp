#include "physics/PhysicsWorld.h"

#include "2d/PhysicsHooks.h"
#include "2d/Scene.h"
#include "base/EventDispatcher.h"
#include "base/Log.h"
#include "base/ScriptSupport.h"
#include "physics/PhysicsBodyInfo.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsDebugDraw.h"
#include "physics/PhysicsHelper.h"
#include "physics/PhysicsJoint.h"
#include "physics/PhysicsJointInfo.h"
#include "physics/PhysicsShapeInfo.h"
#include "physics/PhysicsWorldInfo.h"

#include <algorithm>
#include <new>

namespace cc {

using PhysicsHelper::cpv2point;
using PhysicsHelper::isFinite;
using PhysicsHelper::point2cpv;

namespace {

// Shared by every world and every callback query: false once a callback
// asked for no further shapes.
bool s_continueQuery = true;

template <typename T>
bool contains(const std::vector<T*>& list, T* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

template <typename T>
void erase(std::vector<T*>& list, T* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// ---- node hooks ----

PhysicsWorld* hookCreateWorld(Scene* scene)
{
    return scene ? PhysicsWorld::construct(*scene) : nullptr;
}

void hookDestroyWorld(PhysicsWorld* world)
{
    delete world;
}

void hookSceneUpdate(PhysicsWorld* world, float delta)
{
    if (world->isAutoStep())
        world->update(delta, false);
}

void hookAddBody(PhysicsWorld* world, PhysicsBody* body)
{
    world->addBody(body);
}

void hookAttachBody(PhysicsBody* body, Node* node)
{
    body->retain();
    if (Node* previous = body->getNode(); previous != nullptr && previous != node)
        previous->setPhysicsBody(nullptr);
    body->setNode(node);
}

PhysicsWorld* hookDetachBody(PhysicsBody* body)
{
    // Taking the body out of its world ends its contacts, and their separate
    // handlers run at once: one may make the node let go of the body again.
    // That nested call finds this one under way and leaves the body to it,
    // so that the node's reference goes once.
    if (body->isLeavingNode())
        return nullptr;
    Node* node = body->getNode();
    PhysicsWorld* world = body->getWorld();
    body->setLeavingNode(true);
    body->removeFromWorld();
    body->setLeavingNode(false);
    // A handler may have given the body to another node meanwhile.
    if (body->getNode() == node)
        body->setNode(nullptr);
    // Or given the node another body: the node stores its own choice once
    // this returns, so that body would be left in the world, pointing at a
    // node that does not hold it. It is let go as well.
    if (node != nullptr) {
        PhysicsBody* other = node->getPhysicsBody();
        if (other != nullptr && other != body && other->getNode() == node && !other->isLeavingNode()) {
            log("PhysicsBody: a node given a body while it let go of another keeps neither");
            other->removeFromWorld();
            other->setNode(nullptr);
            other->release();
        }
    }
    body->release();
    return world;
}

void hookRemoveBodyFromWorld(PhysicsBody* body)
{
    body->removeFromWorld();
}

void hookSetBodyPosition(PhysicsBody* body, const Vec2& position)
{
    if (!body->isPositionResetting())
        body->setPosition(position);
}

void hookSetBodyRotation(PhysicsBody* body, float degrees)
{
    if (!body->isRotationResetting())
        body->setRotation(degrees);
}

void hookSetBodyScale(PhysicsBody* body, float scaleX, float scaleY)
{
    body->setScale(scaleX, scaleY);
}

} // namespace

void registerPhysics()
{
    static PhysicsHooks hooks = [] {
        PhysicsHooks h;
        h.createWorld = hookCreateWorld;
        h.destroyWorld = hookDestroyWorld;
        h.sceneUpdate = hookSceneUpdate;
        h.addBody = hookAddBody;
        h.attachBody = hookAttachBody;
        h.detachBody = hookDetachBody;
        h.removeBodyFromWorld = hookRemoveBodyFromWorld;
        h.setBodyPosition = hookSetBodyPosition;
        h.setBodyRotation = hookSetBodyRotation;
        h.setBodyScale = hookSetBodyScale;
        return h;
    }();
    setPhysicsHooks(&hooks);
}

// ---- Chipmunk callbacks ----

struct PhysicsWorldCallback {
    static cpBool begin(cpArbiter* arb, cpSpace*, cpDataPointer data)
    {
        auto* world = static_cast<PhysicsWorld*>(data);
        cpShape* a = nullptr;
        cpShape* b = nullptr;
        cpArbiterGetShapes(arb, &a, &b);
        PhysicsShapeInfo* ia = PhysicsShapeInfo::lookup(a);
        PhysicsShapeInfo* ib = PhysicsShapeInfo::lookup(b);
        if (ia == nullptr || ib == nullptr)
            return cpTrue;
        PhysicsContact* contact = PhysicsContact::construct(ia->getShape(), ib->getShape());
        if (contact == nullptr)
            return cpTrue; // no memory: the pair collides unreported
        cpArbiterSetUserData(arb, contact);
        contact->setContactInfo(arb);
        const bool collide = world->collisionBeginCallback(*contact);
        if (!contact->isNotificationEnabled()) {
            // Nothing more will be reported for this pair: the later phases
            // find no contact and let it collide as decided here.
            cpArbiterSetUserData(arb, nullptr);
            contact->setContactInfo(nullptr);
            contact->release();
        }
        return collide;
    }

    static cpBool preSolve(cpArbiter* arb, cpSpace*, cpDataPointer data)
    {
        auto* contact = static_cast<PhysicsContact*>(cpArbiterGetUserData(arb));
        if (contact == nullptr)
            return cpTrue;
        contact->setContactInfo(arb);
        return static_cast<PhysicsWorld*>(data)->collisionPreSolveCallback(*contact);
    }

    static void postSolve(cpArbiter* arb, cpSpace*, cpDataPointer data)
    {
        auto* contact = static_cast<PhysicsContact*>(cpArbiterGetUserData(arb));
        if (contact == nullptr)
            return;
        contact->setContactInfo(arb);
        static_cast<PhysicsWorld*>(data)->collisionPostSolveCallback(*contact);
    }

    static void separate(cpArbiter* arb, cpSpace*, cpDataPointer data)
    {
        auto* contact = static_cast<PhysicsContact*>(cpArbiterGetUserData(arb));
        if (contact == nullptr)
            return;
        cpArbiterSetUserData(arb, nullptr);
        contact->setContactInfo(arb);
        static_cast<PhysicsWorld*>(data)->collisionSeparateCallback(*contact);
        contact->setContactInfo(nullptr);
        contact->release();
    }

    static void rayCast(cpShape* shape, cpVect point, cpVect normal, cpFloat alpha, void* data);
    static void queryShape(cpShape* shape, void* data);
    static void queryPoint(cpShape* shape, cpVect, cpFloat, cpVect, void* data);
    static void collectPoint(cpShape* shape, cpVect, cpFloat, cpVect, void* data);
};

// ---- construction ----

PhysicsWorld::PhysicsWorld() = default;

PhysicsWorld* PhysicsWorld::construct(Scene& scene)
{
    registerPhysics();
    auto* world = new (std::nothrow) PhysicsWorld();
    if (world && world->init(scene))
        return world;
    delete world;
    return nullptr;
}

bool PhysicsWorld::init(Scene& scene)
{
    _info = new (std::nothrow) PhysicsWorldInfo();
    if (_info == nullptr || _info->getSpace() == nullptr)
        return false;
    _scene = &scene;
    _info->setGravity(_gravity);
    cpCollisionHandler* handler = cpSpaceAddDefaultCollisionHandler(_info->getSpace());
    handler->beginFunc = &PhysicsWorldCallback::begin;
    handler->preSolveFunc = &PhysicsWorldCallback::preSolve;
    handler->postSolveFunc = &PhysicsWorldCallback::postSolve;
    handler->separateFunc = &PhysicsWorldCallback::separate;
    handler->userData = this;
    return true;
}

PhysicsWorld::~PhysicsWorld()
{
    // Scripts holding the world see it destroyed (its joints report their own).
    ScriptEngineManager::removeScriptObjectByPointer(this);
    _destroying = true;
    if (_info) {
        // Whatever waits is applied first, so that the space and the lists
        // agree before everything leaves.
        updateJoints();
        updateBodies();
        removeAllJoints(true);
        removeAllBodies();
        // Bodies removed while the space was locked are still in the space.
        updateJoints();
        updateBodies();
    }
    _delayAddBodies.clear();
    _delayRemoveBodies.clear();
    if (_info)
        freeOrphanBodies();
    delete _debugDraw;
    _debugDraw = nullptr;
    delete _info;
}

bool PhysicsWorld::isLocked() const
{
    return _info->isLocked();
}

// ---- settings ----

void PhysicsWorld::setGravity(const Vec2& gravity)
{
    if (!isFinite(gravity)) {
        log("PhysicsWorld: gravity is not a number; refused");
        return;
    }
    // Bodies without gravity need no counter-force adjusted here: their
    // velocity function leaves gravity out, as Chipmunk 7 clears forces each step.
    _gravity = gravity;
    _info->setGravity(gravity);
}

void PhysicsWorld::setSpeed(float speed)
{
    if (speed >= 0 && std::isfinite(speed))
        _speed = speed;
}

void PhysicsWorld::setUpdateRate(int rate)
{
    if (rate > 0)
        _updateRate = rate;
}

void PhysicsWorld::setSubsteps(int steps)
{
    if (steps <= 0)
        return;
    _substeps = steps;
    if (steps > 1)
        _updateRate = 1;
}

void PhysicsWorld::setDebugDrawMask(int mask)
{
    if (mask == DEBUGDRAW_NONE) {
        delete _debugDraw;
        _debugDraw = nullptr;
    }
    _debugDrawMask = mask;
}

PhysicsBody* PhysicsWorld::getBody(int tag) const
{
    for (PhysicsBody* body : _bodies)
        if (body->getTag() == tag)
            return body;
    return nullptr;
}

// ---- bodies ----

void PhysicsWorld::addBody(PhysicsBody* body)
{
    if (body == nullptr || body->getWorld() == this)
        return;
    if (body->getWorld() != nullptr) {
        // Leaving the other world runs its separate handlers, which may let
        // go of the body or move it: then it is not this world's to take.
        RefHold hold(body);
        Node* node = body->getNode();
        body->removeFromWorld();
        if (body->getWorld() != nullptr || body->getNode() != node)
            return;
    }
    addBodyOrDelay(body);
    _bodies.pushBack(body);
    body->setWorld(this);
}

void PhysicsWorld::removeBody(PhysicsBody* body)
{
    if (body == nullptr || body->getWorld() != this)
        return;
    // The body leaves the list and forgets this world first: taking it out
    // of the space below runs the separate handlers of its contacts, and a
    // removal of it from there (or a removeAllBodies) finds it gone, so that
    // it is taken out once. A handler may also add it back, as a new body.
    RefHold hold(body);
    body->setWorld(nullptr);
    _bodies.eraseObject(body);
    std::vector<PhysicsJoint*> joints = body->getJoints();
    for (PhysicsJoint* joint : joints) {
        // Joints of this world leave it and die, as do joints in no world. A
        // joint held by another world is left to it: deleting it here would
        // leave that world's joint list pointing at freed memory.
        PhysicsBody* other = joint->getBodyA() == body ? joint->getBodyB() : joint->getBodyA();
        if (joint->getWorld() == this) {
            detachJoint(joint, true);
        } else if (joint->getWorld() == nullptr) {
            if (other)
                other->removeJoint(joint);
            body->removeJoint(joint);
            disposeJoint(joint);
        }
    }
    removeBodyOrDelay(body);
}

void PhysicsWorld::removeBody(int tag)
{
    if (PhysicsBody* body = getBody(tag))
        removeBody(body);
}

void PhysicsWorld::removeAllBodies()
{
    // Each body leaves as removeBody would, taking its joints with it, rather
    // than leaving their joints in the list with constraints on absent bodies.
    // Each removal erases its body from the list; bodies that handlers add
    // meanwhile are new and stay.
    Vector<PhysicsBody*> bodies = _bodies;
    for (PhysicsBody* body : bodies)
        removeBody(body);
}

void PhysicsWorld::addBodyOrDelay(PhysicsBody* body)
{
    if (_delayRemoveBodies.contains(body)) {
        _delayRemoveBodies.eraseObject(body);
        return;
    }
    if (isLocked()) {
        if (!_delayAddBodies.contains(body)) {
            _delayAddBodies.pushBack(body);
            _delayDirty = true;
        }
    } else {
        doAddBody(body);
    }
}

void PhysicsWorld::removeBodyOrDelay(PhysicsBody* body)
{
    if (_delayAddBodies.contains(body)) {
        _delayAddBodies.eraseObject(body);
        return;
    }
    if (isLocked()) {
        if (!_delayRemoveBodies.contains(body)) {
            _delayRemoveBodies.pushBack(body);
            _delayDirty = true;
        }
    } else {
        doRemoveBody(body);
    }
}

void PhysicsWorld::doAddBody(PhysicsBody* body)
{
    if (!body->isEnabled())
        return;
    if (body->hasPendingSync())
        body->syncChipmunkBody();
    // Every body goes in, not only dynamic ones: Chipmunk 7 keeps static and
    // kinematic bodies in the space too. No counter-force for a body without
    // gravity either: its velocity function leaves gravity out.
    _info->addBody(body->getBodyInfo()->getBody());
    for (PhysicsShape* shape : body->getShapes())
        addShape(shape);
}

void PhysicsWorld::doRemoveBody(PhysicsBody* body)
{
    // Each shape that leaves runs the separate handlers of its contacts,
    // which may change the body's shapes.
    const Vector<PhysicsShape*> shapes = body->getShapes();
    for (PhysicsShape* shape : shapes)
        removeShape(shape);
    _info->removeBody(body->getBodyInfo()->getBody());
}

void PhysicsWorld::addShape(PhysicsShape* shape)
{
    if (shape)
        _info->addShape(*shape->getShapeInfo());
}

void PhysicsWorld::removeShape(PhysicsShape* shape)
{
    if (shape)
        _info->removeShape(*shape->getShapeInfo());
}

// ---- joints ----

void PhysicsWorld::addJoint(PhysicsJoint* joint)
{
    // A joint already here is left as it is: adding its constraints again
    // would stop the process.
    if (joint == nullptr || joint->getWorld() == this || joint->isDestroyMarked())
        return;
    if (joint->getWorld() != nullptr)
        joint->removeFormWorld();
    // Still waiting to leave another world's space: it leaves now, when that
    // world is not stepping, so that its constraints can enter this space.
    PhysicsWorld* leaving = joint->getLeavingWorld();
    if (leaving != nullptr && leaving != this && !leaving->isLocked()) {
        erase(leaving->_delayRemoveJoints, joint);
        joint->setLeavingWorld(nullptr);
        leaving->doRemoveJoint(joint);
    }
    // A joint in a world counts as enabled (a new one is not), so that its
    // enable switch and its constraints in the space always agree.
    joint->setEnableField(true);
    addJointOrDelay(joint);
    _joints.push_back(joint);
    joint->setWorld(this);
}

void PhysicsWorld::detachJoint(PhysicsJoint* joint, bool destroy)
{
    removeJointOrDelay(joint);
    _joints.remove(joint);
    joint->setWorld(nullptr);
    joint->setEnableField(false);
    if (!destroy)
        return;
    if (joint->getBodyA())
        joint->getBodyA()->removeJoint(joint);
    if (joint->getBodyB())
        joint->getBodyB()->removeJoint(joint);
    disposeJoint(joint);
}

void PhysicsWorld::disposeJoint(PhysicsJoint* joint)
{
    if (PhysicsWorld* leaving = joint->getLeavingWorld()) {
        if (leaving->isLocked()) {
            joint->markDestroyedAndHoldBodies();
            return;
        }
        erase(leaving->_delayRemoveJoints, joint);
        joint->setLeavingWorld(nullptr);
        leaving->doRemoveJoint(joint);
    }
    delete joint;
}

void PhysicsWorld::removeJoint(PhysicsJoint* joint, bool destroy)
{
    if (joint == nullptr || joint->getWorld() != this)
        return;
    detachJoint(joint, destroy);
}

void PhysicsWorld::removeAllJoints(bool destroy)
{
    std::list<PhysicsJoint*> joints = _joints;
    for (PhysicsJoint* joint : joints)
        detachJoint(joint, destroy);
    _joints.clear();
}

void PhysicsWorld::addJointOrDelay(PhysicsJoint* joint)
{
    if (contains(_delayRemoveJoints, joint)) {
        erase(_delayRemoveJoints, joint);
        joint->setLeavingWorld(nullptr);
        return;
    }
    if (isLocked()) {
        if (!contains(_delayAddJoints, joint)) {
            _delayAddJoints.push_back(joint);
            _delayDirty = true;
        }
    } else {
        doAddJoint(joint);
    }
}

void PhysicsWorld::removeJointOrDelay(PhysicsJoint* joint)
{
    if (contains(_delayAddJoints, joint)) {
        erase(_delayAddJoints, joint);
        return;
    }
    if (isLocked()) {
        if (!contains(_delayRemoveJoints, joint)) {
            _delayRemoveJoints.push_back(joint);
            joint->setLeavingWorld(this);
            _delayDirty = true;
        }
    } else {
        doRemoveJoint(joint);
    }
}

void PhysicsWorld::doAddJoint(PhysicsJoint* joint)
{
    if (joint->isEnabled() && joint->getBodyA() && joint->getBodyB())
        _info->addJoint(*joint->getInfo());
}

void PhysicsWorld::doRemoveJoint(PhysicsJoint* joint)
{
    _info->removeJoint(*joint->getInfo());
}

void PhysicsWorld::updateJoints()
{
    if (isLocked())
        return;
    std::vector<PhysicsJoint*> adds;
    adds.swap(_delayAddJoints);
    for (PhysicsJoint* joint : adds)
        doAddJoint(joint);
    std::vector<PhysicsJoint*> removes;
    removes.swap(_delayRemoveJoints);
    for (PhysicsJoint* joint : removes) {
        joint->setLeavingWorld(nullptr);
        doRemoveJoint(joint);
        if (joint->isDestroyMarked())
            delete joint;
    }
    freeOrphanBodies();
}

void PhysicsWorld::adoptChipmunkBody(void* body)
{
    if (body != nullptr)
        _orphanBodies.push_back(body);
}

void PhysicsWorld::freeOrphanBodies()
{
    if (isLocked())
        return;
    for (void* p : _orphanBodies) {
        auto* body = static_cast<cpBody*>(p);
        if (cpSpace* space = cpBodyGetSpace(body))
            cpSpaceRemoveBody(space, body);
        cpBodyFree(body);
    }
    _orphanBodies.clear();
}

void PhysicsWorld::updateBodies()
{
    if (isLocked())
        return;
    Vector<PhysicsBody*> adds = _delayAddBodies;
    _delayAddBodies.clear();
    for (PhysicsBody* body : adds)
        doAddBody(body);
    Vector<PhysicsBody*> removes = _delayRemoveBodies;
    _delayRemoveBodies.clear();
    for (PhysicsBody* body : removes) {
        doRemoveBody(body);
        // A body that went to another world while it waited here could not
        // enter that world's space yet: it does now.
        PhysicsWorld* other = body->getWorld();
        if (other != nullptr && other != this && body->isEnabled())
            other->addBodyOrDelay(body);
    }
}

// ---- stepping ----

void PhysicsWorld::step(float delta)
{
    if (_autoStep)
        return;
    update(delta, true);
}

void PhysicsWorld::stepBodies(float dt)
{
    _info->step(dt);
    // A body's write-back may remove bodies (a node leaving the tree).
    Vector<PhysicsBody*> bodies = _bodies;
    for (PhysicsBody* body : bodies)
        if (body->getWorld() == this)
            body->update(dt);
}

void PhysicsWorld::update(float delta, bool userCall)
{
    if (isLocked() || _updating) {
        log("PhysicsWorld: a step was asked for from inside a step or a query; refused");
        return;
    }
    if (!std::isfinite(delta) || delta < 0) {
        log("PhysicsWorld: step of %f refused", double(delta));
        return;
    }
    // A contact handler may drop the scene's last reference, which deletes
    // this world: the scene stays until the update is over.
    RefHold holdScene(_scene);
    _updating = true;
    while (_delayDirty) {
        updateJoints();
        updateBodies();
        _delayDirty = !(_delayAddBodies.empty() && _delayRemoveBodies.empty() && _delayAddJoints.empty() &&
                        _delayRemoveJoints.empty());
    }
    for (PhysicsBody* body : _bodies)
        if (body->hasPendingSync())
            body->syncChipmunkBody();

    if (userCall) {
        stepBodies(delta);
    } else {
        _updateTime += delta;
        if (++_updateRateCount >= _updateRate) {
            if (_substeps >= 1) {
                const float dt = _updateTime * _speed / _substeps;
                for (int i = 0; i < _substeps; ++i)
                    stepBodies(dt);
            }
            _updateRateCount = 0;
            _updateTime = 0;
        }
    }
    _updating = false;

    if (_debugDrawMask != DEBUGDRAW_NONE)
        debugDraw();
}

// ---- contacts ----

void PhysicsWorld::dispatchContact(PhysicsContact& contact, int eventCode)
{
    contact.setEventCode(PhysicsContact::EventCode(eventCode));
    contact.setWorld(this);
    // The listeners may release the last other reference to anything. Inside
    // an update the scene (and so this world) is held until it ends; a
    // separate event outside one comes from a shape leaving the space in the
    // middle of a removal, so the scene is kept until the frame is over.
    if (!_updating) {
        _scene->retain();
        _scene->autorelease();
    }
    contact.retain();
    _scene->getEventDispatcher()->dispatchEvent(&contact);
    contact.release();
}

bool PhysicsWorld::collisionBeginCallback(PhysicsContact& contact)
{
    PhysicsShape* shapeA = contact.getShapeA();
    PhysicsShape* shapeB = contact.getShapeB();
    PhysicsBody* bodyA = shapeA->getBody();
    PhysicsBody* bodyB = shapeB->getBody();
    if (bodyA != nullptr) {
        std::vector<PhysicsJoint*> joints = bodyA->getJoints();
        for (PhysicsJoint* joint : joints) {
            if (joint->getWorld() != this || joint->isCollisionEnabled())
                continue;
            PhysicsBody* other = joint->getBodyA() == bodyA ? joint->getBodyB() : joint->getBodyA();
            if (other == bodyB) {
                contact.setNotificationEnable(false);
                return false;
            }
        }
    }
    if ((shapeA->getCategoryBitmask() & shapeB->getContactTestBitmask()) == 0 ||
        (shapeA->getContactTestBitmask() & shapeB->getCategoryBitmask()) == 0)
        contact.setNotificationEnable(false);

    bool collide;
    if (shapeA->getGroup() != 0 && shapeA->getGroup() == shapeB->getGroup())
        collide = shapeA->getGroup() > 0;
    else
        collide = (shapeA->getCategoryBitmask() & shapeB->getCollisionBitmask()) != 0 &&
                  (shapeB->getCategoryBitmask() & shapeA->getCollisionBitmask()) != 0;

    if (contact.isNotificationEnabled() && !_destroying)
        dispatchContact(contact, int(PhysicsContact::EventCode::BEGIN));
    const bool result = contact.resetResult();
    return collide && result;
}

bool PhysicsWorld::collisionPreSolveCallback(PhysicsContact& contact)
{
    // An unreported pair collides unreported. (Ignoring its arbiter here, as
    // the older library allowed, makes Chipmunk 7 drop the pair until it
    // parts: shapes with the default masks would pass through each other.)
    if (!contact.isNotificationEnabled())
        return true;
    if (!_destroying)
        dispatchContact(contact, int(PhysicsContact::EventCode::PRESOLVE));
    return contact.resetResult();
}

void PhysicsWorld::collisionPostSolveCallback(PhysicsContact& contact)
{
    if (contact.isNotificationEnabled() && !_destroying)
        dispatchContact(contact, int(PhysicsContact::EventCode::POSTSOLVE));
}

void PhysicsWorld::collisionSeparateCallback(PhysicsContact& contact)
{
    if (contact.isNotificationEnabled() && !_destroying)
        dispatchContact(contact, int(PhysicsContact::EventCode::SEPARATE));
}

// ---- queries ----

namespace {

struct RayCastContext {
    PhysicsWorld* world;
    PhysicsRayCastCallbackFunc* func;
    Vec2 start;
    Vec2 end;
    void* data;
};

struct QueryContext {
    PhysicsWorld* world;
    PhysicsQueryRectCallbackFunc* func;
    void* data;
};

} // namespace

void PhysicsWorldCallback::rayCast(cpShape* shape, cpVect, cpVect normal, cpFloat alpha, void* data)
{
    if (!s_continueQuery)
        return;
    auto* ctx = static_cast<RayCastContext*>(data);
    PhysicsShapeInfo* info = PhysicsShapeInfo::lookup(shape);
    if (info == nullptr)
        return;
    PhysicsRayCastInfo callbackInfo;
    callbackInfo.shape = info->getShape();
    callbackInfo.start = ctx->start;
    callbackInfo.end = ctx->end;
    callbackInfo.contact =
        Vec2(float(double(ctx->start.x) + (double(ctx->end.x) - ctx->start.x) * alpha),
             float(double(ctx->start.y) + (double(ctx->end.y) - ctx->start.y) * alpha));
    callbackInfo.normal = cpv2point(normal);
    callbackInfo.fraction = float(alpha);
    s_continueQuery = (*ctx->func)(*ctx->world, callbackInfo, ctx->data);
}

void PhysicsWorldCallback::queryShape(cpShape* shape, void* data)
{
    if (!s_continueQuery)
        return;
    auto* ctx = static_cast<QueryContext*>(data);
    PhysicsShapeInfo* info = PhysicsShapeInfo::lookup(shape);
    if (info == nullptr)
        return;
    s_continueQuery = (*ctx->func)(*ctx->world, *info->getShape(), ctx->data);
}

void PhysicsWorldCallback::queryPoint(cpShape* shape, cpVect, cpFloat, cpVect, void* data)
{
    queryShape(shape, data);
}

void PhysicsWorldCallback::collectPoint(cpShape* shape, cpVect, cpFloat, cpVect, void* data)
{
    if (PhysicsShapeInfo* info = PhysicsShapeInfo::lookup(shape))
        static_cast<Vector<PhysicsShape*>*>(data)->pushBack(info->getShape());
}

void PhysicsWorld::rayCast(PhysicsRayCastCallbackFunc func, const Vec2& start, const Vec2& end, void* data)
{
    if (!func || !isFinite(start) || !isFinite(end))
        return;
    s_continueQuery = true;
    // The callback may drop the scene's last reference (and so this world).
    RefHold holdScene(_scene);
    RayCastContext ctx{this, &func, start, end, data};
    cpSpaceSegmentQuery(_info->getSpace(), point2cpv(start), point2cpv(end), 0, CP_SHAPE_FILTER_ALL,
                        &PhysicsWorldCallback::rayCast, &ctx);
}

void PhysicsWorld::queryRect(PhysicsQueryRectCallbackFunc func, const Rect& rect, void* data)
{
    if (!func || !isFinite(rect.origin) || !std::isfinite(rect.size.width) || !std::isfinite(rect.size.height))
        return;
    s_continueQuery = true;
    RefHold holdScene(_scene);
    QueryContext ctx{this, &func, data};
    const cpBB bb = cpBBNew(rect.origin.x, rect.origin.y, double(rect.origin.x) + rect.size.width,
                            double(rect.origin.y) + rect.size.height);
    cpSpaceBBQuery(_info->getSpace(), bb, CP_SHAPE_FILTER_ALL, &PhysicsWorldCallback::queryShape, &ctx);
}

void PhysicsWorld::queryPoint(PhysicsQueryPointCallbackFunc func, const Vec2& point, void* data)
{
    if (!func || !isFinite(point))
        return;
    s_continueQuery = true;
    RefHold holdScene(_scene);
    QueryContext ctx{this, &func, data};
    cpSpacePointQuery(_info->getSpace(), point2cpv(point), 0, CP_SHAPE_FILTER_ALL, &PhysicsWorldCallback::queryPoint,
                      &ctx);
}

Vector<PhysicsShape*> PhysicsWorld::getShapes(const Vec2& point) const
{
    Vector<PhysicsShape*> shapes;
    if (isFinite(point))
        cpSpacePointQuery(_info->getSpace(), point2cpv(point), 0, CP_SHAPE_FILTER_ALL,
                          &PhysicsWorldCallback::collectPoint, &shapes);
    return shapes;
}

PhysicsShape* PhysicsWorld::getShape(const Vec2& point) const
{
    if (!isFinite(point))
        return nullptr;
    cpPointQueryInfo info;
    cpShape* shape = cpSpacePointQueryNearest(_info->getSpace(), point2cpv(point), 0, CP_SHAPE_FILTER_ALL, &info);
    PhysicsShapeInfo* shapeInfo = PhysicsShapeInfo::lookup(shape);
    return shapeInfo ? shapeInfo->getShape() : nullptr;
}

// ---- debug draw ----

void PhysicsWorld::debugDraw()
{
    if (_debugDraw == nullptr) {
        _debugDraw = new (std::nothrow) PhysicsDebugDraw(*this);
        if (_debugDraw == nullptr)
            return;
    }
    if (_bodies.empty())
        return;
    if (!_debugDraw->begin())
        return;
    if (_debugDrawMask & DEBUGDRAW_SHAPE) {
        for (PhysicsBody* body : _bodies) {
            if (!body->isEnabled())
                continue;
            for (PhysicsShape* shape : body->getShapes())
                _debugDraw->drawShape(*shape);
        }
    }
    if (_debugDrawMask & DEBUGDRAW_JOINT) {
        for (PhysicsJoint* joint : _joints)
            _debugDraw->drawJoint(*joint);
    }
    _debugDraw->end();
}

} // namespace cc
