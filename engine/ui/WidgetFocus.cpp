// Keyboard focus of the widget base: the one focused widget of the process,
// focus moves and their announcements, the widget-level search for the next
// widget, and the D-pad navigation controller.

#include "ui/Widget.h"

#include "base/EventDispatcher.h"
#include "base/EventFocus.h"
#include "base/EventKeyboard.h"
#include "base/EventListenerKeyboard.h"
#include "director/Director.h"
#include "ui/Layout.h"

namespace cc::ui {

namespace {

bool isLayout(Widget* widget)
{
    return dynamic_cast<Layout*>(widget) != nullptr;
}

} // namespace

// Turns releases of the D-pad keys (159-162) into focus moves from the first
// focused widget. The keyboard listener sits in the director's event
// dispatcher with fixed priority 1 while navigation is on.
class Widget::FocusNavigationController {
public:
    FocusNavigationController() = default;
    ~FocusNavigationController() { removeKeyboardEventListener(); }
    FocusNavigationController(const FocusNavigationController&) = delete;
    FocusNavigationController& operator=(const FocusNavigationController&) = delete;

    void enableFocusNavigation(bool flag)
    {
        if (_enableFocusNavigation == flag)
            return;
        _enableFocusNavigation = flag;
        if (flag)
            addKeyboardEventListener();
        else
            removeKeyboardEventListener();
    }

    void setFirstFocusedWidget(Widget* widget) { _firstFocusedWidget = widget; }
    Widget* getFirstFocusedWidget() const { return _firstFocusedWidget; }

    // Deletes the controller, or, while its key handler runs (a focus
    // callback may end navigation or destroy the focused widget), stops its
    // listener and deletes it when the handler returns.
    static void destroy(FocusNavigationController* controller)
    {
        if (controller->_handling > 0) {
            controller->removeKeyboardEventListener();
            controller->_enableFocusNavigation = false;
            controller->_firstFocusedWidget = nullptr;
            controller->_deleteWhenDone = true;
            return;
        }
        delete controller;
    }

private:
    void onKeypadKeyReleased(EventKeyboard::KeyCode keyCode, Event*)
    {
        if (!_enableFocusNavigation || _firstFocusedWidget == nullptr)
            return;
        FocusDirection direction;
        switch (keyCode) {
        case EventKeyboard::KeyCode::KEY_DPAD_LEFT:
            direction = FocusDirection::LEFT;
            break;
        case EventKeyboard::KeyCode::KEY_DPAD_RIGHT:
            direction = FocusDirection::RIGHT;
            break;
        case EventKeyboard::KeyCode::KEY_DPAD_UP:
            direction = FocusDirection::UP;
            break;
        case EventKeyboard::KeyCode::KEY_DPAD_DOWN:
            direction = FocusDirection::DOWN;
            break;
        default:
            return;
        }

        ++_handling;
        {
            Widget* first = _firstFocusedWidget;
            RefHold hold(first);
            Widget* next = first->findNextFocusedWidget(direction, first);
            // Once destroyed, the controller keeps no widget: the one found
            // may have gone with the focused widget.
            if (!_deleteWhenDone)
                _firstFocusedWidget = next;
        }
        --_handling;
        if (_handling == 0 && _deleteWhenDone)
            delete this;
    }

    void addKeyboardEventListener()
    {
        if (_keyboardListener)
            return;
        _keyboardListener = EventListenerKeyboard::create();
        _keyboardListener->retain();
        _keyboardListener->onKeyReleased = [this](EventKeyboard::KeyCode keyCode, Event* event) {
            onKeypadKeyReleased(keyCode, event);
        };
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(_keyboardListener,
                                                                                         _keyboardEventPriority);
    }

    void removeKeyboardEventListener()
    {
        if (_keyboardListener == nullptr)
            return;
        Director::getInstance()->getEventDispatcher()->removeEventListener(_keyboardListener);
        _keyboardListener->release();
        _keyboardListener = nullptr;
    }

    EventListenerKeyboard* _keyboardListener = nullptr;
    Widget* _firstFocusedWidget = nullptr;
    bool _enableFocusNavigation = false;
    const int _keyboardEventPriority = 1;
    int _handling = 0;
    bool _deleteWhenDone = false;
};

Widget* Widget::_focusedWidget = nullptr;
Widget::FocusNavigationController* Widget::_focusNavigationController = nullptr;

void Widget::forgetFocusReferences()
{
    if (_focusedWidget == this) {
        if (_focusNavigationController) {
            FocusNavigationController::destroy(_focusNavigationController);
            _focusNavigationController = nullptr;
        }
        _focusedWidget = nullptr;
    }
    // The first focused widget can differ from the focused one.
    if (_focusNavigationController && _focusNavigationController->getFirstFocusedWidget() == this)
        _focusNavigationController->setFirstFocusedWidget(nullptr);
}

void Widget::setFocused(bool focused)
{
    _focused = focused;
    if (focused) {
        _focusedWidget = this;
        if (_focusNavigationController)
            _focusNavigationController->setFirstFocusedWidget(this);
    }
}

void Widget::requestFocus()
{
    if (this == _focusedWidget)
        return;
    dispatchFocusChange(_focusedWidget, this);
}

Widget* Widget::getCurrentFocusedWidget()
{
    return _focusedWidget;
}

void Widget::onFocusChange(Widget* widgetLostFocus, Widget* widgetGetFocus)
{
    if (widgetLostFocus)
        widgetLostFocus->setFocused(false);
    if (widgetGetFocus)
        widgetGetFocus->setFocused(true);
}

void Widget::dispatchFocusChange(Widget* widgetLoseFocus, Widget* widgetGetFocus)
{
    if (widgetLoseFocus && !widgetLoseFocus->isFocused())
        widgetLoseFocus = _focusedWidget;
    if (widgetLoseFocus == widgetGetFocus)
        return;

    // Both stay alive for the whole move: a callback or focus listener may
    // remove either.
    RefHold holdLose(widgetLoseFocus);
    RefHold holdGet(widgetGetFocus);
    // Copies: a callback may replace itself.
    if (widgetGetFocus) {
        if (auto callback = widgetGetFocus->onFocusChanged)
            callback(widgetLoseFocus, widgetGetFocus);
    }
    if (widgetLoseFocus) {
        if (auto callback = widgetLoseFocus->onFocusChanged)
            callback(widgetLoseFocus, widgetGetFocus);
    }
    EventFocus event(widgetLoseFocus, widgetGetFocus);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

Widget* Widget::findNextFocusedWidget(FocusDirection direction, Widget* current)
{
    if (auto callback = onNextFocusedWidget) {
        if (callback(direction)) {
            // Asked again: the second answer is the one used.
            Widget* next = callback(direction);
            dispatchFocusChange(this, next);
            return next;
        }
    }
    const bool currentIsLayout = isLayout(current);
    if (!isFocused() && !currentIsLayout)
        return current;
    Widget* parent = getParentWidget();
    if (isLayout(parent))
        return parent->findNextFocusedWidget(direction, current);
    if (currentIsLayout)
        return current->findNextFocusedWidget(direction, current);
    return current;
}

void Widget::enableDpadNavigation(bool enable)
{
    if (enable) {
        if (_focusNavigationController == nullptr) {
            _focusNavigationController = new FocusNavigationController();
            if (_focusedWidget)
                _focusNavigationController->setFirstFocusedWidget(_focusedWidget);
        }
        _focusNavigationController->enableFocusNavigation(true);
    } else if (_focusNavigationController) {
        FocusNavigationController::destroy(_focusNavigationController);
        _focusNavigationController = nullptr;
    }
}

} // namespace cc::ui
