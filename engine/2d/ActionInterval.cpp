/*
 * Turns the time steps of a running action into a fraction and hands it to update. startWithTarget
 * rewinds the clock, so one action can be run again.
 */
#include "2d/ActionInterval.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace cc {

bool ActionInterval::initWithDuration(float d)
{
    _duration = d == 0.0f ? FLT_EPSILON : d;
    _elapsed = 0.0f;
    _firstTick = true;
    return true;
}

bool ActionInterval::isDone() const
{
    return _elapsed >= _duration;
}

void ActionInterval::step(float dt)
{
    if (_firstTick) {
        // The first step after a start shows the start state; its dt is
        // discarded.
        _firstTick = false;
        _elapsed = 0.0f;
    } else {
        _elapsed += dt;
    }

    // With a duration of 2 and 0.5 elapsed the ratio is 0.25. The max keeps the divisor positive
    // for a negative duration, and a NaN ratio counts as finished.
    float ratio = _elapsed / std::max(_duration, FLT_EPSILON);
    float fraction;
    if (ratio >= 1.0f || std::isnan(ratio))
        fraction = 1.0f;
    else if (ratio <= 0.0f)
        fraction = 0.0f;
    else
        fraction = ratio;
    update(fraction);
}

void ActionInterval::startWithTarget(Node* target)
{
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0.0f;
    _firstTick = true;
}

void ActionInterval::setAmplitudeRate(float amp)
{
    (void)amp;
}

float ActionInterval::getAmplitudeRate()
{
    return 0.0f;
}

} // namespace cc
