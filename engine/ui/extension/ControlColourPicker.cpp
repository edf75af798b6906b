#include "ui/extension/ControlColourPicker.h"

#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "2d/SpriteFrameCache.h"
#include "base/Log.h"
#include "platform/FileUtils.h"

#include <cmath>
#include <new>
#include <string>

namespace cc::extension {

namespace {
constexpr const char* kSheetPlist = "extensions/CCControlColourPickerSpriteSheet.plist";
constexpr const char* kSheetImage = "extensions/CCControlColourPickerSpriteSheet.png";
// The sprites the sheet holds: the panel, the ring and square (four
// sprites each side counted once) and the two sliders, with room to spare.
constexpr ssize_t kSheetCapacity = 29;

Color3B toColor3B(const RGBA& rgb)
{
    return Color3B(uint8_t(rgb.r * 255), uint8_t(rgb.g * 255), uint8_t(rgb.b * 255));
}
} // namespace

ControlColourPicker::ControlColourPicker() = default;

ControlColourPicker::~ControlColourPicker()
{
    if (_background)
        _background->release();
    if (_huePicker)
        _huePicker->release();
    if (_colourPicker)
        _colourPicker->release();
}

ControlColourPicker* ControlColourPicker::create()
{
    auto* picker = new (std::nothrow) ControlColourPicker();
    if (picker && picker->init()) {
        picker->autorelease();
        return picker;
    }
    delete picker;
    return nullptr;
}

bool ControlColourPicker::init()
{
    if (!Control::init())
        return false;

    const std::string plist = kSheetPlist;
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plist);
    SpriteBatchNode* sheet = SpriteBatchNode::create(kSheetImage, kSheetCapacity);
    if (!sheet) {
        log("ControlColourPicker: no sprite sheet \"%s\"", kSheetImage);
        return false;
    }
    addChild(sheet);

    _hsv = HSV{0, 0, 0};

    Sprite* background = ControlMath::addSpriteAt("menuColourPanelBackground.png", sheet, Vec2(0, 0), Vec2(0.5f, 0.5f));
    if (!background)
        return false;
    setBackground(background);

    const Vec2 corner(_background->getPositionX() - _background->getContentSize().width / 2,
                      _background->getPositionY() - _background->getContentSize().height / 2);

    // Built directly (not autoreleased): the picker holds one reference of
    // its own besides the child one.
    auto* huePicker = new (std::nothrow) ControlHuePicker();
    auto* colourPicker = new (std::nothrow) ControlSaturationBrightnessPicker();
    if (!huePicker || !colourPicker || !huePicker->initWithTargetAndPos(sheet, corner + Vec2(8, 8)) ||
        !colourPicker->initWithTargetAndPos(sheet, corner + Vec2(28, 28))) {
        if (huePicker)
            huePicker->release();
        if (colourPicker)
            colourPicker->release();
        return false;
    }
    // The held references replace any from an earlier init.
    setHuePicker(huePicker);
    setcolourPicker(colourPicker);
    huePicker->release();
    colourPicker->release();

    _huePicker->addTargetAction(this, Control::handler(&ControlColourPicker::hueSliderValueChanged),
                                Control::EventType::VALUE_CHANGED);
    _colourPicker->addTargetAction(this, Control::handler(&ControlColourPicker::colourSliderValueChanged),
                                   Control::EventType::VALUE_CHANGED);

    syncSubPickers();

    addChild(_huePicker);
    addChild(_colourPicker);

    setContentSize(_background->getContentSize());
    return true;
}

void ControlColourPicker::setColor(const Color3B& color)
{
    Node::setColor(color);

    RGBA rgba;
    rgba.r = color.r / 255.0f;
    rgba.g = color.g / 255.0f;
    rgba.b = color.b / 255.0f;
    rgba.a = 1.0f;
    const double oldHue = _hsv.h;
    _hsv = ControlMath::rgbToHsv(rgba);
    // A grey (or black) has no hue of its own: the ring keeps the one it
    // shows rather than a position that is not a number (the plain step
    // takes the converted hue as it comes).
    if (std::isnan(_hsv.h) || _hsv.h < 0)
        _hsv.h = oldHue;
    syncSubPickers();
}

void ControlColourPicker::setEnabled(bool enabled)
{
    Control::setEnabled(enabled);
    if (_huePicker)
        _huePicker->setEnabled(enabled);
    if (_colourPicker)
        _colourPicker->setEnabled(enabled);
}

void ControlColourPicker::setcolourPicker(ControlSaturationBrightnessPicker* picker)
{
    swapRetained(_colourPicker, picker);
}

void ControlColourPicker::setHuePicker(ControlHuePicker* picker)
{
    swapRetained(_huePicker, picker);
}

void ControlColourPicker::setBackground(Sprite* sprite)
{
    swapRetained(_background, sprite);
}

void ControlColourPicker::syncSubPickers()
{
    if (_huePicker)
        _huePicker->setHue(float(_hsv.h));
    if (_colourPicker) {
        _colourPicker->tintForHue(_hsv);
        _colourPicker->placeDraggerForHSV(_hsv);
    }
}

void ControlColourPicker::hueSliderValueChanged(Ref* sender, Control::EventType controlEvent)
{
    (void)controlEvent;
    auto* huePicker = dynamic_cast<ControlHuePicker*>(sender);
    if (!huePicker)
        return;
    // A target of the picker's own event may drop the last other reference
    // to it; the steps after the event still use it.
    RefHold hold(this);
    _hsv.h = huePicker->getHue();

    Node::setColor(toColor3B(ControlMath::hsvToRgb(_hsv)));
    sendActionsForControlEvents(Control::EventType::VALUE_CHANGED);

    if (_huePicker)
        _huePicker->setHue(float(_hsv.h));
    if (_colourPicker)
        _colourPicker->tintForHue(_hsv);
}

void ControlColourPicker::colourSliderValueChanged(Ref* sender, Control::EventType controlEvent)
{
    (void)controlEvent;
    auto* colourPicker = dynamic_cast<ControlSaturationBrightnessPicker*>(sender);
    if (!colourPicker)
        return;
    RefHold hold(this);
    _hsv.s = colourPicker->getSaturation();
    _hsv.v = colourPicker->getBrightness();

    Node::setColor(toColor3B(ControlMath::hsvToRgb(_hsv)));
    sendActionsForControlEvents(Control::EventType::VALUE_CHANGED);
}

bool ControlColourPicker::onTouchBegan(Touch* touch, Event* event)
{
    (void)touch;
    (void)event;
    return false;
}

} // namespace cc::extension
