#pragma once
// The view the game is drawn into on this host: a GL surface (headless, or a
// GLFW window), presenting on swapBuffers; platform touches turned into the
// pixel arrays of the GL view's touch operations; the text-input client that
// forwards typed text to the IME dispatcher; the keyboard's shown state; and
// the window's focus and iconify mapped onto the application's life cycle.
//
// Platform input arrives through public entry points (touchesBegan...,
// typeCharacter, pressKey, windowFocusChanged...). The GLFW callbacks and the
// input injector both call them, so scripted input takes the same path as a
// real mouse and keyboard. Main thread only.

#include "base/Ref.h"
#include "math/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cc {

class ES2Renderer;
class GLView;

class HostView : public Ref {
public:
    enum class Backend {
        HEADLESS,
        WINDOW,
    };

    // GL colour and depth formats of a view.
    static constexpr unsigned int FORMAT_RGB565 = 0x8D62;
    static constexpr unsigned int FORMAT_RGBA8 = 0x8058;
    static constexpr unsigned int FORMAT_DEPTH24 = 0x81A6;
    static constexpr unsigned int FORMAT_DEPTH24_STENCIL8 = 0x88F0;

    // Most touches one platform event carries; extra touches are dropped.
    static const int MAX_EVENT_TOUCHES = 10;
    // The identifier of the mouse's touch.
    static const intptr_t MOUSE_TOUCH_ID = -1;

    struct Config {
        // In points; a window gets this size in screen coordinates.
        Rect frame;
        Backend backend = Backend::HEADLESS;
        unsigned int pixelFormat = FORMAT_RGB565;
        // 0: no depth buffer.
        unsigned int depthFormat = 0;
        bool preserveBackbuffer = false;
        // Shares GL objects with this view's context (headless only).
        HostView* sharegroup = nullptr;
        bool multiSampling = false;
        unsigned int numberOfSamples = 0;
        // Headless pixels per point; a window measures its own.
        float contentScaleFactor = 1.0f;
        std::string title = "Corvid";
    };

    // Null (and a log line) when the surface cannot be set up.
    static HostView* create(const Config& config);
    // The RGB565 format, no depth buffer, the default backend.
    static HostView* viewWithFrame(const Rect& frame);

    // WINDOW when a display is present ($DISPLAY or $WAYLAND_DISPLAY) and
    // windows are built in, else HEADLESS; the host may force one.
    static Backend getDefaultBackend();
    static void setDefaultBackend(Backend backend);
    static void clearDefaultBackend();
    // The main screen in points: the primary monitor with a display,
    // otherwise the host's configured headless screen (960 x 640 unless set).
    static Rect getMainScreenBounds();
    static void setHeadlessScreenSize(float width, float height);

    ~HostView() override;

    // ---- surface ----
    Backend getBackend() const { return _backend; }
    bool makeCurrent() const;
    // Resolves, discards what need not be kept and presents the frame.
    void swapBuffers();
    // Resizes the buffers on the next layoutIfNeeded (after a change of the
    // content scale factor or of the window's size).
    void setNeedsLayout() { _needsLayout = true; }
    bool needsLayout() const { return _needsLayout; }
    // Gives the buffers the view's current size in pixels; the display link
    // calls it before each frame.
    void layoutIfNeeded();
    // The drawable's size in pixels (integer points times the scale factor).
    int getWidth() const;
    int getHeight() const;
    Size getSurfaceSize() const { return _size; }
    const Rect& getFrame() const { return _frame; }
    float getContentScaleFactor() const { return _contentScaleFactor; }
    void setContentScaleFactor(float scale);
    unsigned int getPixelFormat() const { return _pixelFormat; }
    unsigned int getDepthFormat() const { return _depthFormat; }
    bool isMultiSampling() const { return _multiSampling; }
    ES2Renderer* getRenderer() const { return _renderer.get(); }
    // RGBA bytes of the default framebuffer, bottom row first.
    std::vector<uint8_t> readPixels() const;
    Vec2 convertPointFromViewToSurface(const Vec2& point) const;
    Rect convertRectFromViewToSurface(const Rect& rect) const;

    // ---- the GL view fed by this view ----
    void setGLView(GLView* glView) { _glView = glView; }
    GLView* getGLView() const { return _glView; }

    // ---- window ----
    // The GLFW window, or null headless.
    void* getWindow() const { return _window; }
    // Handles the window's pending events (their callbacks call the entry
    // points below). Nothing headless.
    void pollEvents();
    bool shouldClose() const { return _shouldClose; }
    // The window's close button: the display link's run loop ends.
    void requestClose();
    // Detaches the view: closes the window and frees the surface.
    void removeFromSuperview();

    // ---- touches (positions in points of the view, y downwards) ----
    struct PlatformTouch {
        intptr_t id;
        float x;
        float y;
    };
    void touchesBegan(const PlatformTouch* touches, size_t count);
    void touchesMoved(const PlatformTouch* touches, size_t count);
    void touchesEnded(const PlatformTouch* touches, size_t count);
    void touchesCancelled(const PlatformTouch* touches, size_t count);

