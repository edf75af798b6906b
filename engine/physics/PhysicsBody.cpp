/*
 * Wraps a Chipmunk body for the engine, keeping mass, moment and switches in fields of its own,
 * which syncChipmunkBody writes to Chipmunk. Shapes bring their area, mass and moment when they
 * join and take them back when they leave. While a space is locked, shape changes are refused,
 * whereas mass and type changes stay in the fields as pending. Forces collect in the info object
 * until reset. Positions and rotations pass through the offsets in both directions, and update
 * carries the result to the node and applies damping.
 */
#include "physics/PhysicsBody.h"

#include "2d/Node.h"
#include "2d/Scene.h"
#include "base/Log.h"
#include "physics/PhysicsBodyInfo.h"
#include "physics/PhysicsHelper.h"
#include "physics/PhysicsJoint.h"
#include "physics/PhysicsShapeInfo.h"
#include "physics/PhysicsWorld.h"
#include "physics/PhysicsWorldInfo.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace cc {

namespace {

using PhysicsHelper::cpv2point;
using PhysicsHelper::isFinite;
using PhysicsHelper::point2cpv;

// Placeholders that keep a new body valid for Chipmunk until a real mass or moment arrives. The
// first amount added replaces the placeholder instead of adding to it.
constexpr float kDefaultMass = 1.0f;
constexpr float kDefaultMoment = 200.0f;

// A body in no space counts as unlocked, so it can be changed at any time.
bool spaceLocked(cpBody* body)
{
    cpSpace* space = cpBodyGetSpace(body);
    return space != nullptr && cpSpaceIsLocked(space);
}

// Takes the shape's Chipmunk shapes out of whatever space holds them; false
// (nothing changed) while such a space is locked.
bool takeShapeOutOfSpace(PhysicsShape* shape)
{
    // All shapes are checked before the first is removed. With a single loop, a locked space met
    // halfway would leave the shape partly removed.
    for (cpShape* s : shape->getShapeInfo()->getShapes()) {
        cpSpace* space = cpShapeGetSpace(s);
        if (space != nullptr && cpSpaceIsLocked(space))
            return false;
    }
    for (cpShape* s : shape->getShapeInfo()->getShapes()) {
        if (cpSpace* space = cpShapeGetSpace(s))
            cpSpaceRemoveShape(space, s);
    }
    return true;
}

// Makes the same test as takeShapeOutOfSpace but changes nothing, so callers can refuse before
// they touch mass or ownership.
bool shapeInLockedSpace(PhysicsShape* shape)
{
    for (cpShape* s : shape->getShapeInfo()->getShapes()) {
        cpSpace* space = cpShapeGetSpace(s);
        if (space != nullptr && cpSpaceIsLocked(space))
            return true;
    }
    return false;
}

// Limits a damping factor to 0..1, so damping can neither reverse a velocity nor increase it.
float clamp01(float f)
{
    return std::min(1.0f, std::max(0.0f, f));
}

} // namespace

PhysicsBody::PhysicsBody() = default;

