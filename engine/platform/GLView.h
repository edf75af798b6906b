#pragma once
// The surface the engine draws on: its size in pixels, the design resolution
// the game is laid out for and the policy mapping one onto the other, the
// viewport and scissor in design units, and the touch entry points that turn
// platform touches (pixels) into touch events (design units).

#include "base/Ref.h"
#include "math/Geometry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cc {

class Touch;

// How the design area is mapped onto the frame.
enum class ResolutionPolicy {
    // Both axes stretched to fill the frame.
    EXACT_FIT = 0,
    // One scale that fills the frame; the design area may overflow it.
    NO_BORDER = 1,
    // One scale that shows the whole design area; borders may remain.
    SHOW_ALL = 2,
    // The design height fills the frame; the design width follows the frame.
    FIXED_HEIGHT = 3,
    // The design width fills the frame; the design height follows the frame.
    FIXED_WIDTH = 4,
    UNKNOWN = 5,
};

// Bits of the GL context the application asks for.
struct GLContextAttrs {
    int redBits;
    int greenBits;
    int blueBits;
    int alphaBits;
    int depthBits;
    int stencilBits;
};

// The smallest power of two not below x, for x from 1 to 2^31 - 1; 0 gives 0.
unsigned int nextPowerOfTwo(int x);

class GLView : public Ref {
public:
    // The most touches tracked at once.
    static const int MAX_TOUCHES = 15;

    GLView();
    ~GLView() override;

    // Stops the display link, detaches the platform view and releases this
    // view.
    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    virtual void swapBuffers() = 0;
    // Opens or closes the text keyboard.
    virtual void setIMEKeyboardState(bool open) = 0;
    virtual bool windowShouldClose() { return false; }
    virtual void pollEventsLegacy() { pollEvents(); }
    virtual void pollEvents() {}

    virtual const Size& getFrameSize() const { return _screenSize; }
    // Sets the frame size and the design resolution size.
    virtual void setFrameSize(float width, float height);
    virtual void setFrameZoomFactor(float zoomFactor) { (void)zoomFactor; }
    virtual float getFrameZoomFactor() const { return 1.0f; }
    virtual int getRetinaFactor() const { return 1; }
    virtual bool setContentScaleFactor(float scaleFactor)
    {
        (void)scaleFactor;
        return false;
    }
    virtual float getContentScaleFactor() const { return 1.0f; }
    virtual bool isRetinaDisplay() const { return false; }
    // The platform view (HostView on this host), or null.
    virtual void* getEAGLView() const { return nullptr; }

    // The part of the design area that the frame shows, in design units.
    virtual Size getVisibleSize() const;
    virtual Vec2 getVisibleOrigin() const;
    virtual Rect getVisibleRect() const;

    // Ignored when width or height is 0. Recomputes scales and viewport once
    // both the frame and the design size are positive.
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy);
    virtual const Size& getDesignResolutionSize() const { return _designResolutionSize; }

    // glViewport / glScissor with a rectangle in design units.
    virtual void setViewPortInPoints(float x, float y, float w, float h);
    virtual void setScissorInPoints(float x, float y, float w, float h);
    virtual bool isScissorEnabled();
    // The GL scissor box in design units (the inverse of setScissorInPoints).
    virtual Rect getScissorRect() const;

    virtual void setViewName(const std::string& viewName) { _viewName = viewName; }
    const std::string& getViewName() const { return _viewName; }

    // `num` touches with platform identifiers and positions in pixels of the
    // drawable (y grows downwards). Each sends at most one EventTouch through
    // the director's event dispatcher.
    virtual void handleTouchesBegin(int num, const intptr_t ids[], const float xs[], const float ys[]);
    virtual void handleTouchesMove(int num, const intptr_t ids[], const float xs[], const float ys[]);
    virtual void handleTouchesEnd(int num, const intptr_t ids[], const float xs[], const float ys[]);
    virtual void handleTouchesCancel(int num, const intptr_t ids[], const float xs[], const float ys[]);

    const Rect& getViewPortRect() const { return _viewPortRect; }
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    ResolutionPolicy getResolutionPolicy() const { return _resolutionPolicy; }
    // The touches of every slot in use, in slot order.
    std::vector<Touch*> getAllTouches() const;

    static void setGLContextAttrs(GLContextAttrs& glContextAttrs);
    static GLContextAttrs getGLContextAttrs();

    // Releases every tracked touch and forgets every platform identifier,
    // without sending events. The slots are process-wide: tests call this
    // between cases, hosts when input is torn down.
    static void resetTouchSlots();

protected:
    // Recomputes scales and viewport from the frame and design sizes and the
    // policy, then hands the design size to the director.
    void updateDesignResolutionSize();
    void handleTouchesOfEndOrCancel(int eventCode, int num, const intptr_t ids[], const float xs[], const float ys[]);

    Size _screenSize;
    Size _designResolutionSize;
    Rect _viewPortRect;
    std::string _viewName;
    float _scaleX;
    float _scaleY;
    ResolutionPolicy _resolutionPolicy;
};

} // namespace cc
