/*
 * Gathers textured triangles in client memory and draws them in one call for as long as the
 * texture stays the same and there is room. add() copies a polygon in, and calls flush() itself
 * when the polygon cannot join the pending ones. The caller must call flush() after the last
 * add(), because the destructor frees the arrays without drawing.
 */
#include "spine/PolygonBatch.h"

#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/VertexLayout.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdlib>

namespace spine {

static_assert(sizeof(cc::V2F_C4B_T2F) == 20, "batch vertices are 20 bytes");

PolygonBatch* PolygonBatch::create(int capacity)
{
    return cc::createWith<PolygonBatch>([&](PolygonBatch* b) { return b->initWithCapacity(capacity); });
}

bool PolygonBatch::initWithCapacity(int capacity)
{
    // Indices are unsigned short, so the last vertex, capacity - 1, may be at most 65535.
    if (capacity <= 0 || capacity > 65536)
        return false;
    _capacity = capacity;
    _vertices = static_cast<cc::V2F_C4B_T2F*>(std::malloc(sizeof(cc::V2F_C4B_T2F) * size_t(capacity)));
    _triangles = static_cast<unsigned short*>(std::malloc(sizeof(unsigned short) * 3 * size_t(capacity)));
    return _vertices && _triangles;
}

PolygonBatch::~PolygonBatch()
{
    std::free(_vertices);
    std::free(_triangles);
}

bool PolygonBatch::add(cc::Texture2D* texture, const float* points, const float* uvs, int floatCount,
                       const unsigned short* triangles, int trianglesCount, const cc::Color4B& color)
{
    const int pointCount = floatCount / 2;
    // The checks all come before anything is written or flushed, so a refused polygon leaves the
    // batch as it was.
    if (floatCount < 0 || trianglesCount < 0 || pointCount > _capacity || trianglesCount > 3 * _capacity)
        return false;
    for (int i = 0; i < trianglesCount; ++i)
        if (triangles[i] >= pointCount)
            return false;
    if (texture != _texture || _verticesCount + pointCount > _capacity ||
        _trianglesCount + trianglesCount > 3 * _capacity) {
        // Must run before _texture changes, since the pending triangles belong to the old one.
        flush();
        _texture = texture;
    }
    // Indices are shifted past the pending vertices: with 4 pending, index 2 becomes 6. This must
    // precede the vertex loop, which advances _verticesCount.
    for (int i = 0; i < trianglesCount; ++i)
        _triangles[_trianglesCount++] = (unsigned short)(triangles[i] + _verticesCount);
    for (int i = 0; i + 1 < floatCount; i += 2) {
        cc::V2F_C4B_T2F& v = _vertices[_verticesCount++];
        v.vertices.x = points[i];
        v.vertices.y = points[i + 1];
        v.colors = color;
        v.texCoords.u = uvs[i];
        v.texCoords.v = uvs[i + 1];
    }
    return true;
}

void PolygonBatch::flush()
{
    if (!_verticesCount)
        return;
    cc::GL::bindTexture2D(_texture ? _texture->getName() : 0);
    cc::GL::bindClientVertices(cc::GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    cc::GL::vertexAttribPointers(cc::VertexLayout::posColorTex2D(), _vertices);
    cc::GL::drawClientElements(GL_TRIANGLES, _trianglesCount, GL_UNSIGNED_SHORT, _triangles);
    if (cc::Renderer* renderer = cc::Renderer::getCountingRenderer())
        renderer->addDrawnBatches(1, _verticesCount);
    _verticesCount = 0;
    _trianglesCount = 0;
}

} // namespace spine
