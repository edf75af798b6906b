#pragma once
// The square of the colour picker, inside the hue ring: tinted with the
// pure hue, the position of a touch in its value box gives saturation
// (1 at the left) and brightness (1 at the top). Its sprites are added to a
// target node given at initialisation and retained by the picker as well.

#include "ui/extension/Control.h"

namespace cc {
class Sprite;
}

namespace cc::extension {

class ControlSaturationBrightnessPicker : public Control {
public:
    // Null when initialisation fails (a missing frame included).
    static ControlSaturationBrightnessPicker* create(Node* target, Vec2 pos);

    ControlSaturationBrightnessPicker();
    ~ControlSaturationBrightnessPicker() override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    // Also the slider's opacity: 255 enabled, 128 disabled.
    void setEnabled(bool enabled) override;

    virtual float getSaturation() const { return _saturation; }
    virtual float getBrightness() const { return _brightness; }
    virtual Sprite* getBackground() const { return _background; }
    virtual Sprite* getOverlay() const { return _overlay; }
    virtual Sprite* getShadow() const { return _shadow; }
    virtual Sprite* getSlider() const { return _slider; }
    virtual Vec2 getStartPos() const { return _startPos; }

    // Background, overlay and shadow with their bottom-left corner at pos,
    // then the slider, all added to the target.
    virtual bool initWithTargetAndPos(Node* target, Vec2 pos);
    // The background's colour: the pure hue.
    virtual void tintForHue(const HSV& hsv);
    // The slider at the saturation and brightness; no event.
    virtual void placeDraggerForHSV(const HSV& hsv);

    // The box's offset from the start position and its side.
    int getBoxPos() const { return _boxPos; }
    int getBoxSize() const { return _boxSize; }

protected:
    // Moves the slider (kept within the square's circle) and takes the
    // values from the point clamped to the box.
    void updateSliderPosition(Vec2 location);
    // Only inside the square's circle: true when the point was taken.
    bool checkSliderPosition(Vec2 location);

    float _saturation = 0;
    float _brightness = 0;
    // All four retained.
    Sprite* _background = nullptr;
    Sprite* _overlay = nullptr;
    Sprite* _shadow = nullptr;
    Sprite* _slider = nullptr;
    Vec2 _startPos;
    int _boxPos = 0;
    int _boxSize = 0;
};

} // namespace cc::extension
