#pragma once
// A component that keeps its owner's size and position as fractions of the
// owner's parent's content size. It is attached under the name
// "__ui_layout", and Helper::doLayout applies it to the children of a node.

#include "2d/Component.h"
#include "math/Geometry.h"
#include "math/Vec2.h"

#include <cstdint>

namespace cc::ui {

class PercentLayoutComponent : public Component {
public:
    // The parent corner that positions are measured from.
    enum class ReferenceCorner : int32_t {
        BOTTOM_LEFT = 0,
        TOP_LEFT = 1,
        BOTTOM_RIGHT = 2,
        TOP_RIGHT = 3,
    };

    // The name the component is attached under.
    static const char* const COMPONENT_NAME;

    // Named COMPONENT_NAME, active, applying neither percent, measured from
    // the bottom left corner, all values zero.
    static PercentLayoutComponent* create();

    bool init() override;

    // Stores the percent; when the size percent is in use, the owner's
    // content size becomes that share of its parent's.
    void setSizePercent(const Vec2& percent);
    // Stores the percent and the position it gives, and moves the owner
    // there (from the reference corner).
    void setPositionPercent(const Vec2& percent);
    // Stores the position, moves the owner there (from the reference corner)
    // and stores the matching percent ((0, 0) against an empty parent).
    void setPosition(const Vec2& position);

    const Vec2& getSizePercent() const { return _sizePercent; }
    void setUsingSizePercent(bool use) { _usingSizePercent = use; }
    bool isUsingSizePercent() const { return _usingSizePercent; }
    void setReferenceCorner(ReferenceCorner corner) { _referenceCorner = corner; }
    ReferenceCorner getReferenceCorner() const { return _referenceCorner; }
    const Vec2& getPosition() const { return _position; }
    const Vec2& getPositionPercent() const { return _positionPercent; }
    void setUsingPositionPercent(bool use) { _usingPositionPercent = use; }
    bool isUsingPositionPercent() const { return _usingPositionPercent; }
    // Only an active component changes its owner; values are stored either
    // way.
    void setActive(bool active) { _active = active; }
    bool isActive() const { return _active; }

private:
    // The owner's parent while the component may change the owner, else null.
    Node* appliedParent() const;
    // A point measured from the reference corner, as a position in the
    // parent of size `parentSize`.
    Vec2 fromReferenceCorner(const Vec2& point, const Size& parentSize) const;

    Vec2 _sizePercent;
    bool _usingSizePercent = false;
    ReferenceCorner _referenceCorner = ReferenceCorner::BOTTOM_LEFT;
    Vec2 _position;
    Vec2 _positionPercent;
    bool _usingPositionPercent = false;
    bool _active = true;
};

} // namespace cc::ui
