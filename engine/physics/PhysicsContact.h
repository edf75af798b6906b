#pragma once
// Contacts between shapes and the listeners that receive them. One contact
// lives per touching pair, from the first touch to the parting, and is
// dispatched as the custom event "PhysicsContactEvent" at each phase. For
// the begin and pre-solve phases every listener that receives the event
// writes its verdict into the contact; the world reads the last one.

#include "base/EventCustom.h"
#include "base/EventListenerCustom.h"
#include "math/Vec2.h"

#include <functional>

namespace cc {

class PhysicsBody;
class PhysicsShape;
class PhysicsWorld;

struct PhysicsContactData {
    static const int POINT_MAX = 4;
    Vec2 points[POINT_MAX];
    int count = 0;
    Vec2 normal;
};

class PhysicsContact : public EventCustom {
public:
    enum class EventCode {
        NONE = 0,
        BEGIN = 1,
        PRESOLVE = 2,
        POSTSOLVE = 3,
        SEPARATE = 4,
    };

    PhysicsShape* getShapeA() const { return _shapeA; }
    PhysicsShape* getShapeB() const { return _shapeB; }
    EventCode getEventCode() const { return _eventCode; }
    // Null until a listener made it; the record before it, once two were made.
    const PhysicsContactData* getContactData() const { return _contactData; }
    const PhysicsContactData* getPreContactData() const { return _preContactData; }
    PhysicsWorld* getWorld() const { return _world; }

    // Used by the world and the listeners.
    static PhysicsContact* construct(PhysicsShape* a, PhysicsShape* b);
    void setEventCode(EventCode code) { _eventCode = code; }
    bool isNotificationEnabled() const { return _notificationEnable; }
    void setNotificationEnable(bool enable) { _notificationEnable = enable; }
    bool resetResult() { bool r = _result; _result = true; return r; }
    bool getResult() const { return _result; }
    void setResult(bool result) { _result = result; }
    void setWorld(PhysicsWorld* world) { _world = world; }
    // The Chipmunk arbiter of the pair.
    void* getContactInfo() const { return _contactInfo; }
    void setContactInfo(void* info) { _contactInfo = info; }
    void generateContactData();

    ~PhysicsContact() override;

protected:
    PhysicsContact();

    PhysicsWorld* _world = nullptr;
    PhysicsShape* _shapeA = nullptr;
    PhysicsShape* _shapeB = nullptr;
    EventCode _eventCode = EventCode::NONE;
    bool _notificationEnable = true;
    bool _result = true;
    void* _contactInfo = nullptr;
    PhysicsContactData* _contactData = nullptr;
    PhysicsContactData* _preContactData = nullptr;
};

// Values of the current step, read from and written to the pair's arbiter.
// Made for one listener call; never kept.
class PhysicsContactPreSolve {
public:
    explicit PhysicsContactPreSolve(void* arbiter)
        : _contactInfo(arbiter)
    {
    }
    // Scripts that kept the record see it destroyed.
    ~PhysicsContactPreSolve();
    float getRestitution() const;
    float getFriction() const;
    Vec2 getSurfaceVelocity() const;
    void setRestitution(float restitution);
    void setFriction(float friction);
    void setSurfaceVelocity(const Vec2& velocity);
    // The pair passes through each other until it parts.
    void ignore();

private:
    void* _contactInfo;
};

class PhysicsContactPostSolve {
public:
    explicit PhysicsContactPostSolve(void* arbiter)
        : _contactInfo(arbiter)
    {
    }
    // Scripts that kept the record see it destroyed.
    ~PhysicsContactPostSolve();
    float getRestitution() const;
    float getFriction() const;
    Vec2 getSurfaceVelocity() const;

private:
    void* _contactInfo;
};

class EventListenerPhysicsContact : public EventListenerCustom {
public:
    static EventListenerPhysicsContact* create();

    // True when at least one callback is set.
    bool checkAvailable() override;
    EventListenerPhysicsContact* clone() override;
    virtual bool hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB);

    std::function<bool(PhysicsContact& contact)> onContactBegin;
    std::function<bool(PhysicsContact& contact, PhysicsContactPreSolve& solve)> onContactPreSolve;
    std::function<void(PhysicsContact& contact, const PhysicsContactPostSolve& solve)> onContactPostSolve;
    std::function<void(PhysicsContact& contact)> onContactSeparate;

protected:
    EventListenerPhysicsContact();
    bool init();
    void onEvent(EventCustom* event);
    void copyCallbacksTo(EventListenerPhysicsContact* other) const;
};

class EventListenerPhysicsContactWithBodies : public EventListenerPhysicsContact {
public:
    static EventListenerPhysicsContactWithBodies* create(PhysicsBody* bodyA, PhysicsBody* bodyB);
    bool hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) override;
    EventListenerPhysicsContactWithBodies* clone() override;

protected:
    PhysicsBody* _a = nullptr;
    PhysicsBody* _b = nullptr;
};

class EventListenerPhysicsContactWithShapes : public EventListenerPhysicsContact {
public:
    static EventListenerPhysicsContactWithShapes* create(PhysicsShape* shapeA, PhysicsShape* shapeB);
    bool hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) override;
    EventListenerPhysicsContactWithShapes* clone() override;

protected:
    PhysicsShape* _a = nullptr;
    PhysicsShape* _b = nullptr;
};

class EventListenerPhysicsContactWithGroup : public EventListenerPhysicsContact {
public:
    static EventListenerPhysicsContactWithGroup* create(int group);
    bool hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) override;
    EventListenerPhysicsContactWithGroup* clone() override;

protected:
    int _group = 0;
};

} // namespace cc
