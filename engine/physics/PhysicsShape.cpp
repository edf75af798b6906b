/*
 * Builds the collision shapes of bodies from Chipmunk shapes and keeps their mass, material and
 * scale. Each create runs an init that checks the input, makes the Chipmunk shapes on a shared
 * body, and only then sets mass and material; setBody later moves the shape to a real body.
 * Circles, polygons and boxes get their mass from area and density, while edges are given infinite
 * mass. A new scale waits until update, where applyScale rebuilds the Chipmunk geometry from the
 * stored unscaled values.
 */
#include "physics/PhysicsShape.h"

#include "base/Log.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsBodyInfo.h"
#include "physics/PhysicsHelper.h"
#include "physics/PhysicsShapeInfo.h"
#include "physics/PhysicsWorld.h"

#include <chipmunk/chipmunk_unsafe.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace cc {

const PhysicsMaterial PHYSICSSHAPE_MATERIAL_DEFAULT(0.0f, 0.5f, 0.5f);
const PhysicsMaterial PHYSICSBODY_MATERIAL_DEFAULT(0.1f, 0.5f, 0.5f);

namespace {

using PhysicsHelper::isFinite;
using PhysicsHelper::point2cpv;
using PhysicsHelper::cpv2point;

// Twice the signed area (positive counter-clockwise), in doubles.
double signedArea2(const std::vector<cpVect>& v)
{
    // Adds the cross product of each point with the next, the last one pairing with the first. The
    // square (0, 0), (2, 0), (2, 2), (0, 2) gives 0 + 4 + 4 + 0 = 8, twice its area of 4; the
    // reverse order gives -8.
    double sum = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        const cpVect& a = v[i];
        const cpVect& b = v[(i + 1) % v.size()];
        sum += a.x * b.y - a.y * b.x;
    }
    return sum;
}

// count must not be negative, because it is cast to an unsigned size for the reserve; the callers
// see to that first.
std::vector<cpVect> toCp(const Vec2* points, int count)
{
    std::vector<cpVect> out;
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        out.push_back(point2cpv(points[i]));
    return out;
}

// Counter-clockwise, as Chipmunk 7 wants its polygons.
void makeCounterClockwise(std::vector<cpVect>& v)
{
    // An area of exactly 0 has no direction, so such points keep their order.
    if (signedArea2(v) < 0)
        std::reverse(v.begin(), v.end());
}

// The centroid of a polygon; the plain average of its points when it has no
// area (Chipmunk's formula divides by the area).
Vec2 safeCentroid(const std::vector<cpVect>& v)
{
    if (v.empty())
        return Vec2::ZERO;
    // Two points, or several on one line, have no area and use the average instead: (0, 0) and (4,
    // 0) give (2, 0).
    if (v.size() >= 3 && std::fabs(signedArea2(v)) > 1e-12)
        return cpv2point(cpCentroidForPoly(int(v.size()), v.data()));
    cpVect sum = cpvzero;
    for (const cpVect& p : v)
        sum = cpvadd(sum, p);
    return cpv2point(cpvmult(sum, 1.0 / double(v.size())));
}

// A convex polygon of at least three finite points with an area, wound once
// in either direction.
bool isConvexPolygon(const Vec2* points, int count)
{
    if (points == nullptr || count < 3)
        return false;
    for (int i = 0; i < count; ++i)
        if (!isFinite(points[i]))
            return false;
    std::vector<cpVect> v = toCp(points, count);
    const double area2 = signedArea2(v);
    // Written as a negated comparison so that a NaN area is refused along with a tiny one.
    if (!(std::fabs(area2) > 1e-9))
        return false;
    // Multiplying by this sign makes a correct turn positive for both windings, so one test serves
    // clockwise and counter-clockwise input.
    const double sign = area2 > 0 ? 1.0 : -1.0;
    double turning = 0;
    for (int i = 0; i < count; ++i) {
        const cpVect a = v[size_t(i)];
        const cpVect b = v[size_t((i + 1) % count)];
        const cpVect c = v[size_t((i + 2) % count)];
        const cpVect e1 = cpvsub(b, a);
        const cpVect e2 = cpvsub(c, b);
        const double cross = e1.x * e2.y - e1.y * e2.x;
        const double dot = e1.x * e2.x + e1.y * e2.y;
        // The tolerance grows with the lengths of the two edges, so large and small polygons are
        // judged alike. Points in a straight line have a cross product of 0 and pass.
        if (cross * sign < -1e-9 * (cpvlength(e1) * cpvlength(e2) + 1e-30))
            return false;
        // Sums the signed angle turned at each corner. A square gives four times 90 degrees, one
        // full turn; a five-pointed star gives five times 144, which is 720 degrees or two turns,
        // and is refused below.
        turning += std::atan2(cross, dot);
    }
    // A star has every turn the same way but winds more than once.
    return std::fabs(std::fabs(turning) - 2 * M_PI) < 1e-3;
}

