/*
 * Gives the engine its drawing surface and its input, either in a GLFW window or headless.
 * Creation builds the window first where one is wanted, then the renderer on its context, then a
 * first layout that sets the surface size in pixels. Mouse events become touches, which are scaled
 * from points to pixels for the GL view, while typed text and keyboard frames go to the IME
 * dispatcher. Focus and minimising become life cycle events. A renderer must be gone before its
 * window is destroyed, and the keyboard state here also decides when a touch ends a text field's
 * editing.
 */
#include "linux/HostView.h"

#include "director/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventKeyboard.h"
#include "base/IMEDelegate.h"
#include "base/IMEDispatcher.h"
#include "base/Log.h"
#include "platform/Application.h"
#include "platform/GLView.h"
#include "linux/DirectorCaller.h"
#include "linux/ES2Renderer.h"

#define EGL_NO_X11
#include <EGL/egl.h>
#include <GLES2/gl2.h>

#ifdef CORVID_HAVE_GLFW
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_EGL
#include <GLFW/glfw3native.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace cc {

namespace {

enum TouchPhase {
    PHASE_BEGAN,
    PHASE_MOVED,
    PHASE_ENDED,
    PHASE_CANCELLED,
};

// While this is false, getDefaultBackend picks for itself: a window when the build has GLFW and a
// display is announced, headless otherwise.
bool s_hasDefaultBackend = false;
HostView::Backend s_defaultBackend = HostView::Backend::HEADLESS;
Size s_headlessScreen(960, 640);

// The platform's small system font size, in points: the caret sits that far
// above the keyboard.
constexpr float kSmallSystemFontSize = 12.0f;

void printGLError(const char* function, int line)
{
    // Reading the error also clears it, so a later check does not report the same one again.
    GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        printf("OpenGL error 0x%04X in %s %d\n", error, function, line);
        fflush(stdout);
    }
}

// Appends the UTF-8 form of a Unicode scalar value; false for surrogates and
// values past U+10FFFF.
bool appendUtf8(std::string& out, uint32_t cp)
{
    // Surrogates must be turned away first: they lie below 0x10000 and would otherwise be encoded
    // as three bytes.
    if (cp >= 0xD800 && cp <= 0xDFFF)
        return false;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // U+20AC takes this branch: 0x20AC >> 12 is 2, giving E2, the middle six bits give 82 and
        // the low six give AC.
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp <= 0x10FFFF) {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        return false;
    }
    return true;
}

// Used until setLifecycleHandler installs another handler. Losing and gaining activity pauses and
// resumes the director; the background events go to the application, if there is one.
void defaultLifecycle(HostView::LifecycleEvent event)
{
    switch (event) {
    case HostView::LifecycleEvent::WILL_RESIGN_ACTIVE:
        Director::getInstance()->pause();
        break;
    case HostView::LifecycleEvent::DID_BECOME_ACTIVE:
        Director::getInstance()->resume();
        break;
    case HostView::LifecycleEvent::DID_ENTER_BACKGROUND:
        if (Application* app = Application::getInstance())
            app->applicationDidEnterBackground();
        break;
    case HostView::LifecycleEvent::WILL_ENTER_FOREGROUND:
        if (Application* app = Application::getInstance())
            app->applicationWillEnterForeground();
        break;
    }
}

bool displayPresent()
{
    const char* x11 = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    return (x11 && *x11) || (wayland && *wayland);
}

} // namespace

// ---- GLFW windows ----

#ifdef CORVID_HAVE_GLFW
struct HostViewGlfw {
    // Number of holders of GLFW: a window holds one use from createWindow to destroyWindow, a
    // screen query one while it runs. Each successful acquire needs one release.
    static int users;

    static void onError(int code, const char* description)
    {
        log("GLFW error 0x%x: %s", code, description ? description : "");
    }

    // GLFW lives while some window (or a screen query) needs it.
    static bool acquire()
    {
        // The callback is set before glfwInit so that errors of the start itself are logged. A
        // failed start leaves the count at 0, and the next acquire tries again.
        if (users == 0) {
            glfwSetErrorCallback(onError);
            if (!glfwInit())
                return false;
        }
        ++users;
        return true;
    }
    static void release()
    {
        if (users > 0 && --users == 0) {
            // Ending GLFW ends its EGL display, which unloads Mesa's driver.
            ES2Renderer::keepDriversLoaded();
            glfwTerminate();
        }
    }

    static HostView* viewOf(GLFWwindow* window)
    {
        return static_cast<HostView*>(glfwGetWindowUserPointer(window));
    }

