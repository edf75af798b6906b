/*
 * Pairs C++ widget classes with the names they carry in Lua, so that template code can get from a
 * type to its name. The classes are declared first, then each is tied to its `ccui` string.
 * Binding modules build on these pairs: declareClass is given the class as a type and its parent
 * as a string.
 */
#pragma once
// Lua type names of the widget toolkit's classes (the table `ccui`), for
// the modules whose rows take or give them.

#include "lua/LuaBinder.h"

namespace cc::ui {
// Forward declarations are enough for naming a type; a module that calls a member or takes its
// address includes the class's own ui header as well.
class Widget;
class Layout;
class RelativeBox;
class HBox;
class VBox;
class CheckBox;
class TextAtlas;
class TextBMFont;
class LoadingBar;
class TextField;
class Scale9Sprite;
class RichElement;
class RichElementText;
class RichElementImage;
class RichElementCustomNode;
class RichText;
class Slider;
class ScrollView;
class ListView;
class PageView;
class Button;
class ImageView;
class Text;
class EditBox;
class Helper;
class LayoutParameter;
class LinearLayoutParameter;
class RelativeLayoutParameter;
} // namespace cc::ui

// The types are fully qualified because these lines stand outside the namespace. Parent strings
// passed to declareClass repeat these names, so a rename has to reach both places.
CORVID_LUA_TYPE(cc::ui::Widget, "ccui.Widget")
CORVID_LUA_TYPE(cc::ui::Layout, "ccui.Layout")
CORVID_LUA_TYPE(cc::ui::RelativeBox, "ccui.RelativeBox")
CORVID_LUA_TYPE(cc::ui::HBox, "ccui.HBox")
CORVID_LUA_TYPE(cc::ui::VBox, "ccui.VBox")
CORVID_LUA_TYPE(cc::ui::CheckBox, "ccui.CheckBox")
CORVID_LUA_TYPE(cc::ui::TextAtlas, "ccui.TextAtlas")
CORVID_LUA_TYPE(cc::ui::TextBMFont, "ccui.TextBMFont")
CORVID_LUA_TYPE(cc::ui::LoadingBar, "ccui.LoadingBar")
CORVID_LUA_TYPE(cc::ui::TextField, "ccui.TextField")
CORVID_LUA_TYPE(cc::ui::Scale9Sprite, "ccui.Scale9Sprite")
CORVID_LUA_TYPE(cc::ui::RichElement, "ccui.RichElement")
CORVID_LUA_TYPE(cc::ui::RichElementText, "ccui.RichElementText")
CORVID_LUA_TYPE(cc::ui::RichElementImage, "ccui.RichElementImage")
CORVID_LUA_TYPE(cc::ui::RichElementCustomNode, "ccui.RichElementCustomNode")
CORVID_LUA_TYPE(cc::ui::RichText, "ccui.RichText")
CORVID_LUA_TYPE(cc::ui::Slider, "ccui.Slider")
CORVID_LUA_TYPE(cc::ui::ScrollView, "ccui.ScrollView")
CORVID_LUA_TYPE(cc::ui::ListView, "ccui.ListView")
CORVID_LUA_TYPE(cc::ui::PageView, "ccui.PageView")
CORVID_LUA_TYPE(cc::ui::Button, "ccui.Button")
CORVID_LUA_TYPE(cc::ui::ImageView, "ccui.ImageView")
CORVID_LUA_TYPE(cc::ui::Text, "ccui.Text")
CORVID_LUA_TYPE(cc::ui::EditBox, "ccui.EditBox")
CORVID_LUA_TYPE(cc::ui::Helper, "ccui.Helper")
CORVID_LUA_TYPE(cc::ui::LayoutParameter, "ccui.LayoutParameter")
CORVID_LUA_TYPE(cc::ui::LinearLayoutParameter, "ccui.LinearLayoutParameter")
CORVID_LUA_TYPE(cc::ui::RelativeLayoutParameter, "ccui.RelativeLayoutParameter")
