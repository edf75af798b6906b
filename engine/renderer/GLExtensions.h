#pragma once
// OpenGL ES 2.0 extension entry points (vertex array objects, buffer
// mapping). They are looked up with eglGetProcAddress and used only when the
// current context lists the extension AND the entry point was found; every
// wrapper is a safe no-op otherwise, so callers may call them blindly after
// checking the supports* query when they need a real effect.
//
// Loading needs a current GL context. It happens lazily on the first query
// and can be repeated with reload() after a new context was made current
// (the entry points and extension list belong to the context's driver).

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <string>

namespace cc {

class GLExtensions {
public:
    // Reads the current context's extension string and resolves the entry
    // points. Returns false when no context answered (nothing is available
    // then, and the next query tries again).
    static bool load();
    // Forgets everything loaded; the next query loads again.
    static void reset();
    // reset() then load().
    static bool reload();
    // True once load() succeeded for the current context.
    static bool isLoaded();

    // True when the context's extension list contains the whole name.
    static bool hasExtension(const std::string& name);

    // GL_OES_vertex_array_object: the three entry points below are present.
    static bool supportsVertexArrayObject();
    // GL_OES_mapbuffer: glMapBufferOES / glUnmapBufferOES are present.
    static bool supportsMapBuffer();

    // Vertex array objects. Without support, gen fills the names with 0 and
    // bind/delete do nothing.
    static void genVertexArrays(GLsizei n, GLuint* arrays);
    static void bindVertexArray(GLuint array);
    static void deleteVertexArrays(GLsizei n, const GLuint* arrays);

    // Buffer mapping (access GL_WRITE_ONLY_OES). Without support, map
    // returns null and unmap returns GL_FALSE.
    static void* mapBuffer(GLenum target, GLenum access);
    static GLboolean unmapBuffer(GLenum target);

    // For tests: pretend the vertex-array-object extension is missing (true)
    // or use what the context has (false).
    static void setVertexArrayObjectDisabledForTesting(bool disabled);
};

} // namespace cc