// Density may be infinite, which setDensity turns into infinite mass; restitution and friction
// must be finite.
bool isValidMaterial(const PhysicsMaterial& m)
{
    return !(std::isnan(m.density) || m.density < 0 || !isFinite(m.restitution) || m.restitution < 0 ||
             !isFinite(m.friction) || m.friction < 0);
}

// Chipmunk polygons need an area: a zero scale is kept just above zero.
double polygonFactor(float scale)
{
    // The sign survives, so a mirrored shape stays mirrored: 0.00005 becomes 0.0001 and -0.00005
    // becomes -0.0001.
    const double minimum = 1e-4;
    if (std::fabs(scale) >= minimum)
        return scale;
    return scale < 0 ? -minimum : minimum;
}

// Finishes each create: a shape whose init succeeded is autoreleased, so a caller who wants to
// keep it must retain it, and one whose init failed is deleted at once.
template <typename T>
T* createShape(T* shape, bool ok)
{
    if (ok) {
        shape->autorelease();
        return shape;
    }
    delete shape;
    return nullptr;
}

} // namespace

// ---- PhysicsShape ----

PhysicsShape::PhysicsShape() = default;

PhysicsShape::~PhysicsShape()
{
    // Still null when init refused its arguments before making the record; deleting null does
    // nothing.
    delete _info;
}

// Must succeed before a derived init adds its Chipmunk shapes, since the record made here holds
// them.
bool PhysicsShape::init(Type type)
{
    _info = new (std::nothrow) PhysicsShapeInfo(this);
    if (_info == nullptr)
        return false;
    _type = type;
    return true;
}

// Called last in each init, once the Chipmunk shapes are in the record: setMaterial writes
// elasticity and friction to the shapes it finds there, and a circle reads its radius back from
// them.
void PhysicsShape::initMassAndMaterial(const PhysicsMaterial& material, bool solid)
{
    if (solid) {
        // The order matters: mass needs the area, and calculateDefaultMoment reads the mass just
        // stored.
        _area = calculateArea();
        _mass = material.density == PHYSICS_INFINITY ? PHYSICS_INFINITY : material.density * _area;
        _moment = calculateDefaultMoment();
    } else {
        // An edge shape encloses no material, so its density gives no mass and it counts as
        // immovable.
        _mass = PHYSICS_INFINITY;
        _moment = PHYSICS_INFINITY;
    }
    setMaterial(material);
}

// NaN and negative values are dropped silently, leaving the old mass. Infinity is accepted.
void PhysicsShape::setMass(float mass)
{
    if (std::isnan(mass) || mass < 0)
        return;
    if (_body) {
        // The body keeps a total over its shapes, so the old share is taken out before the new one
        // goes in: a change from 2 to 5 sends -2 and then 5. _mass must keep the old value until
        // this is done.
        _body->addMass(-_mass);
        _body->addMass(mass);
    }
    _mass = mass;
}

void PhysicsShape::setMoment(float moment)
{
    if (std::isnan(moment) || moment < 0)
        return;
    // The same exchange as for the mass, against the body's total moment.
    if (_body) {
        _body->addMoment(-_moment);
        _body->addMoment(moment);
    }
    _moment = moment;
}

