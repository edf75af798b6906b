/*
 * Tags each constraint with its record on adding and frees them all in the destructor.
 */
#include "physics/PhysicsJointInfo.h"

namespace cc {

PhysicsJointInfo::~PhysicsJointInfo()
{
    // Each must have left its space before this.
    for (cpConstraint* constraint : _constraints)
        cpConstraintFree(constraint);
}

void PhysicsJointInfo::add(cpConstraint* constraint)
{
    if (constraint == nullptr)
        return;
    cpConstraintSetUserData(constraint, this);
    _constraints.push_back(constraint);
}

} // namespace cc
