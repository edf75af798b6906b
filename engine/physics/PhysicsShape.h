#pragma once
// Collision geometry of a physics body: circle, box, convex polygon, and
// static edges (segment, box outline, closed polygon outline, open chain).
// A shape carries a material, the mass and moment it gives its body, the
// masks and group of the contact filter, a tag and a pending scale that the
// next physics step applies. Geometry is kept as given and every scale is
// applied to that original, so a scale of 0 and back restores the shape.

#include "base/Ref.h"
#include "math/Geometry.h"
#include "math/Vec2.h"

#include <limits>
#include <vector>

namespace cc {

class PhysicsBody;
class PhysicsShapeInfo;

// An immovable object's mass, moment or density.
constexpr float PHYSICS_INFINITY = std::numeric_limits<float>::infinity();

struct PhysicsMaterial {
    float density = 0.0f;
    float restitution = 0.0f;
    float friction = 0.0f;

    PhysicsMaterial() = default;
    PhysicsMaterial(float aDensity, float aRestitution, float aFriction)
        : density(aDensity)
        , restitution(aRestitution)
        , friction(aFriction)
    {
    }
};

// Defaults of the shape creates and of the body creates.
extern const PhysicsMaterial PHYSICSSHAPE_MATERIAL_DEFAULT;
extern const PhysicsMaterial PHYSICSBODY_MATERIAL_DEFAULT;

class PhysicsShape : public Ref {
public:
    enum class Type {
        UNKNOWN = 0,
        CIRCLE = 1,
        BOX = 2,
        POLYGON = 3,
        EDGESEGMENT = 4,
        EDGEBOX = 5,
        EDGEPOLYGON = 6,
        EDGECHAIN = 7,
    };

    PhysicsBody* getBody() const { return _body; }
    Type getType() const { return _type; }
    float getArea() const { return _area; }
    float getMass() const { return _mass; }
    void setMass(float mass);
    float getMoment() const { return _moment; }
    void setMoment(float moment);
    float getDensity() const { return _material.density; }
    void setDensity(float density);
    float getRestitution() const { return _material.restitution; }
    void setRestitution(float restitution);
    float getFriction() const { return _material.friction; }
    void setFriction(float friction);
    const PhysicsMaterial& getMaterial() const { return _material; }
    void setMaterial(const PhysicsMaterial& material);
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }

    int getCategoryBitmask() const { return _categoryBitmask; }
    void setCategoryBitmask(int bitmask) { _categoryBitmask = bitmask; }
    int getContactTestBitmask() const { return _contactTestBitmask; }
    void setContactTestBitmask(int bitmask) { _contactTestBitmask = bitmask; }
    int getCollisionBitmask() const { return _collisionBitmask; }
    void setCollisionBitmask(int bitmask) { _collisionBitmask = bitmask; }
    int getGroup() const { return _group; }
    // A negative group also becomes the Chipmunk group: shapes of one
    // negative group never meet. A later non-negative group leaves it.
    void setGroup(int group);

    // World coordinates.
    bool containsPoint(const Vec2& point) const;

    virtual float calculateDefaultMoment() { return 0.0f; }
    virtual Vec2 getOffset() { return Vec2::ZERO; }
    virtual Vec2 getCenter() { return getOffset(); }

    // The centroid of the points goes to the origin, then every point moves
    // by `center`.
    static void recenterPoints(Vec2* points, int count, const Vec2& center = Vec2::ZERO);
    static Vec2 getPolyonCenter(const Vec2* points, int count);

    PhysicsShapeInfo* getShapeInfo() const { return _info; }

    // Used by the body: attach to a body (null detaches), pending scale,
    // and the step that applies it.
    void setBody(PhysicsBody* body);
    virtual void setScale(float scale);
    virtual void setScale(float scaleX, float scaleY);
    virtual void setScaleX(float scaleX);
    virtual void setScaleY(float scaleY);
    virtual void update(float delta);

protected:
    PhysicsShape();
    ~PhysicsShape() override;

    bool init(Type type);
    // The solid kinds' mass, area and moment from the material; then the
    // material itself.
    void initMassAndMaterial(const PhysicsMaterial& material, bool solid);
    virtual float calculateArea() { return 0.0f; }
    // Rebuilds the Chipmunk geometry from the original at scaleX, scaleY.
    virtual void applyScale() {}

