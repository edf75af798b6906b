/*
 * Works a rotary control whose value shows as both a progress timer's percentage and a thumb's
 * rotation. A touch inside the dial records its location; later moves measure the angle swept
 * since the previous location and add that share of the range to the value. Changes go through
 * setValue, which clamps, updates both sprites and sends VALUE_CHANGED. The drag is therefore
 * relative: touching the dial does not by itself change the value.
 */
#include "ui/extension/ControlPotentiometer.h"

#include "2d/drawnodes/ProgressTimer.h"
#include "2d/Sprite.h"
#include "base/Log.h"
#include "base/Touch.h"

#include <algorithm>
#include <cmath>

namespace cc::extension {

namespace {
const Color3B kGrey(166, 166, 166);
constexpr double kPi = 3.14159265358979323846;
} // namespace

ControlPotentiometer* ControlPotentiometer::create(const std::string& backgroundFile, const std::string& progressFile,
                                                   const std::string& thumbFile)
{
    Sprite* track = Sprite::create(backgroundFile);
    Sprite* thumb = Sprite::create(thumbFile);
    Sprite* progress = Sprite::create(progressFile);
    // A progress image that failed to load leaves the timer null, and the initialiser then rejects
    // the whole set.
    ProgressTimer* timer = progress ? ProgressTimer::create(progress) : nullptr;
    return createWith<ControlPotentiometer>([&](ControlPotentiometer* p) {
        return p->initWithTrackSprite_ProgressTimer_ThumbSprite(track, timer, thumb);
    });
}

ControlPotentiometer::ControlPotentiometer() = default;

ControlPotentiometer::~ControlPotentiometer()
{
    swapRetained(_thumbSprite, static_cast<Sprite*>(nullptr));
    swapRetained(_progressTimer, static_cast<ProgressTimer*>(nullptr));
}

bool ControlPotentiometer::initWithTrackSprite_ProgressTimer_ThumbSprite(Sprite* trackSprite,
                                                                         ProgressTimer* progressTimer,
                                                                         Sprite* thumbSprite)
{
    if (!trackSprite || !progressTimer || !thumbSprite) {
        log("ControlPotentiometer: a sprite is missing");
        return false;
    }
    if (!Control::init())
        return false;
    setProgressTimer(progressTimer);
    setThumbSprite(thumbSprite);
    // The thumb shares the timer's position, which is also the centre used for hit tests and drag
    // angles. It is drawn above the timer by its higher z-order.
    thumbSprite->setPosition(progressTimer->getPosition());
    addChild(thumbSprite, 2);
    addChild(progressTimer, 1);
    addChild(trackSprite, trackSprite->getLocalZOrder());
    setContentSize(trackSprite->getContentSize());
    _minimumValue = 0.0f;
    _maximumValue = 1.0f;
    // Runs after both sprites are held and the limits are set, so the display starts at 0 percent
    // with no rotation.
    setValue(_minimumValue);
    return true;
}

void ControlPotentiometer::setThumbSprite(Sprite* sprite)
{
    swapRetained(_thumbSprite, sprite);
}

void ControlPotentiometer::setProgressTimer(ProgressTimer* timer)
{
    swapRetained(_progressTimer, timer);
}

void ControlPotentiometer::setEnabled(bool enabled)
{
    Control::setEnabled(enabled);
    if (_thumbSprite)
        _thumbSprite->setOpacity(enabled ? 255 : 128);
}

// Clamps first, then maps the value to a fraction of the range: with limits 0 and 200, a value of
// 50 gives 0.25, so 25 percent and 90 degrees. The event is sent even when the value has not
// changed.
void ControlPotentiometer::setValue(float value)
{
    value = std::max(value, _minimumValue);
    value = std::min(value, _maximumValue);
    _value = value;
    const float range = _maximumValue - _minimumValue;
    // An empty range shows the start instead of dividing by 0.
    float fraction = range != 0 ? (value - _minimumValue) / range : 0.0f;
    // Only a NaN differs from itself; the sprites then show the start of the range.
    if (!(fraction == fraction))
        fraction = 0;
    if (_progressTimer)
        _progressTimer->setPercentage(fraction * 100.0f);
    if (_thumbSprite)
        _thumbSprite->setRotation(fraction * 360.0f);
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlPotentiometer::setMinimumValue(float minimumValue)
{
    _minimumValue = minimumValue;
    // Keeps the range at least nominally one unit wide when the limits meet or cross: a minimum of
    // 5 over a maximum of 1 moves the maximum to 6.
    if (_maximumValue <= _minimumValue)
        _maximumValue = _minimumValue + 1.0f;
    setValue(_maximumValue);
}

void ControlPotentiometer::setMaximumValue(float maximumValue)
{
    _maximumValue = maximumValue;
    // The mirror case pushes the minimum down: a maximum of -2 under a minimum of 0 moves the
    // minimum to -3.
    if (_minimumValue >= _maximumValue)
        _minimumValue = _maximumValue - 1.0f;
    setValue(_minimumValue);
}

bool ControlPotentiometer::isTouchInside(Touch* touch)
{
    if (!_progressTimer)
        return false;
    const float distance = distanceBetweenPointAndPoint(_progressTimer->getPosition(), getTouchLocation(touch));
    const Size size = getContentSize();
    // The hit area is a circle fitted to the shorter side, so a 100 by 80 control takes touches
    // less than 40 from the centre.
    return distance < std::min(size.width / 2, size.height / 2);
}

float ControlPotentiometer::distanceBetweenPointAndPoint(const Vec2& point1, const Vec2& point2)
{
    const float dx = point1.x - point2.x;
    const float dy = point1.y - point2.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Returns the direction of line A minus that of line B, positive when A lies clockwise of B. The
// difference is not wrapped, so it can pass 180 either way; the caller folds it.
float ControlPotentiometer::angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(
    const Vec2& beginLineA, const Vec2& endLineA, const Vec2& beginLineB, const Vec2& endLineB)
{
    const float ax = endLineA.x - beginLineA.x;
    const float ay = endLineA.y - beginLineA.y;
    const float bx = endLineB.x - beginLineB.x;
    const float by = endLineB.y - beginLineB.y;
    // x first: angles run clockwise from the +y axis.
    const float a = float(std::atan2(double(ax), double(ay)));
    const float b = float(std::atan2(double(bx), double(by)));
    const float degreesTimesPi = (a - b) * 180.0f;
    return float(double(degreesTimesPi) / kPi);
}

void ControlPotentiometer::potentiometerBegan(const Vec2&)
{
    setSelected(true);
    if (_thumbSprite)
        _thumbSprite->setColor(kGrey);
}

void ControlPotentiometer::potentiometerMoved(const Vec2& location)
{
    // A VALUE_CHANGED target may drop the last other reference.
    RefHold hold(this);
    const Vec2 centre = _progressTimer ? _progressTimer->getPosition() : Vec2::ZERO;
    float angle =
        angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(centre, location, centre, _previousLocation);
    // The shorter way round: crossing straight down does not jump a turn.
    if (angle > 180.0f)
        angle -= 360.0f;
    else if (angle < -180.0f)
        angle += 360.0f;
    // A quarter turn clockwise on a 0 to 1 range adds 0.25, and a full turn spans the range.
    setValue(_value + angle / 360.0f * (_maximumValue - _minimumValue));
    // Stored even when the value was held at a limit, so turning back takes effect at once instead
    // of first undoing the excess turn.
    _previousLocation = location;
}

void ControlPotentiometer::potentiometerEnded(const Vec2&)
{
    if (_thumbSprite)
        _thumbSprite->setColor(Color3B::WHITE);
    setSelected(false);
}

bool ControlPotentiometer::onTouchBegan(Touch* touch, Event*)
{
    if (!isTouchInside(touch) || !isEnabled() || !isVisible())
        return false;
    // Must be set before the first move, which measures its angle from here; a location left from
    // an earlier drag would make the value jump.
    _previousLocation = getTouchLocation(touch);
    potentiometerBegan(_previousLocation);
    return true;
}

void ControlPotentiometer::onTouchMoved(Touch* touch, Event*)
{
    potentiometerMoved(getTouchLocation(touch));
}

void ControlPotentiometer::onTouchEnded(Touch* touch, Event*)
{
    potentiometerEnded(getTouchLocation(touch));
}

void ControlPotentiometer::onTouchCancelled(Touch* touch, Event*)
{
    // A cancelled turn ends as a released one.
    potentiometerEnded(getTouchLocation(touch));
}

} // namespace cc::extension
