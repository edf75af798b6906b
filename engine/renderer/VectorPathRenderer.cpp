#include "renderer/VectorPathRenderer.h"

#include "base/Log.h"
#include "renderer/GLStateCache.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace cc {

namespace {

constexpr float kPi = 3.14159265358979323846f;
// Flattening: how far (in pixels) a chord may stray from its curve.
constexpr float kTessTolerance = 0.25f;
// Points closer than this are one point.
constexpr float kDistTolerance = 0.01f;
// Longest a miter offset may grow (in offsets) before it is capped; keeps
// near-reversals of fill contours from spiking across the frame.
constexpr float kMaxMiterScale = 600.0f;
// Contours with a point farther out than this are dropped (their offsets
// and areas would overflow).
constexpr float kMaxCoordinate = 1e7f;
// Arcs and circles: how far a chord may stray from the circle, in pixels.
constexpr float kArcTolerance = 0.1f;
// Most points one arc or circle is flattened into.
constexpr int kMaxArcPoints = 1024;
// Most edges of a concave fill whose filled sides are found edge by edge,
// before and (twice as many) after splitting them where they cross: the
// time that takes grows with the square of the edges.
constexpr size_t kMaxSortedEdges = 512;

// Attribute locations shared with the engine's programs, so the state cache
// tracks them: position and texture coordinate.
constexpr GLuint kAttribPosition = 0;
constexpr GLuint kAttribCoverage = 2;

const char* kVertexShader = R"(
attribute vec2 a_position;
attribute vec2 a_coverage;
uniform vec2 u_viewSize;
varying vec2 v_coverage;
void main()
{
    v_coverage = a_coverage;
    gl_Position = vec4(2.0 * a_position.x / u_viewSize.x - 1.0, 1.0 - 2.0 * a_position.y / u_viewSize.y, 0.0, 1.0);
}
)";

// Coverage: across a stroke (or fill fringe) from u, along a butt end from
// v. The colour saturates to [0, 1] and is premultiplied.
const char* kFragmentShader = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform vec4 u_color;
uniform float u_strokeMult;
uniform float u_threshold;
varying vec2 v_coverage;
void main()
{
    float cover = min(1.0, (1.0 - abs(v_coverage.x * 2.0 - 1.0)) * u_strokeMult) * min(1.0, v_coverage.y);
    if (cover < u_threshold)
        discard;
    vec4 c = clamp(u_color, 0.0, 1.0);
    gl_FragColor = vec4(c.rgb * c.a, c.a) * cover;
}
)";

GLuint compileShader(GLenum type, const char* source)
{
    GLuint shader = glCreateShader(type);
    if (!shader)
        return 0;
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char text[512] = {0};
        glGetShaderInfoLog(shader, sizeof(text) - 1, nullptr, text);
        log("VectorPathRenderer: shader does not compile: %s", text);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

bool finite2(float x, float y) { return std::isfinite(x) && std::isfinite(y); }

// GL state the frame changes, read before and put back after.
struct SavedState {
    GLboolean blend, stencil, cull, depth;
    GLint blendSrcRGB, blendDstRGB, blendSrcAlpha, blendDstAlpha, blendEqRGB, blendEqAlpha;
    GLint stencilFunc[2], stencilRef[2], stencilValueMask[2], stencilWriteMask[2];
    GLint stencilFail[2], stencilZFail[2], stencilZPass[2];
    GLboolean colorMask[4];
    GLint arrayBuffer;

    void read()
    {
        blend = glIsEnabled(GL_BLEND);
        stencil = glIsEnabled(GL_STENCIL_TEST);
        cull = glIsEnabled(GL_CULL_FACE);
        depth = glIsEnabled(GL_DEPTH_TEST);
        glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrcRGB);
        glGetIntegerv(GL_BLEND_DST_RGB, &blendDstRGB);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcAlpha);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstAlpha);
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &blendEqRGB);
        glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &blendEqAlpha);
        const GLenum names[2][7] = {
            {GL_STENCIL_FUNC, GL_STENCIL_REF, GL_STENCIL_VALUE_MASK, GL_STENCIL_WRITEMASK, GL_STENCIL_FAIL,
             GL_STENCIL_PASS_DEPTH_FAIL, GL_STENCIL_PASS_DEPTH_PASS},
            {GL_STENCIL_BACK_FUNC, GL_STENCIL_BACK_REF, GL_STENCIL_BACK_VALUE_MASK, GL_STENCIL_BACK_WRITEMASK,
             GL_STENCIL_BACK_FAIL, GL_STENCIL_BACK_PASS_DEPTH_FAIL, GL_STENCIL_BACK_PASS_DEPTH_PASS},
        };
        for (int f = 0; f < 2; ++f) {
            glGetIntegerv(names[f][0], &stencilFunc[f]);
            glGetIntegerv(names[f][1], &stencilRef[f]);
            glGetIntegerv(names[f][2], &stencilValueMask[f]);
            glGetIntegerv(names[f][3], &stencilWriteMask[f]);
            glGetIntegerv(names[f][4], &stencilFail[f]);
            glGetIntegerv(names[f][5], &stencilZFail[f]);
            glGetIntegerv(names[f][6], &stencilZPass[f]);
        }
        glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    }

    static void setEnabled(GLenum cap, GLboolean on)
    {
        if (on)
            glEnable(cap);
        else
            glDisable(cap);
    }

    void write() const
    {
        setEnabled(GL_BLEND, blend);
        setEnabled(GL_STENCIL_TEST, stencil);
        setEnabled(GL_CULL_FACE, cull);
        setEnabled(GL_DEPTH_TEST, depth);
        glBlendFuncSeparate(GLenum(blendSrcRGB), GLenum(blendDstRGB), GLenum(blendSrcAlpha), GLenum(blendDstAlpha));
        glBlendEquationSeparate(GLenum(blendEqRGB), GLenum(blendEqAlpha));
        const GLenum faces[2] = {GL_FRONT, GL_BACK};
        for (int f = 0; f < 2; ++f) {
            glStencilFuncSeparate(faces[f], GLenum(stencilFunc[f]), stencilRef[f], GLuint(stencilValueMask[f]));
            glStencilMaskSeparate(faces[f], GLuint(stencilWriteMask[f]));
            glStencilOpSeparate(faces[f], GLenum(stencilFail[f]), GLenum(stencilZFail[f]), GLenum(stencilZPass[f]));
        }
        glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
        glBindBuffer(GL_ARRAY_BUFFER, GLuint(arrayBuffer));
    }
};

} // namespace

