// Rows of cc.PhysicsBody. Receivers are checked; a shape argument must be a
// live shape (nil is the row's error, as for every object the body would
// otherwise be handed as null). The point-list creates and the joint list
// come from the module's hand-written additions.

#include "lua/bindings/physics/LuaPhysicsRecords.h"
#include "lua/bindings/physics/LuaPhysicsTypes.h"

#include "2d/Node.h"

namespace cc {
namespace lua {

// The node a body is attached to, pushed as its registered class ("cc.Node"
// for a class without one); nil when the body has no node.
struct BodyNode {
    // Borrowed from the body and may be null. The wrapper lives only from bodyGetNode's return
    // until the push, so it takes no reference on the node.
    Node* node;
};
// This specialization must stand before kPhysicsBodyRows, whose getNode row needs it, and inside
// cc::lua, which is why that namespace is opened here and closed again before the wrappers. Keying
// it on BodyNode instead of Node* keeps the rule local: how a plain Node* result is pushed
// elsewhere does not change.
template <>
struct Push<BodyNode> {
    static void push(lua_State* L, const BodyNode& v) { object_to_luaval(L, "cc.Node", v.node); }
};

} // namespace lua

using namespace lua;

namespace {

// Binding PhysicsBody::getNode directly would give the row a plain Node* result; the changed
// return type is what selects Push<BodyNode>.
BodyNode bodyGetNode(PhysicsBody* self) { return BodyNode{self->getNode()}; }

// ---- overloads and optional arguments ----

PhysicsShape* bodyAddShape1(PhysicsBody* self, PhysicsShape* shape) { return self->addShape(shape); }
// C++ default arguments are not part of a function's type, so a row cannot see them through a
// function pointer. Hence one wrapper for each argument count: the short form omits the flag and
// lets the C++ default decide, the long form passes the script's value. The digit at the end of a
// wrapper's name counts the arguments a script gives, without the receiver.
PhysicsShape* bodyAddShape2(PhysicsBody* self, PhysicsShape* shape, bool addMassAndMoment)
{
    return self->addShape(shape, addMassAndMoment);
}

// Omits the flag instead of repeating its default here, so a changed default in PhysicsBody
// reaches scripts after a rebuild without an edit to this wrapper.
void bodyRemoveAllShapes0(PhysicsBody* self) { self->removeAllShapes(); }
void bodyRemoveAllShapes1(PhysicsBody* self, bool reduce) { self->removeAllShapes(reduce); }

// The removeShape overloads get four distinct names because a row needs one definite function for
// each candidate, and the address of an overloaded name is ambiguous. They stand in the order in
// which the row lists them: removeShape(7, true) fits this tag form, while removeShape(shape,
// true) fails to convert to a number and goes on to bodyRemoveShape2.
void bodyRemoveShapeTag2(PhysicsBody* self, int tag, bool reduce) { self->removeShape(tag, reduce); }
void bodyRemoveShape2(PhysicsBody* self, PhysicsShape* shape, bool reduce) { self->removeShape(shape, reduce); }
void bodyRemoveShapeTag1(PhysicsBody* self, int tag) { self->removeShape(tag); }
void bodyRemoveShape1(PhysicsBody* self, PhysicsShape* shape) { self->removeShape(shape); }

// The row lists this two-vector form ahead of bodyApplyImpulse1. With one vector the offset is
// left to the C++ default.
void bodyApplyImpulse2(PhysicsBody* self, const Vec2& impulse, const Vec2& offset) { self->applyImpulse(impulse, offset); }
void bodyApplyImpulse1(PhysicsBody* self, const Vec2& impulse) { self->applyImpulse(impulse); }
void bodyApplyForce2(PhysicsBody* self, const Vec2& force, const Vec2& offset) { self->applyForce(force, offset); }
void bodyApplyForce1(PhysicsBody* self, const Vec2& force) { self->applyForce(force); }

// These three differ in argument count alone, which is what lets the row choose without looking at
// types: create() lands here, create(10) passes mass 10, and create(10, 200) adds moment 200. A
// new form with a count already used could not be told apart.
PhysicsBody* bodyCreate0() { return PhysicsBody::create(); }
PhysicsBody* bodyCreate1(float mass) { return PhysicsBody::create(mass); }
PhysicsBody* bodyCreate2(float mass, float moment) { return PhysicsBody::create(mass, moment); }

// The creates are static in PhysicsBody, so these wrappers have no self parameter and their rows
// use S, not F.
PhysicsBody* bodyCreateBox1(const Size& size) { return PhysicsBody::createBox(size); }
PhysicsBody* bodyCreateBox2(const Size& size, const PhysicsMaterial& material)
{
    return PhysicsBody::createBox(size, material);
}
// Optional arguments can be left out only from the end. A script that wants an offset has to give
// a material too, since no candidate takes (size, offset).
PhysicsBody* bodyCreateBox3(const Size& size, const PhysicsMaterial& material, const Vec2& offset)
{
    return PhysicsBody::createBox(size, material, offset);
}

PhysicsBody* bodyCreateCircle1(float radius) { return PhysicsBody::createCircle(radius); }
PhysicsBody* bodyCreateCircle2(float radius, const PhysicsMaterial& material)
{
    return PhysicsBody::createCircle(radius, material);
}
// Same ladder as createBox with a radius in place of the size: the third argument is the offset.
PhysicsBody* bodyCreateCircle3(float radius, const PhysicsMaterial& material, const Vec2& offset)
{
    return PhysicsBody::createCircle(radius, material, offset);
}

// Both end points are required, so the shortest form already takes two arguments and the ladder
// runs from 2 to 4.
PhysicsBody* bodyCreateEdgeSegment2(const Vec2& a, const Vec2& b) { return PhysicsBody::createEdgeSegment(a, b); }
PhysicsBody* bodyCreateEdgeSegment3(const Vec2& a, const Vec2& b, const PhysicsMaterial& material)
{
    return PhysicsBody::createEdgeSegment(a, b, material);
}
// The border comes after the material, so a script that sets it must name a material as well.
PhysicsBody* bodyCreateEdgeSegment4(const Vec2& a, const Vec2& b, const PhysicsMaterial& material, float border)
{
    return PhysicsBody::createEdgeSegment(a, b, material, border);
}

PhysicsBody* bodyCreateEdgeBox1(const Size& size) { return PhysicsBody::createEdgeBox(size); }
PhysicsBody* bodyCreateEdgeBox2(const Size& size, const PhysicsMaterial& material)
{
    return PhysicsBody::createEdgeBox(size, material);
}
// The third argument is the border here, while in createBox and createCircle it is the offset. A
// call moved from createBox to createEdgeBox therefore needs a number put in before its vector.
PhysicsBody* bodyCreateEdgeBox3(const Size& size, const PhysicsMaterial& material, float border)
{
    return PhysicsBody::createEdgeBox(size, material, border);
}
// The only form with an offset: createEdgeBox(size, material, 2, offset) reaches it, with border
// 2.
PhysicsBody* bodyCreateEdgeBox4(const Size& size, const PhysicsMaterial& material, float border, const Vec2& offset)
{
    return PhysicsBody::createEdgeBox(size, material, border, offset);
}

// M binds a member function directly, F a free function whose first parameter is the receiver, and
// S a function without a receiver. DEFAULTS rows list their candidates from fewest to most
// arguments; the OVERLOADED rows put the longer forms first, and for removeShape the tag ahead of
// the shape at each length. Keep those orders when adding a form. The number after an overloaded
// policy is the count named in its error text, not a limit on the candidates: applyImpulse says 1
// but also takes 2. The strings are the names scripts call, so renaming one breaks them.
const MethodRow kPhysicsBodyRows[] = {
    row<SINGLE>("isGravityEnabled", M<&PhysicsBody::isGravityEnabled>{}),
    row<SINGLE>("resetForces", M<&PhysicsBody::resetForces>{}),
    row<SINGLE>("getVelocityLimit", M<&PhysicsBody::getVelocityLimit>{}),
    row<SINGLE>("setGroup", M<&PhysicsBody::setGroup>{}),
    row<SINGLE>("getMass", M<&PhysicsBody::getMass>{}),
    row<SINGLE>("getCollisionBitmask", M<&PhysicsBody::getCollisionBitmask>{}),
    row<SINGLE>("getRotationOffset", M<&PhysicsBody::getRotationOffset>{}),
    row<SINGLE>("getRotation", M<&PhysicsBody::getRotation>{}),
    row<SINGLE>("getMoment", M<&PhysicsBody::getMoment>{}),
    row<OVERLOADED, 1>("applyImpulse", F<bodyApplyImpulse2>{}, F<bodyApplyImpulse1>{}),
    row<SINGLE>("setRotationOffset", M<&PhysicsBody::setRotationOffset>{}),
    row<OVERLOADED, 1>("applyForce", F<bodyApplyForce2>{}, F<bodyApplyForce1>{}),
    row<DEFAULTS>("addShape", F<bodyAddShape1>{}, F<bodyAddShape2>{}),
    row<SINGLE>("applyTorque", M<&PhysicsBody::applyTorque>{}),
    row<SINGLE>("getAngularVelocityLimit", M<&PhysicsBody::getAngularVelocityLimit>{}),
    row<SINGLE>("setAngularVelocityLimit", M<&PhysicsBody::setAngularVelocityLimit>{}),
    row<SINGLE>("getVelocity", M<&PhysicsBody::getVelocity>{}),
    row<SINGLE>("getLinearDamping", M<&PhysicsBody::getLinearDamping>{}),
    row<DEFAULTS>("removeAllShapes", F<bodyRemoveAllShapes0>{}, F<bodyRemoveAllShapes1>{}),
    row<SINGLE>("setAngularDamping", M<&PhysicsBody::setAngularDamping>{}),
    row<SINGLE>("setVelocityLimit", M<&PhysicsBody::setVelocityLimit>{}),
    row<SINGLE>("setResting", M<&PhysicsBody::setResting>{}),
    row<SINGLE>("getPositionOffset", M<&PhysicsBody::getPositionOffset>{}),
    row<SINGLE>("setCategoryBitmask", M<&PhysicsBody::setCategoryBitmask>{}),
    row<SINGLE>("getWorld", M<&PhysicsBody::getWorld>{}),
    row<SINGLE>("getAngularVelocity", M<&PhysicsBody::getAngularVelocity>{}),
    row<SINGLE>("getPosition", M<&PhysicsBody::getPosition>{}),
    row<SINGLE>("setGravityEnable", M<&PhysicsBody::setGravityEnable>{}),
    row<SINGLE>("getGroup", M<&PhysicsBody::getGroup>{}),
    row<SINGLE>("setMoment", M<&PhysicsBody::setMoment>{}),
    row<SINGLE>("getTag", M<&PhysicsBody::getTag>{}),
    row<SINGLE>("local2World", M<&PhysicsBody::local2World>{}),
    row<SINGLE>("getCategoryBitmask", M<&PhysicsBody::getCategoryBitmask>{}),
    row<SINGLE>("setDynamic", M<&PhysicsBody::setDynamic>{}),
    row<SINGLE>("getFirstShape", M<&PhysicsBody::getFirstShape>{}),
    row<SINGLE>("getShapes", M<&PhysicsBody::getShapes>{}),
    row<SINGLE>("getContactTestBitmask", M<&PhysicsBody::getContactTestBitmask>{}),
    row<SINGLE>("setAngularVelocity", M<&PhysicsBody::setAngularVelocity>{}),
    row<SINGLE>("setEnable", M<&PhysicsBody::setEnable>{}),
    row<SINGLE>("world2Local", M<&PhysicsBody::world2Local>{}),
    row<SINGLE>("isEnabled", M<&PhysicsBody::isEnabled>{}),
    // A tag first, then a shape; the count text (1) when neither converts.
    row<OVERLOADED, 1>("removeShape", F<bodyRemoveShapeTag2>{}, F<bodyRemoveShape2>{}, F<bodyRemoveShapeTag1>{},
                       F<bodyRemoveShape1>{}),
    row<SINGLE>("setMass", M<&PhysicsBody::setMass>{}),
    row<SINGLE>("addMoment", M<&PhysicsBody::addMoment>{}),
    row<SINGLE>("setVelocity", M<&PhysicsBody::setVelocity>{}),
    row<SINGLE>("setLinearDamping", M<&PhysicsBody::setLinearDamping>{}),
    row<SINGLE>("setCollisionBitmask", M<&PhysicsBody::setCollisionBitmask>{}),
    row<SINGLE>("setPositionOffset", M<&PhysicsBody::setPositionOffset>{}),
    row<SINGLE>("setRotationEnable", M<&PhysicsBody::setRotationEnable>{}),
    row<SINGLE>("isRotationEnabled", M<&PhysicsBody::isRotationEnabled>{}),
    row<SINGLE>("getAngularDamping", M<&PhysicsBody::getAngularDamping>{}),
    row<SINGLE>("getVelocityAtLocalPoint", M<&PhysicsBody::getVelocityAtLocalPoint>{}),
    row<SINGLE>("isResting", M<&PhysicsBody::isResting>{}),
    row<SINGLE>("addMass", M<&PhysicsBody::addMass>{}),
    row<SINGLE>("getShape", M<&PhysicsBody::getShape>{}),
    row<SINGLE>("setTag", M<&PhysicsBody::setTag>{}),
    row<SINGLE>("getVelocityAtWorldPoint", M<&PhysicsBody::getVelocityAtWorldPoint>{}),
    row<SINGLE>("setContactTestBitmask", M<&PhysicsBody::setContactTestBitmask>{}),
    row<SINGLE>("removeFromWorld", M<&PhysicsBody::removeFromWorld>{}),
    row<SINGLE>("isDynamic", M<&PhysicsBody::isDynamic>{}),
    row<SINGLE>("getNode", F<bodyGetNode>{}),
    row<DEFAULTS>("createBox", S<bodyCreateBox1>{}, S<bodyCreateBox2>{}, S<bodyCreateBox3>{}),
    row<DEFAULTS>("createEdgeSegment", S<bodyCreateEdgeSegment2>{}, S<bodyCreateEdgeSegment3>{},
                  S<bodyCreateEdgeSegment4>{}),
    // Dispatched on the count alone; every failure is the count text (2).
    row<OVERLOADED_BARE, 2>("create", S<bodyCreate0>{}, S<bodyCreate1>{}, S<bodyCreate2>{}),
    row<DEFAULTS>("createEdgeBox", S<bodyCreateEdgeBox1>{}, S<bodyCreateEdgeBox2>{}, S<bodyCreateEdgeBox3>{},
                  S<bodyCreateEdgeBox4>{}),
    row<DEFAULTS>("createCircle", S<bodyCreateCircle1>{}, S<bodyCreateCircle2>{}, S<bodyCreateCircle3>{}),
};

} // namespace

// The one function of this file with external linkage besides the Push specialization; wrappers
// and rows stay in the unnamed namespace. physicsManualDecls extends the same class by its Lua
// name with getJoints and the point-list creates, so a method absent from the rows above may be
// defined there.
std::vector<lua::ClassDecl> physicsBodyClasses()
{
    // The base is given by its Lua name, a plain string the compiler cannot check. The row array
    // has static storage and outlives the returned declaration.
    return {declareClass<PhysicsBody>("cc.Ref", kPhysicsBodyRows).withWord("physics")};
}

} // namespace cc