// Takes the body apart in a fixed order: joints first, as their constraints refer to the Chipmunk
// body, then shapes, then the Chipmunk body itself. The null tests on _info matter because create
// also deletes a body whose init failed.
PhysicsBody::~PhysicsBody()
{
    // Joints die with either of their bodies.
    std::vector<PhysicsJoint*> joints = _joints;
    // The loops below run on the copy. A call back into removeJoint on this body then finds an
    // empty list and cannot disturb them.
    _joints.clear();
    // A joint in a world that is stepping keeps its constraints there until
    // the step ends: they still reach this body's Chipmunk body, which that
    // world then frees in our place.
    // So does a joint that waits to leave a stepping world.
    for (PhysicsJoint* joint : joints) {
        for (PhysicsWorld* world : {joint->getWorld(), joint->getLeavingWorld()}) {
            if (world != nullptr && world->isLocked() && _info && _info->getBody())
                world->adoptChipmunkBody(_info->releaseBody());
        }
    }
    for (PhysicsJoint* joint : joints) {
        // The other body drops the joint first, or its list would keep a pointer to a joint that
        // is going away. A joint with this body at both ends needs no such call, as the list here
        // is already empty.
        PhysicsBody* other = joint->getBodyA() == this ? joint->getBodyB() : joint->getBodyA();
        if (other && other != this)
            other->removeJoint(joint);
        joint->forgetBody(this);
        if (PhysicsWorld* world = joint->getWorld())
            world->removeJoint(joint, true);
        else
            PhysicsWorld::disposeJoint(joint);
    }
    for (PhysicsShape* shape : _shapes) {
        takeShapeOutOfSpace(shape);
        shape->_body = nullptr;
        shape->getShapeInfo()->setBody(nullptr);
    }
    _shapes.clear();
    if (_info && _info->getBody() && cpBodyGetSpace(_info->getBody()) &&
        !cpSpaceIsLocked(cpBodyGetSpace(_info->getBody())))
        cpSpaceRemoveBody(cpBodyGetSpace(_info->getBody()), _info->getBody());
    delete _info;
}

bool PhysicsBody::init()
{
    registerPhysics();
    _info = new (std::nothrow) PhysicsBodyInfo();
    if (_info == nullptr)
        return false;
    // A failure here leaves _info allocated. The destructor frees it when create deletes the
    // half-built body.
    cpBody* body = cpBodyNew(kDefaultMass, kDefaultMoment);
    if (body == nullptr)
        return false;
    _info->setBody(body);
    return true;
}

PhysicsBody* PhysicsBody::create()
{
    auto* body = new (std::nothrow) PhysicsBody();
    if (body && body->init()) {
        body->autorelease();
        return body;
    }
    delete body;
    return nullptr;
}

PhysicsBody* PhysicsBody::create(float mass)
{
    PhysicsBody* body = create();
    if (body) {
        body->setMass(mass);
        body->_massDefault = false;
    }
    return body;
}

PhysicsBody* PhysicsBody::create(float mass, float moment)
{
    PhysicsBody* body = create(mass);
    if (body) {
        body->setMoment(moment);
        body->_momentDefault = false;
    }
    return body;
}

// Shared tail of the shape factories. A null shape gives a body without shapes rather than null,
// so a non-null result does not prove that the shape was made. An edge body starts as not dynamic.
PhysicsBody* PhysicsBody::createWithShape(PhysicsShape* shape, bool edge)
{
    PhysicsBody* body = create();
    if (body == nullptr)
        return nullptr;
    if (shape != nullptr)
        body->addShape(shape);
    if (edge) {
        body->_dynamic = false;
        // The Chipmunk body is made kinematic too, not left as it was:
        // Chipmunk 7 keeps every body in the space, so it must not fall.
        body->syncChipmunkBody();
    }
    return body;
}

PhysicsBody* PhysicsBody::createCircle(float radius, const PhysicsMaterial& material, const Vec2& offset)
{
    return createWithShape(PhysicsShapeCircle::create(radius, material, offset), false);
}

PhysicsBody* PhysicsBody::createBox(const Size& size, const PhysicsMaterial& material, const Vec2& offset)
{
    return createWithShape(PhysicsShapeBox::create(size, material, offset), false);
}

PhysicsBody* PhysicsBody::createPolygon(const Vec2* points, int count, const PhysicsMaterial& material,
                                        const Vec2& offset)
{
    return createWithShape(PhysicsShapePolygon::create(points, count, material, offset), false);
}

PhysicsBody* PhysicsBody::createEdgeSegment(const Vec2& a, const Vec2& b, const PhysicsMaterial& material,
                                            float border)
{
    return createWithShape(PhysicsShapeEdgeSegment::create(a, b, material, border), true);
}

