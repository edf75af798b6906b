/*
 * Implements eases as wrappers that change only the time given to an inner action. A create call
 * goes through initWithAction, which takes over the inner duration and a reference;
 * startWithTarget and stop are forwarded, and update feeds the inner action the result of a
 * TweenCurves function. Three macros generate the create, clone, reverse and update methods of the
 * rate, elastic and parameterless eases, while the Bezier ease is written out because it carries
 * four values. Starting, stopping, updating and cloning use the inner action without a null check,
 * so initWithAction must have succeeded before them.
 */
#include "2d/actions/ActionEase.h"

#include "2d/actions/TweenCurves.h"

namespace cc {

// Gives back the reference taken in initWithAction; the pointer is still null if that never
// succeeded.
ActionEase::~ActionEase()
{
    if (_inner)
        _inner->release();
}

// Both failure checks come before any change to the inner pointer, so a failed call leaves the
// earlier inner action in place.
bool ActionEase::initWithAction(ActionInterval* action)
{
    if (!action)
        return false;
    if (!ActionInterval::initWithDuration(action->getDuration()))
        return false;
    // Retain comes before release so that passing the action already held cannot drop its last
    // reference in between.
    action->retain();
    if (_inner)
        _inner->release();
    _inner = action;
    return true;
}

// The base call comes first because the inner action is started with the _target member, not with
// the parameter.
void ActionEase::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(_target);
}

// An ease has exactly one child, at index 0; any other index gives null. Index 0 also gives null
// while no inner action is set.
Action* ActionEase::innerActionAt(size_t index) const
{
    return index == 0 ? _inner : nullptr;
}

// The inner action is stopped before the ease itself, the reverse of the order used when starting.
void ActionEase::stop()
{
    _inner->stop();
    ActionInterval::stop();
}

void ActionEase::update(float time)
{
    _inner->update(time);
}

// The ease keeps its own reference; the caller gets the plain pointer without an extra retain.
ActionInterval* ActionEase::getInnerAction()
{
    return _inner;
}

// The rate is stored only after the base has accepted the action, so a failed call leaves the old
// rate unchanged.
bool EaseRateAction::initWithAction(ActionInterval* action, float rate)
{
    if (!ActionEase::initWithAction(action))
        return false;
    _rate = rate;
    return true;
}

// Follows the same order as the rate version: a refused action leaves the period as it was.
bool EaseElastic::initWithAction(ActionInterval* action, float period)
{
    if (!ActionEase::initWithAction(action))
        return false;
    _period = period;
    return true;
}

namespace {
// The inner action's reverse, or null (then the ease has no reverse).
ActionInterval* innerReverse(ActionInterval* inner)
{
    // The ternary guards an ease without an inner action. An inner action may itself return null
    // from reverse, for instance a plain ActionEase, and the callers then return null too instead
    // of wrapping nothing.
    return inner ? inner->reverse() : nullptr;
}
} // namespace

// Rate eases.
#define CC_RATE_IMPL(NAME, CURVE, REVERSE_RATE)                                                               \
    NAME* NAME::create(ActionInterval* action, float rate)                                                    \
    {                                                                                                         \
        return createWith<NAME>([&](NAME* e) { return e->initWithAction(action, rate); });                    \
    }                                                                                                         \
    NAME* NAME::clone() const { return create(_inner->clone(), _rate); }                                      \
    NAME* NAME::reverse() const                                                                               \
    {                                                                                                         \
        ActionInterval* r = innerReverse(_inner);                                                             \
        return r ? create(r, REVERSE_RATE) : nullptr;                                                         \
    }                                                                                                         \
    void NAME::update(float time) { _inner->update(TweenCurves::CURVE(time, _rate)); }

// REVERSE_RATE is pasted into the generated reverse as an expression, so it reads _rate at the
// time of the call. EaseIn and EaseOut keep their class and take the reciprocal: rate 2 reverses
// to 0.5, and reversing again gives 2. EaseInOut passes its rate on unchanged. The clone also
// takes the current rate, so a value changed through setRate is carried over.
CC_RATE_IMPL(EaseIn, powerIn, 1.0f / _rate)
CC_RATE_IMPL(EaseOut, powerOut, 1.0f / _rate)
CC_RATE_IMPL(EaseInOut, powerInOut, _rate)

#define CC_ELASTIC_IMPL(NAME, CURVE, REVERSE_CLASS)                                                           \
    NAME* NAME::create(ActionInterval* action) { return create(action, 0.3f); }                               \
    NAME* NAME::create(ActionInterval* action, float period)                                                  \
    {                                                                                                         \
        return createWith<NAME>([&](NAME* e) { return e->initWithAction(action, period); });                  \
    }                                                                                                         \
    NAME* NAME::clone() const { return create(_inner->clone(), _period); }                                    \
    EaseElastic* NAME::reverse() const                                                                        \
    {                                                                                                         \
        ActionInterval* r = innerReverse(_inner);                                                             \
        return r ? REVERSE_CLASS::create(r, _period) : nullptr;                                               \
    }                                                                                                         \
    void NAME::update(float time) { _inner->update(TweenCurves::CURVE(time, _period)); }

CC_ELASTIC_IMPL(EaseElasticIn, elasticIn, EaseElasticOut)
CC_ELASTIC_IMPL(EaseElasticOut, elasticOut, EaseElasticIn)
CC_ELASTIC_IMPL(EaseElasticInOut, elasticInOut, EaseElasticInOut)

