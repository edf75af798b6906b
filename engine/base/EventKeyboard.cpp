/*
 * Builds a keyboard event from one key and its pressed state.
 */
#include "base/EventKeyboard.h"

namespace cc {

EventKeyboard::EventKeyboard(KeyCode keyCode, bool isPressed)
    : Event(Type::KEYBOARD)
    , _keyCode(keyCode)
    , _isPressed(isPressed)
{
}

} // namespace cc