PhysicsBody* PhysicsBody::createEdgeBox(const Size& size, const PhysicsMaterial& material, float border,
                                        const Vec2& offset)
{
    return createWithShape(PhysicsShapeEdgeBox::create(size, material, border, offset), true);
}

PhysicsBody* PhysicsBody::createEdgePolygon(const Vec2* points, int count, const PhysicsMaterial& material,
                                            float border)
{
    return createWithShape(PhysicsShapeEdgePolygon::create(points, count, material, border), true);
}

PhysicsBody* PhysicsBody::createEdgeChain(const Vec2* points, int count, const PhysicsMaterial& material,
                                          float border)
{
    return createWithShape(PhysicsShapeEdgeChain::create(points, count, material, border), true);
}

// ---- shapes ----

PhysicsShape* PhysicsBody::addShape(PhysicsShape* shape, bool addMassAndMoment)
{
    if (shape == nullptr)
        return nullptr;
    // Adding the same shape twice returns it without counting its mass, moment and area again.
    if (_shapes.contains(shape))
        return shape;
    // Both spaces matter: the shape may still sit in another body's space, which can be locked
    // while this body's is not. Null tells the caller that nothing changed.
    if (spaceLocked(_info->getBody()) || shapeInLockedSpace(shape)) {
        log("PhysicsBody: shapes cannot be added while the world is stepping or in a query");
        return nullptr;
    }
    shape->retain(); // the old body may hold the last reference
    shape->setBody(this);
    if (addMassAndMoment) {
        // The area is updated before addMass, which divides by it for the density. For a first
        // shape of area 4 and mass 8 the density becomes 8 / 4 = 2; in the other order the area
        // would still be 0 and the density 0.
        _area += shape->getArea();
        addMass(shape->getMass());
        addMoment(shape->getMoment());
    }
    _shapes.pushBack(shape);
    shape->release();
    // A disabled body keeps the shape in its list without handing it to the world.
    if (_world != nullptr && _enabled)
        _world->addShape(shape);
    return shape;
}

void PhysicsBody::removeShape(PhysicsShape* shape, bool reduceMassAndMoment)
{
    if (shape == nullptr || !_shapes.contains(shape))
        return;
    if (shapeInLockedSpace(shape)) {
        log("PhysicsBody: shapes cannot be removed while the world is stepping or in a query");
        return;
    }
    if (reduceMassAndMoment) {
        // The area goes down first here too, so that addMass computes the density from the
        // remaining shapes. The negative amounts undo what addShape added; a caller that skipped
        // the addition there should pass false here.
        _area -= shape->getArea();
        addMass(-shape->getMass());
        addMoment(-shape->getMoment());
    }
    takeShapeOutOfSpace(shape);
    // Cleared first, so that detaching does not call back into this body.
    shape->_body = nullptr;
    shape->setBody(nullptr);
    _shapes.eraseObject(shape);
}

void PhysicsBody::removeShape(int tag, bool reduceMassAndMoment)
{
    // When several shapes share the tag, just the first in the list is removed.
    if (PhysicsShape* shape = getShape(tag))
        removeShape(shape, reduceMassAndMoment);
}

void PhysicsBody::removeAllShapes(bool reduceMassAndMoment)
{
    // Iterates over a copy, because removeShape erases from _shapes.
    Vector<PhysicsShape*> shapes = _shapes;
    for (PhysicsShape* shape : shapes)
        removeShape(shape, reduceMassAndMoment);
}

PhysicsShape* PhysicsBody::getShape(int tag) const
{
    for (PhysicsShape* shape : _shapes)
        if (shape->getTag() == tag)
            return shape;
    return nullptr;
}

// ---- forces and velocities ----

void PhysicsBody::applyForce(const Vec2& force)
{
    applyForce(force, Vec2::ZERO);
}

