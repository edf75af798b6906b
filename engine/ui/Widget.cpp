/*
 * Keeps a widget's size, position, scale and look consistent as its parent, its renderer or its
 * own flags change, and makes deep copies of widget trees. Size changes funnel through
 * setContentSize, which records the custom size and its share of the parent, then calls
 * onSizeChanged so that child widgets recompute theirs, and so on down the tree. Each size or
 * position is held both as an absolute value and as a fraction of the parent; the type flags
 * decide which one drives the other in updateSizeAndPosition. Fractions are refreshed by the plain
 * setters while the widget is running, and onEnter brings both forms into line beforehand.
 */
#include "ui/Widget.h"

#include "base/EventDispatcher.h"
#include "base/EventListenerTouch.h"
#include "base/Log.h"

#include <algorithm>
#include <new>
#include <vector>

namespace cc::ui {

Widget::Widget() = default;

Widget::~Widget()
{
    if (_touchListener) {
        // The listener must leave the dispatcher before this widget drops its own reference, or
        // touches could still be delivered to a destroyed widget.
        if (_eventDispatcher)
            _eventDispatcher->removeEventListener(_touchListener);
        _touchListener->release();
        _touchListener = nullptr;
    }
    // The focus pointers are static or held by the navigation controller and do not retain the
    // widget, so they would dangle after this point.
    forgetFocusReferences();
    // The map releases the layout parameters.
}

Widget* Widget::create()
{
    return createWith<Widget>([](Widget* w) { return w->init(); });
}

Ref* Widget::createInstance()
{
    return Widget::create();
}

bool Widget::init()
{
    if (!ProtectedNode::init())
        return false;
    // Renderers come first because setBright calls showNormalState, where subclasses touch them.
    createRenderers();
    setBright(true);
    onFocusChanged = [this](Widget* lose, Widget* get) { onFocusChange(lose, get); };
    onNextFocusedWidget = nullptr;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // The flag starts out false, so this call passes the early return and gives the widget its
    // renderer's natural size.
    ignoreContentAdaptWithSize(true);
    return true;
}

std::string Widget::getDescription() const
{
    return "Widget";
}

// ---- life cycle and drawing ----

void Widget::onEnter()
{
    // Percent values are resolved against the current parent before the base class runs its own
    // enter handling.
    updateSizeAndPosition();
    ProtectedNode::onEnter();
}

void Widget::onExit()
{
    unscheduleUpdate();
    ProtectedNode::onExit();
}

void Widget::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible)
        return;
    // An invisible widget returns above, so pending renderer refits wait until it is next drawn.
    adaptRenderers();
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
}

void Widget::adaptRenderers() {}

void Widget::createRenderers() {}

Node* Widget::getVirtualRenderer()
{
    return this;
}

Size Widget::getVirtualRendererSize() const
{
    return _contentSize;
}

Widget* Widget::getParentWidget()
{
    return dynamic_cast<Widget*>(_parent);
}

// ---- size ----

bool Widget::parentSizeForPercent(Size& parentSize) const
{
    if (_parent == nullptr)
        return false;
    // Any node serves as the parent here, while the position share in setPosition needs a parent
    // that is itself a widget.
    parentSize = _parent->getContentSize();
    return true;
}

void Widget::setContentSize(const Size& contentSize)
{
    ProtectedNode::setContentSize(contentSize);
    // The requested size is kept even when the renderer's size replaces the content size just
    // below, so the two can differ while _ignoreSize is set.
    _customSize = contentSize;
    if (!_unifySize && _ignoreSize)
        _contentSize = getVirtualRendererSize();
    if (_running) {
        Size parentSize;
        if (parentSizeForPercent(parentSize)) {
            // The share comes from the custom size, not the content size: a custom width of 50 in
            // a parent 200 wide gives 0.25. A parent without width gives 0 instead of a division
            // by zero.
            float px = parentSize.width > 0.0f ? _customSize.width / parentSize.width : 0.0f;
            float py = parentSize.height > 0.0f ? _customSize.height / parentSize.height : 0.0f;
            _sizePercent = Vec2(px, py);
        }
    }
    onSizeChanged();
}

void Widget::setSize(const Size& size)
{
    setContentSize(size);
}

