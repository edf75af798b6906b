#pragma once
// Listens to focus moving between widgets.

#include "base/EventListener.h"

namespace cc {

namespace ui {
class Widget;
}

class EventListenerFocus : public EventListener {
public:
    static const std::string LISTENER_ID;

    static EventListenerFocus* create();

    bool checkAvailable() override;
    EventListenerFocus* clone() override;

    EventListenerFocus();
    bool init();

    // (widget losing focus, widget gaining focus)
    std::function<void(ui::Widget*, ui::Widget*)> onFocusChanged;
};

} // namespace cc