void PhysicsBody::applyForce(const Vec2& force, const Vec2& offset)
{
    if (!isFinite(force) || !isFinite(offset)) {
        log("PhysicsBody: force or offset is not a number; refused");
        return;
    }
    // A body that Chipmunk treats as kinematic takes no force, so nothing is stored that would
    // take effect once it turned dynamic.
    if (!_dynamic || _mass == PHYSICS_INFINITY)
        return;
    // Kept beside the Chipmunk body rather than in it: Chipmunk 7 clears its
    // forces after every step, ours last until resetForces.
    const cpVect f = point2cpv(force);
    // Forces add up, and an offset from the body's position adds torque by the cross product. A
    // force of (0, 10) at offset (2, 0) adds 2 * 10 - 0 * 0 = 20.
    _info->force = cpvadd(_info->force, f);
    _info->torque += cpvcross(point2cpv(offset), f);
    // Wakes a sleeping body, which would otherwise not be stepped and would not respond to the new
    // force.
    cpBodyActivate(_info->getBody());
}

void PhysicsBody::resetForces()
{
    _info->force = cpvzero;
    _info->torque = 0;
}

void PhysicsBody::applyImpulse(const Vec2& impulse)
{
    applyImpulse(impulse, Vec2::ZERO);
}

void PhysicsBody::applyImpulse(const Vec2& impulse, const Vec2& offset)
{
    if (!isFinite(impulse) || !isFinite(offset)) {
        log("PhysicsBody: impulse or offset is not a number; refused");
        return;
    }
    cpBody* body = _info->getBody();
    // The offset is added to the body's position along the world axes, so it does not turn with
    // the body.
    cpBodyApplyImpulseAtWorldPoint(body, point2cpv(impulse), cpvadd(cpBodyGetPosition(body), point2cpv(offset)));
}

void PhysicsBody::applyTorque(float torque)
{
    if (!isFinite(torque)) {
        log("PhysicsBody: torque is not a number; refused");
        return;
    }
    cpBodyActivate(_info->getBody());
    // Assigned, not added: this replaces any torque that applyForce has built up from offsets.
    _info->torque = torque;
}

void PhysicsBody::setVelocity(const Vec2& velocity)
{
    if (!isFinite(velocity)) {
        log("PhysicsBody: velocity is not a number; refused");
        return;
    }
    if (!_dynamic)
        return;
    cpBodySetVelocity(_info->getBody(), point2cpv(velocity));
}

Vec2 PhysicsBody::getVelocity()
{
    return cpv2point(cpBodyGetVelocity(_info->getBody()));
}

// Uses Chipmunk's own measure, radians per second with counterclockwise positive in a y-up world.
// setRotation, by contrast, takes degrees and flips the sign.
void PhysicsBody::setAngularVelocity(float velocity)
{
    if (!isFinite(velocity)) {
        log("PhysicsBody: angular velocity is not a number; refused");
        return;
    }
    if (!_dynamic)
        return;
    cpBodySetAngularVelocity(_info->getBody(), velocity);
}

float PhysicsBody::getAngularVelocity()
{
    return float(cpBodyGetAngularVelocity(_info->getBody()));
}

Vec2 PhysicsBody::getVelocityAtLocalPoint(const Vec2& point)
{
    return cpv2point(cpBodyGetVelocityAtLocalPoint(_info->getBody(), point2cpv(point)));
}

Vec2 PhysicsBody::getVelocityAtWorldPoint(const Vec2& point)
{
    return cpv2point(cpBodyGetVelocityAtWorldPoint(_info->getBody(), point2cpv(point)));
}

void PhysicsBody::setVelocityLimit(float limit)
{
    // Infinity passes this test and is stored; NaN and negative limits leave the old limit in
    // force.
    if (std::isnan(limit) || limit < 0) {
        log("PhysicsBody: velocity limit %f refused", double(limit));
        return;
    }
    cpBodyActivate(_info->getBody());
    _info->velocityLimit = limit;
}

float PhysicsBody::getVelocityLimit()
{
    return float(_info->velocityLimit);
}

