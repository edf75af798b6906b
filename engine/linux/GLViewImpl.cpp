/*
 * Builds views around a HostView and forwards the view's work to it. The rect-based factories fill
 * a HostView::Config in initWithRect and then share initWithEAGLView with the factory that takes
 * an existing host view; all of them end in finishCreate. The two objects point at each other:
 * this side holds a retain, and the destructor clears the back pointer. The chosen formats are
 * shared by all views and read when a rect-based view is initialised.
 */
#include "linux/GLViewImpl.h"

#include "linux/DirectorCaller.h"
#include "linux/HostView.h"

#include <new>

namespace cc {

namespace {
// Formats of the views created from now on.
unsigned int s_pixelFormat = HostView::FORMAT_RGB565;
unsigned int s_depthFormat = HostView::FORMAT_DEPTH24;

// Travels in the same int as the HostView::Backend values, so it must differ from all of them.
constexpr int kDefaultBackend = -1;

// The create/init convention: autoreleased on success, deleted on failure.
GLViewImpl* finishCreate(GLViewImpl* view, bool initialised)
{
    if (view && initialised) {
        view->autorelease();
        return view;
    }
    // Also reached with a null view after a failed allocation, where delete does nothing.
    delete view;
    return nullptr;
}
} // namespace

GLViewImpl* GLViewImpl::createWithEAGLView(HostView* hostView)
{
    GLViewImpl* view = new (std::nothrow) GLViewImpl();
    return finishCreate(view, view && view->initWithEAGLView(hostView));
}

GLViewImpl* GLViewImpl::createWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor)
{
    (void)frameZoomFactor;
    GLViewImpl* view = new (std::nothrow) GLViewImpl();
    return finishCreate(view, view && view->initWithRect(viewName, rect, kDefaultBackend, 1.0f));
}

GLViewImpl* GLViewImpl::create(const std::string& viewName)
{
    return createWithRect(viewName, HostView::getMainScreenBounds());
}

GLViewImpl* GLViewImpl::createWithFullScreen(const std::string& viewName)
{
    return createWithRect(viewName, HostView::getMainScreenBounds());
}

GLViewImpl* GLViewImpl::createHeadless(const std::string& viewName, const Rect& rect, float contentScaleFactor)
{
    GLViewImpl* view = new (std::nothrow) GLViewImpl();
    return finishCreate(view, view && view->initWithRect(viewName, rect, int(HostView::Backend::HEADLESS), contentScaleFactor));
}

GLViewImpl* GLViewImpl::createWindowed(const std::string& viewName, const Rect& rect)
{
    GLViewImpl* view = new (std::nothrow) GLViewImpl();
    return finishCreate(view, view && view->initWithRect(viewName, rect, int(HostView::Backend::WINDOW), 1.0f));
}

void GLViewImpl::convertAttrs()
{
    // Colour and depth are decided separately: 8/8/8/8 colour with 24 bits of depth and no stencil
    // selects RGBA8 and leaves the depth format alone.
    GLContextAttrs attrs = getGLContextAttrs();
    if (attrs.redBits == 8 && attrs.greenBits == 8 && attrs.blueBits == 8 && attrs.alphaBits == 8)
        s_pixelFormat = HostView::FORMAT_RGBA8;
    if (attrs.depthBits == 24 && attrs.stencilBits == 8)
        s_depthFormat = HostView::FORMAT_DEPTH24_STENCIL8;
}

unsigned int GLViewImpl::getPixelFormat()
{
    return s_pixelFormat;
}

unsigned int GLViewImpl::getDepthFormat()
{
    return s_depthFormat;
}

bool GLViewImpl::initWithEAGLView(HostView* hostView)
{
    // A failed HostView::create in initWithRect arrives here as null too, so this one check covers
    // both ways in.
    if (!hostView)
        return false;
    _hostView = hostView;
    _hostView->retain();
    _hostView->setGLView(this);
    setFrameSize(float(_hostView->getWidth()), float(_hostView->getHeight()));
    return true;
}

bool GLViewImpl::initWithRect(const std::string& title, const Rect& rect, int backend, float contentScaleFactor)
{
    // Has to run before the formats are copied into the config, or attributes stored since the
    // last view would not reach this one.
    convertAttrs();
    HostView::Config config;
    config.frame = rect;
    // The default marker is resolved before the cast, as it is no Backend value.
    config.backend = backend == kDefaultBackend ? HostView::getDefaultBackend() : HostView::Backend(backend);
    config.pixelFormat = s_pixelFormat;
    config.depthFormat = s_depthFormat;
    config.preserveBackbuffer = false;
    config.sharegroup = nullptr;
    config.multiSampling = false;
    config.numberOfSamples = 0;
    config.contentScaleFactor = contentScaleFactor;
    if (!title.empty())
        config.title = title;
    return initWithEAGLView(HostView::create(config));
}

GLViewImpl::~GLViewImpl()
{
    if (_hostView) {
        // The host view may have been given to another GL view since, whose link must stay. If it
        // still points here it has to be cleared, because other owners can keep the host view
        // alive after this object is gone.
        if (_hostView->getGLView() == this)
            _hostView->setGLView(nullptr);
        _hostView->release();
        _hostView = nullptr;
    }
}

void GLViewImpl::end()
{
    DirectorCaller::destroy();
    if (_hostView)
        _hostView->removeFromSuperview();
    // Must stay the last step: it may delete this view, after which no member can be touched.
    release();
}

bool GLViewImpl::isOpenGLReady()
{
    return _hostView != nullptr;
}

void GLViewImpl::swapBuffers()
{
    if (_hostView)
        _hostView->swapBuffers();
}

void GLViewImpl::setIMEKeyboardState(bool open)
{
    if (!_hostView)
        return;
    if (open)
        _hostView->becomeFirstResponder();
    else
        _hostView->resignFirstResponder();
}

bool GLViewImpl::windowShouldClose()
{
    return _hostView && _hostView->shouldClose();
}

void GLViewImpl::pollEvents()
{
    if (_hostView)
        _hostView->pollEvents();
}

bool GLViewImpl::setContentScaleFactor(float contentScaleFactor)
{
    _scaleX = _scaleY = contentScaleFactor;
    if (_hostView)
        _hostView->setNeedsLayout();
    return true;
}

float GLViewImpl::getContentScaleFactor() const
{
    // Reads the host view's own factor, not the scales written by setContentScaleFactor.
    return _hostView ? _hostView->getContentScaleFactor() : 1.0f;
}

bool GLViewImpl::isRetinaDisplay() const
{
    // Only a factor of exactly 2 counts; 1.5 or 3 gives false.
    return getContentScaleFactor() == 2.0f;
}

void* GLViewImpl::getEAGLView() const
{
    return _hostView;
}

} // namespace cc
