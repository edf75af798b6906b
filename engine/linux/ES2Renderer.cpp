/*
 * Creates and drives an OpenGL ES context through EGL, either headless, drawing into its own
 * framebuffer object, or on a window's existing display, context and surface. Both factories make
 * the context current and run setupFramebuffers, which loads the optional entry points, settles
 * the formats and creates the framebuffer names; resizeFromLayer must then give them storage
 * before anything is drawn. With multisampling on, a frame is drawn into a second framebuffer and
 * resolveMultisample copies it to the default one before present. Headless renderers share one EGL
 * display and are counted, so that the display can be terminated only after the last of them is
 * destroyed.
 */
#include "linux/ES2Renderer.h"

#include "base/Log.h"

#define EGL_NO_X11
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdint>
#include <cstdio>
#include <dlfcn.h>
#include <link.h>
#include <cstdlib>
#include <cstring>

namespace {

// EGL fences (EGL_KHR_fence_sync), looked up once; null when missing.
struct FenceCalls {
    PFNEGLCREATESYNCKHRPROC create = nullptr;
    PFNEGLCLIENTWAITSYNCKHRPROC wait = nullptr;
    PFNEGLDESTROYSYNCKHRPROC destroy = nullptr;

    // The lookup runs inside the initialiser of a function-local static, so it happens on the
    // first call and later calls only read the result.
    static const FenceCalls& get()
    {
        static const FenceCalls calls = [] {
            FenceCalls c;
            c.create = reinterpret_cast<PFNEGLCREATESYNCKHRPROC>(eglGetProcAddress("eglCreateSyncKHR"));
            c.wait = reinterpret_cast<PFNEGLCLIENTWAITSYNCKHRPROC>(eglGetProcAddress("eglClientWaitSyncKHR"));
            c.destroy = reinterpret_cast<PFNEGLDESTROYSYNCKHRPROC>(eglGetProcAddress("eglDestroySyncKHR"));
            return c;
        }();
        return calls;
    }
    // Fences are used only as a complete set: one that could be created but not waited for or
    // destroyed would be of no use to present.
    bool ok() const { return create && wait && destroy; }
};

} // namespace

