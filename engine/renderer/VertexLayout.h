#pragma once
// Vertex layouts and drawing from them. A layout names where each generic
// attribute sits in an interleaved vertex record; the GL:: functions below
// point the attributes at vertices in client memory or in a bound buffer
// object (see VertexStream) and issue the draw calls, so that nodes drawing
// their own vertices (shapes, streaks, progress bars, debug views, UI
// layouts, vector paths) need no GL of their own. They are thin and inline:
// the same GL calls the nodes made themselves.
//
// Main (GL) thread only.

#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/VertexTypes.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>

namespace cc {

// The attributes of one vertex record (up to four) and its size in bytes.
// flags holds the GL::VERTEX_ATTRIB_FLAG_* bits of the attributes, for
// GL::enableVertexAttribs.
struct VertexLayout {
    static constexpr int MAX_ATTRIBS = 4;

    // One generic attribute: its location, component count and type,
    // whether integers are normalised to 0..1, and its byte offset in the
    // record.
    struct Attrib {
        GLuint index;
        GLint size;
        GLenum type;
        GLboolean normalized;
        size_t offset;
    };

    GLsizei stride;
    uint32_t flags;
    int count;
    Attrib attribs[MAX_ATTRIBS];

    // V2F_C4B_T2F: 2-D position, byte colour, texture coordinate.
    static const VertexLayout& posColorTex2D();
    // V3F_C4B_T2F: 3-D position, byte colour, texture coordinate.
    static const VertexLayout& posColorTex3D();
};

inline const VertexLayout& VertexLayout::posColorTex2D()
{
    static constexpr VertexLayout layout{
        GLsizei(sizeof(V2F_C4B_T2F)),
        GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX,
        3,
        {{GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, offsetof(V2F_C4B_T2F, vertices)},
         {GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(V2F_C4B_T2F, colors)},
         {GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, offsetof(V2F_C4B_T2F, texCoords)},
         {}}};
    return layout;
}

inline const VertexLayout& VertexLayout::posColorTex3D()
{
    static constexpr VertexLayout layout{
        GLsizei(sizeof(V3F_C4B_T2F)),
        GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX,
        3,
        {{GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, offsetof(V3F_C4B_T2F, vertices)},
         {GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(V3F_C4B_T2F, colors)},
         {GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, offsetof(V3F_C4B_T2F, texCoords)},
         {}}};
    return layout;
}

namespace GL {

// Prepares drawing from client memory: no vertex array object and no array
// buffer bound (so attribute pointers address memory), and exactly the
// generic attributes of attribFlags enabled.
inline void bindClientVertices(uint32_t attribFlags)
{
    enableVertexAttribs(attribFlags); // unbinds any VAO first
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Points one generic attribute at pointer: client memory, or a byte offset
// into the array buffer bound now. A stride of 0 means tightly packed.
inline void vertexAttribPointer(GLuint index, GLint size, GLenum type, bool normalized, GLsizei stride,
                                const void* pointer)
{
    glVertexAttribPointer(index, size, type, normalized ? GL_TRUE : GL_FALSE, stride, pointer);
}

// Points every attribute of layout at the records starting at base (client
// memory, or null for the start of the bound array buffer).
inline void vertexAttribPointers(const VertexLayout& layout, const void* base)
{
    // Integer arithmetic: base is null for buffer offsets.
    const uintptr_t start = reinterpret_cast<uintptr_t>(base);
    for (int i = 0; i < layout.count; ++i) {
        const VertexLayout::Attrib& a = layout.attribs[i];
        glVertexAttribPointer(a.index, a.size, a.type, a.normalized, layout.stride,
                              reinterpret_cast<const void*>(start + a.offset));
    }
}

// count vertices from first, joined as mode (GL_TRIANGLES, GL_LINES, ...).
inline void drawArrays(GLenum mode, GLint first, GLsizei count)
{
    glDrawArrays(mode, first, count);
}

// count indices of type (GL_UNSIGNED_BYTE or GL_UNSIGNED_SHORT) read from
// client memory: unbinds the element array buffer first.
inline void drawClientElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDrawElements(mode, count, type, indices);
}

// count indices of type from byte offset in the element buffer bound now
// (by a vertex array object or VertexStream::bind).
inline void drawElements(GLenum mode, GLsizei count, GLenum type, size_t offset)
{
    glDrawElements(mode, count, type, reinterpret_cast<const void*>(offset));
}

// Width of the lines drawn from now on, in pixels. Code that widens lines
// puts back 1, GL's default, after its draw.
inline void lineWidth(float width)
{
    glLineWidth(width);
}

} // namespace GL
} // namespace cc
