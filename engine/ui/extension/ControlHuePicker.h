#pragma once
// The hue ring of the colour picker: the angle of a touch around the
// ring's centre gives the hue (0 to 360 degrees, anticlockwise from the
// left of the centre), and a slider sprite runs on the ring. Its sprites
// are added to a target node given at initialisation; the picker itself
// only tests touches against the ring's fixed geometry.

#include "ui/extension/Control.h"

namespace cc {
class Sprite;
}

namespace cc::extension {

class ControlHuePicker : public Control {
public:
    // Null when initialisation fails (a missing frame included).
    static ControlHuePicker* create(Node* target, Vec2 pos);

    ControlHuePicker();
    ~ControlHuePicker() override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    // Also the slider's opacity: 255 enabled, 128 disabled.
    void setEnabled(bool enabled) override;

    // The ring with its bottom-left corner at pos and the slider at the
    // left end of its horizontal axis, both added to the target.
    virtual bool initWithTargetAndPos(Node* target, Vec2 pos);

    virtual float getHue() const { return _hue; }
    // Degrees; moves the slider.
    virtual void setHue(float hueValue);
    virtual float getHuePercentage() const { return _huePercentage; }
    // A fraction of the full turn; moves the slider.
    virtual void setHuePercentage(float hueValueInPercent);

    virtual Sprite* getBackground() const { return _background; }
    virtual void setBackground(Sprite* sprite);
    virtual Sprite* getSlider() const { return _slider; }
    virtual void setSlider(Sprite* sprite);
    virtual Vec2 getStartPos() const { return _startPos; }

protected:
    // The hue of a point in node space, then VALUE_CHANGED.
    void updateSliderPosition(Vec2 location);
    // Only inside the ring band: true when the point was taken.
    bool checkSliderPosition(Vec2 location);

    float _hue = 0;
    float _huePercentage = 0;
    // Both retained.
    Sprite* _background = nullptr;
    Sprite* _slider = nullptr;
    Vec2 _startPos;
};

} // namespace cc::extension