    PhysicsBody* _body = nullptr;
    PhysicsShapeInfo* _info = nullptr;
    Type _type = Type::UNKNOWN;
    float _area = 0.0f;
    float _mass = 0.0f;
    float _moment = 0.0f;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _newScaleX = 1.0f;
    float _newScaleY = 1.0f;
    bool _dirty = false;
    PhysicsMaterial _material{0.0f, 0.0f, 0.0f};
    int _tag = 0;
    int _categoryBitmask = -1;
    int _collisionBitmask = -1;
    int _contactTestBitmask = 0;
    int _group = 0;

    friend class PhysicsBody;
};

class PhysicsShapeCircle : public PhysicsShape {
public:
    static PhysicsShapeCircle* create(float radius, const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                      const Vec2& offset = Vec2::ZERO);
    static float calculateArea(float radius);
    static float calculateMoment(float mass, float radius, const Vec2& offset = Vec2::ZERO);

    float calculateDefaultMoment() override;
    float getRadius() const;
    Vec2 getOffset() override;

    // A circle scales uniformly by its x factor.
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    void setScaleX(float scale) override { setScale(scale); }
    void setScaleY(float scale) override { setScale(scale); }

protected:
    bool init(float radius, const PhysicsMaterial& material, const Vec2& offset);
    float calculateArea() override;
    void applyScale() override;

    float _radius = 0.0f;
    Vec2 _offset;
};

class PhysicsShapePolygon : public PhysicsShape {
public:
    // A convex polygon of at least three points, either winding; null (and a
    // log line) otherwise.
    static PhysicsShapePolygon* create(const Vec2* points, int count,
                                       const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                       const Vec2& offset = Vec2::ZERO);
    static float calculateArea(const Vec2* points, int count);
    static float calculateMoment(float mass, const Vec2* points, int count, const Vec2& offset = Vec2::ZERO);

    float calculateDefaultMoment() override;
    // Body-space points, offset and scale applied, in the order given.
    Vec2 getPoint(int i) const;
    void getPoints(Vec2* outPoints) const;
    int getPointsCount() const { return int(_points.size()); }
    Vec2 getCenter() override;

protected:
    bool init(const Vec2* points, int count, const PhysicsMaterial& material, const Vec2& offset, Type type);
    float calculateArea() override;
    void applyScale() override;

    std::vector<Vec2> _points; // as given, offset added
};

class PhysicsShapeBox : public PhysicsShapePolygon {
public:
    static PhysicsShapeBox* create(const Size& size, const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                   const Vec2& offset = Vec2::ZERO);
    Size getSize() const;
    Vec2 getOffset() override { return getCenter(); }

protected:
    bool init(const Size& size, const PhysicsMaterial& material, const Vec2& offset);
};

// Edges: infinite mass and moment, area 0; border is each segment's radius.
class PhysicsShapeEdgeSegment : public PhysicsShape {
public:
    static PhysicsShapeEdgeSegment* create(const Vec2& a, const Vec2& b,
                                           const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                           float border = 1);
    // World coordinates.
    Vec2 getPointA() const;
    Vec2 getPointB() const;
    Vec2 getCenter() override;

protected:
    bool init(const Vec2& a, const Vec2& b, const PhysicsMaterial& material, float border);
    void applyScale() override;

    Vec2 _a, _b;
};

class PhysicsShapeEdgePolygon : public PhysicsShape {
public:
    static PhysicsShapeEdgePolygon* create(const Vec2* points, int count,
                                           const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                           float border = 1);
    Vec2 getCenter() override;
    // The start point of each segment, in body space.
    void getPoints(Vec2* outPoints) const;
    int getPointsCount() const { return int(_points.size()); }

protected:
    bool init(const Vec2* points, int count, const PhysicsMaterial& material, float border, Type type);
    void applyScale() override;

    std::vector<Vec2> _points; // as given, one segment from each to the next, closed
};

class PhysicsShapeEdgeBox : public PhysicsShapeEdgePolygon {
public:
    static PhysicsShapeEdgeBox* create(const Size& size, const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                       float border = 0, const Vec2& offset = Vec2::ZERO);
    Vec2 getOffset() override { return getCenter(); }
};

class PhysicsShapeEdgeChain : public PhysicsShape {
public:
    // At least two points (one segment between each pair of neighbours).
    static PhysicsShapeEdgeChain* create(const Vec2* points, int count,
                                         const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                         float border = 1);
    Vec2 getCenter() override;
    // The start point of each segment, then the end of the last one.
    void getPoints(Vec2* outPoints) const;
    int getPointsCount() const { return int(_points.size()); }

protected:
    bool init(const Vec2* points, int count, const PhysicsMaterial& material, float border);
    void applyScale() override;

    std::vector<Vec2> _points; // as given, open
};

} // namespace cc
