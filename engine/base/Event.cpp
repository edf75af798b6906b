/*
 * Starts an event unstopped and without a target, whatever its type.
 */
#include "base/Event.h"

namespace cc {

Event::Event(Type type)
    : _type(type)
    , _isStopped(false)
    , _currentTarget(nullptr)
{
}

Event::~Event() = default;

} // namespace cc
