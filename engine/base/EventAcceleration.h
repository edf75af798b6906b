#pragma once
// An accelerometer sample and the event that carries a copy of it.

#include "base/Event.h"

namespace cc {

// One accelerometer sample: x, y and z in units of gravity, the time in seconds.
class Acceleration : public Ref {
public:
    Acceleration() = default;
    Acceleration(const Acceleration& other)
        : Ref()
        , x(other.x)
        , y(other.y)
        , z(other.z)
        , timestamp(other.timestamp)
    {
    }
    Acceleration& operator=(const Acceleration& other)
    {
        x = other.x;
        y = other.y;
        z = other.z;
        timestamp = other.timestamp;
        return *this;
    }

    double x = 0;
    double y = 0;
    double z = 0;
    double timestamp = 0;
};

class EventAcceleration : public Event {
public:
    explicit EventAcceleration(const Acceleration& acc);

    // The event's own copy of the sample.
    const Acceleration* getAcceleration() const { return &_acc; }
    Acceleration* getAcceleration() { return &_acc; }

private:
    Acceleration _acc;
};

} // namespace cc
