#pragma once
// A rotary knob: a track sprite, a progress timer showing the value as a
// percentage, and a thumb rotated with the value. Turning a touch around
// the knob's centre changes the value by the turned angle; a full
// clockwise turn adds the whole range.

#include "ui/extension/Control.h"

#include <string>

namespace cc {
class ProgressTimer;
class Sprite;
} // namespace cc

namespace cc::extension {

class ControlPotentiometer : public Control {
public:
    // Null when a file gives no sprite.
    static ControlPotentiometer* create(const std::string& backgroundFile, const std::string& progressFile,
                                        const std::string& thumbFile);

    ControlPotentiometer();
    ~ControlPotentiometer() override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    // Ends the turn as a release would.
    void onTouchCancelled(Touch* touch, Event* event) override;
    // Also the thumb's opacity: 255 enabled, 128 disabled.
    void setEnabled(bool enabled) override;
    // Within the circle inscribed in the content size, round the timer's
    // position.
    bool isTouchInside(Touch* touch) override;

    virtual Sprite* getThumbSprite() const { return _thumbSprite; }
    virtual void setThumbSprite(Sprite* sprite);
    virtual ProgressTimer* getProgressTimer() const { return _progressTimer; }
    virtual void setProgressTimer(ProgressTimer* timer);
    virtual const Vec2& getPreviousLocation() const { return _previousLocation; }
    virtual void setPreviousLocation(const Vec2& location) { _previousLocation = location; }

    // Any null part fails.
    bool initWithTrackSprite_ProgressTimer_ThumbSprite(Sprite* trackSprite, ProgressTimer* progressTimer,
                                                       Sprite* thumbSprite);
    // Clamped; the timer shows the fraction as percent, the thumb turns by
    // fraction x 360; always sends VALUE_CHANGED.
    void setValue(float value);
    float getValue() const { return _value; }
    void setMinimumValue(float minimumValue);
    float getMinimumValue() const { return _minimumValue; }
    void setMaximumValue(float maximumValue);
    float getMaximumValue() const { return _maximumValue; }

    float distanceBetweenPointAndPoint(const Vec2& point1, const Vec2& point2);
    // Angle from line B to line A in degrees, measured clockwise from +y.
    float angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(const Vec2& beginLineA,
                                                                            const Vec2& endLineA,
                                                                            const Vec2& beginLineB,
                                                                            const Vec2& endLineB);
    void potentiometerBegan(const Vec2& location);
    void potentiometerMoved(const Vec2& location);
    void potentiometerEnded(const Vec2& location);

protected:
    float _value = 0;
    float _minimumValue = 0;
    float _maximumValue = 0;
    Sprite* _thumbSprite = nullptr;
    ProgressTimer* _progressTimer = nullptr;
    Vec2 _previousLocation;
};

} // namespace cc::extension