void Widget::setSizePercent(const Vec2& percent)
{
    _sizePercent = percent;
    Size cSize = _customSize;
    if (_running) {
        Size parentSize;
        if (parentSizeForPercent(parentSize))
            cSize = Size(parentSize.width * percent.x, parentSize.height * percent.y);
    }
    if (_ignoreSize)
        setContentSize(getVirtualRendererSize());
    else
        setContentSize(cSize);
    // Repeated because setContentSize stores whatever it was given as the custom size, which is
    // the renderer's size when _ignoreSize is set.
    _customSize = cSize;
}

void Widget::ignoreContentAdaptWithSize(bool ignore)
{
    // With unified sizing the ignore flag is left as it was, and only the custom size is applied
    // again.
    if (_unifySize) {
        setContentSize(_customSize);
        return;
    }
    if (_ignoreSize == ignore)
        return;
    _ignoreSize = ignore;
    if (_ignoreSize)
        setContentSize(getVirtualRendererSize());
    else
        setContentSize(_customSize);
}

Size Widget::getLayoutSize()
{
    return _contentSize;
}

void Widget::onSizeChanged()
{
    // A child's update may reorder or remove children: walk a snapshot and
    // hold each child for its step.
    Vector<Node*> children = _children;
    for (Node* child : children) {
        // Children that are plain nodes keep their size and position; each widget child resizes
        // and then runs its own onSizeChanged.
        if (auto* widget = dynamic_cast<Widget*>(child))
            widget->updateSizeAndPosition(_contentSize);
    }
}

void Widget::updateContentSizeForRenderer(const Size& rendererSize)
{
    if (_unifySize || _ignoreSize)
        setContentSize(rendererSize);
    else
        setContentSize(_customSize);
}

void Widget::updateSizeAndPosition()
{
    if (_parent == nullptr)
        return;
    updateSizeAndPosition(_parent->getContentSize());
}

void Widget::updateSizeAndPosition(const Size& parentSize)
{
    switch (_sizeType) {
    case SizeType::ABSOLUTE: {
        if (_ignoreSize)
            setContentSize(getVirtualRendererSize());
        else
            setContentSize(_customSize);
        // setContentSize works out the share only while running and from the actual parent; here
        // it is taken from the size passed in, so it is also right before the widget enters.
        float spx = parentSize.width > 0.0f ? _customSize.width / parentSize.width : 0.0f;
        float spy = parentSize.height > 0.0f ? _customSize.height / parentSize.height : 0.0f;
        _sizePercent = Vec2(spx, spy);
        break;
    }
    case SizeType::PERCENT: {
        // For example, a share of (0.5, 0.25) in a 200 by 100 parent gives 100 by 25.
        Size cSize(parentSize.width * _sizePercent.x, parentSize.height * _sizePercent.y);
        if (_ignoreSize)
            setContentSize(getVirtualRendererSize());
        else
            setContentSize(cSize);
        // Restores the computed size as the custom size after setContentSize may have stored the
        // renderer's size there.
        _customSize = cSize;
        break;
    }
    default:
        break;
    }

    // Position is settled after size. An absolute position refreshes its share, while a percent
    // position is recomputed from its share.
    Vec2 absPos = getPosition();
    switch (_positionType) {
    case PositionType::ABSOLUTE:
        if (parentSize.width <= 0.0f || parentSize.height <= 0.0f)
            _positionPercent = Vec2::ZERO;
        else
            _positionPercent = Vec2(absPos.x / parentSize.width, absPos.y / parentSize.height);
        break;
    case PositionType::PERCENT:
        absPos = Vec2(parentSize.width * _positionPercent.x, parentSize.height * _positionPercent.y);
        break;
    default:
        break;
    }
    // Also called when the position is unchanged, so overrides of setPosition see every update.
    setPosition(absPos);
}

// ---- position ----

void Widget::setPosition(const Vec2& pos)
{
    // Before the widget runs, only the position is stored; its share is worked out on entering. In
    // a 200 by 100 parent, (50, 25) becomes (0.25, 0.25).
    if (_running) {
        if (Widget* widgetParent = getParentWidget()) {
            const Size& parentSize = widgetParent->getContentSize();
            if (parentSize.width <= 0.0f || parentSize.height <= 0.0f)
                _positionPercent = Vec2::ZERO;
            else
                _positionPercent = Vec2(pos.x / parentSize.width, pos.y / parentSize.height);
        }
    }
    ProtectedNode::setPosition(pos);
}