void PhysicsShape::setDensity(float density)
{
    if (std::isnan(density) || density < 0)
        return;
    _material.density = density;
    // Infinite density gives infinite mass whatever the area. Otherwise mass follows from the
    // area, so 0.5 on an area of 200 gives 100, and without an area only the stored density
    // changes.
    if (density == PHYSICS_INFINITY)
        setMass(PHYSICS_INFINITY);
    else if (_area > 0)
        setMass(density * _area);
}

void PhysicsShape::setRestitution(float restitution)
{
    if (!isFinite(restitution) || restitution < 0) {
        log("PhysicsShape: restitution %f refused", double(restitution));
        return;
    }
    _material.restitution = restitution;
    // An edge polygon or chain has one Chipmunk shape for each segment, so the value goes to all
    // of them.
    for (cpShape* shape : _info->getShapes())
        cpShapeSetElasticity(shape, restitution);
}

void PhysicsShape::setFriction(float friction)
{
    // Tested before anything is stored, so a refused value leaves both the material and the
    // Chipmunk shapes as they were.
    if (!isFinite(friction) || friction < 0) {
        log("PhysicsShape: friction %f refused", double(friction));
        return;
    }
    _material.friction = friction;
    for (cpShape* shape : _info->getShapes())
        cpShapeSetFriction(shape, friction);
}

// Each setter judges its own value, so one refused value doesn't hold back the other two.
void PhysicsShape::setMaterial(const PhysicsMaterial& material)
{
    setDensity(material.density);
    setRestitution(material.restitution);
    setFriction(material.friction);
}

void PhysicsShape::setGroup(int group)
{
    _group = group;
    // In Chipmunk, shapes that share a group other than 0 don't collide with each other. Only a
    // negative group is passed down for that; others are just stored here.
    if (group < 0)
        _info->setGroup(cpGroup(intptr_t(group)));
}

bool PhysicsShape::containsPoint(const Vec2& point) const
{
    if (!isFinite(point))
        return false;
    for (cpShape* shape : _info->getShapes()) {
        // Brings the shape's cached world geometry up to the body's present position; the query
        // below works on that cache and could otherwise answer for an earlier position.
        cpShapeCacheBB(shape);
        cpPointQueryInfo info;
        // The result is the distance to the surface, negative inside. A point exactly on the
        // surface gives 0 and doesn't count as contained.
        if (cpShapePointQuery(shape, point2cpv(point), &info) < 0)
            return true;
    }
    return false;
}

// Changes the caller's array in place so that its centroid lands on center. The triangle (0, 0),
// (3, 0), (0, 3) has its centroid at (1, 1) and becomes (-1, -1), (2, -1), (-1, 2); a center of
// (10, 0) then adds 10 to each x.
void PhysicsShape::recenterPoints(Vec2* points, int count, const Vec2& center)
{
    if (points == nullptr || count <= 0)
        return;
    const Vec2 centroid = getPolyonCenter(points, count);
    for (int i = 0; i < count; ++i) {
        points[i] = points[i] - centroid;
        if (center != Vec2::ZERO)
            points[i] = points[i] + center;
    }
}

Vec2 PhysicsShape::getPolyonCenter(const Vec2* points, int count)
{
    if (points == nullptr || count <= 0)
        return Vec2::ZERO;
    return safeCentroid(toCp(points, count));
}

// Giving the shape the body it already has changes nothing, which keeps it from being removed from
// that body. Null detaches it.
void PhysicsShape::setBody(PhysicsBody* body)
{
    if (body != nullptr && body == _body)
        return;
    // The old body lets go of the shape before the record and _body point to the new one.
    if (_body != nullptr)
        _body->removeShape(this);
    if (body == nullptr) {
        _info->setBody(nullptr);
        _body = nullptr;
    } else {
        _info->setBody(body->getBodyInfo()->getBody());
        _body = body;
    }
}

void PhysicsShape::setScaleX(float scaleX)
{
    if (!isFinite(scaleX) || scaleX == _scaleX)
        return;
    // Only noted here. _scaleX stays as applied until update, so getPoints and similar calls keep
    // matching the Chipmunk geometry in the meantime.
    _newScaleX = scaleX;
    _dirty = true;
}