// ---- life ----

VectorPathRenderer* VectorPathRenderer::create(int flags)
{
    auto* renderer = new (std::nothrow) VectorPathRenderer(flags);
    if (renderer && !renderer->initGL()) {
        delete renderer;
        return nullptr;
    }
    return renderer;
}

VectorPathRenderer* VectorPathRenderer::createWithoutGL(int flags)
{
    return new (std::nothrow) VectorPathRenderer(flags);
}

bool VectorPathRenderer::initGL()
{
    GLuint vs = compileShader(GL_VERTEX_SHADER, kVertexShader);
    GLuint fs = vs ? compileShader(GL_FRAGMENT_SHADER, kFragmentShader) : 0;
    if (!fs) {
        if (vs)
            glDeleteShader(vs);
        return false;
    }
    _program = glCreateProgram();
    if (_program) {
        glAttachShader(_program, vs);
        glAttachShader(_program, fs);
        glBindAttribLocation(_program, kAttribPosition, "a_position");
        glBindAttribLocation(_program, kAttribCoverage, "a_coverage");
        glLinkProgram(_program);
    }
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = GL_FALSE;
    if (_program)
        glGetProgramiv(_program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        log("VectorPathRenderer: the program does not link");
        return false;
    }
    _uViewSize = glGetUniformLocation(_program, "u_viewSize");
    _uColor = glGetUniformLocation(_program, "u_color");
    _uStrokeMult = glGetUniformLocation(_program, "u_strokeMult");
    _uThreshold = glGetUniformLocation(_program, "u_threshold");
    return true;
}

VectorPathRenderer::~VectorPathRenderer()
{
    if (_program)
        GL::deleteProgram(_program);
}

// ---- frame ----

void VectorPathRenderer::beginFrame(int width, int height, float pixelRatio, int clipLayer)
{
    _width = width;
    _height = height;
    _fringe = (pixelRatio > 0.0f && std::isfinite(pixelRatio)) ? 1.0f / pixelRatio : 1.0f;
    _clipLayer = clipLayer;
    _fillColor = Color4F(1.0f, 1.0f, 1.0f, 1.0f);
    _strokeColor = Color4F(0.0f, 0.0f, 0.0f, 1.0f);
    _strokeWidth = 1.0f;
    _verts.clear();
    _calls.clear();
    beginPath();
    _inFrame = true;
}

void VectorPathRenderer::cancelFrame()
{
    _verts.clear();
    _calls.clear();
    _inFrame = false;
}

// ---- path ----

void VectorPathRenderer::beginPath()
{
    _contours.clear();
    _hasPen = false;
}

VectorPathRenderer::Contour* VectorPathRenderer::current()
{
    if (_contours.empty())
        _contours.emplace_back();
    return &_contours.back();
}

void VectorPathRenderer::addPoint(float x, float y)
{
    Contour* c = current();
    size_t n = c->xy.size();
    if (n >= 2 && std::fabs(c->xy[n - 2] - x) < kDistTolerance && std::fabs(c->xy[n - 1] - y) < kDistTolerance)
        return;
    c->xy.push_back(x);
    c->xy.push_back(y);
}

void VectorPathRenderer::moveTo(float x, float y)
{
    _contours.emplace_back();
    addPoint(x, y);
    _penX = x;
    _penY = y;
    _hasPen = true;
}

void VectorPathRenderer::lineTo(float x, float y)
{
    if (!_hasPen || _contours.empty() || _contours.back().closed) {
        moveTo(x, y);
        return;
    }
    addPoint(x, y);
    _penX = x;
    _penY = y;
}

void VectorPathRenderer::quadTo(float cx, float cy, float x, float y)
{
    float x0 = _hasPen ? _penX : cx;
    float y0 = _hasPen ? _penY : cy;
    bezierTo(x0 + 2.0f / 3.0f * (cx - x0), y0 + 2.0f / 3.0f * (cy - y0), x + 2.0f / 3.0f * (cx - x),
             y + 2.0f / 3.0f * (cy - y), x, y);
}

