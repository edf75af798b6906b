#pragma once
// A rigid body of the simulation, attached to one node. It owns its shapes,
// accumulates their mass and moment, and after each physics step writes its
// position and rotation back into its node. Node rotations are degrees,
// clockwise; the Chipmunk angle is the negated sum of node rotation and
// rotation offset, in radians. Values that Chipmunk would abort on (NaN,
// non-positive moments, sleeping outside a space) are refused with a log
// line.

#include "base/Ref.h"
#include "base/Vector.h"
#include "math/Geometry.h"
#include "math/Vec2.h"
#include "physics/PhysicsShape.h"

#include <vector>

namespace cc {

class Node;
class PhysicsBodyInfo;
class PhysicsJoint;
class PhysicsWorld;

class PhysicsBody : public Ref {
public:
    static PhysicsBody* create();
    static PhysicsBody* create(float mass);
    static PhysicsBody* create(float mass, float moment);
    static PhysicsBody* createCircle(float radius, const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                     const Vec2& offset = Vec2::ZERO);
    static PhysicsBody* createBox(const Size& size, const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                  const Vec2& offset = Vec2::ZERO);
    static PhysicsBody* createPolygon(const Vec2* points, int count,
                                      const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                      const Vec2& offset = Vec2::ZERO);
    static PhysicsBody* createEdgeSegment(const Vec2& a, const Vec2& b,
                                          const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                          float border = 1);
    static PhysicsBody* createEdgeBox(const Size& size, const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                      float border = 1, const Vec2& offset = Vec2::ZERO);
    static PhysicsBody* createEdgePolygon(const Vec2* points, int count,
                                          const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                          float border = 1);
    static PhysicsBody* createEdgeChain(const Vec2* points, int count,
                                        const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                        float border = 1);

    // Shapes. Adding or removing shapes of a body in a world is refused
    // while that world is stepping or answering a query.
    virtual PhysicsShape* addShape(PhysicsShape* shape, bool addMassAndMoment = true);
    void removeShape(PhysicsShape* shape, bool reduceMassAndMoment = true);
    void removeShape(int tag, bool reduceMassAndMoment = true);
    void removeAllShapes(bool reduceMassAndMoment = true);
    const Vector<PhysicsShape*>& getShapes() const { return _shapes; }
    PhysicsShape* getFirstShape() const { return _shapes.empty() ? nullptr : _shapes.front(); }
    PhysicsShape* getShape(int tag) const;

    // Forces persist across steps until resetForces; the offset is relative
    // to the body's centre, in world orientation.
    virtual void applyForce(const Vec2& force);
    virtual void applyForce(const Vec2& force, const Vec2& offset);
    virtual void resetForces();
    virtual void applyImpulse(const Vec2& impulse);
    virtual void applyImpulse(const Vec2& impulse, const Vec2& offset);
    // Replaces the persistent torque.
    virtual void applyTorque(float torque);

    virtual void setVelocity(const Vec2& velocity);
    virtual Vec2 getVelocity();
    virtual void setAngularVelocity(float velocity);
    virtual Vec2 getVelocityAtLocalPoint(const Vec2& point);
    virtual Vec2 getVelocityAtWorldPoint(const Vec2& point);
    virtual float getAngularVelocity();
    virtual void setVelocityLimit(float limit);
    virtual float getVelocityLimit();
    virtual void setAngularVelocityLimit(float limit);
    virtual float getAngularVelocityLimit();

    void removeFromWorld();
    PhysicsWorld* getWorld() const { return _world; }
    const std::vector<PhysicsJoint*>& getJoints() const { return _joints; }
    Node* getNode() const { return _node; }

    void setCategoryBitmask(int bitmask);
    void setContactTestBitmask(int bitmask);
    void setCollisionBitmask(int bitmask);
    int getCategoryBitmask() const;
    int getContactTestBitmask() const;
    int getCollisionBitmask() const;
    void setGroup(int group);
    int getGroup() const;