    static void onMouseButton(GLFWwindow* window, int button, int action, int mods)
    {
        (void)mods;
        HostView* view = viewOf(window);
        if (!view || button != GLFW_MOUSE_BUTTON_LEFT)
            return;
        // The position of the last motion event before this press: asking
        // the server now would give where the pointer is after later events.
        if (!view->_mouseKnown) {
            double x = 0, y = 0;
            glfwGetCursorPos(window, &x, &y);
            view->_mouseX = float(x);
            view->_mouseY = float(y);
            view->_mouseKnown = true;
        }
        HostView::PlatformTouch touch = {HostView::MOUSE_TOUCH_ID, view->_mouseX, view->_mouseY};
        // The flag pairs presses with releases. When windowFocusChanged has already cancelled the
        // press, the flag is false and the late release sends nothing.
        if (action == GLFW_PRESS && !view->_mouseDown) {
            view->_mouseDown = true;
            view->touchesBegan(&touch, 1);
        } else if (action == GLFW_RELEASE && view->_mouseDown) {
            view->_mouseDown = false;
            view->touchesEnded(&touch, 1);
        }
    }

    static void onCursorPos(GLFWwindow* window, double x, double y)
    {
        HostView* view = viewOf(window);
        if (!view)
            return;
        view->_mouseX = float(x);
        view->_mouseY = float(y);
        view->_mouseKnown = true;
        // Motion without a button held is not a touch; it just records the position for the next
        // press.
        if (!view->_mouseDown)
            return;
        HostView::PlatformTouch touch = {HostView::MOUSE_TOUCH_ID, float(x), float(y)};
        view->touchesMoved(&touch, 1);
    }

    static void onChar(GLFWwindow* window, unsigned int codepoint)
    {
        if (HostView* view = viewOf(window))
            view->typeCharacter(codepoint);
    }

    static void onKey(GLFWwindow* window, int key, int scancode, int action, int mods)
    {
        (void)scancode;
        (void)mods;
        HostView* view = viewOf(window);
        if (!view)
            return;
        if (key == GLFW_KEY_LEFT || key == GLFW_KEY_RIGHT || key == GLFW_KEY_UP || key == GLFW_KEY_DOWN) {
            // A held arrow repeats nothing: the D-pad gives one press and
            // one release.
            if (action == GLFW_REPEAT)
                return;
            const HostView::DPad direction = key == GLFW_KEY_LEFT    ? HostView::DPad::LEFT
                                             : key == GLFW_KEY_RIGHT ? HostView::DPad::RIGHT
                                             : key == GLFW_KEY_UP    ? HostView::DPad::UP
                                                                     : HostView::DPad::DOWN;
            HostView::pressDPad(direction, action == GLFW_PRESS);
            return;
        }
        // Presses and repeats both pass, so a held backspace goes on deleting.
        if (action == GLFW_RELEASE)
            return;
        if (key == GLFW_KEY_BACKSPACE)
            view->pressKey(HostView::Key::BACKSPACE);
        else if (key == GLFW_KEY_ENTER || key == GLFW_KEY_KP_ENTER)
            view->pressKey(HostView::Key::ENTER);
    }

    static void onFocus(GLFWwindow* window, int focused)
    {
        if (HostView* view = viewOf(window))
            view->windowFocusChanged(focused == GLFW_TRUE);
    }

    static void onIconify(GLFWwindow* window, int iconified)
    {
        if (HostView* view = viewOf(window))
            view->windowIconified(iconified == GLFW_TRUE);
    }

    static void onClose(GLFWwindow* window)
    {
        if (HostView* view = viewOf(window))
            view->requestClose();
    }

    static void onFramebufferSize(GLFWwindow* window, int width, int height)
    {
        HostView* view = viewOf(window);
        if (!view)
            return;
        // The scale is framebuffer pixels per window unit: 1920 pixels across a window 960 wide
        // give 2. A window size of zero keeps the old frame and scale, which also avoids dividing
        // by zero. The buffers themselves are resized at the next layoutIfNeeded.
        int windowWidth = 0, windowHeight = 0;
        glfwGetWindowSize(window, &windowWidth, &windowHeight);
        if (windowWidth > 0 && windowHeight > 0) {
            view->_frame.size = Size(float(windowWidth), float(windowHeight));
            view->_contentScaleFactor = float(width) / float(windowWidth);
        }
        view->setNeedsLayout();
        if (Application* app = Application::getInstance())
            app->onScreenSizeChanged(width, height);
    }
};
int HostViewGlfw::users = 0;
#endif

// ---- creation ----

