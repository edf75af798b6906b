/*
 * Finds the optional GL entry points of the current context and wraps them. load() fills the one
 * global record s_ext; the queries fill it on demand through ensureLoaded(), and each wrapper asks
 * its supports query first, so a null entry point is not called. The record has no lock and
 * describes one context at a time.
 */
#include "renderer/GLExtensions.h"

#include <EGL/egl.h>

#include <cstring>

namespace cc {

namespace {

struct Loaded {
    bool loaded = false;
    std::string extensions;
    PFNGLGENVERTEXARRAYSOESPROC genVertexArrays = nullptr;
    PFNGLBINDVERTEXARRAYOESPROC bindVertexArray = nullptr;
    PFNGLDELETEVERTEXARRAYSOESPROC deleteVertexArrays = nullptr;
    PFNGLMAPBUFFEROESPROC mapBuffer = nullptr;
    PFNGLUNMAPBUFFEROESPROC unmapBuffer = nullptr;
    bool hasVAO = false;
    bool hasMapBuffer = false;
};

Loaded s_ext;
// Kept outside Loaded, so the switch survives reset() and reload().
bool s_vaoDisabledForTesting = false;

template <class Fn>
Fn lookUp(const char* name)
{
    return reinterpret_cast<Fn>(eglGetProcAddress(name));
}

// Whole-word search in the space-separated extension list, so that a name
// that is the prefix of another does not match it.
bool listHas(const std::string& list, const std::string& name)
{
    // An empty name would match without moving pos forward, and the loop below could run forever.
    if (name.empty())
        return false;
    size_t pos = 0;
    while ((pos = list.find(name, pos)) != std::string::npos) {
        // Looking for GL_EXT_a in "GL_EXT_ab GL_EXT_a", the hit at 0 ends before a 'b' and is
        // refused; the one at 10 ends the list and counts.
        bool startOk = pos == 0 || list[pos - 1] == ' ';
        size_t end = pos + name.size();
        bool endOk = end == list.size() || list[end] == ' ';
        if (startOk && endOk)
            return true;
        pos = end;
    }
    return false;
}

void ensureLoaded()
{
    if (!s_ext.loaded)
        GLExtensions::load();
}

} // namespace

bool GLExtensions::load()
{
    // Cleared first, so a failed load leaves no entry points of an earlier context behind.
    s_ext = Loaded();
    // Without a current context glGetString gives null; stay unloaded so a
    // later query tries again.
    if (eglGetCurrentContext() == EGL_NO_CONTEXT)
        return false;
    const GLubyte* text = glGetString(GL_EXTENSIONS);
    if (!text)
        return false;
    s_ext.extensions = reinterpret_cast<const char*>(text);
    s_ext.loaded = true;

    // eglGetProcAddress may hand out a dispatch stub for any name, so an
    // entry point counts only when the context also lists its extension.
    if (listHas(s_ext.extensions, "GL_OES_vertex_array_object")) {
        s_ext.genVertexArrays = lookUp<PFNGLGENVERTEXARRAYSOESPROC>("glGenVertexArraysOES");
        s_ext.bindVertexArray = lookUp<PFNGLBINDVERTEXARRAYOESPROC>("glBindVertexArrayOES");
        s_ext.deleteVertexArrays = lookUp<PFNGLDELETEVERTEXARRAYSOESPROC>("glDeleteVertexArraysOES");
        // All or nothing: the wrappers test this one flag and then call their pointer unchecked.
        s_ext.hasVAO = s_ext.genVertexArrays && s_ext.bindVertexArray && s_ext.deleteVertexArrays;
    }
    if (listHas(s_ext.extensions, "GL_OES_mapbuffer")) {
        s_ext.mapBuffer = lookUp<PFNGLMAPBUFFEROESPROC>("glMapBufferOES");
        s_ext.unmapBuffer = lookUp<PFNGLUNMAPBUFFEROESPROC>("glUnmapBufferOES");
        s_ext.hasMapBuffer = s_ext.mapBuffer && s_ext.unmapBuffer;
    }
    return true;
}

void GLExtensions::reset()
{
    s_ext = Loaded();
}

bool GLExtensions::reload()
{
    reset();
    return load();
}

bool GLExtensions::isLoaded()
{
    return s_ext.loaded;
}

bool GLExtensions::hasExtension(const std::string& name)
{
    ensureLoaded();
    return listHas(s_ext.extensions, name);
}

bool GLExtensions::supportsVertexArrayObject()
{
    ensureLoaded();
    return s_ext.hasVAO && !s_vaoDisabledForTesting;
}

bool GLExtensions::supportsMapBuffer()
{
    ensureLoaded();
    return s_ext.hasMapBuffer;
}

void GLExtensions::genVertexArrays(GLsizei n, GLuint* arrays)
{
    // Refused before the cast to size_t below, which would turn a negative count into a huge
    // length.
    if (!arrays || n <= 0)
        return;
    if (supportsVertexArrayObject())
        s_ext.genVertexArrays(n, arrays);
    else
        std::memset(arrays, 0, sizeof(GLuint) * static_cast<size_t>(n));
}

void GLExtensions::bindVertexArray(GLuint array)
{
    if (supportsVertexArrayObject())
        s_ext.bindVertexArray(array);
}

void GLExtensions::deleteVertexArrays(GLsizei n, const GLuint* arrays)
{
    if (arrays && n > 0 && supportsVertexArrayObject())
        s_ext.deleteVertexArrays(n, arrays);
}

void* GLExtensions::mapBuffer(GLenum target, GLenum access)
{
    return supportsMapBuffer() ? s_ext.mapBuffer(target, access) : nullptr;
}

GLboolean GLExtensions::unmapBuffer(GLenum target)
{
    return supportsMapBuffer() ? s_ext.unmapBuffer(target) : GL_FALSE;
}

// The switch also silences bind and delete, so vertex arrays generated before it was set are not
// freed while it is on.
void GLExtensions::setVertexArrayObjectDisabledForTesting(bool disabled)
{
    s_vaoDisabledForTesting = disabled;
}

} // namespace cc
