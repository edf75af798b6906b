#pragma once
// Vertices a node rewrites as it changes (shapes, particles, layouts, paths),
// held in a GL buffer object of its own, optionally with an index buffer and
// a vertex array object recording the layout's pointers (when the
// configuration and the driver share vertex array objects). The stream
// makes, refills, binds and deletes these objects, and makes them again
// after the GL context was lost. Drawing goes through the GL:: functions of
// VertexLayout.h.
//
// Main (GL) thread only.

#include "renderer/VertexLayout.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>

namespace cc {

class VertexStream {
public:
    VertexStream() = default;
    ~VertexStream() { release(); }
    VertexStream(const VertexStream&) = delete;
    VertexStream& operator=(const VertexStream&) = delete;

    // Makes the GL objects for records laid out as layout (which must
    // outlive the stream): a vertex buffer of vertexBytes filled from
    // vertices (left undefined when null) with the usage hint given
    // (GL_STREAM_DRAW, GL_DYNAMIC_DRAW ...), an index buffer of indexBytes
    // filled from indices when indexBytes is not 0 (GL_STATIC_DRAW), and the
    // vertex array object when shared ones are available. Deletes what the
    // stream held. Leaves no VAO or buffer bound. False when GL gave no
    // buffer name.
    bool create(const VertexLayout& layout, const void* vertices, size_t vertexBytes, GLenum usage,
                const void* indices = nullptr, size_t indexBytes = 0);

    // Replaces the vertex storage by bytes from data (so it grows or
    // shrinks to bytes), keeping the usage hint. The vertex buffer stays
    // bound as the array buffer: bind() and a draw follow, unbind() clears.
    void upload(const void* data, size_t bytes);
    // Writes bytes from data at offset into the vertex storage, which must
    // hold them; leaves no array buffer bound.
    void update(size_t offset, const void* data, size_t bytes);

    // Makes the vertices ready to draw: binds the VAO when there is one;
    // otherwise unbinds any VAO, enables exactly the attributes of
    // attribFlags, binds the vertex buffer (and the index buffer) and points
    // the layout's attributes into it.
    void bind(uint32_t attribFlags) const
    {
        if (_vao) {
            GL::bindVAO(_vao);
            return;
        }
        GL::enableVertexAttribs(attribFlags);
        glBindBuffer(GL_ARRAY_BUFFER, _vbo);
        GL::vertexAttribPointers(*_layout, nullptr);
        if (_ibo)
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
    }
    // The same, enabling the layout's own attributes.
    void bind() const { bind(_layout->flags); }
    // After drawing: no array buffer, and no VAO (or, without one, no
    // element buffer) bound.
    void unbind() const
    {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        if (_vao)
            GL::bindVAO(0);
        else if (_ibo)
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    // Deletes the GL objects (nothing when there are none).
    void release();
    // Drops the GL names without deleting them: they died with a lost
    // context. create() then makes working objects again.
    void forget();

    bool isCreated() const { return _vbo != 0; }
    GLuint getVertexBuffer() const { return _vbo; }
    GLuint getIndexBuffer() const { return _ibo; }
    // 0 when the stream binds its buffers itself.
    GLuint getVAO() const { return _vao; }
    // Bytes of the vertex storage.
    size_t getVertexBytes() const { return _vertexBytes; }

private:
    const VertexLayout* _layout = nullptr;
    GLuint _vao = 0;
    GLuint _vbo = 0;
    GLuint _ibo = 0;
    GLenum _usage = GL_STREAM_DRAW;
    size_t _vertexBytes = 0;
};

} // namespace cc
