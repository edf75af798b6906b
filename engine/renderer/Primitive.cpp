/*
 * Draws a range of vertex data, through an index buffer if there is one. create and init retain
 * both objects and the destructor releases them, so they live as long as the primitive. draw sets
 * up the vertex streams first, then cuts the range to what the buffers hold.
 */
#include "renderer/Primitive.h"

#include "renderer/VertexIndexBuffer.h"
#include "renderer/VertexIndexData.h"

#include <GLES2/gl2.h>

#include <cstdint>

namespace cc {

Primitive* Primitive::create(VertexData* verts, IndexBuffer* indices, int type)
{
    auto* primitive = new (std::nothrow) Primitive();
    if (primitive && primitive->init(verts, indices, type)) {
        primitive->autorelease();
        return primitive;
    }
    delete primitive;
    return nullptr;
}

bool Primitive::init(VertexData* verts, IndexBuffer* indices, int type)
{
    if (!verts)
        return false;
    // The new object is retained before the old one is released, and passing the same object again
    // leaves its reference count unchanged.
    if (verts != _verts) {
        verts->retain();
        if (_verts)
            _verts->release();
        _verts = verts;
    }
    if (indices != _indices) {
        if (indices)
            indices->retain();
        if (_indices)
            _indices->release();
        _indices = indices;
    }
    _type = type;
    return true;
}

Primitive::~Primitive()
{
    if (_verts)
        _verts->release();
    if (_indices)
        _indices->release();
}

void Primitive::draw()
{
    if (!_verts)
        return;
    _verts->use();
    if (_start >= 0 && _count > 0) {
        if (_indices) {
            // Never ask GL to read indices past the end of the buffer.
            const int available = _indices->getIndexNumber() - _start;
            // With 36 indices, start 30 and count 12, only 6 are drawn; a start at or past the end
            // gives zero or less and draws nothing.
            const int count = _count < available ? _count : available;
            if (count > 0) {
                const GLenum type =
                    _indices->getType() == IndexBuffer::IndexType::INDEX_TYPE_SHORT_16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indices->getVBO());
                // GL wants the offset in bytes: start 30 with 2-byte indices is 60.
                glDrawElements(static_cast<GLenum>(_type), count, type,
                               reinterpret_cast<const void*>(static_cast<uintptr_t>(_start) * _indices->getSizePerIndex()));
            }
        } else {
            const int available = _verts->getVertexNumber() - _start;
            const int count = _count < available ? _count : available;
            if (count > 0)
                glDrawArrays(static_cast<GLenum>(_type), _start, count);
        }
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

} // namespace cc
