/*
 * Turns touches on a ring into a hue and keeps a slider sprite at the matching angle. A touch
 * passes a distance test against a fixed band; its angle round the background sprite's centre then
 * becomes the hue, the slider moves, and VALUE_CHANGED goes out last. Calling the hue setters
 * directly moves the slider without an event. The sprites belong to the target node, so their
 * positions are in its space.
 */
#include "ui/extension/ControlHuePicker.h"

#include "2d/Sprite.h"

#include <cmath>
#include <new>

namespace cc::extension {

namespace {
// The ring band of the picker's artwork: an annulus round this point of the
// picker's node space.
constexpr double kRingCentreX = -10.0;
constexpr double kRingCentreY = 0.0;
constexpr double kRingInner = 59.0;
constexpr double kRingOuter = 80.0;
// The slider runs this far inside the ring sprite's edge.
constexpr float kSliderInset = 15.0f;
} // namespace

ControlHuePicker::ControlHuePicker() = default;

ControlHuePicker::~ControlHuePicker()
{
    // The two sprites are children of the target, so this call does not reach them; the releases
    // below only give up the picker's own references.
    removeAllChildrenWithCleanup(true);
    if (_background)
        _background->release();
    if (_slider)
        _slider->release();
}

ControlHuePicker* ControlHuePicker::create(Node* target, Vec2 pos)
{
    auto* picker = new (std::nothrow) ControlHuePicker();
    if (picker && picker->initWithTargetAndPos(target, pos)) {
        picker->autorelease();
        return picker;
    }
    delete picker;
    return nullptr;
}

bool ControlHuePicker::initWithTargetAndPos(Node* target, Vec2 pos)
{
    if (!Control::init() || target == nullptr)
        return false;

    Sprite* background = ControlMath::addSpriteAt("huePickerBackground.png", target, pos, Vec2(0, 0));
    Sprite* slider = ControlMath::addSpriteAt("colourPicker.png", target, pos, Vec2(0.5f, 0.5f));
    if (!background || !slider) {
        // A missing frame leaves nothing half-built in the target.
        if (background)
            background->removeFromParentAndCleanup(true);
        if (slider)
            slider->removeFromParentAndCleanup(true);
        return false;
    }
    setBackground(background);
    setSlider(slider);
    // Half the ring's height up from pos puts the slider at the left end, on the outer edge; the
    // first hue set moves it onto the inset circle.
    _slider->setPosition(Vec2(pos.x, pos.y + _background->getBoundingBox().size.height * 0.5f));
    _startPos = pos;

    _hue = 0.0f;
    _huePercentage = 0.0f;
    return true;
}

void ControlHuePicker::setBackground(Sprite* sprite)
{
    swapRetained(_background, sprite);
}

void ControlHuePicker::setSlider(Sprite* sprite)
{
    swapRetained(_slider, sprite);
}

// Goes through the percentage setter, which writes the hue again from the fraction, so the two
// fields stay in step. Neither is clamped.
void ControlHuePicker::setHue(float hueValue)
{
    _hue = hueValue;
    setHuePercentage(_hue / 360.0f);
}

void ControlHuePicker::setHuePercentage(float hueValueInPercent)
{
    _huePercentage = hueValueInPercent;
    _hue = _huePercentage * 360.0f;
    if (!_background || !_slider)
        return;

    const Rect box = _background->getBoundingBox();
    const Vec2 centre(_startPos.x + box.size.width * 0.5f, _startPos.y + box.size.height * 0.5f);
    const float limit = box.size.width * 0.5f - kSliderInset;
    // Hue 0 lies left of the centre, hence the half turn: hue 90 gives 0.25, then -90 degrees,
    // which is straight below.
    const float angleDeg = _huePercentage * 360.0f - 180.0f;
    const float angle = angleDeg * 0.017453292f;
    _slider->setPosition(Vec2(centre.x + limit * std::cos(angle), centre.y + limit * std::sin(angle)));
}

void ControlHuePicker::setEnabled(bool enabled)
{
    Control::setEnabled(enabled);
    if (_slider)
        _slider->setOpacity(enabled ? 255 : 128);
}

void ControlHuePicker::updateSliderPosition(Vec2 location)
{
    if (!_background)
        return;
    const Rect box = _background->getBoundingBox();
    const Vec2 centre(_startPos.x + box.size.width * 0.5f, _startPos.y + box.size.height * 0.5f);
    const float angle = std::atan2(location.y - centre.y, location.x - centre.x);
    // atan2 yields -180 to 180 degrees, shifted here to 0 to 360: a touch directly right of the
    // centre gives 180.
    setHue(angle * 57.29578f + 180.0f);
    sendActionsForControlEvents(Control::EventType::VALUE_CHANGED);
}

bool ControlHuePicker::checkSliderPosition(Vec2 location)
{
    const double dx = double(location.x) - kRingCentreX;
    const double dy = double(location.y) - kRingCentreY;
    const double distance = std::sqrt(dx * dx + dy * dy);
    // Both limits are exclusive. A touch at (60, 0) is 70 from the centre and is taken; one at
    // (45, 0) is 55 away and is refused.
    if (distance > kRingInner && distance < kRingOuter) {
        updateSliderPosition(location);
        return true;
    }
    return false;
}

bool ControlHuePicker::onTouchBegan(Touch* touch, Event* event)
{
    (void)event;
    if (!isEnabled() || !isVisible())
        return false;
    return checkSliderPosition(getTouchLocation(touch));
}

void ControlHuePicker::onTouchMoved(Touch* touch, Event* event)
{
    (void)event;
    // A drag that leaves the band keeps the last hue and sends nothing until it enters the band
    // again.
    checkSliderPosition(getTouchLocation(touch));
}

} // namespace cc::extension