void PhysicsShape::setScaleY(float scaleY)
{
    if (!isFinite(scaleY) || scaleY == _scaleY)
        return;
    _newScaleY = scaleY;
    _dirty = true;
}

// Each axis is checked on its own.
void PhysicsShape::setScale(float scale)
{
    setScaleX(scale);
    setScaleY(scale);
}

void PhysicsShape::setScale(float scaleX, float scaleY)
{
    setScaleX(scaleX);
    setScaleY(scaleY);
}

// Does nothing unless a scale setter has marked the shape. The new scale is copied first because
// applyScale reads _scaleX and _scaleY.
void PhysicsShape::update(float)
{
    if (!_dirty)
        return;
    _scaleX = _newScaleX;
    _scaleY = _newScaleY;
    _dirty = false;
    // Geometry is rebuilt from the unscaled points times the new scale, not
    // multiplied by new / old: a scale of 0 could otherwise never be undone.
    applyScale();
}

// ---- circle ----

PhysicsShapeCircle* PhysicsShapeCircle::create(float radius, const PhysicsMaterial& material, const Vec2& offset)
{
    auto* shape = new (std::nothrow) PhysicsShapeCircle();
    return shape ? createShape(shape, shape->init(radius, material, offset)) : nullptr;
}

bool PhysicsShapeCircle::init(float radius, const PhysicsMaterial& material, const Vec2& offset)
{
    // Refused before the record exists, so a bad radius or offset never reaches Chipmunk.
    if (!isFinite(radius) || radius <= 0 || !isFinite(offset) || !isValidMaterial(material)) {
        log("PhysicsShapeCircle: radius %f, offset or material refused", double(radius));
        return false;
    }
    if (!PhysicsShape::init(Type::CIRCLE))
        return false;
    // Radius and offset are kept unscaled, as the base for each later applyScale.
    _radius = radius;
    _offset = offset;
    // The shared body serves as the shape's body until setBody supplies the real one.
    cpShape* shape = cpCircleShapeNew(PhysicsShapeInfo::getSharedBody(), radius, point2cpv(offset));
    if (shape == nullptr)
        return false;
    _info->add(shape);
    initMassAndMaterial(material, true);
    return true;
}

float PhysicsShapeCircle::calculateArea(float radius)
{
    // The first argument is an inner radius; 0 makes a full disc rather than a ring. A radius of
    // 10 gives about 314.16.
    return float(cpAreaForCircle(0, radius));
}

// The offset adds to the moment because it is taken about the body's origin: mass 2 and radius 10
// give 2 * 50 = 100, and an offset of (10, 0) raises that to 2 * (50 + 100) = 300. Infinite mass
// gives an infinite moment without the formula.
float PhysicsShapeCircle::calculateMoment(float mass, float radius, const Vec2& offset)
{
    if (mass == PHYSICS_INFINITY)
        return PHYSICS_INFINITY;
    return float(cpMomentForCircle(mass, 0, radius, point2cpv(offset)));
}

float PhysicsShapeCircle::calculateArea()
{
    return calculateArea(getRadius());
}

float PhysicsShapeCircle::calculateDefaultMoment()
{
    return calculateMoment(_mass, getRadius(), getOffset());
}

// Comes from Chipmunk and not from _radius, so it includes the applied scale.
float PhysicsShapeCircle::getRadius() const
{
    return _info->getShapes().empty() ? 0.0f : float(cpCircleShapeGetRadius(_info->getShapes().front()));
}

Vec2 PhysicsShapeCircle::getOffset()
{
    return _info->getShapes().empty() ? Vec2::ZERO : cpv2point(cpCircleShapeGetOffset(_info->getShapes().front()));
}

// Both axes get the same value, since a circle can't be stretched into an ellipse.
void PhysicsShapeCircle::setScale(float scale)
{
    if (!isFinite(scale) || scale == _scaleX)
        return;
    _newScaleX = _newScaleY = scale;
    _dirty = true;
}

// The vertical scale is ignored: setScale(2, 3) scales the circle by 2.
void PhysicsShapeCircle::setScale(float scaleX, float)
{
    setScale(scaleX);
}

