/*
 * Turns shape calls into vertices on the CPU and draws them later from GL streams. A shape method
 * reserves room through ensureCapacity and its two siblings, writes its vertices, advances the
 * buffer's count and sets that buffer's dirty flag. Outlines and curves pass through drawPoly into
 * the line array, while filled shapes go to the triangle array, several of them by way of
 * drawPolygon. draw() queues a command for each non-empty array, and the command body uploads a
 * dirty array before drawing it. init() has to run first, since it creates the streams that the
 * command bodies bind.
 */
#include "2d/drawnodes/DrawNode.h"

#include "2d/PointArray.h"
#include "2d/drawnodes/ShapeGeometry.h"
#include "base/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

namespace cc {

namespace {

// Turns v a quarter turn counter-clockwise and keeps its length: (3, 0) becomes (0, 3). Applied
// twice it gives -v, which drawSegment uses to get the direction along the segment.
Vec2 perp(const Vec2& v)
{
    return Vec2(-v.y, v.x);
}

// Leaving t out gives the texture coordinate (0, 0), which the fragment cut keeps everywhere, so
// callers pass t only where a shape needs rounding or an edge coordinate.
V2F_C4B_T2F vertex(const Vec2& p, const Color4B& c, const Vec2& t = Vec2::ZERO)
{
    return V2F_C4B_T2F{p, c, Tex2F(t.x, t.y)};
}

// Grows one vertex buffer (new capacity = capacity + max(capacity, count))
// so that count more vertices fit; false when it cannot.
bool grow(V2F_C4B_T2F*& buffer, int& capacity, int used, int count)
{
    // A negative count would pass the room test below as if it fitted.
    if (count < 0)
        return false;
    // The sum is taken in 64 bits, so a count near the int limit cannot wrap round and look as if
    // it fitted.
    if (int64_t(used) + count <= capacity)
        return true;
    // As used never exceeds capacity, this is enough in one step. With capacity 512 and 510 used,
    // 6 more give 1024; 2000 more give 2512. From an empty buffer the result is count itself,
    // which is how init() gets its starting sizes.
    const int64_t wanted = int64_t(capacity) + std::max<int64_t>(capacity, count);
    // Vertex counts go to glDrawArrays as GLsizei, sizes to glBufferData.
    if (wanted > std::numeric_limits<int>::max() / int64_t(sizeof(V2F_C4B_T2F))) {
        log("DrawNode: cannot hold %lld vertices", static_cast<long long>(wanted));
        return false;
    }
    // The result goes to a separate pointer because a failed realloc leaves the old block
    // allocated: buffer and capacity stay valid and the shapes already stored can still be drawn.
    // On the first call buffer is null and realloc acts as malloc.
    void* grown = std::realloc(buffer, size_t(wanted) * sizeof(V2F_C4B_T2F));
    if (!grown) {
        log("DrawNode: out of memory for %lld vertices", static_cast<long long>(wanted));
        return false;
    }
    // The block may have moved, so a pointer into the buffer taken before this call no longer
    // holds. Shape methods therefore compute their write position after reserving.
    buffer = static_cast<V2F_C4B_T2F*>(grown);
    capacity = int(wanted);
    return true;
}

} // namespace

DrawNode* DrawNode::create()
{
    return createWith<DrawNode>([](DrawNode* n) { return n->init(); });
}

// The arrays come from realloc and so are released with free, which also accepts the null pointers
// of a node whose init() never ran.
DrawNode::~DrawNode()
{
    std::free(_buffer);
    std::free(_bufferGLPoint);
    std::free(_bufferGLLine);
    _buffer = _bufferGLPoint = _bufferGLLine = nullptr;
    // The streams delete their GL objects.
}

bool DrawNode::ensureCapacity(int count)
{
    return grow(_buffer, _bufferCapacity, _bufferCount, count);
}

bool DrawNode::ensureCapacityGLPoint(int count)
{
    return grow(_bufferGLPoint, _bufferCapacityGLPoint, _bufferCountGLPoint, count);
}

bool DrawNode::ensureCapacityGLLine(int count)
{
    return grow(_bufferGLLine, _bufferCapacityGLLine, _bufferCountGLLine, count);
}

bool DrawNode::init()
{
    if (!Node::init())
        return false;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR));

    // The arrays must exist before setupBuffer(), which sizes each stream from the capacity
    // reached here.
    if (!ensureCapacity(512) || !ensureCapacityGLPoint(64) || !ensureCapacityGLLine(256))
        return false;
    setupBuffer();
    // The arrays hold no shapes yet, so the flags make the first draw of each one upload its real
    // contents.
    _dirty = _dirtyGLPoint = _dirtyGLLine = true;
    return true;
}

