/*
 * Implements the base action, whose methods mostly do nothing, and two actions built on it. Speed
 * wraps an interval action and forwards start, step and stop to it with scaled time. Follow moves
 * its target against a followed node, using limits worked out once in initWithTarget. Both retain
 * the object they wrap or follow and release it on destruction, while targets are plain pointers
 * that startWithTarget sets and stop clears.
 */
#include "2d/actions/Action.h"

#include "2d/actions/ActionInterval.h"
#include "2d/Node.h"
#include "2d/SceneContext.h"

#include <cstdio>

namespace cc {

std::string Action::description() const
{
    char text[48];
    std::snprintf(text, sizeof text, "<Action | Tag = %d", _tag);
    return text;
}

Action* Action::clone() const
{
    return nullptr;
}

Action* Action::reverse() const
{
    return nullptr;
}

bool Action::isDone() const
{
    // An action that does not override this counts as finished from the start.
    return true;
}

void Action::startWithTarget(Node* target)
{
    _originalTarget = target;
    _target = target;
}

void Action::stop()
{
    _target = nullptr;
}

void Action::step(float dt)
{
    (void)dt;
}

void Action::update(float time)
{
    (void)time;
}

Action* Action::innerActionAt(size_t) const
{
    return nullptr;
}

// ---------------------------------------------------------------- Speed

Speed::~Speed()
{
    if (_innerAction)
        _innerAction->release();
}

Speed* Speed::create(ActionInterval* action, float speed)
{
    return createWith<Speed>([&](Speed* s) { return s->initWithAction(action, speed); });
}

bool Speed::initWithAction(ActionInterval* action, float speed)
{
    if (!action)
        return false;
    // Goes through the setter, so a second init releases the earlier action.
    setInnerAction(action);
    _speed = speed;
    return true;
}

void Speed::setInnerAction(ActionInterval* action)
{
    if (_innerAction == action)
        return;
    // Retain first: the old action may be the only holder of the new one.
    if (action)
        action->retain();
    if (_innerAction)
        _innerAction->release();
    _innerAction = action;
}

Speed* Speed::clone() const
{
    // The inner action is copied too, because two wrappers sharing one would both advance it.
    return _innerAction ? create(_innerAction->clone(), _speed) : nullptr;
}

Speed* Speed::reverse() const
{
    return _innerAction ? create(_innerAction->reverse(), _speed) : nullptr;
}

void Speed::startWithTarget(Node* target)
{
    Action::startWithTarget(target);
    if (_innerAction)
        _innerAction->startWithTarget(target);
}

void Speed::stop()
{
    // The inner action is stopped first, then this one lets go of its target.
    if (_innerAction)
        _innerAction->stop();
    Action::stop();
}

void Speed::step(float dt)
{
    // At speed 2 a 0.5 s frame advances the inner action by 1 s; at speed 0 it stands still and
    // does not finish by itself. Time gets through here only, as the inherited update does
    // nothing.
    if (_innerAction)
        _innerAction->step(dt * _speed);
}

Action* Speed::innerActionAt(size_t index) const
{
    return index == 0 ? _innerAction : nullptr;
}

bool Speed::isDone() const
{
    return !_innerAction || _innerAction->isDone();
}

// ---------------------------------------------------------------- Follow

Follow::~Follow()
{
    if (_followedNode)
        _followedNode->release();
}

Follow* Follow::create(Node* followedNode, const Rect& rect)
{
    return createWith<Follow>([&](Follow* f) { return f->initWithTarget(followedNode, rect); });
}

bool Follow::initWithTarget(Node* followedNode, const Rect& rect)
{
    if (!followedNode)
        return false;
    // Retained before the old node is released, so passing the same node again cannot destroy it.
    followedNode->retain();
    if (_followedNode)
        _followedNode->release();
    _followedNode = followedNode;
    _worldRect = rect;
    // An all-zero rectangle, the default, means following without limits.
    _boundarySet = !(rect.origin.x == 0.0f && rect.origin.y == 0.0f && rect.size.width == 0.0f &&
                     rect.size.height == 0.0f);
    _boundaryFullyCovered = false;

    // The window size is read once, so a later resize does not reach this action.
    const Size win = SceneContext::getInstance()->getWinSize();
    _fullScreenSize = Vec2(win.width, win.height);
    _halfScreenSize = Vec2(_fullScreenSize.x * 0.5f, _fullScreenSize.y * 0.5f);

    if (_boundarySet) {
        // These limit the target's position, not the followed node's. A 1000x600 world at 0,0 in a
        // 480x320 window gives x from -520 to 0 and y from -280 to 0.
        _leftBoundary = -((rect.origin.x + rect.size.width) - _fullScreenSize.x);
        _rightBoundary = -rect.origin.x;
        _topBoundary = -rect.origin.y;
        _bottomBoundary = -((rect.origin.y + rect.size.height) - _fullScreenSize.y);
        // A world narrower than the window turns the limits round, so both become their midpoint.
        // For width 400 in a 480 window, 80 and 0 become 40, which centres the world.
        if (_rightBoundary < _leftBoundary)
            _rightBoundary = _leftBoundary = (_leftBoundary + _rightBoundary) / 2.0f;
        if (_topBoundary < _bottomBoundary)
            _topBoundary = _bottomBoundary = (_topBoundary + _bottomBoundary) / 2.0f;
        // With no room on either axis, step leaves the target where it is.
        if (_topBoundary == _bottomBoundary && _leftBoundary == _rightBoundary)
            _boundaryFullyCovered = true;
    }
    return true;
}

Follow* Follow::clone() const
{
    // Runs the init again, so the copy takes the current window size and computes its own limits.
    return create(_followedNode, _worldRect);
}

Follow* Follow::reverse() const
{
    return clone();
}

namespace {
// Accepts the two limits in either order.
float clampBetween(float v, float a, float b)
{
    const float lo = a < b ? a : b;
    const float hi = a < b ? b : a;
    if (v < lo)
        return lo;
    if (v < hi)
        return v;
    return hi;
}
} // namespace

void Follow::step(float)
{
    if (!_target)
        return;
    const Vec2& followed = _followedNode->getPosition();
    // Puts the followed node at mid-window: at 300,200 in a 480x320 window the target goes to
    // -60,-40. The position is in the followed node's parent space, so this fits a target that is
    // that parent.
    const Vec2 p(_halfScreenSize.x - followed.x, _halfScreenSize.y - followed.y);
    if (_boundarySet) {
        if (_boundaryFullyCovered)
            return;
        _target->setPosition(clampBetween(p.x, _leftBoundary, _rightBoundary),
                             clampBetween(p.y, _bottomBoundary, _topBoundary));
    } else {
        _target->setPosition(p);
    }
}

bool Follow::isDone() const
{
    return !_followedNode->isRunning();
}

void Follow::stop()
{
    _target = nullptr;
    Action::stop();
}

} // namespace cc
