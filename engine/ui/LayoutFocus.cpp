// The focus search inside layouts: stepping to the previous or next child
// along a linear layout, wrapping when it loops, climbing to the enclosing
// layout at its ends or across its direction, and passing the focus into a
// child layout to the child nearest to (or farthest from) the focused
// widget.
//
// Every search ends: candidates are taken strictly in the search direction,
// a child layout that holds no widget the focus could reach is skipped like
// a widget whose focus is off (entering it would hand the search straight
// back and choose it again), and the walks along the children are bounded by
// their count.

#include "ui/Layout.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace cc::ui {

namespace {

bool isLayout(const Node* node)
{
    return dynamic_cast<const Layout*>(node) != nullptr;
}

// A distance truncated toward zero to a 32-bit integer, saturating (NaN
// gives 0).
float truncatedDistance(float d)
{
    if (std::isnan(d))
        return 0.0f;
    if (d >= 2147483647.0f)
        return 2147483647.0f;
    if (d <= -2147483648.0f)
        return -2147483648.0f;
    return float(int32_t(d));
}

// Moves the focus. The gaining widget stays alive until the autorelease
// pool drains, so that the callers up the search, and whoever asked, can
// still look at it when a focus listener removed it.
Widget* moveFocus(Widget* losing, Widget* gaining)
{
    gaining->retain();
    gaining->autorelease();
    Widget::dispatchFocusChange(losing, gaining);
    return gaining;
}

} // namespace

// ---- what the focus can reach ----

// The usual test is only "a widget with focus enabled"; a child layout must
// also hold something reachable, else entering it hands the search back.
bool Layout::isFocusTarget(Node* node) const
{
    auto* widget = dynamic_cast<Widget*>(node);
    if (!widget || !widget->isFocusEnabled())
        return false;
    auto* layout = dynamic_cast<Layout*>(widget);
    return !layout || (layout->isPassFocusToChild() && layout->hasFocusTarget());
}

bool Layout::hasFocusTarget() const
{
    for (Node* child : _children)
        if (isFocusTarget(child))
            return true;
    return false;
}

// ---- geometry ----

Size Layout::getLayoutAccumulatedSize() const
{
    Size size;
    int widgetCount = 0;
    for (Node* child : _children) {
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            const Size inner = layout->getLayoutAccumulatedSize();
            size.width += inner.width;
            size.height += inner.height;
        } else if (auto* widget = dynamic_cast<Widget*>(child)) {
            ++widgetCount;
            Margin margin;
            if (LayoutParameter* parameter = widget->getLayoutParameter())
                margin = parameter->getMargin();
            const Size& content = widget->getContentSize();
            size.width += content.width + (margin.left + margin.right) * 0.5f;
            size.height += content.height + (margin.top + margin.bottom) * 0.5f;
        }
    }
    if (widgetCount >= 1) {
        if (_layoutType == Type::VERTICAL)
            size.width /= float(widgetCount);
        else if (_layoutType == Type::HORIZONTAL)
            size.height /= float(widgetCount);
    }
    return size;
}

Vec2 Layout::getWorldCenterPoint(Widget* widget) const
{
    auto* layout = dynamic_cast<Layout*>(widget);
    const Size size = layout ? layout->getLayoutAccumulatedSize() : widget->getContentSize();
    return widget->convertToWorldSpace(Vec2(size.width * 0.5f, size.height * 0.5f));
}

// The nearest (or farthest) distance from a focusable widget inside this
// layout to `baseWidget`, each truncated to a whole number of points.
float Layout::calculateDistance(Widget* baseWidget, bool nearest) const
{
    float distance = nearest ? FLT_MAX : -FLT_MAX;
    for (Node* child : _children) {
        float length;
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            length = layout->calculateDistance(baseWidget, nearest);
        } else if (auto* widget = dynamic_cast<Widget*>(child); widget && widget->isFocusEnabled()) {
            length = (getWorldCenterPoint(widget) - getWorldCenterPoint(baseWidget)).length();
        } else {
            continue;
        }
        length = truncatedDistance(length);
        if (nearest ? length < distance : length > distance)
            distance = length;
    }
    return distance;
}

// ---- choosing the child that receives the focus ----

