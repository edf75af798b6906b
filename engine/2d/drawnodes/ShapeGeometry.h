#pragma once
// The shape geometry DrawNode and DrawPrimitives compute alike: points on a
// circle or ellipse, on quadratic and cubic Bézier curves and on cardinal
// (and Catmull-Rom) splines, and the corners of an axis-aligned rectangle.
// Each list is empty when the segment count is 0 or above 2^24, the input
// is missing or there is no memory for it; nothing here throws.

#include "math/Vec2.h"

#include <vector>

namespace cc {

class PointArray;

// rimPoints points of the circle of radius at center, point i at angle
// angle + i * 2 pi / segments, stretched by scaleX and scaleY; then the
// centre when withCentre.
std::vector<Vec2> shapeCirclePoints(const Vec2& center, float radius, float angle, unsigned int segments,
                                    float scaleX, float scaleY, unsigned int rimPoints, bool withCentre);

// segments + 1 points from origin to destination (the last exactly
// destination).
std::vector<Vec2> shapeQuadBezierPoints(const Vec2& origin, const Vec2& control, const Vec2& destination,
                                        unsigned int segments);
std::vector<Vec2> shapeCubicBezierPoints(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                                         const Vec2& destination, unsigned int segments);

// segments + 1 points along the spline through the array's points (n points
// make n - 1 pieces sampled over 0 .. 1, ending on the last point).
std::vector<Vec2> shapeCardinalSplinePoints(PointArray* config, float tension, unsigned int segments);

// The corners origin, (destination.x, origin.y), destination,
// (origin.x, destination.y).
void shapeRectCorners(const Vec2& origin, const Vec2& destination, Vec2 corners[4]);

} // namespace cc
