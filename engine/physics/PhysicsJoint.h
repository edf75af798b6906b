#pragma once
// Joints constrain the relative motion of two bodies. A joint lists itself
// in both bodies, takes effect when added to their world (which then owns
// it) and dies with either body. Anchors named anchr1 and anchr2 are in the
// local coordinates of body a and body b; angles are Chipmunk's radians,
// counter-clockwise. Construction refuses null or identical bodies and
// values that are not numbers (null result, log line).

#include "math/Vec2.h"

namespace cc {

class PhysicsBody;
class PhysicsJointInfo;
class PhysicsWorld;

class PhysicsJoint {
public:
    virtual ~PhysicsJoint();

    PhysicsBody* getBodyA() const { return _bodyA; }
    PhysicsBody* getBodyB() const { return _bodyB; }
    PhysicsWorld* getWorld() const { return _world; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    // A joint in a world has its constraints in the space exactly while it
    // is enabled; adding it to a world enables it.
    bool isEnabled() const { return _enable; }
    void setEnable(bool enable);
    bool isCollisionEnabled() const { return _collisionEnable; }
    void setCollisionEnable(bool enable) { _collisionEnable = enable; }
    void removeFormWorld();
    static void destroy(PhysicsJoint* joint);
    void setMaxForce(float force);
    float getMaxForce() const;

    // Used by the world and the bodies.
    PhysicsJointInfo* getInfo() const { return _info; }
    void setWorld(PhysicsWorld* world) { _world = world; }
    bool isDestroyMarked() const { return _destroyMark; }
    // Destroyed while its constraints wait to leave a stepping world: they
    // still reach both bodies' Chipmunk bodies, so the bodies are held until
    // the joint is deleted.
    void markDestroyedAndHoldBodies();
    void setEnableField(bool enable) { _enable = enable; }
    // A body being destroyed: the joint must not reach it any more.
    void forgetBody(PhysicsBody* body);
    // The world whose delayed removals hold the joint: its constraints stay
    // in that world's space until the world applies them.
    PhysicsWorld* getLeavingWorld() const { return _leavingWorld; }
    void setLeavingWorld(PhysicsWorld* world) { _leavingWorld = world; }

protected:
    PhysicsJoint() = default;
    bool init(PhysicsBody* a, PhysicsBody* b);
    // Wakes both bodies before a setter changes a constraint.
    void wake() const;
    static bool checkBodies(PhysicsBody* a, PhysicsBody* b, const char* kind);
    template <typename T>
    static T* finish(T* joint, bool ok)
    {
        if (ok)
            return joint;
        delete joint;
        return nullptr;
    }

    PhysicsBody* _bodyA = nullptr;
    PhysicsBody* _bodyB = nullptr;
    PhysicsWorld* _world = nullptr;
    PhysicsWorld* _leavingWorld = nullptr;
    PhysicsJointInfo* _info = nullptr;
    bool _enable = false;
    bool _collisionEnable = true;
    bool _destroyMark = false;
    bool _holdsBodies = false;
    int _tag = 0;
};

class PhysicsJointFixed : public PhysicsJoint {
public:
    // Both bodies must be on nodes: the nodes move to the anchor.
    static PhysicsJointFixed* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr);
};

class PhysicsJointPin : public PhysicsJoint {
public:
    static PhysicsJointPin* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr);
};

class PhysicsJointLimit : public PhysicsJoint {
public:
    static PhysicsJointLimit* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2);
    static PhysicsJointLimit* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2,
                                        float min, float max);
    Vec2 getAnchr1() const;
    void setAnchr1(const Vec2& anchr1);
    Vec2 getAnchr2() const;
    void setAnchr2(const Vec2& anchr2);
    float getMin() const;
    void setMin(float min);
    float getMax() const;
    void setMax(float max);
};

class PhysicsJointDistance : public PhysicsJoint {
public:
    static PhysicsJointDistance* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2);
    float getDistance() const;
    void setDistance(float distance);
};

class PhysicsJointSpring : public PhysicsJoint {
public:
    static PhysicsJointSpring* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2,
                                         float stiffness, float damping);
    Vec2 getAnchr1() const;
    void setAnchr1(const Vec2& anchr1);
    Vec2 getAnchr2() const;
    void setAnchr2(const Vec2& anchr2);
    float getRestLength() const;
    void setRestLength(float restLength);
    float getStiffness() const;
    void setStiffness(float stiffness);
    float getDamping() const;
    void setDamping(float damping);
};

class PhysicsJointGroove : public PhysicsJoint {
public:
    static PhysicsJointGroove* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& grooveA, const Vec2& grooveB,
                                         const Vec2& anchr2);
    Vec2 getGrooveA() const;
    void setGrooveA(const Vec2& grooveA);
    Vec2 getGrooveB() const;
    void setGrooveB(const Vec2& grooveB);
    Vec2 getAnchr2() const;
    void setAnchr2(const Vec2& anchr2);
};

class PhysicsJointRotarySpring : public PhysicsJoint {
public:
    // The rest angle is the bodies' present relative angle.
    static PhysicsJointRotarySpring* construct(PhysicsBody* a, PhysicsBody* b, float stiffness, float damping);
    float getRestAngle() const;
    void setRestAngle(float restAngle);
    float getStiffness() const;
    void setStiffness(float stiffness);
    float getDamping() const;
    void setDamping(float damping);
};

class PhysicsJointRotaryLimit : public PhysicsJoint {
public:
    static PhysicsJointRotaryLimit* construct(PhysicsBody* a, PhysicsBody* b, float min, float max);
    static PhysicsJointRotaryLimit* construct(PhysicsBody* a, PhysicsBody* b);
    float getMin() const;
    void setMin(float min);
    float getMax() const;
    void setMax(float max);
};

class PhysicsJointRatchet : public PhysicsJoint {
public:
    static PhysicsJointRatchet* construct(PhysicsBody* a, PhysicsBody* b, float phase, float ratchet);
    float getAngle() const;
    void setAngle(float angle);
    float getPhase() const;
    void setPhase(float phase);
    float getRatchet() const;
    void setRatchet(float ratchet);
};

class PhysicsJointGear : public PhysicsJoint {
public:
    static PhysicsJointGear* construct(PhysicsBody* a, PhysicsBody* b, float phase, float ratio);
    float getPhase() const;
    void setPhase(float phase);
    float getRatio() const;
    void setRatio(float ratio);
};

class PhysicsJointMotor : public PhysicsJoint {
public:
    static PhysicsJointMotor* construct(PhysicsBody* a, PhysicsBody* b, float rate);
    float getRate() const;
    void setRate(float rate);
};

} // namespace cc