void VectorPathRenderer::bezierTo(float c1x, float c1y, float c2x, float c2y, float x, float y)
{
    if (!_hasPen || _contours.empty() || _contours.back().closed)
        moveTo(c1x, c1y);
    flattenCubic(_penX, _penY, c1x, c1y, c2x, c2y, x, y, 0);
    addPoint(x, y);
    _penX = x;
    _penY = y;
}

void VectorPathRenderer::flattenCubic(float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                                      float y4, int level)
{
    // Subdivides until the control points lie within the tolerance of the
    // chord; non-finite input ends at the first level (the contour is
    // dropped when drawn).
    if (level > 10)
        return;
    float dx = x4 - x1;
    float dy = y4 - y1;
    float d2 = std::fabs((x2 - x4) * dy - (y2 - y4) * dx);
    float d3 = std::fabs((x3 - x4) * dy - (y3 - y4) * dx);
    if (!((d2 + d3) * (d2 + d3) >= kTessTolerance * (dx * dx + dy * dy))) {
        addPoint(x4, y4);
        return;
    }
    float x12 = (x1 + x2) * 0.5f, y12 = (y1 + y2) * 0.5f;
    float x23 = (x2 + x3) * 0.5f, y23 = (y2 + y3) * 0.5f;
    float x34 = (x3 + x4) * 0.5f, y34 = (y3 + y4) * 0.5f;
    float x123 = (x12 + x23) * 0.5f, y123 = (y12 + y23) * 0.5f;
    float x234 = (x23 + x34) * 0.5f, y234 = (y23 + y34) * 0.5f;
    float x1234 = (x123 + x234) * 0.5f, y1234 = (y123 + y234) * 0.5f;
    flattenCubic(x1, y1, x12, y12, x123, y123, x1234, y1234, level + 1);
    flattenCubic(x1234, y1234, x234, y234, x34, y34, x4, y4, level + 1);
}

void VectorPathRenderer::arc(float cx, float cy, float r, float a0, float a1, int direction)
{
    float da = a1 - a0;
    if (!std::isfinite(da) || !finite2(cx, cy) || !std::isfinite(r)) {
        // Marks the contour as unusable, as any other non-finite point does.
        lineTo(NAN, NAN);
        return;
    }
    if (direction == CLOCKWISE) {
        if (std::fabs(da) >= 2.0f * kPi)
            da = 2.0f * kPi;
        else if (da < 0.0f)
            da += 2.0f * kPi;
    } else {
        if (std::fabs(da) >= 2.0f * kPi)
            da = -2.0f * kPi;
        else if (da > 0.0f)
            da -= 2.0f * kPi;
    }
    float ar = std::fabs(r);
    int n = 1;
    if (ar > kArcTolerance) {
        float step = 2.0f * std::acos(1.0f - kArcTolerance / ar);
        float want = std::ceil(std::fabs(da) / std::max(step, 1e-6f));
        n = want >= float(kMaxArcPoints) ? kMaxArcPoints : std::max(1, int(want));
    }
    for (int i = 0; i <= n; ++i) {
        float a = a0 + da * float(i) / float(n);
        float x = cx + std::cos(a) * r;
        float y = cy + std::sin(a) * r;
        if (i == 0)
            lineTo(x, y); // starts a contour when there is none
        else
            addPoint(x, y);
        _penX = x;
        _penY = y;
    }
}

void VectorPathRenderer::rect(float x, float y, float w, float h)
{
    moveTo(x, y);
    lineTo(x, y + h);
    lineTo(x + w, y + h);
    lineTo(x + w, y);
    closePath();
}

void VectorPathRenderer::circle(float cx, float cy, float r)
{
    _hasPen = false;
    arc(cx, cy, r, 0.0f, 2.0f * kPi, CLOCKWISE);
    closePath();
}

void VectorPathRenderer::closePath()
{
    if (_contours.empty())
        return;
    Contour& c = _contours.back();
    c.closed = true;
    if (c.xy.size() >= 2) {
        _penX = c.xy[0];
        _penY = c.xy[1];
    }
}

// ---- geometry ----

namespace {

struct Pt {
    float x, y;
};

// The usable points of a contour: finite, without a repeated closing point.
// Empty when any point is not finite.
std::vector<Pt> cleanContour(const std::vector<float>& xy, bool closed)
{
    std::vector<Pt> pts;
    pts.reserve(xy.size() / 2);
    for (size_t i = 0; i + 1 < xy.size(); i += 2) {
        if (!finite2(xy[i], xy[i + 1]) || std::fabs(xy[i]) > kMaxCoordinate || std::fabs(xy[i + 1]) > kMaxCoordinate)
            return {};
        pts.push_back(Pt{xy[i], xy[i + 1]});
    }
    if (closed) {
        while (pts.size() >= 2 && std::fabs(pts.front().x - pts.back().x) < kDistTolerance &&
               std::fabs(pts.front().y - pts.back().y) < kDistTolerance)
            pts.pop_back();
    }
    return pts;
}

float signedArea(const std::vector<Pt>& p)
{
    double a = 0.0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Pt& q = p[i];
        const Pt& r = p[(i + 1) % p.size()];
        a += double(q.x) * r.y - double(r.x) * q.y;
    }
    return float(a * 0.5);
}

