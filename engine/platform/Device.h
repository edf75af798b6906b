#pragma once
// Device services: the screen's dots per inch, the accelerometer, keeping the
// screen awake, vibration, and rasterising a text string with the system's
// fonts into an RGBA bitmap (the system-font path of string textures).
//
// On this host the accelerometer is fed by injected samples (the input
// injector, tests): the dispatcher hands each sample, while enabled, to the
// director's event dispatcher as one EventAcceleration.

#include "base/Data.h"
#include "base/EventAcceleration.h"
#include "platform/FontDefinition.h"

#include <cstdint>

namespace cc {

class Device {
public:
    // The alignment code of getTextureDataForText: the high nibble is the
    // vertical alignment (1 top, 3 centre, anything else bottom), the low
    // nibble the horizontal one (2 right, 3 centre, anything else left).
    enum class TextAlign : uint8_t {
        CENTER = 0x33,
        TOP = 0x13,
        TOP_RIGHT = 0x12,
        RIGHT = 0x32,
        BOTTOM_RIGHT = 0x22,
        BOTTOM = 0x23,
        BOTTOM_LEFT = 0x21,
        LEFT = 0x31,
        TOP_LEFT = 0x11,
    };

    // The DPI reported when no display can be measured.
    static const int DEFAULT_DPI = 160;

    // Computed once and cached: the primary monitor's pixels per inch while
    // a window is open (its video mode over its physical size), otherwise the
    // fallback DPI.
    static int getDPI();
    // Sets the fallback DPI (values below 1 restore 160) and forgets the
    // cached value, so that the next getDPI computes it again.
    static void setFallbackDPI(int dpi);

    static void setAccelerometerEnabled(bool isEnabled);
    // Seconds between samples; kept for the sample source.
    static void setAccelerometerInterval(float interval);
    // Feeds one accelerometer sample (x, y, z in units of gravity, time in
    // seconds) to the shared dispatcher; dropped while it is disabled.
    static void injectAcceleration(double x, double y, double z, double timestamp);

    // Nothing to do on a desktop: the screen saver is the session's business.
    static void setKeepScreenOn(bool keepScreenOn);
    // No vibration motor on a desktop.
    static void vibrate(float duration);

    // Rasterises the UTF-8 text with the definition's font (name without
    // folder or extension; an unknown name falls back to the system font),
    // size, dimensions, fill colour and stroke, with the given alignment.
    // Gives premultiplied RGBA rows, top row first, with the bitmap's size
    // in width and height and true in hasPremultipliedAlpha. A null text,
    // no usable font or a bitmap that cannot be made give an empty Data;
    // the outputs are then untouched.
    static Data getTextureDataForText(const char* text, const FontDefinition& textDefinition, TextAlign align,
                                      int& width, int& height, bool& hasPremultipliedAlpha);

private:
    Device() = delete;
};

// Receives accelerometer samples, turns them to the orientation of the user
// interface and dispatches one EventAcceleration per sample through the
// director's event dispatcher. Main thread only.
class AccelerometerDispatcher {
public:
    // The user interface's orientation, which decides how sample axes map
    // onto screen axes.
    enum Orientation {
        PORTRAIT = 1,
        PORTRAIT_UPSIDE_DOWN = 2,
        LANDSCAPE_RIGHT = 3,
        LANDSCAPE_LEFT = 4,
    };

    // The shared dispatcher, created on first call. Creating it routes the
    // input injector's accelerometer samples to it.
    static AccelerometerDispatcher* sharedAccelerometerDispather();
    // Deletes the shared dispatcher and gives the input injector back its
    // own sample path.
    static void destroyInstance();

    void setAccelerometerEnabled(bool isEnabled);
    bool isAccelerometerEnabled() const { return _enabled; }
    void setAccelerometerInterval(float interval);
    float getAccelerometerInterval() const { return _interval; }

    // A desktop has no status bar to ask: the orientation is portrait (sample
    // axes are screen axes) unless the host sets another.
    void setInterfaceOrientation(int orientation) { _orientation = orientation; }
    int getInterfaceOrientation() const { return _orientation; }

    // One sample from the source; ignored while disabled.
    void accelerometer(double x, double y, double z, double timestamp);

    ~AccelerometerDispatcher();
    AccelerometerDispatcher(const AccelerometerDispatcher&) = delete;
    AccelerometerDispatcher& operator=(const AccelerometerDispatcher&) = delete;

private:
    AccelerometerDispatcher();

    // The last sample, reused for every event.
    Acceleration* _acceleration = nullptr;
    bool _enabled = false;
    float _interval = 0.0f;
    int _orientation = PORTRAIT;
};

} // namespace cc
