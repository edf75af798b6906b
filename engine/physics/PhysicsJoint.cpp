/*
 * Builds, changes and ends the joints that tie two bodies together through Chipmunk constraints.
 * Each construct refuses bad input before it allocates, then init makes the joint's record and
 * lists the joint in both bodies, and the new constraint goes into that record. A step that fails
 * after allocation leads to destroy, which undoes the listing as well. The macro-made accessors
 * keep no copy of a value: they read and write the record's first constraint directly. Nothing
 * built here acts on the bodies until a world takes the joint.
 */
#include "physics/PhysicsJoint.h"

#include "2d/Node.h"
#include "base/Log.h"
#include "base/ScriptSupport.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsBodyInfo.h"
#include "physics/PhysicsHelper.h"
#include "physics/PhysicsJointInfo.h"
#include "physics/PhysicsWorld.h"

#include <cmath>
#include <new>

namespace cc {

namespace {

using PhysicsHelper::cpv2point;
using PhysicsHelper::isFinite;
using PhysicsHelper::point2cpv;

// Neither the body nor its record is tested for null, so callers check first: construct through
// checkBodies, wake by testing each pointer.
cpBody* cpBodyOf(PhysicsBody* body)
{
    return body->getBodyInfo()->getBody();
}

// One NaN or infinity refuses the whole list, so an infinite limit or stiffness is turned away as
// well.
bool finiteAll(std::initializer_list<float> values)
{
    for (float v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// A point fails when either of its coordinates is NaN or infinite.
bool finitePoints(std::initializer_list<Vec2> points)
{
    for (const Vec2& p : points)
        if (!isFinite(p))
            return false;
    return true;
}

} // namespace

// Nothing here takes the joint off the bodies' lists; destroy does that before the joint is
// disposed of.
PhysicsJoint::~PhysicsJoint()
{
    // Every kind of joint ends here: scripts holding it see it destroyed.
    ScriptEngineManager::removeScriptObjectByPointer(this);
    // The constraints point at the Chipmunk bodies, so they are freed before the releases below,
    // either of which may be a body's last.
    delete _info;
    // Only markDestroyedAndHoldBodies sets this flag; without it the joint never retained its
    // bodies and must not release them.
    if (_holdsBodies) {
        if (_bodyA)
            _bodyA->release();
        if (_bodyB)
            _bodyB->release();
    }
}

// The bodies are retained on the first call only, however often the joint is marked, so the counts
// match the single release of each body in the destructor.
void PhysicsJoint::markDestroyedAndHoldBodies()
{
    _destroyMark = true;
    if (_holdsBodies)
        return;
    _holdsBodies = true;
    if (_bodyA)
        _bodyA->retain();
    if (_bodyB)
        _bodyB->retain();
}

// The same body given twice is refused like a null one, since a joint acts between two bodies. The
// kind is only the prefix of the log line.
bool PhysicsJoint::checkBodies(PhysicsBody* a, PhysicsBody* b, const char* kind)
{
    if (a == nullptr || b == nullptr || a == b) {
        log("%s: a joint needs two different bodies", kind);
        return false;
    }
    return true;
}

// The record comes first: when it can't be allocated, both body pointers are still null and
// neither body lists the joint, so destroy has nothing to undo there. Once this returns true, the
// joint must be ended through destroy.
bool PhysicsJoint::init(PhysicsBody* a, PhysicsBody* b)
{
    _info = new (std::nothrow) PhysicsJointInfo(this);
    if (_info == nullptr)
        return false;
    _bodyA = a;
    a->addJointToList(this);
    _bodyB = b;
    b->addJointToList(this);
    return true;
}

// The two bodies of a joint differ, so at most one pointer is cleared. Code that uses the pointers
// later, such as wake and destroy, tests them for null for this reason.
void PhysicsJoint::forgetBody(PhysicsBody* body)
{
    if (_bodyA == body)
        _bodyA = nullptr;
    if (_bodyB == body)
        _bodyB = nullptr;
}

// A sleeping body is left out of the simulation until it is activated. A body that forgetBody has
// cleared is skipped, so a setter still works on a joint that has lost one.
void PhysicsJoint::wake() const
{
    if (_bodyA)
        cpBodyActivate(cpBodyOf(_bodyA));
    if (_bodyB)
        cpBodyActivate(cpBodyOf(_bodyB));
}

// An unchanged value ends the call, so the world is not asked to add or remove the same joint
// twice. Outside a world only the flag changes. setEnableField, by contrast, writes the flag and
// tells the world nothing.
void PhysicsJoint::setEnable(bool enable)
{
    if (enable == _enable)
        return;
    _enable = enable;
    if (_world) {
        if (enable)
            _world->addJointOrDelay(this);
        else
            _world->removeJointOrDelay(this);
    }
}

// The false keeps the joint alive after it has left the world; destroy makes the same call with
// true. A joint in no world is left as it is.
void PhysicsJoint::removeFormWorld()
{
    if (_world)
        _world->removeJoint(this, false);
}

// Ends a joint by one of two routes: a joint in a world is handed to that world, any other is
// taken off its bodies' lists and disposed of here. Null is accepted and ignored.
void PhysicsJoint::destroy(PhysicsJoint* joint)
{
    if (joint == nullptr)
        return;
    if (joint->_world) {
        joint->_world->removeJoint(joint, true);
        // The world has taken over the joint, which may already be gone, so it must not be touched
        // after the call.
        return;
    }
    // Either pointer can be null here, after an init that failed or after forgetBody.
    if (joint->_bodyA)
        joint->_bodyA->removeJoint(joint);
    if (joint->_bodyB)
        joint->_bodyB->removeJoint(joint);
    // Last, so that neither body still lists the joint when it goes.
    PhysicsWorld::disposeJoint(joint);
}

// Infinity passes, being Chipmunk's own default for no limit, and so does 0; only NaN and negative
// values are refused. Each constraint gets the full value rather than a share: with 500 on a fixed
// joint, the pivot and the gear may each use 500.
void PhysicsJoint::setMaxForce(float force)
{
    if (std::isnan(force) || force < 0) {
        log("PhysicsJoint: maximum force %f refused", double(force));
        return;
    }
    for (cpConstraint* c : _info->getConstraints())
        cpConstraintSetMaxForce(c, force);
}

// The first constraint speaks for all, as setMaxForce writes one value to each. A joint without
// constraints gives 0.
float PhysicsJoint::getMaxForce() const
{
    return _info->getConstraints().empty() ? 0.0f : float(cpConstraintGetMaxForce(_info->getConstraints().front()));
}

// The single (first) constraint of a joint.
#define CONSTRAINT (_info->getConstraints().front())

// Getter and setter pairs over one Chipmunk accessor; setters wake both
// bodies and refuse values that are not numbers.
#define JOINT_FLOAT(Class, Name, Cp)                                       \
    float Class::get##Name() const { return float(Cp##Get##Name(CONSTRAINT)); } \
    void Class::set##Name(float value)                                     \
    {                                                                      \
        if (!std::isfinite(value)) {                                       \
            log(#Class ": " #Name " is not a number; refused");            \
            return;                                                        \
        }                                                                  \
        wake();                                                            \
        Cp##Set##Name(CONSTRAINT, value);                                  \
    }

// The same pair for a property that Chipmunk names differently: Distance with CpName Dist becomes
// getDistance over cpPinJointGetDist. The value is tested before wake, so a refused one doesn't
// wake the bodies.
#define JOINT_FLOAT_AS(Class, Name, Cp, CpName)                            \
    float Class::get##Name() const { return float(Cp##Get##CpName(CONSTRAINT)); } \
    void Class::set##Name(float value)                                     \
    {                                                                      \
        if (!std::isfinite(value)) {                                       \
            log(#Class ": " #Name " is not a number; refused");            \
            return;                                                        \
        }                                                                  \
        wake();                                                            \
        Cp##Set##CpName(CONSTRAINT, value);                                \
    }

// The same pair for points, converted between float and double on the way. With Anchr1 and AnchorA
// over cpSlideJoint, getAnchr1 calls cpSlideJointGetAnchorA. One bad coordinate refuses the whole
// point and leaves the old one in place.
#define JOINT_POINT(Class, Name, Cp, CpName)                               \
    Vec2 Class::get##Name() const { return cpv2point(Cp##Get##CpName(CONSTRAINT)); } \
    void Class::set##Name(const Vec2& value)                               \
    {                                                                      \
        if (!isFinite(value)) {                                            \
            log(#Class ": " #Name " is not a number; refused");            \
            return;                                                        \
        }                                                                  \
        wake();                                                            \
        Cp##Set##CpName(CONSTRAINT, point2cpv(value));                     \
    }

// ---- fixed ----

PhysicsJointFixed* PhysicsJointFixed::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr)
{
    if (!checkBodies(a, b, "PhysicsJointFixed") || !isFinite(anchr))
        return nullptr;
    // The anchor is applied by moving the nodes, so a body without one can't be joined this way.
    if (a->getNode() == nullptr || b->getNode() == nullptr) {
        log("PhysicsJointFixed: both bodies must be on nodes");
        return nullptr;
    }
    auto* joint = new (std::nothrow) PhysicsJointFixed();
    if (joint == nullptr)
        return nullptr;
    // From here on the joint is listed in both bodies.
    bool ok = joint->init(a, b);
    if (ok) {
        // The nodes move before the pivot is made, because cpPivotJointNew works out each body's
        // local anchor from where that body is at the time of the call.
        a->getNode()->setPosition(anchr);
        b->getNode()->setPosition(anchr);
        const cpVect p = point2cpv(anchr);
        cpConstraint* pivot = cpPivotJointNew(cpBodyOf(a), cpBodyOf(b), p);
        // Phase 0 and ratio 1 ask for equal angles, so pivot and gear together leave the bodies no
        // relative motion. The angle between them at construction is not kept: with a at 0 and b
        // at 0.5 radians, the gear turns them until they agree.
        cpConstraint* gear = cpGearJointNew(cpBodyOf(a), cpBodyOf(b), 0, 1);
        ok = pivot && gear;
        // add ignores null, so when just one of the two could be made it still enters the record
        // and is freed with it.
        joint->_info->add(pivot);
        joint->_info->add(gear);
        // Both nodes now share one position. The other kinds of joint keep the default, which
        // leaves collision enabled.
        joint->_collisionEnable = false;
    }
    // A plain delete would leave both bodies listing a joint that no longer exists; destroy takes
    // it off their lists first. The other construct methods end the same way.
    if (!ok)
        PhysicsJoint::destroy(joint);
    return ok ? joint : nullptr;
}

// ---- pin ----

PhysicsJointPin* PhysicsJointPin::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr)
{
    if (!checkBodies(a, b, "PhysicsJointPin") || !isFinite(anchr))
        return nullptr;
    auto* joint = new (std::nothrow) PhysicsJointPin();
    if (joint == nullptr)
        return nullptr;
    bool ok = joint->init(a, b);
    if (ok) {
        // Here anchr is one point in world coordinates, which Chipmunk turns into a local anchor
        // on each body. This kind uses Chipmunk's pivot joint; Chipmunk's own pin joint serves
        // PhysicsJointDistance.
        cpConstraint* c = cpPivotJointNew(cpBodyOf(a), cpBodyOf(b), point2cpv(anchr));
        joint->_info->add(c);
        ok = c != nullptr;
    }
    if (!ok)
        PhysicsJoint::destroy(joint);
    return ok ? joint : nullptr;
}

// ---- limit ----

PhysicsJointLimit* PhysicsJointLimit::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                                const Vec2& anchr2)
{
    // The checks are needed here although the longer form repeats them, because local2World is
    // called on both bodies first.
    if (!checkBodies(a, b, "PhysicsJointLimit") || !finitePoints({anchr1, anchr2}))
        return nullptr;
    // The present distance between the anchors becomes the maximum, and the minimum is 0, so the
    // joint works like a rope that is just taut. Anchors at (0, 0) and (30, 40) in the world give
    // a maximum of 50.
    const Vec2 d = a->local2World(anchr1) - b->local2World(anchr2);
    return construct(a, b, anchr1, anchr2, 0, d.length());
}

PhysicsJointLimit* PhysicsJointLimit::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                                const Vec2& anchr2, float min, float max)
{
    // Infinity counts as a refused value too, so a joint without an upper limit can't be asked for
    // that way.
    if (!checkBodies(a, b, "PhysicsJointLimit") || !finitePoints({anchr1, anchr2}) || !finiteAll({min, max})) {
        log("PhysicsJointLimit: refused");
        return nullptr;
    }
    auto* joint = new (std::nothrow) PhysicsJointLimit();
    if (joint == nullptr)
        return nullptr;
    bool ok = joint->init(a, b);
    if (ok) {
        // The anchors move freely while their distance lies between min and max; the constraint
        // acts only at the two ends of that range.
        cpConstraint* c =
            cpSlideJointNew(cpBodyOf(a), cpBodyOf(b), point2cpv(anchr1), point2cpv(anchr2), min, max);
        joint->_info->add(c);
        ok = c != nullptr;
    }
    if (!ok)
        PhysicsJoint::destroy(joint);
    return ok ? joint : nullptr;
}

// Anchr1 belongs to body a and is Chipmunk's AnchorA; Anchr2 belongs to body b and is AnchorB.
JOINT_POINT(PhysicsJointLimit, Anchr1, cpSlideJoint, AnchorA)
JOINT_POINT(PhysicsJointLimit, Anchr2, cpSlideJoint, AnchorB)
JOINT_FLOAT(PhysicsJointLimit, Min, cpSlideJoint)
JOINT_FLOAT(PhysicsJointLimit, Max, cpSlideJoint)

// ---- distance ----

PhysicsJointDistance* PhysicsJointDistance::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                                      const Vec2& anchr2)
{
    if (!checkBodies(a, b, "PhysicsJointDistance") || !finitePoints({anchr1, anchr2}))
        return nullptr;
    auto* joint = new (std::nothrow) PhysicsJointDistance();
    if (joint == nullptr)
        return nullptr;
    bool ok = joint->init(a, b);
    if (ok) {
        // No distance is passed: cpPinJointNew takes the one between the two anchors at this
        // moment and holds it. World anchors at (0, 0) and (30, 40) give 50, which setDistance can
        // change later.
        cpConstraint* c = cpPinJointNew(cpBodyOf(a), cpBodyOf(b), point2cpv(anchr1), point2cpv(anchr2));
        joint->_info->add(c);
        ok = c != nullptr;
    }
    if (!ok)
        PhysicsJoint::destroy(joint);
    return ok ? joint : nullptr;
}

JOINT_FLOAT_AS(PhysicsJointDistance, Distance, cpPinJoint, Dist)

// ---- spring ----

PhysicsJointSpring* PhysicsJointSpring::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                                  const Vec2& anchr2, float stiffness, float damping)
{
    if (!checkBodies(a, b, "PhysicsJointSpring") || !finitePoints({anchr1, anchr2}) ||
        !finiteAll({stiffness, damping})) {
        log("PhysicsJointSpring: refused");
        return nullptr;
    }
    auto* joint = new (std::nothrow) PhysicsJointSpring();
    if (joint == nullptr)
        return nullptr;
    bool ok = joint->init(a, b);
    if (ok) {
        // The rest length is the anchors' present distance in the world, so the spring starts
        // without tension. Anchors 80 apart give 80, and the spring then pulls when they are
        // farther apart and pushes when they are closer.
        const float rest = (a->local2World(anchr1) - b->local2World(anchr2)).length();
        cpConstraint* c = cpDampedSpringNew(cpBodyOf(a), cpBodyOf(b), point2cpv(anchr1), point2cpv(anchr2), rest,
                                            stiffness, damping);
        joint->_info->add(c);
        ok = c != nullptr;
    }
    if (!ok)
        PhysicsJoint::destroy(joint);
    return ok ? joint : nullptr;
}

