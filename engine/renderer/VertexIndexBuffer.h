#pragma once
// GL buffer objects holding vertices or indices that a node builds once and
// draws every frame (through VertexData and Primitive).

#include "base/Ref.h"

#include <cstdint>

namespace cc {

class VertexBuffer : public Ref {
public:
    // Null when either argument is not positive. Allocates the GL storage
    // (no data, GL_STATIC_DRAW).
    static VertexBuffer* create(int sizePerVertex, int vertexCount);

    ~VertexBuffer() override;

    int getSizePerVertex() const { return _sizePerVertex; }
    int getVertexNumber() const { return _vertexNumber; }
    uint32_t getVBO() const { return _vbo; }

    // Writes count vertices from begin; a negative begin counts as 0 and the
    // range is cut at the end of the buffer. False for null data, a count
    // below 1 or a begin at or past the end.
    bool updateVertices(const void* vertices, int count, int begin);

protected:
    VertexBuffer() = default;
    bool init(int sizePerVertex, int vertexCount);

    uint32_t _vbo = 0;
    int _sizePerVertex = 0;
    int _vertexNumber = 0;
};

class IndexBuffer : public Ref {
public:
    enum class IndexType {
        INDEX_TYPE_SHORT_16 = 0,
        INDEX_TYPE_UINT_32 = 1,
    };

    // Null when the count is below 1. Any type value other than 16-bit means
    // 32-bit indices.
    static IndexBuffer* create(IndexType type, int indexCount);

    ~IndexBuffer() override;

    IndexType getType() const { return _type; }
    int getSizePerIndex() const { return _type == IndexType::INDEX_TYPE_SHORT_16 ? 2 : 4; }
    int getIndexNumber() const { return _indexNumber; }
    uint32_t getVBO() const { return _vbo; }

    // As VertexBuffer::updateVertices, in indices.
    bool updateIndices(const void* indices, int count, int begin);

protected:
    IndexBuffer() = default;
    bool init(IndexType type, int indexCount);

    uint32_t _vbo = 0;
    IndexType _type = IndexType::INDEX_TYPE_SHORT_16;
    int _indexNumber = 0;
};

} // namespace cc
