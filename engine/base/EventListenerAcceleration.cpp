/*
 * Delivers accelerometer samples to a typed callback. The init method wraps it in a generic event
 * callback, which the base class stores and which unpacks the sample.
 */
#include "base/EventListenerAcceleration.h"

#include "base/EventAcceleration.h"

namespace cc {

const std::string EventListenerAcceleration::LISTENER_ID = "__cc_acceleration";

EventListenerAcceleration::EventListenerAcceleration() = default;

EventListenerAcceleration* EventListenerAcceleration::create(const std::function<void(Acceleration*, Event*)>& callback)
{
    return createWith<EventListenerAcceleration>([&](EventListenerAcceleration* l) { return l->init(callback); });
}

bool EventListenerAcceleration::init(const std::function<void(Acceleration*, Event*)>& callback)
{
    onAccelerationEvent = callback;
    // The lambda captures this and reads the member at call time, so a callback replaced later
    // takes effect and an empty one is skipped.
    auto listener = [this](Event* event) {
        auto accEvent = static_cast<EventAcceleration*>(event);
        if (onAccelerationEvent)
            onAccelerationEvent(accEvent->getAcceleration(), event);
    };
    return EventListener::init(Type::ACCELERATION, LISTENER_ID, listener);
}

bool EventListenerAcceleration::checkAvailable()
{
    return true;
}

EventListenerAcceleration* EventListenerAcceleration::clone()
{
    return EventListenerAcceleration::create(onAccelerationEvent);
}

} // namespace cc
