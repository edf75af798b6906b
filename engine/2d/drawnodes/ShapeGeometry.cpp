/*
 * Builds point lists for curves, arcs and splines in plain floating-point arithmetic, keeping no
 * state between calls. Each list function first checks its counts, then takes storage from
 * pointList, then fills it by index. A failure at either of the first two stages comes back as an
 * empty list, so callers have one thing to test. Curve ends are set from the input rather than
 * computed, so rounding cannot leave a gap there.
 */
#include "2d/drawnodes/ShapeGeometry.h"

#include "2d/PointArray.h"

#include <cmath>
#include <new>

namespace cc {

namespace {

constexpr float kTwoPi = 6.2831855f;
// Up to 2^24 a float holds every whole number exactly, so float(i) and float(segments) lose
// nothing, and segments + 1 cannot wrap.
constexpr unsigned int kMaxSegments = 1u << 24;

// A point list that does not throw; empty on failure.
std::vector<Vec2> pointList(size_t count)
{
    std::vector<Vec2> v;
    try {
        v.resize(count);
    } catch (const std::bad_alloc&) {
        v.clear();
    }
    return v;
}

} // namespace

std::vector<Vec2> shapeCirclePoints(const Vec2& center, float radius, float angle, unsigned int segments,
                                    float scaleX, float scaleY, unsigned int rimPoints, bool withCentre)
{
    // segments + 1 rim points are allowed so that an outline can close on itself: 4 segments with
    // 5 rim points give the start angle, three quarter turns and the start again.
    if (segments == 0 || segments > kMaxSegments || rimPoints > segments + 1)
        return {};
    std::vector<Vec2> v = pointList(size_t(rimPoints) + (withCentre ? 1 : 0));
    // Also taken when no rim points and no centre were asked for; nothing below may index an empty
    // list.
    if (v.empty())
        return v;
    const float coef = kTwoPi / float(segments);
    for (unsigned int i = 0; i < rimPoints; ++i) {
        const float rads = float(i) * coef;
        v[i].x = radius * std::cos(rads + angle) * scaleX + center.x;
        v[i].y = radius * std::sin(rads + angle) * scaleY + center.y;
    }
    if (withCentre)
        v[rimPoints] = center;
    return v;
}

std::vector<Vec2> shapeQuadBezierPoints(const Vec2& origin, const Vec2& control, const Vec2& destination,
                                        unsigned int segments)
{
    if (segments == 0 || segments > kMaxSegments)
        return {};
    std::vector<Vec2> v = pointList(size_t(segments) + 1);
    if (v.empty())
        return v;
    // t grows by repeated addition and may drift slightly, so the loop stops one short and the
    // last point is copied from destination. With 4 segments, i = 2 has t = 0.5 and weights 0.25,
    // 0.5 and 0.25.
    float t = 0.0f;
    for (unsigned int i = 0; i < segments; ++i) {
        const float u = 1.0f - t;
        v[i].x = u * u * origin.x + 2.0f * u * t * control.x + t * t * destination.x;
        v[i].y = u * u * origin.y + 2.0f * u * t * control.y + t * t * destination.y;
        t += 1.0f / float(segments);
    }
    v[segments] = destination;
    return v;
}

std::vector<Vec2> shapeCubicBezierPoints(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                                         const Vec2& destination, unsigned int segments)
{
    if (segments == 0 || segments > kMaxSegments)
        return {};
    std::vector<Vec2> v = pointList(size_t(segments) + 1);
    if (v.empty())
        return v;
    float t = 0.0f;
    for (unsigned int i = 0; i < segments; ++i) {
        const float u = 1.0f - t;
        // The four weights add up to 1; at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
        v[i].x = std::pow(u, 3.0f) * origin.x + 3.0f * u * u * t * control1.x + 3.0f * u * t * t * control2.x +
                 t * t * t * destination.x;
        v[i].y = std::pow(u, 3.0f) * origin.y + 3.0f * u * u * t * control1.y + 3.0f * u * t * t * control2.y +
                 t * t * t * destination.y;
        t += 1.0f / float(segments);
    }
    v[segments] = destination;
    return v;
}

std::vector<Vec2> shapeCardinalSplinePoints(PointArray* config, float tension, unsigned int segments)
{
    if (!config || config->count() < 1 || segments == 0 || segments > kMaxSegments)
        return {};
    std::vector<Vec2> v = pointList(size_t(segments) + 1);
    if (v.empty())
        return v;
    const ssize_t n = config->count();
    // Usually one piece per control point (1 / n); the last piece then hooks
    // past the last point and back, so the pieces are the gaps between points.
    const float deltaT = n > 1 ? 1.0f / float(n - 1) : 1.0f;
    for (unsigned int i = 0; i < segments + 1; ++i) {
        const float dt = float(i) / float(segments);
        ssize_t p;
        float lt;
        // The end is handled apart so that rounding in the division cannot choose its piece.
        if (dt == 1.0f) {
            p = n - 1;
            lt = 1.0f;
        } else {
            // p is the piece and lt the position within it, from 0 to 1. With 4 points and 6
            // segments, i = 3 gives dt = 0.5, p = 1 and lt = 0.5.
            p = ssize_t(dt / deltaT);
            lt = (dt - deltaT * float(p)) / deltaT;
        }
        // The indices run from -1 to n + 1, so getControlPointAt has to accept positions beyond
        // both ends of the array.
        v[i] = cardinalSplineAt(config->getControlPointAt(p - 1), config->getControlPointAt(p),
                                config->getControlPointAt(p + 1), config->getControlPointAt(p + 2), tension, lt);
    }
    return v;
}

void shapeRectCorners(const Vec2& origin, const Vec2& destination, Vec2 corners[4])
{
    // The corners go round the outline, so neighbours in the array share an edge. The two points
    // are not sorted: a destination left of or below origin reverses the direction of travel.
    corners[0] = origin;
    corners[1] = Vec2(destination.x, origin.y);
    corners[2] = destination;
    corners[3] = Vec2(origin.x, destination.y);
}

} // namespace cc