int Layout::findChildWidgetIndex(FocusDirection direction, Widget* baseWidget, bool nearest)
{
    // Until a distance wins, the first child the focus can reach (not
    // child 0, which may be one it cannot reach).
    int index = 0;
    for (ssize_t i = 0; i < _children.size(); ++i) {
        if (isFocusTarget(_children.at(i))) {
            index = int(i);
            break;
        }
    }
    if (!baseWidget || baseWidget == this)
        return index;
    if (int32_t(direction) < 0 || int32_t(direction) > 3)
        return 0;

    float distance = nearest ? FLT_MAX : -FLT_MAX;
    for (ssize_t i = 0; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        if (!isFocusTarget(child))
            continue;
        auto* widget = static_cast<Widget*>(child);
        auto* layout = dynamic_cast<Layout*>(widget);
        const float length = layout ? layout->calculateDistance(baseWidget, nearest)
                                    : (getWorldCenterPoint(widget) - getWorldCenterPoint(baseWidget)).length();
        if (nearest ? length < distance : length > distance) {
            distance = length;
            index = int(i);
        }
    }
    return index;
}

Widget* Layout::findFirstNonLayoutWidget()
{
    for (Node* child : _children) {
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            if (Widget* widget = layout->findFirstNonLayoutWidget())
                return widget;
        } else if (auto* widget = dynamic_cast<Widget*>(child)) {
            return widget;
        }
    }
    return nullptr;
}

void Layout::findProperSearchingFunctor(FocusDirection direction, Widget* baseWidget)
{
    if (!baseWidget)
        return;
    Widget* first = findFirstNonLayoutWidget();
    if (!first)
        return;
    const Vec2 previous = getWorldCenterPoint(baseWidget);
    const Vec2 widget = getWorldCenterPoint(first);
    bool nearest;
    switch (direction) {
    case FocusDirection::LEFT:
        nearest = previous.x > widget.x;
        break;
    case FocusDirection::RIGHT:
        nearest = !(previous.x > widget.x);
        break;
    case FocusDirection::UP:
        nearest = previous.y < widget.y;
        break;
    case FocusDirection::DOWN:
        nearest = previous.y > widget.y;
        break;
    default:
        return;
    }
    if (nearest)
        onPassFocusToChild = [this](FocusDirection d, Widget* base) { return findNearestChildWidgetIndex(d, base); };
    else
        onPassFocusToChild = [this](FocusDirection d, Widget* base) { return findFarthestChildWidgetIndex(d, base); };
}

Widget* Layout::getChildWidgetByIndex(ssize_t index) const
{
    const ssize_t count = _children.size();
    for (ssize_t i = std::max<ssize_t>(index, 0); i < count; ++i)
        if (auto* widget = dynamic_cast<Widget*>(_children.at(i)))
            return widget;
    for (ssize_t i = 0; i < std::min(index, count); ++i)
        if (auto* widget = dynamic_cast<Widget*>(_children.at(i)))
            return widget;
    return nullptr;
}

Widget* Layout::passFocusToChild(FocusDirection direction, Widget* current)
{
    if (!hasFocusTarget())
        return this;
    Widget* base = Widget::getCurrentFocusedWidget();
    findProperSearchingFunctor(direction, base);
    const int index = onPassFocusToChild ? onPassFocusToChild(direction, base) : 0;
    Widget* child = getChildWidgetByIndex(index);
    if (!child)
        return this;
    if (auto* layout = dynamic_cast<Layout*>(child)) {
        layout->_isFocusPassing = true;
        return layout->findNextFocusedWidget(direction, layout);
    }
    return moveFocus(current, child);
}

// ---- stepping along a linear layout ----

bool Layout::isLastWidgetInContainer(Widget* widget, FocusDirection direction) const
{
    auto* parent = dynamic_cast<Layout*>(widget->getParent());
    if (!parent)
        return true;
    // First and last among the parent's widgets, as the steps along it
    // count them, where the usual test is index 0 or the last index of all
    // children: nodes that are not widgets are no place to move to.
    const Vector<Node*>& children = parent->getChildren();
    const ssize_t index = children.getIndex(widget);
    bool first = true, last = true;
    for (ssize_t i = 0; i < children.size(); ++i) {
        if (i == index || !dynamic_cast<Widget*>(children.at(i)))
            continue;
        (i < index ? first : last) = false;
    }
    switch (parent->getLayoutType()) {
    case Type::HORIZONTAL:
        switch (direction) {
        case FocusDirection::LEFT:
            return first && isLastWidgetInContainer(parent, direction);
        case FocusDirection::RIGHT:
            return last && isLastWidgetInContainer(parent, direction);
        case FocusDirection::UP:
        case FocusDirection::DOWN:
            return isLastWidgetInContainer(parent, direction);
        default:
            return false;
        }
    case Type::VERTICAL:
        switch (direction) {
        case FocusDirection::LEFT:
        case FocusDirection::RIGHT:
            return isLastWidgetInContainer(parent, direction);
        case FocusDirection::UP:
            return first && isLastWidgetInContainer(parent, direction);
        case FocusDirection::DOWN:
            return last && isLastWidgetInContainer(parent, direction);
        default:
            return false;
        }
    default:
        return false;
    }
}

