/*
 * Tags the event ACCELERATION and copies the sample into it.
 */
#include "base/EventAcceleration.h"

namespace cc {

EventAcceleration::EventAcceleration(const Acceleration& acc)
    : Event(Type::ACCELERATION)
    , _acc(acc)
{
}

} // namespace cc