void Widget::setPositionPercent(const Vec2& percent)
{
    _positionPercent = percent;
    // When not running, the share is only stored. It takes effect on entering if the position type
    // is PERCENT; with ABSOLUTE it is recomputed from the position instead.
    if (_running) {
        if (Widget* widgetParent = getParentWidget()) {
            const Size& parentSize = widgetParent->getContentSize();
            setPosition(Vec2(parentSize.width * percent.x, parentSize.height * percent.y));
        }
    }
}

Vec2 Widget::getWorldPosition() const
{
    return convertToWorldSpace(Vec2(_anchorPoint.x * _contentSize.width, _anchorPoint.y * _contentSize.height));
}

float Widget::getLeftBoundary() const
{
    // Measured in the parent's space from the unscaled size: x 100, anchor 0.5 and width 40 give a
    // left edge of 80 and a right edge of 120.
    return getPosition().x - _anchorPoint.x * _contentSize.width;
}

float Widget::getBottomBoundary() const
{
    return getPosition().y - _anchorPoint.y * _contentSize.height;
}

float Widget::getRightBoundary() const
{
    return getLeftBoundary() + _contentSize.width;
}

float Widget::getTopBoundary() const
{
    return getBottomBoundary() + _contentSize.height;
}

// ---- scale and flipping ----

void Widget::setScaleX(float scaleX)
{
    ProtectedNode::setScaleX(_flippedX ? -scaleX : scaleX);
}

float Widget::getScaleX() const
{
    float s = ProtectedNode::getScaleX();
    return _flippedX ? -s : s;
}

void Widget::setScaleY(float scaleY)
{
    ProtectedNode::setScaleY(_flippedY ? -scaleY : scaleY);
}

float Widget::getScaleY() const
{
    float s = ProtectedNode::getScaleY();
    return _flippedY ? -s : s;
}

void Widget::setScale(float scale)
{
    // Goes through the axis setters so that a flipped axis keeps its negative sign. Unlike the
    // two-argument form, this one also sets the z scale.
    setScaleX(scale);
    setScaleY(scale);
    ProtectedNode::setScaleZ(scale);
}

void Widget::setScale(float scaleX, float scaleY)
{
    setScaleX(scaleX);
    setScaleY(scaleY);
}

float Widget::getScale() const
{
    // Reports the x axis only, even when the two axes differ.
    return getScaleX();
}

void Widget::setFlippedX(bool flippedX)
{
    // The scale must be read under the old flag and written back under the new one. A user scale
    // of 2 is stored in the node as -2 once flipped, yet still reads as 2.
    float scale = getScaleX();
    _flippedX = flippedX;
    setScaleX(scale);
}

void Widget::setFlippedY(bool flippedY)
{
    float scale = getScaleY();
    _flippedY = flippedY;
    setScaleY(scale);
}

// ---- states ----

void Widget::setEnabled(bool enabled)
{
    _enabled = enabled;
}

void Widget::setBright(bool bright)
{
    _bright = bright;
    if (_bright) {
        // Clearing the style first gets past the equality check in setBrightStyle, so the normal
        // look is shown again even if NORMAL was already set.
        _brightStyle = BrightStyle::NONE;
        setBrightStyle(BrightStyle::NORMAL);
    } else {
        showDisabledState();
    }
}

void Widget::setBrightStyle(BrightStyle style)
{
    if (_brightStyle == style)
        return;
    _brightStyle = style;
    switch (_brightStyle) {
    case BrightStyle::NORMAL:
        showNormalState();
        break;
    case BrightStyle::HIGHLIGHT:
        showPressedState();
        break;
    default:
        break;
    }
}

void Widget::setHighlighted(bool highlight)
{
    if (highlight == _highlight)
        return;
    _highlight = highlight;
    if (_bright) {
        if (_highlight)
            setBrightStyle(BrightStyle::HIGHLIGHT);
        else
            setBrightStyle(BrightStyle::NORMAL);
    } else {
        // A widget that is not bright keeps its disabled look, and only the highlight flag
        // changes.
        showDisabledState();
    }
}

void Widget::showNormalState() {}

void Widget::showPressedState() {}

void Widget::showDisabledState() {}

void Widget::refreshDisplayedColorAndOpacity()
{
    setColor(getColor());
    setOpacity(getOpacity());
}

void Widget::addCCSEventListener(const ccWidgetEventCallback& callback)
{
    _ccEventCallback = callback;
}

