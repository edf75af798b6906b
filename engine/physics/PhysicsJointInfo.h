#pragma once
// The Chipmunk constraints behind one engine joint (two for the fixed joint,
// one for every other kind), freed with the record.

#include <chipmunk/chipmunk.h>

#include <vector>

namespace cc {

class PhysicsJoint;

class PhysicsJointInfo {
public:
    explicit PhysicsJointInfo(PhysicsJoint* joint)
        : _joint(joint)
    {
    }
    ~PhysicsJointInfo();
    PhysicsJointInfo(const PhysicsJointInfo&) = delete;
    PhysicsJointInfo& operator=(const PhysicsJointInfo&) = delete;

    void add(cpConstraint* constraint);
    PhysicsJoint* getJoint() const { return _joint; }
    const std::vector<cpConstraint*>& getConstraints() const { return _constraints; }

private:
    std::vector<cpConstraint*> _constraints;
    PhysicsJoint* _joint;
};

} // namespace cc