namespace cc {

namespace {

// GL values of the multisample and discard features, by number so that
// they do not depend on the headers of one extension.
constexpr GLenum kReadFramebuffer = 0x8CA8;  // 36008
constexpr GLenum kDrawFramebuffer = 0x8CA9;  // 36009
// The Apple extension and ES 3.0 use the same number for this limit, so one query serves both
// multisample paths.
constexpr GLenum kMaxSamples = 0x8D57;       // 36183
constexpr GLenum kColorExt = 0x1800;         // buffers of framebuffer 0
constexpr GLenum kDepthExt = 0x1801;
constexpr GLenum kStencilExt = 0x1802;

// Prints a pending GL error after a set-up step.
void printGLError(const char* function, int line)
{
    // glGetError returns one recorded error and clears it, so an error reported here may come from
    // any GL call since the last check, not just the one before it.
    GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        printf("OpenGL error 0x%04X in %s %d\n", error, function, line);
        fflush(stdout);
    }
}
// A macro, so that __func__ and __LINE__ name the place of the check and not printGLError.
#define CHECK_GL_ERROR() printGLError(__func__, __LINE__)

// Looks for a whole word in the space-separated list. A plain strstr would also accept a name that
// is only the beginning of a longer one, so both neighbours of a match are checked and the search
// goes on after a partial hit. Needs a current context; without a list the answer is false.
bool hasExtension(const char* name)
{
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!extensions)
        return false;
    size_t length = strlen(name);
    for (const char* p = extensions; (p = strstr(p, name)) != nullptr; p += length) {
        bool startsWord = p == extensions || p[-1] == ' ';
        bool endsWord = p[length] == ' ' || p[length] == '\0';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

// Reads the major number from a string such as "OpenGL ES 3.2 Mesa", which gives 3. An "OpenGL
// ES-CM 1.1" string does not match the pattern and counts as older.
bool isES3OrLater()
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0;
    return version && sscanf(version, "OpenGL ES %d", &major) == 1 && major >= 3;
}

// The same whole-word search as hasExtension, on the display's list. It needs an initialised
// display but no current context.
bool eglHasExtension(EGLDisplay display, const char* name)
{
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    if (!extensions)
        return false;
    size_t length = strlen(name);
    for (const char* p = extensions; (p = strstr(p, name)) != nullptr; p += length) {
        if ((p == extensions || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0'))
            return true;
    }
    return false;
}

// The process-wide display of headless contexts: initialised on first use,
// terminated by ES2Renderer::terminateHeadlessDisplay once no headless
// renderer is left, and initialised again when one is made after that.
struct HeadlessDisplay {
    EGLDisplay display = EGL_NO_DISPLAY;
    // Set before the first attempt, so a failure is remembered too and not retried for each new
    // renderer.
    bool tried = false;
    // Counts live renderers made by createHeadless: raised there, lowered in the destructor.
    int renderers = 0;
};

HeadlessDisplay& headless()
{
    static HeadlessDisplay state;
    return state;
}

EGLDisplay headlessDisplay()
{
    HeadlessDisplay& state = headless();
    if (state.tried)
        return state.display;
    state.tried = true;
    EGLDisplay dpy = EGL_NO_DISPLAY;
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // The surfaceless platform needs no window system. Where it is missing or refused, the default
    // display is tried.
    if (getPlatformDisplay)
        dpy = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (dpy == EGL_NO_DISPLAY)
        dpy = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (dpy != EGL_NO_DISPLAY && !eglInitialize(dpy, nullptr, nullptr)) {
        log("ES2Renderer: cannot initialise the EGL display (0x%x)", eglGetError());
        // A display that failed to initialise is stored as EGL_NO_DISPLAY, so callers have a
        // single value to test.
        dpy = EGL_NO_DISPLAY;
    }
    state.display = dpy;
    return dpy;
}

} // namespace

std::unique_ptr<ES2Renderer> ES2Renderer::createHeadless(unsigned int depthFormat, unsigned int pixelFormat,
    const ES2Renderer* share, bool multiSampling, unsigned int requestedSamples)
{
    // The display comes first because each later EGL call needs it initialised. Each failure
    // returns null, and whatever was already built is released by the renderer's destructor.
    EGLDisplay dpy = headlessDisplay();
    if (dpy == EGL_NO_DISPLAY)
        return nullptr;
    // The framebuffer object carries colour, depth and stencil; the config
    // only has to make an ES 2.0 context (and the pbuffer fallback).
    const EGLint configAttrs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
        EGL_RED_SIZE, 5, EGL_GREEN_SIZE, 6, EGL_BLUE_SIZE, 5, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(dpy, configAttrs, &config, 1, &count) || count < 1) {
        log("ES2Renderer: no EGL config for an ES 2.0 context");
        return nullptr;
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API))
        return nullptr;
    const EGLint contextAttrs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    // With a share renderer, the new context sees the same textures, buffers and renderbuffers.
    // Framebuffer objects are not shared between contexts, so each renderer makes its own.
    EGLContext shareContext = share ? static_cast<EGLContext>(share->_context) : EGL_NO_CONTEXT;
    EGLContext context = eglCreateContext(dpy, config, shareContext, contextAttrs);
    if (context == EGL_NO_CONTEXT) {
        log("ES2Renderer: cannot create an ES 2.0 context (0x%x)", eglGetError());
        return nullptr;
    }

