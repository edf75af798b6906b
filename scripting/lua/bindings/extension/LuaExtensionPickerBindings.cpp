// The colour pickers in `cc`: the hue ring, the saturation and brightness
// square, and the picker made of both.

#include "lua/bindings/extension/LuaExtensionRows.h"

#include "2d/Sprite.h"
#include "ui/extension/ControlColourPicker.h"
#include "ui/extension/ControlHuePicker.h"
#include "ui/extension/ControlSaturationBrightnessPicker.h"

namespace cc {

using namespace lua;
using extension::ControlColourPicker;
using extension::ControlHuePicker;
using extension::ControlSaturationBrightnessPicker;

namespace {

// ---- cc.ControlHuePicker ----

const MethodRow kControlHuePickerRows[] = {
    constructorRow<ControlHuePicker>("cc.ControlHuePicker:ControlHuePicker", "lua_cc_extension_ControlHuePicker_constructor"),
    row<SINGLE>("setEnabled", M<&ControlHuePicker::setEnabled>{}),
    row<SINGLE>("initWithTargetAndPos", M<&ControlHuePicker::initWithTargetAndPos>{}),
    row<SINGLE>("setHue", M<&ControlHuePicker::setHue>{}),
    row<SINGLE>("getStartPos", M<&ControlHuePicker::getStartPos>{}),
    row<SINGLE>("getHue", M<&ControlHuePicker::getHue>{}),
    row<SINGLE>("getSlider", M<&ControlHuePicker::getSlider>{}),
    row<SINGLE>("setBackground", M<&ControlHuePicker::setBackground>{}),
    row<SINGLE>("setHuePercentage", M<&ControlHuePicker::setHuePercentage>{}),
    row<SINGLE>("getBackground", M<&ControlHuePicker::getBackground>{}),
    row<SINGLE>("getHuePercentage", M<&ControlHuePicker::getHuePercentage>{}),
    row<SINGLE>("setSlider", M<&ControlHuePicker::setSlider>{}),
    row<SINGLE>("create", S<&ControlHuePicker::create>{}),
};

// ---- cc.ControlSaturationBrightnessPicker ----

const MethodRow kControlSaturationBrightnessPickerRows[] = {
    constructorRow<ControlSaturationBrightnessPicker>("cc.ControlSaturationBrightnessPicker:ControlSaturationBrightnessPicker",
                                                      "lua_cc_extension_ControlSaturationBrightnessPicker_constructor"),
    row<SINGLE>("getShadow", M<&ControlSaturationBrightnessPicker::getShadow>{}),
    row<SINGLE>("initWithTargetAndPos", M<&ControlSaturationBrightnessPicker::initWithTargetAndPos>{}),
    row<SINGLE>("getStartPos", M<&ControlSaturationBrightnessPicker::getStartPos>{}),
    row<SINGLE>("getOverlay", M<&ControlSaturationBrightnessPicker::getOverlay>{}),
    row<SINGLE>("setEnabled", M<&ControlSaturationBrightnessPicker::setEnabled>{}),
    row<SINGLE>("getSlider", M<&ControlSaturationBrightnessPicker::getSlider>{}),
    row<SINGLE>("getBackground", M<&ControlSaturationBrightnessPicker::getBackground>{}),
    row<SINGLE>("getSaturation", M<&ControlSaturationBrightnessPicker::getSaturation>{}),
    row<SINGLE>("getBrightness", M<&ControlSaturationBrightnessPicker::getBrightness>{}),
    row<SINGLE>("create", S<&ControlSaturationBrightnessPicker::create>{}),
};

// ---- cc.ControlColourPicker ----

const MethodRow kControlColourPickerRows[] = {
    constructorRow<ControlColourPicker>("cc.ControlColourPicker:ControlColourPicker",
                                        "lua_cc_extension_ControlColourPicker_constructor"),
    row<SINGLE>("setEnabled", M<&ControlColourPicker::setEnabled>{}),
    row<SINGLE>("getHuePicker", M<&ControlColourPicker::getHuePicker>{}),
    row<SINGLE>("setColor", M<&ControlColourPicker::setColor>{}),
    row<SINGLE>("hueSliderValueChanged", M<&ControlColourPicker::hueSliderValueChanged>{}),
    row<SINGLE>("getcolourPicker", M<&ControlColourPicker::getcolourPicker>{}),
    row<SINGLE>("setBackground", M<&ControlColourPicker::setBackground>{}),
    row<SINGLE>("init", M<&ControlColourPicker::init>{}),
    row<SINGLE>("setcolourPicker", M<&ControlColourPicker::setcolourPicker>{}),
    row<SINGLE>("colourSliderValueChanged", M<&ControlColourPicker::colourSliderValueChanged>{}),
    row<SINGLE>("setHuePicker", M<&ControlColourPicker::setHuePicker>{}),
    row<SINGLE>("getBackground", M<&ControlColourPicker::getBackground>{}),
    row<SINGLE>("create", S<&ControlColourPicker::create>{}),
};

} // namespace

namespace lua {

// Appends to the caller's list, which already holds the control classes when
// registerExtensionBindings gets here. The order of the three pushes is not the order of
// registration: that comes from extensionClassOrder, where the saturation and brightness picker is
// eighth, the colour picker ninth and the hue picker last. A picker added here therefore needs its
// name in that list as well, and a CORVID_LUA_TYPE line in LuaExtensionRows.h to tie the C++ class
// to its Lua name.
void declarePickerClasses(std::vector<ClassDecl>& out)
{
    // The string is the Lua name of the base class, through which scripts reach the methods of
    // cc.Control that the rows do not repeat. These rows give saturation and brightness getters
    // but no setters, so a script reads the two values here and changes a colour through setColor
    // of the colour picker.
    out.push_back(declareClass<ControlSaturationBrightnessPicker>("cc.Control", kControlSaturationBrightnessPickerRows)
                      .withWord("extension"));
    // The row strings are what scripts call, so getcolourPicker and setcolourPicker keep their
    // small c even if the C++ methods are renamed; only the member pointer beside the string would
    // change. The rows offer init beside the constructor, since constructorRow, unlike the
    // initConstructorRow used for the table cell, leaves initialising to a separate call.
    out.push_back(declareClass<ControlColourPicker>("cc.Control", kControlColourPickerRows).withWord("extension"));
    // The hue can be set in two ways from Lua, setHue and setHuePercentage, each with its getter.
    // The start position has a getter only: a script passes it in through initWithTargetAndPos or
    // create.
    out.push_back(declareClass<ControlHuePicker>("cc.Control", kControlHuePickerRows).withWord("extension"));
}

} // namespace lua

} // namespace cc