#define CC_EASE_IMPL(NAME, CURVE, REVERSE_CLASS)                                                              \
    NAME* NAME::create(ActionInterval* action)                                                                \
    {                                                                                                         \
        return createWith<NAME>([&](NAME* e) { return e->initWithAction(action); });                          \
    }                                                                                                         \
    NAME* NAME::clone() const { return create(_inner->clone()); }                                             \
    ActionEase* NAME::reverse() const                                                                         \
    {                                                                                                         \
        ActionInterval* r = innerReverse(_inner);                                                             \
        return r ? REVERSE_CLASS::create(r) : nullptr;                                                        \
    }                                                                                                         \
    void NAME::update(float time) { _inner->update(TweenCurves::CURVE(time)); }

CC_EASE_IMPL(EaseBounceIn, bounceIn, EaseBounceOut)
CC_EASE_IMPL(EaseBounceOut, bounceOut, EaseBounceIn)
CC_EASE_IMPL(EaseBounceInOut, bounceInOut, EaseBounceInOut)
CC_EASE_IMPL(EaseExponentialIn, expoIn, EaseExponentialOut)
CC_EASE_IMPL(EaseExponentialOut, expoOut, EaseExponentialIn)
CC_EASE_IMPL(EaseExponentialInOut, expoInOut, EaseExponentialInOut)
CC_EASE_IMPL(EaseSineIn, sineIn, EaseSineOut)
CC_EASE_IMPL(EaseSineOut, sineOut, EaseSineIn)
CC_EASE_IMPL(EaseSineInOut, sineInOut, EaseSineInOut)
CC_EASE_IMPL(EaseBackIn, backIn, EaseBackOut)
CC_EASE_IMPL(EaseBackOut, backOut, EaseBackIn)
CC_EASE_IMPL(EaseBackInOut, backInOut, EaseBackInOut)
CC_EASE_IMPL(EaseQuadraticActionIn, quadIn, EaseQuadraticActionIn)
CC_EASE_IMPL(EaseQuadraticActionOut, quadOut, EaseQuadraticActionOut)
CC_EASE_IMPL(EaseQuadraticActionInOut, quadInOut, EaseQuadraticActionInOut)
CC_EASE_IMPL(EaseQuarticActionIn, quartIn, EaseQuarticActionIn)
CC_EASE_IMPL(EaseQuarticActionOut, quartOut, EaseQuarticActionOut)
CC_EASE_IMPL(EaseQuarticActionInOut, quartInOut, EaseQuarticActionInOut)
CC_EASE_IMPL(EaseQuinticActionIn, quintIn, EaseQuinticActionIn)
CC_EASE_IMPL(EaseQuinticActionOut, quintOut, EaseQuinticActionOut)
CC_EASE_IMPL(EaseQuinticActionInOut, quintInOut, EaseQuinticActionInOut)
CC_EASE_IMPL(EaseCircleActionIn, circIn, EaseCircleActionIn)
CC_EASE_IMPL(EaseCircleActionOut, circOut, EaseCircleActionOut)
CC_EASE_IMPL(EaseCircleActionInOut, circInOut, EaseCircleActionInOut)
CC_EASE_IMPL(EaseCubicActionIn, cubicIn, EaseCubicActionIn)
CC_EASE_IMPL(EaseCubicActionOut, cubicOut, EaseCubicActionOut)
CC_EASE_IMPL(EaseCubicActionInOut, cubicInOut, EaseCubicActionInOut)

EaseBezierAction* EaseBezierAction::create(ActionInterval* action)
{
    // Only the inner action is set here; the four curve values stay zero until setBezierParamer is
    // called.
    return createWith<EaseBezierAction>([&](EaseBezierAction* e) { return e->initWithAction(action); });
}

// Clones the inner action too, so the copy does not share it with this ease.
EaseBezierAction* EaseBezierAction::clone() const
{
    // create knows nothing of the curve values, so they are copied in a second step, which is
    // skipped when no ease was made.
    EaseBezierAction* e = create(_inner->clone());
    if (e)
        e->setBezierParamer(_p0, _p1, _p2, _p3);
    return e;
}

EaseBezierAction* EaseBezierAction::reverse() const
{
    // The inner action is reversed as well as the curve; both are needed for the motion to run
    // back. Values 0, 0, 0.5, 1 become 0, 0.5, 1, 1.
    ActionInterval* r = innerReverse(_inner);
    EaseBezierAction* e = r ? create(r) : nullptr;
    // The values mirrored (1 - p3 ... 1 - p0), not merely swapped end for
    // end: swapped ones would jump the reversed motion to its end at once.
    if (e)
        e->setBezierParamer(1.0f - _p3, 1.0f - _p2, 1.0f - _p1, 1.0f - _p0);
    return e;
}

void EaseBezierAction::update(float time)
{
    // The curve's result is passed on as the inner time without clamping here.
    _inner->update(TweenCurves::cubicBezier(_p0, _p1, _p2, _p3, time));
}

// Stores the values without checking range or order. They are read again on each update, so a
// change during a run takes effect from the next one.
void EaseBezierAction::setBezierParamer(float p0, float p1, float p2, float p3)
{
    _p0 = p0;
    _p1 = p1;
    _p2 = p2;
    _p3 = p3;
}

} // namespace cc
