/*
 * Converts between values relative to the owner's parent and the owner's actual size and position.
 * Each setter stores its argument first, then asks appliedParent() whether there is an owner to
 * change, and works from the parent's content size at the time of the call.
 */
#include "ui/PercentLayoutComponent.h"

#include "2d/Node.h"

namespace cc::ui {

const char* const PercentLayoutComponent::COMPONENT_NAME = "__ui_layout";

PercentLayoutComponent* PercentLayoutComponent::create()
{
    return createWith<PercentLayoutComponent>([](PercentLayoutComponent* c) { return c->init(); });
}

bool PercentLayoutComponent::init()
{
    if (!Component::init())
        return false;
    setName(COMPONENT_NAME);
    return true;
}

// A non-null result also proves that _owner is set, so the setters use _owner without another
// check.
Node* PercentLayoutComponent::appliedParent() const
{
    if (!_active || !_owner)
        return nullptr;
    return _owner->getParent();
}

// Flips each axis whose origin is the far edge: in a 200 by 100 parent, (30, 10) from TOP_RIGHT
// becomes (170, 90).
Vec2 PercentLayoutComponent::fromReferenceCorner(const Vec2& point, const Size& parentSize) const
{
    switch (_referenceCorner) {
    case ReferenceCorner::TOP_RIGHT:
        return Vec2(parentSize.width - point.x, parentSize.height - point.y);
    case ReferenceCorner::BOTTOM_RIGHT:
        return Vec2(parentSize.width - point.x, point.y);
    case ReferenceCorner::TOP_LEFT:
        return Vec2(point.x, parentSize.height - point.y);
    default:
        return point;
    }
}

void PercentLayoutComponent::setSizePercent(const Vec2& percent)
{
    _sizePercent = percent;
    Node* parent = appliedParent();
    if (!parent || !_usingSizePercent)
        return;
    const Size parentSize = parent->getContentSize();
    _owner->setContentSize(Size(percent.x * parentSize.width, percent.y * parentSize.height));
}

void PercentLayoutComponent::setPositionPercent(const Vec2& percent)
{
    _positionPercent = percent;
    Node* parent = appliedParent();
    if (!parent)
        return;
    const Size parentSize = parent->getContentSize();
    // Kept as measured from the reference corner; only the owner receives the flipped point.
    _position = Vec2(percent.x * parentSize.width, percent.y * parentSize.height);
    _owner->setPosition(fromReferenceCorner(_position, parentSize));
}

void PercentLayoutComponent::setPosition(const Vec2& position)
{
    _position = position;
    Node* parent = appliedParent();
    if (!parent)
        return;
    const Size parentSize = parent->getContentSize();
    _owner->setPosition(fromReferenceCorner(position, parentSize));
    // One zero side clears both fractions, which avoids dividing by zero.
    if (parentSize.width == 0 || parentSize.height == 0)
        _positionPercent = Vec2::ZERO;
    else
        _positionPercent = Vec2(position.x / parentSize.width, position.y / parentSize.height);
}

} // namespace cc::ui