void PhysicsShapeCircle::applyScale()
{
    // The absolute value keeps the radius from going negative. The offset uses it too, so it is
    // not mirrored: radius 5 and offset (3, 0) at scale -2 become radius 10 and offset (6, 0).
    const double f = std::fabs(double(_scaleX));
    for (cpShape* shape : _info->getShapes()) {
        cpCircleShapeSetRadius(shape, _radius * f);
        cpCircleShapeSetOffset(shape, cpvmult(point2cpv(_offset), f));
    }
}

// ---- polygon and box ----

PhysicsShapePolygon* PhysicsShapePolygon::create(const Vec2* points, int count, const PhysicsMaterial& material,
                                                 const Vec2& offset)
{
    auto* shape = new (std::nothrow) PhysicsShapePolygon();
    return shape ? createShape(shape, shape->init(points, count, material, offset, Type::POLYGON)) : nullptr;
}

bool PhysicsShapePolygon::init(const Vec2* points, int count, const PhysicsMaterial& material, const Vec2& offset,
                               Type type)
{
    if (!isConvexPolygon(points, count) || !isFinite(offset) || !isValidMaterial(material)) {
        log("PhysicsShapePolygon: not a convex polygon of at least 3 points (count %d), or a bad offset or material",
            count);
        return false;
    }
    if (!PhysicsShape::init(type))
        return false;
    _points.clear();
    // The offset becomes part of the stored points, so a later scale stretches it along with the
    // polygon.
    for (int i = 0; i < count; ++i)
        _points.push_back(points[i] + offset);
    // Only this copy may be reversed. _points keeps the caller's order, so getPoint(i) still
    // answers for the caller's point i.
    std::vector<cpVect> verts = toCp(_points.data(), count);
    makeCounterClockwise(verts);
    // The raw call builds no convex hull and takes the points as they are, so the convexity test
    // and the winding step above are what it relies on.
    cpShape* shape = cpPolyShapeNewRaw(PhysicsShapeInfo::getSharedBody(), count, verts.data(), 0);
    if (shape == nullptr)
        return false;
    _info->add(shape);
    initMassAndMaterial(material, true);
    return true;
}

float PhysicsShapePolygon::calculateArea(const Vec2* points, int count)
{
    // Fewer than three points enclose nothing, so the area is 0.
    if (points == nullptr || count < 3)
        return 0.0f;
    std::vector<cpVect> verts = toCp(points, count);
    makeCounterClockwise(verts);
    return float(std::fabs(cpAreaForPoly(count, verts.data(), 0)));
}

float PhysicsShapePolygon::calculateMoment(float mass, const Vec2* points, int count, const Vec2& offset)
{
    if (mass == PHYSICS_INFINITY)
        return PHYSICS_INFINITY;
    // Infinite mass has been answered already, so it stays infinite even with unusable points.
    if (points == nullptr || count < 3)
        return 0.0f;
    std::vector<cpVect> verts = toCp(points, count);
    makeCounterClockwise(verts);
    return float(cpMomentForPoly(mass, count, verts.data(), point2cpv(offset), 0));
}

// Works on the points at the applied scale.
float PhysicsShapePolygon::calculateArea()
{
    std::vector<Vec2> pts(_points.size());
    getPoints(pts.data());
    return calculateArea(pts.data(), int(pts.size()));
}

float PhysicsShapePolygon::calculateDefaultMoment()
{
    std::vector<Vec2> pts(_points.size());
    getPoints(pts.data());
    return calculateMoment(_mass, pts.data(), int(pts.size()));
}

// A bad index is logged and gives the zero vector, which a caller can't tell from a real point at
// the origin.
Vec2 PhysicsShapePolygon::getPoint(int i) const
{
    if (i < 0 || i >= int(_points.size())) {
        log("PhysicsShapePolygon: point index %d out of range (%d points)", i, int(_points.size()));
        return Vec2::ZERO;
    }
    return Vec2(_points[size_t(i)].x * _scaleX, _points[size_t(i)].y * _scaleY);
}

// The array must have room for every point of the polygon; no size is passed to check against.
void PhysicsShapePolygon::getPoints(Vec2* outPoints) const
{
    if (outPoints == nullptr)
        return;
    for (size_t i = 0; i < _points.size(); ++i)
        outPoints[i] = Vec2(_points[i].x * _scaleX, _points[i].y * _scaleY);
}