bool Layout::isWidgetAncestorSupportLoopFocus(Widget* widget, FocusDirection direction) const
{
    for (Node* node = widget->getParent(); node; node = node->getParent()) {
        auto* layout = dynamic_cast<Layout*>(node);
        if (!layout)
            return false;
        if (!layout->isLoopFocus())
            continue;
        switch (layout->getLayoutType()) {
        case Type::VERTICAL:
            if (direction == FocusDirection::UP || direction == FocusDirection::DOWN)
                return true;
            break;
        case Type::HORIZONTAL:
            if (direction == FocusDirection::LEFT || direction == FocusDirection::RIGHT)
                return true;
            break;
        default:
            return false;
        }
    }
    return false;
}

Widget* Layout::giveUpFocusSearch(Widget* current) const
{
    return isLayout(current) ? current : Widget::getCurrentFocusedWidget();
}

// The usual indexed child looks forward from an index and then wraps to the
// start; stepping backwards that can land on the current widget again and
// search forever, so the walk here keeps to the search direction.
Widget* Layout::widgetAlong(ssize_t from, bool forward) const
{
    for (ssize_t i = from; i >= 0 && i < _children.size(); i += forward ? 1 : -1)
        if (auto* widget = dynamic_cast<Widget*>(_children.at(i)))
            return widget;
    return nullptr;
}

Widget* Layout::getFocusedWidgetAlong(FocusDirection direction, Widget* current, bool forward)
{
    // Each step moves strictly on in one direction, wrapping at most once
    // around a looping layout, so the child count bounds the walk (an
    // unbounded repeat could cycle through unreachable children forever).
    for (ssize_t step = 0; step <= _children.size(); ++step) {
        const ssize_t index = _children.getIndex(current);
        Widget* candidate;
        if (forward && index < 0) {
            // Not one of this layout's children: its first widget.
            candidate = widgetAlong(0, true);
        } else {
            candidate = widgetAlong(index + (forward ? 1 : -1), forward);
            if (!candidate) {
                // The last widget this way along the layout.
                if (!_loopFocus) {
                    if (!isLastWidgetInContainer(current, direction) ||
                        isWidgetAncestorSupportLoopFocus(this, direction))
                        return Widget::findNextFocusedWidget(direction, this);
                    return giveUpFocusSearch(current);
                }
                if (!hasFocusTarget())
                    return giveUpFocusSearch(current);
                candidate = widgetAlong(forward ? 0 : _children.size() - 1, forward);
            }
        }
        if (!candidate)
            return current;
        if (!isFocusTarget(candidate)) {
            current = candidate;
            continue;
        }
        if (auto* layout = dynamic_cast<Layout*>(candidate)) {
            layout->_isFocusPassing = true;
            return layout->findNextFocusedWidget(direction, layout);
        }
        return moveFocus(current, candidate);
    }
    return giveUpFocusSearch(current);
}

// ---- the search ----

Widget* Layout::findNextFocusedWidget(FocusDirection direction, Widget* current)
{
    if (_isFocusPassing || isFocused()) {
        auto* parent = dynamic_cast<Layout*>(_parent);
        RefHold holdParent(parent);
        _isFocusPassing = false;
        if (_passFocusToChild) {
            Widget* widget = passFocusToChild(direction, current);
            if (isLayout(widget) && parent) {
                parent->_isFocusPassing = true;
                return parent->findNextFocusedWidget(direction, this);
            }
            return widget;
        }
        if (parent) {
            parent->_isFocusPassing = true;
            return parent->findNextFocusedWidget(direction, this);
        }
        return this;
    }

    if (!current)
        return nullptr;
    if (!current->isFocused() && !isLayout(current))
        return current;

    switch (_layoutType) {
    case Type::VERTICAL:
        switch (direction) {
        case FocusDirection::DOWN:
            return getNextFocusedWidget(direction, current);
        case FocusDirection::UP:
            return getPreviousFocusedWidget(direction, current);
        case FocusDirection::LEFT:
        case FocusDirection::RIGHT:
            break;
        default:
            return current;
        }
        break;
    case Type::HORIZONTAL:
        switch (direction) {
        case FocusDirection::RIGHT:
            return getNextFocusedWidget(direction, current);
        case FocusDirection::LEFT:
            return getPreviousFocusedWidget(direction, current);
        case FocusDirection::UP:
        case FocusDirection::DOWN:
            break;
        default:
            return current;
        }
        break;
    default:
        return current;
    }

    // Across the layout's direction: the enclosing layout decides.
    if (!isLastWidgetInContainer(this, direction) || isWidgetAncestorSupportLoopFocus(current, direction))
        return Widget::findNextFocusedWidget(direction, this);
    return current;
}

} // namespace cc::ui