HostView* HostView::create(const Config& config)
{
    // A view that fails to initialise is deleted at once and never enters the autorelease pool. A
    // successful one is autoreleased, so a caller that keeps it must retain it.
    HostView* view = new (std::nothrow) HostView();
    if (view && view->init(config)) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

HostView* HostView::viewWithFrame(const Rect& frame)
{
    Config config;
    config.frame = frame;
    config.backend = getDefaultBackend();
    return create(config);
}

HostView::Backend HostView::getDefaultBackend()
{
    if (s_hasDefaultBackend)
        return s_defaultBackend;
#ifdef CORVID_HAVE_GLFW
    if (displayPresent())
        return Backend::WINDOW;
#endif
    return Backend::HEADLESS;
}

void HostView::setDefaultBackend(Backend backend)
{
    s_hasDefaultBackend = true;
    s_defaultBackend = backend;
}

void HostView::clearDefaultBackend()
{
    s_hasDefaultBackend = false;
}

Rect HostView::getMainScreenBounds()
{
#ifdef CORVID_HAVE_GLFW
    // The headless size is the fallback at each step: when the backend is headless, when GLFW does
    // not start, and when no monitor or video mode is found. The mode is read before release,
    // which may end GLFW.
    if (getDefaultBackend() == Backend::WINDOW && HostViewGlfw::acquire()) {
        Rect bounds(0, 0, s_headlessScreen.width, s_headlessScreen.height);
        if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
            if (const GLFWvidmode* mode = glfwGetVideoMode(monitor))
                bounds = Rect(0, 0, float(mode->width), float(mode->height));
        }
        HostViewGlfw::release();
        return bounds;
    }
#endif
    return Rect(0, 0, s_headlessScreen.width, s_headlessScreen.height);
}

void HostView::setHeadlessScreenSize(float width, float height)
{
    // A size that is not positive in both directions is ignored and the earlier one stays.
    if (width > 0 && height > 0)
        s_headlessScreen = Size(width, height);
}

bool HostView::init(const Config& config)
{
    _isUseUITextField = true;
    _pixelFormat = config.pixelFormat;
    _depthFormat = config.depthFormat;
    _multiSampling = config.multiSampling;
    _requestedSamples = config.numberOfSamples;
    _preserveBackbuffer = config.preserveBackbuffer;
    _hasMarkedText = false;
    _frame = config.frame;
    _backend = config.backend;
    _contentScaleFactor = config.contentScaleFactor > 0 ? config.contentScaleFactor : 1.0f;
    _lifecycleHandler = defaultLifecycle;

    // Written as a negated test so that a NaN width or height is refused too.
    if (!(_frame.size.width >= 1 && _frame.size.height >= 1)) {
        log("HostView: the frame must be at least one point wide and high (%g x %g)", double(_frame.size.width), double(_frame.size.height));
        return false;
    }
    if (!setupSurface(config))
        return false;
    // Taken after setupSurface, because createWindow may replace the frame's size with the one the
    // window really got. Keyboard moves are measured from this rectangle.
    _originalRect = _frame;
    _hasKeyboardShowNotification = false;
    return true;
}

bool HostView::setupSurface(const Config& config)
{
    if (_backend == Backend::WINDOW) {
        if (!createWindow(config))
            return false;
#ifdef CORVID_HAVE_GLFW
        GLFWwindow* window = static_cast<GLFWwindow*>(_window);
        _renderer = ES2Renderer::createForWindow(glfwGetEGLDisplay(), glfwGetEGLContext(window), glfwGetEGLSurface(window),
            _depthFormat, _pixelFormat, _multiSampling, _requestedSamples);
#endif
    } else {
        // The share group counts for headless views alone; createWindow opens its window without a
        // context to share with.
        const ES2Renderer* share = config.sharegroup ? config.sharegroup->_renderer.get() : nullptr;
        _renderer = ES2Renderer::createHeadless(_depthFormat, _pixelFormat, share, _multiSampling, _requestedSamples);
    }
    if (!_renderer) {
        log("OpenGL ES 2.O is required.");
        destroyWindow();
        return false;
    }
    // From here on the flag tells what the renderer really uses, not what was asked for;
    // swapBuffers relies on it.
    _multiSampling = _renderer->isMultiSampling();
    // Discarding needs GL_EXT_discard_framebuffer.
    _discardFramebufferSupported = _renderer->isDiscardSupported();
    printGLError(__func__, __LINE__);

    // The first layout gives the buffers their size; frames are drawn by the
    // display link.
    _needsLayout = true;
    layoutIfNeeded();
    // The size comes from the renderer's buffers, so zero here means they could not be made. The
    // view then gives up its renderer and window, and create deletes it.
    if (_size.width <= 0 || _size.height <= 0) {
        log("HostView: cannot give the surface its size");
        _renderer.reset();
        destroyWindow();
        return false;
    }
    return true;
}