// The result is in the body's coordinates, with offset and applied scale included.
Vec2 PhysicsShapePolygon::getCenter()
{
    std::vector<Vec2> pts(_points.size());
    getPoints(pts.data());
    return safeCentroid(toCp(pts.data(), int(pts.size())));
}

void PhysicsShapePolygon::applyScale()
{
    const double fx = polygonFactor(_scaleX);
    const double fy = polygonFactor(_scaleY);
    std::vector<cpVect> verts;
    verts.reserve(_points.size());
    for (const Vec2& p : _points)
        verts.push_back(cpv(p.x * fx, p.y * fy));
    // A negative scale on one axis mirrors the polygon and reverses its winding, so the order is
    // set again: (0, 0), (1, 0), (0, 1) runs counter-clockwise, but with x times -1 it runs
    // clockwise. With both axes negative the winding stays.
    makeCounterClockwise(verts);
    for (cpShape* shape : _info->getShapes())
        cpPolyShapeSetVertsRaw(shape, int(verts.size()), verts.data());
}

PhysicsShapeBox* PhysicsShapeBox::create(const Size& size, const PhysicsMaterial& material, const Vec2& offset)
{
    auto* shape = new (std::nothrow) PhysicsShapeBox();
    return shape ? createShape(shape, shape->init(size, material, offset)) : nullptr;
}

bool PhysicsShapeBox::init(const Size& size, const PhysicsMaterial& material, const Vec2& offset)
{
    // Only the size is checked here; the polygon's init checks offset and material.
    if (!isFinite(size.width) || !isFinite(size.height) || size.width <= 0 || size.height <= 0) {
        log("PhysicsShapeBox: size %f x %f refused", double(size.width), double(size.height));
        return false;
    }
    const float w = size.width / 2, h = size.height / 2;
    // Clockwise from the lower left corner. getSize relies on this order.
    const Vec2 points[4] = {Vec2(-w, -h), Vec2(-w, h), Vec2(w, h), Vec2(w, -h)};
    return PhysicsShapePolygon::init(points, 4, material, offset, Type::BOX);
}

Size PhysicsShapeBox::getSize() const
{
    if (_points.size() != 4)
        return Size();
    // Points 1 and 2 span the top edge and points 0 and 1 the left one. A 40 by 20 box starts
    // (-20, -10), (-20, 10), (20, 10), giving 40 and 20. As lengths they stay positive under a
    // negative scale, and the offset cancels out.
    const Vec2 p0 = getPoint(0), p1 = getPoint(1), p2 = getPoint(2);
    return Size(std::hypot(p1.x - p2.x, p1.y - p2.y), std::hypot(p0.x - p1.x, p0.y - p1.y));
}

// ---- edges ----

namespace {

// The tests for null and count come first, so the loop below reads only points the caller has
// promised. A border of 0 is allowed.
bool validEdgeInput(const Vec2* points, int count, int minimum, const PhysicsMaterial& material, float border)
{
    if (points == nullptr || count < minimum || !isValidMaterial(material) || !isFinite(border) || border < 0)
        return false;
    for (int i = 0; i < count; ++i)
        if (!isFinite(points[i]))
            return false;
    return true;
}

// Segments from each point to the next (closing back to the first when
// closed), scaled.
void setSegments(PhysicsShapeInfo* info, const std::vector<Vec2>& points, bool closed, float sx, float sy)
{
    // Depends on the record holding the segments in the order of the points, as makeSegments adds
    // them. The number of shapes decides where to stop: four points have four segments when
    // closed, the last returning to point 0, and three when open, so the index never wraps there.
    // The border keeps its width, as only the end points change.
    const auto& shapes = info->getShapes();
    for (size_t i = 0; i < shapes.size(); ++i) {
        const Vec2& a = points[i];
        const Vec2& b = points[(i + 1) % points.size()];
        cpSegmentShapeSetEndpoints(shapes[i], cpv(double(a.x) * sx, double(a.y) * sy),
                                   cpv(double(b.x) * sx, double(b.y) * sy));
    }
    (void)closed;
}

bool makeSegments(PhysicsShapeInfo* info, const std::vector<Vec2>& points, bool closed, float border)
{
    // An open run has one segment fewer than points. The subtraction needs at least one point; the
    // callers have already required two.
    const size_t n = closed ? points.size() : points.size() - 1;
    for (size_t i = 0; i < n; ++i) {
        cpShape* seg = cpSegmentShapeNew(PhysicsShapeInfo::getSharedBody(), point2cpv(points[i]),
                                         point2cpv(points[(i + 1) % points.size()]), border);
        if (seg == nullptr)
            return false;
        info->add(seg);
    }
    return true;
}

std::vector<Vec2> scaled(const std::vector<Vec2>& points, float sx, float sy)
{
    std::vector<Vec2> out;
    out.reserve(points.size());
    for (const Vec2& p : points)
        out.emplace_back(p.x * sx, p.y * sy);
    return out;
}

} // namespace

