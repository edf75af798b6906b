// The slider, the text field, the bitmap-font text and the rich text with
// its elements, one row per Lua function.

#include "lua/bindings/ui/LuaUiRows.h"

#include "ui/RichText.h"
#include "ui/Slider.h"
#include "ui/TextBMFont.h"
#include "ui/UITextField.h"

namespace cc::lua {

namespace {

using namespace ui;
using TexType = Widget::TextureResType;

// ---- ccui.Slider ----

void sliderLoadBallTextures3(Slider* self, const std::string& n, const std::string& p, const std::string& d)
{
    // Leaves the texture kind to the C++ default. A member pointer carries no default arguments,
    // so the three-file form needs this wrapper, while the row's second form binds the member
    // itself and takes all four.
    self->loadSlidBallTextures(n, p, d);
}
// The slider calls the Lua function with (slider, 0 percent changed).
void sliderAddEventListener(Slider* self, ScriptFunction f) { self->addEventListener(UiEventCallback<Slider::EventType>{std::move(f)}); }

// The Lua functions of the slider. The CORVID_UI_LOADER rows hold two forms:
// loadBarTexture("bar.png") goes through uiLoad1, which adds LOCAL, and loadBarTexture("bar.png",
// 1) goes through uiLoad2, which reads the string as a frame name. The macro makes the Lua name
// from the member name, so the two cannot drift apart.
const MethodRow kSliderRows[] = {
    initConstructorRow<Slider>("ccui.Slider:Slider", "lua_cc_ui_Slider_constructor"),
    row<SINGLE>("create", S<&Slider::create>{}),
    row<SINGLE>("createInstance", S<&Slider::createInstance>{}),
    CORVID_UI_LOADER(loadBarTexture, Slider),
    CORVID_UI_LOADER(loadProgressBarTexture, Slider),
    CORVID_UI_LOADER(loadSlidBallTextureNormal, Slider),
    CORVID_UI_LOADER(loadSlidBallTexturePressed, Slider),
    CORVID_UI_LOADER(loadSlidBallTextureDisabled, Slider),
    row<DEFAULTS>("loadSlidBallTextures", F<sliderLoadBallTextures3>{}, M<&Slider::loadSlidBallTextures>{}),
    row<SINGLE>("setScale9Enabled", M<&Slider::setScale9Enabled>{}),
    row<SINGLE>("isScale9Enabled", M<&Slider::isScale9Enabled>{}),
    row<SINGLE>("setCapInsets", M<&Slider::setCapInsets>{}),
    row<SINGLE>("setCapInsetsBarRenderer", M<&Slider::setCapInsetsBarRenderer>{}),
    row<SINGLE>("setCapInsetProgressBarRebderer", M<&Slider::setCapInsetProgressBarRebderer>{}),
    row<SINGLE>("getCapInsetsBarRenderer", M<&Slider::getCapInsetsBarRenderer>{}),
    row<SINGLE>("getCapInsetsProgressBarRebderer", M<&Slider::getCapInsetsProgressBarRebderer>{}),
    row<SINGLE>("setPercent", M<&Slider::setPercent>{}),
    row<SINGLE>("getPercent", M<&Slider::getPercent>{}),
    row<SINGLE>("addEventListener", F<sliderAddEventListener>{})
        .withCount(listenerCountText("'addEventListener' function of Slider has wrong number of arguments: %d, was expecting %d\n")),
};

// ---- ccui.TextField ----

constexpr TextField* (*textFieldCreate0)() = &TextField::create;
// Takes the placeholder text, the font name and the font size. Together with the empty form it
// makes the create row accept zero or three arguments; one or two match neither.
constexpr TextField* (*textFieldCreate3)(const std::string&, const std::string&, int) = &TextField::create;
// The type selects the overload with alpha, the one form that Lua gets. A table {r = 255, g = 0, b
// = 0} therefore arrives as (255, 0, 0, 0), fully transparent, and scripts should give the alpha
// field too.
constexpr void (TextField::*textFieldSetPlaceHolderColor4)(const Color4B&) = &TextField::setPlaceHolderColor;
// The field calls the Lua function with (field, 0 attached, 1 detached,
// 2 text inserted, 3 character deleted).
void textFieldAddEventListener(TextField* self, ScriptFunction f)
{
    // The move hands the Lua function to the callback, which then owns its handler id. When text
    // is inserted, the callback turns the event into its number and calls function(field, 2).
    self->addEventListener(UiEventCallback<TextField::EventType>{std::move(f)});
}

// The Lua functions of the text field. Members with a single overload are bound directly. The
// create forms and setPlaceHolderColor need the typed constants above to pick an overload, and
// addEventListener needs its wrapper because a Lua function must first become a C++ callback.
const MethodRow kTextFieldRows[] = {
    initConstructorRow<TextField>("ccui.TextField:TextField", "lua_cc_ui_TextField_constructor"),
    row<OVERLOADED_BARE, 0>("create", S<textFieldCreate0>{}, S<textFieldCreate3>{}),
    row<SINGLE>("createInstance", S<&TextField::createInstance>{}),
    row<SINGLE>("setString", M<&TextField::setString>{}),
    row<SINGLE>("getString", M<&TextField::getString>{}),
    row<SINGLE>("getStringLength", M<&TextField::getStringLength>{}),
    row<SINGLE>("setPlaceHolder", M<&TextField::setPlaceHolder>{}),
    row<SINGLE>("getPlaceHolder", M<&TextField::getPlaceHolder>{}),
    // Any table is a colour (missing fields 0, alpha too); anything else is
    // refused with the count text.
    row<OVERLOADED, 1>("setPlaceHolderColor", M<textFieldSetPlaceHolderColor4>{}),
    row<SINGLE>("getPlaceHolderColor", M<&TextField::getPlaceHolderColor>{}),
    row<SINGLE>("setTextColor", M<&TextField::setTextColor>{}),
    row<SINGLE>("setFontName", M<&TextField::setFontName>{}),
    row<SINGLE>("getFontName", M<&TextField::getFontName>{}),
    row<SINGLE>("setFontSize", M<&TextField::setFontSize>{}),
    row<SINGLE>("getFontSize", M<&TextField::getFontSize>{}),
    row<SINGLE>("setTextAreaSize", M<&TextField::setTextAreaSize>{}),
    row<SINGLE>("setTextHorizontalAlignment", M<&TextField::setTextHorizontalAlignment>{}),
    row<SINGLE>("setTextVerticalAlignment", M<&TextField::setTextVerticalAlignment>{}),
    row<SINGLE>("setTouchSize", M<&TextField::setTouchSize>{}),
    row<SINGLE>("getTouchSize", M<&TextField::getTouchSize>{}),
    row<SINGLE>("setTouchAreaEnabled", M<&TextField::setTouchAreaEnabled>{}),
    row<SINGLE>("hitTest", M<&TextField::hitTest>{}),
    row<SINGLE>("setMaxLengthEnabled", M<&TextField::setMaxLengthEnabled>{}),
    row<SINGLE>("isMaxLengthEnabled", M<&TextField::isMaxLengthEnabled>{}),
    row<SINGLE>("setMaxLength", M<&TextField::setMaxLength>{}),
    row<SINGLE>("getMaxLength", M<&TextField::getMaxLength>{}),
    row<SINGLE>("setPasswordEnabled", M<&TextField::setPasswordEnabled>{}),
    row<SINGLE>("isPasswordEnabled", M<&TextField::isPasswordEnabled>{}),
    row<SINGLE>("setPasswordStyleText", M<&TextField::setPasswordStyleText>{}),
    row<SINGLE>("getPasswordStyleText", M<&TextField::getPasswordStyleText>{}),
    row<SINGLE>("attachWithIME", M<&TextField::attachWithIME>{}),
    row<SINGLE>("didNotSelectSelf", M<&TextField::didNotSelectSelf>{}),
    row<SINGLE>("setAttachWithIME", M<&TextField::setAttachWithIME>{}),
    row<SINGLE>("setDetachWithIME", M<&TextField::setDetachWithIME>{}),
    row<SINGLE>("setInsertText", M<&TextField::setInsertText>{}),
    row<SINGLE>("setDeleteBackward", M<&TextField::setDeleteBackward>{}),
    row<SINGLE>("getAttachWithIME", M<&TextField::getAttachWithIME>{}),
    row<SINGLE>("getDetachWithIME", M<&TextField::getDetachWithIME>{}),
    row<SINGLE>("getInsertText", M<&TextField::getInsertText>{}),
    row<SINGLE>("getDeleteBackward", M<&TextField::getDeleteBackward>{}),
    row<SINGLE>("addEventListener", F<textFieldAddEventListener>{})
        .withCount(listenerCountText("'addEventListener' function of TextField has wrong number of arguments: %d, was expecting %d\n")),
};

// ---- ccui.TextBMFont ----

constexpr TextBMFont* (*textBMFontCreate0)() = &TextBMFont::create;
// Takes the text first and the font file second. Both are strings, so swapped arguments are still
// accepted by this form, and a call with one string matches neither create form.
constexpr TextBMFont* (*textBMFontCreate2)(const std::string&, const std::string&) = &TextBMFont::create;

// TextBMFont has no init row, so its constructor row is the initialising kind, as for the slider
// and the text field. The element classes below offer init to Lua and use the plain constructorRow
// instead.
const MethodRow kTextBMFontRows[] = {
    initConstructorRow<TextBMFont>("ccui.TextBMFont:TextBMFont", "lua_cc_ui_TextBMFont_constructor"),
    row<OVERLOADED_BARE, 0>("create", S<textBMFontCreate0>{}, S<textBMFontCreate2>{}),
    row<SINGLE>("createInstance", S<&TextBMFont::createInstance>{}),
    row<SINGLE>("setFntFile", M<&TextBMFont::setFntFile>{}),
    row<SINGLE>("setString", M<&TextBMFont::setString>{}),
    row<SINGLE>("getString", M<&TextBMFont::getString>{}),
    row<SINGLE>("getStringLength", M<&TextBMFont::getStringLength>{}),
};

// ---- the rich-text elements ----

// Elements have a bound initialiser: `new` leaves them uninitialised. A
// nil custom node makes an element without a node.
bool customNodeInit(RichElementCustomNode* self, int tag, const Color3B& color, uint8_t opacity, Opt<Node*> node)
{
    // The node comes last and may be nil, which is the reason for the wrapper. The tag, colour and
    // opacity go through unchanged, and the result of init is returned to the script.
    return self->init(tag, color, opacity, node);
}
// Takes the same arguments in the same order as customNodeInit, so a script can use create, or new
// followed by init, with one argument list.
RichElementCustomNode* customNodeCreate(int tag, const Color3B& color, uint8_t opacity, Opt<Node*> node)
{
    return RichElementCustomNode::create(tag, color, opacity, node);
}

// The base element offers init but no create: scripts create the text, image and custom-node kinds
// below. Their own init rows stand in for this one under the same Lua name.
const MethodRow kRichElementRows[] = {
    constructorRow<RichElement>("ccui.RichElement:RichElement", "lua_cc_ui_RichElement_constructor"),
    row<SINGLE>("init", M<&RichElement::init>{}),
};
// Both functions are bound straight from the class, as neither takes an object that has to accept
// nil. An element made with new must have init called before it is added to a rich text.
const MethodRow kRichElementTextRows[] = {
    constructorRow<RichElementText>("ccui.RichElementText:RichElementText", "lua_cc_ui_RichElementText_constructor"),
    row<SINGLE>("init", M<&RichElementText::init>{}),
    row<SINGLE>("create", S<&RichElementText::create>{}),
};
const MethodRow kRichElementImageRows[] = {
    constructorRow<RichElementImage>("ccui.RichElementImage:RichElementImage", "lua_cc_ui_RichElementImage_constructor"),
    row<SINGLE>("init", M<&RichElementImage::init>{}),
    row<SINGLE>("create", S<&RichElementImage::create>{}),
};
// Unlike the text and image elements, both functions go through the wrappers above, so that the
// node argument can be nil.
const MethodRow kRichElementCustomNodeRows[] = {
    constructorRow<RichElementCustomNode>("ccui.RichElementCustomNode:RichElementCustomNode",
                                          "lua_cc_ui_RichElementCustomNode_constructor"),
    row<SINGLE>("init", F<customNodeInit>{}),
    row<SINGLE>("create", S<customNodeCreate>{}),
};

// ---- ccui.RichText ----

// Null elements and positions outside the list change nothing.
void richTextPushBack(RichText* self, Opt<RichElement*> e) { self->pushBackElement(e); }
// The index is passed on unchanged, so it is the C++ position, where 0 is the front of the list,
// and not a Lua position counted from 1.
void richTextInsert(RichText* self, Opt<RichElement*> e, int index) { self->insertElement(e, index); }
// removeElement has an overload for an element and one for an index. The cast turns the Opt into a
// plain element pointer, so the element overload is chosen explicitly.
void richTextRemoveObject(RichText* self, Opt<RichElement*> e) { self->removeElement(static_cast<RichElement*>(e)); }
// Selects the index overload. In the row it stands after the element form: removeElement(2) comes
// here once the element form has refused a number, while removeElement(nil) is taken by the
// element form and removes nothing.
constexpr void (RichText::*richTextRemoveIndex)(int) = &RichText::removeElement;

// The Lua functions of the rich text. Adding and removing elements goes through the wrappers so
// that nil is accepted; the layout functions are bound directly. A rich text made with new is
// already initialised, unlike its elements.
const MethodRow kRichTextRows[] = {
    initConstructorRow<RichText>("ccui.RichText:RichText", "lua_cc_ui_RichText_constructor"),
    row<SINGLE>("create", S<&RichText::create>{}),
    row<SINGLE>("pushBackElement", F<richTextPushBack>{}),
    row<SINGLE>("insertElement", F<richTextInsert>{}),
    row<OVERLOADED, 1>("removeElement", F<richTextRemoveObject>{}, M<richTextRemoveIndex>{}),
    row<SINGLE>("setVerticalSpace", M<&RichText::setVerticalSpace>{}),
    row<SINGLE>("formatText", M<&RichText::formatText>{}),
    row<SINGLE>("ignoreContentAdaptWithSize", M<&RichText::ignoreContentAdaptWithSize>{}),
    row<SINGLE>("setAnchorPoint", M<&RichText::setAnchorPoint>{}),
};

} // namespace

// Appends the eight classes of this family. The pushes run in the same sequence as kUiClassOrder,
// from TextBMFont at place 6 to RichElementImage at place 27, but that list is what fixes the
// order of declaration.
void declareUiTextClasses(std::vector<ClassDecl>& out)
{
    // The template argument gives the C++ class, the string the Lua name of its base, and the rows
    // its functions.
    out.push_back(declareClass<TextBMFont>("ccui.Widget", kTextBMFontRows));
    out.push_back(declareClass<TextField>("ccui.Widget", kTextFieldRows));
    // Elements derive from cc.Ref and not from a node or widget, so the functions of cc.Node are
    // not available on them. They are pieces handed to a rich text, not objects to place in a
    // scene.
    out.push_back(declareClass<RichElement>("cc.Ref", kRichElementRows));
    // The base name makes Lua accept a custom node element where RichElement is expected, as in
    // pushBackElement. RichElement is at place 11 and this class at 12, so the base is ready in
    // time.
    out.push_back(declareClass<RichElementCustomNode>("ccui.RichElement", kRichElementCustomNodeRows));
    out.push_back(declareClass<Slider>("ccui.Widget", kSliderRows));
    out.push_back(declareClass<RichElementText>("ccui.RichElement", kRichElementTextRows));
    // The rich text itself is a widget, so it inherits the widget functions that its elements
    // lack.
    out.push_back(declareClass<RichText>("ccui.Widget", kRichTextRows));
    out.push_back(declareClass<RichElementImage>("ccui.RichElement", kRichElementImageRows));
}

} // namespace cc::lua
