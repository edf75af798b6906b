#pragma once
// The controller component of scene objects: attached to a node it asks the
// node for per-frame updates, and through InputDelegate it switches touch,
// keyboard and accelerometer input on and off. Destroying one turns the
// device accelerometer off.

#include "2d/Component.h"
#include "studio/InputDelegate.h"

namespace ccs {

class ComController : public cc::Component, public InputDelegate {
public:
    ComController();
    ~ComController() override;

    // A new component named "CCComController", autoreleased.
    static ComController* create();
    // The object factory's maker, registered under "ComController".
    static cc::Ref* createInstance();

    bool init() override;
    // Schedules the owner's per-frame update (nothing without an owner).
    void onEnter() override;
    void onExit() override;
    void update(float delta) override;
    bool isEnabled() const override;
    void setEnabled(bool b) override;
};

} // namespace ccs
