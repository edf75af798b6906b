/*
 * A two-part stepper: the minus sprite on the left lowers a double value and the plus sprite on
 * the right raises it. A touch picks the half under the finger and starts a timer, whose ticks
 * step the value while the finger stays inside; letting go inside adds one more step. All stepping
 * runs through setValueWithSendingEvent, which clamps or wraps the value, repaints the signs and
 * sends VALUE_CHANGED if asked. The half chosen by the touch handlers is shared with the timer
 * through _touchedPart.
 */
#include "ui/extension/ControlStepper.h"

#include "2d/text/Label.h"
#include "2d/Sprite.h"
#include "base/Log.h"
#include "base/Scheduler.h"
#include "base/Touch.h"

namespace cc::extension {

namespace {
const Color3B kGrey(166, 166, 166);
const Color3B kLabelEnabled(55, 55, 55);
const Color3B kLabelDisabled(147, 147, 147);
// Seconds before the first repeat, and between timer ticks after that. The delay equals three
// intervals, the same gap as between two slow steps.
constexpr float kAutorepeatDelay = 0.45f;
constexpr float kAutorepeatInterval = 0.15f;
// Ticks stepping only on every third one; every tick steps from here on.
constexpr int kAutorepeatSlowTicks = 12;

// Centres the sign on a sprite of the given size. May return null, so the callers check before
// adding it as a child.
Label* signLabel(const char* text, const Color3B& colour, const Size& host)
{
    Label* label =
        Label::createWithSystemFont(text, "CourierNewPSMT", 40, Size::ZERO, TextHAlignment::LEFT, TextVAlignment::TOP);
    if (!label)
        return nullptr;
    label->setColor(colour);
    label->setAnchorPoint(Vec2(0.5f, 0.5f));
    label->setPosition(Vec2(host.width / 2, host.height / 2));
    return label;
}

void tint(Sprite* sprite, const Color3B& colour)
{
    if (sprite)
        sprite->setColor(colour);
}

void paint(Label* label, const Color3B& colour)
{
    if (label)
        label->setColor(colour);
}
} // namespace

ControlStepper* ControlStepper::create(Sprite* minusSprite, Sprite* plusSprite)
{
    return createWith<ControlStepper>(
        [&](ControlStepper* s) { return s->initWithMinusSpriteAndPlusSprite(minusSprite, plusSprite); });
}

ControlStepper::ControlStepper() = default;

ControlStepper::~ControlStepper()
{
    // Done first, so that no timer tick can reach the stepper while its sprites are being let go.
    unscheduleAllCallbacks();
    swapRetained(_minusSprite, static_cast<Sprite*>(nullptr));
    swapRetained(_plusSprite, static_cast<Sprite*>(nullptr));
    swapRetained(_minusLabel, static_cast<Label*>(nullptr));
    swapRetained(_plusLabel, static_cast<Label*>(nullptr));
}

bool ControlStepper::initWithMinusSpriteAndPlusSprite(Sprite* minusSprite, Sprite* plusSprite)
{
    if (!minusSprite || !plusSprite) {
        log("ControlStepper: a sprite is missing");
        return false;
    }
    if (!Control::init())
        return false;
    // The defaults are written directly, without the setters, so no event is sent and nothing is
    // painted during set-up.
    _continuous = true;
    _autorepeat = true;
    _minimumValue = 0;
    _maximumValue = 100;
    _value = 0;
    _stepValue = 1;
    _wraps = false;
    ignoreAnchorPointForPosition(false);

    const Size minusSize = minusSprite->getContentSize();
    const Size plusSize = plusSprite->getContentSize();

    setMinusSprite(minusSprite);
    minusSprite->setPosition(Vec2(minusSize.width / 2, minusSize.height / 2));
    addChild(minusSprite);
    // Painted as disabled by hand, since the starting value 0 equals the minimum and no setValue
    // call follows to do it.
    setMinusLabel(signLabel("-", kLabelDisabled, minusSize));
    if (_minusLabel)
        minusSprite->addChild(_minusLabel);

    setPlusSprite(plusSprite);
    // The plus half starts where the minus half ends: with widths of 40 and 50 its centre is at x
    // = 65 and the content is 90 wide. Both share the minus sprite's middle line.
    plusSprite->setPosition(Vec2(minusSize.width + plusSize.width / 2, minusSize.height / 2));
    addChild(plusSprite);
    setPlusLabel(signLabel("+", kLabelEnabled, plusSize));
    if (_plusLabel)
        plusSprite->addChild(_plusLabel);

    const Rect maxRect = ControlMath::boundingUnion(minusSprite->getBoundingBox(), plusSprite->getBoundingBox());
    setContentSize(Size(minusSize.width + plusSize.width, maxRect.size.height));
    return true;
}

void ControlStepper::setMinusSprite(Sprite* sprite)
{
    swapRetained(_minusSprite, sprite);
}

void ControlStepper::setPlusSprite(Sprite* sprite)
{
    swapRetained(_plusSprite, sprite);
}

void ControlStepper::setMinusLabel(Label* label)
{
    swapRetained(_minusLabel, label);
}

void ControlStepper::setPlusLabel(Label* label)
{
    swapRetained(_plusLabel, label);
}

void ControlStepper::setWraps(bool wraps)
{
    _wraps = wraps;
    // While wrapping is on, setValueWithSendingEvent leaves the labels alone, so both are lit here
    // once. Switching it off needs no such step, as the setValue call below repaints them against
    // the limits.
    if (_wraps) {
        paint(_minusLabel, kLabelEnabled);
        paint(_plusLabel, kLabelEnabled);
    }
    setValue(_value);
}

// Applying the value again brings it into the new range. With wrapping on, a value now below the
// minimum jumps to the maximum: 0 with limits of 10 and 100 becomes 100.
void ControlStepper::setMinimumValue(double minimumValue)
{
    _minimumValue = minimumValue;
    setValue(_value);
}

void ControlStepper::setMaximumValue(double maximumValue)
{
    _maximumValue = maximumValue;
    setValue(_value);
}

void ControlStepper::setValue(double value)
{
    setValueWithSendingEvent(value, true);
}

// Wrapping goes exactly to the other end and drops the overshoot: 98 plus a step of 5, with limits
// of 0 and 100, gives 0 when wrapping and 100 when not. A value equal to a limit is kept as it is.
void ControlStepper::setValueWithSendingEvent(double value, bool send)
{
    if (value < _minimumValue) {
        _value = _wraps ? _maximumValue : _minimumValue;
    } else if (value > _maximumValue) {
        _value = _wraps ? _minimumValue : _maximumValue;
    } else {
        _value = value;
    }
    if (!_wraps) {
        // An exact comparison is enough here, because a value outside the range has just been
        // replaced by the limit itself.
        paint(_minusLabel, _value == _minimumValue ? kLabelDisabled : kLabelEnabled);
        paint(_plusLabel, _value == _maximumValue ? kLabelDisabled : kLabelEnabled);
    }
    if (send)
        sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlStepper::startAutorepeat()
{
    // update increments before it tests, so the first tick counts as 0 and steps.
    _autorepeatCount = -1;
    schedule(CC_SCHEDULE_SELECTOR(ControlStepper::update), kAutorepeatInterval, REPEAT_FOREVER, kAutorepeatDelay);
}

void ControlStepper::stopAutorepeat()
{
    unschedule(CC_SCHEDULE_SELECTOR(ControlStepper::update));
}

void ControlStepper::update(float)
{
    ++_autorepeatCount;
    // Steps fall on ticks 0, 3, 6 and 9, then on every tick from 12 on: one step per 0.45 seconds
    // at first, one per 0.15 later.
    if (_autorepeatCount < kAutorepeatSlowTicks && _autorepeatCount % 3 != 0)
        return;
    // When _continuous is off, the value still moves but no event goes out; the step on release
    // reports the result.
    if (_touchedPart == Part::PLUS)
        setValueWithSendingEvent(_value + _stepValue, _continuous);
    else if (_touchedPart == Part::MINUS)
        setValueWithSendingEvent(_value - _stepValue, _continuous);
}

// Chooses the half that the timer will step. A half whose limit is already reached is not chosen
// or greyed: at the minimum, a touch on minus gives NONE and the ticks do nothing.
void ControlStepper::updateLayoutUsingTouchLocation(const Vec2& location)
{
    const float minusWidth = _minusSprite ? _minusSprite->getContentSize().width : 0.0f;
    if (location.x < minusWidth && _value > _minimumValue) {
        _touchedPart = Part::MINUS;
        tint(_minusSprite, kGrey);
        tint(_plusSprite, Color3B::WHITE);
    } else if (location.x >= minusWidth && _value < _maximumValue) {
        _touchedPart = Part::PLUS;
        tint(_minusSprite, Color3B::WHITE);
        tint(_plusSprite, kGrey);
    } else {
        _touchedPart = Part::NONE;
        tint(_minusSprite, Color3B::WHITE);
        tint(_plusSprite, Color3B::WHITE);
    }
}

// No step is taken yet. A tap shorter than the repeat delay changes the value just once, on
// release.
bool ControlStepper::onTouchBegan(Touch* touch, Event*)
{
    if (!isTouchInside(touch) || !isEnabled() || !isVisible())
        return false;
    updateLayoutUsingTouchLocation(getTouchLocation(touch));
    _touchInsideFlag = true;
    if (_autorepeat)
        startAutorepeat();
    return true;
}

void ControlStepper::onTouchMoved(Touch* touch, Event*)
{
    if (isTouchInside(touch)) {
        updateLayoutUsingTouchLocation(getTouchLocation(touch));
        // The timer is started only on coming back inside. Starting it on every move would reset
        // the tick count and the repeat would never speed up; sliding from one half to the other
        // keeps the count.
        if (!_touchInsideFlag) {
            _touchInsideFlag = true;
            if (_autorepeat)
                startAutorepeat();
        }
    } else {
        _touchInsideFlag = false;
        _touchedPart = Part::NONE;
        tint(_minusSprite, Color3B::WHITE);
        tint(_plusSprite, Color3B::WHITE);
        if (_autorepeat)
            stopAutorepeat();
    }
}

// The timer is stopped before the last step. That step comes on top of the repeated ones: a hold
// on plus that stepped twice from 0 ends at 3. The side is worked out from the release point, not
// from _touchedPart, and the event is sent whatever _continuous says. Released outside, the value
// stays as it is.
void ControlStepper::onTouchEnded(Touch* touch, Event*)
{
    tint(_minusSprite, Color3B::WHITE);
    tint(_plusSprite, Color3B::WHITE);
    if (_autorepeat)
        stopAutorepeat();
    if (isTouchInside(touch)) {
        const Vec2 location = getTouchLocation(touch);
        const float minusWidth = _minusSprite ? _minusSprite->getContentSize().width : 0.0f;
        setValue(_value + (location.x < minusWidth ? -_stepValue : _stepValue));
    }
}

void ControlStepper::onTouchCancelled(Touch*, Event*)
{
    // The held half stops repeating and the look returns to rest; the plain
    // control ignores a cancelled touch, which left the value stepping on.
    _touchInsideFlag = false;
    _touchedPart = Part::NONE;
    tint(_minusSprite, Color3B::WHITE);
    tint(_plusSprite, Color3B::WHITE);
    // Stopped without asking _autorepeat, so a repeat begun before that flag was switched off ends
    // too. Steps already made are kept, and no event is sent.
    stopAutorepeat();
}

} // namespace cc::extension