    std::unique_ptr<ES2Renderer> renderer(new ES2Renderer());
    renderer->_display = dpy;
    renderer->_context = context;
    // From here the destructor owns the clean-up. The ownership flag and the count are set
    // together, before the next step that can fail, because an early return destroys the renderer
    // and lowers the count again.
    renderer->_ownsContext = true;
    ++headless().renderers;
    // Without this extension a context cannot be made current with no surface, so a 1 x 1 pbuffer
    // stands in. Nothing is presented from it; drawing goes to the framebuffer object.
    if (!eglHasExtension(dpy, "EGL_KHR_surfaceless_context")) {
        const EGLint pbufferAttrs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        EGLSurface pbuffer = eglCreatePbufferSurface(dpy, config, pbufferAttrs);
        if (pbuffer == EGL_NO_SURFACE) {
            log("ES2Renderer: cannot create a pbuffer (0x%x)", eglGetError());
            return nullptr;
        }
        renderer->_surface = pbuffer;
    }
    // setupFramebuffers issues GL calls and queries, which act on the current context.
    if (!renderer->makeCurrent()) {
        log("ES2Renderer: cannot make the context current (0x%x)", eglGetError());
        return nullptr;
    }
    if (!renderer->setupFramebuffers(depthFormat, pixelFormat, multiSampling, requestedSamples))
        return nullptr;
    return renderer;
}

// Borrows the three handles: the count of headless renderers is not touched, and _ownsContext is
// not set, so the caller stays responsible for destroying them. They must outlive the renderer,
// whose destructor makes the context current once more.
std::unique_ptr<ES2Renderer> ES2Renderer::createForWindow(void* eglDisplay, void* eglContext, void* eglSurface,
    unsigned int depthFormat, unsigned int pixelFormat, bool multiSampling, unsigned int requestedSamples)
{
    if (!eglDisplay || !eglContext || !eglSurface)
        return nullptr;
    std::unique_ptr<ES2Renderer> renderer(new ES2Renderer());
    renderer->_display = eglDisplay;
    renderer->_context = eglContext;
    renderer->_surface = eglSurface;
    // Set before setupFramebuffers, which reads it to choose framebuffer 0 over an object of its
    // own.
    renderer->_windowSurface = true;
    if (!renderer->makeCurrent()) {
        log("ES2Renderer: cannot make the window's context current (0x%x)", eglGetError());
        return nullptr;
    }
    if (!renderer->setupFramebuffers(depthFormat, pixelFormat, multiSampling, requestedSamples))
        return nullptr;
    return renderer;
}

// Fills the function pointers that the other methods test before use. _storageMultisample doubles
// as the switch for multisampling: it is kept only if a way to resolve the samples was found with
// it, since samples that cannot be resolved could never be shown.
void ES2Renderer::loadExtensions()
{
    if (hasExtension("GL_APPLE_framebuffer_multisample")) {
        _storageMultisample = reinterpret_cast<StorageMultisampleFn>(eglGetProcAddress("glRenderbufferStorageMultisampleAPPLE"));
        _resolveApple = reinterpret_cast<ResolveFn>(eglGetProcAddress("glResolveMultisampleFramebufferAPPLE"));
        if (!_resolveApple)
            _storageMultisample = nullptr;
    }
    if (!_storageMultisample && isES3OrLater()) {
        // The same operations are core in ES 3.0, which Mesa's contexts are.
        _storageMultisample = reinterpret_cast<StorageMultisampleFn>(eglGetProcAddress("glRenderbufferStorageMultisample"));
        _blit = reinterpret_cast<BlitFn>(eglGetProcAddress("glBlitFramebuffer"));
        if (!_blit)
            _storageMultisample = nullptr;
    }
    if (hasExtension("GL_EXT_discard_framebuffer"))
        _discard = reinterpret_cast<DiscardFn>(eglGetProcAddress("glDiscardFramebufferEXT"));
}

