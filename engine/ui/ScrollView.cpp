/*
 * Shows part of a larger inner container and moves that container to scroll. Calls about children
 * are passed to the container, so users treat the view as an ordinary parent. Finger moves and
 * automatic scrolling go through scrollContentBy, which limits the step and reports edges;
 * bounceBy brings overshot content back, and jumps set the position directly. A release leads to a
 * bounce or to coasting, and update() advances both frame by frame. Handlers may run in the middle
 * of these steps, hence the RefHold objects.
 */
#include "ui/ScrollView.h"

#include "base/Touch.h"

#include <algorithm>
#include <cmath>

namespace cc::ui {

namespace {

// Unit directions with y pointing up, used when coasting runs along a single axis.
const Vec2 kUp(0.0f, 1.0f);
const Vec2 kDown(0.0f, -1.0f);
const Vec2 kLeft(-1.0f, 0.0f);
const Vec2 kRight(1.0f, 0.0f);

// The inner container's tag and z-order among the view's protected children.
constexpr int kInnerContainerTag = 1;
constexpr int kInnerContainerZOrder = 1;

} // namespace

ScrollView::ScrollView()
{
    setTouchEnabled(true);
}

ScrollView::~ScrollView() = default;

ScrollView* ScrollView::create()
{
    return createWith<ScrollView>([](ScrollView* view) { return view->init(); });
}

Ref* ScrollView::createInstance()
{
    return ScrollView::create();
}

bool ScrollView::init()
{
    // The inner container has to exist once this returns, since it is used right below;
    // createRenderers is what makes it.
    if (!Layout::init())
        return false;
    // The container may be far larger than the view, and clipping hides what lies outside.
    setClippingEnabled(true);
    // Leaves presses on the container's empty area to the view, which does the scrolling.
    _innerContainer->setTouchEnabled(false);
    return true;
}

std::string ScrollView::getDescription() const
{
    return "ScrollView";
}

void ScrollView::createRenderers()
{
    Layout::createRenderers();
    _innerContainer = Layout::create();
    // White, full opacity and cascading make the container neutral: it adds no tint of its own and
    // hands the view's colour and opacity on to the content.
    _innerContainer->setColor(Color3B(255, 255, 255));
    _innerContainer->setOpacity(255);
    _innerContainer->setCascadeColorEnabled(true);
    _innerContainer->setCascadeOpacityEnabled(true);
    // Attached as a protected child because the view's own addChild leads into the container,
    // which would then be added to itself.
    addProtectedChild(_innerContainer, kInnerContainerZOrder, kInnerContainerTag);
}

void ScrollView::onEnter()
{
    Layout::onEnter();
    // Automatic scrolling, bouncing and the timing of a slide all advance in update() and would
    // stand still without it.
    scheduleUpdate();
}

// ---- children: the inner container's ----

void ScrollView::addChild(Node* child)
{
    // A null child gets neutral values, so it is not dereferenced here and reaches the container's
    // own check.
    addChild(child, child ? child->getLocalZOrder() : 0, child ? child->getTag() : Node::INVALID_TAG);
}

void ScrollView::addChild(Node* child, int localZOrder)
{
    addChild(child, localZOrder, child ? child->getTag() : Node::INVALID_TAG);
}

// The shorter overloads end here with the child's own z-order and tag filled in.
void ScrollView::addChild(Node* child, int localZOrder, int tag)
{
    _innerContainer->addChild(child, localZOrder, tag);
}

void ScrollView::addChild(Node* child, int localZOrder, const std::string& name)
{
    _innerContainer->addChild(child, localZOrder, name);
}

Node* ScrollView::getChildByTag(int tag) const
{
    return _innerContainer->getChildByTag(tag);
}

Node* ScrollView::getChildByName(const std::string& name) const
{
    return _innerContainer->getChildByName(name);
}

// Gives the container's live list. The container itself is a protected child of the view and does
// not appear in it.
Vector<Node*>& ScrollView::getChildren()
{
    return _innerContainer->getChildren();
}

const Vector<Node*>& ScrollView::getChildren() const
{
    // The pointer to const selects the const overload of getChildren.
    const Layout* inner = _innerContainer;
    return inner->getChildren();
}

ssize_t ScrollView::getChildrenCount() const
{
    return _innerContainer->getChildrenCount();
}

void ScrollView::removeChild(Node* child, bool cleanup)
{
    _innerContainer->removeChild(child, cleanup);
}

void ScrollView::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

void ScrollView::removeAllChildrenWithCleanup(bool cleanup)
{
    // Empties the container but keeps it, so content can be added again straight away.
    _innerContainer->removeAllChildrenWithCleanup(cleanup);
}

// ---- layout ----

void ScrollView::setLayoutType(Type type)
{
    // Kept on the container, as that is the parent of the widgets to be arranged.
    _innerContainer->setLayoutType(type);
}

Layout::Type ScrollView::getLayoutType() const
{
    return _innerContainer->getLayoutType();
}

void ScrollView::doLayout()
{
    // The view has nothing of its own to arrange, so the request is simply marked as done.
    _doLayoutDirty = false;
}

// With a linear layout the container knows the order of the widgets and does the search. In other
// cases the Widget version is called directly, passing over the one in Layout.
Widget* ScrollView::findNextFocusedWidget(FocusDirection direction, Widget* current)
{
    Type type = getLayoutType();
    if (type == Type::VERTICAL || type == Type::HORIZONTAL)
        return _innerContainer->findNextFocusedWidget(direction, current);
    return Widget::findNextFocusedWidget(direction, current);
}

// ---- size ----

void ScrollView::updateBoundaries()
{
    const float w = _contentSize.width;
    const float h = _contentSize.height;
    _topBoundary = h;
    _rightBoundary = w;
    _bottomBoundary = 0.0f;
    _leftBoundary = 0.0f;
    const float thirdW = w / 3.0f;
    const float thirdH = h / 3.0f;
    _bounceTopBoundary = h - thirdH;
    _bounceBottomBoundary = thirdH;
    _bounceLeftBoundary = thirdW;
    _bounceRightBoundary = w - thirdW;
}

// Recomputes the limits, enlarges the container if the view has outgrown it and returns the
// content to its top-left corner.
void ScrollView::onSizeChanged()
{
    Layout::onSizeChanged();
    updateBoundaries();
    // A size change can arrive before the container has been made.
    if (!_innerContainer)
        return;
    const Size& inner = _innerContainer->getContentSize();
    const float w = std::max(inner.width, _contentSize.width);
    const float h = std::max(inner.height, _contentSize.height);
    _innerContainer->setContentSize(Size(w, h));
    // Lines up the top edges: a view 300 high with content 500 high gives y -200.
    _innerContainer->setPosition(Vec2(0.0f, _contentSize.height - h));
}

const Size& ScrollView::getInnerContainerSize() const
{
    return _innerContainer->getContentSize();
}

// Resizes the content while trying to keep the visible part in place, then pulls the edges back
// within the view. Sizes smaller than the view are raised to it, which later code relies on.
void ScrollView::setInnerContainerSize(const Size& size)
{
    // Its scroll steps report.
    RefHold hold(this);
    // Copied, because the reference returned would show the new size after the call below.
    const Size old = _innerContainer->getContentSize();
    const float viewW = _contentSize.width;
    const float viewH = _contentSize.height;
    const float w = std::max(size.width, viewW);
    const float h = std::max(size.height, viewH);
    _innerContainer->setContentSize(Size(w, h));

    switch (_direction) {
    case Direction::VERTICAL:
        // Growth raises the top edge, so the container moves down by the same amount: from 500 to
        // 700 the step is -200.
        scrollContentBy(0.0f, old.height - h);
        break;
    case Direction::HORIZONTAL:
        // Horizontally the left edge stays put by itself. A shift is needed just when the right
        // edge has fallen back to or inside the view's, as after shrinking.
        if (_innerContainer->getRightBoundary() <= viewW)
            scrollContentBy(old.width - w, 0.0f);
        break;
    case Direction::BOTH: {
        const float dx = _innerContainer->getRightBoundary() <= viewW ? old.width - w : 0.0f;
        scrollContentBy(dx, old.height - h);
        break;
    }
    default:
        break;
    }

    // The scroll step may have stopped at a bounce limit, so gaps are closed here against the
    // plain edges. As the container is at least as large as the view, closing a gap on one side
    // cannot open one on the other.
    const Vec2& anchor = _innerContainer->getAnchorPoint();
    if (_innerContainer->getLeftBoundary() > 0.0f)
        _innerContainer->setPosition(Vec2(anchor.x * w, _innerContainer->getPosition().y));
    // The anchor turns an edge into a position: with a view 400 wide, content 600 wide and anchor
    // x 0, x becomes 400 - 600 = -200.
    if (_innerContainer->getRightBoundary() < viewW)
        _innerContainer->setPosition(Vec2(viewW - (1.0f - anchor.x) * w, _innerContainer->getPosition().y));
    if (_innerContainer->getBottomBoundary() > 0.0f)
        _innerContainer->setPosition(Vec2(_innerContainer->getPosition().x, anchor.y * h));
    if (_innerContainer->getTopBoundary() < viewH)
        _innerContainer->setPosition(Vec2(_innerContainer->getPosition().x, viewH - (1.0f - anchor.y) * h));
}

// ---- settings and reports ----

void ScrollView::setDirection(Direction dir)
{
    _direction = dir;
}

void ScrollView::addEventListener(const ccScrollViewCallback& callback)
{
    _eventCallback = callback;
}

void ScrollView::reportEvent(EventType event)
{
    // A handler may drop the last outside reference to the view, which is still needed for the
    // second callback.
    RefHold hold(this);
    // Copies: a handler may replace the callbacks.
    if (ccScrollViewCallback callback = _eventCallback)
        callback(this, event);
    if (ccWidgetEventCallback callback = _ccEventCallback)
        callback(this, static_cast<int>(event));
}

// ---- the scroll step ----

bool ScrollView::scrollContentBy(float dx, float dy)
{
    RefHold hold(this);
    // Sent before the move and whether or not the content can move, so a handler still sees the
    // old position.
    reportEvent(EventType::SCROLL_STEP);

    // With bouncing on, the content may be pulled past its resting edge up to the wider limit.
    const float topLimit = _bounceEnabled ? _bounceTopBoundary : _topBoundary;
    const float bottomLimit = _bounceEnabled ? _bounceBottomBoundary : _bottomBoundary;
    const float leftLimit = _bounceEnabled ? _bounceLeftBoundary : _leftBoundary;
    const float rightLimit = _bounceEnabled ? _bounceRightBoundary : _rightBoundary;

    bool moved = true;
    float realX = dx;
    float realY = dy;
    switch (_direction) {
    case Direction::VERTICAL: {
        // Movement across the scroll direction is dropped.
        realX = 0.0f;
        const float bottom = _innerContainer->getBottomBoundary();
        const float top = _innerContainer->getTopBoundary();
        // With the limit at 100 and the bottom edge at 90, a step of 20 is cut to 10. An edge
        // already on the limit counts as reached, so the event repeats on each further step.
        if (bottom + dy >= bottomLimit) {
            realY = bottomLimit - bottom;
            reportEvent(EventType::REACHED_BOTTOM);
            moved = false;
        }
        if (top + dy <= topLimit) {
            realY = topLimit - top;
            reportEvent(EventType::REACHED_TOP);
            moved = false;
        }
        break;
    }
    case Direction::HORIZONTAL: {
        realY = 0.0f;
        const float right = _innerContainer->getRightBoundary();
        const float left = _innerContainer->getLeftBoundary();
        if (right + dx <= rightLimit) {
            realX = rightLimit - right;
            reportEvent(EventType::REACHED_RIGHT);
            moved = false;
        }
        if (left + dx >= leftLimit) {
            realX = leftLimit - left;
            reportEvent(EventType::REACHED_LEFT);
            moved = false;
        }
        break;
    }
    case Direction::BOTH: {
        // Here just the edge the content is moving towards is tested, by the sign of the step. A
        // zero component reports nothing, whereas the single-axis cases test both edges regardless
        // of sign.
        if (dx > 0.0f) {
            const float left = _innerContainer->getLeftBoundary();
            if (left + dx >= leftLimit) {
                realX = leftLimit - left;
                reportEvent(EventType::REACHED_LEFT);
                moved = false;
            }
        } else if (dx < 0.0f) {
            const float right = _innerContainer->getRightBoundary();
            if (right + dx <= rightLimit) {
                realX = rightLimit - right;
                reportEvent(EventType::REACHED_RIGHT);
                moved = false;
            }
        }
        if (dy > 0.0f) {
            const float bottom = _innerContainer->getBottomBoundary();
            if (bottom + dy >= bottomLimit) {
                realY = bottomLimit - bottom;
                reportEvent(EventType::REACHED_BOTTOM);
                moved = false;
            }
        } else if (dy < 0.0f) {
            const float top = _innerContainer->getTopBoundary();
            if (top + dy <= topLimit) {
                realY = topLimit - top;
                reportEvent(EventType::REACHED_TOP);
                moved = false;
            }
        }
        break;
    }
    default:
        // Without a scroll direction nothing moves, and true tells the caller that no limit was
        // met.
        return true;
    }
    const Vec2& pos = _innerContainer->getPosition();
    _innerContainer->setPosition(Vec2(pos.x + realX, pos.y + realY));
    return moved;
}

// ---- touches ----

bool ScrollView::onTouchBegan(Touch* touch, Event* unusedEvent)
{
    RefHold hold(this);
    // The base class goes first because _hit is read right after it.
    bool pass = Layout::onTouchBegan(touch, unusedEvent);
    // While a child widget's touch is being handled through handleDescendantTouch the flag is set,
    // and the view's own handlers keep out so that one movement is not applied twice.
    if (!_isInterceptTouch && _hit)
        processPress();
    return pass;
}

void ScrollView::onTouchMoved(Touch* touch, Event* unusedEvent)
{
    RefHold hold(this);
    Layout::onTouchMoved(touch, unusedEvent);
    if (!_isInterceptTouch)
        processMove(touch);
}

void ScrollView::onTouchEnded(Touch* touch, Event* unusedEvent)
{
    RefHold hold(this);
    Layout::onTouchEnded(touch, unusedEvent);
    // A touch that came through a child has already had its release processed there; a second one
    // would start coasting again.
    if (!_isInterceptTouch)
        processRelease();
    // Cleared last, as the test above still needs it.
    _isInterceptTouch = false;
}

void ScrollView::onTouchCancelled(Touch* touch, Event* unusedEvent)
{
    RefHold hold(this);
    Layout::onTouchCancelled(touch, unusedEvent);
    if (!_isInterceptTouch)
        processRelease();
    _isInterceptTouch = false;
}

// Receives touches that began on a widget inside the content, so that dragging a button can scroll
// the view. It records the touch points itself, since startCoasting reads them later.
void ScrollView::handleDescendantTouch(TouchEventType event, Widget* sender, Touch* touch)
{
    RefHold hold(this);
    switch (event) {
    case TouchEventType::BEGAN:
        _isInterceptTouch = true;
        // Starting point of the gesture, from which coasting measures its distance.
        _touchBeganPosition = touch->getLocation();
        processPress();
        break;
    case TouchEventType::MOVED: {
        const Vec2 location = touch->getLocation();
        const float offset = (sender->getTouchBeganPosition() - location).length();
        _touchMovePosition = location;
        // Small movements still belong to the child, so it can be tapped. Past the offset the
        // child loses its highlight and the view scrolls. The distance is measured from the press
        // point each time, so coming back within the offset pauses the scrolling.
        if (offset > _childFocusCancelOffset) {
            sender->setHighlighted(false);
            processMove(touch);
        }
        break;
    }
    case TouchEventType::ENDED:
    case TouchEventType::CANCELED:
        _touchEndPosition = touch->getLocation();
        processRelease();
        // A child that swallows the touch keeps it from the view's own end handler, which would
        // otherwise clear the flag.
        if (sender->isSwallowTouches())
            _isInterceptTouch = false;
        break;
    }
}

// A finger put down catches moving content. The automatic scroll is cleared by hand and not
// through stopAutoScroll, because that runs the edge check and could start a bounce under the
// finger.
void ScrollView::processPress()
{
    _autoScroll = false;
    _autoScrollAddUpTime = 0.0f;
    _autoScrollOriginalSpeed = 0.0f;
    stopBounce();
    // Starts the clock that update() advances while the finger is down; coasting divides by it.
    _slidTime = 0.0f;
    _isPressed = true;
}

void ScrollView::processMove(Touch* touch)
{
    // Both points are converted before subtracting, so a scaled or rotated view scrolls in its own
    // units: at a scale of 2 a finger movement of 10 moves the content by 5.
    const Vec2 delta = convertToNodeSpace(touch->getLocation()) - convertToNodeSpace(touch->getPreviousLocation());
    switch (_direction) {
    case Direction::VERTICAL:
        scrollContentBy(0.0f, delta.y);
        break;
    case Direction::HORIZONTAL:
        scrollContentBy(delta.x, 0.0f);
        break;
    case Direction::BOTH:
        scrollContentBy(delta.x, delta.y);
        break;
    default:
        break;
    }
}

void ScrollView::processRelease()
{
    // The slide time gathered during the press is read here.
    startCoasting();
    _isPressed = false;
}

// ---- per frame ----

void ScrollView::update(float dt)
{
    // Handlers called by the steps below may release the view, and its members are read again
    // afterwards.
    RefHold hold(this);
    // Runs before the bounce, so a scroll that ends beyond an edge starts its return in the same
    // frame.
    if (_autoScroll)
        autoScrollFrame(dt);
    if (_bouncing)
        bounceFrame(dt);
    if (_isPressed)
        _slidTime += dt;
}

// ---- edge check and bounce-back ----

bool ScrollView::checkNeedBounce()
{
    if (!_bounceEnabled)
        return false;
    const float left = _innerContainer->getLeftBoundary();
    const float right = _innerContainer->getRightBoundary();
    const float bottom = _innerContainer->getBottomBoundary();
    const float top = _innerContainer->getTopBoundary();

    // The comparisons are strict: content lying flush with the edge needs no return.
    _bottomBounceNeeded = bottom > _bottomBoundary;
    if (_bottomBounceNeeded)
        reportEvent(EventType::REACHED_BOTTOM);
    _topBounceNeeded = top < _topBoundary;
    if (_topBounceNeeded)
        reportEvent(EventType::REACHED_TOP);
    _rightBounceNeeded = right < _rightBoundary;
    if (_rightBounceNeeded)
        reportEvent(EventType::REACHED_RIGHT);
    _leftBounceNeeded = left > _leftBoundary;
    if (_leftBounceNeeded)
        reportEvent(EventType::REACHED_LEFT);

    const float viewW = _contentSize.width;
    const float viewH = _contentSize.height;
    // The way from the content's edge or corner back to the view's. Corners are tested first so
    // that an overshoot on two axes returns in one straight line.
    Vec2 vector;
    if (_topBounceNeeded && _leftBounceNeeded)
        vector = Vec2(0.0f, viewH) - Vec2(left, top);
    else if (_topBounceNeeded && _rightBounceNeeded)
        vector = Vec2(viewW, viewH) - Vec2(right, top);
    else if (_bottomBounceNeeded && _leftBounceNeeded)
        vector = Vec2(0.0f, 0.0f) - Vec2(left, bottom);
    else if (_bottomBounceNeeded && _rightBounceNeeded)
        vector = Vec2(viewW, 0.0f) - Vec2(right, bottom);
    else if (_topBounceNeeded)
        vector = Vec2(0.0f, viewH) - Vec2(0.0f, top);
    else if (_bottomBounceNeeded)
        vector = Vec2(0.0f, 0.0f) - Vec2(0.0f, bottom);
    else if (_leftBounceNeeded)
        vector = Vec2(0.0f, 0.0f) - Vec2(left, 0.0f);
    else if (_rightBounceNeeded)
        vector = Vec2(viewW, 0.0f) - Vec2(right, 0.0f);
    else
        return false;

    // Sets the speed so that the return takes about 0.2 seconds: a gap of 60 gives 300 units per
    // second.
    _bounceOriginalSpeed = vector.length() / 0.2f;
    _bounceDir = vector.getNormalized();
    _bouncing = true;
    return true;
}

void ScrollView::stopBounce()
{
    _bouncing = false;
    _bounceOriginalSpeed = 0.0f;
    _leftBounceNeeded = false;
    _rightBounceNeeded = false;
    _topBounceNeeded = false;
    _bottomBounceNeeded = false;
}

// Moves at constant speed along the direction found by checkNeedBounce: 300 units per second over
// 0.016 seconds make a step of 4.8. A speed of zero ends the bounce, and the step below is then
// empty.
void ScrollView::bounceFrame(float dt)
{
    float speed = _bounceOriginalSpeed;
    if (speed <= 0.0f) {
        stopBounce();
        speed = 0.0f;
    }
    if (!bounceBy(_bounceDir.x * dt * speed, _bounceDir.y * dt * speed))
        stopBounce();
}

// Moves overshot content towards its resting place and returns false on arrival. Unlike
// scrollContentBy it stops at the plain boundaries, approached from inside the view.
bool ScrollView::bounceBy(float dx, float dy)
{
    if (dx == 0.0f && dy == 0.0f)
        return true;
    bool moved = true;
    float realX = dx;
    float realY = dy;
    if (dx > 0.0f) {
        const float right = _innerContainer->getRightBoundary();
        // With the boundary at 400 and the right edge at 395, a step of 8 is cut to 5, so the
        // content ends flush and does not run past.
        if (right + dx >= _rightBoundary) {
            realX = _rightBoundary - right;
            reportEvent(EventType::BOUNCED_RIGHT);
            moved = false;
        }
    } else if (dx < 0.0f) {
        const float left = _innerContainer->getLeftBoundary();
        if (left + dx <= _leftBoundary) {
            realX = _leftBoundary - left;
            reportEvent(EventType::BOUNCED_LEFT);
            moved = false;
        }
    }
    if (dy > 0.0f) {
        const float top = _innerContainer->getTopBoundary();
        if (top + dy >= _topBoundary) {
            realY = _topBoundary - top;
            reportEvent(EventType::BOUNCED_TOP);
            moved = false;
        }
    } else if (dy < 0.0f) {
        const float bottom = _innerContainer->getBottomBoundary();
        if (bottom + dy <= _bottomBoundary) {
            realY = _bottomBoundary - bottom;
            reportEvent(EventType::BOUNCED_BOTTOM);
            moved = false;
        }
    }
    const Vec2& pos = _innerContainer->getPosition();
    _innerContainer->setPosition(Vec2(pos.x + realX, pos.y + realY));
    return moved;
}

// ---- automatic scroll ----

void ScrollView::startAutoScrollToDestination(const Vec2& destination, float time, bool attenuated)
{
    _needCheckAutoScrollDestination = false;
    _autoScrollDestination = destination;
    // Written as a negated test so that a NaN time takes this path too.
    if (!(time > 0.0f)) {
        // No time to travel: the plain step divides speed and acceleration
        // by it, so the view jumps there and stops instead. The edge check
        // may report.
        RefHold hold(this);
        jumpToDestination(destination);
        stopAutoScroll();
        return;
    }
    const Vec2 v = destination - _innerContainer->getPosition();
    const float length = v.length();
    const Vec2 dir = v.getNormalized();
    if (attenuated) {
        // Chosen so that the speed falls to zero just as the distance is covered: 400 units in 2
        // seconds start at 400 per second and slow by 200 per second each second.
        _autoScrollAcceleration = -(2.0f * length) / (time * time);
        _autoScrollOriginalSpeed = 2.0f * length / time;
    } else {
        // At even speed nothing ends the move by itself, so each frame is checked against the
        // destination. The acceleration set below plays no part in that branch.
        _needCheckAutoScrollDestination = true;
        _autoScrollAcceleration = -1000.0f;
        _autoScrollOriginalSpeed = length / time;
    }
    _autoScrollAddUpTime = 0.0f;
    _autoScrollDir = dir;
    _isAutoScrollSpeedAttenuated = attenuated;
    _autoScroll = true;
}

void ScrollView::stopAutoScroll()
{
    _autoScroll = false;
    _autoScrollAddUpTime = 0.0f;
    _autoScrollOriginalSpeed = 0.0f;
    // The scroll may have ended in the bounce zone; the check then starts the return.
    checkNeedBounce();
}

// Advances the automatic scroll by one frame and stops it on arrival, at a limit or when the speed
// is used up.
void ScrollView::autoScrollFrame(float dt)
{
    const float t0 = _autoScrollAddUpTime;
    _autoScrollAddUpTime = t0 + dt;
    if (_isAutoScrollSpeedAttenuated) {
        // Tested for the end of the frame and before moving, since a negative speed would carry
        // the content backwards.
        if (_autoScrollOriginalSpeed + _autoScrollAcceleration * _autoScrollAddUpTime <= 0.0f) {
            stopAutoScroll();
            return;
        }
        // The frame time multiplied by the mean speed during it, so the distance does not depend
        // on the frame rate. Starting at 400, slowing by 200, with 0.5 seconds gone and a frame of
        // 0.1, the mean is 290 and the step 29.
        const float distance =
            dt * (_autoScrollOriginalSpeed + _autoScrollAcceleration * (2.0f * t0 + dt) * 0.5f);
        if (!scrollContentBy(distance * _autoScrollDir.x, distance * _autoScrollDir.y))
            stopAutoScroll();
        return;
    }
    float dx = _autoScrollDir.x * dt * _autoScrollOriginalSpeed;
    float dy = _autoScrollDir.y * dt * _autoScrollOriginalSpeed;
    if (_needCheckAutoScrollDestination) {
        // Has to precede the scroll, because it shortens dx and dy so that the last step lands on
        // the destination.
        const bool reached = checkDestination(dx, dy);
        const bool moved = scrollContentBy(dx, dy);
        if (reached || !moved)
            stopAutoScroll();
        return;
    }
    if (!scrollContentBy(dx, dy))
        stopAutoScroll();
}

// Tells whether this step reaches or passes the destination and, if so, cuts it to the remaining
// distance: from -10 to 0 a step of 16 becomes 10.
bool ScrollView::checkDestination(float& dx, float& dy)
{
    const float left = _innerContainer->getLeftBoundary();
    const float bottom = _innerContainer->getBottomBoundary();
    const Vec2& d = _autoScrollDestination;
    switch (_direction) {
    case Direction::VERTICAL: {
        // Which side counts as past depends on the direction of travel. If start and destination
        // are the same, the second comparison holds at once and the scroll ends in its first
        // frame.
        const bool reached = _autoScrollDir.y > 0.0f ? bottom + dy >= d.y : bottom + dy <= d.y;
        if (reached)
            dy = d.y - bottom;
        return reached;
    }
    case Direction::HORIZONTAL: {
        const bool reached = _autoScrollDir.x > 0.0f ? left + dx >= d.x : left + dx <= d.x;
        if (reached)
            dx = d.x - left;
        return reached;
    }
    case Direction::BOTH: {
        bool reached = false;
        // A zero component does not count as arrival. Otherwise a purely vertical move, whose x
        // already matches, would end before it began. Arrival on one axis ends the scroll.
        if ((dx > 0.0f && left + dx >= d.x) || (dx < 0.0f && left + dx <= d.x)) {
            dx = d.x - left;
            reached = true;
        }
        if ((dy > 0.0f && bottom + dy >= d.y) || (dy < 0.0f && bottom + dy <= d.y)) {
            dy = d.y - bottom;
            reached = true;
        }
        return reached;
    }
    default:
        return false;
    }
}

// ---- inertia ----

void ScrollView::startCoasting()
{
    if (checkNeedBounce())
        return;
    // Presses of about one frame or less do not coast. The test also keeps the division by
    // _slidTime below away from zero.
    if (!_inertiaScrollEnabled || _slidTime <= 0.016f)
        return;
    const Vec2 began = convertToNodeSpace(_touchBeganPosition);
    const Vec2 end = convertToNodeSpace(_touchEndPosition);
    float distance = 0.0f;
    Vec2 dir;
    switch (_direction) {
    case Direction::VERTICAL:
        // The distance keeps its sign just to choose the direction; the speed uses its absolute
        // value.
        distance = end.y - began.y;
        dir = distance >= 0.0f ? kUp : kDown;
        break;
    case Direction::HORIZONTAL:
        distance = end.x - began.x;
        dir = distance >= 0.0f ? kRight : kLeft;
        break;
    case Direction::BOTH: {
        const Vec2 v = end - began;
        distance = v.length();
        dir = v.getNormalized();
        break;
    }
    default:
        break;
    }
    // A drag of 300 units in 0.25 seconds would give 1200 and is capped at 1000. Slowing by 1000
    // per second each second, that slide lasts one second and covers about 500 units.
    const double speed = std::min(std::fabs(double(distance)) / double(_slidTime), 1000.0);
    _autoScrollAcceleration = -1000.0f;
    _autoScrollAddUpTime = 0.0f;
    _autoScrollDir = dir;
    _isAutoScrollSpeedAttenuated = true;
    // A speed of zero, as after a press without movement, is ended by the first frame.
    _autoScrollOriginalSpeed = float(speed);
    _autoScroll = true;
    _slidTime = 0.0f;
}

// ---- scroll-to and jump-to ----

void ScrollView::jumpToDestination(const Vec2& destination)
{
    float x = destination.x;
    float y = destination.y;
    const float minX = _contentSize.width - _innerContainer->getContentSize().width;
    const float minY = _contentSize.height - _innerContainer->getContentSize().height;
    const bool vertical = _direction == Direction::VERTICAL || _direction == Direction::BOTH;
    const bool horizontal = _direction == Direction::HORIZONTAL || _direction == Direction::BOTH;
    if (vertical && destination.y <= 0.0f)
        y = std::max(destination.y, minY);
    if (horizontal && destination.x <= 0.0f)
        x = std::max(destination.x, minX);
    _innerContainer->setPosition(Vec2(x, y));
}

namespace {

// The destinations' two measures: m = view height - inner height (zero or
// negative), w = inner width - view width.
struct Range {
    float m;
    float w;
};

// A 400 by 300 view over 900 by 500 content gives m = -200 and w = 500.
Range rangeOf(const Size& view, const Size& inner)
{
    return {view.height - inner.height, inner.width - view.width};
}

} // namespace

void ScrollView::scrollToBottom(float time, bool attenuated)
{
    // Position 0 puts the content's bottom edge on the view's; x is kept as it is.
    startAutoScrollToDestination(Vec2(_innerContainer->getPosition().x, 0.0f), time, attenuated);
}

void ScrollView::scrollToTop(float time, bool attenuated)
{
    const Range r = rangeOf(_contentSize, _innerContainer->getContentSize());
    // Lowering the container by the hidden height brings the top edges together: at y -200,
    // content 500 high ends at 300, the top of the view.
    startAutoScrollToDestination(Vec2(_innerContainer->getPosition().x, r.m), time, attenuated);
}

void ScrollView::scrollToLeft(float time, bool attenuated)
{
    startAutoScrollToDestination(Vec2(0.0f, _innerContainer->getPosition().y), time, attenuated);
}

void ScrollView::scrollToRight(float time, bool attenuated)
{
    const Range r = rangeOf(_contentSize, _innerContainer->getContentSize());
    // Moving left by the hidden width brings the right edges together.
    startAutoScrollToDestination(Vec2(-r.w, _innerContainer->getPosition().y), time, attenuated);
}

void ScrollView::scrollToTopLeft(float time, bool attenuated)
{
    // Corner targets move both axes, so they are ignored unless the view scrolls both ways. The
    // other corner methods do the same.
    if (_direction != Direction::BOTH)
        return;
    const Range r = rangeOf(_contentSize, _innerContainer->getContentSize());
    startAutoScrollToDestination(Vec2(0.0f, r.m), time, attenuated);
}

void ScrollView::scrollToTopRight(float time, bool attenuated)
{
    if (_direction != Direction::BOTH)
        return;
    const Range r = rangeOf(_contentSize, _innerContainer->getContentSize());
    startAutoScrollToDestination(Vec2(-r.w, r.m), time, attenuated);
}

void ScrollView::scrollToBottomLeft(float time, bool attenuated)
{
    if (_direction != Direction::BOTH)
        return;
    startAutoScrollToDestination(Vec2(0.0f, 0.0f), time, attenuated);
}

void ScrollView::scrollToBottomRight(float time, bool attenuated)
{
    if (_direction != Direction::BOTH)
        return;
    const Range r = rangeOf(_contentSize, _innerContainer->getContentSize());
    startAutoScrollToDestination(Vec2(-r.w, 0.0f), time, attenuated);
}

// Counts from the top: 0 percent gives m and 100 gives 0. With m = -200, 25 percent leads to -200
// + 50 = -150.
void ScrollView::scrollToPercentVertical(float percent, float time, bool attenuated)
{
    const Range r = rangeOf(_contentSize, _innerContainer->getContentSize());
    startAutoScrollToDestination(Vec2(_innerContainer->getPosition().x, r.m - r.m * percent / 100.0f), time,
                                 attenuated);
}

// Counts from the left: with 500 hidden, 25 percent leads to x -125.
void ScrollView::scrollToPercentHorizontal(float percent, float time, bool attenuated)
{
    const Range r = rangeOf(_contentSize, _innerContainer->getContentSize());
    startAutoScrollToDestination(Vec2(-(r.w * percent / 100.0f), _innerContainer->getPosition().y), time,
                                 attenuated);
}

void ScrollView::scrollToPercentBothDirection(const Vec2& percent, float time, bool attenuated)
{
    if (_direction != Direction::BOTH)
        return;
    const Range r = rangeOf(_contentSize, _innerContainer->getContentSize());
    // Combines the two single-axis formulas, x counted from the left and y from the top.
    startAutoScrollToDestination(Vec2(-(r.w * percent.x / 100.0f), r.m - r.m * percent.y / 100.0f), time,
                                 attenuated);
}

// This and the jumps below use the same destinations as the scroll methods but arrive immediately.
void ScrollView::jumpToBottom()
{
    jumpToDestination(Vec2(_innerContainer->getPosition().x, 0.0f));
}

void ScrollView::jumpToTop()
{
    const Range r = rangeOf(_contentSize, _innerContainer->getContentSize());
    jumpToDestination(Vec2(_innerContainer->getPosition().x, r.m));
}

void ScrollView::jumpToLeft()
{
    jumpToDestination(Vec2(0.0f, _innerContainer->getPosition().y));
}

void ScrollView::jumpToRight()
{
    const Range r = rangeOf(_contentSize, _innerContainer->getContentSize());
    jumpToDestination(Vec2(-r.w, _innerContainer->getPosition().y));
}

void ScrollView::jumpToTopLeft()
{
    if (_direction != Direction::BOTH)
        return;
    const Range r = rangeOf(_contentSize, _innerContainer->getContentSize());
    jumpToDestination(Vec2(0.0f, r.m));
}

void ScrollView::jumpToTopRight()
{
    if (_direction != Direction::BOTH)
        return;
    const Range r = rangeOf(_contentSize, _innerContainer->getContentSize());
    jumpToDestination(Vec2(-r.w, r.m));
}

void ScrollView::jumpToBottomLeft()
{
    if (_direction != Direction::BOTH)
        return;
    jumpToDestination(Vec2(0.0f, 0.0f));
}

void ScrollView::jumpToBottomRight()
{
    if (_direction != Direction::BOTH)
        return;
    const Range r = rangeOf(_contentSize, _innerContainer->getContentSize());
    jumpToDestination(Vec2(-r.w, 0.0f));
}

void ScrollView::jumpToPercentVertical(float percent)
{
    const Range r = rangeOf(_contentSize, _innerContainer->getContentSize());
    // A percentage below 0 is caught by jumpToDestination: with m = -200, -50 percent gives -300,
    // which is raised to -200.
    jumpToDestination(Vec2(_innerContainer->getPosition().x, r.m - r.m * percent / 100.0f));
}

void ScrollView::jumpToPercentHorizontal(float percent)
{
    const Range r = rangeOf(_contentSize, _innerContainer->getContentSize());
    // More than 100 percent is limited in the same way: 120 percent of 500 gives -600, which
    // becomes -500.
    jumpToDestination(Vec2(-(r.w * percent / 100.0f), _innerContainer->getPosition().y));
}

void ScrollView::jumpToPercentBothDirection(const Vec2& percent)
{
    if (_direction != Direction::BOTH)
        return;
    const Range r = rangeOf(_contentSize, _innerContainer->getContentSize());
    jumpToDestination(Vec2(-(r.w * percent.x / 100.0f), r.m - r.m * percent.y / 100.0f));
}

// ---- clone ----

Widget* ScrollView::createCloneInstance()
{
    return ScrollView::create();
}

// Copies the settings of another scroll view; for a different kind of widget nothing is copied.
void ScrollView::copyClassProperties(Widget* model)
{
    auto* view = dynamic_cast<ScrollView*>(model);
    if (!view)
        return;
    Layout::copyClassProperties(model);
    // The layout version copies the model's own layout type; the view's is
    // its inner container's.
    setLayoutType(view->getLayoutType());
    // Resizing runs a scroll step that reports events. The model's callbacks are copied further
    // down, after this, so that step does not reach them through the copy.
    setInnerContainerSize(view->getInnerContainerSize());
    setDirection(view->_direction);
    _bounceEnabled = view->_bounceEnabled;
    _inertiaScrollEnabled = view->_inertiaScrollEnabled;
    _eventCallback = view->_eventCallback;
    _ccEventCallback = view->_ccEventCallback;
}

void ScrollView::cloneChildWidgets(Widget* model)
{
    Layout::cloneChildWidgets(model);
}

} // namespace cc::ui
