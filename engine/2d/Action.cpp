/*
 * Gives actions their do-nothing defaults: an action is done at once, its steps have no effect,
 * and it has no copy or reverse. Starting stores the node in both target fields; stopping clears
 * only _target, so _originalTarget outlives the run.
 */
#include "2d/Action.h"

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

} // namespace cc
