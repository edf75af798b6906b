// Vector drawing node: one shape at a time, drawn through the shared path
// renderer.
#include "drawing/NVGDrawNode.h"

#include "director/Director.h"
#include "renderer/Renderer.h"
#include "renderer/VectorPathRenderer.h"

#include <new>

namespace cc::extension {

namespace {
constexpr float kPi = 3.14159265358979323846f;
} // namespace

NVGDrawNode* NVGDrawNode::create()
{
    auto* node = new (std::nothrow) NVGDrawNode();
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    // Reached with null when the allocation failed, which delete ignores, or with a node whose
    // init failed and which is not in the autorelease pool.
    delete node;
    return nullptr;
}

NVGDrawNode::NVGDrawNode() = default;
NVGDrawNode::~NVGDrawNode() = default;

// Like the other shape methods, this only records the shape in members; the path is built when
// onDraw runs. There is one kind and one set of data, so a second call before the frame renders
// replaces the first.
void NVGDrawNode::drawPoint(const Vec2& point, const Color4F& color)
{
    _kind = KIND_POINTS;
    _points.assign(1, point);
    _radius = 1.0f;
    _lineColor = color;
    // A negative alpha means no fill. It is needed because _fill is left alone here and may still
    // be true from an earlier solid shape.
    _fillColor.a = -1.0f;
}

void NVGDrawNode::drawPoints(const Vec2* points, unsigned int count, const Color4F& color)
{
    _kind = KIND_POINTS;
    setPoints(points, count);
    _radius = 1.0f;
    _lineColor = color;
    _fillColor.a = -1.0f;
}

void NVGDrawNode::drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color)
{
    _kind = KIND_POLY;
    _points.assign({origin, destination});
    _lineColor = color;
    _fillColor.a = -1.0f;
}

void NVGDrawNode::drawPolygon(const Vec2* points, unsigned int count, bool closed, const Color4F& color)
{
    _kind = KIND_POLY;
    setPoints(points, count);
    _radius = 1.0f;
    _lineColor = color;
    _closed = closed;
}

// The line colour is not touched, so onDraw also strokes the outline in the colour set before,
// unless its alpha is negative.
void NVGDrawNode::drawSolidPolygon(const Vec2* points, unsigned int count, const Color4F& color)
{
    _kind = KIND_POLY;
    setPoints(points, count);
    _fillColor = color;
    _fill = true;
    _closed = true;
}

void NVGDrawNode::drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color)
{
    _kind = KIND_RECTS;
    _points.clear();
    // Turns two corners into an origin and a size: (10, 20) and (110, 70) give a rect at (10, 20)
    // of 100 by 50.
    _rects.assign(1, Rect(origin.x, origin.y, destination.x - origin.x, destination.y - origin.y));
    _lineColor = color;
}

// The first and third points are taken as opposite corners and the other two are not read, so the
// result is the upright box spanned by that diagonal.
void NVGDrawNode::drawRect(const Vec2& p1, const Vec2&, const Vec2& p3, const Vec2&, const Color4F& color)
{
    drawRect(p1, p3, color);
}

void NVGDrawNode::drawRect(const Rect& rect, const Color4F& color)
{
    _kind = KIND_RECTS;
    _rects.assign(1, rect);
    _lineColor = color;
}

void NVGDrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color)
{
    _kind = KIND_RECTS;
    _points.clear();
    _rects.assign(1, Rect(origin.x, origin.y, destination.x - origin.x, destination.y - origin.y));
    _fillColor = color;
    _fill = true;
}

void NVGDrawNode::drawCircle(const Vec2& center, float radius, const Color4F& color)
{
    _kind = KIND_CIRCLES;
    _points.assign(1, center);
    _radius = radius;
    _lineColor = color;
    _fillColor.a = -1.0f;
}

// The unnamed parameters have no effect; the result is the same as the short form's.
void NVGDrawNode::drawCircle(const Vec2& center, float radius, float, unsigned int, bool, float, float,
                             const Color4F& color)
{
    drawCircle(center, radius, color);
}

void NVGDrawNode::drawSolidCircle(const Vec2& center, float radius, const Color4F& color)
{
    drawCircle(center, radius, color);
    // Must follow drawCircle, which sets the fill alpha to -1 and would wipe out this colour.
    _fillColor = color;
    _fill = true;
}

void NVGDrawNode::drawDot(const Vec2& position, float radius, const Color4F& color)
{
    drawSolidCircle(position, radius, color);
}

void NVGDrawNode::drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination,
                                 const Color4F& color)
{
    _kind = KIND_BEZIER;
    // The count matters: onDraw takes three points as a quadratic curve and four as a cubic, and
    // adds no path for other counts. An addPoint after this call would make the curve cubic.
    _points.assign({origin, control, destination});
    _lineColor = color;
    _fillColor.a = -1.0f;
}

void NVGDrawNode::drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                                  const Vec2& destination, const Color4F& color)
{
    _kind = KIND_BEZIER;
    _points.assign({origin, control1, control2, destination});
    _lineColor = color;
    _fillColor.a = -1.0f;
}

void NVGDrawNode::drawArc(const Vec2& center, float radius, float startAngle, float endAngle, int direction,
                          const Color4F& color)
{
    _kind = KIND_ARC;
    _points.assign(1, center);
    _radius = radius;
    // Degrees become radians, so 90 is stored as about 1.571.
    _startAngle = startAngle / 180.0f * kPi;
    _endAngle = endAngle / 180.0f * kPi;
    // Any value other than 2 is stored as 1, so 0 and 7 both act as 1.
    _direction = direction == 2 ? 2 : 1;
    _lineColor = color;
}

