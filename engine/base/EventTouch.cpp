/*
 * Starts a touch event in the began phase, without touches.
 */
#include "base/EventTouch.h"

namespace cc {

EventTouch::EventTouch()
    : Event(Type::TOUCH)
    , _eventCode(EventCode::BEGAN)
{
    _touches.reserve(MAX_TOUCHES);
}

} // namespace cc