    // ---- native text fields laid over the view ----
    class NativeTextField {
    public:
        virtual ~NativeTextField() = default;
        virtual bool isFirstResponder() const = 0;
        virtual void resignFirstResponder() = 0;
        // In points of the view, y downwards; touches inside it are the
        // field's own and do not resign it.
        virtual Rect getFrame() const { return Rect::ZERO; }
    };
    void addSubview(NativeTextField* field);
    void removeSubview(NativeTextField* field);
    // Resigns the first native text field that holds the keyboard when one
    // of the beginning touches lies outside its frame.
    void handleTouchesAfterKeyboardShow(const PlatformTouch* touches, size_t count);

    // ---- text input (the view as the keyboard's client) ----
    bool canBecomeFirstResponder();
    // Opens the keyboard: the view receives typed text.
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const { return _isFirstResponder; }
    bool hasText() const { return false; }
    void insertText(const std::string& text);
    void deleteBackward();
    // Composed text waits here until the input method commits it.
    void setMarkedText(const std::string& text);
    void unmarkText();
    bool hasMarkedText() const { return _hasMarkedText; }

    // Keys that edit text.
    enum class Key {
        BACKSPACE,
        ENTER,
    };
    // Keyboard entry points: a typed character (a Unicode code point) or an
    // editing key, taken while the view holds the keyboard.
    void typeCharacter(uint32_t codepoint);
    void pressKey(Key key);

    // The game controller's D-pad, which the phone reported as key codes
    // 159-162: arrow keys and a gamepad's D-pad here. A press or release
    // reaches the director's event dispatcher as a keyboard event, whoever
    // holds the keyboard.
    enum class DPad {
        LEFT,
        RIGHT,
        UP,
        DOWN,
    };
    static void pressDPad(DPad direction, bool pressed);

    // ---- the keyboard's frames ----
    enum class KeyboardNotification {
        WILL_SHOW,
        DID_SHOW,
        WILL_HIDE,
        DID_HIDE,
    };
    // Frames in points of the view (y downwards), as the keyboard reports
    // them; converted to design units for the IME dispatcher.
    void onKeyboardNotification(KeyboardNotification name, const Rect& beginFrame, const Rect& endFrame, double duration);
    bool isKeyboardShown() const { return _isKeyboardShown; }
    const Rect& getCaretRect() const { return _caretRect; }
    // The on-screen keyboard as input scripts play it: shows a keyboard of
    // `height` points along the bottom of the view (its show notifications),
    // or hides it again (its hide notifications). The keyboard that opens
    // and closes with the text input has this height, zero until a script
    // shows one.
    void showKeyboard(float height);
    void hideKeyboard();
    float getKeyboardHeight() const { return _keyboardHeight; }
    // Moves the view up by `distance` design units to uncover an edit box
    // (0 moves it back).
    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);
    // Posts the kept will-show notification again.
    void doAnimationWhenAnotherEditBeClicked();

    // ---- life cycle ----
    enum class LifecycleEvent {
        WILL_RESIGN_ACTIVE,
        DID_BECOME_ACTIVE,
        DID_ENTER_BACKGROUND,
        WILL_ENTER_FOREGROUND,
    };
    // Focus lost: resign active; focus back: become active. Iconified: enter
    // the background (resigning active first); restored: enter the
    // foreground (then becoming active again when focused).
    void windowFocusChanged(bool focused);
    void windowIconified(bool iconified);
    bool isActive() const { return _active; }
    bool isInBackground() const { return _background; }
    // By default: resign active pauses the director and become active
    // resumes it; the background and foreground events call the
    // application's handlers.
    void setLifecycleHandler(std::function<void(LifecycleEvent)> handler);

private:
    HostView() = default;
    bool init(const Config& config);
    bool setupSurface(const Config& config);
    bool createWindow(const Config& config);
    void destroyWindow();
    void forwardTouches(int phase, const PlatformTouch* touches, size_t count);
    void postLifecycle(LifecycleEvent event);
    void postSyntheticKeyboard(bool show);

    Backend _backend = Backend::HEADLESS;
    unsigned int _pixelFormat = FORMAT_RGB565;
    unsigned int _depthFormat = 0;
    bool _preserveBackbuffer = false;
    Size _size;
    bool _discardFramebufferSupported = false;
    std::unique_ptr<ES2Renderer> _renderer;
    bool _multiSampling = false;
    unsigned int _requestedSamples = 0;
    bool _needsLayout = false;
    Rect _frame;
    float _contentScaleFactor = 1.0f;

    GLView* _glView = nullptr;
    void* _window = nullptr;
    // The gamepad D-pad buttons held at the last poll, a bit per DPad.
    unsigned _gamepadDPad = 0;
    bool _shouldClose = false;
    bool _mouseDown = false;
    float _mouseX = 0;
    float _mouseY = 0;
    bool _mouseKnown = false;

    std::vector<NativeTextField*> _subviews;
    bool _isUseUITextField = true;
    bool _isFirstResponder = false;
    bool _hasMarkedText = false;
    std::string _markedText;
    Rect _caretRect;
    Rect _originalRect;
    struct KeptNotification {
        Rect begin;
        Rect end;
        double duration;
    };
    bool _hasKeyboardShowNotification = false;
    KeptNotification _keyboardShowNotification{};
    bool _isKeyboardShown = false;
    float _keyboardHeight = 0;

    bool _active = true;
    bool _focused = true;
    bool _background = false;
    std::function<void(LifecycleEvent)> _lifecycleHandler;

    friend struct HostViewGlfw;
};

} // namespace cc
