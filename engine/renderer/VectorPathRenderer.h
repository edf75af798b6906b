#pragma once
// Anti-aliased vector paths on GLES 2: the drawing behind the vector drawing
// nodes. A frame has the caller's size in pixels with y pointing down; its
// paths are made of moves, lines, quadratic and cubic curves, arcs, circles
// and rectangles. Fills cover by the non-zero rule (convex single contours
// directly, the rest by stencil then cover); strokes have butt caps and
// miter joins (limit 10, bevelled beyond) and go through the stencil, so a
// translucent stroke never blends twice where it crosses itself. Edges get
// a fringe one pixel wide, centred on the edge, whose coverage falls off
// linearly: a pixel an edge crosses is covered by 0.5 less the distance of
// its centre outside the edge, its exact share for edges along the axes.
// A fill's edges with fill on both sides (where a path crosses itself)
// get none.
//
// fill() and stroke() record triangles; endFrame() draws them from client
// memory, then leaves GL as it found it: blending, stencil (the bits and
// state of an enclosing stencil clip), cull face, depth test, colour mask,
// buffer bindings, the program and attributes through the GL state cache.
// Inside stencil clip layers (bits 0 .. clipLayer), shapes are clipped like
// everything else drawn there; the frame needs a stencil bit above the
// layers (with 8 bits: clip layers 0 to 6, nested up to 7 deep), and draws
// nothing deeper.
//
// Colours are taken as given and saturate in the shader: an alpha of 255
// draws as 1. Each frame starts with stroke width 1, opaque black stroke and
// opaque white fill. A contour with a non-finite point, or one beyond
// 1e7 pixels, is not drawn.
//
// Main (GL) thread only.

#include "base/Types.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <vector>

namespace cc {

class VectorPathRenderer {
public:
    // Construction flags (both are what the vector nodes ask for).
    enum Flags {
        ANTIALIAS = 1 << 0,
        STENCIL_STROKES = 1 << 1,
    };
    // Arc directions as seen on screen (y down).
    enum Direction {
        COUNTER_CLOCKWISE = 1,
        CLOCKWISE = 2,
    };
    static constexpr float MITER_LIMIT = 10.0f;

    // Builds the program; null when it fails to build.
    static VectorPathRenderer* create(int flags);
    // A renderer without GL objects: it records paths and triangles as
    // usual and its endFrame draws nothing (geometry checks, fuzzing).
    static VectorPathRenderer* createWithoutGL(int flags);
    // Frees the GL objects (the context must still be current).
    ~VectorPathRenderer();
    VectorPathRenderer(const VectorPathRenderer&) = delete;
    VectorPathRenderer& operator=(const VectorPathRenderer&) = delete;

    // Starts a frame of width x height (pixelRatio scales the fringe). The
    // stencil clip layer open now (-1 for none) limits what is drawn.
    void beginFrame(int width, int height, float pixelRatio, int clipLayer = -1);
    // Drops what the frame recorded.
    void cancelFrame();
    // Draws what the frame recorded and restores GL state.
    void endFrame();

    void beginPath();
    void moveTo(float x, float y);
    void lineTo(float x, float y);
    void quadTo(float cx, float cy, float x, float y);
    void bezierTo(float c1x, float c1y, float c2x, float c2y, float x, float y);
    // Angles in radians from the x axis towards y (down); direction 1 or 2.
    // Joins the current contour with a line, or starts one.
    void arc(float cx, float cy, float r, float a0, float a1, int direction);
    void rect(float x, float y, float w, float h);
    void circle(float cx, float cy, float r);
    void closePath();

    void setFillColor(const Color4F& color) { _fillColor = color; }
    void setStrokeColor(const Color4F& color) { _strokeColor = color; }
    void setStrokeWidth(float width) { _strokeWidth = width; }
    const Color4F& getFillColor() const { return _fillColor; }
    const Color4F& getStrokeColor() const { return _strokeColor; }
    float getStrokeWidth() const { return _strokeWidth; }

    void fill();
    void stroke();

    // What the last endFrame drew.
    struct FrameStats {
        unsigned int drawCalls = 0;
        unsigned int vertices = 0;
    };
    const FrameStats& getLastFrameStats() const { return _stats; }
    int getFlags() const { return _flags; }
    // Vertices recorded by fill() and stroke() since the frame began.
    size_t getRecordedVertexCount() const { return _verts.size(); }

    // One flattened contour of the current path (exposed for tests).
    struct Contour {
        std::vector<float> xy; // x0, y0, x1, y1, ...
        bool closed = false;
    };
    const std::vector<Contour>& getContours() const { return _contours; }

private:
    explicit VectorPathRenderer(int flags) : _flags(flags) {}
    bool initGL();

    struct Vertex {
        float x, y, u, v;
    };
    // A recorded drawing: which triangles, in which passes.
    struct Call {
        enum Kind { CONVEX_FILL, STENCIL_FILL, STROKE } kind;
        Color4F color;
        float strokeMult;
        size_t fillFirst, fillCount;     // fan triangles (fills)
        size_t fringeFirst, fringeCount; // fringe or stroke triangles
        size_t quadFirst;                // bounding quad (6 vertices)
    };

    Contour* current();
    void addPoint(float x, float y);
    void flattenCubic(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, int level);
    void addQuad(float x0, float y0, float x1, float y1);
    void pushVertex(float x, float y, float u, float v) { _verts.push_back(Vertex{x, y, u, v}); }
    void strokeContour(const Contour& c, float halfWidth, float fringe);

    int _flags = 0;
    GLuint _program = 0;
    GLint _uViewSize = -1;
    GLint _uColor = -1;
    GLint _uStrokeMult = -1;
    GLint _uThreshold = -1;

    int _width = 0;
    int _height = 0;
    float _fringe = 1.0f;
    int _clipLayer = -1;
    bool _inFrame = false;

    Color4F _fillColor;
    Color4F _strokeColor;
    float _strokeWidth = 1.0f;
    float _penX = 0.0f;
    float _penY = 0.0f;
    bool _hasPen = false;

    std::vector<Contour> _contours;
    std::vector<Vertex> _verts;
    std::vector<Call> _calls;
    FrameStats _stats;
};

} // namespace cc
