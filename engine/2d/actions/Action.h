#pragma once
// Root of the action tree: an object that changes one node (its target) over
// time or at one instant. The action manager starts, steps and stops actions;
// containers drive inner actions through startWithTarget, update and stop.

#include "base/Clonable.h"
#include "base/Ref.h"
#include "math/Geometry.h"
#include "math/Vec2.h"

#include <string>

namespace cc {

class Node;

class Action : public Ref, public Clonable {
public:
    // No tag.
    static const int INVALID_TAG = -1;

    Action() = default;
    ~Action() override = default;

    // "<Action | Tag = %d" with the tag.
    virtual std::string description() const;
    // A fresh copy (no target, no tag), autoreleased; null on this class.
    Action* clone() const override;
    // The opposite action, autoreleased; null where none exists.
    virtual Action* reverse() const;
    virtual bool isDone() const;
    // Makes the node the target and the original target.
    virtual void startWithTarget(Node* target);
    // Clears the target; the original target is kept.
    virtual void stop();
    // Called once per frame by the action manager.
    virtual void step(float dt);
    // Progress: 0 at the start, 1 at the end (values outside 0..1 happen under
    // eases that overshoot).
    virtual void update(float time);
    // The actions this one drives (a container's or a wrapper's), from index
    // 0 on; null past the last. None on this class.
    virtual Action* innerActionAt(size_t index) const;

    Node* getTarget() const { return _target; }
    void setTarget(Node* target) { _target = target; }
    Node* getOriginalTarget() const { return _originalTarget; }
    void setOriginalTarget(Node* originalTarget) { _originalTarget = originalTarget; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }

protected:
    Node* _originalTarget = nullptr; // not retained
    Node* _target = nullptr;         // not retained; null while not running
    int _tag = INVALID_TAG;
};

// An action with a duration in seconds.
class FiniteTimeAction : public Action {
public:
    FiniteTimeAction() = default;

    float getDuration() const { return _duration; }
    // Stores the value as given (0 included).
    void setDuration(float duration) { _duration = duration; }

    FiniteTimeAction* clone() const override { return nullptr; }
    FiniteTimeAction* reverse() const override { return nullptr; }

protected:
    float _duration = 0.0f;
};

class ActionInterval;

// Runs an interval action faster or slower; done when the inner action is.
class Speed : public Action {
public:
    ~Speed() override;
    // Null without an action.
    static Speed* create(ActionInterval* action, float speed);
    bool initWithAction(ActionInterval* action, float speed);

    float getSpeed() const { return _speed; }
    void setSpeed(float speed) { _speed = speed; }
    ActionInterval* getInnerAction() const { return _innerAction; }
    void setInnerAction(ActionInterval* action);

    Speed* clone() const override;
    Speed* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override;
    Action* innerActionAt(size_t index) const override;

protected:
    float _speed = 0.0f;
    ActionInterval* _innerAction = nullptr;
};

// Keeps a followed node centred by moving the target (usually its layer) the
// opposite way, optionally clamped to a world rectangle. Done when the
// followed node leaves the running scene.
class Follow : public Action {
public:
    ~Follow() override;
    // Null without a followed node.
    static Follow* create(Node* followedNode, const Rect& rect = Rect::ZERO);
    bool initWithTarget(Node* followedNode, const Rect& rect);

    bool isBoundarySet() const { return _boundarySet; }
    void setBoundarySet(bool value) { _boundarySet = value; }

    Follow* clone() const override;
    Follow* reverse() const override;
    void step(float dt) override;
    bool isDone() const override;
    void stop() override;

protected:
    Node* _followedNode = nullptr;
    bool _boundarySet = false;
    bool _boundaryFullyCovered = false;
    Vec2 _halfScreenSize;
    Vec2 _fullScreenSize;
    float _leftBoundary = 0.0f;
    float _rightBoundary = 0.0f;
    float _topBoundary = 0.0f;
    float _bottomBoundary = 0.0f;
    Rect _worldRect;
};

} // namespace cc
