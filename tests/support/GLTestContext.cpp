/*
 * Sets up a windowless EGL display with an ES 2.0 context over a pbuffer, makes it current on the
 * calling thread, and reads pixels back through GL. The constructor works in stages and returns
 * early on failure; only its last step sets _ok, so callers check ok() before drawing. Reads act
 * on whatever context is current, so they belong on that same thread.
 */
#include "support/GLTestContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstdio>

namespace corvid::test {

GLTestContext::GLTestContext(int width, int height)
    : _width(width)
    , _height(height)
{
    // An extension entry point has to be looked up at run time; when it is absent or yields no
    // display, eglGetDisplay is tried instead.
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay dpy = EGL_NO_DISPLAY;
    if (getPlatformDisplay)
        dpy = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (dpy == EGL_NO_DISPLAY)
        dpy = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, nullptr, nullptr)) {
        fprintf(stderr, "GLTestContext: no EGL display\n");
        return;
    }
    // Stored before the later stages, so the destructor still releases the current context if one
    // of them fails.
    _display = dpy;
    const EGLint attrs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_DEPTH_SIZE, 24,
        EGL_STENCIL_SIZE, 8, EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    if (!eglChooseConfig(dpy, attrs, &config, 1, &count) || count < 1) {
        fprintf(stderr, "GLTestContext: no matching EGL config\n");
        return;
    }
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint pbuffer[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(dpy, config, pbuffer);
    const EGLint contextAttrs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(dpy, config, EGL_NO_CONTEXT, contextAttrs);
    if (surface == EGL_NO_SURFACE || context == EGL_NO_CONTEXT || !eglMakeCurrent(dpy, surface, surface, context)) {
        fprintf(stderr, "GLTestContext: cannot make a context current (0x%x)\n", eglGetError());
        return;
    }
    _surface = surface;
    _context = context;
    glViewport(0, 0, width, height);
    _ok = true;
}

GLTestContext::~GLTestContext()
{
    if (!_display)
        return;
    EGLDisplay dpy = static_cast<EGLDisplay>(_display);
    // Unbound first, because EGL puts off destroying a context or surface while it is current.
    eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (_context)
        eglDestroyContext(dpy, static_cast<EGLContext>(_context));
    if (_surface)
        eglDestroySurface(dpy, static_cast<EGLSurface>(_surface));
}

std::vector<uint8_t> GLTestContext::readPixels() const
{
    std::vector<uint8_t> pixels(size_t(_width) * size_t(_height) * 4);
    // The buffer has no row padding. Under an alignment of 8, a width of 3 would place its 12-byte
    // rows 16 bytes apart and overrun it.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

uint32_t GLTestContext::pixel(int x, int y) const
{
    // If GL rejects the read, these zeros stay and the result is 0.
    uint8_t p[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return rgba(p[0], p[1], p[2], p[3]);
}

} // namespace corvid::test
