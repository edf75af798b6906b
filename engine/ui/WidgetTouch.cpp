// Touch handling of the widget base: the one-by-one listener, hit testing,
// highlighting, passing touch phases up to parent widgets, and the touch and
// click callbacks.

#include "ui/Widget.h"

#include "base/EventDispatcher.h"
#include "base/EventListenerTouch.h"
#include "base/Touch.h"
#include "ui/Layout.h"

namespace cc::ui {

namespace {

// A layout that clips its children.
bool isClippingWidget(Widget* widget)
{
    auto* layout = dynamic_cast<Layout*>(widget);
    return layout && layout->isClippingEnabled();
}

} // namespace

// Enabling creates a listener and binds it to this widget's place in the scene graph; disabling
// unregisters and drops it. The early return on an unchanged flag keeps a second listener from
// being registered over the first. Each enabling starts with swallowing on, so
// setSwallowTouches(false) has to be repeated after touch was switched off.
void Widget::setTouchEnabled(bool enable)
{
    if (enable == _touchEnabled)
        return;
    _touchEnabled = enable;
    if (_touchEnabled) {
        _touchListener = EventListenerTouchOneByOne::create();
        _touchListener->retain();
        _touchListener->setSwallowTouches(true);
        // Every entry point from the dispatcher holds the widget for its
        // whole run, subclass overrides included.
        _touchListener->onTouchBegan = [this](Touch* touch, Event* event) {
            RefHold hold(this);
            return onTouchBegan(touch, event);
        };
        _touchListener->onTouchMoved = [this](Touch* touch, Event* event) {
            RefHold hold(this);
            onTouchMoved(touch, event);
        };
        _touchListener->onTouchEnded = [this](Touch* touch, Event* event) {
            RefHold hold(this);
            onTouchEnded(touch, event);
        };
        _touchListener->onTouchCancelled = [this](Touch* touch, Event* event) {
            RefHold hold(this);
            onTouchCancelled(touch, event);
        };
        _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
    } else {
        _eventDispatcher->removeEventListener(_touchListener);
        _touchListener->release();
        _touchListener = nullptr;
    }
}

void Widget::setSwallowTouches(bool swallow)
{
    if (_touchListener)
        _touchListener->setSwallowTouches(swallow);
}

bool Widget::isSwallowTouches() const
{
    return _touchListener ? _touchListener->isSwallowTouches() : false;
}

// The point comes in world space and is tested in the widget's own space, so rotation and scaling
// of the widget or its ancestors are accounted for.
bool Widget::hitTest(const Vec2& pt)
{
    Vec2 local = convertToNodeSpace(pt);
    return Rect(0.0f, 0.0f, _contentSize.width, _contentSize.height).containsPoint(local);
}

// Climbs from one clipping ancestor to the next and fails at the first that does not contain the
// point. For a button in a clipping list in a clipping panel, the list is tested first, then the
// panel; once no clipping ancestor is left the answer is true.
bool Widget::isClippingParentContainsPoint(const Vec2& pt)
{
    Widget* current = this;
    for (;;) {
        Widget* clipping = nullptr;
        for (Widget* parent = current->getParentWidget(); parent; parent = parent->getParentWidget()) {
            if (isClippingWidget(parent)) {
                clipping = parent;
                break;
            }
        }
        if (clipping == nullptr)
            return true;
        if (!clipping->hitTest(pt))
            return false;
        current = clipping;
    }
}

bool Widget::isAncestorsEnabledAndVisible() const
{
    if (!_visible || !_enabled)
        return false;
    // Plain nodes in the chain count for visibility; the enabled flag is asked of widgets alone.
    for (const Node* node = _parent; node; node = node->getParent()) {
        if (!node->isVisible())
            return false;
        if (auto* widget = dynamic_cast<const Widget*>(node); widget && !widget->isEnabled())
            return false;
    }
    return true;
}

bool Widget::onTouchBegan(Touch* touch, Event*)
{
    RefHold hold(this);
    // Cleared first, so that a disabled or hidden widget does not keep the result of an earlier
    // touch.
    _hit = false;
    if (isAncestorsEnabledAndVisible()) {
        _touchBeganPosition = touch->getLocation();
        _hit = hitTest(_touchBeganPosition) && isClippingParentContainsPoint(_touchBeganPosition);
    }
    if (!_hit)
        return false;
    setHighlighted(true);

    if (_propagateTouchEvents) {
        if (Widget* parent = getParentWidget())
            parent->handleDescendantTouch(TouchEventType::BEGAN, this, touch);
    }
    // A copy: the callback may replace itself.
    if (ccWidgetTouchCallback callback = _touchEventCallback)
        callback(this, TouchEventType::BEGAN);
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event*)
{
    RefHold hold(this);
    _touchMovePosition = touch->getLocation();
    // The widget's own rectangle decides here; the clipping parents were checked when the touch
    // began. Sliding out and back in switches the highlight off and on again.
    setHighlighted(hitTest(_touchMovePosition));

    if (_propagateTouchEvents) {
        if (Widget* parent = getParentWidget())
            parent->handleDescendantTouch(TouchEventType::MOVED, this, touch);
    }
    if (ccWidgetTouchCallback callback = _touchEventCallback)
        callback(this, TouchEventType::MOVED);
}

void Widget::onTouchEnded(Touch* touch, Event*)
{
    RefHold hold(this);
    _touchEndPosition = touch->getLocation();

    if (_propagateTouchEvents) {
        if (Widget* parent = getParentWidget())
            parent->handleDescendantTouch(TouchEventType::ENDED, this, touch);
    }
    // Read after the parents have run and before the highlight is cleared: a parent that removes
    // the highlight on ENDED turns the release into a cancel. The end position is not hit-tested
    // here, so the highlight left by the last move decides.
    bool highlight = _highlight;
    setHighlighted(false);
    if (highlight)
        reportTouchReleased();
    else
        reportTouchCancelled();
}

void Widget::onTouchCancelled(Touch*, Event*)
{
    RefHold hold(this);
    setHighlighted(false);
    reportTouchCancelled();
}

// The click listener is read after the touch callback has returned, so a listener exchanged by
// that callback already takes effect for this same release.
void Widget::reportTouchReleased()
{
    RefHold hold(this);
    if (ccWidgetTouchCallback callback = _touchEventCallback)
        callback(this, TouchEventType::ENDED);
    if (ccWidgetClickCallback click = _clickEventListener)
        click(this);
}

void Widget::reportTouchCancelled()
{
    RefHold hold(this);
    if (ccWidgetTouchCallback callback = _touchEventCallback)
        callback(this, TouchEventType::CANCELED);
}

// The base widget relays the event unchanged; sender stays the widget that was touched while the
// call climbs.
void Widget::handleDescendantTouch(TouchEventType event, Widget* sender, Touch* touch)
{
    if (Widget* parent = getParentWidget())
        parent->handleDescendantTouch(event, sender, touch);
}

} // namespace cc::ui