// ---- layout parameters ----

void Widget::setLayoutParameter(LayoutParameter* parameter)
{
    if (parameter == nullptr)
        return;
    _layoutParameterDictionary.insert(int(parameter->getLayoutType()), parameter);
    // Parameters of other kinds stay in the map; only the kind that getLayoutParameter looks up
    // changes.
    _layoutParameterType = parameter->getLayoutType();
}

LayoutParameter* Widget::getLayoutParameter() const
{
    return _layoutParameterDictionary.at(int(_layoutParameterType));
}

// ---- clone ----

Widget* Widget::clone()
{
    // The widgets whose clones are being made, outermost first. A widget
    // met again inside its own clone contains itself (through a list's
    // items or a page view's pages, which are not only its children): the
    // whole clone is refused instead of recursing without end.
    static std::vector<const Widget*> cloning;
    static bool containsItself = false;
    // Suppose A holds B and B holds A: the inner clone of A stops here with null, B's copy still
    // completes, and the outermost call then discards the whole result.
    if (std::find(cloning.begin(), cloning.end(), this) != cloning.end()) {
        containsItself = true;
        return nullptr;
    }
    Widget* copy = createCloneInstance();
    // Leaves before the push, so the stack stays balanced.
    if (copy == nullptr)
        return nullptr;
    cloning.push_back(this);
    copy->copyProperties(this);
    copy->cloneChildWidgets(this);
    cloning.pop_back();
    // Only the outermost call sees an empty stack; it resets the flag so that the next clone
    // starts afresh.
    if (cloning.empty() && containsItself) {
        containsItself = false;
        log("Widget::clone: a \"%s\" that contains itself is not cloned", getDescription().c_str());
        return nullptr; // the partial copy is autoreleased
    }
    return copy;
}

Widget* Widget::createCloneInstance()
{
    return Widget::create();
}

void Widget::copyClassProperties(Widget*) {}

void Widget::cloneChildWidgets(Widget* model)
{
    for (Node* child : model->getChildren()) {
        if (auto* widget = dynamic_cast<Widget*>(child)) {
            // A null clone is skipped, and children that are not widgets are not copied.
            if (Widget* copy = widget->clone())
                addChild(copy);
        }
    }
}

void Widget::copyProperties(Widget* model)
{
    setEnabled(model->isEnabled());
    setVisible(model->isVisible());
    setBright(model->isBright());
    setTouchEnabled(model->isTouchEnabled());
    setLocalZOrder(model->getLocalZOrder());
    setTag(model->getTag());
    setName(model->getName());
    setActionTag(model->getActionTag());
    // Set directly, since ignoreContentAdaptWithSize would resize the copy. It must precede
    // setContentSize, which reads it.
    _ignoreSize = model->_ignoreSize;
    setContentSize(model->_contentSize);
    // These fields follow setContentSize because that call overwrites the custom size with the
    // content size.
    _customSize = model->_customSize;
    _sizeType = model->getSizeType();
    _sizePercent = model->_sizePercent;
    _positionType = model->_positionType;
    _positionPercent = model->_positionPercent;
    setPosition(model->getPosition());
    setAnchorPoint(model->getAnchorPoint());
    // The getters return unsigned scales, so the copy receives plain values here and the flips
    // below add the sign.
    setScaleX(model->getScaleX());
    setScaleY(model->getScaleY());
    setRotation(model->getRotation());
    setRotationSkewX(model->getRotationSkewX());
    setRotationSkewY(model->getRotationSkewY());
    setFlippedX(model->isFlippedX());
    setFlippedY(model->isFlippedY());
    setColor(model->getColor());
    setOpacity(model->getOpacity());
    _touchEventCallback = model->_touchEventCallback;
    _clickEventListener = model->_clickEventListener;
    _focused = model->_focused;
    _focusEnabled = model->_focusEnabled;
    _propagateTouchEvents = model->_propagateTouchEvents;

    // Subclasses add their state after the shared properties are in place, so their overrides can
    // rely on or replace them.
    copyClassProperties(model);

    for (auto& entry : model->_layoutParameterDictionary) {
        // Each parameter is cloned, so the copy's layout can be edited without altering the
        // model's.
        if (LayoutParameter* parameter = entry.second->clone())
            setLayoutParameter(parameter);
    }
}

} // namespace cc::ui