// A new anchor doesn't recompute the rest length, which stays as measured at construction until
// setRestLength changes it.
JOINT_POINT(PhysicsJointSpring, Anchr1, cpDampedSpring, AnchorA)
JOINT_POINT(PhysicsJointSpring, Anchr2, cpDampedSpring, AnchorB)
JOINT_FLOAT(PhysicsJointSpring, RestLength, cpDampedSpring)
JOINT_FLOAT(PhysicsJointSpring, Stiffness, cpDampedSpring)
JOINT_FLOAT(PhysicsJointSpring, Damping, cpDampedSpring)

// ---- groove ----

PhysicsJointGroove* PhysicsJointGroove::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& grooveA,
                                                  const Vec2& grooveB, const Vec2& anchr2)
{
    if (!checkBodies(a, b, "PhysicsJointGroove") || !finitePoints({grooveA, grooveB, anchr2}))
        return nullptr;
    auto* joint = new (std::nothrow) PhysicsJointGroove();
    if (joint == nullptr)
        return nullptr;
    bool ok = joint->init(a, b);
    if (ok) {
        // The groove runs between two points in a's local coordinates and turns with a; anchr2 is
        // in b's and slides along it, stopping at the ends.
        cpConstraint* c = cpGrooveJointNew(cpBodyOf(a), cpBodyOf(b), point2cpv(grooveA), point2cpv(grooveB),
                                           point2cpv(anchr2));
        joint->_info->add(c);
        ok = c != nullptr;
    }
    if (!ok)
        PhysicsJoint::destroy(joint);
    return ok ? joint : nullptr;
}

