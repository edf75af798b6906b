/*
 * Draws points, lines, outlines, filled shapes and curves at call time from client-side arrays of
 * positions. The public draw functions gather vertices from their arguments or from the shape
 * helpers, and drawArrays sends them with one uniform colour. Colour and point size live in one
 * module-wide state and stay in force until they are set again or reset; the solid polygon and
 * solid rectangle take their colour as an argument instead. Two geometry functions do no GL work:
 * polylineToStrip widens a polyline into strip vertices and uses lineIntersectParameter to find
 * twisted joints.
 */
#include "2d/drawnodes/DrawPrimitives.h"

#include "2d/PointArray.h"
#include "2d/drawnodes/ShapeGeometry.h"
#include "2d/SceneContext.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/VertexLayout.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace cc {

namespace {

// The member defaults double as the reset values, because free() assigns a fresh State.
struct State {
    Color4F color = Color4F(1, 1, 1, 1);
    float pointSize = 1.0f;
};

State& state()
{
    // Built at the first call, so it does not depend on the order in which globals are
    // constructed.
    static State s;
    return s;
}

// The program is looked up at every call rather than kept: the cache (and
// the GL context behind it) may be replaced between calls.
GLProgram* program()
{
    GLProgramCache* cache = GLProgramCache::getInstance();
    return cache ? cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR) : nullptr;
}

// The common sequence: program, matrices, colour, one client-side array of
// positions, one draw.
void drawArrays(GLenum mode, const Vec2* vertices, size_t count, const Color4F& color, bool pointSize = false)
{
    GLProgram* p = program();
    // A refused call returns before the program or the attributes change. The upper bound is the
    // largest count that the signed GLsizei cast below can hold.
    if (!p || !vertices || count == 0 || count > 0x7FFFFFFF)
        return;
    // The program has to be in use first, since GL uniform calls act on the current program.
    p->use();
    p->setUniformsForBuiltins();
    // Four floats are read from the address of r, so r, g, b and a must lie next to each other in
    // Color4F.
    p->setUniformLocationWith4fv(p->getUniformLocationForName("u_color"), &color.r, 1);
    if (pointSize)
        p->setUniformLocationWith1f(p->getUniformLocationForName("u_pointSize"), state().pointSize);
    GL::bindClientVertices(GL::VERTEX_ATTRIB_FLAG_POSITION);
    // Stride 0 means tightly packed pairs of floats. The pointer refers to the caller's memory,
    // which must stay alive until the draw below; the local arrays and vectors used here do.
    GL::vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, false, 0, vertices);
    GL::drawArrays(mode, 0, GLsizei(count));
    if (Renderer* renderer = Renderer::getCountingRenderer())
        renderer->addDrawnBatches(1, int64_t(count));
}

} // namespace

namespace DrawPrimitives {

void init()
{
    program();
}

void free()
{
    state() = State();
}

void drawPoint(const Vec2& point)
{
    drawArrays(GL_POINTS, &point, 1, state().color, true);
}

void drawPoints(const Vec2* points, unsigned int numberOfPoints)
{
    drawArrays(GL_POINTS, points, numberOfPoints, state().color, true);
}

void drawLine(const Vec2& origin, const Vec2& destination)
{
    const Vec2 vertices[2] = {origin, destination};
    drawArrays(GL_LINES, vertices, 2, state().color);
}

void drawRect(const Vec2& origin, const Vec2& destination)
{
    // The sides run round the outline, each as a draw of its own. Swapping the two corners gives
    // the same outline.
    drawLine(Vec2(origin.x, origin.y), Vec2(destination.x, origin.y));
    drawLine(Vec2(destination.x, origin.y), Vec2(destination.x, destination.y));
    drawLine(Vec2(destination.x, destination.y), Vec2(origin.x, destination.y));
    drawLine(Vec2(origin.x, destination.y), Vec2(origin.x, origin.y));
}

void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color)
{
    Vec2 vertices[4];
    shapeRectCorners(origin, destination, vertices);
    // The fan in drawSolidPoly needs the corners in order round the outline.
    drawSolidPoly(vertices, 4, color);
}

