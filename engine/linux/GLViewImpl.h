#pragma once
// The GL view of this host: wraps a HostView (headless surface or window),
// which it creates when asked, and forwards presenting, the keyboard state,
// event polling and the content scale factor to it.

#include "platform/GLView.h"

#include <string>

namespace cc {

class HostView;

class GLViewImpl : public GLView {
public:
    // Wraps an existing view; frame and design size are its size in pixels.
    static GLViewImpl* createWithEAGLView(HostView* view);
    // A new view of the default backend (a window when a display is
    // present) with the given frame in points. The name titles the window;
    // neither it nor the zoom factor is kept.
    static GLViewImpl* createWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor = 1.0f);
    // The same over the main screen's bounds.
    static GLViewImpl* create(const std::string& viewName);
    static GLViewImpl* createWithFullScreen(const std::string& viewName);
    // A headless view of `rect` points at `contentScaleFactor` pixels per
    // point, whatever the default backend.
    static GLViewImpl* createHeadless(const std::string& viewName, const Rect& rect, float contentScaleFactor = 1.0f);
    // A window, whatever the default backend; null without a display.
    static GLViewImpl* createWindowed(const std::string& viewName, const Rect& rect);

    // Turns the stored GL context attributes into the formats of new views:
    // 8 bits of red, green, blue and alpha give RGBA8 colour; 24 bits of
    // depth with 8 of stencil give a packed depth-stencil buffer. Other
    // combinations leave the formats as they are (RGB565 colour and 24-bit
    // depth until changed).
    static void convertAttrs();
    static unsigned int getPixelFormat();
    static unsigned int getDepthFormat();

    // Stops the display link, detaches the view's surface and releases this
    // view (balancing the director's retain).
    void end() override;
    bool isOpenGLReady() override;
    void swapBuffers() override;
    void setIMEKeyboardState(bool open) override;
    bool windowShouldClose() override;
    void pollEvents() override;
    // Sets both scales to the factor and lays the view out again.
    bool setContentScaleFactor(float contentScaleFactor) override;
    float getContentScaleFactor() const override;
    bool isRetinaDisplay() const override;
    void* getEAGLView() const override;
    HostView* getHostView() const { return _hostView; }

    ~GLViewImpl() override;

protected:
    GLViewImpl() = default;
    bool initWithEAGLView(HostView* view);
    bool initWithRect(const std::string& title, const Rect& rect, int backend, float contentScaleFactor);

    HostView* _hostView = nullptr;
};

} // namespace cc
