#pragma once
// A mix-in that turns touch, keyboard and accelerometer input on and off by
// registering and removing listeners with the director's event dispatcher.
// Each listener callback calls a virtual hook of the delegate; the hooks do
// nothing here (onTouchBegan claims the touch) and a subclass overrides
// them. Main thread only.

#include "base/EventKeyboard.h"

#include <vector>

namespace cc {
class Acceleration;
class Event;
class EventDispatcher;
class EventListener;
class Touch;
} // namespace cc

namespace ccs {

class InputDelegate {
public:
    // Touch modes: one listener for all touches of an event, or one that sees
    // one touch at a time and swallows what it claims.
    static constexpr int TOUCH_ALL_AT_ONCE = 0;
    static constexpr int TOUCH_ONE_BY_ONE = 1;

    InputDelegate();
    // Removes the listeners still held (touch, keyboard, acceleration), then
    // always turns the device accelerometer off.
    virtual ~InputDelegate();

    virtual bool isTouchEnabled() const;
    virtual void setTouchEnabled(bool enabled);
    virtual bool isAccelerometerEnabled() const;
    // Also switches the device accelerometer.
    virtual void setAccelerometerEnabled(bool enabled);
    virtual bool isKeypadEnabled() const;
    virtual void setKeypadEnabled(bool enabled);
    // A changed mode or priority re-registers the touch listener when touch
    // is on. Any mode other than 1 is all at once.
    virtual void setTouchMode(int mode);
    virtual int getTouchMode() const;
    virtual void setTouchPriority(int priority);
    virtual int getTouchPriority() const;

    virtual void onAcceleration(cc::Acceleration* acc, cc::Event* event);
    virtual void onKeyPressed(cc::EventKeyboard::KeyCode keyCode, cc::Event* event);
    virtual void onKeyReleased(cc::EventKeyboard::KeyCode keyCode, cc::Event* event);
    virtual bool onTouchBegan(cc::Touch* touch, cc::Event* event);
    virtual void onTouchMoved(cc::Touch* touch, cc::Event* event);
    virtual void onTouchEnded(cc::Touch* touch, cc::Event* event);
    virtual void onTouchCancelled(cc::Touch* touch, cc::Event* event);
    virtual void onTouchesBegan(const std::vector<cc::Touch*>& touches, cc::Event* event);
    virtual void onTouchesMoved(const std::vector<cc::Touch*>& touches, cc::Event* event);
    virtual void onTouchesEnded(const std::vector<cc::Touch*>& touches, cc::Event* event);
    virtual void onTouchesCancelled(const std::vector<cc::Touch*>& touches, cc::Event* event);

    // The registered listeners, or null while an input is off.
    cc::EventListener* getTouchListener() const { return _touchListener; }
    cc::EventListener* getAccelerometerListener() const { return _accelerometerListener; }
    cc::EventListener* getKeyboardListener() const { return _keyboardListener; }

    InputDelegate(const InputDelegate&) = delete;
    InputDelegate& operator=(const InputDelegate&) = delete;

protected:
    // Registers `listener` (retained into `slot`) at the fixed priority.
    void addListener(cc::EventListener*& slot, cc::EventListener* listener, int priority);
    // Removes and releases the listener in `slot`, if any.
    void dropListener(cc::EventListener*& slot);

    bool _touchEnabled = false;
    cc::EventListener* _touchListener = nullptr;
    bool _accelerometerEnabled = false;
    cc::EventListener* _accelerometerListener = nullptr;
    bool _keypadEnabled = false;
    cc::EventListener* _keyboardListener = nullptr;
    int _touchPriority = -1;
    int _touchMode = TOUCH_ALL_AT_ONCE;
    // The dispatcher the held listeners went to (retained while any is held).
    cc::EventDispatcher* _dispatcher = nullptr;
};

} // namespace ccs
