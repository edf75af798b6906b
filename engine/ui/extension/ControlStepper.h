#pragma once
// A minus and a plus sprite side by side, each carrying a "-" or "+" label.
// Touching a half steps a double value: once when the touch ends inside,
// and repeatedly while it is held (first after 0.45 s, then every 0.15 s,
// stepping on every third tick at first and on every tick after twelve).
// The value is bounded or wraps; the labels grey at the bounds.

#include "ui/extension/Control.h"

namespace cc {
class Label;
class Sprite;
} // namespace cc

namespace cc::extension {

class ControlStepper : public Control {
public:
    enum class Part { MINUS, PLUS, NONE };

    // Null when a sprite is missing.
    static ControlStepper* create(Sprite* minusSprite, Sprite* plusSprite);

    ControlStepper();
    ~ControlStepper() override;

    // One autorepeat tick.
    void update(float dt) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    // Ends the autorepeat and restores the look.
    void onTouchCancelled(Touch* touch, Event* event) override;

    virtual void setWraps(bool wraps);
    virtual void setMinimumValue(double minimumValue);
    virtual void setMaximumValue(double maximumValue);
    virtual void setValue(double value);
    virtual double getValue() const { return _value; }
    virtual void setStepValue(double stepValue) { _stepValue = stepValue; }
    // Bounds or wraps the value, greys the labels at the bounds; sends
    // VALUE_CHANGED when asked, also when unchanged.
    virtual void setValueWithSendingEvent(double value, bool send);
    virtual bool isContinuous() const { return _continuous; }
    virtual Sprite* getMinusSprite() const { return _minusSprite; }
    virtual void setMinusSprite(Sprite* sprite);
    virtual Sprite* getPlusSprite() const { return _plusSprite; }
    virtual void setPlusSprite(Sprite* sprite);
    virtual Label* getMinusLabel() const { return _minusLabel; }
    virtual void setMinusLabel(Label* label);
    virtual Label* getPlusLabel() const { return _plusLabel; }
    virtual void setPlusLabel(Label* label);

    bool initWithMinusSpriteAndPlusSprite(Sprite* minusSprite, Sprite* plusSprite);
    void startAutorepeat();
    void stopAutorepeat();
    // The touched part and the halves' tints for a point in node space.
    void updateLayoutUsingTouchLocation(const Vec2& location);

    bool getWraps() const { return _wraps; }
    bool getAutorepeat() const { return _autorepeat; }
    void setAutorepeat(bool autorepeat) { _autorepeat = autorepeat; }
    void setContinuous(bool continuous) { _continuous = continuous; }
    double getMinimumValue() const { return _minimumValue; }
    double getMaximumValue() const { return _maximumValue; }
    double getStepValue() const { return _stepValue; }
    Part getTouchedPart() const { return _touchedPart; }

protected:
    double _value = 0;
    bool _continuous = false;
    bool _autorepeat = false;
    bool _wraps = false;
    double _minimumValue = 0;
    double _maximumValue = 0;
    double _stepValue = 0;
    bool _touchInsideFlag = false;
    Part _touchedPart = Part::NONE;
    int _autorepeatCount = 0;
    Sprite* _minusSprite = nullptr;
    Sprite* _plusSprite = nullptr;
    Label* _minusLabel = nullptr;
    Label* _plusLabel = nullptr;
};

} // namespace cc::extension
