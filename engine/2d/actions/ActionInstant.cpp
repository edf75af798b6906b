/*
 * Applies changes to a node, or calls back, in a single update. A step drops the elapsed time and
 * calls update with 1, which the derived classes override to touch the target or to reach execute.
 * The factories fill a new object through a lambda given to createWith, and clone and reverse go
 * back through those factories, so a copy starts with its own fields. A callback target is the
 * exception: copies share that object, and each holds its own reference to it.
 */
#include "2d/actions/ActionInstant.h"

#include "2d/Node.h"
#include "2d/Sprite.h"

namespace cc {

// Keeps no record of having run, so the answer is true even before the first step. A caller has to
// step first and ask afterwards, or the action has no effect.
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

// Show / Hide / ToggleVisibility

Show* Show::create()
{
    return createWith<Show>([](Show*) { return true; });
}

void Show::update(float)
{
    if (_target)
        _target->setVisible(true);
}

// Typed as the base class because the opposite of a Show is a Hide, and neither derives from the
// other.
ActionInstant* Show::reverse() const
{
    return Hide::create();
}

Show* Show::clone() const
{
    return create();
}

Hide* Hide::create()
{
    return createWith<Hide>([](Hide*) { return true; });
}

void Hide::update(float)
{
    if (_target)
        _target->setVisible(false);
}

ActionInstant* Hide::reverse() const
{
    return Show::create();
}

Hide* Hide::clone() const
{
    return create();
}

ToggleVisibility* ToggleVisibility::create()
{
    return createWith<ToggleVisibility>([](ToggleVisibility*) { return true; });
}

void ToggleVisibility::update(float)
{
    if (_target)
        _target->setVisible(!_target->isVisible());
}

// Toggling is its own opposite: a visible node is hidden by one toggle and shown again by the
// next.
ToggleVisibility* ToggleVisibility::reverse() const
{
    return create();
}

ToggleVisibility* ToggleVisibility::clone() const
{
    return create();
}

// RemoveSelf

RemoveSelf* RemoveSelf::create(bool isNeedCleanUp)
{
    return createWith<RemoveSelf>([&](RemoveSelf* a) {
        a->_isNeedCleanUp = isNeedCleanUp;
        return true;
    });
}

void RemoveSelf::update(float)
{
    if (_target)
        _target->removeFromParentAndCleanup(_isNeedCleanUp);
}

RemoveSelf* RemoveSelf::reverse() const
{
    return create(_isNeedCleanUp);
}

RemoveSelf* RemoveSelf::clone() const
{
    return create(_isNeedCleanUp);
}

// Flips

FlipX* FlipX::create(bool x)
{
    return createWith<FlipX>([&](FlipX* a) {
        a->_flipX = x;
        return true;
    });
}

void FlipX::update(float)
{
    // The cast gives null both for a missing target and for a node of another class, so one test
    // covers the two cases.
    if (auto* sprite = dynamic_cast<Sprite*>(_target))
        sprite->setFlippedX(_flipX);
}

// Inverts the stored flag without looking at the sprite: the reverse of a flip to true sets false,
// even if the sprite was already flipped before.
FlipX* FlipX::reverse() const
{
    return create(!_flipX);
}

FlipX* FlipX::clone() const
{
    return create(_flipX);
}

FlipY* FlipY::create(bool y)
{
    return createWith<FlipY>([&](FlipY* a) {
        a->_flipY = y;
        return true;
    });
}

void FlipY::update(float)
{
    if (auto* sprite = dynamic_cast<Sprite*>(_target))
        sprite->setFlippedY(_flipY);
}

FlipY* FlipY::reverse() const
{
    return create(!_flipY);
}

FlipY* FlipY::clone() const
{
    return create(_flipY);
}

// Place

Place* Place::create(const Vec2& pos)
{
    return createWith<Place>([&](Place* a) {
        a->_position = pos;
        return true;
    });
}

void Place::update(float)
{
    if (_target)
        _target->setPosition(_position);
}

// The node's earlier position is not recorded, so the reverse places it at the same spot again.
Place* Place::reverse() const
{
    return clone();
}

Place* Place::clone() const
{
    return create(_position);
}

// CallFunc

CallFunc::~CallFunc()
{
    if (_selectorTarget)
        _selectorTarget->release();
}

CallFunc* CallFunc::create(const std::function<void()>& func)
{
    return createWith<CallFunc>([&](CallFunc* a) { return a->initWithFunction(func); });
}

CallFunc* CallFunc::create(Ref* target, SEL_CallFunc selector)
{
    return createWith<CallFunc>([&](CallFunc* a) {
        // The target goes in before the selector, because setTargetCallback clears the selector
        // whenever the target changes.
        a->initWithTarget(target);
        a->_callFunc = selector;
        return true;
    });
}

bool CallFunc::initWithFunction(const std::function<void()>& func)
{
    _function = func;
    return true;
}

bool CallFunc::initWithTarget(Ref* target)
{
    setTargetCallback(target);
    return true;
}

void CallFunc::setTargetCallback(Ref* sel)
{
    if (sel == _selectorTarget)
        return;
    // A member selector belongs to the object it was made with: called on
    // another object (of another class, perhaps) it would run on the wrong
    // kind of object. So a new target, or none, drops it instead of only
    // swapping the target.
    dropSelector();
    // Retained before the old target is released, since the old one may hold the last other
    // reference to the new one.
    if (sel)
        sel->retain();
    if (_selectorTarget)
        _selectorTarget->release();
    _selectorTarget = sel;
}

void CallFunc::execute()
{
    // A selector takes precedence over the function object. With a selector but no target nothing
    // is called; the function is not a fallback.
    if (_callFunc) {
        // Through locals: GCC's vptr sanitizer misreads a member function
        // call made through members.
        Ref* target = _selectorTarget;
        const SEL_CallFunc selector = _callFunc;
        if (target)
            (target->*selector)();
    } else if (_function) {
        _function();
    }
}

void CallFunc::update(float)
{
    execute();
}

// clone is virtual, so reversing a CallFuncN through this method still gives a CallFuncN.
CallFunc* CallFunc::reverse() const
{
    return clone();
}

CallFunc* CallFunc::clone() const
{
    if (_selectorTarget)
        return create(_selectorTarget, _callFunc);
    return create(_function);
}

// CallFuncN

CallFuncN* CallFuncN::create(const std::function<void(Node*)>& func)
{
    return createWith<CallFuncN>([&](CallFuncN* a) { return a->initWithFunction(func); });
}

CallFuncN* CallFuncN::create(Ref* target, SEL_CallFuncN selector)
{
    return createWith<CallFuncN>([&](CallFuncN* a) {
        a->initWithTarget(target);
        a->_callFuncN = selector;
        return true;
    });
}

bool CallFuncN::initWithFunction(const std::function<void(Node*)>& func)
{
    _functionN = func;
    return true;
}

void CallFuncN::execute()
{
    if (_callFuncN) {
        Ref* target = _selectorTarget;
        const SEL_CallFuncN selector = _callFuncN;
        if (target)
            (target->*selector)(_target);
    } else if (_functionN) {
        _functionN(_target);
    }
}

CallFuncN* CallFuncN::clone() const
{
    if (_selectorTarget)
        return create(_selectorTarget, _callFuncN);
    return create(_functionN);
}

} // namespace cc
