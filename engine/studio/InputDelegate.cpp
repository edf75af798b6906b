/*
 * Turns three input switches into event listeners: each setter stores its flag, then creates a
 * listener whose callbacks forward to the virtual hooks, or drops the one it holds. Registration
 * and removal go through addListener and dropListener, which share one retained dispatcher among
 * the three listener slots. The touch mode and priority are read only while a touch listener is
 * being made, so changing either while touch is on turns touch off and on again.
 */
#include "studio/InputDelegate.h"

#include "base/EventDispatcher.h"
#include "base/EventListenerAcceleration.h"
#include "base/EventListenerKeyboard.h"
#include "base/EventListenerTouch.h"
#include "base/MainLoop.h"
#include "platform/Device.h"

namespace ccs {

namespace {

// Looked up on each call, so the result can differ from the dispatcher already held in
// _dispatcher.
cc::EventDispatcher* currentDispatcher()
{
    return cc::MainLoop::getInstance()->getEventDispatcher();
}

} // namespace

InputDelegate::InputDelegate() = default;

InputDelegate::~InputDelegate()
{
    // The callbacks capture a raw this, so the listeners have to be unregistered before the object
    // is gone.
    dropListener(_touchListener);
    dropListener(_keyboardListener);
    dropListener(_accelerometerListener);
    cc::Device::setAccelerometerEnabled(false);
}

// Each listener is retained while held and remembers the dispatcher it went
// to, so removing it later is safe even when the director has been replaced
// in between.
void InputDelegate::addListener(cc::EventListener*& slot, cc::EventListener* listener, int priority)
{
    // Callers may pass the result of create unchecked; a null listener leaves the slot and the
    // dispatcher untouched.
    if (!listener)
        return;
    cc::EventDispatcher* dispatcher = currentDispatcher();
    if (!dispatcher)
        return;
    listener->retain();
    // The slot must be empty on entry, since an older pointer would be overwritten without being
    // removed or released. The setters ensure this by dropping first or by acting only on a change
    // of flag.
    slot = listener;
    // Only the first listener picks the dispatcher. Later ones join it while any is held, so a
    // single pointer is enough to remove them all.
    if (!_dispatcher) {
        _dispatcher = dispatcher;
        _dispatcher->retain();
    }
    _dispatcher->addEventListenerWithFixedPriority(listener, priority);
}

void InputDelegate::dropListener(cc::EventListener*& slot)
{
    if (!slot)
        return;
    if (_dispatcher)
        _dispatcher->removeEventListener(slot);
    // The slot's own reference is given up only after the removal, which keeps the pointer valid
    // during that call.
    slot->release();
    slot = nullptr;
    // Once the last slot is empty the dispatcher is let go, and the next addListener takes
    // whichever is then current.
    if (!_touchListener && !_keyboardListener && !_accelerometerListener && _dispatcher) {
        _dispatcher->release();
        _dispatcher = nullptr;
    }
}

bool InputDelegate::isTouchEnabled() const
{
    return _touchEnabled;
}

void InputDelegate::setTouchEnabled(bool enabled)
{
    // Repeating the current state does nothing, so a second listener is never made over a held
    // one.
    if (_touchEnabled == enabled)
        return;
    _touchEnabled = enabled;
    if (!enabled) {
        dropListener(_touchListener);
        return;
    }
    if (_touchMode == TOUCH_ONE_BY_ONE) {
        auto* listener = cc::EventListenerTouchOneByOne::create();
        if (!listener)
            return;
        listener->setSwallowTouches(true);
        listener->onTouchBegan = [this](cc::Touch* t, cc::Event* e) { return onTouchBegan(t, e); };
        listener->onTouchMoved = [this](cc::Touch* t, cc::Event* e) { onTouchMoved(t, e); };
        listener->onTouchEnded = [this](cc::Touch* t, cc::Event* e) { onTouchEnded(t, e); };
        listener->onTouchCancelled = [this](cc::Touch* t, cc::Event* e) { onTouchCancelled(t, e); };
        addListener(_touchListener, listener, _touchPriority);
    } else {
        auto* listener = cc::EventListenerTouchAllAtOnce::create();
        if (!listener)
            return;
        listener->onTouchesBegan = [this](const std::vector<cc::Touch*>& t, cc::Event* e) { onTouchesBegan(t, e); };
        listener->onTouchesMoved = [this](const std::vector<cc::Touch*>& t, cc::Event* e) { onTouchesMoved(t, e); };
        listener->onTouchesEnded = [this](const std::vector<cc::Touch*>& t, cc::Event* e) { onTouchesEnded(t, e); };
        listener->onTouchesCancelled = [this](const std::vector<cc::Touch*>& t, cc::Event* e) {
            onTouchesCancelled(t, e);
        };
        addListener(_touchListener, listener, _touchPriority);
    }
}

bool InputDelegate::isAccelerometerEnabled() const
{
    return _accelerometerEnabled;
}

void InputDelegate::setAccelerometerEnabled(bool enabled)
{
    if (_accelerometerEnabled == enabled)
        return;
    _accelerometerEnabled = enabled;
    dropListener(_accelerometerListener);
    cc::Device::setAccelerometerEnabled(enabled);
    if (!enabled)
        return;
    // No null check is needed here because nothing is set on the listener before addListener,
    // which tests it.
    auto* listener =
        cc::EventListenerAcceleration::create([this](cc::Acceleration* acc, cc::Event* e) { onAcceleration(acc, e); });
    addListener(_accelerometerListener, listener, -1);
}

bool InputDelegate::isKeypadEnabled() const
{
    return _keypadEnabled;
}

void InputDelegate::setKeypadEnabled(bool enabled)
{
    if (_keypadEnabled == enabled)
        return;
    _keypadEnabled = enabled;
    dropListener(_keyboardListener);
    if (!enabled)
        return;
    auto* listener = cc::EventListenerKeyboard::create();
    if (!listener)
        return;
    listener->onKeyPressed = [this](cc::EventKeyboard::KeyCode key, cc::Event* e) { onKeyPressed(key, e); };
    listener->onKeyReleased = [this](cc::EventKeyboard::KeyCode key, cc::Event* e) { onKeyReleased(key, e); };
    addListener(_keyboardListener, listener, -1);
}

void InputDelegate::setTouchMode(int mode)
{
    if (_touchMode == mode)
        return;
    // Stored before the toggle because setTouchEnabled reads it. Going from 0 to 1 with touch on
    // drops the all-at-once listener, then makes a one-by-one listener.
    _touchMode = mode;
    if (_touchEnabled) {
        // Both calls are needed: with the flag already true, setTouchEnabled(true) alone would
        // return early.
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

int InputDelegate::getTouchMode() const
{
    return _touchMode;
}

void InputDelegate::setTouchPriority(int priority)
{
    if (_touchPriority == priority)
        return;
    // The priority is handed over only at registration, so with touch off a new value simply waits
    // for the next enable.
    _touchPriority = priority;
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

int InputDelegate::getTouchPriority() const
{
    return _touchPriority;
}

void InputDelegate::onAcceleration(cc::Acceleration*, cc::Event*) {}
void InputDelegate::onKeyPressed(cc::EventKeyboard::KeyCode, cc::Event*) {}
void InputDelegate::onKeyReleased(cc::EventKeyboard::KeyCode, cc::Event*) {}

bool InputDelegate::onTouchBegan(cc::Touch*, cc::Event*)
{
    // Since the one-by-one listener swallows touches, a subclass that wants some to pass on must
    // override this and return false for them.
    return true;
}

void InputDelegate::onTouchMoved(cc::Touch*, cc::Event*) {}
void InputDelegate::onTouchEnded(cc::Touch*, cc::Event*) {}
void InputDelegate::onTouchCancelled(cc::Touch*, cc::Event*) {}
// The plural hooks are reached only from the all-at-once listener, the single-touch ones only from
// the one-by-one listener; a subclass must override the set that matches its mode.
void InputDelegate::onTouchesBegan(const std::vector<cc::Touch*>&, cc::Event*) {}
void InputDelegate::onTouchesMoved(const std::vector<cc::Touch*>&, cc::Event*) {}
void InputDelegate::onTouchesEnded(const std::vector<cc::Touch*>&, cc::Event*) {}
void InputDelegate::onTouchesCancelled(const std::vector<cc::Touch*>&, cc::Event*) {}

} // namespace ccs
