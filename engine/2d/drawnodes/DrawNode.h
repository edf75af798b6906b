#pragma once
// A node that accumulates vector shapes (dots, lines, rectangles, polygons
// with borders, circles, Bezier curves, splines, thick segments, triangles,
// points) as coloured vertices in three client-side arrays, and draws each
// array with one custom command per frame. Shapes stay until clear().
//
// The triangle and line program keeps a fragment only where the length of
// its interpolated texture coordinate is at most 1: (0, 0) fills solidly,
// corner coordinates of +-1 cut a quad to its inscribed ellipse (dots), and
// the segment caps come out round. Lines are drawn 2 pixels wide; every
// point of a node has the colour and size of the latest point call.

#include "2d/Node.h"
#include "base/Types.h"
#include "renderer/CustomCommand.h"
#include "renderer/VertexStream.h"
#include "renderer/VertexTypes.h"

#include <GLES2/gl2.h>

namespace cc {

class PointArray;

class DrawNode : public Node {
public:
    // The longest a polygon border's corner may reach out, in border widths;
    // sharper corners are cut at that distance instead of spiking.
    static constexpr float MITER_LIMIT = 4.0f;

    static DrawNode* create();

    DrawNode() = default;
    ~DrawNode() override;

    bool init() override;

    void drawPoint(const Vec2& point, float pointSize, const Color4F& color);
    void drawPoints(const Vec2* position, unsigned int numberOfPoints, const Color4F& color);
    void drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color);
    // Outline of the axis-aligned rectangle.
    void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    // Filled quadrilateral p1, p2, p3, p4.
    void drawRect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4, const Color4F& color);
    // Polyline of numberOfPoints points (at least 2; fewer draw nothing),
    // closed back to the first when asked.
    void drawPoly(const Vec2* poli, unsigned int numberOfPoints, bool closePolygon, const Color4F& color);
    void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                    float scaleX, float scaleY, const Color4F& color);
    void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                    const Color4F& color);
    void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments,
                        const Color4F& color);
    void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                         unsigned int segments, const Color4F& color);
    // Through every control point, from the first to exactly the last.
    void drawCardinalSpline(PointArray* config, float tension, unsigned int segments, const Color4F& color);
    void drawCatmullRom(PointArray* points, unsigned int segments, const Color4F& color);
    void drawDot(const Vec2& pos, float radius, const Color4F& color);
    // A capsule of the given radius around the segment.
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    // Filled polygon (a fan from the first vertex) with an optional border
    // borderWidth to each side of the edges. At least 2 vertices.
    void drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                     const Color4F& borderColor);
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawSolidPoly(const Vec2* poli, unsigned int numberOfPoints, const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                         float scaleY, const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, const Color4F& color);
    void drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color);

    // Empties the three buffers; their storage stays for the next shapes.
    void clear();

    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // The three command bodies (also callable from scripts' own draw code).
    void onDraw(const Mat4& transform, uint32_t flags);
    void onDrawGLLine(const Mat4& transform, uint32_t flags);
    void onDrawGLPoint(const Mat4& transform, uint32_t flags);

    // Vertex counts and capacities of the three buffers.
    int getTriangleCount() const { return _bufferCount; }
    int getTriangleCapacity() const { return _bufferCapacity; }
    int getLineCount() const { return _bufferCountGLLine; }
    int getLineCapacity() const { return _bufferCapacityGLLine; }
    int getPointCount() const { return _bufferCountGLPoint; }
    const V2F_C4B_T2F* getTriangleVertices() const { return _buffer; }
    const V2F_C4B_T2F* getLineVertices() const { return _bufferGLLine; }
    const Color4F& getPointColor() const { return _pointColor; }
    int getPointSize() const { return _pointSize; }

protected:
    // Room for count more vertices in a buffer; false (nothing changed) when
    // the buffer cannot grow.
    bool ensureCapacity(int count);
    bool ensureCapacityGLPoint(int count);
    bool ensureCapacityGLLine(int count);
    void setupBuffer();
    void appendLine(const Vec2& a, const Vec2& b, const Color4B& color);

    // The GL copies of the three vertex arrays.
    VertexStream _stream;
    VertexStream _streamGLPoint;
    VertexStream _streamGLLine;

    int _bufferCapacity = 0;
    GLsizei _bufferCount = 0;
    V2F_C4B_T2F* _buffer = nullptr;

    int _bufferCapacityGLPoint = 0;
    GLsizei _bufferCountGLPoint = 0;
    V2F_C4B_T2F* _bufferGLPoint = nullptr;
    Color4F _pointColor = Color4F(1, 1, 1, 1);
    int _pointSize = 1;

    int _bufferCapacityGLLine = 0;
    GLsizei _bufferCountGLLine = 0;
    V2F_C4B_T2F* _bufferGLLine = nullptr;

    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    CustomCommand _customCommand;
    CustomCommand _customCommandGLPoint;
    CustomCommand _customCommandGLLine;

    bool _dirty = false;
    bool _dirtyGLPoint = false;
    bool _dirtyGLLine = false;
};

} // namespace cc
