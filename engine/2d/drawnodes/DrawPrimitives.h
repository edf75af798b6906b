#pragma once
// Immediate drawing: points, lines, rectangles, polygons, circles, Bezier
// curves and splines drawn at call time with direct GL calls, in one shared
// colour, with the director's current matrices. Meant for custom draw
// callbacks (code that runs inside a render command). Beside them, the
// polyline-to-strip geometry of ribbons and its line-intersection test.
//
// Main (GL) thread only.

#include "base/Types.h"
#include "math/Vec2.h"

namespace cc {

class PointArray;

namespace DrawPrimitives {

// Looks up the drawing program (done by every draw function).
void init();
// Forgets the module state: colour white, point size 1.
void free();

void drawPoint(const Vec2& point);
void drawPoints(const Vec2* points, unsigned int numberOfPoints);
void drawLine(const Vec2& origin, const Vec2& destination);
void drawRect(const Vec2& origin, const Vec2& destination);
// Filled, in the given colour for this call only.
void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
// Outline through the points (at least 2), closed when asked.
void drawPoly(const Vec2* vertices, unsigned int numOfVertices, bool closePolygon);
// Filled fan of the points (at least 3), in the given colour for this call.
void drawSolidPoly(const Vec2* poli, unsigned int numberOfPoints, const Color4F& color);
void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                float scaleX, float scaleY);
void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter);
void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                     float scaleY);
void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments);
void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments);
void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                     unsigned int segments);
// Through every control point (at least one), ending on the last.
void drawCardinalSpline(PointArray* config, float tension, unsigned int segments);
void drawCatmullRom(PointArray* points, unsigned int segments);

void drawColor4F(float r, float g, float b, float a);
void drawColor4B(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// In points: times the content scale factor gives pixels.
void setPointSize(float pointSize);

const Color4F& getColor();
float getPointSize();

} // namespace DrawPrimitives

// Two vertices per point (at half the stroke on either side) for points
// offset .. offset + nuPoints - 1 of a polyline, as a triangle strip;
// vertices holds 2 per point of the whole polyline.
void polylineToStrip(const Vec2* points, float stroke, Vec2* vertices, unsigned int offset, unsigned int nuPoints);

// Where the lines AB and CD meet, as a fraction T along AB (0 at A, 1 at
// B). False for parallel lines and when A equals B or C equals D.
bool lineIntersectParameter(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D, float* T);

} // namespace cc