bool ES2Renderer::setupFramebuffers(unsigned int depthFormat, unsigned int pixelFormat, bool multiSampling, unsigned int requestedSamples)
{
    loadExtensions();

    // Formats the GL cannot store fall back to ones it can.
    if (pixelFormat == FORMAT_RGBA8 && !hasExtension("GL_OES_rgb8_rgba8")) {
        log("ES2Renderer: GL_OES_rgb8_rgba8 missing, colour buffer falls back to RGBA4");
        pixelFormat = GL_RGBA4;
    }
    // The two depth checks form a chain: with neither extension present, DEPTH24_STENCIL8 first
    // becomes DEPTH24 and then DEPTH_COMPONENT16. The order matters, because the second check must
    // see the result of the first.
    if (depthFormat == FORMAT_DEPTH24_STENCIL8 && !hasExtension("GL_OES_packed_depth_stencil")) {
        log("ES2Renderer: GL_OES_packed_depth_stencil missing, no stencil buffer");
        depthFormat = FORMAT_DEPTH24;
    }
    if (depthFormat == FORMAT_DEPTH24 && !hasExtension("GL_OES_depth24"))
        depthFormat = GL_DEPTH_COMPONENT16;
    // The formats are stored after the fallbacks, so resizeFromLayer allocates what the GL
    // supports and not what was asked for.
    _depthFormat = depthFormat;
    _pixelFormat = pixelFormat;
    _multiSampling = multiSampling;

    if (!_windowSurface) {
        glGenFramebuffers(1, &_defaultFramebuffer);
        if (!_defaultFramebuffer) {
            log("Can't create default frame buffer");
            return false;
        }
        glGenRenderbuffers(1, &_colorRenderbuffer);
        if (!_colorRenderbuffer) {
            log("Can't create default render buffer");
            return false;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, _defaultFramebuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, _colorRenderbuffer);
        // The renderbuffer has no storage yet. The attachment goes by name, so the storage that
        // resizeFromLayer allocates, and reallocates on later resizes, needs no new attachment.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _colorRenderbuffer);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    if (_multiSampling) {
        if (!_storageMultisample) {
            // The sample limit is only asked of a GL that can multisample.
            log("ES2Renderer: multisampling is not supported, drawing without it");
            // Lack of support is not an error: the flag is cleared and the renderer works with a
            // single framebuffer.
            _multiSampling = false;
        } else {
            GLint maxSamplesAllowed = 0;
            glGetIntegerv(kMaxSamples, &maxSamplesAllowed);
            // The smaller of the two: with a limit of 8, a request for 4 stays 4 and a request for
            // 16 becomes 8.
            _samplesToUse = requestedSamples < unsigned(maxSamplesAllowed) ? requestedSamples : unsigned(maxSamplesAllowed);
            glGenFramebuffers(1, &_msaaFramebuffer);
            if (!_msaaFramebuffer) {
                log("Can't create default MSAA frame buffer");
                return false;
            }
            glBindFramebuffer(GL_FRAMEBUFFER, _msaaFramebuffer);
        }
    }
    CHECK_GL_ERROR();
    return true;
}

ES2Renderer::~ES2Renderer()
{
    // No context was ever attached, so there is nothing to release.
    if (!_context)
        return;
    EGLDisplay dpy = static_cast<EGLDisplay>(_display);
    // GL names belong to this context: delete them with it current, then
    // give back whatever context was current before.
    EGLContext previousContext = eglGetCurrentContext();
    EGLSurface previousDraw = eglGetCurrentSurface(EGL_DRAW);
    EGLSurface previousRead = eglGetCurrentSurface(EGL_READ);
    EGLDisplay previousDisplay = eglGetCurrentDisplay();
    bool wasCurrent = previousContext == static_cast<EGLContext>(_context);
    // Destroying a fence takes only the display, so it is done whether or not the context can be
    // made current below.
    if (_frameFence) {
        FenceCalls::get().destroy(dpy, static_cast<EGLSyncKHR>(_frameFence));
        _frameFence = nullptr;
    }
    if (makeCurrent()) {
        if (_defaultFramebuffer) {
            glDeleteFramebuffers(1, &_defaultFramebuffer);
            _defaultFramebuffer = 0;
        }
        if (_colorRenderbuffer) {
            glDeleteRenderbuffers(1, &_colorRenderbuffer);
            _colorRenderbuffer = 0;
        }
        if (_depthBuffer) {
            glDeleteRenderbuffers(1, &_depthBuffer);
            _depthBuffer = 0;
        }
        if (_msaaColorbuffer) {
            glDeleteRenderbuffers(1, &_msaaColorbuffer);
            _msaaColorbuffer = 0;
        }
        if (_msaaFramebuffer) {
            glDeleteFramebuffers(1, &_msaaFramebuffer);
            _msaaFramebuffer = 0;
        }
    }
    // Unbound before it is destroyed, because EGL postpones the destruction of a context that is
    // still current. If this renderer's context was the current one, none is current afterwards.
    eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (!wasCurrent && previousContext != EGL_NO_CONTEXT)
        eglMakeCurrent(previousDisplay, previousDraw, previousRead, previousContext);
    // A window's context and surface belong to the caller and are left alone.
    if (_ownsContext) {
        eglDestroyContext(dpy, static_cast<EGLContext>(_context));
        if (_surface)
            eglDestroySurface(dpy, static_cast<EGLSurface>(_surface));
        --headless().renderers;
    }
    // Cleared last, since makeCurrent and eglDestroyContext above still use it.
    _context = nullptr;
}

