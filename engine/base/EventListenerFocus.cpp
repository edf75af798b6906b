/*
 * Passes focus changes on as a pair of widgets. Creation sets up only the wrapper; the handler is
 * assigned to the public member afterwards and looked up at each event.
 */
#include "base/EventListenerFocus.h"

#include "base/EventFocus.h"

namespace cc {

const std::string EventListenerFocus::LISTENER_ID = "__cc_focus_event";

EventListenerFocus::EventListenerFocus() = default;

EventListenerFocus* EventListenerFocus::create()
{
    return createWith<EventListenerFocus>([](EventListenerFocus* l) { return l->init(); });
}

bool EventListenerFocus::init()
{
    auto listener = [this](Event* event) {
        auto focusEvent = static_cast<EventFocus*>(event);
        if (onFocusChanged)
            onFocusChanged(focusEvent->getWidgetLoseFocus(), focusEvent->getWidgetGetFocus());
    };
    return EventListener::init(Type::FOCUS, LISTENER_ID, listener);
}

bool EventListenerFocus::checkAvailable()
{
    return static_cast<bool>(onFocusChanged);
}

EventListenerFocus* EventListenerFocus::clone()
{
    // Creating afresh gives the copy a wrapper bound to itself; copying the stored one would keep
    // calling this object.
    EventListenerFocus* ret = EventListenerFocus::create();
    if (ret)
        ret->onFocusChanged = onFocusChanged;
    return ret;
}

} // namespace cc