JOINT_POINT(PhysicsJointGroove, GrooveA, cpGrooveJoint, GrooveA)
JOINT_POINT(PhysicsJointGroove, GrooveB, cpGrooveJoint, GrooveB)
JOINT_POINT(PhysicsJointGroove, Anchr2, cpGrooveJoint, AnchorB)

// ---- rotary spring ----

PhysicsJointRotarySpring* PhysicsJointRotarySpring::construct(PhysicsBody* a, PhysicsBody* b, float stiffness,
                                                              float damping)
{
    if (!checkBodies(a, b, "PhysicsJointRotarySpring") || !finiteAll({stiffness, damping}))
        return nullptr;
    auto* joint = new (std::nothrow) PhysicsJointRotarySpring();
    if (joint == nullptr)
        return nullptr;
    bool ok = joint->init(a, b);
    if (ok) {
        // Chipmunk's rest angle is b's angle relative to a's, in its own
        // (counter-clockwise) radians: the negated difference of the bodies'
        // clockwise degrees.
        const double rest = cpBodyGetAngle(cpBodyOf(b)) - cpBodyGetAngle(cpBodyOf(a));
        cpConstraint* c = cpDampedRotarySpringNew(cpBodyOf(a), cpBodyOf(b), rest, stiffness, damping);
        joint->_info->add(c);
        ok = c != nullptr;
    }
    if (!ok)
        PhysicsJoint::destroy(joint);
    return ok ? joint : nullptr;
}

