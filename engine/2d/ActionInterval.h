#pragma once
// Interval actions: progress driven by the time elapsed since the start,
// handed to update() as a fraction from 0 to 1.

#include "2d/Action.h"

namespace cc {

class ActionInterval : public FiniteTimeAction {
public:
    ActionInterval() = default;

    // A duration of exactly 0 is stored as FLT_EPSILON so that the fraction
    // never divides by zero.
    bool initWithDuration(float d);

    float getElapsed() const { return _elapsed; }

    // Done once the elapsed time reaches the duration.
    bool isDone() const override;
    // The first step after a start yields update(0) and discards its dt;
    // later steps add dt and yield the elapsed fraction clamped to 0..1.
    void step(float dt) override;
    void startWithTarget(Node* target) override;

    ActionInterval* clone() const override = 0;
    ActionInterval* reverse() const override = 0;

    // Amplitude of grid and ease actions; none on this class.
    virtual void setAmplitudeRate(float amp);
    virtual float getAmplitudeRate();

protected:
    float _elapsed = 0.0f;
    bool _firstTick = true;
};

} // namespace cc
