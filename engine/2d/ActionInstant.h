#pragma once
// Instant actions: all their work happens in one update(1).

#include "2d/Action.h"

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

} // namespace cc