// RestAngle is in radians here, unlike the clockwise degrees of the bodies.
JOINT_FLOAT(PhysicsJointRotarySpring, RestAngle, cpDampedRotarySpring)
JOINT_FLOAT(PhysicsJointRotarySpring, Stiffness, cpDampedRotarySpring)
JOINT_FLOAT(PhysicsJointRotarySpring, Damping, cpDampedRotarySpring)

// ---- rotary limit ----

PhysicsJointRotaryLimit* PhysicsJointRotaryLimit::construct(PhysicsBody* a, PhysicsBody* b, float min, float max)
{
    if (!checkBodies(a, b, "PhysicsJointRotaryLimit") || !finiteAll({min, max}))
        return nullptr;
    auto* joint = new (std::nothrow) PhysicsJointRotaryLimit();
    if (joint == nullptr)
        return nullptr;
    bool ok = joint->init(a, b);
    if (ok) {
        // The limits hold b's angle minus a's. With -0.5 and 0.5 and a at 1.0 radians, b may turn
        // between 0.5 and 1.5.
        cpConstraint* c = cpRotaryLimitJointNew(cpBodyOf(a), cpBodyOf(b), min, max);
        joint->_info->add(c);
        ok = c != nullptr;
    }
    if (!ok)
        PhysicsJoint::destroy(joint);
    return ok ? joint : nullptr;
}

