#pragma once
// One entry of a bone's display list: the display's data, the render node
// made from it and, for sprite displays with collision contours, the
// collider detector. The entry retains all three.

#include "base/Ref.h"

namespace cc {
class Node;
}

namespace ccs {

class ColliderDetector;
class DisplayData;

class DecorativeDisplay : public cc::Ref {
public:
    static DecorativeDisplay* create();

    DecorativeDisplay() = default;
    ~DecorativeDisplay() override;

    virtual bool init() { return true; }

    // Each setter does nothing for the current value; else it retains the
    // new value and releases the old one.
    virtual void setDisplay(cc::Node* display);
    virtual cc::Node* getDisplay() const { return _display; }
    virtual void setDisplayData(DisplayData* data);
    virtual DisplayData* getDisplayData() const { return _displayData; }
    virtual void setColliderDetector(ColliderDetector* detector);
    virtual ColliderDetector* getColliderDetector() const { return _colliderDetector; }

protected:
    cc::Node* _display = nullptr;
    DisplayData* _displayData = nullptr;
    ColliderDetector* _colliderDetector = nullptr;
};

} // namespace ccs
