#include "2d/actions/ActionTween.h"

#include "2d/Node.h"

namespace cc {

ActionTween* ActionTween::create(float duration, const std::string& key, float from, float to)
{
    return createWith<ActionTween>([&](ActionTween* a) { return a->initWithDuration(duration, key, from, to); });
}

bool ActionTween::initWithDuration(float duration, const std::string& key, float from, float to)
{
    if (!ActionInterval::initWithDuration(duration))
        return false;
    _key = key;
    _from = from;
    _to = to;
    return true;
}

void ActionTween::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _delegate = dynamic_cast<ActionTweenDelegate*>(target);
    _delta = _to - _from;
}

// The delegate is the node the action started on: it is told only while
// that node is still the target.
void ActionTween::update(float dt)
{
    if (_target && _delegate && dynamic_cast<ActionTweenDelegate*>(_target) == _delegate)
        _delegate->updateTweenAction(_to - _delta * (1.0f - dt), _key);
}

ActionTween* ActionTween::reverse() const
{
    return create(_duration, _key, _to, _from);
}

ActionTween* ActionTween::clone() const
{
    return create(_duration, _key, _from, _to);
}

} // namespace cc