void DrawNode::setupBuffer()
{
    const VertexLayout& layout = VertexLayout::posColorTex2D();
    const size_t vertexBytes = sizeof(V2F_C4B_T2F);
    _stream.create(layout, _buffer, vertexBytes * size_t(_bufferCapacity), GL_STREAM_DRAW);
    _streamGLLine.create(layout, _bufferGLLine, vertexBytes * size_t(_bufferCapacityGLLine), GL_STREAM_DRAW);
    _streamGLPoint.create(layout, _bufferGLPoint, vertexBytes * size_t(_bufferCapacityGLPoint), GL_STREAM_DRAW);
}

// ---- rendering ----

void DrawNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    // An empty array queues nothing, so a node without shapes costs no command.
    if (_bufferCount) {
        _customCommand.init(_globalZOrder);
        // The transform is captured by value because the caller's reference may be gone when the
        // command runs. The node is captured as a bare pointer and must still be alive then.
        _customCommand.func = [this, transform, flags]() { onDraw(transform, flags); };
        renderer->addCommand(&_customCommand);
    }
    if (_bufferCountGLPoint) {
        _customCommandGLPoint.init(_globalZOrder);
        _customCommandGLPoint.func = [this, transform, flags]() { onDrawGLPoint(transform, flags); };
        renderer->addCommand(&_customCommandGLPoint);
    }
    if (_bufferCountGLLine) {
        _customCommandGLLine.init(_globalZOrder);
        _customCommandGLLine.func = [this, transform, flags]() { onDrawGLLine(transform, flags); };
        renderer->addCommand(&_customCommandGLLine);
    }
}

namespace {

// Binds the array's vertices for drawing, uploading the whole array
// (capacity vertices) first when it changed.
void bindVertices(VertexStream& stream, const V2F_C4B_T2F* data, int capacity, bool& dirty,
                  uint32_t attribs)
{
    // Shapes that do not change are uploaded once and then drawn from the stream; the flag belongs
    // to the caller and is cleared here, so each array is tracked separately.
    if (dirty) {
        stream.upload(data, sizeof(V2F_C4B_T2F) * size_t(capacity));
        dirty = false;
    }
    stream.bind(attribs);
}

void count(int vertices)
{
    // There may be no counting renderer, in which case the draw goes uncounted. Each call stands
    // for one draw call.
    if (Renderer* renderer = Renderer::getCountingRenderer())
        renderer->addDrawnBatches(1, vertices);
}

} // namespace

