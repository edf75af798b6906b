#include "physics/PhysicsBodyInfo.h"

#include <chipmunk/chipmunk_structs.h>

#include <cmath>

namespace cc {

PhysicsBodyInfo::~PhysicsBodyInfo()
{
    if (_body)
        cpBodyFree(_body);
}

void PhysicsBodyInfo::setBody(cpBody* body)
{
    _body = body;
    if (_body) {
        cpBodySetUserData(_body, this);
        cpBodySetVelocityUpdateFunc(_body, &PhysicsBodyInfo::velocityFunc);
    }
}

cpBody* PhysicsBodyInfo::releaseBody()
{
    cpBody* body = _body;
    _body = nullptr;
    if (body)
        cpBodySetUserData(body, nullptr);
    return body;
}

void PhysicsBodyInfo::velocityFunc(cpBody* body, cpVect gravity, cpFloat damping, cpFloat dt)
{
    auto* info = static_cast<PhysicsBodyInfo*>(cpBodyGetUserData(body));
    if (info == nullptr) {
        cpBodyUpdateVelocity(body, gravity, damping, dt);
        return;
    }
    // Chipmunk clears forces after every step; ours persist. The fields are
    // written directly: the setters would wake the body and so keep it from
    // ever falling asleep.
    body->f = cpvadd(body->f, info->force);
    body->t += info->torque;
    cpBodyUpdateVelocity(body, info->gravityEnabled ? gravity : cpvzero, damping, dt);

    const cpFloat speed = cpvlength(body->v);
    if (speed > info->velocityLimit)
        body->v = cpvmult(body->v, info->velocityLimit / speed);
    if (std::fabs(body->w) > info->angularVelocityLimit)
        body->w = std::copysign(info->angularVelocityLimit, body->w);
}

} // namespace cc