void PhysicsBody::setAngularVelocityLimit(float limit)
{
    if (std::isnan(limit) || limit < 0) {
        log("PhysicsBody: angular velocity limit %f refused", double(limit));
        return;
    }
    cpBodyActivate(_info->getBody());
    _info->angularVelocityLimit = limit;
}

float PhysicsBody::getAngularVelocityLimit()
{
    return float(_info->angularVelocityLimit);
}

// ---- world, masks, position ----

void PhysicsBody::removeFromWorld()
{
    if (_world)
        _world->removeBody(this);
}

void PhysicsBody::removeJoint(PhysicsJoint* joint)
{
    // A joint that is not in the list is ignored, so both a joint's removal and a body's
    // destructor may call this.
    auto it = std::find(_joints.begin(), _joints.end(), joint);
    if (it != _joints.end())
        _joints.erase(it);
}

// The mask goes to the shapes present now and is not stored in the body, so the call has no effect
// on a body without shapes.
void PhysicsBody::setCategoryBitmask(int bitmask)
{
    for (PhysicsShape* shape : _shapes)
        shape->setCategoryBitmask(bitmask);
}

void PhysicsBody::setContactTestBitmask(int bitmask)
{
    for (PhysicsShape* shape : _shapes)
        shape->setContactTestBitmask(bitmask);
}

void PhysicsBody::setCollisionBitmask(int bitmask)
{
    for (PhysicsShape* shape : _shapes)
        shape->setCollisionBitmask(bitmask);
}

void PhysicsBody::setGroup(int group)
{
    for (PhysicsShape* shape : _shapes)
        shape->setGroup(group);
}

int PhysicsBody::getCategoryBitmask() const
{
    // Speaks for the first shape alone, even when the others have different masks. With no shapes
    // the answer is -1, which has every bit set.
    return _shapes.empty() ? -1 : _shapes.front()->getCategoryBitmask();
}

int PhysicsBody::getContactTestBitmask() const
{
    return _shapes.empty() ? 0 : _shapes.front()->getContactTestBitmask();
}

int PhysicsBody::getCollisionBitmask() const
{
    return _shapes.empty() ? -1 : _shapes.front()->getCollisionBitmask();
}

int PhysicsBody::getGroup() const
{
    return _shapes.empty() ? 0 : _shapes.front()->getGroup();
}

Vec2 PhysicsBody::getPosition() const
{
    // Undoes the offset that setPosition adds. With offset (3, 0), setPosition(10, 20) puts the
    // Chipmunk body at (13, 20), and this returns (10, 20).
    const cpVect p = cpBodyGetPosition(_info->getBody());
    return Vec2(float(p.x - _positionOffset.x), float(p.y - _positionOffset.y));
}

float PhysicsBody::getRotation() const
{
    // Chipmunk angles are counterclockwise radians, the engine's are clockwise degrees. With no
    // offset, setRotation(90) stores -pi/2 and this returns 90.
    return -float(cpBodyGetAngle(_info->getBody()) * 180.0 / M_PI) - _rotationOffset;
}

void PhysicsBody::setPositionOffset(const Vec2& position)
{
    if (!isFinite(position)) {
        log("PhysicsBody: position offset is not a number; refused");
        return;
    }
    if (_positionOffset.equals(position))
        return;
    // Read under the old offset and written back under the new one, so getPosition keeps its
    // answer while the Chipmunk body moves. At position 10, changing the offset from 0 to 3 moves
    // the body from 10 to 13.
    const Vec2 pos = getPosition();
    _positionOffset = position;
    setPosition(pos);
}

void PhysicsBody::setRotationOffset(float rotation)
{
    if (!isFinite(rotation)) {
        log("PhysicsBody: rotation offset is not a number; refused");
        return;
    }
    // Changes of half a degree or less are ignored and the old offset stays. Larger ones keep
    // getRotation's answer and turn the Chipmunk body instead.
    if (std::fabs(_rotationOffset - rotation) > 0.5f) {
        const float rot = getRotation();
        _rotationOffset = rotation;
        setRotation(rot);
    }
}

