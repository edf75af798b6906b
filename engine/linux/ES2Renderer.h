#pragma once
// The OpenGL ES 2.0 context of the host view and the GL objects of its
// on-screen framebuffer.
//
// Headless, the renderer owns an EGL context without a window (surfaceless
// where Mesa offers it, else a 1 x 1 pbuffer) and builds the default
// framebuffer itself: a framebuffer object with a colour renderbuffer of the
// view's size and a depth (packed depth-stencil) renderbuffer; frames stay in
// it for reading back. With a window, it adopts the window's EGL context and
// surface (owned by the window) and the default framebuffer is the surface's
// (name 0), whose depth and stencil come from the surface. In both cases a
// multisampled framebuffer can be drawn into and resolved before presenting.
//
// EGL handles are passed as void* so that users need no EGL headers.

#include <memory>
#include <string>

namespace cc {

class ES2Renderer {
public:
    // GL formats the view hands over (GL_RGB565, GL_RGBA8_OES,
    // GL_DEPTH_COMPONENT24_OES, GL_DEPTH24_STENCIL8_OES).
    static constexpr unsigned int FORMAT_RGB565 = 0x8D62;
    static constexpr unsigned int FORMAT_RGBA8 = 0x8058;
    static constexpr unsigned int FORMAT_DEPTH24 = 0x81A6;
    static constexpr unsigned int FORMAT_DEPTH24_STENCIL8 = 0x88F0;

    // Null when no ES 2.0 context can be created and made current, or when a
    // framebuffer object cannot be made. `share` (may be null) shares its
    // GL objects with the new context.
    static std::unique_ptr<ES2Renderer> createHeadless(unsigned int depthFormat, unsigned int pixelFormat,
        const ES2Renderer* share, bool multiSampling, unsigned int requestedSamples);
    // Adopts a window's EGL display, context and surface, which stay the
    // window's. Null when the context cannot be made current.
    static std::unique_ptr<ES2Renderer> createForWindow(void* eglDisplay, void* eglContext, void* eglSurface,
        unsigned int depthFormat, unsigned int pixelFormat, bool multiSampling, unsigned int requestedSamples);

    // Deletes the GL objects with its own context current, then releases
    // the context (headless) or leaves it to the window.
    ~ES2Renderer();

    // Ends the EGL display of headless renderers (and the driver threads
    // behind it) and releases this thread's EGL state. False, doing nothing,
    // while a headless renderer lives. A later createHeadless initialises the
    // display again.
    static bool terminateHeadlessDisplay();
    // Marks the loaded Mesa drivers as never to be unloaded: ending a
    // display (headless, or a window's) unloads its driver, whose static
    // state would then look leaked to a leak checker.
    static void keepDriversLoaded();
    ES2Renderer(const ES2Renderer&) = delete;
    ES2Renderer& operator=(const ES2Renderer&) = delete;

    // Gives the colour buffer its storage: width x height pixels headless,
    // the window surface's size otherwise; re-stores the depth buffer and
    // rebuilds the multisampled colour buffer. True when the framebuffer is
    // complete afterwards.
    bool resizeFromLayer(int width, int height);

    bool makeCurrent() const;
    bool isCurrent() const;
    // Shows the default framebuffer: swaps the window surface; headless,
    // flushes (the frame stays in the framebuffer object).
    bool present() const;
    // Copies the multisampled image into the default framebuffer, leaving
    // the multisampled framebuffer bound for reading and the default one for
    // drawing. Nothing without multisampling.
    void resolveMultisample() const;
    // Tells the GL that the listed attachments of the bound framebuffer need
    // not be kept (GL_EXT_discard_framebuffer); false when the extension is
    // missing. `attachments` are GL_COLOR_ATTACHMENT0 / GL_DEPTH_ATTACHMENT;
    // on the window's framebuffer 0 they are translated to its buffer names.
    bool discardFramebuffer(unsigned int target, int count, const unsigned int* attachments) const;
    bool isDiscardSupported() const { return _discard != nullptr; }

    void* getContext() const { return _context; }
    bool hasWindowSurface() const { return _windowSurface; }
    int getBackingWidth() const { return _backingWidth; }
    int getBackingHeight() const { return _backingHeight; }
    unsigned int getDefaultFramebuffer() const { return _defaultFramebuffer; }
    unsigned int getColorRenderbuffer() const { return _colorRenderbuffer; }
    unsigned int getDepthBuffer() const { return _depthBuffer; }
    unsigned int getMsaaFramebuffer() const { return _msaaFramebuffer; }
    unsigned int getMsaaColorbuffer() const { return _msaaColorbuffer; }
    bool isMultiSampling() const { return _multiSampling; }
    unsigned int getSamplesToUse() const { return _samplesToUse; }
    unsigned int getDepthFormat() const { return _depthFormat; }
    unsigned int getPixelFormat() const { return _pixelFormat; }
    // "<ES2Renderer = ADDRESS | size = WxH>"
    std::string description() const;

private:
    ES2Renderer() = default;
    bool setupFramebuffers(unsigned int depthFormat, unsigned int pixelFormat, bool multiSampling, unsigned int requestedSamples);
    void loadExtensions();

    void* _display = nullptr;
    void* _context = nullptr;
    void* _surface = nullptr;
    bool _ownsContext = false;
    bool _windowSurface = false;
    // Off screen, the fence of the last presented frame: the next present
    // waits for it, so at most one frame is queued in the driver.
    mutable void* _frameFence = nullptr;

    int _backingWidth = 0;
    int _backingHeight = 0;
    unsigned int _defaultFramebuffer = 0;
    unsigned int _colorRenderbuffer = 0;
    unsigned int _depthBuffer = 0;
    unsigned int _msaaFramebuffer = 0;
    unsigned int _msaaColorbuffer = 0;
    bool _multiSampling = false;
    unsigned int _samplesToUse = 0;
    unsigned int _depthFormat = 0;
    unsigned int _pixelFormat = 0;

    // Entry points of optional features, null when the GL lacks them.
    using StorageMultisampleFn = void (*)(unsigned int, int, unsigned int, int, int);
    using ResolveFn = void (*)();
    using BlitFn = void (*)(int, int, int, int, int, int, int, int, unsigned int, unsigned int);
    using DiscardFn = void (*)(unsigned int, int, const unsigned int*);
    StorageMultisampleFn _storageMultisample = nullptr;
    ResolveFn _resolveApple = nullptr;
    BlitFn _blit = nullptr;
    DiscardFn _discard = nullptr;
};

} // namespace cc
