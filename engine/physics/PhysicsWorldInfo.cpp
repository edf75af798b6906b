/*
 * Owns one Chipmunk space and fills it from raw bodies and from shape and joint objects that may
 * each wrap several Chipmunk handles. The order of calls matters: a body goes in before its
 * shapes, because addShape passes over a shape whose body is not in this space. The remove calls
 * answer true even when there was nothing to remove, so a false from them means only that the
 * space was locked.
 */
#include "physics/PhysicsWorldInfo.h"

#include "physics/PhysicsHelper.h"
#include "physics/PhysicsJointInfo.h"
#include "physics/PhysicsShapeInfo.h"

#include <cfloat>

namespace cc {

PhysicsWorldInfo::PhysicsWorldInfo()
    : _space(cpSpaceNew())
{
}

PhysicsWorldInfo::~PhysicsWorldInfo()
{
    // cpSpaceFree does not free the bodies, shapes and constraints still in the space; those
    // remain for their owners to free.
    if (_space)
        cpSpaceFree(_space);
}

void PhysicsWorldInfo::setGravity(const Vec2& gravity)
{
    cpSpaceSetGravity(_space, PhysicsHelper::point2cpv(gravity));
}

bool PhysicsWorldInfo::isLocked() const
{
    return cpSpaceIsLocked(_space);
}

// Every add and remove below tests membership first, and does nothing while
// the space is locked: Chipmunk stops the process on a repeated add, on a
// removal of what is not there and on any change during a step.
bool PhysicsWorldInfo::addBody(cpBody* body)
{
    if (isLocked())
        return false;
    if (body == nullptr || cpBodyGetSpace(body) != nullptr)
        return cpBodyGetSpace(body) == _space;
    cpSpaceAddBody(_space, body);
    return true;
}

bool PhysicsWorldInfo::removeBody(cpBody* body)
{
    if (isLocked())
        return false;
    if (body != nullptr && cpSpaceContainsBody(_space, body))
        cpSpaceRemoveBody(_space, body);
    return true;
}

bool PhysicsWorldInfo::addShape(const PhysicsShapeInfo& shape)
{
    if (isLocked())
        return false;
    for (cpShape* s : shape.getShapes()) {
        // A shape already in a space, this one or another, stays where it is. The result is still
        // true, so true does not prove that the shapes went in.
        if (cpShapeGetSpace(s) != nullptr)
            continue;
        cpBody* body = cpShapeGetBody(s);
        if (body == nullptr || cpBodyGetSpace(body) != _space)
            continue;
        cpSpaceAddShape(_space, s);
    }
    return true;
}

bool PhysicsWorldInfo::removeShape(const PhysicsShapeInfo& shape)
{
    if (isLocked())
        return false;
    for (cpShape* s : shape.getShapes()) {
        if (cpSpaceContainsShape(_space, s))
            cpSpaceRemoveShape(_space, s);
    }
    return true;
}

bool PhysicsWorldInfo::addJoint(const PhysicsJointInfo& joint)
{
    if (isLocked())
        return false;
    for (cpConstraint* c : joint.getConstraints()) {
        if (cpConstraintGetSpace(c) == nullptr)
            cpSpaceAddConstraint(_space, c);
    }
    return true;
}

bool PhysicsWorldInfo::removeJoint(const PhysicsJointInfo& joint)
{
    if (isLocked())
        return false;
    for (cpConstraint* c : joint.getConstraints()) {
        if (cpSpaceContainsConstraint(_space, c))
            cpSpaceRemoveConstraint(_space, c);
    }
    return true;
}

void PhysicsWorldInfo::step(float delta)
{
    // Collision callbacks run inside cpSpaceStep, so a nested step from one of them is dropped
    // here.
    if (!isLocked())
        cpSpaceStep(_space, PhysicsHelper::float2cpfloat(delta));
}

void PhysicsWorldInfo::enableSleeping()
{
    // A new space has an infinite threshold, which turns sleeping off. A finite threshold set
    // earlier is kept, and a second call changes nothing.
    if (!(cpSpaceGetSleepTimeThreshold(_space) < INFINITY))
        cpSpaceSetSleepTimeThreshold(_space, DBL_MAX);
}

} // namespace cc
