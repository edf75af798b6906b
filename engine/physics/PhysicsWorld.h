#pragma once
// The simulation of one physics scene. The scene owns it and steps it from
// its per-frame update. Bodies and joints changed while the space is locked
// (inside a step or a query, that is from a contact or query callback) wait
// in delayed lists until the start of the next update; an addition and a
// removal of the same object before then cancel each other.

#include "base/Vector.h"
#include "math/Geometry.h"
#include "math/Vec2.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"

#include <functional>
#include <list>
#include <vector>

namespace cc {

class PhysicsContact;
class PhysicsDebugDraw;
class PhysicsJoint;
class PhysicsWorld;
class PhysicsWorldInfo;
class Scene;

// Installs the scene graph's physics hooks (idempotent). Making any body,
// shape or world calls it too.
void registerPhysics();

struct PhysicsRayCastInfo {
    PhysicsShape* shape = nullptr;
    Vec2 start;
    Vec2 end;
    Vec2 contact;
    Vec2 normal;
    float fraction = 0.0f;
    void* data = nullptr;
};

// Each returns false to deliver no further shapes.
using PhysicsRayCastCallbackFunc = std::function<bool(PhysicsWorld& world, const PhysicsRayCastInfo& info, void* data)>;
using PhysicsQueryRectCallbackFunc = std::function<bool(PhysicsWorld& world, PhysicsShape& shape, void* data)>;
using PhysicsQueryPointCallbackFunc = PhysicsQueryRectCallbackFunc;

class PhysicsWorld {
public:
    static const int DEBUGDRAW_NONE = 0x00;
    static const int DEBUGDRAW_SHAPE = 0x01;
    static const int DEBUGDRAW_JOINT = 0x02;
    static const int DEBUGDRAW_CONTACT = 0x04;
    static const int DEBUGDRAW_ALL = DEBUGDRAW_SHAPE | DEBUGDRAW_JOINT | DEBUGDRAW_CONTACT;

    // Made by the scene only; null when the space cannot be made.
    static PhysicsWorld* construct(Scene& scene);
    virtual ~PhysicsWorld();

    // Adding a joint already in this world does nothing; removing one that
    // is not does nothing.
    virtual void addJoint(PhysicsJoint* joint);
    virtual void removeJoint(PhysicsJoint* joint, bool destroy = true);
    virtual void removeAllJoints(bool destroy = true);
    virtual void removeBody(PhysicsBody* body);
    virtual void removeBody(int tag);
    // Also destroys the joints attached to the removed bodies.
    virtual void removeAllBodies();
    virtual void addBody(PhysicsBody* body);

    void rayCast(PhysicsRayCastCallbackFunc func, const Vec2& start, const Vec2& end, void* data);
    void queryRect(PhysicsQueryRectCallbackFunc func, const Rect& rect, void* data);
    void queryPoint(PhysicsQueryPointCallbackFunc func, const Vec2& point, void* data);
    Vector<PhysicsShape*> getShapes(const Vec2& point) const;
    PhysicsShape* getShape(const Vec2& point) const;
    const Vector<PhysicsBody*>& getAllBodies() const { return _bodies; }
    PhysicsBody* getBody(int tag) const;
    const std::list<PhysicsJoint*>& getAllJoints() const { return _joints; }

    Scene& getScene() const { return *_scene; }
    Vec2 getGravity() const { return _gravity; }
    void setGravity(const Vec2& gravity);
    float getSpeed() const { return _speed; }
    void setSpeed(float speed);
    int getUpdateRate() const { return _updateRate; }
    void setUpdateRate(int rate);
    int getSubsteps() const { return _substeps; }
    void setSubsteps(int steps);
    void setDebugDrawMask(int mask);
    int getDebugDrawMask() const { return _debugDrawMask; }
    void setAutoStep(bool autoStep) { _autoStep = autoStep; }
    bool isAutoStep() const { return _autoStep; }
    // With auto-step off, one step of `delta` (speed, rate and substeps
    // ignored). Refused from inside a contact or query callback.
    void step(float delta);

    // Used by the scene, the bodies and the joints.
    virtual void addShape(PhysicsShape* shape);
    virtual void removeShape(PhysicsShape* shape);
    virtual void update(float delta, bool userCall = false);
    bool isLocked() const;
    PhysicsDebugDraw* getDebugDraw() const { return _debugDraw; }
    // Takes a Chipmunk body (as a void pointer, to keep the library's types
    // out of this header) whose engine body died while constraints of this
    // world's space still held it; freed once those constraints are gone.
    void adoptChipmunkBody(void* body);
    // Deletes a joint that is in no world's list. While a world still has it
    // waiting to leave its space (and is stepping), that world deletes it
    // once its constraints are out.
    static void disposeJoint(PhysicsJoint* joint);

protected:
    PhysicsWorld();
    bool init(Scene& scene);

    virtual void debugDraw();
    virtual bool collisionBeginCallback(PhysicsContact& contact);
    virtual bool collisionPreSolveCallback(PhysicsContact& contact);
    virtual void collisionPostSolveCallback(PhysicsContact& contact);
    virtual void collisionSeparateCallback(PhysicsContact& contact);
    virtual void doAddBody(PhysicsBody* body);
    virtual void doRemoveBody(PhysicsBody* body);
    virtual void doAddJoint(PhysicsJoint* joint);
    virtual void doRemoveJoint(PhysicsJoint* joint);
    virtual void addBodyOrDelay(PhysicsBody* body);
    virtual void removeBodyOrDelay(PhysicsBody* body);
    virtual void addJointOrDelay(PhysicsJoint* joint);
    virtual void removeJointOrDelay(PhysicsJoint* joint);
    virtual void updateBodies();
    virtual void updateJoints();

    void stepBodies(float dt);
    void freeOrphanBodies();
    void detachJoint(PhysicsJoint* joint, bool destroy);
    void dispatchContact(PhysicsContact& contact, int eventCode);

    Vec2 _gravity{0.0f, -98.0f};
    float _speed = 1.0f;
    int _updateRate = 1;
    int _updateRateCount = 0;
    float _updateTime = 0.0f;
    int _substeps = 1;
    PhysicsWorldInfo* _info = nullptr;
    Vector<PhysicsBody*> _bodies;
    std::list<PhysicsJoint*> _joints;
    Scene* _scene = nullptr;
    bool _delayDirty = false;
    bool _autoStep = true;
    PhysicsDebugDraw* _debugDraw = nullptr;
    int _debugDrawMask = DEBUGDRAW_NONE;
    Vector<PhysicsBody*> _delayAddBodies;
    Vector<PhysicsBody*> _delayRemoveBodies;
    std::vector<PhysicsJoint*> _delayAddJoints;
    std::vector<PhysicsJoint*> _delayRemoveJoints;
    // True from the start of the destructor: contacts end without events.
    bool _destroying = false;
    // True while update runs (a nested update is refused).
    bool _updating = false;
    std::vector<void*> _orphanBodies;

    friend class PhysicsBody;
    friend class PhysicsDebugDraw;
    friend class PhysicsJoint;
    friend struct PhysicsWorldCallback;
};

} // namespace cc