// Marks the loaded Mesa drivers (the "*_dri.so" objects) as never to be
// unloaded. Ending a display unloads its driver, whose own static state
// would then look leaked to a leak checker (its pointers gone with the
// unmapped data); kept mapped, that state stays reachable. Their threads
// still end with the display.
void ES2Renderer::keepDriversLoaded()
{
    dl_iterate_phdr(
        [](struct dl_phdr_info* info, size_t, void*) {
            const char* name = info->dlpi_name;
            const size_t length = name ? strlen(name) : 0;
            // "_dri.so" is 7 characters long, so the comparison starts 7 from the end; a longer
            // length means the name has something in front of the suffix.
            if (length > 7 && strcmp(name + length - 7, "_dri.so") == 0) {
                // RTLD_NOLOAD finds the object only if it is already mapped and loads nothing new,
                // while RTLD_NODELETE marks it as permanent. dlclose then gives back just the
                // reference taken here; the mark stays.
                if (void* handle = dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
                    dlclose(handle);
            }
            // Zero tells dl_iterate_phdr to go on to the next object.
            return 0;
        },
        nullptr);
}

// Returns false and changes nothing while a headless renderer is alive, because its context
// depends on the display.
bool ES2Renderer::terminateHeadlessDisplay()
{
    HeadlessDisplay& state = headless();
    if (state.renderers > 0)
        return false;
    if (state.display != EGL_NO_DISPLAY) {
        // Must run before eglTerminate, while the drivers are still mapped and can be found.
        keepDriversLoaded();
        // The driver's threads end with the display, before the process
        // tears itself down around them.
        eglMakeCurrent(state.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglTerminate(state.display);
    }
    eglReleaseThread();
    // Resets the "tried" flag along with the display, so the next createHeadless starts from
    // scratch, even after an earlier failure.
    state = HeadlessDisplay();
    return true;
}

bool ES2Renderer::makeCurrent() const
{
    // A headless renderer on a surfaceless display has no surface and passes EGL_NO_SURFACE for
    // both drawing and reading.
    EGLSurface surface = _surface ? static_cast<EGLSurface>(_surface) : EGL_NO_SURFACE;
    return eglMakeCurrent(static_cast<EGLDisplay>(_display), surface, surface, static_cast<EGLContext>(_context)) == EGL_TRUE;
}

bool ES2Renderer::isCurrent() const
{
    return _context && eglGetCurrentContext() == static_cast<EGLContext>(_context);
}

// Gives the buffers their storage and must run with this context current. For a window the
// arguments are ignored and the surface's own size is used; off screen they are the size to
// allocate. With multisampling the multisampled framebuffer is left bound, otherwise the default
// one. Returns true only if the bound framebuffer is complete.
bool ES2Renderer::resizeFromLayer(int width, int height)
{
    if (_windowSurface) {
        EGLint w = 0, h = 0;
        eglQuerySurface(static_cast<EGLDisplay>(_display), static_cast<EGLSurface>(_surface), EGL_WIDTH, &w);
        eglQuerySurface(static_cast<EGLDisplay>(_display), static_cast<EGLSurface>(_surface), EGL_HEIGHT, &h);
        _backingWidth = w;
        _backingHeight = h;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    } else {
        GLint maxSize = 0;
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
        // Checked before any allocation, so a refused size leaves the existing buffers and the
        // backing size untouched.
        if (width <= 0 || height <= 0 || width > maxSize || height > maxSize) {
            log("ES2Renderer: cannot make a %d x %d colour buffer (at most %d per side)", width, height, int(maxSize));
            return false;
        }
        // The storage attaches to our default framebuffer, whatever else the
        // engine left bound.
        glBindFramebuffer(GL_FRAMEBUFFER, _defaultFramebuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, _colorRenderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, _pixelFormat, width, height);
        // The size is read back from the GL, and the multisample and depth buffers below are made
        // from it, so that all attachments match.
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &_backingWidth);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &_backingHeight);
    }

    if (_multiSampling) {
        // The colour buffer is deleted and made anew at each resize, whereas the depth buffer
        // keeps its name and only gets new storage.
        if (_msaaColorbuffer) {
            glDeleteRenderbuffers(1, &_msaaColorbuffer);
            _msaaColorbuffer = 0;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, _msaaFramebuffer);
        glGenRenderbuffers(1, &_msaaColorbuffer);
        if (!_msaaColorbuffer) {
            log("Can't create MSAA color buffer");
            return false;
        }
        glBindRenderbuffer(GL_RENDERBUFFER, _msaaColorbuffer);
        // A window's colour format is the surface's; 8 bits each here.
        GLenum msaaFormat = _windowSurface ? GLenum(FORMAT_RGBA8) : GLenum(_pixelFormat);
        // The sample count must be the same for colour and depth, so both allocations use
        // _samplesToUse; a mismatch would make the framebuffer incomplete.
        _storageMultisample(GL_RENDERBUFFER, GLsizei(_samplesToUse), msaaFormat, _backingWidth, _backingHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _msaaColorbuffer);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            log("ES2Renderer: the multisampled framebuffer is not complete");
            return false;
        }
    }

    CHECK_GL_ERROR();

    // A window surface brings its own depth and stencil; only our framebuffer
    // objects need a depth buffer.
    bool needsDepthBuffer = _depthFormat != 0 && (!_windowSurface || _multiSampling);
    if (needsDepthBuffer) {
        if (!_depthBuffer) {
            glGenRenderbuffers(1, &_depthBuffer);
            if (!_depthBuffer) {
                log("Can't create depth buffer");
                return false;
            }
        }
        glBindRenderbuffer(GL_RENDERBUFFER, _depthBuffer);
        if (_multiSampling)
            _storageMultisample(GL_RENDERBUFFER, GLsizei(_samplesToUse), _depthFormat, _backingWidth, _backingHeight);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, _depthFormat, _backingWidth, _backingHeight);
        // Attaches to the framebuffer bound above: the multisampled one if there is one, else the
        // default one. The default framebuffer therefore has no depth buffer when multisampling is
        // on.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthBuffer);
        // The packed format holds both, so the same renderbuffer is attached a second time as
        // stencil.
        if (_depthFormat == FORMAT_DEPTH24_STENCIL8)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthBuffer);
        if (_colorRenderbuffer)
            glBindRenderbuffer(GL_RENDERBUFFER, _colorRenderbuffer);
    }

    CHECK_GL_ERROR();

    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}