bool isConvex(const std::vector<Pt>& p)
{
    int sign = 0;
    size_t n = p.size();
    for (size_t i = 0; i < n; ++i) {
        const Pt& a = p[i];
        const Pt& b = p[(i + 1) % n];
        const Pt& c = p[(i + 2) % n];
        float cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
        if (std::fabs(cross) < 1e-6f)
            continue;
        int s = cross > 0.0f ? 1 : -1;
        if (sign != 0 && s != sign)
            return false;
        sign = s;
    }
    // A contour that turns more than once around is not convex either.
    double turn = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const Pt& a = p[i];
        const Pt& b = p[(i + 1) % n];
        const Pt& c = p[(i + 2) % n];
        double a1 = std::atan2(double(b.y - a.y), double(b.x - a.x));
        double a2 = std::atan2(double(c.y - b.y), double(c.x - b.x));
        double d = a2 - a1;
        while (d > M_PI)
            d -= 2.0 * M_PI;
        while (d < -M_PI)
            d += 2.0 * M_PI;
        turn += d;
    }
    return std::fabs(turn) < 2.0 * M_PI + 0.5;
}

Pt normalOf(const Pt& a, const Pt& b)
{
    float dx = b.x - a.x;
    float dy = b.y - a.y;
    float len = std::sqrt(dx * dx + dy * dy);
    if (!(len > 1e-12f) || !std::isfinite(len))
        return Pt{0.0f, 0.0f};
    return Pt{dy / len, -dx / len};
}

// The average of two unit normals scaled so that moving a point by it moves
// both adjacent edges by one unit; dmr2 is its squared length before.
Pt miterOf(const Pt& n0, const Pt& n1, float* dmr2Out)
{
    Pt m{(n0.x + n1.x) * 0.5f, (n0.y + n1.y) * 0.5f};
    float dmr2 = m.x * m.x + m.y * m.y;
    if (dmr2Out)
        *dmr2Out = dmr2;
    if (dmr2 > 1e-6f) {
        float scale = std::min(1.0f / dmr2, kMaxMiterScale);
        m.x *= scale;
        m.y *= scale;
        return m;
    }
    return n1;
}