void DrawNode::onDraw(const Mat4& transform, uint32_t)
{
    GLProgram* program = getGLProgram();
    // The count is tested again because it is read when the command runs, not when it was queued;
    // a clear() in between leaves nothing to draw.
    if (!program || !_bufferCount)
        return;
    program->use();
    program->setUniformsForBuiltinsWithMatrix(transform);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    bindVertices(_stream, _buffer, _bufferCapacity, _dirty, GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    GL::drawArrays(GL_TRIANGLES, 0, _bufferCount);
    _stream.unbind();
    count(_bufferCount);
}

void DrawNode::onDrawGLLine(const Mat4& transform, uint32_t)
{
    // The program is looked up by name instead of taken from the node, so replacing the node's
    // program state changes the triangles but not the lines.
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR);
    if (!program || !_bufferCountGLLine)
        return;
    program->use();
    program->setUniformsForBuiltinsWithMatrix(transform);
    bindVertices(_streamGLLine, _bufferGLLine, _bufferCapacityGLLine, _dirtyGLLine,
                 GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    GL::lineWidth(2.0f);
    GL::drawArrays(GL_LINES, 0, _bufferCountGLLine);
    // The width is usually left at 2; it is put back so that other line drawing keeps GL's default.
    GL::lineWidth(1.0f);
    _streamGLLine.unbind();
    count(_bufferCountGLLine);
}

void DrawNode::onDrawGLPoint(const Mat4& transform, uint32_t)
{
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    if (!program || !_bufferCountGLPoint)
        return;
    program->use();
    program->setUniformsForBuiltinsWithMatrix(transform);
    // Colour and size are uniforms, so one value serves the whole draw call.
    program->setUniformLocationWith4fv(program->getUniformLocationForName("u_color"), &_pointColor.r, 1);
    program->setUniformLocationWith1f(program->getUniformLocationForName("u_pointSize"), float(_pointSize));
    // Texture coordinates are left out of the attributes: points are not shaped by the distance
    // cut that the triangles and lines go through.
    bindVertices(_streamGLPoint, _bufferGLPoint, _bufferCapacityGLPoint, _dirtyGLPoint,
                 GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_COLOR);
    GL::drawArrays(GL_POINTS, 0, _bufferCountGLPoint);
    _streamGLPoint.unbind();
    count(_bufferCountGLPoint);
}

void DrawNode::clear()
{
    // Only the counts drop to zero; the capacities stay, so refilling the node with as many shapes
    // allocates nothing.
    _bufferCount = 0;
    _bufferCountGLLine = 0;
    _bufferCountGLPoint = 0;
    _dirty = _dirtyGLLine = _dirtyGLPoint = true;
}

// ---- points and lines ----

void DrawNode::drawPoint(const Vec2& position, float pointSize, const Color4F& color)
{
    // The size is cut to a whole number: 2.7 is stored as 2, a negative size or NaN as 0, and 3e9
    // as the largest int. When there is no room the call returns before touching colour or size,
    // so the earlier points keep theirs.
    if (!ensureCapacityGLPoint(1))
        return;
    _bufferGLPoint[_bufferCountGLPoint++] = vertex(position, Color4B(color));
    _pointColor = color;
    // Kept as an int: NaN and sizes beyond its range are clamped, not cast.
    _pointSize = !(pointSize > 0.0f) ? 0 : pointSize >= float(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                                               : int(pointSize);
    _dirtyGLPoint = true;
}

void DrawNode::drawPoints(const Vec2* position, unsigned int numberOfPoints, const Color4F& color)
{
    // The upper limit keeps the cast to int from turning a huge count negative.
    if (!position || numberOfPoints == 0 || numberOfPoints > unsigned(std::numeric_limits<int>::max()) ||
        !ensureCapacityGLPoint(int(numberOfPoints)))
        return;
    const Color4B c(color);
    for (unsigned int i = 0; i < numberOfPoints; ++i)
        _bufferGLPoint[_bufferCountGLPoint++] = vertex(position[i], c);
    // The colour changes for every point already stored too, but the size does not: it stays as
    // the last drawPoint() left it, or at its initial 1.
    _pointColor = color;
    _dirtyGLPoint = true;
}

// Writes without checking for room: the caller must have reserved two vertices per line with
// ensureCapacityGLLine() and must set _dirtyGLLine afterwards. Reserving once for a whole polyline
// avoids repeated checks.
void DrawNode::appendLine(const Vec2& a, const Vec2& b, const Color4B& color)
{
    _bufferGLLine[_bufferCountGLLine++] = vertex(a, color);
    _bufferGLLine[_bufferCountGLLine++] = vertex(b, color);
}

void DrawNode::drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color)
{
    if (!ensureCapacityGLLine(2))
        return;
    appendLine(origin, destination, Color4B(color));
    _dirtyGLLine = true;
}

// Goes round the corners in order: for (0, 0) and (4, 3) the sides run to (4, 0), (4, 3), (0, 3)
// and back to (0, 0).
void DrawNode::drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color)
{
    drawLine(origin, Vec2(destination.x, origin.y), color);
    drawLine(Vec2(destination.x, origin.y), destination, color);
    drawLine(destination, Vec2(origin.x, destination.y), color);
    drawLine(Vec2(origin.x, destination.y), origin, color);
}

