/*
 * Draws the collision shapes and joints of a physics world as coloured triangles over its scene.
 * PhysicsDebugDraw turns Chipmunk geometry from body-local into world coordinates and passes it to
 * a PhysicsDebugNode, which breaks each dot, segment and polygon down into one shared vertex list.
 * A pass starts with begin, which empties that list, followed by drawShape and drawJoint calls.
 * The node's draw then only queues a command; the list is read when onDraw runs, so it must stay
 * filled until then.
 */
#include "physics/PhysicsDebugDraw.h"

#include "2d/Scene.h"
#include "physics/PhysicsHelper.h"
#include "physics/PhysicsJoint.h"
#include "physics/PhysicsJointInfo.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsShapeInfo.h"
#include "physics/PhysicsWorld.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/VertexLayout.h"

#include <chipmunk/chipmunk_structs.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <new>

namespace cc {

using PhysicsHelper::cpv2point;

namespace {

// The fill is translucent, so overlapping shapes stay visible. The outline is opaque, which hides
// the places where strips and round ends overlap and would otherwise blend twice.
const Color4F kShapeFill(1.0f, 0.0f, 0.0f, 0.3f);
const Color4F kShapeOutline(1.0f, 0.0f, 0.0f, 1.0f);
const Color4F kJointLine(0.0f, 0.0f, 1.0f, 1.0f);
const Color4F kJointPoint(0.0f, 1.0f, 0.0f, 1.0f);

// Clamps before scaling, so out-of-range values cannot wrap in the byte; NaN becomes 0. The fill
// alpha 0.3 gives 76.5 and is rounded to 77.
uint8_t toByte(float f)
{
    return uint8_t(std::lround(std::fmin(1.0f, std::fmax(0.0f, f)) * 255.0f));
}

} // namespace

// ---- PhysicsDebugNode ----

PhysicsDebugNode* PhysicsDebugNode::create()
{
    auto* node = new (std::nothrow) PhysicsDebugNode();
    if (node) {
        node->autorelease();
        return node;
    }
    return nullptr;
}

// The vector keeps its capacity, so the next pass can refill it without allocating again.
void PhysicsDebugNode::clear()
{
    _vertices.clear();
}

void PhysicsDebugNode::addTriangle(const Vec2& a, const Vec2& b, const Vec2& c, const Color4F& color)
{
    const uint8_t r = toByte(color.r), g = toByte(color.g), bl = toByte(color.b), al = toByte(color.a);
    _vertices.push_back({a.x, a.y, r, g, bl, al});
    _vertices.push_back({b.x, b.y, r, g, bl, al});
    _vertices.push_back({c.x, c.y, r, g, bl, al});
}

// A fan of 16 triangles, 48 vertices, around the centre. The last step reaches the full turn and
// so closes the circle at its starting point.
void PhysicsDebugNode::drawDot(const Vec2& center, float radius, const Color4F& color)
{
    const int segments = 16;
    Vec2 prev(center.x + radius, center.y);
    for (int i = 1; i <= segments; ++i) {
        const double angle = 2 * M_PI * i / segments;
        const Vec2 next(center.x + radius * float(std::cos(angle)), center.y + radius * float(std::sin(angle)));
        addTriangle(center, prev, next, color);
        prev = next;
    }
}

void PhysicsDebugNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color)
{
    Vec2 dir = to - from;
    const float len = dir.length();
    // A zero length would divide by zero below; such a segment is drawn as its two dots alone.
    if (len > 0) {
        // The normal, scaled to the radius, gives the corners of the strip. From (0,0) to (10,0)
        // with radius 1 it is (0,1), so the corners lie at y 1 and -1 and the strip is 2 wide.
        const Vec2 n(-dir.y / len * radius, dir.x / len * radius);
        addTriangle(from + n, from - n, to - n, color);
        addTriangle(from + n, to - n, to + n, color);
    }
    // Round ends.
    drawDot(from, radius, color);
    drawDot(to, radius, color);
}

void PhysicsDebugNode::drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                                   const Color4F& borderColor)
{
    if (verts == nullptr || count < 3)
        return;
    // A fan from the first vertex, giving count - 2 triangles; it fills correctly only if the
    // polygon is convex, as Chipmunk's are.
    for (int i = 1; i + 1 < count; ++i)
        addTriangle(verts[0], verts[i], verts[i + 1], fillColor);
    if (borderWidth > 0) {
        // The modulo joins the last vertex to the first. The width is halved because drawSegment
        // takes a radius. Borders dominate the cost: a bordered 12-gon needs 30 vertices for its
        // fill and 12 times 102 for its outline.
        for (int i = 0; i < count; ++i)
            drawSegment(verts[i], verts[(i + 1) % count], borderWidth / 2, borderColor);
    }
}

void PhysicsDebugNode::draw(Renderer* renderer, const Mat4& transform, uint32_t)
{
    // Queuing nothing for an empty list also protects onDraw, which takes the address of the first
    // vertex.
    if (_vertices.empty() || renderer == nullptr)
        return;
    _command.init(_globalZOrder);
    // The transform is captured by value because the command runs after this call, when the
    // reference may no longer hold.
    _command.func = [this, transform]() { onDraw(transform); };
    renderer->addCommand(&_command);
}

void PhysicsDebugNode::onDraw(const Mat4& transform)
{
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR);
    if (program == nullptr)
        return;
    program->use();
    program->setUniformsForBuiltinsWithMatrix(transform);
    GL::bindClientVertices(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_COLOR);
    const GLsizei stride = sizeof(Vertex);
    // Both attributes point straight into the vector, interleaved by the stride, so it must not
    // change before drawArrays. The colour bytes are normalised: 255 arrives in the shader as 1.0.
    GL::vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, false, stride, &_vertices[0].x);
    GL::vertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, true, stride, &_vertices[0].r);
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GL::drawArrays(GL_TRIANGLES, 0, GLsizei(_vertices.size()));
    if (Renderer* counting = Renderer::getCountingRenderer())
        counting->addDrawnBatches(1, ssize_t(_vertices.size()));
}

