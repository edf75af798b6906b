// Rows of cc.PhysicsShape and its seven kinds. Every member row checks its
// receiver (a destroyed or foreign object is the row's error); shape creates
// take their trailing material, offset and border as optional, with the
// shapes' own defaults. The kinds built from point lists get their creates
// from the module's hand-written additions.

#include "lua/bindings/physics/LuaPhysicsRecords.h"
#include "lua/bindings/physics/LuaPhysicsTypes.h"

namespace cc {

using namespace lua;

namespace {

// ---- creates with their optional trailing arguments ----

PhysicsShapeCircle* circleCreate1(float radius) { return PhysicsShapeCircle::create(radius); }
// C++ default arguments are not part of a function's type, so a bound pointer to
// PhysicsShapeCircle::create could not leave the material out. Each wrapper fixes one argument
// count and passes just those arguments, which lets the shape's own defaults fill the rest.
PhysicsShapeCircle* circleCreate2(float radius, const PhysicsMaterial& material)
{
    // A material table replaces the default material as a whole: luaval_to_physics_material reads
    // absent keys as 0, so {density = 2} arrives here as density 2, restitution 0 and friction 0,
    // not with the shape's default friction.
    return PhysicsShapeCircle::create(radius, material);
}
PhysicsShapeCircle* circleCreate3(float radius, const PhysicsMaterial& material, const Vec2& offset)
{
    return PhysicsShapeCircle::create(radius, material, offset);
}
float circleArea(float radius) { return PhysicsShapeCircle::calculateArea(radius); }
float circleMoment2(float mass, float radius) { return PhysicsShapeCircle::calculateMoment(mass, radius); }
float circleMoment3(float mass, float radius, const Vec2& offset)
{
    return PhysicsShapeCircle::calculateMoment(mass, radius, offset);
}

// After the material a box takes an offset, while the edge box further down takes a border there:
// the third argument is a Vec2 for one and a number for the other.
PhysicsShapeBox* boxCreate1(const Size& size) { return PhysicsShapeBox::create(size); }
PhysicsShapeBox* boxCreate2(const Size& size, const PhysicsMaterial& material)
{
    return PhysicsShapeBox::create(size, material);
}
PhysicsShapeBox* boxCreate3(const Size& size, const PhysicsMaterial& material, const Vec2& offset)
{
    return PhysicsShapeBox::create(size, material, offset);
}

// The digits in these names count arguments, and start at 2 because both end points must be given.
PhysicsShapeEdgeSegment* segmentCreate2(const Vec2& a, const Vec2& b) { return PhysicsShapeEdgeSegment::create(a, b); }
PhysicsShapeEdgeSegment* segmentCreate3(const Vec2& a, const Vec2& b, const PhysicsMaterial& material)
{
    return PhysicsShapeEdgeSegment::create(a, b, material);
}
PhysicsShapeEdgeSegment* segmentCreate4(const Vec2& a, const Vec2& b, const PhysicsMaterial& material, float border)
{
    return PhysicsShapeEdgeSegment::create(a, b, material, border);
}

PhysicsShapeEdgeBox* edgeBoxCreate1(const Size& size) { return PhysicsShapeEdgeBox::create(size); }
PhysicsShapeEdgeBox* edgeBoxCreate2(const Size& size, const PhysicsMaterial& material)
{
    return PhysicsShapeEdgeBox::create(size, material);
}
PhysicsShapeEdgeBox* edgeBoxCreate3(const Size& size, const PhysicsMaterial& material, float border)
{
    return PhysicsShapeEdgeBox::create(size, material, border);
}
// The offset comes last, so a script that wants one must give a material and a border too: (size,
// material, 2, offset) reaches this form, (size, material, 2) stops at edgeBoxCreate3.
PhysicsShapeEdgeBox* edgeBoxCreate4(const Size& size, const PhysicsMaterial& material, float border, const Vec2& offset)
{
    return PhysicsShapeEdgeBox::create(size, material, border, offset);
}

// The rows take the methods' addresses directly, which works while each name stands for one
// function; an added overload would make the address ambiguous and call for a wrapper. setMaterial
// hands over all three values, with 0 for absent keys, so to change friction alone use setFriction
// or pass back an edited table from getMaterial.
const MethodRow kPhysicsShapeRows[] = {
    row<SINGLE>("getFriction", M<&PhysicsShape::getFriction>{}),
    row<SINGLE>("setGroup", M<&PhysicsShape::setGroup>{}),
    row<SINGLE>("setDensity", M<&PhysicsShape::setDensity>{}),
    row<SINGLE>("getMass", M<&PhysicsShape::getMass>{}),
    row<SINGLE>("getMaterial", M<&PhysicsShape::getMaterial>{}),
    row<SINGLE>("getCollisionBitmask", M<&PhysicsShape::getCollisionBitmask>{}),
    row<SINGLE>("getArea", M<&PhysicsShape::getArea>{}),
    row<SINGLE>("setCategoryBitmask", M<&PhysicsShape::setCategoryBitmask>{}),
    row<SINGLE>("getGroup", M<&PhysicsShape::getGroup>{}),
    row<SINGLE>("setMoment", M<&PhysicsShape::setMoment>{}),
    row<SINGLE>("containsPoint", M<&PhysicsShape::containsPoint>{}),
    row<SINGLE>("getCategoryBitmask", M<&PhysicsShape::getCategoryBitmask>{}),
    row<SINGLE>("getType", M<&PhysicsShape::getType>{}),
    row<SINGLE>("getContactTestBitmask", M<&PhysicsShape::getContactTestBitmask>{}),
    row<SINGLE>("getCenter", M<&PhysicsShape::getCenter>{}),
    row<SINGLE>("getDensity", M<&PhysicsShape::getDensity>{}),
    row<SINGLE>("setMass", M<&PhysicsShape::setMass>{}),
    row<SINGLE>("getTag", M<&PhysicsShape::getTag>{}),
    row<SINGLE>("calculateDefaultMoment", M<&PhysicsShape::calculateDefaultMoment>{}),
    row<SINGLE>("setCollisionBitmask", M<&PhysicsShape::setCollisionBitmask>{}),
    row<SINGLE>("getMoment", M<&PhysicsShape::getMoment>{}),
    row<SINGLE>("getOffset", M<&PhysicsShape::getOffset>{}),
    row<SINGLE>("getRestitution", M<&PhysicsShape::getRestitution>{}),
    row<SINGLE>("setFriction", M<&PhysicsShape::setFriction>{}),
    row<SINGLE>("setMaterial", M<&PhysicsShape::setMaterial>{}),
    row<SINGLE>("setTag", M<&PhysicsShape::setTag>{}),
    row<SINGLE>("setContactTestBitmask", M<&PhysicsShape::setContactTestBitmask>{}),
    row<SINGLE>("setRestitution", M<&PhysicsShape::setRestitution>{}),
    row<SINGLE>("getBody", M<&PhysicsShape::getBody>{}),
};

// create has a form for one, two and three arguments and calculateMoment for two and three, listed
// from the shortest up. None of these functions takes a shape, so no circle has to exist to call
// them.
const MethodRow kPhysicsShapeCircleRows[] = {
    row<SINGLE>("getRadius", M<&PhysicsShapeCircle::getRadius>{}),
    row<DEFAULTS>("create", S<circleCreate1>{}, S<circleCreate2>{}, S<circleCreate3>{}),
    row<SINGLE>("calculateArea", S<circleArea>{}),
    row<DEFAULTS>("calculateMoment", S<circleMoment2>{}, S<circleMoment3>{}),
};

const MethodRow kPhysicsShapePolygonRows[] = {
    row<SINGLE>("getPointsCount", M<&PhysicsShapePolygon::getPointsCount>{}),
    // An index outside the vertices gives (0, 0) and a log line.
    row<SINGLE>("getPoint", M<&PhysicsShapePolygon::getPoint>{}),
};

// The vertex rows are not repeated: physicsShapeClasses declares the box on top of
// cc.PhysicsShapePolygon, whose table has getPointsCount and getPoint.
const MethodRow kPhysicsShapeBoxRows[] = {
    row<SINGLE>("getSize", M<&PhysicsShapeBox::getSize>{}),
    row<DEFAULTS>("create", S<boxCreate1>{}, S<boxCreate2>{}, S<boxCreate3>{}),
};

const MethodRow kPhysicsShapeEdgeSegmentRows[] = {
    row<SINGLE>("getPointB", M<&PhysicsShapeEdgeSegment::getPointB>{}),
    row<SINGLE>("getPointA", M<&PhysicsShapeEdgeSegment::getPointA>{}),
    row<DEFAULTS>("create", S<segmentCreate2>{}, S<segmentCreate3>{}, S<segmentCreate4>{}),
};

const MethodRow kPhysicsShapeEdgePolygonRows[] = {
    row<SINGLE>("getPointsCount", M<&PhysicsShapeEdgePolygon::getPointsCount>{}),
};

const MethodRow kPhysicsShapeEdgeBoxRows[] = {
    row<DEFAULTS>("create", S<edgeBoxCreate1>{}, S<edgeBoxCreate2>{}, S<edgeBoxCreate3>{}, S<edgeBoxCreate4>{}),
};

// The chain is declared directly on cc.PhysicsShape, not on the edge polygon as the edge box is,
// so it needs a point count row of its own.
const MethodRow kPhysicsShapeEdgeChainRows[] = {
    row<SINGLE>("getPointsCount", M<&PhysicsShapeEdgeChain::getPointsCount>{}),
};

} // namespace

// Declares the family without registering it; registerPhysicsBindings joins this list with the
// other four. The bases are plain strings that must match the names in LuaPhysicsTypes.h, and the
// compiler does not check them. The order of registration comes from physicsClassOrder, so a new
// class needs its place there, after its base.
std::vector<lua::ClassDecl> physicsShapeClasses()
{
    return {
        declareClass<PhysicsShape>("cc.Ref", kPhysicsShapeRows).withWord("physics"),
        declareClass<PhysicsShapePolygon>("cc.PhysicsShape", kPhysicsShapePolygonRows).withWord("physics"),
        declareClass<PhysicsShapeBox>("cc.PhysicsShapePolygon", kPhysicsShapeBoxRows).withWord("physics"),
        declareClass<PhysicsShapeCircle>("cc.PhysicsShape", kPhysicsShapeCircleRows).withWord("physics"),
        declareClass<PhysicsShapeEdgePolygon>("cc.PhysicsShape", kPhysicsShapeEdgePolygonRows).withWord("physics"),
        declareClass<PhysicsShapeEdgeChain>("cc.PhysicsShape", kPhysicsShapeEdgeChainRows).withWord("physics"),
        declareClass<PhysicsShapeEdgeSegment>("cc.PhysicsShape", kPhysicsShapeEdgeSegmentRows).withWord("physics"),
        declareClass<PhysicsShapeEdgeBox>("cc.PhysicsShapeEdgePolygon", kPhysicsShapeEdgeBoxRows).withWord("physics"),
    };
}

} // namespace cc
