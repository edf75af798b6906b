#pragma once
// Listens to the custom events of one name.

#include "base/EventListener.h"

namespace cc {

class EventCustom;

class EventListenerCustom : public EventListener {
public:
    // The listener id is the event name.
    static EventListenerCustom* create(const std::string& eventName, const std::function<void(EventCustom*)>& callback);

    bool checkAvailable() override;
    EventListenerCustom* clone() override;

    EventListenerCustom();
    bool init(const ListenerID& listenerId, const std::function<void(EventCustom*)>& callback);

protected:
    std::function<void(EventCustom*)> _onCustomEvent;
};

} // namespace cc
