#pragma once
// The Chipmunk space of one world. Every add and remove is checked against
// what the space holds, so that no call reaches one of Chipmunk's aborting
// checks (adding twice, removing what is not there, changing a locked space).

#include "math/Vec2.h"

#include <chipmunk/chipmunk.h>

namespace cc {

class PhysicsJointInfo;
class PhysicsShapeInfo;

class PhysicsWorldInfo {
public:
    PhysicsWorldInfo();
    ~PhysicsWorldInfo();
    PhysicsWorldInfo(const PhysicsWorldInfo&) = delete;
    PhysicsWorldInfo& operator=(const PhysicsWorldInfo&) = delete;

    cpSpace* getSpace() const { return _space; }
    void setGravity(const Vec2& gravity);

    // Each returns false (and changes nothing) while the space is locked.
    bool addBody(cpBody* body);
    bool removeBody(cpBody* body);
    // Shapes whose body is not in this space are skipped.
    bool addShape(const PhysicsShapeInfo& shape);
    bool removeShape(const PhysicsShapeInfo& shape);
    bool addJoint(const PhysicsJointInfo& joint);
    bool removeJoint(const PhysicsJointInfo& joint);

    bool isLocked() const;
    void step(float delta);
    // Lets bodies be put to sleep on request; a threshold this long never
    // sends a body to sleep by itself.
    void enableSleeping();

private:
    cpSpace* _space;
};

} // namespace cc