void PhysicsBody::setPosition(const Vec2& position)
{
    if (!isFinite(position)) {
        log("PhysicsBody: position is not a number; refused");
        return;
    }
    cpBody* body = _info->getBody();
    cpBodySetPosition(body, cpv(double(position.x) + _positionOffset.x, double(position.y) + _positionOffset.y));
    // Queries before the next step see the shapes where they now are.
    cpSpace* space = cpBodyGetSpace(body);
    // Chipmunk does not allow reindexing in a locked space, so the shapes' index entries are left
    // alone in that case.
    if (space != nullptr && !cpSpaceIsLocked(space))
        cpSpaceReindexShapesForBody(space, body);
}

void PhysicsBody::setRotation(float rotation)
{
    if (!isFinite(rotation)) {
        log("PhysicsBody: rotation is not a number; refused");
        return;
    }
    cpBody* body = _info->getBody();
    cpBodySetAngle(body, -(double(rotation) + _rotationOffset) * M_PI / 180.0);
    cpSpace* space = cpBodyGetSpace(body);
    if (space != nullptr && !cpSpaceIsLocked(space))
        cpSpaceReindexShapesForBody(space, body);
}

void PhysicsBody::setScale(float scale)
{
    for (PhysicsShape* shape : _shapes)
        shape->setScale(scale);
}

void PhysicsBody::setScale(float scaleX, float scaleY)
{
    for (PhysicsShape* shape : _shapes)
        shape->setScale(scaleX, scaleY);
}

void PhysicsBody::setScaleX(float scaleX)
{
    for (PhysicsShape* shape : _shapes)
        shape->setScaleX(scaleX);
}

void PhysicsBody::setScaleY(float scaleY)
{
    for (PhysicsShape* shape : _shapes)
        shape->setScaleY(scaleY);
}

Vec2 PhysicsBody::local2World(const Vec2& point)
{
    // Works from the Chipmunk body's own position and angle, which include the offsets;
    // getPosition and getRotation leave them out.
    return cpv2point(cpBodyLocalToWorld(_info->getBody(), point2cpv(point)));
}

Vec2 PhysicsBody::world2Local(const Vec2& point)
{
    return cpv2point(cpBodyWorldToLocal(_info->getBody(), point2cpv(point)));
}

// ---- mass, moment and switches ----

void PhysicsBody::syncChipmunkBody()
{
    // The setters for mass, moment, rotation and the dynamic switch end here. In a locked space
    // only the pending flag is set. The fields already hold the new values, so one later call
    // writes them all, however many changes were made meanwhile.
    cpBody* body = _info->getBody();
    if (spaceLocked(body)) {
        _syncPending = true;
        return;
    }
    _syncPending = false;
    // Chipmunk rejects an infinite mass on a dynamic body, so such a body becomes kinematic even
    // while _dynamic stays true.
    const bool simulated = _dynamic && _mass != PHYSICS_INFINITY;
    const cpBodyType type = simulated ? CP_BODY_TYPE_DYNAMIC : CP_BODY_TYPE_KINEMATIC;
    // The type is set before the mass, because Chipmunk accepts a mass on dynamic bodies only and
    // recomputes it when a body becomes dynamic.
    if (cpBodyGetType(body) != type)
        cpBodySetType(body, type);
    if (simulated) {
        cpBodySetMass(body, _mass);
        // An infinite moment stops collisions and torque from turning the body. _moment keeps the
        // real value for when rotation is enabled again.
        cpBodySetMoment(body, _rotationEnabled ? double(_moment) : INFINITY);
    }
}