// Null comes back both when memory runs out and when init refuses the input.
PhysicsShapeEdgeSegment* PhysicsShapeEdgeSegment::create(const Vec2& a, const Vec2& b,
                                                         const PhysicsMaterial& material, float border)
{
    auto* shape = new (std::nothrow) PhysicsShapeEdgeSegment();
    return shape ? createShape(shape, shape->init(a, b, material, border)) : nullptr;
}

bool PhysicsShapeEdgeSegment::init(const Vec2& a, const Vec2& b, const PhysicsMaterial& material, float border)
{
    const Vec2 points[2] = {a, b};
    if (!validEdgeInput(points, 2, 2, material, border)) {
        log("PhysicsShapeEdgeSegment: end points, border or material refused");
        return false;
    }
    if (!PhysicsShape::init(Type::EDGESEGMENT))
        return false;
    // The unscaled ends, from which applyScale works; the getters read the scaled ones from
    // Chipmunk.
    _a = a;
    _b = b;
    cpShape* shape = cpSegmentShapeNew(PhysicsShapeInfo::getSharedBody(), point2cpv(a), point2cpv(b), border);
    if (shape == nullptr)
        return false;
    _info->add(shape);
    initMassAndMaterial(material, false);
    return true;
}

// In world coordinates, through whichever body the Chipmunk shape is on, so the result moves with
// that body. getCenter below stays in the body's own coordinates.
Vec2 PhysicsShapeEdgeSegment::getPointA() const
{
    cpShape* s = _info->getShapes().front();
    return cpv2point(cpBodyLocalToWorld(cpShapeGetBody(s), cpSegmentShapeGetA(s)));
}

Vec2 PhysicsShapeEdgeSegment::getPointB() const
{
    cpShape* s = _info->getShapes().front();
    return cpv2point(cpBodyLocalToWorld(cpShapeGetBody(s), cpSegmentShapeGetB(s)));
}

Vec2 PhysicsShapeEdgeSegment::getCenter()
{
    cpShape* s = _info->getShapes().front();
    // The middle of the scaled ends: (0, 0) and (10, 4) give (5, 2).
    return cpv2point(cpvlerp(cpSegmentShapeGetA(s), cpSegmentShapeGetB(s), 0.5));
}

void PhysicsShapeEdgeSegment::applyScale()
{
    setSegments(_info, {_a, _b}, false, _scaleX, _scaleY);
}

PhysicsShapeEdgePolygon* PhysicsShapeEdgePolygon::create(const Vec2* points, int count,
                                                         const PhysicsMaterial& material, float border)
{
    auto* shape = new (std::nothrow) PhysicsShapeEdgePolygon();
    return shape ? createShape(shape, shape->init(points, count, material, border, Type::EDGEPOLYGON)) : nullptr;
}