void DrawNode::drawPoly(const Vec2* poli, unsigned int numberOfPoints, bool closePolygon, const Color4F& color)
{
    // Fewer than two points make no line (a closed single point usually adds a
    // zero-length one that draws nothing; with none, the closing pair would read before the array).
    if (!poli || numberOfPoints < 2 || numberOfPoints > unsigned(std::numeric_limits<int>::max() / 2 - 1))
        return;
    const int n = int(numberOfPoints);
    // GL_LINES takes separate pairs, so inner points are stored twice: four points need 6 vertices
    // when open and 8 when closed. The limit on numberOfPoints keeps 2 * n within int.
    const int vertexCount = closePolygon ? 2 * n : 2 * n - 2;
    if (!ensureCapacityGLLine(vertexCount))
        return;
    const Color4B c(color);
    for (int i = 0; i < n - 1; ++i)
        appendLine(poli[i], poli[i + 1], c);
    if (closePolygon)
        appendLine(poli[n - 1], poli[0], c);
    _dirtyGLLine = true;
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                          float scaleX, float scaleY, const Color4F& color)
{
    const std::vector<Vec2> vertices =
        shapeCirclePoints(center, radius, angle, segments, scaleX, scaleY, segments + 1, drawLineToCenter);
    if (vertices.empty())
        return;
    // Closed, so the last point returned is joined back to the first; the curves below pass false
    // and stay open at their ends.
    drawPoly(vertices.data(), unsigned(vertices.size()), true, color);
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                          const Color4F& color)
{
    drawCircle(center, radius, angle, segments, drawLineToCenter, 1.0f, 1.0f, color);
}

void DrawNode::drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments,
                              const Color4F& color)
{
    const std::vector<Vec2> vertices = shapeQuadBezierPoints(origin, control, destination, segments);
    if (vertices.empty())
        return;
    drawPoly(vertices.data(), unsigned(vertices.size()), false, color);
}

void DrawNode::drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                               const Vec2& destination, unsigned int segments, const Color4F& color)
{
    const std::vector<Vec2> vertices = shapeCubicBezierPoints(origin, control1, control2, destination, segments);
    if (vertices.empty())
        return;
    drawPoly(vertices.data(), unsigned(vertices.size()), false, color);
}

void DrawNode::drawCardinalSpline(PointArray* config, float tension, unsigned int segments, const Color4F& color)
{
    const std::vector<Vec2> vertices = shapeCardinalSplinePoints(config, tension, segments);
    if (vertices.empty())
        return;
    drawPoly(vertices.data(), unsigned(vertices.size()), false, color);
}

void DrawNode::drawCatmullRom(PointArray* points, unsigned int segments, const Color4F& color)
{
    drawCardinalSpline(points, 0.5f, segments, color);
}

// ---- triangles ----

void DrawNode::drawDot(const Vec2& pos, float radius, const Color4F& color)
{
    if (!ensureCapacity(6))
        return;
    const Color4B c(color);
    // The corner coordinates have length about 1.41 and are cut away, while the middle of each
    // side has length 1 and is kept, so the square shows as a disc of the given radius.
    const V2F_C4B_T2F a = vertex(Vec2(pos.x - radius, pos.y - radius), c, Vec2(-1, -1));
    const V2F_C4B_T2F b = vertex(Vec2(pos.x - radius, pos.y + radius), c, Vec2(-1, 1));
    const V2F_C4B_T2F cc = vertex(Vec2(pos.x + radius, pos.y + radius), c, Vec2(1, 1));
    const V2F_C4B_T2F d = vertex(Vec2(pos.x + radius, pos.y - radius), c, Vec2(1, -1));
    V2F_C4B_T2F* out = _buffer + _bufferCount;
    out[0] = a;
    out[1] = b;
    out[2] = cc;
    out[3] = a;
    out[4] = cc;
    out[5] = d;
    _bufferCount += 6;
    _dirty = true;
}