// Adds a shape's mass, or takes it away when negative. Starting from the placeholder 1, adding 5
// gives 5, not 6; taking 5 away again leaves 0, which is not allowed, so the placeholder 1
// returns. Infinity absorbs finite amounts, and subtracting infinity is ignored because the finite
// part is not known, so the body stays infinite until setMass gives it a finite mass.
void PhysicsBody::addMass(float mass)
{
    if (std::isnan(mass))
        return;
    if (mass == PHYSICS_INFINITY) {
        _mass = PHYSICS_INFINITY;
        _massDefault = false;
        _density = PHYSICS_INFINITY;
    } else if (mass == -PHYSICS_INFINITY) {
        return;
    } else {
        if (_massDefault) {
            _mass = 0;
            _massDefault = false;
        }
        if (_mass + mass > 0) {
            _mass += mass;
        } else {
            _mass = kDefaultMass;
            _massDefault = true;
        }
        _density = _area > 0 ? _mass / _area : 0;
    }
    syncChipmunkBody();
}

void PhysicsBody::setMass(float mass)
{
    // Zero and negative masses are ignored without a message, NaN with one. Infinity is accepted
    // and makes the body kinematic through syncChipmunkBody.
    if (std::isnan(mass) || mass <= 0) {
        if (std::isnan(mass))
            log("PhysicsBody: mass is not a number; refused");
        return;
    }
    _mass = mass;
    _massDefault = false;
    // Without any area the density is 0, which avoids a division by zero.
    _density = mass == PHYSICS_INFINITY ? PHYSICS_INFINITY : (_area > 0 ? mass / _area : 0);
    syncChipmunkBody();
}

// Follows the pattern of addMass: from the placeholder 200, adding 50 gives 50, and taking 50 away
// brings 200 back. An infinite moment is left as it is by finite amounts.
void PhysicsBody::addMoment(float moment)
{
    if (std::isnan(moment))
        return;
    if (moment == PHYSICS_INFINITY) {
        _moment = PHYSICS_INFINITY;
        _momentDefault = false;
    } else if (moment == -PHYSICS_INFINITY) {
        return;
    } else if (_moment != PHYSICS_INFINITY) {
        if (_momentDefault) {
            _moment = 0;
            _momentDefault = false;
        }
        if (_moment + moment > 0) {
            _moment += moment;
        } else {
            _moment = kDefaultMoment;
            _momentDefault = true;
        }
    }
    syncChipmunkBody();
}

void PhysicsBody::setMoment(float moment)
{
    if (std::isnan(moment) || moment <= 0) {
        log("PhysicsBody: moment %f refused (it must be positive)", double(moment));
        return;
    }
    _moment = moment;
    _momentDefault = false;
    syncChipmunkBody();
}

void PhysicsBody::setDynamic(bool dynamic)
{
    if (dynamic == _dynamic)
        return;
    _dynamic = dynamic;
    // The body turns kinematic in the space instead of leaving it with
    // infinite mass: Chipmunk 7 keeps every body's shapes on a body in the space.
    syncChipmunkBody();
    // A kinematic body keeps moving at its last velocity, so turning dynamics off must also stop
    // it. Clearing the stored forces keeps them from acting when it becomes dynamic again.
    if (!dynamic) {
        cpBody* body = _info->getBody();
        cpBodySetVelocity(body, cpvzero);
        cpBodySetAngularVelocity(body, 0);
        resetForces();
    }
}

void PhysicsBody::setGravityEnable(bool enable)
{
    if (enable == _gravityEnabled)
        return;
    // No counter-force of gravity × mass: the velocity function leaves
    // gravity out, since Chipmunk 7 would clear such a force every step.
    _gravityEnabled = enable;
    _info->gravityEnabled = enable;
    // A sleeping body is not stepped, so it must wake for the new setting to show.
    cpBodyActivate(_info->getBody());
}

void PhysicsBody::setRotationEnable(bool enable)
{
    if (enable == _rotationEnabled)
        return;
    _rotationEnabled = enable;
    syncChipmunkBody();
}

void PhysicsBody::setEnable(bool enable)
{
    if (enable == _enabled)
        return;
    _enabled = enable;
    // Without a world just the flag changes; addShape reads it before handing shapes to a world.
    if (_world) {
        if (enable)
            _world->addBodyOrDelay(this);
        else
            _world->removeBodyOrDelay(this);
    }
}