// On a window this swaps the buffers and reports whether that worked. Off screen it always returns
// true, and it needs this context current, because the fence goes into the current context's
// command stream.
bool ES2Renderer::present() const
{
    if (_windowSurface)
        return eglSwapBuffers(static_cast<EGLDisplay>(_display), static_cast<EGLSurface>(_surface)) == EGL_TRUE;
    // Off screen nothing paces the frames, and a software driver would queue
    // frame after frame (and their memory). Keep one frame in flight: wait
    // for the previous frame's fence, then fence this one.
    // CORVID_FINISH_EACH_FRAME=1 waits for every frame instead (the
    // reference the memory benchmark compares against).
    static const bool finishEachFrame = [] {
        const char* v = std::getenv("CORVID_FINISH_EACH_FRAME");
        return v && std::strcmp(v, "1") == 0;
    }();
    EGLDisplay dpy = static_cast<EGLDisplay>(_display);
    const FenceCalls& fences = FenceCalls::get();
    // The new fence is created before the old one is waited for. Frame 1 finds no older fence and
    // returns after the flush; frame 2 adds its own fence and then waits for that of frame 1.
    EGLSyncKHR fence = fences.ok() && !finishEachFrame ? fences.create(dpy, EGL_SYNC_FENCE_KHR, nullptr) : EGL_NO_SYNC_KHR;
    // Reached when fences are missing, switched off or cannot be created; glFinish then waits for
    // everything, which also bounds the queue.
    if (fence == EGL_NO_SYNC_KHR) {
        glFinish();
        return true;
    }
    // The wait below passes no flush flag, so the commands and the new fence are sent to the
    // driver here.
    glFlush();
    if (_frameFence) {
        fences.wait(dpy, static_cast<EGLSyncKHR>(_frameFence), 0, EGL_FOREVER_KHR);
        fences.destroy(dpy, static_cast<EGLSyncKHR>(_frameFence));
    }
    _frameFence = fence;
    return true;
}