void DrawNode::drawRect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4, const Color4F& color)
{
    if (!ensureCapacity(6))
        return;
    // The corners usually carry (+-1, +-1), which the shader's distance cut turns
    // into an inscribed ellipse; (0, 0) everywhere fills the whole quadrilateral.
    const Color4B c(color);
    // The two triangles share the diagonal from p1 to p3, so the corners must be given in order
    // round the outline; given crosswise, the triangles would overlap and leave part of the shape
    // empty.
    V2F_C4B_T2F* out = _buffer + _bufferCount;
    out[0] = vertex(p1, c);
    out[1] = vertex(p2, c);
    out[2] = vertex(p3, c);
    out[3] = vertex(p1, c);
    out[4] = vertex(p3, c);
    out[5] = vertex(p4, c);
    _bufferCount += 6;
    _dirty = true;
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color)
{
    // Six triangles: two for the cap at b, two for the body and two for the cap at a.
    if (!ensureCapacity(18))
        return;
    const Color4B c(color);
    const Vec2 a = from;
    const Vec2 b = to;
    // n is the unit normal of the segment and t points back from b to a. For a = (0, 0), b = (10,
    // 0) and radius 2, n is (0, 1) and t is (-1, 0), so v0 and v1 are (12, -2) and (12, 2), and v6
    // and v7 are (-2, -2) and (-2, 2).
    const Vec2 n = perp(b - a).getNormalized();
    const Vec2 t = perp(n);
    const Vec2 nw = n * radius;
    const Vec2 tw = t * radius;
    const Vec2 v0 = b - (nw + tw);
    const Vec2 v1 = b + (nw - tw);
    const Vec2 v2 = b - nw;
    const Vec2 v3 = b + nw;
    const Vec2 v4 = a - nw;
    const Vec2 v5 = a + nw;
    const Vec2 v6 = a - (nw - tw);
    const Vec2 v7 = a + (nw + tw);

    V2F_C4B_T2F* out = _buffer + _bufferCount;
    // Along the body the coordinates run from -n to n, never longer than 1, so it is filled whole.
    // At the four outer corners they are n and t combined, with length about 1.41, and the cut
    // rounds the caps.
    const V2F_C4B_T2F tris[18] = {
        vertex(v0, c, -(n + t)), vertex(v1, c, n - t), vertex(v2, c, -n),
        vertex(v3, c, n),        vertex(v1, c, n - t), vertex(v2, c, -n),
        vertex(v3, c, n),        vertex(v4, c, -n),    vertex(v2, c, -n),
        vertex(v3, c, n),        vertex(v4, c, -n),    vertex(v5, c, n),
        vertex(v6, c, t - n),    vertex(v4, c, -n),    vertex(v5, c, n),
        vertex(v6, c, t - n),    vertex(v7, c, n + t), vertex(v5, c, n),
    };
    for (int i = 0; i < 18; ++i)
        out[i] = tris[i];
    _bufferCount += 18;
    _dirty = true;
}

