#pragma once
// Interval actions that animate the percentage of a progress timer. On a
// target that is not a progress timer they do nothing.

#include "2d/actions/ActionInterval.h"

namespace cc {

class ProgressTimer;

// From the percentage the timer shows when the action starts to a given one.
class ProgressTo : public ActionInterval {
public:
    static ProgressTo* create(float duration, float percent);
    bool initWithDuration(float duration, float percent);

    void startWithTarget(Node* target) override;
    void update(float time) override;
    ProgressTo* clone() const override;
    // None: the start depends on the timer.
    ActionInterval* reverse() const override;

protected:
    float _to = 0.0f;
    float _from = 0.0f;
    ProgressTimer* _timer = nullptr;
};

// Between two given percentages.
class ProgressFromTo : public ActionInterval {
public:
    static ProgressFromTo* create(float duration, float fromPercentage, float toPercentage);
    bool initWithDuration(float duration, float fromPercentage, float toPercentage);

    void startWithTarget(Node* target) override;
    void update(float time) override;
    ProgressFromTo* clone() const override;
    ProgressFromTo* reverse() const override;

protected:
    float _to = 0.0f;
    float _from = 0.0f;
    ProgressTimer* _timer = nullptr;
};

} // namespace cc