bool HostView::createWindow(const Config& config)
{
#ifdef CORVID_HAVE_GLFW
    if (!HostViewGlfw::acquire()) {
        log("HostView: cannot open a window (no display)");
        return false;
    }
    // Every format other than RGB565 gets eight bits per channel with alpha.
    bool rgba8 = _pixelFormat != FORMAT_RGB565;
    // Hints stay set in GLFW between windows, so they are reset before this window's own are
    // given.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_RED_BITS, rgba8 ? 8 : 5);
    glfwWindowHint(GLFW_GREEN_BITS, rgba8 ? 8 : 6);
    glfwWindowHint(GLFW_BLUE_BITS, rgba8 ? 8 : 5);
    glfwWindowHint(GLFW_ALPHA_BITS, rgba8 ? 8 : 0);
    glfwWindowHint(GLFW_DEPTH_BITS, _depthFormat ? 24 : 0);
    glfwWindowHint(GLFW_STENCIL_BITS, _depthFormat == FORMAT_DEPTH24_STENCIL8 ? 8 : 0);
    // The window's surface has no samples of its own: multisampling is drawn in the renderer's
    // separate framebuffer and resolved in swapBuffers.
    glfwWindowHint(GLFW_SAMPLES, 0);
    // The frame is the screen of the phone being played: fixed size.
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(int(_frame.size.width), int(_frame.size.height), config.title.c_str(), nullptr, nullptr);
    if (!window) {
        // Gives back the use taken by acquire above. Once _window is set, destroyWindow does this
        // instead.
        HostViewGlfw::release();
        log("HostView: cannot open a %d x %d window with an ES 2.0 context", int(_frame.size.width), int(_frame.size.height));
        return false;
    }
    _window = window;
    glfwSetWindowUserPointer(window, this);
    glfwSetMouseButtonCallback(window, HostViewGlfw::onMouseButton);
    glfwSetCursorPosCallback(window, HostViewGlfw::onCursorPos);
    glfwSetCharCallback(window, HostViewGlfw::onChar);
    glfwSetKeyCallback(window, HostViewGlfw::onKey);
    glfwSetWindowFocusCallback(window, HostViewGlfw::onFocus);
    glfwSetWindowIconifyCallback(window, HostViewGlfw::onIconify);
    glfwSetWindowCloseCallback(window, HostViewGlfw::onClose);
    glfwSetFramebufferSizeCallback(window, HostViewGlfw::onFramebufferSize);

    glfwMakeContextCurrent(window);
    // The display link paces frames; presenting must not wait as well.
    glfwSwapInterval(0);
    if (_preserveBackbuffer && !eglSurfaceAttrib(glfwGetEGLDisplay(), glfwGetEGLSurface(window), EGL_SWAP_BEHAVIOR, EGL_BUFFER_PRESERVED))
        log("HostView: the window cannot keep its back buffer after presenting");

    int windowWidth = 0, windowHeight = 0, pixelWidth = 0, pixelHeight = 0;
    glfwGetWindowSize(window, &windowWidth, &windowHeight);
    glfwGetFramebufferSize(window, &pixelWidth, &pixelHeight);
    if (windowWidth > 0 && windowHeight > 0) {
        // The window system may not grant the requested size, so the frame and the scale are taken
        // from the window as it is.
        _frame.size = Size(float(windowWidth), float(windowHeight));
        _contentScaleFactor = float(pixelWidth) / float(windowWidth);
    }
    return true;
#else
    (void)config;
    log("HostView: this build has no window support");
    return false;
#endif
}

void HostView::destroyWindow()
{
#ifdef CORVID_HAVE_GLFW
    if (_window) {
        GLFWwindow* window = static_cast<GLFWwindow*>(_window);
        // Callbacks reach the view through this pointer. Clearing it first makes viewOf return
        // null for an event sent during the destruction, and the callbacks then do nothing.
        glfwSetWindowUserPointer(window, nullptr);
        glfwDestroyWindow(window);
        _window = nullptr;
        HostViewGlfw::release();
    }
#endif
}

HostView::~HostView()
{
    removeFromSuperview();
}

// Can be called more than once: after the first call both the renderer and the window are null.
// The destructor relies on this when the view was taken down earlier.
void HostView::removeFromSuperview()
{
    // The renderer deletes its GL objects while the window's context lives.
    _renderer.reset();
    destroyWindow();
    _mouseDown = false;
}

// ---- surface ----

bool HostView::makeCurrent() const
{
    return _renderer && _renderer->makeCurrent();
}

void HostView::layoutIfNeeded()
{
    if (!_needsLayout || !_renderer)
        return;
    _needsLayout = false;
    if (!_renderer->isCurrent())
        _renderer->makeCurrent();
    // The request is in pixels, and _size takes what the renderer really allocated. Resizing acts
    // on the current GL context, hence the check before it.
    _renderer->resizeFromLayer(getWidth(), getHeight());
    _size = Size(float(_renderer->getBackingWidth()), float(_renderer->getBackingHeight()));
}

int HostView::getWidth() const
{
    // The width is cut to whole points before scaling: 320.7 points at scale 2 give 640 pixels,
    // not 641.
    return int(float(int(_frame.size.width)) * _contentScaleFactor);
}

int HostView::getHeight() const
{
    return int(float(int(_frame.size.height)) * _contentScaleFactor);
}

void HostView::setContentScaleFactor(float scale)
{
    // An unchanged scale asks for no new layout; zero and negative scales are ignored.
    if (scale > 0 && scale != _contentScaleFactor) {
        _contentScaleFactor = scale;
        setNeedsLayout();
    }
}

