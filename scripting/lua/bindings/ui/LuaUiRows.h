#pragma once
// The class declarations of the module `ccui`, one function per family
// file (LuaUi<Family>Bindings.cpp), and the pieces the families share: the
// callbacks that carry widget events to Lua functions.

#include "lua/bindings/cc/LuaCoreBindings.h"
#include "lua/bindings/ui/LuaUiTypes.h"

#include "ui/Widget.h"

#include <string>

#include <vector>

namespace cc {
class Ref;
}

namespace cc::lua {

using ui::Widget;

void declareUiWidgetClasses(std::vector<ClassDecl>& out);    // layout parameters, widget, layout, basic controls
void declareUiContainerClasses(std::vector<ClassDecl>& out); // scroll, list and page views, boxes, helper
void declareUiTextClasses(std::vector<ClassDecl>& out);      // slider, text field, bitmap-font text, rich text
void declareUiSpriteClasses(std::vector<ClassDecl>& out);    // nine-slice sprite, edit box

// A widget's event callback calling a Lua function with (sender, event
// number); the sender arrives as its own registered class. The callback owns
// its handler id and releases it when a new listener replaces it (usually
// every id stays recorded against the widget until it dies, so replaced
// listeners would pile up).
template <class Event>
struct UiEventCallback {
    ScriptFunction function;
    void operator()(Ref* sender, Event type) const { function(sender, int(type)); }
};

// Loaders whose texture kind (0 an image file, 1 a frame name) may be left
// out: CORVID_UI_LOADER(loadTexture, ImageView) is the row.
template <class W, void (W::*Load)(const std::string&, Widget::TextureResType)>
void uiLoad1(W* self, const std::string& file)
{
    (self->*Load)(file, Widget::TextureResType::LOCAL);
}
template <class W, void (W::*Load)(const std::string&, Widget::TextureResType)>
void uiLoad2(W* self, const std::string& file, Widget::TextureResType type)
{
    (self->*Load)(file, type);
}
#define CORVID_UI_LOADER(NAME, CLASS) \
    row<DEFAULTS>(#NAME, F<uiLoad1<CLASS, &CLASS::NAME>>{}, F<uiLoad2<CLASS, &CLASS::NAME>>{})

// The count text of the listener functions: "'<function>' function of
// <Class> has wrong number of arguments: ..." (the format names them).
constexpr ErrorText listenerCountText(const char* format) { return customText(format); }

} // namespace cc::lua
