/*
 * Forwards custom events to a callback, with the event name as listener id. The base class keeps a
 * wrapper that casts the generic event before the call.
 */
#include "base/EventListenerCustom.h"

#include "base/EventCustom.h"

namespace cc {

EventListenerCustom::EventListenerCustom() = default;

EventListenerCustom* EventListenerCustom::create(const std::string& eventName, const std::function<void(EventCustom*)>& callback)
{
    return createWith<EventListenerCustom>([&](EventListenerCustom* l) { return l->init(eventName, callback); });
}

bool EventListenerCustom::init(const ListenerID& listenerId, const std::function<void(EventCustom*)>& callback)
{
    _onCustomEvent = callback;
    auto listener = [this](Event* event) {
        if (_onCustomEvent)
            _onCustomEvent(static_cast<EventCustom*>(event));
    };
    return EventListener::init(Type::CUSTOM, listenerId, listener);
}

bool EventListenerCustom::checkAvailable()
{
    // The wrapper is set by every init, so the second test is what rejects an empty callback.
    return EventListener::checkAvailable() && static_cast<bool>(_onCustomEvent);
}

EventListenerCustom* EventListenerCustom::clone()
{
    return EventListenerCustom::create(_listenerID, _onCustomEvent);
}

} // namespace cc
