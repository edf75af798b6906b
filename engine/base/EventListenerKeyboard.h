/*
 * Declares a keyboard event listener with separate, optional handlers for the two key states.
 */
#pragma once
// Listens to key presses and releases.

#include "base/EventKeyboard.h"
#include "base/EventListener.h"

namespace cc {

class EventListenerKeyboard : public EventListener {
public:
    static const std::string LISTENER_ID;

    static EventListenerKeyboard* create();

    bool checkAvailable() override;
    EventListenerKeyboard* clone() override;

    EventListenerKeyboard();
    bool init();

    // Set this or the release handler, or checkAvailable returns false.
    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyPressed;
    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyReleased;
};

} // namespace cc
