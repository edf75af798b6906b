#pragma once
// Instant actions: all their work happens in one update(1). This file holds
// the base class and Show, Hide, ToggleVisibility, RemoveSelf, FlipX, FlipY,
// Place, CallFunc and CallFuncN. None of them touches a missing target.

#include "2d/actions/Action.h"
#include "math/Vec2.h"

#include <functional>

namespace cc {

class ActionInstant : public FiniteTimeAction {
public:
    ActionInstant() = default;

    ActionInstant* clone() const override = 0;
    ActionInstant* reverse() const override = 0;

    bool isDone() const override;
    // Calls update(1) whatever dt is.
    void step(float dt) override;
    void update(float time) override;
};

class Show : public ActionInstant {
public:
    static Show* create();
    void update(float time) override;
    ActionInstant* reverse() const override;
    Show* clone() const override;
};

class Hide : public ActionInstant {
public:
    static Hide* create();
    void update(float time) override;
    ActionInstant* reverse() const override;
    Hide* clone() const override;
};

class ToggleVisibility : public ActionInstant {
public:
    static ToggleVisibility* create();
    void update(float time) override;
    ToggleVisibility* reverse() const override;
    ToggleVisibility* clone() const override;
};

class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool isNeedCleanUp = true);
    void update(float time) override;
    RemoveSelf* reverse() const override;
    RemoveSelf* clone() const override;

protected:
    bool _isNeedCleanUp = true;
};

// Does nothing on a node that is not a sprite.
class FlipX : public ActionInstant {
public:
    static FlipX* create(bool x);
    void update(float time) override;
    FlipX* reverse() const override;
    FlipX* clone() const override;

protected:
    bool _flipX = false;
};

// Does nothing on a node that is not a sprite.
class FlipY : public ActionInstant {
public:
    static FlipY* create(bool y);
    void update(float time) override;
    FlipY* reverse() const override;
    FlipY* clone() const override;

protected:
    bool _flipY = false;
};

class Place : public ActionInstant {
public:
    static Place* create(const Vec2& pos);
    void update(float time) override;
    Place* reverse() const override;
    Place* clone() const override;

protected:
    Vec2 _position;
};

// Calls a member function of a retained object, or a function object.
class CallFunc : public ActionInstant {
public:
    using SEL_CallFunc = void (Ref::*)();

    ~CallFunc() override;
    static CallFunc* create(const std::function<void()>& func);
    static CallFunc* create(Ref* target, SEL_CallFunc selector);

    bool initWithFunction(const std::function<void()>& func);
    bool initWithTarget(Ref* target);

    virtual void execute();

    Ref* getTargetCallback() { return _selectorTarget; }
    void setTargetCallback(Ref* sel);

    void update(float time) override;
    CallFunc* reverse() const override;
    CallFunc* clone() const override;

protected:
    // Forgets the member selector, which belongs to the old callback target.
    virtual void dropSelector() { _callFunc = nullptr; }

    Ref* _selectorTarget = nullptr;
    SEL_CallFunc _callFunc = nullptr;
    std::function<void()> _function;
};

// Calls with the action's target node.
class CallFuncN : public CallFunc {
public:
    using SEL_CallFuncN = void (Ref::*)(Node*);

    static CallFuncN* create(const std::function<void(Node*)>& func);
    static CallFuncN* create(Ref* target, SEL_CallFuncN selector);

    bool initWithFunction(const std::function<void(Node*)>& func);

    void execute() override;
    CallFuncN* clone() const override;

protected:
    void dropSelector() override
    {
        CallFunc::dropSelector();
        _callFuncN = nullptr;
    }

    SEL_CallFuncN _callFuncN = nullptr;
    std::function<void(Node*)> _functionN;
};

} // namespace cc
