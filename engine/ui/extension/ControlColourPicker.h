#pragma once
// The colour picker: the panel background, a hue ring and a
// saturation/brightness square drawn from one sprite sheet
// ("extensions/CCControlColourPickerSpriteSheet.plist" and ".png"). It
// listens to both pickers' VALUE_CHANGED and turns the HSV colour into its
// own node colour.

#include "ui/extension/Control.h"
#include "ui/extension/ControlHuePicker.h"
#include "ui/extension/ControlSaturationBrightnessPicker.h"

namespace cc {
class Sprite;
}

namespace cc::extension {

class ControlColourPicker : public Control {
public:
    // Null when the sheet or the panel frame is missing.
    static ControlColourPicker* create();

    ControlColourPicker();
    ~ControlColourPicker() override;

    // Moves both pickers to the colour; no event. A grey keeps the ring's
    // hue (its hue is not a number).
    void setColor(const Color3B& colorValue) override;
    bool init() override;
    // The composite never claims a touch; each picker has its own listener.
    bool onTouchBegan(Touch* touch, Event* event) override;
    // Also both pickers.
    void setEnabled(bool enabled) override;

    virtual ControlSaturationBrightnessPicker* getcolourPicker() const { return _colourPicker; }
    // Replace the held reference only (children are not touched).
    virtual void setcolourPicker(ControlSaturationBrightnessPicker* picker);
    virtual ControlHuePicker* getHuePicker() const { return _huePicker; }
    virtual void setHuePicker(ControlHuePicker* picker);
    virtual Sprite* getBackground() const { return _background; }
    virtual void setBackground(Sprite* sprite);

    // The target-action handlers registered on the pickers.
    void hueSliderValueChanged(Ref* sender, Control::EventType controlEvent);
    void colourSliderValueChanged(Ref* sender, Control::EventType controlEvent);

    const HSV& getHSV() const { return _hsv; }

protected:
    void syncSubPickers();

    HSV _hsv;
    // Held besides the child references.
    ControlSaturationBrightnessPicker* _colourPicker = nullptr;
    ControlHuePicker* _huePicker = nullptr;
    Sprite* _background = nullptr;
};

} // namespace cc::extension