// The order matters. The samples are resolved into the frame to be shown, then buffers that are no
// longer needed are discarded, then the frame is presented. At the end the multisample framebuffer
// is bound again, so that the next frame is drawn into it.
void HostView::swapBuffers()
{
    if (!_renderer)
        return;
    if (_multiSampling)
        _renderer->resolveMultisample();

    if (_discardFramebufferSupported) {
        if (_multiSampling) {
            const unsigned int withDepth[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT};
            // With multisampling the colour samples can go as well, because they were resolved
            // above. The count of 1 leaves out the depth entry when there is no depth buffer.
            _renderer->discardFramebuffer(0x8CA8 /* read framebuffer */, _depthFormat ? 2 : 1, withDepth);
            if (_renderer->getColorRenderbuffer())
                glBindRenderbuffer(GL_RENDERBUFFER, _renderer->getColorRenderbuffer());
        } else if (_depthFormat) {
            // Without multisampling the colour buffer is what gets presented, so depth alone is
            // discarded.
            const unsigned int depth[] = {GL_DEPTH_ATTACHMENT};
            _renderer->discardFramebuffer(GL_FRAMEBUFFER, 1, depth);
        }
    }

    if (!_renderer->present())
        log("HostView: presenting the frame failed (0x%x)", eglGetError());

    if (_multiSampling)
        glBindFramebuffer(GL_FRAMEBUFFER, _renderer->getMsaaFramebuffer());
}

std::vector<uint8_t> HostView::readPixels() const
{
    std::vector<uint8_t> pixels;
    if (!_renderer || _size.width <= 0 || _size.height <= 0)
        return pixels;
    int width = int(_size.width), height = int(_size.height);
    // Four bytes for each pixel: a 960 x 640 surface needs 2457600. Rows come bottom first, as GL
    // returns them. The result is empty when there is no renderer or no size.
    pixels.resize(size_t(width) * size_t(height) * 4);
    // The caller's framebuffer binding is kept and put back, so reading between draw calls does
    // not redirect them.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, _renderer->getDefaultFramebuffer());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    return pixels;
}

Vec2 HostView::convertPointFromViewToSurface(const Vec2& point) const
{
    // With a frame of 480 x 320 points and a surface of 960 x 640 pixels, the point (120, 80)
    // becomes (240, 160). The frame's origin plays no part.
    const Size& bounds = _frame.size;
    return Vec2(point.x / bounds.width * _size.width, point.y / bounds.height * _size.height);
}

Rect HostView::convertRectFromViewToSurface(const Rect& rect) const
{
    const Size& bounds = _frame.size;
    return Rect(rect.origin.x / bounds.width * _size.width, rect.origin.y / bounds.height * _size.height,
        rect.size.width * _size.width / bounds.width, rect.size.height * _size.height / bounds.height);
}

// ---- window ----

void HostView::pollEvents()
{
#ifdef CORVID_HAVE_GLFW
    if (!_window)
        return;
    glfwPollEvents();
    // A gamepad's D-pad: its buttons' changes since the last poll.
    GLFWgamepadstate state;
    // Bit i stands for buttons[i] and DPad(i), so the button table must keep the order of the DPad
    // values. Without a gamepad it stays 0, which releases directions still held when the gamepad
    // was unplugged.
    unsigned held = 0;
    if (glfwJoystickIsGamepad(GLFW_JOYSTICK_1) && glfwGetGamepadState(GLFW_JOYSTICK_1, &state)) {
        const int buttons[] = {GLFW_GAMEPAD_BUTTON_DPAD_LEFT, GLFW_GAMEPAD_BUTTON_DPAD_RIGHT, GLFW_GAMEPAD_BUTTON_DPAD_UP,
                               GLFW_GAMEPAD_BUTTON_DPAD_DOWN};
        for (unsigned i = 0; i < 4; ++i) {
            if (state.buttons[buttons[i]] == GLFW_PRESS)
                held |= 1u << i;
        }
    }
    // The exclusive or leaves the buttons that changed. Going from 0001 to 0101 gives 0100, so up
    // is pressed and the held left is not sent again.
    const unsigned changed = held ^ _gamepadDPad;
    _gamepadDPad = held;
    for (unsigned i = 0; i < 4; ++i) {
        if (changed & (1u << i))
            pressDPad(DPad(i), (held & (1u << i)) != 0);
    }
#endif
}

