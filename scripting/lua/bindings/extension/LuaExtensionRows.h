#pragma once
// Lua type names of the extension controls and views (and of the classes
// their rows take or give), and the declarations of the module's family
// files.

#include "lua/LuaBinderKindsExtra.h"
#include "lua/bindings/cc/LuaCoreBindings.h"
#include "lua/bindings/cc/LuaCoreLabelRows.h"
#include "lua/bindings/cc/LuaCoreModule2Bindings.h"

#include <vector>

namespace cc::ui {
class Scale9Sprite;
}
namespace cc::extension {
class Control;
class ControlButton;
class ControlHuePicker;
class ControlSaturationBrightnessPicker;
class ControlColourPicker;
class ControlPotentiometer;
class ControlSlider;
class ControlStepper;
class ControlSwitch;
class ScrollView;
class TableViewCell;
class TableView;
} // namespace cc::extension

// Registered by the UI module, which the extension module follows.
CORVID_LUA_TYPE(cc::ui::Scale9Sprite, "ccui.Scale9Sprite")

CORVID_LUA_TYPE(cc::extension::Control, "cc.Control")
CORVID_LUA_TYPE(cc::extension::ControlButton, "cc.ControlButton")
CORVID_LUA_TYPE(cc::extension::ControlHuePicker, "cc.ControlHuePicker")
CORVID_LUA_TYPE(cc::extension::ControlSaturationBrightnessPicker, "cc.ControlSaturationBrightnessPicker")
CORVID_LUA_TYPE(cc::extension::ControlColourPicker, "cc.ControlColourPicker")
CORVID_LUA_TYPE(cc::extension::ControlPotentiometer, "cc.ControlPotentiometer")
CORVID_LUA_TYPE(cc::extension::ControlSlider, "cc.ControlSlider")
CORVID_LUA_TYPE(cc::extension::ControlStepper, "cc.ControlStepper")
CORVID_LUA_TYPE(cc::extension::ControlSwitch, "cc.ControlSwitch")
CORVID_LUA_TYPE(cc::extension::ScrollView, "cc.ScrollView")
CORVID_LUA_TYPE(cc::extension::TableViewCell, "cc.TableViewCell")
CORVID_LUA_TYPE(cc::extension::TableView, "cc.TableView")

namespace cc::lua {

// The control classes (LuaExtensionControlBindings.cpp).
void declareControlClasses(std::vector<ClassDecl>& out);
// The colour pickers (LuaExtensionPickerBindings.cpp).
void declarePickerClasses(std::vector<ClassDecl>& out);
// The scroll view, the table view and its cell (LuaExtensionViewBindings.cpp).
void declareViewClasses(std::vector<ClassDecl>& out);

// Hand-written rows (LuaExtensionManualBindings.cpp).
extern const MethodRow kControlHandRows[2];
extern const MethodRow kScrollViewHandRows[3];
extern const MethodRow kTableViewHandRows[5];

// The classes in the order the module registers them.
std::vector<const char*> extensionClassOrder();

} // namespace cc::lua