void DrawNode::drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor)
{
    // At least two vertices (a border alone); the fan needs three.
    if (!verts || count < 2 || count > std::numeric_limits<int>::max() / 9)
        return;
    const bool outline = borderColor.a > 0.0f && borderWidth > 0.0f;
    // The fan takes count - 2 triangles and the border two per edge. A square needs 2 triangles,
    // or 10 with a border, which is 30 vertices. The limit of one ninth of the int range above
    // keeps count * 9 from overflowing. Two vertices without a border give zero triangles and
    // write nothing.
    const int triangleCount = (outline ? 3 * count : count) - 2;
    if (!ensureCapacity(triangleCount * 3))
        return;

    V2F_C4B_T2F* out = _buffer + _bufferCount;
    int written = 0;
    const Color4B fill(fillColor);
    // A fan from the first vertex fills a convex outline exactly; on a concave one some triangles
    // can reach outside it. The fill is written before the border, so the border is drawn over it.
    for (int i = 0; i < count - 2; ++i) {
        out[written++] = vertex(verts[0], fill);
        out[written++] = vertex(verts[i + 1], fill);
        out[written++] = vertex(verts[i + 2], fill);
    }

    if (outline) {
        struct ExtrudeVerts {
            Vec2 offset;
            Vec2 n;
        };
        std::vector<ExtrudeVerts> extrude;
        try {
            extrude.resize(size_t(count));
        } catch (const std::bad_alloc&) {
            // No border without its records; the fill stays.
            _bufferCount += written;
            _dirty = true;
            return;
        }
        for (int i = 0; i < count; ++i) {
            // Adding count keeps the index from going negative: for i = 0 it picks the last
            // vertex.
            const Vec2 v0 = verts[(i - 1 + count) % count];
            const Vec2 v1 = verts[i];
            const Vec2 v2 = verts[(i + 1) % count];
            const Vec2 n1 = perp(v1 - v0).getNormalized();
            const Vec2 n2 = perp(v2 - v1).getNormalized();
            // This is 1 plus the cosine of the turn: 2 on a straight run, 1 at a right angle and 0
            // where the edge doubles back, which the test below keeps out of the division.
            const double denominator = double(n1.dot(n2)) + 1.0;
            Vec2 offset;
            // The offset is usually (n1 + n2) / (1 + n1.n2) at every corner; that
            // miter reaches sqrt(2 / (1 + cos turn)) border widths out:
            // past the limit (and for an edge that doubles back, where it
            // has no finite length) the corner is cut at the limit along the
            // bisector, or along the incoming edge when there is none.
            const double limit = double(MITER_LIMIT);
            // With a limit of 4 the threshold is 0.125, reached at a turn of about 151 degrees.
            // There the full miter is sqrt(2 / 0.125) = 4 border widths long, the same as the cut
            // one, so the corner does not jump as the angle passes the limit.
            if (denominator > 2.0 / (limit * limit)) {
                offset = (n1 + n2) * float(1.0 / denominator);
            } else {
                Vec2 dir = n1 + n2;
                // When the edges double back the two normals cancel, and normalizing what is left
                // would give a direction made of rounding error.
                if (dir.length() < 1e-4f)
                    dir = (v1 - v0).getNormalized();
                else
                    dir.normalize();
                offset = dir * MITER_LIMIT;
            }
            // n2 is the normal of the edge that starts at vertex i, which is the edge the next
            // loop builds for the same index.
            extrude[size_t(i)] = {offset, n2};
        }
        const Color4B border(borderColor);
        for (int i = 0; i < count; ++i) {
            const int j = (i + 1) % count;
            const Vec2 v0 = verts[i];
            const Vec2 v1 = verts[j];
            const Vec2 n0 = extrude[size_t(i)].n;
            const Vec2 offset0 = extrude[size_t(i)].offset;
            const Vec2 offset1 = extrude[size_t(j)].offset;
            // Which side is really the inner one depends on the winding: for counter-clockwise
            // vertices the normals point inwards and these two points lie outside. The border is
            // the same either way, as it extends equally to both sides. Neighbouring edges use the
            // same offset at their shared vertex, so they meet without a gap.
            const Vec2 inner0 = v0 - offset0 * borderWidth;
            const Vec2 inner1 = v1 - offset1 * borderWidth;
            const Vec2 outer0 = v0 + offset0 * borderWidth;
            const Vec2 outer1 = v1 + offset1 * borderWidth;
            // The coordinates run from -n0 to n0 across the border, so their length is at most 1
            // and the distance cut removes nothing.
            out[written++] = vertex(inner0, border, -n0);
            out[written++] = vertex(inner1, border, -n0);
            out[written++] = vertex(outer1, border, n0);
            out[written++] = vertex(inner0, border, -n0);
            out[written++] = vertex(outer0, border, n0);
            out[written++] = vertex(outer1, border, n0);
        }
    }
    // The count moves only after all vertices are written, and by the number written.
    _bufferCount += written;
    _dirty = true;
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color)
{
    Vec2 vertices[4];
    shapeRectCorners(origin, destination, vertices);
    drawSolidPoly(vertices, 4, color);
}

void DrawNode::drawSolidPoly(const Vec2* poli, unsigned int numberOfPoints, const Color4F& color)
{
    // Keeps the cast to int below from going negative; a null pointer or fewer than two points is
    // turned away by drawPolygon().
    if (numberOfPoints > unsigned(std::numeric_limits<int>::max()))
        return;
    // Zero width and zero alpha each switch the border off.
    drawPolygon(poli, int(numberOfPoints), color, 0.0f, Color4F(0, 0, 0, 0));
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                               float scaleY, const Color4F& color)
{
    // Fewer than three points enclose no area.
    if (segments < 3)
        return;
    const std::vector<Vec2> vertices = shapeCirclePoints(center, radius, angle, segments, scaleX, scaleY, segments, false);
    if (vertices.empty())
        return;
    // The fan reads segments points, so a non-empty result must hold at least that many.
    drawPolygon(vertices.data(), int(segments), color, 0.0f, Color4F(0, 0, 0, 0));
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                               const Color4F& color)
{
    drawSolidCircle(center, radius, angle, segments, 1.0f, 1.0f, color);
}

void DrawNode::drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color)
{
    // Room for all three vertices is reserved at once, so a triangle is stored whole or not at all
    // and the array stays in step with GL_TRIANGLES.
    if (!ensureCapacity(3))
        return;
    const Color4B c(color);
    _buffer[_bufferCount++] = vertex(p1, c);
    _buffer[_bufferCount++] = vertex(p2, c);
    _buffer[_bufferCount++] = vertex(p3, c);
    _dirty = true;
}

} // namespace cc