PhysicsJointRotaryLimit* PhysicsJointRotaryLimit::construct(PhysicsBody* a, PhysicsBody* b)
{
    // Both limits at 0 force equal angles; a difference present at construction is removed, not
    // kept.
    return construct(a, b, 0, 0);
}

JOINT_FLOAT(PhysicsJointRotaryLimit, Min, cpRotaryLimitJoint)
JOINT_FLOAT(PhysicsJointRotaryLimit, Max, cpRotaryLimitJoint)

// ---- ratchet ----

PhysicsJointRatchet* PhysicsJointRatchet::construct(PhysicsBody* a, PhysicsBody* b, float phase, float ratchet)
{
    if (!checkBodies(a, b, "PhysicsJointRatchet") || !finiteAll({phase, ratchet}))
        return nullptr;
    auto* joint = new (std::nothrow) PhysicsJointRatchet();
    if (joint == nullptr)
        return nullptr;
    bool ok = joint->init(a, b);
    if (ok) {
        // ratchet is the angle between two clicks and phase shifts where they fall.
        cpConstraint* c = cpRatchetJointNew(cpBodyOf(a), cpBodyOf(b), phase, ratchet);
        joint->_info->add(c);
        ok = c != nullptr;
    }
    if (!ok)
        PhysicsJoint::destroy(joint);
    return ok ? joint : nullptr;
}

