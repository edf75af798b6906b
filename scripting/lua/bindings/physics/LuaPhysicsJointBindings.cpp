// The joint classes: cc.PhysicsJoint with the accessors every joint has and
// the static destroy, and the eleven kinds with their construct functions and
// parameters. Joints are not reference counted: they reach Lua through the
// native-object registry and read as destroyed once the joint is gone
// (destroyed by a script, by its world or with one of its bodies).

#include "lua/bindings/physics/LuaPhysicsTypes.h"

namespace cc {

using namespace lua;

namespace {

// PhysicsJointLimit::construct is overloaded, so its address alone would not say which form is
// meant; limit6 and limit4 give the row one definite function each.
PhysicsJointLimit* limit6(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2, float min, float max)
{
    return PhysicsJointLimit::construct(a, b, anchr1, anchr2, min, max);
}
// Passes no range, leaving min and max to the C++ side. A script can set them afterwards with
// setMin and setMax.
PhysicsJointLimit* limit4(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2)
{
    return PhysicsJointLimit::construct(a, b, anchr1, anchr2);
}
// Takes no anchors, so its third and fourth arguments are numbers, whereas in limit4 those places
// hold the two anchor points.
PhysicsJointRotaryLimit* rotaryLimit4(PhysicsBody* a, PhysicsBody* b, float min, float max)
{
    return PhysicsJointRotaryLimit::construct(a, b, min, max);
}
// The form without a range; as with limit4, the bounds are whatever the C++ construct chooses
// until setMin or setMax is called.
PhysicsJointRotaryLimit* rotaryLimit2(PhysicsBody* a, PhysicsBody* b) { return PhysicsJointRotaryLimit::construct(a, b); }

// Every kind reaches these rows. Their receivers are checked by name
// (CheckedSelf): a joint of any kind passes, nil and a destroyed joint raise
// the receiver text, anything else the argument text. (The plain receiver
// reader is shared by every instantiation for PhysicsJoint in the program,
// whatever Lua type name that instantiation was given.)
const MethodRow kJointRows[] = {
    row<SINGLE>("getBodyA", CheckedSelf<M<&PhysicsJoint::getBodyA>>{}),
    row<SINGLE>("getBodyB", CheckedSelf<M<&PhysicsJoint::getBodyB>>{}),
    row<SINGLE>("getMaxForce", CheckedSelf<M<&PhysicsJoint::getMaxForce>>{}),
    row<SINGLE>("setMaxForce", CheckedSelf<M<&PhysicsJoint::setMaxForce>>{}),
    row<SINGLE>("isEnabled", CheckedSelf<M<&PhysicsJoint::isEnabled>>{}),
    row<SINGLE>("setEnable", CheckedSelf<M<&PhysicsJoint::setEnable>>{}),
    row<SINGLE>("setCollisionEnable", CheckedSelf<M<&PhysicsJoint::setCollisionEnable>>{}),
    row<SINGLE>("getWorld", CheckedSelf<M<&PhysicsJoint::getWorld>>{}),
    row<SINGLE>("setTag", CheckedSelf<M<&PhysicsJoint::setTag>>{}),
    row<SINGLE>("removeFormWorld", CheckedSelf<M<&PhysicsJoint::removeFormWorld>>{}),
    row<SINGLE>("isCollisionEnabled", CheckedSelf<M<&PhysicsJoint::isCollisionEnabled>>{}),
    row<SINGLE>("getTag", CheckedSelf<M<&PhysicsJoint::getTag>>{}),
    row<SINGLE>("destroy", S<&PhysicsJoint::destroy>{}),
};

// Everything but construction comes from kJointRows through the base class. Taking the address of
// construct directly works only while that name has a single overload; a second one would need
// named wrappers and an overloaded row, as for the limit joint.
const MethodRow kJointFixedRows[] = {
    row<SINGLE>("construct", S<&PhysicsJointFixed::construct>{}),
};

// These rows use plain M receivers, unlike kJointRows, because they belong to a single kind. The
// construct row picks by argument count: six arguments reach limit6 and four reach limit4, while
// five match neither and raise the count text, which names 4.
const MethodRow kJointLimitRows[] = {
    row<SINGLE>("setAnchr2", M<&PhysicsJointLimit::setAnchr2>{}),
    row<SINGLE>("setAnchr1", M<&PhysicsJointLimit::setAnchr1>{}),
    row<SINGLE>("setMax", M<&PhysicsJointLimit::setMax>{}),
    row<SINGLE>("getAnchr2", M<&PhysicsJointLimit::getAnchr2>{}),
    row<SINGLE>("getAnchr1", M<&PhysicsJointLimit::getAnchr1>{}),
    row<SINGLE>("getMin", M<&PhysicsJointLimit::getMin>{}),
    row<SINGLE>("getMax", M<&PhysicsJointLimit::getMax>{}),
    row<SINGLE>("setMin", M<&PhysicsJointLimit::setMin>{}),
    row<OVERLOADED_BARE, 4>("construct", S<limit6>{}, S<limit4>{}),
};

// No accessors of its own: a script gives the joint's placement at construction, and later calls
// such as setMaxForce or setEnable go to the inherited rows.
const MethodRow kJointPinRows[] = {
    row<SINGLE>("construct", S<&PhysicsJointPin::construct>{}),
};

// The distance can be read and changed after construction; the anchors are not exposed for this
// kind.
const MethodRow kJointDistanceRows[] = {
    row<SINGLE>("setDistance", M<&PhysicsJointDistance::setDistance>{}),
    row<SINGLE>("getDistance", M<&PhysicsJointDistance::getDistance>{}),
    row<SINGLE>("construct", S<&PhysicsJointDistance::construct>{}),
};

// Five get/set pairs (both anchors, rest length, stiffness, damping) plus construct. Keep each
// pair together when a parameter is added or removed, so that scripts can read back what they set.
const MethodRow kJointSpringRows[] = {
    row<SINGLE>("setAnchr2", M<&PhysicsJointSpring::setAnchr2>{}),
    row<SINGLE>("setAnchr1", M<&PhysicsJointSpring::setAnchr1>{}),
    row<SINGLE>("getDamping", M<&PhysicsJointSpring::getDamping>{}),
    row<SINGLE>("setStiffness", M<&PhysicsJointSpring::setStiffness>{}),
    row<SINGLE>("getRestLength", M<&PhysicsJointSpring::getRestLength>{}),
    row<SINGLE>("getAnchr2", M<&PhysicsJointSpring::getAnchr2>{}),
    row<SINGLE>("getAnchr1", M<&PhysicsJointSpring::getAnchr1>{}),
    row<SINGLE>("getStiffness", M<&PhysicsJointSpring::getStiffness>{}),
    row<SINGLE>("setRestLength", M<&PhysicsJointSpring::setRestLength>{}),
    row<SINGLE>("setDamping", M<&PhysicsJointSpring::setDamping>{}),
    row<SINGLE>("construct", S<&PhysicsJointSpring::construct>{}),
};

// There is no Anchr1 pair: the groove, a segment from GrooveA to GrooveB on the first body, takes
// the place of the first anchor, and Anchr2 is the point on the second body that slides along it.
const MethodRow kJointGrooveRows[] = {
    row<SINGLE>("setAnchr2", M<&PhysicsJointGroove::setAnchr2>{}),
    row<SINGLE>("setGrooveA", M<&PhysicsJointGroove::setGrooveA>{}),
    row<SINGLE>("setGrooveB", M<&PhysicsJointGroove::setGrooveB>{}),
    row<SINGLE>("getGrooveA", M<&PhysicsJointGroove::getGrooveA>{}),
    row<SINGLE>("getGrooveB", M<&PhysicsJointGroove::getGrooveB>{}),
    row<SINGLE>("getAnchr2", M<&PhysicsJointGroove::getAnchr2>{}),
    row<SINGLE>("construct", S<&PhysicsJointGroove::construct>{}),
};

// The angular counterpart of the spring rows: a rest angle replaces the rest length, and there are
// no anchors because the joint acts on the bodies' relative rotation.
const MethodRow kJointRotarySpringRows[] = {
    row<SINGLE>("getDamping", M<&PhysicsJointRotarySpring::getDamping>{}),
    row<SINGLE>("setRestAngle", M<&PhysicsJointRotarySpring::setRestAngle>{}),
    row<SINGLE>("getStiffness", M<&PhysicsJointRotarySpring::getStiffness>{}),
    row<SINGLE>("setStiffness", M<&PhysicsJointRotarySpring::setStiffness>{}),
    row<SINGLE>("setDamping", M<&PhysicsJointRotarySpring::setDamping>{}),
    row<SINGLE>("getRestAngle", M<&PhysicsJointRotarySpring::getRestAngle>{}),
    row<SINGLE>("construct", S<&PhysicsJointRotarySpring::construct>{}),
};

// Min and max here bound an angle, not a distance as in kJointLimitRows. The construct row takes
// four or two arguments; a call with three fits neither and raises the count text, which names 4,
// the longer form.
const MethodRow kJointRotaryLimitRows[] = {
    row<SINGLE>("getMax", M<&PhysicsJointRotaryLimit::getMax>{}),
    row<SINGLE>("setMin", M<&PhysicsJointRotaryLimit::setMin>{}),
    row<SINGLE>("setMax", M<&PhysicsJointRotaryLimit::setMax>{}),
    row<SINGLE>("getMin", M<&PhysicsJointRotaryLimit::getMin>{}),
    row<OVERLOADED_BARE, 4>("construct", S<rotaryLimit4>{}, S<rotaryLimit2>{}),
};

// Three separate values: ratchet is the spacing between clicks, phase shifts where the clicks
// fall, and angle is the joint's current angle.
const MethodRow kJointRatchetRows[] = {
    row<SINGLE>("getAngle", M<&PhysicsJointRatchet::getAngle>{}),
    row<SINGLE>("setAngle", M<&PhysicsJointRatchet::setAngle>{}),
    row<SINGLE>("setPhase", M<&PhysicsJointRatchet::setPhase>{}),
    row<SINGLE>("getPhase", M<&PhysicsJointRatchet::getPhase>{}),
    row<SINGLE>("setRatchet", M<&PhysicsJointRatchet::setRatchet>{}),
    row<SINGLE>("getRatchet", M<&PhysicsJointRatchet::getRatchet>{}),
    row<SINGLE>("construct", S<&PhysicsJointRatchet::construct>{}),
};

// Ratio relates the rotation of the two bodies and phase is the angular offset between them; each
// can be changed after construction.
const MethodRow kJointGearRows[] = {
    row<SINGLE>("setRatio", M<&PhysicsJointGear::setRatio>{}),
    row<SINGLE>("getPhase", M<&PhysicsJointGear::getPhase>{}),
    row<SINGLE>("setPhase", M<&PhysicsJointGear::setPhase>{}),
    row<SINGLE>("getRatio", M<&PhysicsJointGear::getRatio>{}),
    row<SINGLE>("construct", S<&PhysicsJointGear::construct>{}),
};

// Only the rate is specific to this kind. The limit on how hard the motor may push to reach it is
// the inherited setMaxForce.
const MethodRow kJointMotorRows[] = {
    row<SINGLE>("setRate", M<&PhysicsJointMotor::setRate>{}),
    row<SINGLE>("getRate", M<&PhysicsJointMotor::getRate>{}),
    row<SINGLE>("construct", S<&PhysicsJointMotor::construct>{}),
};

} // namespace

// Returns twelve declarations, the common class first and then the eleven kinds. Unlike
// PhysicsBody, the common class has an empty base name, since joints do not derive from cc.Ref and
// so have no retain or release in Lua.
std::vector<ClassDecl> physicsJointClasses()
{
    // Must be the exact Lua name of PhysicsJoint. It is an ordinary string, so a typo would still
    // compile, but the kinds would lose the shared rows such as getBodyA and setTag.
    const char* base = "cc.PhysicsJoint";
    // A new joint kind needs its own row array, an entry here with this base, and a place in
    // physicsClassOrder, which holds the registration order of the module's classes.
    return {
        declareClass<PhysicsJoint>("", kJointRows),
        declareClass<PhysicsJointFixed>(base, kJointFixedRows),
        declareClass<PhysicsJointLimit>(base, kJointLimitRows),
        declareClass<PhysicsJointPin>(base, kJointPinRows),
        declareClass<PhysicsJointDistance>(base, kJointDistanceRows),
        declareClass<PhysicsJointSpring>(base, kJointSpringRows),
        declareClass<PhysicsJointGroove>(base, kJointGrooveRows),
        declareClass<PhysicsJointRotarySpring>(base, kJointRotarySpringRows),
        declareClass<PhysicsJointRotaryLimit>(base, kJointRotaryLimitRows),
        declareClass<PhysicsJointRatchet>(base, kJointRatchetRows),
        declareClass<PhysicsJointGear>(base, kJointGearRows),
        declareClass<PhysicsJointMotor>(base, kJointMotorRows),
    };
}

} // namespace cc