// ---- PhysicsDebugDraw ----

PhysicsDebugDraw::PhysicsDebugDraw(PhysicsWorld& world)
    : _world(world)
{
    _drawNode = PhysicsDebugNode::create();
    if (_drawNode) {
        // Our own reference keeps the pointer valid even if the scene drops its children first.
        _drawNode->retain();
        world.getScene().addChild(_drawNode);
    }
}

PhysicsDebugDraw::~PhysicsDebugDraw()
{
    if (_drawNode) {
        // Detached while our reference still holds, so the node cannot be destroyed in the middle
        // of the call.
        _drawNode->removeFromParent();
        _drawNode->release();
    }
}

// False means the node could not be created; the caller must then skip drawShape and drawJoint,
// which use it unchecked.
bool PhysicsDebugDraw::begin()
{
    if (_drawNode == nullptr)
        return false;
    _drawNode->clear();
    return true;
}

void PhysicsDebugDraw::drawShape(PhysicsShape& shape)
{
    // One engine shape may consist of several Chipmunk shapes, each drawn by its own type.
    for (cpShape* s : shape.getShapeInfo()->getShapes()) {
        cpBody* body = cpShapeGetBody(s);
        switch (s->klass->type) {
        case CP_CIRCLE_SHAPE: {
            const Vec2 center = cpv2point(cpBodyLocalToWorld(body, cpCircleShapeGetOffset(s)));
            const float radius = float(cpCircleShapeGetRadius(s));
            Vec2 points[12];
            for (int i = 0; i < 12; ++i) {
                // Twelve points in steps of 30 degrees: i = 3 gives a quarter turn.
                const float angle = float(i * M_PI / 12 * 2);
                points[i] = Vec2(center.x + radius * std::cos(angle), center.y + radius * std::sin(angle));
            }
            _drawNode->drawPolygon(points, 12, kShapeFill, 1, kShapeOutline);
            break;
        }
        case CP_SEGMENT_SHAPE: {
            const cpFloat r = cpSegmentShapeGetRadius(s);
            // A segment of radius 0 would have no area and vanish, so it is drawn with radius 1.
            _drawNode->drawSegment(cpv2point(cpBodyLocalToWorld(body, cpSegmentShapeGetA(s))),
                                   cpv2point(cpBodyLocalToWorld(body, cpSegmentShapeGetB(s))),
                                   r == 0 ? 1.0f : float(r), kShapeOutline);
            break;
        }
        case CP_POLY_SHAPE: {
            const int count = cpPolyShapeGetCount(s);
            std::vector<Vec2> points;
            points.reserve(size_t(count));
            for (int i = 0; i < count; ++i)
                points.push_back(cpv2point(cpBodyLocalToWorld(body, cpPolyShapeGetVert(s, i))));
            _drawNode->drawPolygon(points.data(), count, kShapeFill, 1, kShapeOutline);
            break;
        }
        default:
            break;
        }
    }
}

// Anchors are stored in the coordinates of the body they belong to, so each is converted with its
// own body. Constraints of types not tested here, such as motors or gears, draw nothing.
void PhysicsDebugDraw::drawJoint(PhysicsJoint& joint)
{
    for (cpConstraint* c : joint.getInfo()->getConstraints()) {
        cpBody* a = cpConstraintGetBodyA(c);
        cpBody* b = cpConstraintGetBodyB(c);
        auto at = [](cpBody* body, cpVect anchor) { return cpv2point(cpBodyLocalToWorld(body, anchor)); };
        if (cpConstraintIsPinJoint(c) || cpConstraintIsSlideJoint(c) || cpConstraintIsDampedSpring(c)) {
            Vec2 pa, pb;
            if (cpConstraintIsPinJoint(c)) {
                pa = at(a, cpPinJointGetAnchorA(c));
                pb = at(b, cpPinJointGetAnchorB(c));
            } else if (cpConstraintIsSlideJoint(c)) {
                pa = at(a, cpSlideJointGetAnchorA(c));
                pb = at(b, cpSlideJointGetAnchorB(c));
            } else {
                pa = at(a, cpDampedSpringGetAnchorA(c));
                pb = at(b, cpDampedSpringGetAnchorB(c));
            }
            _drawNode->drawSegment(pa, pb, 1, kJointLine);
            _drawNode->drawDot(pa, 2, kJointPoint);
            _drawNode->drawDot(pb, 2, kJointPoint);
        } else if (cpConstraintIsPivotJoint(c)) {
            // Both anchors are drawn: they coincide while the pivot holds and show a gap when it
            // is pulled apart.
            _drawNode->drawDot(at(a, cpPivotJointGetAnchorA(c)), 2, kJointPoint);
            _drawNode->drawDot(at(b, cpPivotJointGetAnchorB(c)), 2, kJointPoint);
        } else if (cpConstraintIsGrooveJoint(c)) {
            // Both ends of the groove belong to the first body, and the anchor sliding along it to
            // the second.
            _drawNode->drawSegment(at(a, cpGrooveJointGetGrooveA(c)), at(a, cpGrooveJointGetGrooveB(c)), 1,
                                   kJointLine);
            _drawNode->drawDot(at(b, cpGrooveJointGetAnchorB(c)), 2, kJointPoint);
        }
    }
}

} // namespace cc
