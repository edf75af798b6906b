#pragma once
// ActionTween animates one named float property of a node that implements
// ActionTweenDelegate; the node applies the value itself.

#include "2d/actions/ActionInterval.h"

#include <string>

namespace cc {

class ActionTweenDelegate {
public:
    virtual ~ActionTweenDelegate() = default;
    virtual void updateTweenAction(float value, const std::string& key) = 0;
};

class ActionTween : public ActionInterval {
public:
    static ActionTween* create(float duration, const std::string& key, float from, float to);
    bool initWithDuration(float duration, const std::string& key, float from, float to);

    // Does nothing on a target that is not a tween delegate.
    void startWithTarget(Node* target) override;
    void update(float dt) override;
    ActionTween* reverse() const override;
    ActionTween* clone() const override;

protected:
    std::string _key;
    float _from = 0.0f;
    float _to = 0.0f;
    float _delta = 0.0f;
    ActionTweenDelegate* _delegate = nullptr;
};

} // namespace cc
