/*
 * Shows a movable, zoomable container through a fixed window. The container's position is the
 * scroll offset and its scale the zoom; drags, coasting and plain offset changes go through
 * setContentOffset, which bounds the offset if bouncing is off and tells the delegate. One finger
 * drags and may leave a coast that runs on a timer, and two fingers pinch. Children and content
 * size given to the view are passed on to the container, while the view's own node size is the
 * window. Drawing brackets the children with two renderer commands that set and remove a scissor
 * box.
 */
#include "ui/extension/ScrollView.h"

#include "2d/actions/ActionInstant.h"
#include "2d/actions/ActionInterval.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerTouch.h"
#include "base/Touch.h"
#include "2d/SceneContext.h"
#include "director/Director.h"
#include "math/MathUtil.h"
#include "platform/Device.h"
#include "platform/GLView.h"
#include "renderer/RenderContext.h"
#include "renderer/Renderer.h"
#include "renderer/ScissorStack.h"

#include <algorithm>
#include <cmath>

namespace cc::extension {

namespace {
// The coast slows by this factor each frame and stops below one point.
constexpr float kDeaccelRate = 0.95f;
// With a last drag step of 10 points along one axis, the coast takes 45 ticks to fall to this
// limit, unless it reaches an inset first.
constexpr float kDeaccelDist = 1.0f;
// A drag must cover this many inches before the content follows.
constexpr float kMoveInch = 7.0f / 160.0f;
// Animated offsets and relocations take this long.
constexpr float kBounceDuration = 0.15f;
// Past its range the container follows the finger this much.
constexpr float kOutOfRangeDamping = 0.35f;
// The action that animates the offset, so that the view can stop it.
constexpr int kAnimatedOffsetTag = 0x5c501;
} // namespace

ScrollView::ScrollView() = default;

// The container is both a child and separately retained, so the reference taken by init or
// setContainer is given back here.
ScrollView::~ScrollView()
{
    // The timers and the offset animation call back into this view; neither
    // may outlive it.
    unschedule(CC_SCHEDULE_SELECTOR(ScrollView::deaccelerateScrolling));
    unschedule(CC_SCHEDULE_SELECTOR(ScrollView::performedAnimatedScroll));
    if (_container) {
        _container->stopActionByTag(kAnimatedOffsetTag);
        _container->release();
    }
}

ScrollView* ScrollView::create(Size size, Node* container)
{
    auto* view = new (std::nothrow) ScrollView();
    // On success the autorelease pool owns the view, so a caller must retain it or add it to a
    // parent to keep it. On failure it is deleted and null is returned.
    if (view && view->initWithViewSize(size, container)) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

ScrollView* ScrollView::create()
{
    auto* view = new (std::nothrow) ScrollView();
    if (view && view->init()) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

bool ScrollView::init()
{
    return initWithViewSize(Size(200, 200), nullptr);
}

// A null container is replaced by an empty layer anchored at its lower left corner, the anchor
// that the offset arithmetic relies on. The delegate is reset, so it has to be set after this
// call. Both scale limits start at 1, which keeps the zoom at 1 until they are widened.
bool ScrollView::initWithViewSize(Size size, Node* container)
{
    if (!Layer::init())
        return false;

    if (container == nullptr) {
        container = Layer::create();
        container->ignoreAnchorPointForPosition(false);
        container->setAnchorPoint(Vec2(0, 0));
    }
    if (_container != container) {
        container->retain();
        if (_container)
            _container->release();
        _container = container;
    }
    setViewSize(size);

    setTouchEnabled(true);
    _touches.reserve(15);
    _delegate = nullptr;
    _bounceable = true;
    _clippingToBounds = true;
    _direction = Direction::BOTH;
    _container->setPosition(Vec2(0, 0));
    _touchLength = 0.0f;

    // Works only because _container is already set: addChild then recognises the container and
    // attaches it to the view itself.
    addChild(_container);
    _minScale = _maxScale = 1.0f;
    return true;
}

// Maps the window into the container's space and tests the node's bounding box against it, so the
// node should be a direct child of the container. With an offset of (-100, 0), a scale of 2 and a
// 200 by 200 view, the visible part is 100 by 100 starting at (50, 0). Null gives false.
bool ScrollView::isNodeVisible(Node* node)
{
    if (!node || !_container)
        return false;
    const Vec2 offset = getContentOffset();
    const Size size = getViewSize();
    const float scale = getZoomScale();
    const Rect viewRect(-offset.x / scale, -offset.y / scale, size.width / scale, size.height / scale);
    return viewRect.intersectsRect(node->getBoundingBox());
}

void ScrollView::pause(Ref* sender)
{
    (void)sender;
    if (!_container)
        return;
    _container->pause();
    // A copy: pausing runs no script, but the list is the container's.
    const Vector<Node*> children = _container->getChildren();
    for (Node* child : children)
        child->pause();
}

void ScrollView::resume(Ref* sender)
{
    (void)sender;
    if (!_container)
        return;
    // Runs in the reverse order of pause: the children first, then the container.
    const Vector<Node*> children = _container->getChildren();
    for (Node* child : children)
        child->resume();
    _container->resume();
}

bool ScrollView::isTouchEnabled() const
{
    return _touchListener != nullptr;
}

void ScrollView::setTouchEnabled(bool enabled)
{
    // Any earlier listener goes first, so enabling twice does not leave two listeners feeding the
    // same view.
    dropListener(_touchListener);
    _touchEnabled = false;
    if (enabled) {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
        listener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
        listener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
        listener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
        listener->retain();
        _touchListener = listener;
        _touchEnabled = true;
        _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    } else {
        // Touches still held would not report their end here any more. Left in the list, they
        // would count against new touches after the view is enabled again.
        _dragging = false;
        _touchMoved = false;
        _touches.clear();
    }
}

// An animated change returns before the clamp below, so its target is used as given. The plain
// change clamps only when bouncing is off; with bouncing on, the container may be placed beyond
// its range.
void ScrollView::setContentOffset(Vec2 offset, bool animated)
{
    if (!_container)
        return;
    if (animated) {
        setContentOffsetInDuration(offset, kBounceDuration);
        return;
    }
    if (!_bounceable) {
        const Vec2 minOffset = minContainerOffset();
        const Vec2 maxOffset = maxContainerOffset();
        offset.x = std::max(minOffset.x, std::min(maxOffset.x, offset.x));
        offset.y = std::max(minOffset.y, std::min(maxOffset.y, offset.y));
    }
    _container->setPosition(offset);
    reportScroll();
}

// The move action writes the container's position directly, without setContentOffset, so a timer
// reports the scroll on each tick while it runs. The callback at the end of the sequence stops
// that timer and sends a last report.
void ScrollView::setContentOffsetInDuration(Vec2 offset, float dt)
{
    if (!_container)
        return;
    auto* move = MoveTo::create(dt, offset);
    auto* done = CallFuncN::create([this](Node* node) { stoppedAnimatedScroll(node); });
    auto* sequence = Sequence::createWithTwoActions(move, done);
    if (!sequence)
        return;
    // The tag lets the destructor stop the sequence, whose callback holds a plain pointer to this
    // view.
    sequence->setTag(kAnimatedOffsetTag);
    _container->runAction(sequence);
    schedule(CC_SCHEDULE_SELECTOR(ScrollView::performedAnimatedScroll));
}

Vec2 ScrollView::getContentOffset()
{
    return _container ? _container->getPosition() : Vec2::ZERO;
}

void ScrollView::setZoomScale(float s)
{
    // A NaN or infinite scale passes the plain clamp and would wreck the
    // container's transform: it is ignored.
    if (!_container || !std::isfinite(s))
        return;
    if (_container->getScale() == s)
        return;

    // The point that stays in place: the middle of the view, or the midpoint between the fingers
    // once a pinch has set a length.
    Vec2 center;
    if (_touchLength == 0.0f)
        center.set(_viewSize.width * 0.5f, _viewSize.height * 0.5f);
    else
        center = _touchPoint;
    center = convertToWorldSpace(center);

    RefHold hold(this);
    // Notes which content point lies under the centre, scales, then shifts the container by the
    // distance that point moved. With the container at 0, a scale going from 1 to 2 and the centre
    // at 100, the point lands at 200, so the container moves by -100.
    const Vec2 oldCenter = _container->convertToNodeSpace(center);
    _container->setScale(std::max(_minScale, std::min(_maxScale, s)));
    const Vec2 newCenter = _container->convertToWorldSpace(oldCenter);
    const Vec2 offset = center - newCenter;
    reportZoom();
    // Checked again because the delegate has just run and may have changed the view.
    if (_container)
        setContentOffset(_container->getPosition() + offset);
}

void ScrollView::setZoomScale(float s, bool animated)
{
    if (animated)
        setZoomScaleInDuration(s, kBounceDuration);
    else
        setZoomScale(s);
}

float ScrollView::getZoomScale()
{
    return _container ? _container->getScale() : 1.0f;
}

// The tween runs on the view itself, and each of its steps arrives in updateTweenAction, so the
// clamp and the fixed centre apply throughout. A duration of zero or less sets the scale at once.
void ScrollView::setZoomScaleInDuration(float s, float dt)
{
    if (dt <= 0) {
        setZoomScale(s);
        return;
    }
    if (!_container || !std::isfinite(s))
        return;
    if (s != getZoomScale()) {
        if (auto* scaleAction = ActionTween::create(dt, "zoomScale", _container->getScale(), s))
            runAction(scaleAction);
    }
}

void ScrollView::setViewSize(Size size)
{
    _viewSize = size;
    // Calls the Node version on purpose: this class's setContentSize would resize the container
    // instead of the window.
    Node::setContentSize(size);
}

Node* ScrollView::getContainer()
{
    return _container;
}

// Null is ignored, so the view keeps the container it has.
void ScrollView::setContainer(Node* container)
{
    if (container == nullptr)
        return;
    // Removing the children may drop the last reference to the new container, for instance when it
    // is already the current one or sits inside it.
    RefHold hold(container);
    removeAllChildrenWithCleanup(true);
    if (_container != container) {
        container->retain();
        if (_container)
            _container->release();
        // Must be assigned before addChild below, which would otherwise put the new container
        // inside the old one.
        _container = container;
    }
    _container->ignoreAnchorPointForPosition(false);
    _container->setAnchorPoint(Vec2(0, 0));
    addChild(_container);
    setViewSize(_viewSize);
}

// Brings the container back into range along the directions that scroll, and does nothing if it is
// there already.
void ScrollView::relocateContainer(bool animated)
{
    if (!_container)
        return;
    const Vec2 oldPoint = _container->getPosition();
    const Vec2 minOffset = minContainerOffset();
    Vec2 newPoint = oldPoint;
    // The order of the two bounds matters when the content is smaller than the view. For a 200 by
    // 200 view and 150 by 150 content the minimum offset is 50 on both axes: here 0 wins and the
    // content sits at the left, while below the minimum wins and it sits at the top.
    if (_direction == Direction::BOTH || _direction == Direction::HORIZONTAL)
        newPoint.x = std::min(std::max(newPoint.x, minOffset.x), 0.0f);
    if (_direction == Direction::BOTH || _direction == Direction::VERTICAL)
        newPoint.y = std::max(std::min(newPoint.y, 0.0f), minOffset.y);
    if (newPoint.y != oldPoint.y || newPoint.x != oldPoint.x)
        setContentOffset(newPoint, animated);
}

Vec2 ScrollView::maxContainerOffset()
{
    return Vec2(0.0f, 0.0f);
}

// The offset at which the content's far edge meets the view's far edge, with the scale counted in.
// A view 200 wide over content 500 wide gives -300 at scale 1 and -800 at scale 2.
Vec2 ScrollView::minContainerOffset()
{
    if (!_container)
        return Vec2(_viewSize.width, _viewSize.height);
    const Size& size = _container->getContentSize();
    return Vec2(_viewSize.width - size.width * _container->getScaleX(),
                _viewSize.height - size.height * _container->getScaleY());
}

// One tick of the coast after a drag: move by the last step, shrink the step, then decide whether
// to stop. A new drag ends it, since onTouchBegan sets _dragging.
void ScrollView::deaccelerateScrolling(float dt)
{
    (void)dt;
    if (_dragging || !_container) {
        unschedule(CC_SCHEDULE_SELECTOR(ScrollView::deaccelerateScrolling));
        return;
    }
    // The delegate may drop the last other reference to the view.
    RefHold hold(this);

    _container->setPosition(_container->getPosition() + _scrollDistance);

    Vec2 maxInset, minInset;
    if (_bounceable) {
        maxInset = _maxInset;
        minInset = _minInset;
    } else {
        maxInset = maxContainerOffset();
        minInset = minContainerOffset();
    }

    const float newX = _container->getPositionX();
    const float newY = _container->getPositionY();
    _scrollDistance = _scrollDistance * kDeaccelRate;
    // Sets the position just written once more, this time through the path that clamps when
    // bouncing is off and informs the delegate.
    setContentOffset(Vec2(newX, newY));

    // Stops once both axes are slow, or as soon as either reaches an inset. The relocation then
    // slides a container that overshot back into its range.
    if ((std::fabs(_scrollDistance.x) <= kDeaccelDist && std::fabs(_scrollDistance.y) <= kDeaccelDist) ||
        newY >= maxInset.y || newY <= minInset.y || newX >= maxInset.x || newX <= minInset.x) {
        unschedule(CC_SCHEDULE_SELECTOR(ScrollView::deaccelerateScrolling));
        relocateContainer(true);
    }
}

void ScrollView::stoppedAnimatedScroll(Node* node)
{
    (void)node;
    RefHold hold(this);
    unschedule(CC_SCHEDULE_SELECTOR(ScrollView::performedAnimatedScroll));
    reportScroll();
}

// Only reports, as the move action does the moving. A finger on the view ends the reports.
void ScrollView::performedAnimatedScroll(float dt)
{
    (void)dt;
    if (_dragging) {
        unschedule(CC_SCHEDULE_SELECTOR(ScrollView::performedAnimatedScroll));
        return;
    }
    RefHold hold(this);
    reportScroll();
}

void ScrollView::reportScroll()
{
    if (_delegate) {
        RefHold hold(this);
        _delegate->scrollViewDidScroll(this);
    }
}

void ScrollView::reportZoom()
{
    if (_delegate) {
        RefHold hold(this);
        _delegate->scrollViewDidZoom(this);
    }
}

// Gives the size of the scrolled content; the window's size is in getViewSize().
const Size& ScrollView::getContentSize() const
{
    return _container ? _container->getContentSize() : Node::getContentSize();
}

void ScrollView::setContentSize(const Size& size)
{
    if (_container) {
        _container->setContentSize(size);
        updateInset();
    }
}

// Widens the range by a fifth of the view on each side, which is how far a bouncing coast may
// overshoot. A view 200 wide over content 500 wide gets 40 and -340 instead of 0 and -300. The
// values are stored, and depend on the container's scale at the time of the call.
void ScrollView::updateInset()
{
    if (!_container)
        return;
    _maxInset = maxContainerOffset();
    _maxInset.set(_maxInset.x + _viewSize.width * 0.2f, _maxInset.y + _viewSize.height * 0.2f);
    _minInset = minContainerOffset();
    _minInset.set(_minInset.x - _viewSize.width * 0.2f, _minInset.y - _viewSize.height * 0.2f);
}

// Children go into the container so that they scroll and zoom with it; only the container itself
// becomes a child of the view.
void ScrollView::addChild(Node* child, int zOrder, int tag)
{
    if (child == nullptr)
        return;
    if (_container != child)
        _container->addChild(child, zOrder, tag);
    else
        Layer::addChild(child, zOrder, tag);
}

void ScrollView::addChild(Node* child, int zOrder, const std::string& name)
{
    if (child == nullptr)
        return;
    if (_container != child)
        _container->addChild(child, zOrder, name);
    else
        Layer::addChild(child, zOrder, name);
}

void ScrollView::onExit()
{
    // Touches held now will never end here: forget them.
    _touches.clear();
    _dragging = false;
    _touchMoved = false;
    _touchLength = 0.0f;
    Layer::onExit();
}

// The window in world space, used for both the touch test and the clipping. Its size is multiplied
// by the scales of the view and all its ancestors; rotation is not taken into account.
Rect ScrollView::getViewRect()
{
    const Vec2 screenPos = convertToWorldSpace(Vec2::ZERO);

    float scaleX = getScaleX();
    float scaleY = getScaleY();
    for (Node* p = _parent; p != nullptr; p = p->getParent()) {
        scaleX *= p->getScaleX();
        scaleY *= p->getScaleY();
    }

    Rect rect(screenPos.x, screenPos.y, _viewSize.width * scaleX, _viewSize.height * scaleY);
    // A mirrored view: the rectangle starts at its other edge.
    if (scaleX < 0) {
        // The width is negative here, so adding it moves the origin left: an origin of 300 with a
        // width of -200 becomes 100 with a width of 200.
        rect.origin.x += rect.size.width;
        rect.size.width = -rect.size.width;
    }
    if (scaleY < 0) {
        rect.origin.y += rect.size.height;
        rect.size.height = -rect.size.height;
    }
    return rect;
}

bool ScrollView::hasVisibleParents() const
{
    for (const Node* p = getParent(); p != nullptr; p = p->getParent()) {
        if (!p->isVisible())
            return false;
    }
    return true;
}

void ScrollView::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!isVisible() || !isVisitableByVisitingCamera())
        return;

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    SceneContext* director = SceneContext::getInstance();
    director->pushModelView(_modelViewTransform);

    // The commands are members of this view and run after the visit, in the
    // renderer's flush: the view must outlive them.
    const bool clipping = _clippingToBounds;
    if (clipping) {
        renderer->retainUntilRendered(this);
        ScissorStack* stack = &renderer->getScissorStack();
        const Rect frame = getViewRect();
        _beforeDrawCommand.init(_globalZOrder);
        // The frame is captured by value, since the command runs later and must use the rectangle
        // of this visit.
        _beforeDrawCommand.func = [stack, frame]() {
            RenderContext* context = RenderContext::getInstance();
            GLView* glview = context->getOpenGLView();
            Rect box = frame;
            // A scissor box already in force cuts the frame; boxes that do
            // not meet leave nothing to draw (the plain step keeps the outer
            // box then, drawing the whole view where it should be hidden).
            if (glview && glview->isScissorEnabled())
                box = ScissorStack::intersect(frame, glview->getScissorRect());
            stack->push(box, glview, context->getContentScaleFactor());
        };
        renderer->addCommand(&_beforeDrawCommand);
    }

    sortAllChildren();
    const bool planar = MathUtil::isPlanarAffine(_modelViewTransform.m);
    // Visits the children with a negative z order and returns where it stopped; the view draws
    // next, and the remaining children follow on top.
    const ssize_t i = visitChildList(_children, 0, true, renderer, flags, planar);
    draw(renderer, _modelViewTransform, flags);
    visitChildList(_children, i, false, renderer, flags, planar);

    if (clipping) {
        ScissorStack* stack = &renderer->getScissorStack();
        _afterDrawCommand.init(_globalZOrder);
        _afterDrawCommand.func = [stack]() { stack->pop(); };
        renderer->addCommand(&_afterDrawCommand);
    }

    director->popModelView();
}

// The drag state is reset only when the last touch goes. After a pinch, the finger left behind has
// _dragging false and so does not scroll, but a second finger put down again starts a new pinch.
void ScrollView::dropTouch(Touch* touch)
{
    auto it = std::find(_touches.begin(), _touches.end(), touch);
    if (it != _touches.end())
        _touches.erase(it);
    if (_touches.empty()) {
        _dragging = false;
        _touchMoved = false;
    }
}

// Returning false leaves the touch unclaimed. A touch is refused once a drag has passed its
// threshold, so a pinch can begin only while the first finger has hardly moved.
bool ScrollView::onTouchBegan(Touch* touch, Event* event)
{
    (void)event;
    if (!isVisible() || !hasVisibleParents() || !_container)
        return false;

    const Rect frame = getViewRect();
    if (_touches.size() > 2 || _touchMoved || !frame.containsPoint(touch->getLocation()))
        return false;

    if (std::find(_touches.begin(), _touches.end(), touch) == _touches.end())
        _touches.push_back(touch);

    if (_touches.size() == 1) {
        _touchPoint = convertTouchToNodeSpace(touch);
        _touchMoved = false;
        _dragging = true;
        // Clears the speed left by an earlier coast; setting _dragging also makes the coast's next
        // tick remove its timer.
        _scrollDistance = Vec2();
        _touchLength = 0.0f;
    } else if (_touches.size() == 2) {
        _touchPoint = (convertTouchToNodeSpace(_touches[0]) + convertTouchToNodeSpace(_touches[1])) * 0.5f;
        // Measured in the container's space, unlike _touchPoint, which is in the view's. The pinch
        // arithmetic in onTouchMoved depends on this.
        _touchLength =
            (_container->convertTouchToNodeSpace(_touches[0]) - _container->convertTouchToNodeSpace(_touches[1])).length();
        _dragging = false;
    }
    return true;
}

void ScrollView::onTouchMoved(Touch* touch, Event* event)
{
    (void)event;
    if (!isVisible() || !_container)
        return;
    if (std::find(_touches.begin(), _touches.end(), touch) == _touches.end())
        return;

    if (_touches.size() == 1 && _dragging) {
        const Vec2 newPoint = convertTouchToNodeSpace(_touches[0]);
        Vec2 moveDistance = newPoint - _touchPoint;

        // Taken before the damping below, so the threshold compares the finger's real travel,
        // along the scrolling axis if there is just one.
        float dis = 0.0f;
        if (_direction == Direction::VERTICAL)
            dis = moveDistance.y;
        else if (_direction == Direction::HORIZONTAL)
            dis = moveDistance.x;
        else
            dis = std::sqrt(moveDistance.x * moveDistance.x + moveDistance.y * moveDistance.y);

        const Vec2 minOffset = minContainerOffset();
        const Vec2 maxOffset = maxContainerOffset();
        const Vec2 pos = _container->getPosition();
        if (_direction == Direction::VERTICAL || _direction == Direction::BOTH) {
            // Outside the range, a finger step of 10 points moves the container 3.5.
            if (pos.y < minOffset.y || pos.y > maxOffset.y)
                moveDistance.y *= kOutOfRangeDamping;
        }
        if (_direction == Direction::HORIZONTAL || _direction == Direction::BOTH) {
            if (pos.x < minOffset.x || pos.x > maxOffset.x)
                moveDistance.x *= kOutOfRangeDamping;
        }

        if (!_touchMoved) {
            const GLView* glview = Director::getInstance()->getOpenGLView();
            const float scale = glview ? (glview->getScaleX() + glview->getScaleY()) / 2.0f : 1.0f;
            // Converts view points to screen pixels, then to inches. At 160 dots per inch and a
            // scale of 1 the threshold is 7 points. Returning early leaves _touchPoint alone, so
            // small moves add up until they pass it.
            if (std::fabs(dis * scale / float(Device::getDPI())) < kMoveInch)
                return;
            // The step that passes the threshold only starts the drag.
            moveDistance = Vec2();
        }

        // From here on each distance is measured from the previous move, not from where the touch
        // began.
        _touchPoint = newPoint;
        _touchMoved = true;

        if (_direction == Direction::VERTICAL)
            moveDistance.set(0.0f, moveDistance.y);
        else if (_direction == Direction::HORIZONTAL)
            moveDistance.set(moveDistance.x, 0.0f);

        // The latest step is kept as the starting speed of the coast.
        _scrollDistance = moveDistance;
        setContentOffset(_container->getPosition() + moveDistance);
    } else if (_touches.size() == 2 && !_dragging) {
        // A pinch that started with both fingers on one point has no scale.
        if (!(_touchLength > 0.0f) || !std::isfinite(_touchLength))
            return;
        // Both lengths are in the container's space, so the ratio settles once the scale has
        // caught up. From scale 1 and length 100, fingers spread to twice the distance give 200
        // and a scale of 2; at that scale they measure 100 again and the scale stays.
        const float len =
            (_container->convertTouchToNodeSpace(_touches[0]) - _container->convertTouchToNodeSpace(_touches[1])).length();
        setZoomScale(getZoomScale() * len / _touchLength);
    }
}

void ScrollView::onTouchEnded(Touch* touch, Event* event)
{
    (void)event;
    // A hidden view still lets go of the touch; it only does not coast. (The
    // plain step ignores it while hidden, and the view then refuses every
    // later touch as if a drag were still under way.)
    if (isVisible() && std::find(_touches.begin(), _touches.end(), touch) != _touches.end()) {
        // Has to come before dropTouch, which clears _touchMoved. That call also clears _dragging,
        // without which the first tick would end the coast.
        if (_touches.size() == 1 && _touchMoved)
            schedule(CC_SCHEDULE_SELECTOR(ScrollView::deaccelerateScrolling));
    }
    dropTouch(touch);
}

void ScrollView::onTouchCancelled(Touch* touch, Event* event)
{
    (void)event;
    // Let go even while hidden, where the plain step ignores the touch and
    // leaves it held for good.
    dropTouch(touch);
}

// Receives each step of the tween started in setZoomScaleInDuration. The key is ignored because
// the zoom is the one value animated this way.
void ScrollView::updateTweenAction(float value, const std::string& key)
{
    (void)key;
    setZoomScale(value);
}

} // namespace cc::extension