double crossOf(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Winding number of the contours around q (its sign follows their
// direction).
int windingAt(const std::vector<std::vector<Pt>>& contours, float qx, float qy)
{
    int w = 0;
    for (const std::vector<Pt>& p : contours) {
        const size_t n = p.size();
        for (size_t i = 0; i < n; ++i) {
            const Pt& a = p[i];
            const Pt& b = p[(i + 1) % n];
            if ((a.y <= qy) == (b.y <= qy))
                continue;
            const double side = crossOf(double(b.x) - a.x, double(b.y) - a.y, double(qx) - a.x, double(qy) - a.y);
            if (b.y > a.y && side > 0.0)
                ++w;
            else if (b.y < a.y && side < 0.0)
                --w;
        }
    }
    return w;
}

// Adds to the contours the points where their edges cross one another, so
// that each edge borders the same regions all along. False, leaving them
// as they are, when that would make more than maxEdges edges.
bool splitAtCrossings(std::vector<std::vector<Pt>>& contours, size_t maxEdges)
{
    struct Edge {
        size_t contour, index;
        Pt a, b;
        std::vector<double> cuts;
    };
    std::vector<Edge> edges;
    for (size_t k = 0; k < contours.size(); ++k)
        for (size_t i = 0; i < contours[k].size(); ++i)
            edges.push_back(Edge{k, i, contours[k][i], contours[k][(i + 1) % contours[k].size()], {}});
    // Cuts closer than this to an end, or to each other, add no point.
    auto usable = [](const Edge& e, double t) {
        const double len = std::hypot(double(e.b.x) - e.a.x, double(e.b.y) - e.a.y);
        return t * len > kDistTolerance && (1.0 - t) * len > kDistTolerance;
    };
    for (size_t i = 0; i < edges.size(); ++i) {
        Edge& e = edges[i];
        for (size_t j = i + 1; j < edges.size(); ++j) {
            Edge& f = edges[j];
            if (std::max(e.a.x, e.b.x) < std::min(f.a.x, f.b.x) || std::max(f.a.x, f.b.x) < std::min(e.a.x, e.b.x) ||
                std::max(e.a.y, e.b.y) < std::min(f.a.y, f.b.y) || std::max(f.a.y, f.b.y) < std::min(e.a.y, e.b.y))
                continue;
            const double ex = double(e.b.x) - e.a.x, ey = double(e.b.y) - e.a.y;
            const double fx = double(f.b.x) - f.a.x, fy = double(f.b.y) - f.a.y;
            const double d = crossOf(ex, ey, fx, fy);
            if (std::fabs(d) < 1e-12)
                continue;
            const double gx = double(f.a.x) - e.a.x, gy = double(f.a.y) - e.a.y;
            const double t = crossOf(gx, gy, fx, fy) / d;
            const double u = crossOf(gx, gy, ex, ey) / d;
            if (t > 0.0 && t < 1.0 && u > 0.0 && u < 1.0) {
                if (usable(e, t))
                    e.cuts.push_back(t);
                if (usable(f, u))
                    f.cuts.push_back(u);
            }
        }
    }
    size_t total = edges.size();
    for (const Edge& e : edges)
        total += e.cuts.size();
    if (total > maxEdges)
        return false;
    for (std::vector<Pt>& c : contours)
        c.clear();
    for (Edge& e : edges) {
        std::vector<Pt>& c = contours[e.contour];
        c.push_back(e.a);
        std::sort(e.cuts.begin(), e.cuts.end());
        double last = 0.0;
        for (double t : e.cuts) {
            if ((t - last) * std::hypot(double(e.b.x) - e.a.x, double(e.b.y) - e.a.y) <= kDistTolerance)
                continue;
            c.push_back(Pt{float(e.a.x + (double(e.b.x) - e.a.x) * t), float(e.a.y + (double(e.b.y) - e.a.y) * t)});
            last = t;
        }
    }
    return true;
}

} // namespace

void VectorPathRenderer::addQuad(float x0, float y0, float x1, float y1)
{
    pushVertex(x0, y0, 0.5f, 1.0f);
    pushVertex(x1, y0, 0.5f, 1.0f);
    pushVertex(x1, y1, 0.5f, 1.0f);
    pushVertex(x0, y0, 0.5f, 1.0f);
    pushVertex(x1, y1, 0.5f, 1.0f);
    pushVertex(x0, y1, 0.5f, 1.0f);
}

void VectorPathRenderer::fill()
{
    if (!_inFrame)
        return;
    const bool aa = (_flags & ANTIALIAS) != 0;
    const float woff = aa ? 0.5f * _fringe : 0.0f;

    std::vector<std::vector<Pt>> contours;
    for (const Contour& c : _contours) {
        std::vector<Pt> pts = cleanContour(c.xy, true);
        if (pts.size() >= 3)
            contours.push_back(std::move(pts));
    }
    if (contours.empty())
        return;

    Call call{};
    call.color = _fillColor;
    call.strokeMult = 1.0f;
    const bool convex = contours.size() == 1 && isConvex(contours[0]);
    call.kind = convex ? Call::CONVEX_FILL : Call::STENCIL_FILL;

    // Which side of each edge the fill lies on alone: +1 along its normal,
    // -1 against it, 0 for an edge with fill on both sides or on neither
    // (it gets no fringe). A convex contour, or a path too long to sort out
    // edge by edge, takes the side of its contour's direction for every
    // edge (right for simple contours). Otherwise the edges are split where
    // they cross, so that each borders the same regions all along, and the
    // winding just beside each tells.
    size_t edgeCount = 0;
    for (const std::vector<Pt>& p : contours)
        edgeCount += p.size();
    std::vector<std::vector<signed char>> sides(contours.size());
    if (convex || edgeCount > kMaxSortedEdges || !splitAtCrossings(contours, 2 * kMaxSortedEdges)) {
        for (size_t k = 0; k < contours.size(); ++k)
            sides[k].assign(contours[k].size(), signedArea(contours[k]) >= 0.0f ? -1 : 1);
    } else {
        for (size_t k = 0; k < contours.size(); ++k) {
            const std::vector<Pt>& p = contours[k];
            const size_t n = p.size();
            sides[k].resize(n);
            for (size_t i = 0; i < n; ++i) {
                const Pt& a = p[i];
                const Pt& b = p[(i + 1) % n];
                const Pt nrm = normalOf(a, b);
                const float mx = 0.5f * (a.x + b.x), my = 0.5f * (a.y + b.y);
                const float eps = std::max(1e-3f, 1e-6f * std::max(std::fabs(mx), std::fabs(my)));
                const bool plus = windingAt(contours, mx + nrm.x * eps, my + nrm.y * eps) != 0;
                const bool minus = windingAt(contours, mx - nrm.x * eps, my - nrm.y * eps) != 0;
                sides[k][i] = plus == minus ? 0 : (plus ? 1 : -1);
            }
        }
    }

    // Each edge's ends moved half the fringe into the fill (inner) and out
    // of it (outer): to the miter where the next edge has the fringe on the
    // same side, else square to the edge itself.
    struct EdgeEnds {
        Pt innerA, outerA, innerB, outerB;
    };
    std::vector<std::vector<EdgeEnds>> ends(contours.size());
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (size_t k = 0; k < contours.size(); ++k) {
        const std::vector<Pt>& p = contours[k];
        const size_t n = p.size();
        ends[k].resize(n);
        for (size_t i = 0; i < n; ++i) {
            const size_t before = (i + n - 1) % n;
            const Pt& prev = p[before];
            const Pt& cur = p[i];
            const Pt& next = p[(i + 1) % n];
            const Pt n0 = normalOf(prev, cur);
            const Pt n1 = normalOf(cur, next);
            const float s0 = float(sides[k][before]);
            const float s1 = float(sides[k][i]);
            auto moved = [&cur, woff](const Pt& dir, float by) {
                return Pt{cur.x + dir.x * by * woff, cur.y + dir.y * by * woff};
            };
            if (s0 != 0.0f && s0 == s1) {
                const Pt m = miterOf(n0, n1, nullptr);
                ends[k][before].innerB = ends[k][i].innerA = moved(m, s1);
                ends[k][before].outerB = ends[k][i].outerA = moved(m, -s1);
            } else {
                ends[k][before].innerB = moved(n0, s0);
                ends[k][before].outerB = moved(n0, -s0);
                ends[k][i].innerA = moved(n1, s1);
                ends[k][i].outerA = moved(n1, -s1);
            }
            for (const Pt& q : {cur, ends[k][before].outerB, ends[k][i].outerA}) {
                minX = std::min(minX, q.x);
                minY = std::min(minY, q.y);
                maxX = std::max(maxX, q.x);
                maxY = std::max(maxY, q.y);
            }
        }
    }

    // Fans of the contours with each edge moved into the fill: everything
    // the fringe does not reach is covered fully (a convex fan directly;
    // otherwise counted by winding, which the moved edges leave non-zero
    // exactly where the fill lies more than half the fringe inside them).
    call.fillFirst = _verts.size();
    std::vector<Pt> moved;
    for (size_t k = 0; k < contours.size(); ++k) {
        const std::vector<Pt>& p = contours[k];
        const size_t n = p.size();
        moved.clear();
        for (size_t i = 0; i < n; ++i) {
            const EdgeEnds& before = ends[k][(i + n - 1) % n];
            const EdgeEnds& after = ends[k][i];
            moved.push_back(before.innerB);
            if (before.innerB.x != after.innerA.x || before.innerB.y != after.innerA.y) {
                moved.push_back(p[i]);
                moved.push_back(after.innerA);
            }
        }
        for (size_t i = 1; i + 1 < moved.size(); ++i) {
            pushVertex(moved[0].x, moved[0].y, 0.5f, 1.0f);
            pushVertex(moved[i].x, moved[i].y, 0.5f, 1.0f);
            pushVertex(moved[i + 1].x, moved[i + 1].y, 0.5f, 1.0f);
        }
    }
    call.fillCount = _verts.size() - call.fillFirst;

    call.fringeFirst = _verts.size();
    if (aa) {
        for (size_t k = 0; k < contours.size(); ++k) {
            for (size_t i = 0; i < contours[k].size(); ++i) {
                if (sides[k][i] == 0)
                    continue;
                const EdgeEnds& e = ends[k][i];
                pushVertex(e.innerA.x, e.innerA.y, 0.5f, 1.0f);
                pushVertex(e.outerA.x, e.outerA.y, 0.0f, 1.0f);
                pushVertex(e.innerB.x, e.innerB.y, 0.5f, 1.0f);
                pushVertex(e.outerA.x, e.outerA.y, 0.0f, 1.0f);
                pushVertex(e.outerB.x, e.outerB.y, 0.0f, 1.0f);
                pushVertex(e.innerB.x, e.innerB.y, 0.5f, 1.0f);
            }
        }
    }
    call.fringeCount = _verts.size() - call.fringeFirst;

    call.quadFirst = _verts.size();
    float pad = _fringe;
    addQuad(minX - pad, minY - pad, maxX + pad, maxY + pad);
    _calls.push_back(call);
}

void VectorPathRenderer::strokeContour(const Contour& contour, float w, float fringe)
{
    std::vector<Pt> p = cleanContour(contour.xy, contour.closed);
    // Closed contours of two points stroke out and back.
    const bool closed = contour.closed && p.size() >= 3;
    size_t n = p.size();
    if (n < 2)
        return;
    const bool aa = (_flags & ANTIALIAS) != 0;
    const float capOff = aa ? 0.5f * fringe : 0.0f;

    // Left and right vertices where a segment enters and leaves each point.
    struct Pair {
        Pt l, r;
    };
    std::vector<Pair> in(n), out(n);
    auto emitQuad = [this](const Pt& la, const Pt& ra, const Pt& lb, const Pt& rb, float va, float vb) {
        pushVertex(la.x, la.y, 0.0f, va);
        pushVertex(ra.x, ra.y, 1.0f, va);
        pushVertex(lb.x, lb.y, 0.0f, vb);
        pushVertex(ra.x, ra.y, 1.0f, va);
        pushVertex(rb.x, rb.y, 1.0f, vb);
        pushVertex(lb.x, lb.y, 0.0f, vb);
    };

    for (size_t i = 0; i < n; ++i) {
        const Pt& cur = p[i];
        bool ends = !closed && (i == 0 || i == n - 1);
        if (ends) {
            // Butt ends: the segment stops half the fringe short of the end
            // point; the cap quad fades out over the fringe beyond it.
            Pt a = i == 0 ? p[0] : p[n - 2];
            Pt b = i == 0 ? p[1] : p[n - 1];
            Pt nn = normalOf(a, b);
            Pt d{-nn.y, nn.x}; // direction a -> b
            float s = i == 0 ? 1.0f : -1.0f;
            Pt core{cur.x + d.x * capOff * s, cur.y + d.y * capOff * s};
            Pair pr{{core.x + nn.x * w, core.y + nn.y * w}, {core.x - nn.x * w, core.y - nn.y * w}};
            in[i] = out[i] = pr;
            if (aa) {
                Pt edge{cur.x - d.x * capOff * s, cur.y - d.y * capOff * s};
                Pair e{{edge.x + nn.x * w, edge.y + nn.y * w}, {edge.x - nn.x * w, edge.y - nn.y * w}};
                if (i == 0)
                    emitQuad(e.l, e.r, pr.l, pr.r, 0.0f, 1.0f);
                else
                    emitQuad(pr.l, pr.r, e.l, e.r, 1.0f, 0.0f);
            }
            continue;
        }
        const Pt& prev = p[(i + n - 1) % n];
        const Pt& next = p[(i + 1) % n];
        Pt n0 = normalOf(prev, cur);
        Pt n1 = normalOf(cur, next);
        float dmr2 = 0.0f;
        Pt m = miterOf(n0, n1, &dmr2);
        if (dmr2 * MITER_LIMIT * MITER_LIMIT < 1.0f) {
            // Too sharp for a miter: bevel, filling the wedge between the two
            // segments' ends.
            in[i] = Pair{{cur.x + n0.x * w, cur.y + n0.y * w}, {cur.x - n0.x * w, cur.y - n0.y * w}};
            out[i] = Pair{{cur.x + n1.x * w, cur.y + n1.y * w}, {cur.x - n1.x * w, cur.y - n1.y * w}};
            const Pair& a = in[i];
            const Pair& b = out[i];
            pushVertex(a.l.x, a.l.y, 0.0f, 1.0f);
            pushVertex(b.l.x, b.l.y, 0.0f, 1.0f);
            pushVertex(a.r.x, a.r.y, 1.0f, 1.0f);
            pushVertex(a.l.x, a.l.y, 0.0f, 1.0f);
            pushVertex(a.r.x, a.r.y, 1.0f, 1.0f);
            pushVertex(b.r.x, b.r.y, 1.0f, 1.0f);
        } else {
            in[i] = out[i] = Pair{{cur.x + m.x * w, cur.y + m.y * w}, {cur.x - m.x * w, cur.y - m.y * w}};
        }
    }
    size_t segs = closed ? n : n - 1;
    for (size_t i = 0; i < segs; ++i) {
        const Pair& a = out[i];
        const Pair& b = in[(i + 1) % n];
        emitQuad(a.l, a.r, b.l, b.r, 1.0f, 1.0f);
    }
}

void VectorPathRenderer::stroke()
{
    if (!_inFrame)
        return;
    const bool aa = (_flags & ANTIALIAS) != 0;
    float width = _strokeWidth;
    if (!std::isfinite(width) || width <= 0.0f)
        return;
    Color4F color = _strokeColor;
    if (aa && width < _fringe) {
        // Thinner than the fringe: one fringe wide, fainter.
        float alpha = std::max(0.0f, std::min(1.0f, width / _fringe));
        color.a = std::min(color.a, 1.0f) * alpha * alpha;
        width = _fringe;
    }
    float half = width * 0.5f;
    float w = aa ? half + 0.5f * _fringe : half;

    Call call{};
    call.kind = Call::STROKE;
    call.color = color;
    call.strokeMult = aa ? w / _fringe : 1e6f;
    call.fillFirst = call.fillCount = 0;
    call.fringeFirst = _verts.size();
    for (const Contour& c : _contours)
        strokeContour(c, w, _fringe);
    call.fringeCount = _verts.size() - call.fringeFirst;
    if (call.fringeCount == 0)
        return;
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (size_t i = call.fringeFirst; i < _verts.size(); ++i) {
        minX = std::min(minX, _verts[i].x);
        minY = std::min(minY, _verts[i].y);
        maxX = std::max(maxX, _verts[i].x);
        maxY = std::max(maxY, _verts[i].y);
    }
    call.quadFirst = _verts.size();
    addQuad(minX - 1.0f, minY - 1.0f, maxX + 1.0f, maxY + 1.0f);
    _calls.push_back(call);
}

// ---- drawing ----

void VectorPathRenderer::endFrame()
{
    _stats = FrameStats{};
    if (!_inFrame)
        return;
    _inFrame = false;
    if (_calls.empty() || _width <= 0 || _height <= 0 || !_program) {
        cancelFrame();
        return;
    }

    GLint stencilBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    stencilBits = std::min<GLint>(stencilBits, 8);
    const bool clipped = _clipLayer >= 0;
    if (clipped && _clipLayer + 2 > stencilBits) {
        // The clip layers take every bit: none is left to mark the clip's
        // inside while the bits below it count.
        cancelFrame();
        return;
    }
    const bool useStencil = stencilBits > 0;

    SavedState saved;
    saved.read();

    // Stencil layout: clip layers own bits 0 .. clipLayer (C); inside a clip
    // the top bit (M) marks the pixels of the shape's area that are inside
    // it, and the bits below M (K) count. Outside any clip, all bits count.
    const GLuint all = stencilBits > 0 ? GLuint((1u << stencilBits) - 1u) : 0u;
    const GLuint C = clipped ? GLuint((1u << (_clipLayer + 1)) - 1u) : 0u;
    const GLuint M = clipped ? GLuint(1u << (stencilBits - 1)) : 0u;
    const GLuint K = clipped ? M - 1u : all;
    const GLint base = GLint(M);

    GL::useProgram(_program);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_TEX_COORD);
    // Client-side arrays: the driver streams them at each draw, which costs
    // far less than a buffer's new storage per frame (most frames are small).
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(kAttribPosition, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), &_verts[0].x);
    glVertexAttribPointer(kAttribCoverage, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), &_verts[0].u);
    glUniform2f(_uViewSize, float(_width), float(_height));

    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    if (useStencil)
        glEnable(GL_STENCIL_TEST);
    else
        glDisable(GL_STENCIL_TEST);

    auto draw = [this](size_t first, size_t count) {
        if (count == 0)
            return;
        glDrawArrays(GL_TRIANGLES, GLint(first), GLsizei(count));
        ++_stats.drawCalls;
        _stats.vertices += unsigned(count);
    };
    auto colour = [](bool on) { glColorMask(on, on, on, on); };
    auto stencil = [](GLenum func, GLint ref, GLuint mask, GLuint write, GLenum pass) {
        glStencilFunc(func, ref, mask);
        glStencilMask(write);
        glStencilOp(GL_KEEP, GL_KEEP, pass);
    };
    auto shade = [this](const Color4F& c, float mult, float threshold) {
        glUniform4f(_uColor, c.r, c.g, c.b, c.a);
        glUniform1f(_uStrokeMult, mult);
        glUniform1f(_uThreshold, threshold);
    };
    // Inside a clip: mark the area's pixels that are inside it and clear
    // their counting bits; afterwards put the clip bits back.
    auto prepare = [&](const Call& call) {
        colour(false);
        if (!clipped) {
            // Bits left over by closed clip layers would count too.
            shade(call.color, 1.0f, -1.0f);
            stencil(GL_ALWAYS, 0, all, all, GL_ZERO);
            draw(call.quadFirst, 6);
            return;
        }
        shade(call.color, 1.0f, -1.0f);
        // M may still be set where a clip nested that deep was drawn
        // earlier and closed: cleared, it marks only this clip's inside.
        stencil(GL_ALWAYS, 0, all, M, GL_ZERO);
        draw(call.quadFirst, 6);
        stencil(GL_EQUAL, GLint(M | C), C, all & ~C, GL_REPLACE);
        draw(call.quadFirst, 6);
        stencil(GL_EQUAL, GLint(M | C), all, C, GL_ZERO);
        draw(call.quadFirst, 6);
    };
    auto restore = [&](const Call& call) {
        colour(false);
        shade(call.color, 1.0f, -1.0f);
        if (!clipped) {
            stencil(GL_ALWAYS, 0, all, all, GL_ZERO);
            draw(call.fringeFirst, call.fringeCount);
            return;
        }
        stencil(GL_EQUAL, GLint(M | C), M, K, GL_REPLACE);
        draw(call.quadFirst, 6);
        stencil(GL_EQUAL, GLint(M), M, M, GL_ZERO);
        draw(call.quadFirst, 6);
    };

    for (const Call& call : _calls) {
        if (!useStencil || call.kind == Call::CONVEX_FILL ||
            (call.kind == Call::STROKE && !(_flags & STENCIL_STROKES))) {
            // Direct: only the clip test, if any.
            colour(true);
            if (useStencil) {
                if (clipped)
                    stencil(GL_EQUAL, GLint(C), C, 0, GL_KEEP);
                else
                    stencil(GL_ALWAYS, 0, all, 0, GL_KEEP);
            }
            shade(call.color, call.strokeMult, -1.0f);
            // The fan and its fringe lie next to each other.
            if (call.fillCount)
                draw(call.fillFirst, call.fillCount + call.fringeCount);
            else
                draw(call.fringeFirst, call.fringeCount);
            continue;
        }
        prepare(call);
        if (call.kind == Call::STENCIL_FILL) {
            // Count windings: front faces up, back faces down.
            colour(false);
            shade(call.color, 1.0f, -1.0f);
            glStencilFunc(clipped ? GL_EQUAL : GL_ALWAYS, base, M);
            glStencilMask(K);
            glStencilOpSeparate(GL_FRONT, GL_KEEP, GL_KEEP, GL_INCR_WRAP);
            glStencilOpSeparate(GL_BACK, GL_KEEP, GL_KEEP, GL_DECR_WRAP);
            draw(call.fillFirst, call.fillCount);
            colour(true);
            shade(call.color, 1.0f, -1.0f);
            // The fringe outside the shape, then the cover where the count
            // is not zero (clearing it as it goes).
            stencil(GL_EQUAL, base, all, 0, GL_KEEP);
            draw(call.fringeFirst, call.fringeCount);
            stencil(GL_LESS, base, all, K, GL_ZERO);
            draw(call.quadFirst, 6);
            if (clipped)
                restore(call);
        } else {
            // Fully covered pixels first, each once; then the fringe where
            // nothing was drawn yet.
            colour(true);
            shade(call.color, call.strokeMult, 1.0f - 0.5f / 255.0f);
            stencil(GL_EQUAL, base, all, K, GL_INCR);
            draw(call.fringeFirst, call.fringeCount);
            shade(call.color, call.strokeMult, -1.0f);
            stencil(GL_EQUAL, base, all, 0, GL_KEEP);
            draw(call.fringeFirst, call.fringeCount);
            restore(call);
        }
    }

    saved.write();
    _verts.clear();
    _calls.clear();
}

} // namespace cc
