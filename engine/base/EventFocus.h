#pragma once
// Announces that keyboard focus moved from one widget to another.

#include "base/Event.h"

namespace cc {

namespace ui {
class Widget;
}

class EventFocus : public Event {
public:
    // Either widget may be null.
    EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus);

    ui::Widget* getWidgetGetFocus() const { return _widgetGetFocus; }
    ui::Widget* getWidgetLoseFocus() const { return _widgetLoseFocus; }

private:
    ui::Widget* _widgetGetFocus;
    ui::Widget* _widgetLoseFocus;
};

} // namespace cc