void drawPoly(const Vec2* vertices, unsigned int numOfVertices, bool closePolygon)
{
    if (numOfVertices < 2)
        return;
    // A loop adds the segment from the last vertex to the first, so the first one need not be
    // repeated.
    drawArrays(closePolygon ? GL_LINE_LOOP : GL_LINE_STRIP, vertices, numOfVertices, state().color);
}

void drawSolidPoly(const Vec2* poli, unsigned int numberOfPoints, const Color4F& color)
{
    if (numberOfPoints < 3)
        return;
    // The triangles share poli[0]: 5 points give (0,1,2), (0,2,3) and (0,3,4). A convex outline is
    // filled exactly; a concave one can be filled beyond its edge.
    drawArrays(GL_TRIANGLE_FAN, poli, numberOfPoints, color);
}

void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                float scaleX, float scaleY)
{
    // The rim's points 0 .. segments (the last repeats the first), then the
    // centre.
    const std::vector<Vec2> v = shapeCirclePoints(center, radius, angle, segments, scaleX, scaleY, segments + 1, true);
    if (v.empty())
        return;
    // With 4 segments the rim takes indices 0 to 4 and the centre index 5, so 5 vertices draw the
    // rim alone and 6 add the line to the centre.
    drawArrays(GL_LINE_STRIP, v.data(), drawLineToCenter ? segments + 2 : segments + 1, state().color);
}

void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter)
{
    drawCircle(center, radius, angle, segments, drawLineToCenter, 1.0f, 1.0f);
}

void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                     float scaleY)
{
    const std::vector<Vec2> v = shapeCirclePoints(center, radius, angle, segments, scaleX, scaleY, segments + 1, false);
    if (v.empty())
        return;
    // The fan turns about the first rim point, which fills a convex rim without a centre vertex.
    drawArrays(GL_TRIANGLE_FAN, v.data(), segments + 1, state().color);
}

void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments)
{
    drawSolidCircle(center, radius, angle, segments, 1.0f, 1.0f);
}

void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments)
{
    const std::vector<Vec2> v = shapeQuadBezierPoints(origin, control, destination, segments);
    if (v.empty())
        return;
    drawArrays(GL_LINE_STRIP, v.data(), v.size(), state().color);
}

void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                     unsigned int segments)
{
    const std::vector<Vec2> v = shapeCubicBezierPoints(origin, control1, control2, destination, segments);
    if (v.empty())
        return;
    drawArrays(GL_LINE_STRIP, v.data(), v.size(), state().color);
}

void drawCardinalSpline(PointArray* config, float tension, unsigned int segments)
{
    const std::vector<Vec2> v = shapeCardinalSplinePoints(config, tension, segments);
    if (v.empty())
        return;
    drawArrays(GL_LINE_STRIP, v.data(), v.size(), state().color);
}

void drawCatmullRom(PointArray* points, unsigned int segments)
{
    drawCardinalSpline(points, 0.5f, segments);
}

void drawColor4F(float r, float g, float b, float a)
{
    state().color = Color4F(r, g, b, a);
}

void drawColor4B(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    state().color = Color4F(float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, float(a) / 255.0f);
}

void setPointSize(float pointSize)
{
    // Scaled once, when set: 3 points at a factor of 2 are stored as 6, and a later change of
    // factor leaves that value alone. getPointSize returns the scaled value.
    state().pointSize = pointSize * SceneContext::getInstance()->getContentScaleFactor();
}

const Color4F& getColor()
{
    // This refers to the live state, so a caller that wants to restore the colour later must copy
    // it first.
    return state().color;
}

float getPointSize()
{
    return state().pointSize;
}

} // namespace DrawPrimitives

