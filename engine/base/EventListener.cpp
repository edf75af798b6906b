/*
 * Holds the state common to the listener kinds; each kind's init passes its type, id and callback
 * to the base init.
 */
#include "base/EventListener.h"

namespace cc {

const std::string EventListener::CONTROLLER_LISTENER_ID = "__cc_controller";

EventListener::EventListener()
    : _type(Type::UNKNOWN)
    , _isRegistered(false)
    , _fixedPriority(0)
    , _node(nullptr)
    , _paused(true)
    , _isEnabled(true)
{
}

EventListener::~EventListener() = default;

bool EventListener::init(Type type, const ListenerID& listenerID, const std::function<void(Event*)>& callback)
{
    _onEvent = callback;
    _type = type;
    _listenerID = listenerID;
    // The flags are reset here, but the fixed priority and the associated node keep their values.
    _isRegistered = false;
    _paused = true;
    _isEnabled = true;
    return true;
}

bool EventListener::checkAvailable()
{
    return static_cast<bool>(_onEvent);
}

} // namespace cc
