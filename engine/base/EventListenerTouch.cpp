/*
 * Implements the listeners that take touches singly and in groups. Both give the base an empty
 * on-event callback, so the base availability test would fail and each kind tests its own handlers
 * instead. The handlers are public members filled in after creation, and cloning copies them to a
 * newly created listener.
 */
#include "base/EventListenerTouch.h"

namespace cc {

const std::string EventListenerTouchOneByOne::LISTENER_ID = "__cc_touch_one_by_one";
const std::string EventListenerTouchAllAtOnce::LISTENER_ID = "__cc_touch_all_at_once";

EventListenerTouchOneByOne::EventListenerTouchOneByOne()
    : _needSwallow(false)
{
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create()
{
    return createWith<EventListenerTouchOneByOne>([](EventListenerTouchOneByOne* l) { return l->init(); });
}

bool EventListenerTouchOneByOne::init()
{
    // Touches take their own path through the dispatcher: no on-event callback.
    return EventListener::init(Type::TOUCH_ONE_BY_ONE, LISTENER_ID, nullptr);
}

bool EventListenerTouchOneByOne::checkAvailable()
{
    // Began is the one required handler: a touch is claimed only by its true answer, and the other
    // three serve claimed touches.
    return static_cast<bool>(onTouchBegan);
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone()
{
    EventListenerTouchOneByOne* ret = EventListenerTouchOneByOne::create();
    if (ret) {
        ret->onTouchBegan = onTouchBegan;
        ret->onTouchMoved = onTouchMoved;
        ret->onTouchEnded = onTouchEnded;
        ret->onTouchCancelled = onTouchCancelled;
        ret->_claimedTouches = _claimedTouches;
        ret->_needSwallow = _needSwallow;
    }
    return ret;
}

EventListenerTouchAllAtOnce::EventListenerTouchAllAtOnce() = default;

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create()
{
    return createWith<EventListenerTouchAllAtOnce>([](EventListenerTouchAllAtOnce* l) { return l->init(); });
}

bool EventListenerTouchAllAtOnce::init()
{
    return EventListener::init(Type::TOUCH_ALL_AT_ONCE, LISTENER_ID, nullptr);
}

bool EventListenerTouchAllAtOnce::checkAvailable()
{
    // Unlike the one-by-one kind, a handler for any single phase is enough, since no claim has to
    // come before the later phases.
    return onTouchesBegan || onTouchesMoved || onTouchesEnded || onTouchesCancelled;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::clone()
{
    EventListenerTouchAllAtOnce* ret = EventListenerTouchAllAtOnce::create();
    if (ret) {
        ret->onTouchesBegan = onTouchesBegan;
        ret->onTouchesMoved = onTouchesMoved;
        ret->onTouchesEnded = onTouchesEnded;
        ret->onTouchesCancelled = onTouchesCancelled;
    }
    return ret;
}

} // namespace cc
