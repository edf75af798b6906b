/*
 * Sorts mouse events by kind and hands each to its own handler. The base class stores a single
 * wrapper, made at init, which reads the event's kind and calls the matching public member if it
 * is set.
 */
#include "base/EventListenerMouse.h"

#include "base/EventMouse.h"

namespace cc {

const std::string EventListenerMouse::LISTENER_ID = "__cc_mouse";

EventListenerMouse::EventListenerMouse() = default;

EventListenerMouse* EventListenerMouse::create()
{
    return createWith<EventListenerMouse>([](EventListenerMouse* l) { return l->init(); });
}

bool EventListenerMouse::init()
{
    auto listener = [this](Event* event) {
        auto mouseEvent = static_cast<EventMouse*>(event);
        switch (mouseEvent->getMouseEventType()) {
        case EventMouse::MouseEventType::MOUSE_DOWN:
            if (onMouseDown)
                onMouseDown(event);
            break;
        case EventMouse::MouseEventType::MOUSE_UP:
            if (onMouseUp)
                onMouseUp(event);
            break;
        case EventMouse::MouseEventType::MOUSE_MOVE:
            if (onMouseMove)
                onMouseMove(event);
            break;
        case EventMouse::MouseEventType::MOUSE_SCROLL:
            if (onMouseScroll)
                onMouseScroll(event);
            break;
        // MOUSE_NONE, the one remaining kind, calls nothing.
        default:
            break;
        }
    };
    return EventListener::init(Type::MOUSE, LISTENER_ID, listener);
}

bool EventListenerMouse::checkAvailable()
{
    return true;
}

EventListenerMouse* EventListenerMouse::clone()
{
    // Only the four handlers are carried over; init leaves the copy paused, enabled and with fixed
    // priority 0, whatever this listener's settings.
    EventListenerMouse* ret = EventListenerMouse::create();
    if (ret) {
        ret->onMouseDown = onMouseDown;
        ret->onMouseUp = onMouseUp;
        ret->onMouseMove = onMouseMove;
        ret->onMouseScroll = onMouseScroll;
    }
    return ret;
}

} // namespace cc
