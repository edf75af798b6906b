/*
 * Tags the event CUSTOM; user data stays null until set.
 */
#include "base/EventCustom.h"

namespace cc {

EventCustom::EventCustom(const std::string& eventName)
    : Event(Type::CUSTOM)
    , _userData(nullptr)
    , _eventName(eventName)
{
}

} // namespace cc