// Copies the samples into the default framebuffer, colour only. It leaves the read and draw
// bindings on two different framebuffers, so the caller must bind the one it wants before drawing
// again.
void ES2Renderer::resolveMultisample() const
{
    if (!_multiSampling)
        return;
    glBindFramebuffer(kReadFramebuffer, _msaaFramebuffer);
    glBindFramebuffer(kDrawFramebuffer, _defaultFramebuffer);
    // loadExtensions provides at least one of the two when multisampling is on. The blit uses
    // equal rectangles because ES 3.0 does not allow scaling or shifting when the source is
    // multisampled.
    if (_resolveApple)
        _resolveApple();
    else if (_blit)
        _blit(0, 0, _backingWidth, _backingHeight, 0, 0, _backingWidth, _backingHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

// Tells the GL that the contents of these buffers are no longer needed. Returns false if the
// extension is missing or the list is empty, in which case the contents simply stay.
bool ES2Renderer::discardFramebuffer(unsigned int target, int count, const unsigned int* attachments) const
{
    if (!_discard || count <= 0 || !attachments)
        return false;
    // The read target is only used with the multisampled framebuffer, never 0.
    GLint bound = 1;
    // Only this target can have framebuffer 0 bound here. For others the starting value 1 just
    // means "not zero", and the names pass through unchanged.
    if (target == GL_FRAMEBUFFER)
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    GLenum names[3];
    // Colour, depth and stencil are the three names handled, so the array holds three and further
    // entries are ignored.
    int n = count < 3 ? count : 3;
    for (int i = 0; i < n; ++i) {
        // On a window without multisampling, GL_DEPTH_ATTACHMENT is sent as kDepthExt (0x1801);
        // with a framebuffer object bound it stays as it is.
        GLenum a = attachments[i];
        if (bound == 0) {
            // Framebuffer 0 names its buffers, not attachment points.
            if (a == GL_COLOR_ATTACHMENT0)
                a = kColorExt;
            else if (a == GL_DEPTH_ATTACHMENT)
                a = kDepthExt;
            else if (a == GL_STENCIL_ATTACHMENT)
                a = kStencilExt;
        }
        names[i] = a;
    }
    _discard(target, n, names);
    return true;
}

std::string ES2Renderer::description() const
{
    char text[96];
    // The address is padded to 8 digits and may take 16. With two 11-character numbers the text is
    // at most 65 characters, so 96 is enough.
    snprintf(text, sizeof(text), "<ES2Renderer = %08llX | size = %ix%i>", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(this)),
        _backingWidth, _backingHeight);
    return text;
}

} // namespace cc
