/*
 * Builds a focus event that holds the losing and gaining widgets as bare pointers.
 */
#include "base/EventFocus.h"

namespace cc {

EventFocus::EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus)
    : Event(Type::FOCUS)
    , _widgetGetFocus(widgetGetFocus)
    , _widgetLoseFocus(widgetLoseFocus)
{
}

} // namespace cc
