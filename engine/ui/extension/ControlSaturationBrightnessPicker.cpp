#include "ui/extension/ControlSaturationBrightnessPicker.h"

#include "2d/Sprite.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace cc::extension {

namespace {
// The value box starts this far from the square's corner.
constexpr int kBoxPos = 35;
} // namespace

ControlSaturationBrightnessPicker::ControlSaturationBrightnessPicker() = default;

ControlSaturationBrightnessPicker::~ControlSaturationBrightnessPicker()
{
    removeAllChildrenWithCleanup(true);
    for (Sprite** sprite : {&_background, &_overlay, &_shadow, &_slider}) {
        if (*sprite)
            (*sprite)->release();
        *sprite = nullptr;
    }
}

ControlSaturationBrightnessPicker* ControlSaturationBrightnessPicker::create(Node* target, Vec2 pos)
{
    auto* picker = new (std::nothrow) ControlSaturationBrightnessPicker();
    if (picker && picker->initWithTargetAndPos(target, pos)) {
        picker->autorelease();
        return picker;
    }
    delete picker;
    return nullptr;
}

bool ControlSaturationBrightnessPicker::initWithTargetAndPos(Node* target, Vec2 pos)
{
    if (!Control::init() || target == nullptr)
        return false;

    Sprite* sprites[4] = {
        ControlMath::addSpriteAt("colourPickerBackground.png", target, pos, Vec2(0, 0)),
        ControlMath::addSpriteAt("colourPickerOverlay.png", target, pos, Vec2(0, 0)),
        ControlMath::addSpriteAt("colourPickerShadow.png", target, pos, Vec2(0, 0)),
        ControlMath::addSpriteAt("colourPicker.png", target, pos, Vec2(0.5f, 0.5f)),
    };
    if (!sprites[0] || !sprites[1] || !sprites[2] || !sprites[3]) {
        // A missing frame leaves nothing half-built in the target.
        for (Sprite* sprite : sprites)
            if (sprite)
                sprite->removeFromParentAndCleanup(true);
        return false;
    }
    // Held as well as the target's children: the picker reads them as long
    // as it lives, whatever becomes of the target (the plain picker only
    // points at them, and read freed sprites once the target let them go).
    swapRetained(_background, sprites[0]);
    swapRetained(_overlay, sprites[1]);
    swapRetained(_shadow, sprites[2]);
    swapRetained(_slider, sprites[3]);

    _startPos = pos;
    _boxPos = kBoxPos;
    _boxSize = int(_background->getContentSize().width / 2);
    return true;
}

void ControlSaturationBrightnessPicker::setEnabled(bool enabled)
{
    Control::setEnabled(enabled);
    if (_slider)
        _slider->setOpacity(enabled ? 255 : 128);
}

void ControlSaturationBrightnessPicker::tintForHue(const HSV& hsv)
{
    if (!_background)
        return;
    HSV pure = hsv;
    pure.s = 1;
    pure.v = 1;
    const RGBA rgb = ControlMath::hsvToRgb(pure);
    _background->setColor(Color3B(uint8_t(rgb.r * 255), uint8_t(rgb.g * 255), uint8_t(rgb.b * 255)));
}

void ControlSaturationBrightnessPicker::placeDraggerForHSV(const HSV& hsv)
{
    const double x = double(_startPos.x) + _boxPos + double(_boxSize) * (1 - hsv.s);
    const double y = double(_boxSize) * hsv.v + _boxPos + double(_startPos.y);
    updateSliderPosition(Vec2(float(x), float(y)));
}

void ControlSaturationBrightnessPicker::updateSliderPosition(Vec2 sliderPosition)
{
    // A box without size has no values to give (they would divide by 0).
    if (!_background || !_slider || _boxSize <= 0)
        return;
    // The slider stays within the square's circle.
    const Rect box = _background->getBoundingBox();
    const Vec2 centre(_startPos.x + box.size.width * 0.5f, _startPos.y + box.size.height * 0.5f);
    const float limit = box.size.width * 0.5f;
    const float dx = sliderPosition.x - centre.x;
    const float dy = sliderPosition.y - centre.y;
    const float dist = std::sqrt(dx * dx + dy * dy);
    if (dist > limit) {
        const float angle = std::atan2(dy, dx);
        sliderPosition = Vec2(centre.x + std::cos(angle) * limit, centre.y + std::sin(angle) * limit);
    }
    _slider->setPosition(sliderPosition);

    // The values come from the point clamped to the box (its right edge one
    // unit short).
    const float left = _startPos.x + float(_boxPos);
    const float bottom = _startPos.y + float(_boxPos);
    const float x = std::min(std::max(sliderPosition.x, left), left + float(_boxSize) - 1);
    const float y = std::min(std::max(sliderPosition.y, bottom), bottom + float(_boxSize));
    _saturation = 1.0f - std::fabs((left - x) / float(_boxSize));
    _brightness = std::fabs((bottom - y) / float(_boxSize));
}

bool ControlSaturationBrightnessPicker::checkSliderPosition(Vec2 location)
{
    if (!_background)
        return false;
    const Rect box = _background->getBoundingBox();
    const Vec2 centre(_startPos.x + box.size.width * 0.5f, _startPos.y + box.size.height * 0.5f);
    const float dx = location.x - centre.x;
    const float dy = location.y - centre.y;
    if (std::sqrt(dx * dx + dy * dy) <= box.size.width * 0.5f) {
        updateSliderPosition(location);
        sendActionsForControlEvents(Control::EventType::VALUE_CHANGED);
        return true;
    }
    return false;
}

bool ControlSaturationBrightnessPicker::onTouchBegan(Touch* touch, Event* event)
{
    (void)event;
    if (!isEnabled() || !isVisible())
        return false;
    return checkSliderPosition(getTouchLocation(touch));
}

void ControlSaturationBrightnessPicker::onTouchMoved(Touch* touch, Event* event)
{
    (void)event;
    checkSliderPosition(getTouchLocation(touch));
}

} // namespace cc::extension