void HostView::pressDPad(DPad direction, bool pressed)
{
    // Indexed by the DPad value, so the order here must match that enum.
    static const EventKeyboard::KeyCode codes[] = {
        EventKeyboard::KeyCode::KEY_DPAD_LEFT, EventKeyboard::KeyCode::KEY_DPAD_RIGHT,
        EventKeyboard::KeyCode::KEY_DPAD_UP, EventKeyboard::KeyCode::KEY_DPAD_DOWN};
    // The event lives on the stack; a listener must not keep a pointer to it.
    EventKeyboard event(codes[int(direction)], pressed);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

void HostView::requestClose()
{
    // The flag is set even when there is no director caller to ask for the quit.
    _shouldClose = true;
    if (DirectorCaller* caller = DirectorCaller::peekInstance())
        caller->requestQuit();
}

// ---- touches ----

void HostView::touchesBegan(const PlatformTouch* touches, size_t count)
{
    forwardTouches(PHASE_BEGAN, touches, count);
}

void HostView::touchesMoved(const PlatformTouch* touches, size_t count)
{
    forwardTouches(PHASE_MOVED, touches, count);
}

void HostView::touchesEnded(const PlatformTouch* touches, size_t count)
{
    forwardTouches(PHASE_ENDED, touches, count);
}

void HostView::touchesCancelled(const PlatformTouch* touches, size_t count)
{
    forwardTouches(PHASE_CANCELLED, touches, count);
}

void HostView::forwardTouches(int phase, const PlatformTouch* touches, size_t count)
{
    if (!touches || count == 0)
        return;
    // Done before scaling, because text field frames are in points like the incoming touches. The
    // touch that ends an edit still goes on to the GL view below.
    if (phase == PHASE_BEGAN && _isKeyboardShown)
        handleTouchesAfterKeyboardShow(touches, count);

    // One event carries at most MAX_EVENT_TOUCHES touches; the rest are
    // dropped rather than written past the arrays.
    intptr_t ids[MAX_EVENT_TOUCHES] = {};
    float xs[MAX_EVENT_TOUCHES] = {};
    float ys[MAX_EVENT_TOUCHES] = {};
    int n = int(std::min(count, size_t(MAX_EVENT_TOUCHES)));
    for (int i = 0; i < n; ++i) {
        ids[i] = touches[i].id;
        // The GL view takes pixels: x = 100 at scale 2 is passed on as 200.
        xs[i] = touches[i].x * _contentScaleFactor;
        ys[i] = touches[i].y * _contentScaleFactor;
    }

    // Without a GL view the touches end here, though they may already have closed the keyboard.
    GLView* glView = _glView;
    if (!glView)
        return;
    switch (phase) {
    case PHASE_BEGAN:
        glView->handleTouchesBegin(n, ids, xs, ys);
        break;
    case PHASE_MOVED:
        glView->handleTouchesMove(n, ids, xs, ys);
        break;
    case PHASE_ENDED:
        glView->handleTouchesEnd(n, ids, xs, ys);
        break;
    default:
        glView->handleTouchesCancel(n, ids, xs, ys);
        break;
    }
}

void HostView::addSubview(NativeTextField* field)
{
    // A field is listed once. The list does not own its fields: each HostTextField retains the
    // view and takes itself out when it leaves.
    if (field && std::find(_subviews.begin(), _subviews.end(), field) == _subviews.end())
        _subviews.push_back(field);
}

void HostView::removeSubview(NativeTextField* field)
{
    _subviews.erase(std::remove(_subviews.begin(), _subviews.end(), field), _subviews.end());
}

void HostView::handleTouchesAfterKeyboardShow(const PlatformTouch* touches, size_t count)
{
    for (NativeTextField* field : _subviews) {
        if (!field->isFirstResponder())
            continue;
        const Rect frame = field->getFrame();
        for (size_t i = 0; i < count; ++i) {
            if (!frame.containsPoint(Vec2(touches[i].x, touches[i].y))) {
                // One touch outside the frame is enough. The return must follow at once, since
                // resigning calls the field's delegate, which may add or remove fields and so
                // invalidate this loop.
                field->resignFirstResponder();
                return;
            }
        }
        return;
    }
}

// ---- text input ----

bool HostView::canBecomeFirstResponder()
{
    // More than a query: asking also drops any text still being composed.
    _hasMarkedText = false;
    _markedText.clear();
    return !_isUseUITextField;
}

bool HostView::becomeFirstResponder()
{
    // Must be cleared first, as canBecomeFirstResponder returns its opposite. A second call while
    // already first responder returns true and posts no further notifications.
    _isUseUITextField = false;
    if (!_isFirstResponder && canBecomeFirstResponder()) {
        _isFirstResponder = true;
        postSyntheticKeyboard(true);
    }
    return _isFirstResponder;
}

bool HostView::resignFirstResponder()
{
    _isUseUITextField = true;
    if (_isFirstResponder) {
        // Cleared before the hide notifications go out, so a listener that resigns again does not
        // post them twice.
        _isFirstResponder = false;
        postSyntheticKeyboard(false);
    }
    return true;
}

void HostView::insertText(const std::string& text)
{
    // Inserted text takes the place of a composition in progress, which is dropped without being
    // dispatched.
    _hasMarkedText = false;
    _markedText.clear();
    if (!text.empty())
        IMEDispatcher::sharedDispatcher()->dispatchInsertText(text.data(), text.size());
}

void HostView::deleteBackward()
{
    _hasMarkedText = false;
    _markedText.clear();
    IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
}

void HostView::setMarkedText(const std::string& text)
{
    // Composed text is just held here; it reaches the dispatcher when unmarkText commits it.
    _markedText = text;
    _hasMarkedText = true;
}

void HostView::unmarkText()
{
    if (!_hasMarkedText)
        return;
    std::string text;
    // The text is moved out and the flag cleared before dispatching, so a receiver that calls back
    // into the view finds no composition left and cannot commit it twice.
    text.swap(_markedText);
    _hasMarkedText = false;
    if (!text.empty())
        IMEDispatcher::sharedDispatcher()->dispatchInsertText(text.data(), text.size());
}

void HostView::typeCharacter(uint32_t codepoint)
{
    // The check for an open keyboard sits here and in pressKey. insertText and deleteBackward do
    // not make it, so direct calls to them reach the dispatcher regardless.
    if (!_isFirstResponder)
        return;
    std::string utf8;
    if (!appendUtf8(utf8, codepoint))
        return;
    insertText(utf8);
}

void HostView::pressKey(Key key)
{
    if (!_isFirstResponder)
        return;
    switch (key) {
    case Key::BACKSPACE:
        deleteBackward();
        break;
    case Key::ENTER:
        // HostTextField takes a lone "\n" as the return key and does not add it to its text.
        insertText("\n");
        break;
    }
}

// ---- keyboard frames ----

void HostView::postSyntheticKeyboard(bool show)
{
    // No on-screen keyboard here: unless a script showed one, its frame is a
    // line along the bottom of the view, so nothing needs to move out of its
    // way.
    const float w = _frame.size.width, h = _frame.size.height, k = _keyboardHeight;
    // Frames in points, y downwards. With a view 640 high and a keyboard of 200, the hidden frame
    // starts at 640 and the shown one at 440. At height 0 both lie at 640.
    const Rect below(0, h, w, k), up(0, h - k, w, k);
    if (show) {
        onKeyboardNotification(KeyboardNotification::WILL_SHOW, below, up, 0);
        onKeyboardNotification(KeyboardNotification::DID_SHOW, below, up, 0);
    } else {
        onKeyboardNotification(KeyboardNotification::WILL_HIDE, up, below, 0);
        onKeyboardNotification(KeyboardNotification::DID_HIDE, up, below, 0);
    }
}

void HostView::showKeyboard(float height)
{
    _keyboardHeight = height > 0 ? height : 0;
    postSyntheticKeyboard(true);
}

void HostView::hideKeyboard()
{
    // The height is reset after posting, because the hide notifications need it to tell where the
    // keyboard stood.
    postSyntheticKeyboard(false);
    _keyboardHeight = 0;
}

void HostView::onKeyboardNotification(KeyboardNotification name, const Rect& beginFrame, const Rect& endFrame, double duration)
{
    Rect begin = beginFrame;
    Rect end = endFrame;
    float viewHeight = _frame.size.height;

    // Portrait: y measured from the bottom.
    begin.origin.y = viewHeight - begin.origin.y - begin.size.height;
    // Turns the top edge measured from above into the bottom edge measured from below. In a view
    // 640 high, a keyboard at y 440 with height 200 gives 640 - 440 - 200 = 0; hidden at y 640 it
    // gives -200.
    end.origin.y = viewHeight - end.origin.y - end.size.height;
    float extent = viewHeight;

    // Points to pixels.
    auto scaleRect = [](Rect& r, float sx, float sy) {
        r.origin.x *= sx;
        r.origin.y *= sy;
        r.size.width *= sx;
        r.size.height *= sy;
    };
    scaleRect(begin, _contentScaleFactor, _contentScaleFactor);
    scaleRect(end, _contentScaleFactor, _contentScaleFactor);

    float scaleX = 1, scaleY = 1;
    if (_glView) {
        float originY = _glView->getViewPortRect().origin.y;
        // The viewport begins below the view's bottom edge, so the part hidden there is added to
        // the heights. With originY at -50, a keyboard 400 pixels high becomes 450.
        if (originY < 0) {
            begin.origin.y += originY;
            begin.size.height -= originY;
            end.size.height -= originY;
        }
        scaleX = _glView->getScaleX();
        scaleY = _glView->getScaleY();
    }
    // Pixels to design units.
    scaleRect(begin, 1.0f / scaleX, 1.0f / scaleY);
    // Completes the way from points to design units: 200 points at content scale 2 are 400 pixels,
    // and with a GL view scale of 1.6 they become 250 units.
    scaleRect(end, 1.0f / scaleX, 1.0f / scaleY);

    IMEKeyboardNotificationInfo info;
    info.begin = begin;
    info.end = end;
    info.duration = float(duration);

    IMEDispatcher* dispatcher = IMEDispatcher::sharedDispatcher();
    switch (name) {
    case KeyboardNotification::WILL_SHOW:
        _hasKeyboardShowNotification = true;
        // Keeps the frames as they came in, not the converted ones, because
        // doAnimationWhenAnotherEditBeClicked sends them through this method again.
        _keyboardShowNotification = {beginFrame, endFrame, duration};
        dispatcher->dispatchKeyboardWillShow(info);
        break;
    case KeyboardNotification::DID_SHOW:
        dispatcher->dispatchKeyboardDidShow(info);
        _caretRect = end;
        _caretRect.origin.y = extent - (end.origin.y + end.size.height + kSmallSystemFontSize);
        _caretRect.size.height = 0;
        // Set when the keyboard is fully shown and cleared at DID_HIDE. While it is true, a new
        // touch outside the editing field makes that field resign.
        _isKeyboardShown = true;
        break;
    case KeyboardNotification::WILL_HIDE:
        dispatcher->dispatchKeyboardWillHide(info);
        break;
    case KeyboardNotification::DID_HIDE:
        _caretRect = Rect::ZERO;
        dispatcher->dispatchKeyboardDidHide(info);
        _isKeyboardShown = false;
        break;
    }
}

void HostView::doAnimationWhenKeyboardMoveWithDuration(float duration, float distance)
{
    (void)duration;
    float scaleY = _glView ? _glView->getScaleY() : 1.0f;
    // Design units to points: a distance of 100 with a GL view scale of 1.5 and a content scale of
    // 2 moves the frame by 75. Negative distances count as 0.
    float d = std::max(distance, 0.0f) * scaleY / _contentScaleFactor;
    // Measured from the original frame, so repeated calls do not add up and a distance of 0 puts
    // the view back.
    _frame = Rect(_originalRect.origin.x, _originalRect.origin.y - d, _originalRect.size.width, _originalRect.size.height);
}

void HostView::doAnimationWhenAnotherEditBeClicked()
{
    if (_hasKeyboardShowNotification) {
        // Copied because the frames are passed by reference and WILL_SHOW writes this very member
        // again.
        KeptNotification kept = _keyboardShowNotification;
        onKeyboardNotification(KeyboardNotification::WILL_SHOW, kept.begin, kept.end, kept.duration);
    }
}

// ---- life cycle ----

void HostView::setLifecycleHandler(std::function<void(LifecycleEvent)> handler)
{
    // An empty function brings back the default handling instead of switching events off.
    _lifecycleHandler = handler ? std::move(handler) : std::function<void(LifecycleEvent)>(defaultLifecycle);
}

void HostView::postLifecycle(LifecycleEvent event)
{
    if (_lifecycleHandler)
        _lifecycleHandler(event);
}

void HostView::windowFocusChanged(bool focused)
{
    // Remembered for windowIconified, which makes a restored window active only if it has the
    // focus.
    _focused = focused;
    if (!focused) {
        // A press that loses its window cannot end normally.
        if (_mouseDown) {
            // Cleared before the cancel is sent, so the button's later release is not taken for
            // the end of this touch.
            _mouseDown = false;
            PlatformTouch touch = {MOUSE_TOUCH_ID, _mouseX, _mouseY};
            touchesCancelled(&touch, 1);
        }
        // Losing the focus and being minimised can both report the same change. The _active and
        // _background flags let each transition be posted once, whichever callback comes first.
        if (_active) {
            _active = false;
            postLifecycle(LifecycleEvent::WILL_RESIGN_ACTIVE);
        }
        return;
    }
    // Back from the background first, then active.
    if (_background) {
        _background = false;
        postLifecycle(LifecycleEvent::WILL_ENTER_FOREGROUND);
    }
    if (!_active) {
        _active = true;
        postLifecycle(LifecycleEvent::DID_BECOME_ACTIVE);
    }
}

void HostView::windowIconified(bool iconified)
{
    if (iconified) {
        // Resigning active comes before entering the background.
        if (_active) {
            _active = false;
            postLifecycle(LifecycleEvent::WILL_RESIGN_ACTIVE);
        }
        // If the focus was lost before, WILL_RESIGN_ACTIVE has already been posted and this event
        // alone follows.
        if (!_background) {
            _background = true;
            postLifecycle(LifecycleEvent::DID_ENTER_BACKGROUND);
        }
        return;
    }
    if (_background) {
        _background = false;
        postLifecycle(LifecycleEvent::WILL_ENTER_FOREGROUND);
    }
    // A window restored without the focus enters the foreground but stays inactive;
    // windowFocusChanged posts DID_BECOME_ACTIVE when the focus arrives.
    if (!_active && _focused) {
        _active = true;
        postLifecycle(LifecycleEvent::DID_BECOME_ACTIVE);
    }
}

} // namespace cc
