/*
 * Splits keyboard events between a press handler and a release handler. The base class stores one
 * wrapper that picks between them by the event's pressed flag; both may be set or replaced after
 * creation.
 */
#include "base/EventListenerKeyboard.h"

namespace cc {

const std::string EventListenerKeyboard::LISTENER_ID = "__cc_keyboard";

EventListenerKeyboard::EventListenerKeyboard() = default;

EventListenerKeyboard* EventListenerKeyboard::create()
{
    return createWith<EventListenerKeyboard>([](EventListenerKeyboard* l) { return l->init(); });
}

bool EventListenerKeyboard::init()
{
    auto listener = [this](Event* event) {
        auto keyboardEvent = static_cast<EventKeyboard*>(event);
        if (keyboardEvent->isPressed()) {
            if (onKeyPressed)
                onKeyPressed(keyboardEvent->getKeyCode(), event);
        } else {
            if (onKeyReleased)
                onKeyReleased(keyboardEvent->getKeyCode(), event);
        }
    };
    return EventListener::init(Type::KEYBOARD, LISTENER_ID, listener);
}

bool EventListenerKeyboard::checkAvailable()
{
    // One handler is enough; the wrapper skips the one that is empty, so a listener for releases
    // only is valid.
    return onKeyPressed || onKeyReleased;
}

EventListenerKeyboard* EventListenerKeyboard::clone()
{
    EventListenerKeyboard* ret = EventListenerKeyboard::create();
    if (ret) {
        ret->onKeyPressed = onKeyPressed;
        ret->onKeyReleased = onKeyReleased;
    }
    return ret;
}

} // namespace cc
