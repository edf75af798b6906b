/*
 * Moves the percentage of a progress timer in a straight line over the time an interval action
 * passes to update. Starting an action finds the timer behind the target with a dynamic_cast and
 * keeps the bare pointer, through which update then writes. One action reads its starting value
 * from the timer at that moment; the other carries both ends from its creation, which is why it
 * can build its own reverse.
 */
#include "2d/actions/ActionProgressTimer.h"

#include "2d/drawnodes/ProgressTimer.h"

namespace cc {

ProgressTo* ProgressTo::create(float duration, float percent)
{
    return createWith<ProgressTo>([&](ProgressTo* a) { return a->initWithDuration(duration, percent); });
}

bool ProgressTo::initWithDuration(float duration, float percent)
{
    if (!ActionInterval::initWithDuration(duration))
        return false;
    _to = percent;
    return true;
}

void ProgressTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // Null when the target is another kind of node, which turns update into a no-op.
    _timer = dynamic_cast<ProgressTimer*>(target);
    if (_timer)
        _from = _timer->getPercentage();
}

// The timer is not retained: it is written only while it is still the
// action's target (not after a stop or a change of target).
void ProgressTo::update(float time)
{
    // From 20 to 80, a time of 0.25 writes 35.
    if (_timer && static_cast<Node*>(_timer) == _target)
        _timer->setPercentage(_from + (_to - _from) * time);
}

ProgressTo* ProgressTo::clone() const
{
    return create(_duration, _to);
}

ActionInterval* ProgressTo::reverse() const
{
    return nullptr;
}

ProgressFromTo* ProgressFromTo::create(float duration, float fromPercentage, float toPercentage)
{
    return createWith<ProgressFromTo>(
        [&](ProgressFromTo* a) { return a->initWithDuration(duration, fromPercentage, toPercentage); });
}

bool ProgressFromTo::initWithDuration(float duration, float fromPercentage, float toPercentage)
{
    if (!ActionInterval::initWithDuration(duration))
        return false;
    _from = fromPercentage;
    _to = toPercentage;
    return true;
}

void ProgressFromTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _timer = dynamic_cast<ProgressTimer*>(target);
}

void ProgressFromTo::update(float time)
{
    if (_timer && static_cast<Node*>(_timer) == _target)
        _timer->setPercentage(_from + (_to - _from) * time);
}

ProgressFromTo* ProgressFromTo::clone() const
{
    return create(_duration, _from, _to);
}

ProgressFromTo* ProgressFromTo::reverse() const
{
    // The ends swap places: 20 to 80 comes back as 80 to 20.
    return create(_duration, _to, _from);
}

} // namespace cc