// Angle is the click the joint has reached, and Chipmunk moves it on during a step. With phase 0
// and ratchet 0.5, a relative angle of 1.2 rests on the click at 1.0.
JOINT_FLOAT(PhysicsJointRatchet, Angle, cpRatchetJoint)
JOINT_FLOAT(PhysicsJointRatchet, Phase, cpRatchetJoint)
JOINT_FLOAT(PhysicsJointRatchet, Ratchet, cpRatchetJoint)

// ---- gear ----

PhysicsJointGear* PhysicsJointGear::construct(PhysicsBody* a, PhysicsBody* b, float phase, float ratio)
{
    // Chipmunk divides by the ratio, so 0 is refused before the constraint is made.
    if (!checkBodies(a, b, "PhysicsJointGear") || !finiteAll({phase, ratio}) || ratio == 0) {
        log("PhysicsJointGear: refused");
        return nullptr;
    }
    auto* joint = new (std::nothrow) PhysicsJointGear();
    if (joint == nullptr)
        return nullptr;
    bool ok = joint->init(a, b);
    if (ok) {
        // The gear keeps b's angle times ratio, minus a's angle, equal to phase. With ratio 2 and
        // phase 0, b at 0.5 radians goes with a at 1.0.
        cpConstraint* c = cpGearJointNew(cpBodyOf(a), cpBodyOf(b), phase, ratio);
        joint->_info->add(c);
        ok = c != nullptr;
    }
    if (!ok)
        PhysicsJoint::destroy(joint);
    return ok ? joint : nullptr;
}

JOINT_FLOAT(PhysicsJointGear, Phase, cpGearJoint)

float PhysicsJointGear::getRatio() const
{
    return float(cpGearJointGetRatio(CONSTRAINT));
}

// Written out because JOINT_FLOAT would let 0 through.
void PhysicsJointGear::setRatio(float ratio)
{
    // Chipmunk keeps the inverse ratio as well.
    if (!std::isfinite(ratio) || ratio == 0) {
        log("PhysicsJointGear: ratio %f refused", double(ratio));
        return;
    }
    wake();
    cpGearJointSetRatio(CONSTRAINT, ratio);
}

// ---- motor ----

PhysicsJointMotor* PhysicsJointMotor::construct(PhysicsBody* a, PhysicsBody* b, float rate)
{
    if (!checkBodies(a, b, "PhysicsJointMotor") || !finiteAll({rate}))
        return nullptr;
    auto* joint = new (std::nothrow) PhysicsJointMotor();
    if (joint == nullptr)
        return nullptr;
    bool ok = joint->init(a, b);
    if (ok) {
        // rate is a relative angular speed in radians per second. The torque used to reach it is
        // unlimited unless setMaxForce sets a bound.
        cpConstraint* c = cpSimpleMotorNew(cpBodyOf(a), cpBodyOf(b), rate);
        joint->_info->add(c);
        ok = c != nullptr;
    }
    if (!ok)
        PhysicsJoint::destroy(joint);
    return ok ? joint : nullptr;
}

JOINT_FLOAT(PhysicsJointMotor, Rate, cpSimpleMotor)

} // namespace cc