bool lineIntersectParameter(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D, float* T)
{
    // A zero-length line usually divides by zero into a NaN parameter; it is reported as no intersection.
    if ((A.x == B.x && A.y == B.y) || (C.x == D.x && C.y == D.y))
        return false;
    const float BAx = B.x - A.x;
    const float BAy = B.y - A.y;
    const float distAB = std::sqrt(BAx * BAx + BAy * BAy);
    // Distinct points can still be so close that their squares underflow to zero, hence this
    // second test.
    if (!(distAB > 0.0f))
        return false;
    // A moves to the origin and AB onto the x axis; cy and dy are then the signed distances of C
    // and D from line AB.
    const float theCos = BAx / distAB;
    const float theSin = BAy / distAB;
    const float cx = (C.x - A.x) * theCos + (C.y - A.y) * theSin;
    const float cy = (C.y - A.y) * theCos - (C.x - A.x) * theSin;
    const float dx = (D.x - A.x) * theCos + (D.y - A.y) * theSin;
    const float dy = (D.y - A.y) * theCos - (D.x - A.x) * theSin;
    if (cy == dy)
        return false;
    // The crossing is where CD reaches y = 0. For A (0,0), B (4,0), C (1,2), D (3,-2): 3 + (1 - 3)
    // * -2 / -4 = 2, and 2 / 4 gives t = 0.5.
    const float t = (dx + (cx - dx) * dy / (dy - cy)) / distAB;
    if (!std::isfinite(t))
        return false;
    if (T)
        *T = t;
    return true;
}

void polylineToStrip(const Vec2* points, float stroke, Vec2* vertices, unsigned int offset, unsigned int nuPoints)
{
    // Index of the last point. It wraps when offset and nuPoints are both 0, but the test below
    // returns before it is used.
    const unsigned int nuPointsMinus = offset + nuPoints - 1;
    if (!points || !vertices || offset + nuPoints < 2)
        return;
    const float halfStroke = stroke * 0.5f;
    auto perpOf = [](const Vec2& v) { return Vec2(-v.y, v.x); };

    for (unsigned int i = offset; i <= nuPointsMinus; ++i) {
        const Vec2 p1 = points[i];
        Vec2 perpVector;
        if (i == 0) {
            perpVector = perpOf((p1 - points[i + 1]).getNormalized());
        } else if (i == nuPointsMinus) {
            perpVector = perpOf((points[i - 1] - p1).getNormalized());
        } else {
            // Inner points read both neighbours, so with a non-zero offset the point before it
            // must be valid too.
            const Vec2 p0 = points[i - 1];
            const Vec2 p2 = points[i + 1];
            const Vec2 p2p1 = (p2 - p1).getNormalized();
            const Vec2 p0p1 = (p0 - p1).getNormalized();
            // Angle between the two segments, guarded against rounding
            // outside acos's domain.
            const float cosAngle = std::max(-1.0f, std::min(1.0f, p2p1.dot(p0p1)));
            const float angle = std::acos(cosAngle);
            // The angle is 180 degrees on a straight run. In a sharp turn the bisector runs along
            // the segments, so its perpendicular spans the stroke; in a medium turn the bisector
            // itself does. Near 180 degrees the two directions almost cancel, so the line between
            // the neighbours is used.
            if (angle < 1.2217305f) // 70 degrees
                perpVector = perpOf(((p2p1 + p0p1) * 0.5f).getNormalized());
            else if (angle < 2.9670596f) // 170 degrees
                perpVector = ((p2p1 + p0p1) * 0.5f).getNormalized();
            else
                perpVector = perpOf((p2 - p0).getNormalized());
        }
        perpVector = perpVector * halfStroke;
        vertices[i * 2] = Vec2(p1.x + perpVector.x, p1.y + perpVector.y);
        vertices[i * 2 + 1] = Vec2(p1.x - perpVector.x, p1.y - perpVector.y);
    }

    // Swap pairs whose sides crossed over, so that the strip does not twist.
    for (unsigned int i = offset == 0 ? 0 : offset - 1; i < nuPointsMinus; ++i) {
        const Vec2 p1 = vertices[i * 2];
        const Vec2 p2 = vertices[i * 2 + 1];
        const Vec2 p3 = vertices[(i + 1) * 2];
        const Vec2 p4 = vertices[(i + 1) * 2 + 1];
        float s = 0;
        // The lines tested are the diagonals of the quad between two pairs. They cross within
        // p1-p4 when the sides run straight; otherwise the later pair is swapped, and the next
        // step compares against the swapped pair.
        const bool fixVertex = !lineIntersectParameter(p1, p4, p2, p3, &s);
        if (fixVertex || s < 0.0f || s > 1.0f) {
            vertices[(i + 1) * 2] = p4;
            vertices[(i + 1) * 2 + 1] = p3;
        }
    }
}

} // namespace cc
