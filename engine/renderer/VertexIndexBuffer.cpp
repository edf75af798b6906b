/*
 * Allocates fixed-size GL buffers for vertices or indices and overwrites ranges of them later.
 * Each factory hands out an autoreleased object only after init has stored the sizes and obtained
 * a buffer name; on failure it deletes the object and returns null. The new storage holds
 * undefined contents, so an update has to fill it before a draw reads it. Updates clamp their
 * range first, then bind, write and unbind.
 */
#include "renderer/VertexIndexBuffer.h"

#include "base/Log.h"
#include "renderer/GLStateCache.h"

#include <GLES2/gl2.h>

#include <limits>

namespace cc {

namespace {

// Makes a buffer of size bytes on target; 0 when GL gave no name.
GLuint makeBuffer(GLenum target, int64_t size)
{
    // The element binding is part of the bound vertex array object: binding
    // an index buffer with one bound would change what that VAO draws.
    if (target == GL_ELEMENT_ARRAY_BUFFER)
        GL::bindVAO(0);
    GLuint name = 0;
    glGenBuffers(1, &name);
    if (name == 0)
        return 0;
    // A generated name becomes a buffer object only at its first bind, and glIsBuffer in
    // deleteBuffer is false until then.
    glBindBuffer(target, name);
    glBufferData(target, static_cast<GLsizeiptr>(size), nullptr, GL_STATIC_DRAW);
    glBindBuffer(target, 0);
    return name;
}

// Clamps [begin, begin + count) to [0, total); false when nothing is left.
bool clampRange(int total, int& count, int& begin)
{
    if (count < 1)
        return false;
    // The count is not shortened here: with total 10, begin -2 and count 5 become elements 0 to 4,
    // filled from the start of the caller's data.
    if (begin < 0)
        begin = 0;
    if (begin >= total)
        return false;
    // Comparing with the difference avoids the overflow that begin + count could hit. With total
    // 10, begin 8 and count 5, two elements remain.
    if (count > total - begin)
        count = total - begin;
    return true;
}

void deleteBuffer(uint32_t& name)
{
    if (name != 0 && glIsBuffer(name)) {
        glDeleteBuffers(1, &name);
        name = 0;
    }
}

} // namespace

VertexBuffer* VertexBuffer::create(int sizePerVertex, int vertexCount)
{
    auto* buffer = new (std::nothrow) VertexBuffer();
    if (buffer && buffer->init(sizePerVertex, vertexCount)) {
        buffer->autorelease();
        return buffer;
    }
    delete buffer;
    return nullptr;
}

bool VertexBuffer::init(int sizePerVertex, int vertexCount)
{
    if (sizePerVertex <= 0 || vertexCount <= 0)
        return false;
    const int64_t bytes = int64_t(sizePerVertex) * vertexCount;
    // The 64-bit product cannot overflow, but GLsizeiptr has 32 bits on 32-bit targets: 32768
    // vertices of 65536 bytes make 2147483648, one past its maximum.
    if (bytes > std::numeric_limits<GLsizeiptr>::max()) {
        log("VertexBuffer: %d vertices of %d bytes are too many", vertexCount, sizePerVertex);
        return false;
    }
    _sizePerVertex = sizePerVertex;
    _vertexNumber = vertexCount;
    _vbo = makeBuffer(GL_ARRAY_BUFFER, bytes);
    return _vbo != 0;
}

VertexBuffer::~VertexBuffer()
{
    deleteBuffer(_vbo);
}

bool VertexBuffer::updateVertices(const void* vertices, int count, int begin)
{
    if (!vertices || !clampRange(_vertexNumber, count, begin))
        return false;
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(int64_t(begin) * _sizePerVertex),
                    static_cast<GLsizeiptr>(int64_t(count) * _sizePerVertex), vertices);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

IndexBuffer* IndexBuffer::create(IndexType type, int indexCount)
{
    auto* buffer = new (std::nothrow) IndexBuffer();
    if (buffer && buffer->init(type, indexCount)) {
        buffer->autorelease();
        return buffer;
    }
    delete buffer;
    return nullptr;
}

bool IndexBuffer::init(IndexType type, int indexCount)
{
    if (indexCount <= 0)
        return false;
    // Folds unknown type values into 32-bit, so the stored type agrees with getSizePerIndex(),
    // which sizes the allocation below.
    _type = type == IndexType::INDEX_TYPE_SHORT_16 ? IndexType::INDEX_TYPE_SHORT_16 : IndexType::INDEX_TYPE_UINT_32;
    _indexNumber = indexCount;
    _vbo = makeBuffer(GL_ELEMENT_ARRAY_BUFFER, int64_t(getSizePerIndex()) * indexCount);
    return _vbo != 0;
}

IndexBuffer::~IndexBuffer()
{
    deleteBuffer(_vbo);
}

bool IndexBuffer::updateIndices(const void* indices, int count, int begin)
{
    if (!indices || !clampRange(_indexNumber, count, begin))
        return false;
    const int size = getSizePerIndex();
    // Not into the element binding of whatever VAO a draw left bound.
    GL::bindVAO(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _vbo);
    // Offsets and sizes are in bytes: for 16-bit indices, begin 3 and count 4 write 8 bytes from
    // byte 6.
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(int64_t(begin) * size),
                    static_cast<GLsizeiptr>(int64_t(count) * size), indices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return true;
}

} // namespace cc