bool PhysicsBody::isResting() const
{
    return cpBodyIsSleeping(_info->getBody());
}

void PhysicsBody::setResting(bool rest)
{
    cpBody* body = _info->getBody();
    cpSpace* space = cpBodyGetSpace(body);
    if (space == nullptr || _world == nullptr) {
        log("PhysicsBody: only a body in a world can rest");
        return;
    }
    // Chipmunk treats sleeping or waking a body in a locked space as an error, so the request is
    // refused here, not put off.
    if (cpSpaceIsLocked(space)) {
        log("PhysicsBody: a body cannot rest or wake while the world is stepping or in a query");
        return;
    }
    if (rest && !cpBodyIsSleeping(body)) {
        if (cpBodyGetType(body) != CP_BODY_TYPE_DYNAMIC) {
            log("PhysicsBody: only a dynamic body of finite mass can rest");
            return;
        }
        // Must come before cpBodySleep, which Chipmunk rejects in a space with no sleep time
        // threshold.
        _world->_info->enableSleeping();
        cpBodySleep(body);
    } else if (!rest && cpBodyIsSleeping(body)) {
        cpBodyActivate(body);
    }
}

void PhysicsBody::setLinearDamping(float damping)
{
    if (!isFinite(damping)) {
        log("PhysicsBody: damping is not a number; refused");
        return;
    }
    _linearDamping = damping;
    // Recomputed from both dampings, so that clearing one does not switch off the other. update
    // reads this flag to skip the work when both are 0.
    _isDamping = _linearDamping != 0 || _angularDamping != 0;
}

void PhysicsBody::setAngularDamping(float damping)
{
    if (!isFinite(damping)) {
        log("PhysicsBody: damping is not a number; refused");
        return;
    }
    _angularDamping = damping;
    _isDamping = _linearDamping != 0 || _angularDamping != 0;
}

// ---- write-back ----

void PhysicsBody::update(float delta)
{
    // Without a node nothing below runs, damping included.
    if (_node == nullptr)
        return;
    for (PhysicsShape* shape : _shapes)
        shape->update(delta);

    Node* parent = _node->getParent();
    Node* scene = _world ? &_world->getScene() : nullptr;
    Vec2 position = getPosition();
    float rotation = getRotation();
    // The body's position is in scene coordinates, which suit a node placed directly in the scene.
    // Under another parent it is converted to that parent's space, and the ancestors' rotations
    // are subtracted: a body at 90 degrees under a parent at 30 gives the node 60.
    if (parent != nullptr && parent != scene) {
        if (scene != nullptr)
            position = parent->convertToNodeSpace(scene->convertToWorldSpace(position));
        for (Node* n = parent; n != nullptr && n != scene; n = n->getParent())
            rotation -= n->getRotation();
    }
    // Both tags are raised just for the two node writes below, marking them as coming from the
    // body. They must be lowered again before returning.
    _positionResetTag = _rotationResetTag = true;
    _node->setPosition(position);
    _node->setRotation(rotation);
    _positionResetTag = _rotationResetTag = false;

    // A resting body is skipped because setting its velocity would wake it.
    if (_isDamping && _dynamic && !isResting()) {
        cpBody* body = _info->getBody();
        const cpVect v = cpBodyGetVelocity(body);
        // The share of velocity kept for this step. A delta of 0.1 and damping of 2 keep 1 - 0.2 =
        // 0.8; a delta of 0.5 and damping of 3 would give -0.5, which is clamped to 0 and stops
        // the body.
        const float lf = clamp01(1.0f - delta * _linearDamping);
        cpBodySetVelocity(body, cpv(v.x * lf, v.y * lf));
        const float af = clamp01(1.0f - delta * _angularDamping);
        cpBodySetAngularVelocity(body, cpBodyGetAngularVelocity(body) * af);
    }
}

} // namespace cc
