/*
 * Carries the state of a touching pair to game callbacks as a custom event and brings their
 * verdict back. A PhysicsContact is dispatched with its phase code and arbiter already set;
 * onEvent asks hitTest whether the pair concerns this listener, snapshots the contact points for
 * begin and pre-solve, runs the matching callback and stores its result. The pre-solve and
 * post-solve records are thin views of that same arbiter. The body, shape and group listeners
 * differ from the plain one only in hitTest and in what create and clone carry over.
 */
#include "physics/PhysicsContact.h"

#include "base/ScriptSupport.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsHelper.h"
#include "physics/PhysicsShape.h"

#include <cmath>
#include <new>

namespace cc {

namespace {
// Contacts are constructed and listeners registered under this one name; if the two ever differed,
// no callback would run.
const char* const kContactEventName = "PhysicsContactEvent";

// The header keeps the arbiter as a void pointer and so needs no Chipmunk include. Nothing is
// checked here: apart from generateContactData, the callers hand the result straight to Chipmunk,
// so the arbiter must be set before they run.
cpArbiter* arbiterOf(void* info)
{
    return static_cast<cpArbiter*>(info);
}
} // namespace

using PhysicsHelper::cpv2point;
using PhysicsHelper::isFinite;
using PhysicsHelper::point2cpv;

// ---- contact ----

PhysicsContact::PhysicsContact()
    : EventCustom(kContactEventName)
{
}

// The two records are never the same object, because generateContactData moves the current one
// into the previous slot and puts a new one in its place.
PhysicsContact::~PhysicsContact()
{
    delete _contactData;
    delete _preContactData;
}

// Returns null when allocation fails. The new contact has code NONE and no arbiter; both must be
// set before dispatch, as onEvent ignores NONE.
PhysicsContact* PhysicsContact::construct(PhysicsShape* a, PhysicsShape* b)
{
    auto* contact = new (std::nothrow) PhysicsContact();
    if (contact) {
        contact->_shapeA = a;
        contact->_shapeB = b;
    }
    return contact;
}

// Shifts the records on each call, not on each step: if two listeners handle the same begin event,
// the second finds the first one's snapshot as the previous record.
void PhysicsContact::generateContactData()
{
    if (_contactInfo == nullptr)
        return;
    // Allocated before the old records are touched, so a failure leaves both as they were.
    auto* data = new (std::nothrow) PhysicsContactData();
    if (data == nullptr)
        return;
    delete _preContactData;
    _preContactData = _contactData;
    _contactData = data;
    cpArbiter* arb = arbiterOf(_contactInfo);
    data->count = cpArbiterGetCount(arb);
    // Chipmunk 7 keeps two points per contact, one on each shape; the point
    // on the first shape stands for the single point older versions gave.
    for (int i = 0; i < data->count && i < PhysicsContactData::POINT_MAX; ++i)
        data->points[i] = cpv2point(cpArbiterGetPointA(arb, i));
    // Without points there is no meaningful direction, so the normal is zero.
    data->normal = data->count > 0 ? cpv2point(cpArbiterGetNormal(arb)) : Vec2::ZERO;
}

// ---- pre-solve and post-solve ----

PhysicsContactPreSolve::~PhysicsContactPreSolve()
{
    ScriptEngineManager::removeScriptObjectByPointer(this);
}

float PhysicsContactPreSolve::getRestitution() const
{
    return float(cpArbiterGetRestitution(arbiterOf(_contactInfo)));
}

float PhysicsContactPreSolve::getFriction() const
{
    return float(cpArbiterGetFriction(arbiterOf(_contactInfo)));
}

Vec2 PhysicsContactPreSolve::getSurfaceVelocity() const
{
    return cpv2point(cpArbiterGetSurfaceVelocity(arbiterOf(_contactInfo)));
}

// A negative, infinite or NaN value is dropped silently and the arbiter keeps what it had.
// Chipmunk recomputes the value in each step the pair touches, so an override must be repeated in
// every pre-solve call.
void PhysicsContactPreSolve::setRestitution(float restitution)
{
    if (std::isfinite(restitution) && restitution >= 0)
        cpArbiterSetRestitution(arbiterOf(_contactInfo), restitution);
}

void PhysicsContactPreSolve::setFriction(float friction)
{
    if (std::isfinite(friction) && friction >= 0)
        cpArbiterSetFriction(arbiterOf(_contactInfo), friction);
}

void PhysicsContactPreSolve::setSurfaceVelocity(const Vec2& velocity)
{
    if (isFinite(velocity))
        cpArbiterSetSurfaceVelocity(arbiterOf(_contactInfo), point2cpv(velocity));
}

// Acts on the arbiter directly, apart from the bool the callback returns, which goes to setResult.
void PhysicsContactPreSolve::ignore()
{
    cpArbiterIgnore(arbiterOf(_contactInfo));
}

PhysicsContactPostSolve::~PhysicsContactPostSolve()
{
    ScriptEngineManager::removeScriptObjectByPointer(this);
}

float PhysicsContactPostSolve::getRestitution() const
{
    return float(cpArbiterGetRestitution(arbiterOf(_contactInfo)));
}

float PhysicsContactPostSolve::getFriction() const
{
    return float(cpArbiterGetFriction(arbiterOf(_contactInfo)));
}

Vec2 PhysicsContactPostSolve::getSurfaceVelocity() const
{
    return cpv2point(cpArbiterGetSurfaceVelocity(arbiterOf(_contactInfo)));
}

// ---- listeners ----

EventListenerPhysicsContact::EventListenerPhysicsContact() = default;

// The lambda holds a plain pointer to this listener, so it must not be handed to another one;
// clone therefore builds its copy through create.
bool EventListenerPhysicsContact::init()
{
    return EventListenerCustom::init(kContactEventName, [this](EventCustom* event) { onEvent(event); });
}

EventListenerPhysicsContact* EventListenerPhysicsContact::create()
{
    auto* listener = new (std::nothrow) EventListenerPhysicsContact();
    if (listener && listener->init()) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

bool EventListenerPhysicsContact::checkAvailable()
{
    return onContactBegin || onContactPreSolve || onContactPostSolve || onContactSeparate;
}

bool EventListenerPhysicsContact::hitTest(PhysicsShape*, PhysicsShape*)
{
    return true;
}

// Copies just the four user callbacks. The dispatch lambda and the filter fields stay with their
// own listener.
void EventListenerPhysicsContact::copyCallbacksTo(EventListenerPhysicsContact* other) const
{
    other->onContactBegin = onContactBegin;
    other->onContactPreSolve = onContactPreSolve;
    other->onContactPostSolve = onContactPostSolve;
    other->onContactSeparate = onContactSeparate;
}

EventListenerPhysicsContact* EventListenerPhysicsContact::clone()
{
    EventListenerPhysicsContact* copy = create();
    if (copy)
        copyCallbacksTo(copy);
    return copy;
}

// The event may reach us under the right name but with another type, hence the cast. In begin and
// pre-solve a verdict is written even when the pair is missed or no callback is set, and it is
// then true. If one listener stores false and a later one misses the pair, the contact ends with
// true.
void EventListenerPhysicsContact::onEvent(EventCustom* event)
{
    auto* contact = dynamic_cast<PhysicsContact*>(event);
    if (contact == nullptr)
        return;
    const bool hit = hitTest(contact->getShapeA(), contact->getShapeB());
    switch (contact->getEventCode()) {
    case PhysicsContact::EventCode::BEGIN: {
        bool result = true;
        if (onContactBegin && hit) {
            // Taken before the callback, so that the handler reads the points of this moment
            // through getContactData.
            contact->generateContactData();
            result = onContactBegin(*contact);
        }
        contact->setResult(result);
        break;
    }
    case PhysicsContact::EventCode::PRESOLVE: {
        bool result = true;
        if (onContactPreSolve && hit) {
            // Lives on the stack for this one call; a handler must not keep a reference to it.
            PhysicsContactPreSolve solve(contact->getContactInfo());
            contact->generateContactData();
            result = onContactPreSolve(*contact, solve);
        }
        contact->setResult(result);
        break;
    }
    // No snapshot is taken from here on: post-solve and separate handlers see the records left by
    // the last begin or pre-solve callback, or null if none ran.
    case PhysicsContact::EventCode::POSTSOLVE:
        if (onContactPostSolve && hit) {
            const PhysicsContactPostSolve solve(contact->getContactInfo());
            onContactPostSolve(*contact, solve);
        }
        break;
    case PhysicsContact::EventCode::SEPARATE:
        if (onContactSeparate && hit)
            onContactSeparate(*contact);
        break;
    default:
        break;
    }
}

// The filter bodies are not retained. They serve only as addresses to compare and are never
// dereferenced here.
EventListenerPhysicsContactWithBodies* EventListenerPhysicsContactWithBodies::create(PhysicsBody* bodyA,
                                                                                     PhysicsBody* bodyB)
{
    auto* listener = new (std::nothrow) EventListenerPhysicsContactWithBodies();
    if (listener && listener->init()) {
        listener->_a = bodyA;
        listener->_b = bodyB;
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

// The order of the pair is not fixed, so both assignments are tried. Null shapes are turned away
// first because getBody is called on them.
bool EventListenerPhysicsContactWithBodies::hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB)
{
    if (shapeA == nullptr || shapeB == nullptr)
        return false;
    return (shapeA->getBody() == _a && shapeB->getBody() == _b) ||
           (shapeA->getBody() == _b && shapeB->getBody() == _a);
}

EventListenerPhysicsContactWithBodies* EventListenerPhysicsContactWithBodies::clone()
{
    auto* copy = create(_a, _b);
    if (copy)
        copyCallbacksTo(copy);
    return copy;
}

EventListenerPhysicsContactWithShapes* EventListenerPhysicsContactWithShapes::create(PhysicsShape* shapeA,
                                                                                     PhysicsShape* shapeB)
{
    auto* listener = new (std::nothrow) EventListenerPhysicsContactWithShapes();
    if (listener && listener->init()) {
        listener->_a = shapeA;
        listener->_b = shapeB;
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

// Needs no null check, unlike the body filter, since the shapes are compared by address and not
// read.
bool EventListenerPhysicsContactWithShapes::hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB)
{
    return (shapeA == _a && shapeB == _b) || (shapeA == _b && shapeB == _a);
}

EventListenerPhysicsContactWithShapes* EventListenerPhysicsContactWithShapes::clone()
{
    auto* copy = create(_a, _b);
    if (copy)
        copyCallbacksTo(copy);
    return copy;
}

EventListenerPhysicsContactWithGroup* EventListenerPhysicsContactWithGroup::create(int group)
{
    auto* listener = new (std::nothrow) EventListenerPhysicsContactWithGroup();
    if (listener && listener->init()) {
        listener->_group = group;
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

// One member of the group is enough: with group 3, a pair in groups 3 and 0 is a hit.
bool EventListenerPhysicsContactWithGroup::hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB)
{
    if (shapeA == nullptr || shapeB == nullptr)
        return false;
    return shapeA->getGroup() == _group || shapeB->getGroup() == _group;
}

EventListenerPhysicsContactWithGroup* EventListenerPhysicsContactWithGroup::clone()
{
    auto* copy = create(_group);
    if (copy)
        copyCallbacksTo(copy);
    return copy;
}

} // namespace cc
