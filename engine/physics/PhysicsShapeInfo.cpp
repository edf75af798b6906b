#include "physics/PhysicsShapeInfo.h"

namespace cc {

cpBody* PhysicsShapeInfo::getSharedBody()
{
    // Made once and never freed: shapes of any world may rest on it.
    static cpBody* shared = cpBodyNewStatic();
    return shared;
}

PhysicsShapeInfo::PhysicsShapeInfo(PhysicsShape* shape)
    : _shape(shape)
    , _body(getSharedBody())
{
}

PhysicsShapeInfo::~PhysicsShapeInfo()
{
    for (cpShape* shape : _shapes) {
        cpShapeSetUserData(shape, nullptr);
        cpShapeFree(shape);
    }
}

void PhysicsShapeInfo::add(cpShape* shape)
{
    if (shape == nullptr)
        return;
    if (cpBody* body = cpShapeGetBody(shape))
        cpBodyActivate(body);
    cpShapeSetFilter(shape, cpShapeFilterNew(_group, CP_ALL_CATEGORIES, CP_ALL_CATEGORIES));
    cpShapeSetUserData(shape, this);
    _shapes.push_back(shape);
}

void PhysicsShapeInfo::setBody(cpBody* body)
{
    if (body == nullptr)
        body = getSharedBody();
    if (body == _body)
        return;
    _body = body;
    for (cpShape* shape : _shapes)
        cpShapeSetBody(shape, body);
}

void PhysicsShapeInfo::setGroup(cpGroup group)
{
    _group = group;
    for (cpShape* shape : _shapes) {
        if (cpBody* body = cpShapeGetBody(shape))
            cpBodyActivate(body);
        cpShapeFilter filter = cpShapeGetFilter(shape);
        filter.group = group;
        cpShapeSetFilter(shape, filter);
    }
}

// The record rides in the Chipmunk shape's user data rather than in a
// process-wide map from shape to record: the same answer without a shared table.
PhysicsShapeInfo* PhysicsShapeInfo::lookup(const cpShape* shape)
{
    return shape ? static_cast<PhysicsShapeInfo*>(cpShapeGetUserData(shape)) : nullptr;
}

} // namespace cc