// Copies the points, so the caller's array need not outlive the call. A null pointer or a zero
// count empties the list, so an earlier shape's points don't linger.
void NVGDrawNode::setPoints(const Vec2* points, unsigned int count)
{
    if (points && count)
        _points.assign(points, points + count);
    else
        _points.clear();
}

// Extends the current shape without changing its kind: a polygon gains a vertex, and a circle
// shape gains another centre with the same radius. Rects ignore the point list.
void NVGDrawNode::addPoint(const Vec2& point)
{
    _points.push_back(point);
}

// Call it after the shape method, which stores its own colour's alpha. It also overwrites a -1
// fill marker, so with an alpha of 0 or more _fill alone decides whether the shape is filled.
void NVGDrawNode::setOpacityf(float alpha)
{
    _lineColor.a = alpha;
    _fillColor.a = alpha;
}

void NVGDrawNode::clear()
{
    _kind = KIND_NONE;
    _points.clear();
    _rects.clear();
    _fillColor.a = -1.0f;
    _lineColor = Color4F(0.0f, 0.0f, 0.0f, 255.0f);
}

// The renderer holds a pointer to the command until the queue runs, so the command is a member and
// the node must live until then. The transform passed in is not used; onDraw converts points with
// the node's transform at that later time.
void NVGDrawNode::draw(Renderer* renderer, const Mat4&, uint32_t)
{
    _customCommand.init(_globalZOrder);
    _customCommand.func = [this]() { onDraw(); };
    renderer->addCommand(&_customCommand);
}

void NVGDrawNode::onDraw()
{
    Director* director = Director::getInstance();
    VectorPathRenderer* vg = getNVGContext();
    if (!director || !vg)
        return;
    const Size visible = director->getVisibleSize();
    const float height = visible.height;
    Renderer* renderer = director->getRenderer();
    // Read when the command runs, not when it is queued, so it is the stencil layer current at
    // this node's place in the queue.
    const int clipLayer = renderer ? renderer->getStencilLayers().getCurrentLayer() : -1;

    vg->beginFrame(int(visible.width), int(visible.height), 1.0f, clipLayer);
    vg->beginPath();
    // World y grows upwards and the path renderer's y downwards, so y is mirrored: with a visible
    // height of 640, a world y of 100 becomes 540.
    auto screen = [this, height](const Vec2& p) {
        Vec2 w = convertToWorldSpace(p);
        return Vec2(w.x, height - w.y);
    };

    switch (_kind) {
    case KIND_POINTS:
        for (const Vec2& p : _points) {
            Vec2 s = screen(p);
            vg->circle(s.x, s.y, 1.0f);
        }
        break;
    case KIND_POLY:
        // A single point makes no line, so it adds nothing to the path.
        if (_points.size() >= 2) {
            Vec2 s = screen(_points[0]);
            vg->moveTo(s.x, s.y);
            for (size_t i = 1; i < _points.size(); ++i) {
                s = screen(_points[i]);
                vg->lineTo(s.x, s.y);
            }
            if (_closed)
                vg->closePath();
        }
        break;
    case KIND_RECTS:
        for (const Rect& r : _rects) {
            Vec2 s = screen(r.origin);
            // The origin is the bottom edge, but the path wants the top. With a height of 640, a
            // rect at y 100 that is 50 high has s.y 540 and starts at 490.
            vg->rect(s.x, s.y - r.size.height, r.size.width, r.size.height);
        }
        break;
    case KIND_CIRCLES:
        for (const Vec2& p : _points) {
            Vec2 s = screen(p);
            vg->circle(s.x, s.y, _radius);
        }
        break;
    case KIND_BEZIER:
        if (_points.size() == 3) {
            Vec2 a = screen(_points[0]), b = screen(_points[1]), c = screen(_points[2]);
            vg->moveTo(a.x, a.y);
            vg->quadTo(b.x, b.y, c.x, c.y);
        } else if (_points.size() == 4) {
            Vec2 a = screen(_points[0]), b = screen(_points[1]), c = screen(_points[2]), d = screen(_points[3]);
            vg->moveTo(a.x, a.y);
            vg->bezierTo(b.x, b.y, c.x, c.y, d.x, d.y);
        }
        break;
    case KIND_ARC:
        if (!_points.empty()) {
            Vec2 s = screen(_points[0]);
            vg->arc(s.x, s.y, _radius, _startAngle, _endAngle, _direction);
        }
        break;
    default:
        break;
    }

    // Filled before the stroke, so that the outline lies on top of the fill's edge.
    if (_fill && _fillColor.a >= 0.0f) {
        vg->setFillColor(_fillColor);
        vg->fill();
    }
    if (_lineWidth > 0.0f)
        vg->setStrokeWidth(_lineWidth);
    if (_lineColor.a >= 0.0f) {
        vg->setStrokeColor(_lineColor);
        // With a negative line alpha the colour is not passed on, and the shape is stroked only if
        // a line width is set, in the colour the path renderer already has.
        vg->stroke();
    } else if (_lineWidth > 0.0f) {
        vg->stroke();
    }
    vg->endFrame();
    // The engine's GL cache is usually reset here (texture 0, no attributes,
    // program 0) after a library that bypasses it; this renderer changes GL
    // state only through the cache, so the cache is already in line.
    if (renderer) {
        // Read after endFrame, so the counts belong to the frame just drawn. They are added by
        // hand because the path renderer's draw calls don't go through the renderer's own batches.
        const auto& stats = vg->getLastFrameStats();
        renderer->addDrawnBatches(stats.drawCalls, stats.vertices);
    }
}

} // namespace cc::extension
