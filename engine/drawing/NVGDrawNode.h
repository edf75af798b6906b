#pragma once
// A vector node showing one shape at a time: points, a polyline or polygon,
// rectangles, circles, a quadratic or cubic curve, or an arc, stroked and
// optionally filled. Each frame it converts its points to world space and
// draws them through the shared path renderer in a custom command of its
// own, in a frame of the visible size (y down).

#include "drawing/NVGNode.h"
#include "renderer/CustomCommand.h"

#include <vector>

namespace cc::extension {

class NVGDrawNode : public NVGNode {
public:
    // What the points or rectangles mean.
    enum Kind {
        KIND_NONE = 0,
        KIND_POINTS = 1,
        KIND_POLY = 2,
        KIND_RECTS = 3,
        KIND_CIRCLES = 4,
        KIND_BEZIER = 5,
        KIND_ARC = 6,
    };

    static NVGDrawNode* create();

    NVGDrawNode();
    ~NVGDrawNode() override;

    void drawPoint(const Vec2& point, const Color4F& color);
    void drawPoints(const Vec2* points, unsigned int count, const Color4F& color);
    void drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawPolygon(const Vec2* points, unsigned int count, bool closed, const Color4F& color);
    void drawSolidPolygon(const Vec2* points, unsigned int count, const Color4F& color);
    void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    // p2 and p4 are not used: the rectangle spans p1 to p3.
    void drawRect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4, const Color4F& color);
    void drawRect(const Rect& rect, const Color4F& color);
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawCircle(const Vec2& center, float radius, const Color4F& color);
    // The angle, segments, line to the centre and scales are not used.
    void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                    float scaleX, float scaleY, const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, const Color4F& color);
    void drawDot(const Vec2& position, float radius, const Color4F& color);
    void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, const Color4F& color);
    void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                         const Color4F& color);
    // Angles in degrees; direction 2 is clockwise on screen, anything else
    // counter-clockwise.
    void drawArc(const Vec2& center, float radius, float startAngle, float endAngle, int direction,
                 const Color4F& color);

    // Replaces the points of the current shape (kind and colours stay).
    void setPoints(const Vec2* points, unsigned int count);
    void addPoint(const Vec2& point);
    void setLineColor(const Color4F& color) { _lineColor = color; }
    void setColor(const Color4F& color) { _lineColor = color; }
    void setFillColor(const Color4F& color) { _fillColor = color; }
    void setLineWidth(float width) { _lineWidth = width; }
    void setRadius(float radius) { _radius = radius; }
    void setFill(bool fill) { _fill = fill; }
    // Replaces (does not multiply) the alpha of both colours.
    void setOpacityf(float alpha);
    // Kind 0, no points or rectangles, no fill colour, line colour
    // (0, 0, 0, 255); radius, angles, width, fill and closed stay.
    void clear();

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // Read access to the shape (tests, bindings).
    int getKind() const { return _kind; }
    const std::vector<Vec2>& getPoints() const { return _points; }
    const std::vector<Rect>& getRects() const { return _rects; }
    const Color4F& getLineColor() const { return _lineColor; }
    const Color4F& getFillColor() const { return _fillColor; }
    float getRadius() const { return _radius; }
    float getStartAngle() const { return _startAngle; }
    float getEndAngle() const { return _endAngle; }
    int getDirection() const { return _direction; }
    float getLineWidth() const { return _lineWidth; }
    bool isFill() const { return _fill; }
    bool isClosed() const { return _closed; }

protected:
    // The drawing step, run by the render command.
    void onDraw();

    CustomCommand _customCommand;
    int _kind = KIND_NONE;
    std::vector<Vec2> _points;
    Color4F _lineColor{0.0f, 0.0f, 0.0f, 255.0f};
    Color4F _fillColor{0.0f, 0.0f, 0.0f, -1.0f};
    float _radius = 0.0f;
    float _startAngle = 0.0f;
    float _endAngle = 0.0f;
    int _direction = 1;
    float _lineWidth = 0.0f;
    std::vector<Rect> _rects;
    bool _fill = false;
    bool _closed = false;
};

} // namespace cc::extension
