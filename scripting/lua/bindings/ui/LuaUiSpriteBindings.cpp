// The nine-slice sprite and the edit box of `ccui`, one row per Lua
// function; both carry many overloads, tried in their fixed orders.

#include "lua/bindings/ui/LuaUiRows.h"

#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "base/IMEDelegate.h"
#include "lua/bindings/cc/LuaCoreModule2Bindings.h"
#include "ui/EditBox.h"
#include "ui/Scale9Sprite.h"

namespace cc::lua {

namespace {

using namespace ui;
using TexType = Widget::TextureResType;

// ---- ccui.Scale9Sprite ----

constexpr Scale9Sprite* (*s9Create0)() = &Scale9Sprite::create;
// The typed pointer picks one overload of create by its exact signature. A bare
// &Scale9Sprite::create would be ambiguous as the template argument of S, and the pointer must be
// constexpr to be allowed there.
constexpr Scale9Sprite* (*s9Create1)(const std::string&) = &Scale9Sprite::create;
// This form takes the rectangle first and the file second, the mirror of s9CreateFileRect. Both
// have two arguments, so a Lua call is told apart by the types: a table then a string lands here,
// a string then a table lands on the other.
constexpr Scale9Sprite* (*s9CreateInsetsFile)(const Rect&, const std::string&) = &Scale9Sprite::create;
constexpr Scale9Sprite* (*s9CreateFileRect)(const std::string&, const Rect&) = &Scale9Sprite::create;
// The file comes first, followed by two rectangles of the same type. A script that swaps the
// rectangles still matches this form, so the order is up to the caller.
constexpr Scale9Sprite* (*s9Create3)(const std::string&, const Rect&, const Rect&) = &Scale9Sprite::create;
// A nil frame gives no sprite.
Scale9Sprite* s9CreateWithFrame1(Opt<SpriteFrame*> f) { return Scale9Sprite::createWithSpriteFrame(f); }
// The wrapper exists for its Opt parameter, which lets nil through as a null frame. A direct
// pointer to createWithSpriteFrame would carry a plain SpriteFrame* in its signature instead.
Scale9Sprite* s9CreateWithFrame2(Opt<SpriteFrame*> f, const Rect& insets) { return Scale9Sprite::createWithSpriteFrame(f, insets); }
// The name forms take strings and rectangles, with no object that may be nil, so they can be bound
// straight from the class without a wrapper like the frame forms above.
constexpr Scale9Sprite* (*s9CreateWithName1)(const std::string&) = &Scale9Sprite::createWithSpriteFrameName;
constexpr Scale9Sprite* (*s9CreateWithName2)(const std::string&, const Rect&) = &Scale9Sprite::createWithSpriteFrameName;

// The initialisers are virtual: a subclass's override runs. A nil sprite
// or frame leaves the sprite empty (or fails the frame initialisers).
constexpr bool (Scale9Sprite::*s9Init0)() = &Scale9Sprite::init;
// The digit in these names is the number of Lua arguments after self. Here it is three: sprite,
// rectangle, cap insets. The call goes through self, which keeps the virtual dispatch.
bool s9Init3(Scale9Sprite* self, Opt<Sprite*> s, const Rect& r, const Rect& insets) { return self->init(s, r, insets); }
// Differs from s9Init3 by the rotated flag between the two rectangles. With four arguments against
// three, the count alone separates the two forms.
bool s9Init4(Scale9Sprite* self, Opt<Sprite*> s, const Rect& r, bool rotated, const Rect& insets) { return self->init(s, r, rotated, insets); }
bool s9Init6(Scale9Sprite* self, Opt<Sprite*> s, const Rect& r, bool rotated, const Vec2& offset, const Size& original, const Rect& insets)
{
    // The arguments must stay in this order: r and insets are both Rect, so exchanging them would
    // still compile and give wrong slices.
    return self->init(s, r, rotated, offset, original, insets);
}
constexpr bool (Scale9Sprite::*s9InitFile1)(const std::string&) = &Scale9Sprite::initWithFile;
// File then rectangle; s9InitInsetsFile below has the same two types reversed. As with the create
// pair, the position of the string decides which one a two-argument call reaches.
constexpr bool (Scale9Sprite::*s9InitFileRect)(const std::string&, const Rect&) = &Scale9Sprite::initWithFile;
constexpr bool (Scale9Sprite::*s9InitInsetsFile)(const Rect&, const std::string&) = &Scale9Sprite::initWithFile;
constexpr bool (Scale9Sprite::*s9InitFile3)(const std::string&, const Rect&, const Rect&) = &Scale9Sprite::initWithFile;
// The two-argument frame form is declared and listed in its row before the one-argument form, and
// forms are tried in row order. The name initialisers below follow the same order.
bool s9InitFrame2(Scale9Sprite* self, Opt<SpriteFrame*> f, const Rect& insets) { return self->initWithSpriteFrame(f, insets); }
bool s9InitFrame1(Scale9Sprite* self, Opt<SpriteFrame*> f) { return self->initWithSpriteFrame(f); }
constexpr bool (Scale9Sprite::*s9InitName2)(const std::string&, const Rect&) = &Scale9Sprite::initWithSpriteFrameName;
constexpr bool (Scale9Sprite::*s9InitName1)(const std::string&) = &Scale9Sprite::initWithSpriteFrameName;
// Updating offers the four- and six-argument shapes of init, with the same argument order, but has
// no three-argument shape. A script that does not care about rotation must still pass the flag,
// for example false.
bool s9Update4(Scale9Sprite* self, Opt<Sprite*> s, const Rect& r, bool rotated, const Rect& insets)
{
    return self->updateWithSprite(s, r, rotated, insets);
}
bool s9Update6(Scale9Sprite* self, Opt<Sprite*> s, const Rect& r, bool rotated, const Vec2& offset, const Size& original,
               const Rect& insets)
{
    // Returns the sprite's own result to Lua, as the initialisers do. r comes first and insets
    // last, with the untrimmed size and offset between them.
    return self->updateWithSprite(s, r, rotated, offset, original, insets);
}
// Without cap insets the zero rectangle; a nil frame changes nothing.
void s9SetFrame1(Scale9Sprite* self, Opt<SpriteFrame*> f) { self->setSpriteFrame(f, Rect::ZERO); }
// Passes the caller's insets on, where s9SetFrame1 fills in Rect::ZERO. Both stand in one DEFAULTS
// row, so leaving out the second Lua argument selects the zero insets.
void s9SetFrame2(Scale9Sprite* self, Opt<SpriteFrame*> f, const Rect& insets) { self->setSpriteFrame(f, insets); }

// The Lua functions of the nine-slice sprite. S wraps functions called without an object, M wraps
// member pointers, and F wraps the free functions above whose first parameter is the object.
// Within an overloaded row the forms are tried from left to right, so reordering them can change
// which one a call reaches.
const MethodRow kScale9SpriteRows[] = {
    constructorRow<Scale9Sprite>("ccui.Scale9Sprite:Scale9Sprite", "lua_cc_ui_Scale9Sprite_constructor"),
    row<OVERLOADED_BARE, 1>("create", S<s9Create0>{}, S<s9Create1>{}, S<s9CreateInsetsFile>{}, S<s9CreateFileRect>{}, S<s9Create3>{}),
    row<OVERLOADED_BARE, 1>("createWithSpriteFrame", S<s9CreateWithFrame1>{}, S<s9CreateWithFrame2>{}),
    row<OVERLOADED_BARE, 1>("createWithSpriteFrameName", S<s9CreateWithName1>{}, S<s9CreateWithName2>{}),
    row<OVERLOADED, 6>("init", M<s9Init0>{}, F<s9Init3>{}, F<s9Init4>{}, F<s9Init6>{}),
    row<OVERLOADED, 1>("initWithFile", M<s9InitFile1>{}, M<s9InitFileRect>{}, M<s9InitInsetsFile>{}, M<s9InitFile3>{}),
    row<OVERLOADED, 2>("initWithSpriteFrame", F<s9InitFrame2>{}, F<s9InitFrame1>{}),
    row<OVERLOADED, 2>("initWithSpriteFrameName", M<s9InitName2>{}, M<s9InitName1>{}),
    row<OVERLOADED, 4>("updateWithSprite", F<s9Update4>{}, F<s9Update6>{}),
    row<DEFAULTS>("setSpriteFrame", F<s9SetFrame1>{}, F<s9SetFrame2>{}),
    row<SINGLE>("resizableSpriteWithCapInsets", M<&Scale9Sprite::resizableSpriteWithCapInsets>{}),
    row<SINGLE>("getSprite", M<&Scale9Sprite::getSprite>{}),
    row<SINGLE>("setCapInsets", M<&Scale9Sprite::setCapInsets>{}),
    row<SINGLE>("getCapInsets", M<&Scale9Sprite::getCapInsets>{}),
    row<SINGLE>("setInsetLeft", M<&Scale9Sprite::setInsetLeft>{}),
    row<SINGLE>("setInsetTop", M<&Scale9Sprite::setInsetTop>{}),
    row<SINGLE>("setInsetRight", M<&Scale9Sprite::setInsetRight>{}),
    row<SINGLE>("setInsetBottom", M<&Scale9Sprite::setInsetBottom>{}),
    row<SINGLE>("getInsetLeft", M<&Scale9Sprite::getInsetLeft>{}),
    row<SINGLE>("getInsetTop", M<&Scale9Sprite::getInsetTop>{}),
    row<SINGLE>("getInsetRight", M<&Scale9Sprite::getInsetRight>{}),
    row<SINGLE>("getInsetBottom", M<&Scale9Sprite::getInsetBottom>{}),
    row<SINGLE>("setPreferredSize", M<&Scale9Sprite::setPreferredSize>{}),
    row<SINGLE>("getPreferredSize", M<&Scale9Sprite::getPreferredSize>{}),
    row<SINGLE>("getOriginalSize", M<&Scale9Sprite::getOriginalSize>{}),
    row<SINGLE>("setScale9Enabled", M<&Scale9Sprite::setScale9Enabled>{}),
    row<SINGLE>("isScale9Enabled", M<&Scale9Sprite::isScale9Enabled>{}),
    row<SINGLE>("setFlippedX", M<&Scale9Sprite::setFlippedX>{}),
    row<SINGLE>("setFlippedY", M<&Scale9Sprite::setFlippedY>{}),
    row<SINGLE>("isFlippedX", M<&Scale9Sprite::isFlippedX>{}),
    row<SINGLE>("isFlippedY", M<&Scale9Sprite::isFlippedY>{}),
    row<SINGLE>("disableCascadeColor", M<&Scale9Sprite::disableCascadeColor>{}),
    row<SINGLE>("disableCascadeOpacity", M<&Scale9Sprite::disableCascadeOpacity>{}),
};

// ---- ccui.EditBox ----

// The box has one background: pressed and disabled ones are accepted and
// not shown. A nil background gives a box without one.
EditBox* editBoxCreateFile(const Size& size, const std::string& file) { return EditBox::create(size, file); }
// Has the same argument count as editBoxCreateFile; the second argument decides, a string for the
// file form and a sprite or nil for this one.
EditBox* editBoxCreateSprite(const Size& size, Opt<Scale9Sprite*> normal) { return EditBox::create(size, normal); }
// The third argument says how to read the string: 0 takes it as an image file, 1 as a sprite frame
// name. Without it, editBoxCreateFile leaves that choice to the default of EditBox::create.
constexpr EditBox* (*editBoxCreateFileType)(const Size&, const std::string&, TexType) = &EditBox::create;
// The pressed sprite is left unnamed because it is dropped. It stays in the signature so that a
// three-argument call with sprites is accepted; the file form with a texture kind also has three
// arguments but a string in second place.
EditBox* editBoxCreateSprites2(const Size& size, Opt<Scale9Sprite*> normal, Opt<Scale9Sprite*>) { return EditBox::create(size, normal); }
EditBox* editBoxCreateSprites3(const Size& size, Opt<Scale9Sprite*> normal, Opt<Scale9Sprite*>, Opt<Scale9Sprite*>)
{
    // Only the normal sprite goes on, so create(size, a, b, c) builds the same box as create(size,
    // a).
    return EditBox::create(size, normal);
}
bool editBoxInitSprite(EditBox* self, const Size& size, Opt<Scale9Sprite*> bg) { return self->initWithSizeAndBackgroundSprite(size, bg); }
// Builds the background sprite here, because the box's own initialiser is given a finished sprite.
// The file form below comes through this function as well, so the three Lua forms end in the same
// initWithSizeAndBackgroundSprite call.
bool editBoxInitFileType(EditBox* self, const Size& size, const std::string& file, TexType type)
{
    // PLIST looks the string up as a sprite frame name; any other kind, LOCAL included, is loaded
    // as an image file.
    Scale9Sprite* bg = type == TexType::PLIST ? Scale9Sprite::createWithSpriteFrameName(file) : Scale9Sprite::create(file);
    return self->initWithSizeAndBackgroundSprite(size, bg);
}
// Forwards with LOCAL, so initWithSizeAndBackgroundSprite(size, "bg.png") reads an image file. To
// use a frame name, the script has to pass the kind as a third argument.
bool editBoxInitFile(EditBox* self, const Size& size, const std::string& file) { return editBoxInitFileType(self, size, file, TexType::LOCAL); }
// The handler gets (event name, box) for "began", "changed", "ended" and
// "return"; the box owns the id and releases the one it replaces.
void editBoxRegisterHandler(EditBox* self, ScriptFunction f) { self->registerScriptEditBoxHandler(f.release()); }
// The box's own touch callback; the sender is not read.
void editBoxTouchDownAction(EditBox* self, Opt<Ref*>, Widget::TouchEventType type) { self->touchDownAction(self, type); }
// The keyboard notifications take a record that Lua cannot give.
void editBoxKeyboardNotice(EditBox*, NoForm) {}

// The placeholders take the function name, the count given and the count expected, in that order.
// The register and unregister rows share this text, which is why the name is a placeholder here
// and not written out.
constexpr ErrorText kEditBoxHandlerCount =
    customText("%s function of EditBox  has wrong number of arguments: %d, was expecting %d\n");

// The Lua functions of the edit box. The five create forms differ by count and by whether the
// second argument is a string or a sprite. The four keyboard names share one empty function: they
// exist in Lua, but its NoForm parameter stands for a record no script can supply.
const MethodRow kEditBoxRows[] = {
    constructorRow<EditBox>("ccui.EditBox:EditBox", "lua_cc_ui_EditBox_constructor"),
    row<OVERLOADED_BARE, 2>("create", S<editBoxCreateFile>{}, S<editBoxCreateSprite>{}, S<editBoxCreateFileType>{},
                            S<editBoxCreateSprites2>{}, S<editBoxCreateSprites3>{}),
    row<OVERLOADED, 2>("initWithSizeAndBackgroundSprite", F<editBoxInitSprite>{}, F<editBoxInitFile>{}, F<editBoxInitFileType>{}),
    row<SINGLE>("setText", M<&EditBox::setText>{}),
    row<SINGLE>("getText", M<&EditBox::getText>{}),
    row<SINGLE>("setPlaceHolder", M<&EditBox::setPlaceHolder>{}),
    row<SINGLE>("getPlaceHolder", M<&EditBox::getPlaceHolder>{}),
    row<SINGLE>("setFont", M<&EditBox::setFont>{}),
    row<SINGLE>("setFontName", M<&EditBox::setFontName>{}),
    row<SINGLE>("setFontSize", M<&EditBox::setFontSize>{}),
    row<SINGLE>("setFontColor", M<&EditBox::setFontColor>{}),
    row<SINGLE>("setPlaceholderFont", M<&EditBox::setPlaceholderFont>{}),
    row<SINGLE>("setPlaceholderFontName", M<&EditBox::setPlaceholderFontName>{}),
    row<SINGLE>("setPlaceholderFontSize", M<&EditBox::setPlaceholderFontSize>{}),
    row<SINGLE>("setPlaceholderFontColor", M<&EditBox::setPlaceholderFontColor>{}),
    row<SINGLE>("setInputMode", M<&EditBox::setInputMode>{}),
    row<SINGLE>("setInputFlag", M<&EditBox::setInputFlag>{}),
    row<SINGLE>("setReturnType", M<&EditBox::setReturnType>{}),
    row<SINGLE>("setMaxLength", M<&EditBox::setMaxLength>{}),
    row<SINGLE>("getMaxLength", M<&EditBox::getMaxLength>{}),
    row<SINGLE>("registerScriptEditBoxHandler", F<editBoxRegisterHandler>{}).withCount(kEditBoxHandlerCount),
    row<SINGLE>("unregisterScriptEditBoxHandler", M<&EditBox::unregisterScriptEditBoxHandler>{}).withCount(kEditBoxHandlerCount),
    row<SINGLE>("getScriptEditBoxHandler", M<&EditBox::getScriptEditBoxHandler>{}),
    row<SINGLE>("touchDownAction", F<editBoxTouchDownAction>{}),
    row<SINGLE>("keyboardWillShow", F<editBoxKeyboardNotice>{}),
    row<SINGLE>("keyboardDidShow", F<editBoxKeyboardNotice>{}),
    row<SINGLE>("keyboardWillHide", F<editBoxKeyboardNotice>{}),
    row<SINGLE>("keyboardDidHide", F<editBoxKeyboardNotice>{}),
};

} // namespace

// Appends to the list that uiClassDecls builds, after the widget, container and text families. The
// order of declaration does not come from here but from kUiClassOrder, where Scale9Sprite is ninth
// and EditBox twenty-fourth.
void declareUiSpriteClasses(std::vector<ClassDecl>& out)
{
    // The base is cc.Node and not ccui.Widget, so Lua does not treat this sprite as a widget.
    // cc.Node is outside this module's class list and has to be registered before ccui is.
    out.push_back(declareClass<Scale9Sprite>("cc.Node", kScale9SpriteRows));
    // ccui.Widget comes first in kUiClassOrder, so its supertype records are ready when the edit
    // box copies them.
    out.push_back(declareClass<EditBox>("ccui.Widget", kEditBoxRows));
}

} // namespace cc::lua
