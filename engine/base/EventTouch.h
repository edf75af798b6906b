#pragma once
// One phase of one or more touches, as sent by the GL view.

#include "base/Event.h"

#include <vector>

namespace cc {

class Touch;

class EventTouch : public Event {
public:
    // The most touches the GL view tracks at once.
    static const int MAX_TOUCHES = 15;

    enum class EventCode {
        BEGAN = 0,
        MOVED = 1,
        ENDED = 2,
        CANCELLED = 3,
    };

    EventTouch();

    EventCode getEventCode() const { return _eventCode; }
    void setEventCode(EventCode eventCode) { _eventCode = eventCode; }

    // The touches are borrowed from the GL view, which keeps them alive.
    const std::vector<Touch*>& getTouches() const { return _touches; }
    void setTouches(const std::vector<Touch*>& touches) { _touches = touches; }

private:
    EventCode _eventCode;
    std::vector<Touch*> _touches;
};

} // namespace cc