    Vec2 getPosition() const;
    float getRotation() const;
    void setPositionOffset(const Vec2& position);
    const Vec2& getPositionOffset() const { return _positionOffset; }
    void setRotationOffset(float rotation);
    float getRotationOffset() const { return _rotationOffset; }

    bool isDynamic() const { return _dynamic; }
    void setDynamic(bool dynamic);
    void setMass(float mass);
    float getMass() const { return _mass; }
    // Accumulation: PHYSICS_INFINITY makes the body immovable, its negative
    // changes nothing, and a sum that is not positive falls back to the
    // default (mass 1, moment 200).
    void addMass(float mass);
    void setMoment(float moment);
    float getMoment() const { return _moment; }
    void addMoment(float moment);
    float getLinearDamping() const { return _linearDamping; }
    void setLinearDamping(float damping);
    float getAngularDamping() const { return _angularDamping; }
    void setAngularDamping(float damping);

    bool isResting() const;
    void setResting(bool rest);
    bool isEnabled() const { return _enabled; }
    void setEnable(bool enable);
    bool isRotationEnabled() const { return _rotationEnabled; }
    void setRotationEnable(bool enable);
    bool isGravityEnabled() const { return _gravityEnabled; }
    void setGravityEnable(bool enable);

    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }

    Vec2 world2Local(const Vec2& point);
    Vec2 local2World(const Vec2& point);

    // Used by the node, the world, the shapes and the joints.
    virtual void setPosition(const Vec2& position);
    virtual void setRotation(float rotation);
    virtual void setScale(float scale);
    virtual void setScale(float scaleX, float scaleY);
    virtual void setScaleX(float scaleX);
    virtual void setScaleY(float scaleY);
    void update(float delta);
    void removeJoint(PhysicsJoint* joint);
    void addJointToList(PhysicsJoint* joint) { _joints.push_back(joint); }
    PhysicsBodyInfo* getBodyInfo() const { return _info; }
    bool isPositionResetting() const { return _positionResetTag; }
    bool isRotationResetting() const { return _rotationResetTag; }
    void setNode(Node* node) { _node = node; }
    void setWorld(PhysicsWorld* world) { _world = world; }
    // Brings the Chipmunk body's type, mass and moment in line with the
    // fields: dynamic with finite mass simulates, anything else is a
    // kinematic body that only moves where it is put. Deferred (and true
    // returned later) while the space is locked.
    void syncChipmunkBody();
    bool hasPendingSync() const { return _syncPending; }
    // True while the body's node lets go of it (the world's removal, which
    // may run contact handlers, is under way).
    bool isLeavingNode() const { return _leavingNode; }
    void setLeavingNode(bool leaving) { _leavingNode = leaving; }

protected:
    PhysicsBody();
    ~PhysicsBody() override;
    bool init();
    static PhysicsBody* createWithShape(PhysicsShape* shape, bool edge);

    Node* _node = nullptr;
    std::vector<PhysicsJoint*> _joints;
    Vector<PhysicsShape*> _shapes;
    PhysicsWorld* _world = nullptr;
    PhysicsBodyInfo* _info = nullptr;
    bool _dynamic = true;
    bool _enabled = true;
    bool _rotationEnabled = true;
    bool _gravityEnabled = true;
    bool _massDefault = true;
    bool _momentDefault = true;
    float _mass = 1.0f;
    float _area = 0.0f;
    float _density = 0.0f;
    float _moment = 200.0f;
    bool _isDamping = false;
    float _linearDamping = 0.0f;
    float _angularDamping = 0.0f;
    int _tag = 0;
    bool _positionResetTag = false;
    bool _rotationResetTag = false;
    Vec2 _positionOffset;
    float _rotationOffset = 0.0f;
    bool _syncPending = false;
    bool _leavingNode = false;

    friend class PhysicsWorld;
};

} // namespace cc
