#pragma once
// Listens to accelerometer samples.

#include "base/EventListener.h"

namespace cc {

class Acceleration;

class EventListenerAcceleration : public EventListener {
public:
    static const std::string LISTENER_ID;

    static EventListenerAcceleration* create(const std::function<void(Acceleration*, Event*)>& callback);

    // Always available; an empty callback simply calls nothing.
    bool checkAvailable() override;
    EventListenerAcceleration* clone() override;

    EventListenerAcceleration();
    bool init(const std::function<void(Acceleration*, Event*)>& callback);

    std::function<void(Acceleration*, Event*)> onAccelerationEvent;
};

} // namespace cc
