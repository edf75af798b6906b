/*
 * Owns a vertex buffer, an optional index buffer and, where supported, a vertex array object that
 * remembers the attribute setup. create() fills them and leaves them unbound; upload() replaces
 * the whole vertex storage, while update() rewrites part of it.
 */
#include "renderer/VertexStream.h"

#include "base/Configuration.h"
#include "renderer/GLExtensions.h"

namespace cc {

bool VertexStream::create(const VertexLayout& layout, const void* vertices, size_t vertexBytes, GLenum usage,
                          const void* indices, size_t indexBytes)
{
    release();
    // Only the address is kept, so the layout must outlive its use by this stream.
    _layout = &layout;
    _usage = usage;
    const bool useVAO =
        Configuration::getInstance()->supportsShareableVAO() && GLExtensions::supportsVertexArrayObject();
    if (useVAO) {
        GL::bindVAO(0);
        GLExtensions::genVertexArrays(1, &_vao);
        GL::bindVAO(_vao);
    }
    glGenBuffers(1, &_vbo);
    if (indexBytes)
        glGenBuffers(1, &_ibo);
    if (!_vbo || (indexBytes && !_ibo)) {
        release(); // unbinds the VAO too
        return false;
    }
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertexBytes), vertices, usage);
    _vertexBytes = vertexBytes;
    if (_vao) {
        // Recorded in the VAO, not in the state cache's attribute set.
        for (int i = 0; i < layout.count; ++i)
            glEnableVertexAttribArray(layout.attribs[i].index);
        GL::vertexAttribPointers(layout, nullptr);
    }
    // The VAO, if there is one, is still bound here and so records this element binding.
    if (_ibo) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexBytes), indices, GL_STATIC_DRAW);
    }
    // The element binding belongs to the VAO: unbind the VAO first.
    if (_vao)
        GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (_ibo)
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return true;
}

void VertexStream::upload(const void* data, size_t bytes)
{
    // Reallocates with the usage given to create(), so the size may change. The buffer stays bound
    // on return, unlike after update().
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), data, _usage);
    _vertexBytes = bytes;
}

void VertexStream::update(size_t offset, const void* data, size_t bytes)
{
    // The range must lie within the current storage; GL rejects a write past its end and changes
    // nothing.
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBufferSubData(GL_ARRAY_BUFFER, GLintptr(offset), GLsizeiptr(bytes), data);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void VertexStream::release()
{
    // One of the names may be 0, which glDeleteBuffers ignores.
    const GLuint buffers[2] = {_vbo, _ibo};
    if (_vbo || _ibo)
        glDeleteBuffers(2, buffers);
    if (_vao) {
        GL::bindVAO(0);
        GLExtensions::deleteVertexArrays(1, &_vao);
    }
    forget();
}

// Clears the names without any GL call, so objects that still exist are not freed; release()
// deletes them first.
void VertexStream::forget()
{
    _vao = _vbo = _ibo = 0;
    _vertexBytes = 0;
}

} // namespace cc
