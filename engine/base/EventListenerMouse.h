#pragma once
// Listens to mouse buttons, movement and scrolling.

#include "base/EventListener.h"

namespace cc {

class EventListenerMouse : public EventListener {
public:
    static const std::string LISTENER_ID;

    static EventListenerMouse* create();

    // Always available, even without callbacks.
    bool checkAvailable() override;
    EventListenerMouse* clone() override;

    EventListenerMouse();
    bool init();

    // Each receives the EventMouse.
    std::function<void(Event*)> onMouseDown;
    std::function<void(Event*)> onMouseUp;
    std::function<void(Event*)> onMouseMove;
    std::function<void(Event*)> onMouseScroll;
};

} // namespace cc
