/*
 * Completes an action in a single step by handing update the finished fraction.
 */
#include "2d/ActionInstant.h"

namespace cc {

bool ActionInstant::isDone() const
{
    return true;
}

void ActionInstant::step(float dt)
{
    (void)dt;
    update(1.0f);
}

void ActionInstant::update(float time)
{
    (void)time;
}

} // namespace cc