bool PhysicsShapeEdgePolygon::init(const Vec2* points, int count, const PhysicsMaterial& material, float border,
                                   Type type)
{
    // Two points are enough here, unlike for a solid polygon, and the outline need not be convex.
    if (!validEdgeInput(points, count, 2, material, border)) {
        log("PhysicsShapeEdgePolygon: at least 2 finite points (count %d), border or material refused", count);
        return false;
    }
    if (!PhysicsShape::init(type))
        return false;
    _points.assign(points, points + count);
    // The true closes the outline with a segment from the last point back to the first.
    if (!makeSegments(_info, _points, true, border))
        return false;
    initMassAndMaterial(material, false);
    return true;
}

// The centroid of the area inside the outline, or the average of the points when they enclose
// none.
Vec2 PhysicsShapeEdgePolygon::getCenter()
{
    std::vector<Vec2> pts = scaled(_points, _scaleX, _scaleY);
    return safeCentroid(toCp(pts.data(), int(pts.size())));
}

void PhysicsShapeEdgePolygon::getPoints(Vec2* outPoints) const
{
    if (outPoints == nullptr)
        return;
    std::vector<Vec2> pts = scaled(_points, _scaleX, _scaleY);
    std::copy(pts.begin(), pts.end(), outPoints);
}

void PhysicsShapeEdgePolygon::applyScale()
{
    setSegments(_info, _points, true, _scaleX, _scaleY);
}

PhysicsShapeEdgeBox* PhysicsShapeEdgeBox::create(const Size& size, const PhysicsMaterial& material, float border,
                                                 const Vec2& offset)
{
    // Checked before the corners are worked out from these values; border and material are left to
    // init.
    if (!isFinite(size.width) || !isFinite(size.height) || size.width <= 0 || size.height <= 0 ||
        !isFinite(offset)) {
        log("PhysicsShapeEdgeBox: size %f x %f or offset refused", double(size.width), double(size.height));
        return nullptr;
    }
    const float w = size.width / 2, h = size.height / 2;
    // Counter-clockwise from the lower left, with the offset included. A size of 40 by 20 and an
    // offset of (5, 0) give (-15, -10), (25, -10), (25, 10), (-15, 10).
    const Vec2 corners[4] = {Vec2(offset.x - w, offset.y - h), Vec2(offset.x + w, offset.y - h),
                             Vec2(offset.x + w, offset.y + h), Vec2(offset.x - w, offset.y + h)};
    auto* shape = new (std::nothrow) PhysicsShapeEdgeBox();
    return shape ? createShape(shape, shape->init(corners, 4, material, border, Type::EDGEBOX)) : nullptr;
}

PhysicsShapeEdgeChain* PhysicsShapeEdgeChain::create(const Vec2* points, int count, const PhysicsMaterial& material,
                                                     float border)
{
    auto* shape = new (std::nothrow) PhysicsShapeEdgeChain();
    return shape ? createShape(shape, shape->init(points, count, material, border)) : nullptr;
}

bool PhysicsShapeEdgeChain::init(const Vec2* points, int count, const PhysicsMaterial& material, float border)
{
    if (!validEdgeInput(points, count, 2, material, border)) {
        log("PhysicsShapeEdgeChain: at least 2 finite points (count %d), border or material refused", count);
        return false;
    }
    if (!PhysicsShape::init(Type::EDGECHAIN))
        return false;
    _points.assign(points, points + count);
    // The false leaves the chain open, so three points make two segments.
    if (!makeSegments(_info, _points, false, border))
        return false;
    initMassAndMaterial(material, false);
    return true;
}

// Treats the chain as if it were closed: (0, 0), (2, 0), (2, 2), (0, 2) gives (1, 1) although no
// segment joins the last point to the first.
Vec2 PhysicsShapeEdgeChain::getCenter()
{
    std::vector<Vec2> pts = scaled(_points, _scaleX, _scaleY);
    return safeCentroid(toCp(pts.data(), int(pts.size())));
}

// The array must hold as many points as the chain was created with. Null is ignored.
void PhysicsShapeEdgeChain::getPoints(Vec2* outPoints) const
{
    if (outPoints == nullptr)
        return;
    std::vector<Vec2> pts = scaled(_points, _scaleX, _scaleY);
    std::copy(pts.begin(), pts.end(), outPoints);
}

void PhysicsShapeEdgeChain::applyScale()
{
    setSegments(_info, _points, false, _scaleX, _scaleY);
}

} // namespace cc
