// Device services on the Linux host.

#include "platform/Device.h"

#include "director/Director.h"
#include "base/EventDispatcher.h"
#include "base/Log.h"
#include "linux/InputInjector.h"
#include "linux/SystemFont.h"

#ifdef CORVID_HAVE_GLFW
#include <GLFW/glfw3.h>
#endif

#include <cmath>

namespace cc {

namespace {

// A negative value means nothing is cached, which is what getDPI tests for.
int s_dpi = -1;
int s_fallbackDPI = Device::DEFAULT_DPI;

AccelerometerDispatcher* s_sharedDispatcher = nullptr;

// The primary monitor's DPI while GLFW is up (a window is open), else 0.
int measureDisplayDPI()
{
#ifdef CORVID_HAVE_GLFW
    // GLFW answers only while initialised; before that the query fails with
    // an error that must not reach the window code's error log.
    GLFWerrorfun previous = glfwSetErrorCallback(nullptr);
    // Stays 0 on each path that finds no plausible width, and getDPI reads 0 as "not measured".
    int dpi = 0;
    if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
        int widthMM = 0;
        int heightMM = 0;
        glfwGetMonitorPhysicalSize(monitor, &widthMM, &heightMM);
        const GLFWvidmode* mode = glfwGetVideoMode(monitor);
        if (mode && widthMM > 0 && mode->width > 0) {
            // Pixels per inch from the width alone: 1920 pixels over 527 mm give 48768 / 527 =
            // 92.5, cut to 92. A reported width of 16 mm would give 3048 and be dropped by the
            // range check.
            double value = double(mode->width) * 25.4 / double(widthMM);
            // A physical size the monitor reports wrongly gives nonsense.
            if (value >= 50.0 && value <= 1000.0)
                dpi = int(value);
        }
    }
    glfwSetErrorCallback(previous);
    return dpi;
#else
    return 0;
#endif
}

} // namespace

// ---- Device ----

int Device::getDPI()
{
    // The first answer is kept, even when it is the fallback, until setFallbackDPI clears it.
    if (s_dpi < 0) {
        int measured = measureDisplayDPI();
        s_dpi = measured > 0 ? measured : s_fallbackDPI;
    }
    return s_dpi;
}

// Clearing the cache makes the next getDPI measure again, so a measured value still wins over the
// one given here. Zero and negative values select DEFAULT_DPI.
void Device::setFallbackDPI(int dpi)
{
    s_fallbackDPI = dpi > 0 ? dpi : DEFAULT_DPI;
    s_dpi = -1;
}

void Device::setAccelerometerEnabled(bool isEnabled)
{
    AccelerometerDispatcher::sharedAccelerometerDispather()->setAccelerometerEnabled(isEnabled);
}

void Device::setAccelerometerInterval(float interval)
{
    AccelerometerDispatcher::sharedAccelerometerDispather()->setAccelerometerInterval(interval);
}

// Takes the same path as a sample from the InputInjector sink, so it is dropped while the
// accelerometer is disabled.
void Device::injectAcceleration(double x, double y, double z, double timestamp)
{
    AccelerometerDispatcher::sharedAccelerometerDispather()->accelerometer(x, y, z, timestamp);
}

void Device::setKeepScreenOn(bool /*keepScreenOn*/)
{
}

void Device::vibrate(float /*duration*/)
{
}

// The three output arguments are written only after a successful render; on null text or a null
// result the caller's values stay as they were.
Data Device::getTextureDataForText(const char* text, const FontDefinition& textDefinition, TextAlign align,
                                   int& width, int& height, bool& hasPremultipliedAlpha)
{
    if (!text)
        return Data();
    int w = 0;
    int h = 0;
    Data data = SystemFont::render(text, textDefinition, static_cast<uint8_t>(align), &w, &h);
    if (data.isNull())
        return Data();
    width = w;
    height = h;
    hasPremultipliedAlpha = true;
    return data;
}

// ---- AccelerometerDispatcher ----

AccelerometerDispatcher* AccelerometerDispatcher::sharedAccelerometerDispather()
{
    if (!s_sharedDispatcher) {
        s_sharedDispatcher = new AccelerometerDispatcher();
        // The sink looks the dispatcher up at each call instead of capturing it, so it never holds
        // a pointer to a deleted one.
        InputInjector::setAccelerometerSink([](double x, double y, double z, double timestamp) {
            if (s_sharedDispatcher)
                s_sharedDispatcher->accelerometer(x, y, z, timestamp);
        });
    }
    return s_sharedDispatcher;
}

void AccelerometerDispatcher::destroyInstance()
{
    if (s_sharedDispatcher) {
        // The sink goes first, so no sample can be routed here during the delete. The destructor
        // then clears the shared pointer, and a later sharedAccelerometerDispather call builds and
        // hooks up a new instance.
        InputInjector::setAccelerometerSink(nullptr);
        delete s_sharedDispatcher;
    }
}

AccelerometerDispatcher::AccelerometerDispatcher()
    : _acceleration(new Acceleration())
{
}

AccelerometerDispatcher::~AccelerometerDispatcher()
{
    // Only the shared instance clears the pointer; destroying another one leaves it alone.
    if (s_sharedDispatcher == this)
        s_sharedDispatcher = nullptr;
    delete _acceleration;
}

void AccelerometerDispatcher::setAccelerometerEnabled(bool isEnabled)
{
    _enabled = isEnabled;
}

void AccelerometerDispatcher::setAccelerometerInterval(float interval)
{
    _interval = interval;
}

void AccelerometerDispatcher::accelerometer(double x, double y, double z, double timestamp)
{
    // A sample that arrives while disabled is not stored either, so _acceleration keeps the last
    // accepted one.
    if (!_enabled)
        return;
    _acceleration->x = x;
    _acceleration->y = y;
    _acceleration->z = z;
    _acceleration->timestamp = timestamp;

    // Both inputs are copied first because the quarter turns write x before they compute y from
    // the old x.
    const double x0 = _acceleration->x;
    const double y0 = _acceleration->y;
    switch (_orientation) {
    case PORTRAIT:
        break;
    case PORTRAIT_UPSIDE_DOWN:
        // Half a turn: both screen axes point the other way. x and y are
        // negated, not also swapped: a swap belongs to a quarter turn.
        _acceleration->x = -x0;
        _acceleration->y = -y0;
        break;
    // A quarter turn: (0.5, -0.8) becomes (0.8, 0.5). LANDSCAPE_LEFT turns the other way and gives
    // (-0.8, -0.5). z is the same in each orientation.
    case LANDSCAPE_RIGHT:
        _acceleration->x = -y0;
        _acceleration->y = x0;
        break;
    case LANDSCAPE_LEFT:
        _acceleration->x = y0;
        _acceleration->y = -x0;
        break;
    // An unlisted orientation is logged, and the sample still goes out unrotated.
    default:
        log("unknow orientation");
        break;
    }

    Director* director = Director::getInstance();
    EventDispatcher* dispatcher = director ? director->getEventDispatcher() : nullptr;
    if (!dispatcher)
        return;
    EventAcceleration event(*_acceleration);
    // The event lives on this stack frame, so listeners must not keep its address after the
    // dispatch.
    dispatcher->dispatchEvent(&event);
}

} // namespace cc
