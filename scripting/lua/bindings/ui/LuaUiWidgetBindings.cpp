// The layout parameters, the widget base, the layout and the basic
// controls of `ccui`: one row per Lua function, in registration order.

#include "lua/bindings/ui/LuaUiRows.h"

#include "lua/bindings/cc/LuaCoreDrawRows.h"
#include "lua/bindings/cc/LuaCoreLabelRows.h"

#include "2d/text/Label.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"
#include "ui/LayoutParameter.h"
#include "ui/LoadingBar.h"
#include "ui/TextAtlas.h"
#include "ui/UIText.h"
#include "ui/Widget.h"

namespace cc::lua {

// The margin of a layout parameter as a table {left, top, right, bottom}:
// each field is read with the table's metamethods; a missing or non-numeric
// field is 0.
template <>
struct Arg<ui::Margin> {
    using Store = ui::Margin;
    // Fills all four sides or, when the value is no table, returns false with out untouched. The
    // index lo has to be absolute: a key is pushed before each lookup, so a relative index such as
    // -1 would then point at the key instead of the table.
    static bool read(lua_State* L, int lo, Store& out)
    {
        // Checked first because lua_gettable on a value that cannot be indexed raises a Lua error
        // instead of reporting failure.
        if (!lua_istable(L, lo))
            return false;
        // Pointers to the four sides, in the same order as keys below; entry i of one array
        // belongs to entry i of the other, so both have to be changed together.
        float* fields[] = {&out.left, &out.top, &out.right, &out.bottom};
        const char* keys[] = {"left", "top", "right", "bottom"};
        // For {left = 5, top = 3} the first two passes store 5 and 3, and the last two find nil
        // and store 0. A side left out is therefore overwritten with 0 and does not keep an
        // earlier value.
        for (int i = 0; i < 4; ++i) {
            lua_pushstring(L, keys[i]);
            // Replaces the pushed key with the value found, so the stack is one slot higher than
            // before the pass. An __index metamethod may run Lua code here and may raise an error.
            // A string such as "12" counts as a number, since lua_tonumber converts it.
            lua_gettable(L, lo);
            *fields[i] = lua_isnil(L, -1) ? 0.0f : toFloat(lua_tonumber(L, -1));
            // Drops the value, so each pass starts at the same stack height and the read as a
            // whole leaves the stack as it found it.
            lua_pop(L, 1);
        }
        return true;
    }
    // Hands out a reference into the store, so the store has to outlive the call that uses the
    // margin.
    static const ui::Margin& get(const Store& s) { return s; }
};
// The way back to Lua, with the same four keys that Arg reads, so a table from getMargin can be
// passed straight to setMargin. Both specializations have to stand before the rows that use them:
// C++ does not allow a template to be specialized after it has been instantiated for that type.
template <>
struct Push<ui::Margin> {
    // Leaves exactly one new value on the stack, the table. It holds plain numbers and no link to
    // the C++ margin, so a script that edits it changes nothing until it passes the table to
    // setMargin.
    static void push(lua_State* L, const ui::Margin& m)
    {
        lua_newtable(L);
        const std::pair<const char*, float> fields[] = {{"left", m.left}, {"top", m.top}, {"right", m.right}, {"bottom", m.bottom}};
        // The sides widen from float to lua_Number, so with the usual double a margin of 0.1 reads
        // in Lua as about 0.100000001. Scripts should not compare such values for exact equality.
        for (const auto& f : fields) {
            lua_pushstring(L, f.first);
            lua_pushnumber(L, f.second);
            // With key and value on top, the table sits at -3; the call pops both and leaves the
            // table on top for the next pass. A raw set is enough, because the new table has no
            // metatable.
            lua_rawset(L, -3);
        }
    }
};

namespace {

using namespace ui;
using TexType = Widget::TextureResType;

// ---- layout parameters ----

// A nil model copies nothing.
void layoutParameterCopyProperties(LayoutParameter* self, Opt<LayoutParameter*> model) { self->copyProperties(model); }

// Functions shared by the layout parameters; the linear and relative classes name this one as
// their parent and do not repeat the margin rows. setMargin and getMargin go through the Margin
// conversions above, so setMargin({left = 5}) also sets the other three sides to 0. Their count
// texts hold two %d, first the number of arguments received and then the number expected, and a
// changed text has to keep that order.
const MethodRow kLayoutParameterRows[] = {
    constructorRow<LayoutParameter>("ccui.LayoutParameter:LayoutParameter", "lua_cc_ui_LayoutParameter_constructor"),
    row<SINGLE>("clone", M<&LayoutParameter::clone>{}),
    row<SINGLE>("getLayoutType", M<&LayoutParameter::getLayoutType>{}),
    row<SINGLE>("createCloneInstance", M<&LayoutParameter::createCloneInstance>{}),
    row<SINGLE>("copyProperties", F<layoutParameterCopyProperties>{}),
    row<SINGLE>("create", S<&LayoutParameter::create>{}),
    row<SINGLE>("setMargin", M<&LayoutParameter::setMargin>{})
        .withCount(listenerCountText("'setMargin' function of LayoutParameter has wrong number of arguments: %d, was expecting %d\n")),
    row<SINGLE>("getMargin", M<&LayoutParameter::getMargin>{})
        .withCount(listenerCountText("'getMargin' function of LayoutParameter has wrong number of arguments: %d, was expecting %d\n")),
};

// Adds gravity to the parent's functions. create is listed again so that calling it on this class
// reaches LinearLayoutParameter::create and not the parent's factory.
const MethodRow kLinearLayoutParameterRows[] = {
    constructorRow<LinearLayoutParameter>("ccui.LinearLayoutParameter:LinearLayoutParameter",
                                          "lua_cc_ui_LinearLayoutParameter_constructor"),
    row<SINGLE>("setGravity", M<&LinearLayoutParameter::setGravity>{}),
    row<SINGLE>("getGravity", M<&LinearLayoutParameter::getGravity>{}),
    row<SINGLE>("create", S<&LinearLayoutParameter::create>{}),
};

// Adds alignment and the two name properties to the parent's functions. The row names differ by
// little: setRelativeName and getRelativeName form one pair, setRelativeToWidgetName and
// getRelativeToWidgetName the other, so check the member behind a row when editing.
const MethodRow kRelativeLayoutParameterRows[] = {
    constructorRow<RelativeLayoutParameter>("ccui.RelativeLayoutParameter:RelativeLayoutParameter",
                                            "lua_cc_ui_RelativeLayoutParameter_constructor"),
    row<SINGLE>("setAlign", M<&RelativeLayoutParameter::setAlign>{}),
    row<SINGLE>("setRelativeToWidgetName", M<&RelativeLayoutParameter::setRelativeToWidgetName>{}),
    row<SINGLE>("getRelativeName", M<&RelativeLayoutParameter::getRelativeName>{}),
    row<SINGLE>("getRelativeToWidgetName", M<&RelativeLayoutParameter::getRelativeToWidgetName>{}),
    row<SINGLE>("setRelativeName", M<&RelativeLayoutParameter::setRelativeName>{}),
    row<SINGLE>("getAlign", M<&RelativeLayoutParameter::getAlign>{}),
    row<SINGLE>("create", S<&RelativeLayoutParameter::create>{}),
};

// ---- ccui.Widget ----

constexpr void (Widget::*widgetUpdate0)() = &Widget::updateSizeAndPosition;
// &Widget::updateSizeAndPosition alone names a set of overloads and cannot be a template argument
// for M. The declared pointer type picks one of them, and being constexpr lets the constant be
// used in the row. If the signature changes in the engine, this line stops compiling instead of
// binding another overload.
constexpr void (Widget::*widgetUpdate1)(const Size&) = &Widget::updateSizeAndPosition;

// The touch listener calls the Lua function with (widget, 0 began, 1 moved,
// 2 ended, 3 canceled); a new function replaces (and releases) the old.
void widgetAddTouchEventListener(Widget* self, ScriptFunction f)
{
    // f was taken by value and is moved on, so the reference to the Lua function passes to the
    // callback that the widget keeps, and nothing is left here to release. The template argument
    // has to be this listener's own event type; the check box uses a different one.
    self->addTouchEventListener(UiEventCallback<Widget::TouchEventType>{std::move(f)});
}
// Lua cannot give these a callback: the argument only clears the widget's.
void widgetClearClickListener(Widget* self, AnyValue) { self->addClickEventListener(nullptr); }
// A null callback leaves the widget without a listener of this kind. AnyValue merely fills the
// argument's place: passing a Lua function gives the same result as passing nil.
void widgetClearCCSListener(Widget* self, AnyValue) { self->addCCSEventListener(nullptr); }
// A nil parameter is ignored by the widget.
void widgetSetLayoutParameter(Widget* self, Opt<LayoutParameter*> p) { self->setLayoutParameter(p); }

// Functions common to the widgets; the controls below name this class as parent, so their tables
// hold just what they add or replace. Rows with F go through the small functions above, where an
// argument needs special handling, while rows with M bind the member directly. The number in
// row<OVERLOADED, 0> equals the argument count of the first form listed, here
// updateSizeAndPosition with no arguments. create uses a cast in place of a named constant to pick
// the overload without arguments.
const MethodRow kWidgetRows[] = {
    initConstructorRow<Widget>("ccui.Widget:Widget", "lua_cc_ui_Widget_constructor"),
    row<SINGLE>("setSizePercent", M<&Widget::setSizePercent>{}),
    row<SINGLE>("getCustomSize", M<&Widget::getCustomSize>{}),
    row<SINGLE>("getLeftBoundary", M<&Widget::getLeftBoundary>{}),
    row<SINGLE>("setFlippedX", M<&Widget::setFlippedX>{}),
    row<SINGLE>("setCallbackName", M<&Widget::setCallbackName>{}),
    row<SINGLE>("getVirtualRenderer", M<&Widget::getVirtualRenderer>{}),
    row<SINGLE>("setPropagateTouchEvents", M<&Widget::setPropagateTouchEvents>{}),
    row<SINGLE>("isUnifySizeEnabled", M<&Widget::isUnifySizeEnabled>{}),
    row<SINGLE>("getSizePercent", M<&Widget::getSizePercent>{}),
    row<SINGLE>("setPositionPercent", M<&Widget::setPositionPercent>{}),
    row<SINGLE>("setSwallowTouches", M<&Widget::setSwallowTouches>{}),
    row<SINGLE>("getLayoutSize", M<&Widget::getLayoutSize>{}),
    row<SINGLE>("setHighlighted", M<&Widget::setHighlighted>{}),
    row<SINGLE>("setPositionType", M<&Widget::setPositionType>{}),
    row<SINGLE>("isIgnoreContentAdaptWithSize", M<&Widget::isIgnoreContentAdaptWithSize>{}),
    row<SINGLE>("getVirtualRendererSize", M<&Widget::getVirtualRendererSize>{}),
    row<SINGLE>("isHighlighted", M<&Widget::isHighlighted>{}),
    row<SINGLE>("getLayoutParameter", M<&Widget::getLayoutParameter>{}),
    row<SINGLE>("addCCSEventListener", F<widgetClearCCSListener>{}),
    row<SINGLE>("getPositionType", M<&Widget::getPositionType>{}),
    row<SINGLE>("getTopBoundary", M<&Widget::getTopBoundary>{}),
    row<SINGLE>("ignoreContentAdaptWithSize", M<&Widget::ignoreContentAdaptWithSize>{}),
    row<SINGLE>("findNextFocusedWidget", M<&Widget::findNextFocusedWidget>{}),
    row<SINGLE>("isEnabled", M<&Widget::isEnabled>{}),
    row<SINGLE>("isFocused", M<&Widget::isFocused>{}),
    row<SINGLE>("getTouchBeganPosition", M<&Widget::getTouchBeganPosition>{}),
    row<SINGLE>("isTouchEnabled", M<&Widget::isTouchEnabled>{}),
    row<SINGLE>("getCallbackName", M<&Widget::getCallbackName>{}),
    row<SINGLE>("getActionTag", M<&Widget::getActionTag>{}),
    row<SINGLE>("getWorldPosition", M<&Widget::getWorldPosition>{}),
    row<SINGLE>("isFocusEnabled", M<&Widget::isFocusEnabled>{}),
    row<SINGLE>("setFocused", M<&Widget::setFocused>{}),
    row<SINGLE>("setActionTag", M<&Widget::setActionTag>{}),
    row<SINGLE>("setTouchEnabled", M<&Widget::setTouchEnabled>{}),
    row<SINGLE>("setFlippedY", M<&Widget::setFlippedY>{}),
    row<SINGLE>("setEnabled", M<&Widget::setEnabled>{}),
    row<SINGLE>("getRightBoundary", M<&Widget::getRightBoundary>{}),
    row<SINGLE>("setBrightStyle", M<&Widget::setBrightStyle>{}),
    row<SINGLE>("setLayoutParameter", F<widgetSetLayoutParameter>{}),
    row<SINGLE>("clone", M<&Widget::clone>{}),
    row<SINGLE>("setFocusEnabled", M<&Widget::setFocusEnabled>{}),
    row<SINGLE>("getBottomBoundary", M<&Widget::getBottomBoundary>{}),
    row<SINGLE>("isBright", M<&Widget::isBright>{}),
    row<SINGLE>("setUnifySizeEnabled", M<&Widget::setUnifySizeEnabled>{}),
    row<SINGLE>("isPropagateTouchEvents", M<&Widget::isPropagateTouchEvents>{}),
    // The process-wide focused widget, asked through the class or any
    // widget (argument 1 is not read); the count text of a method.
    row<SINGLE>("getCurrentFocusedWidget", Ctor<&Widget::getCurrentFocusedWidget>{}),
    row<SINGLE>("hitTest", M<&Widget::hitTest>{}),
    row<SINGLE>("requestFocus", M<&Widget::requestFocus>{}),
    row<OVERLOADED, 0>("updateSizeAndPosition", M<widgetUpdate0>{}, M<widgetUpdate1>{}),
    row<SINGLE>("getTouchMovePosition", M<&Widget::getTouchMovePosition>{}),
    row<SINGLE>("getSizeType", M<&Widget::getSizeType>{}),
    row<SINGLE>("getCallbackType", M<&Widget::getCallbackType>{}),
    row<SINGLE>("addTouchEventListener", F<widgetAddTouchEventListener>{})
        .withCount(listenerCountText("'addTouchEventListener' function of Widget has wrong number of arguments: %d, was expecting %d\n")),
    row<SINGLE>("getTouchEndPosition", M<&Widget::getTouchEndPosition>{}),
    row<SINGLE>("getPositionPercent", M<&Widget::getPositionPercent>{}),
    row<SINGLE>("addClickEventListener", F<widgetClearClickListener>{}),
    row<SINGLE>("isFlippedX", M<&Widget::isFlippedX>{}),
    row<SINGLE>("isFlippedY", M<&Widget::isFlippedY>{}),
    row<SINGLE>("isClippingParentContainsPoint", M<&Widget::isClippingParentContainsPoint>{}),
    row<SINGLE>("setSizeType", M<&Widget::setSizeType>{}),
    row<SINGLE>("setBright", M<&Widget::setBright>{}),
    row<SINGLE>("setCallbackType", M<&Widget::setCallbackType>{}),
    row<SINGLE>("isSwallowTouches", M<&Widget::isSwallowTouches>{}),
    row<SINGLE>("enableDpadNavigation", S<&Widget::enableDpadNavigation>{}),
    row<SINGLE>("create", S<static_cast<Widget* (*)()>(&Widget::create)>{}),
};

// ---- ccui.Layout ----

constexpr void (Layout::*layoutSetColor1)(const Color3B&) = &Layout::setBackGroundColor;
// The two-color form; the typed pointer tells it apart from the one-color form above, as with the
// updateSizeAndPosition constants.
constexpr void (Layout::*layoutSetColor2)(const Color3B&, const Color3B&) = &Layout::setBackGroundColor;
// Default arguments are not part of a function's type, so a pointer to setBackGroundImage would
// demand both arguments. Calling it from a wrapper leaves the texture type to the engine class.
void layoutSetBackGroundImage1(Layout* self, const std::string& file) { self->setBackGroundImage(file); }
void layoutSetBackGroundImage2(Layout* self, const std::string& file, TexType type) { self->setBackGroundImage(file, type); }

// setBackGroundImage and setBackGroundColor both accept one or two arguments but use different row
// kinds: the first is one operation with an optional tail, the second a choice between separate
// C++ overloads. getLayoutType also appears in the layout parameter table; the two are unrelated,
// because Layout descends from Widget and not from LayoutParameter.
const MethodRow kLayoutRows[] = {
    initConstructorRow<Layout>("ccui.Layout:Layout", "lua_cc_ui_Layout_constructor"),
    row<SINGLE>("setBackGroundColorVector", M<&Layout::setBackGroundColorVector>{}),
    row<SINGLE>("setClippingType", M<&Layout::setClippingType>{}),
    row<SINGLE>("setBackGroundColorType", M<&Layout::setBackGroundColorType>{}),
    row<SINGLE>("setLoopFocus", M<&Layout::setLoopFocus>{}),
    row<SINGLE>("setBackGroundImageColor", M<&Layout::setBackGroundImageColor>{}),
    row<SINGLE>("getBackGroundColorVector", M<&Layout::getBackGroundColorVector>{}),
    row<SINGLE>("getClippingType", M<&Layout::getClippingType>{}),
    row<SINGLE>("isLoopFocus", M<&Layout::isLoopFocus>{}),
    row<SINGLE>("removeBackGroundImage", M<&Layout::removeBackGroundImage>{}),
    row<SINGLE>("getBackGroundColorOpacity", M<&Layout::getBackGroundColorOpacity>{}),
    row<SINGLE>("isClippingEnabled", M<&Layout::isClippingEnabled>{}),
    row<SINGLE>("setBackGroundImageOpacity", M<&Layout::setBackGroundImageOpacity>{}),
    row<DEFAULTS>("setBackGroundImage", F<layoutSetBackGroundImage1>{}, F<layoutSetBackGroundImage2>{}),
    row<OVERLOADED, 1>("setBackGroundColor", M<layoutSetColor1>{}, M<layoutSetColor2>{}),
    row<SINGLE>("requestDoLayout", M<&Layout::requestDoLayout>{}),
    row<SINGLE>("getBackGroundImageCapInsets", M<&Layout::getBackGroundImageCapInsets>{}),
    row<SINGLE>("getBackGroundColor", M<&Layout::getBackGroundColor>{}),
    row<SINGLE>("setClippingEnabled", M<&Layout::setClippingEnabled>{}),
    row<SINGLE>("getBackGroundImageColor", M<&Layout::getBackGroundImageColor>{}),
    row<SINGLE>("isBackGroundImageScale9Enabled", M<&Layout::isBackGroundImageScale9Enabled>{}),
    row<SINGLE>("getBackGroundColorType", M<&Layout::getBackGroundColorType>{}),
    row<SINGLE>("getBackGroundEndColor", M<&Layout::getBackGroundEndColor>{}),
    row<SINGLE>("setBackGroundColorOpacity", M<&Layout::setBackGroundColorOpacity>{}),
    row<SINGLE>("getBackGroundImageOpacity", M<&Layout::getBackGroundImageOpacity>{}),
    row<SINGLE>("isPassFocusToChild", M<&Layout::isPassFocusToChild>{}),
    row<SINGLE>("setBackGroundImageCapInsets", M<&Layout::setBackGroundImageCapInsets>{}),
    row<SINGLE>("getBackGroundImageTextureSize", M<&Layout::getBackGroundImageTextureSize>{}),
    row<SINGLE>("forceDoLayout", M<&Layout::forceDoLayout>{}),
    row<SINGLE>("getLayoutType", M<&Layout::getLayoutType>{}),
    row<SINGLE>("setPassFocusToChild", M<&Layout::setPassFocusToChild>{}),
    row<SINGLE>("getBackGroundStartColor", M<&Layout::getBackGroundStartColor>{}),
    row<SINGLE>("setBackGroundImageScale9Enabled", M<&Layout::setBackGroundImageScale9Enabled>{}),
    row<SINGLE>("setLayoutType", M<&Layout::setLayoutType>{}),
    row<SINGLE>("create", S<&Layout::create>{}),
    row<SINGLE>("createInstance", S<&Layout::createInstance>{}),
};

// ---- ccui.Button ----

void buttonLoadTextures2(Button* self, const std::string& n, const std::string& p) { self->loadTextures(n, p, ""); }
// Leaves the texture type to the engine class, as layoutSetBackGroundImage1 does; the form with
// two names above goes through the same call.
void buttonLoadTextures3(Button* self, const std::string& n, const std::string& p, const std::string& d) { self->loadTextures(n, p, d); }
// The complete form, in which the script also chooses the texture type; that one type applies to
// all three names.
void buttonLoadTextures4(Button* self, const std::string& n, const std::string& p, const std::string& d, TexType t)
{
    self->loadTextures(n, p, d, t);
}
// Picks the overload without arguments by its type. The longer forms are wrappers, so that
// arguments a script leaves out are filled in by Button::create itself.
constexpr Button* (*buttonCreate0)() = &Button::create;
// A shorter call passes just what it was given: create with one name reaches Button::create(n),
// and with two names the function below, so the values for the rest stay defined in the engine
// alone.
Button* buttonCreate1(const std::string& n) { return Button::create(n); }
Button* buttonCreate2(const std::string& n, const std::string& p) { return Button::create(n, p); }
Button* buttonCreate3(const std::string& n, const std::string& p, const std::string& d) { return Button::create(n, p, d); }
// With this form no argument is left to a default.
Button* buttonCreate4(const std::string& n, const std::string& p, const std::string& d, TexType t) { return Button::create(n, p, d, t); }

// The forms of loadTextures and create stand in rising argument count, two to four for the first
// and none to four for the second. A new form belongs at the place its count gives it.
// CORVID_UI_LOADER takes the method name and the class, so its first argument has to be a real
// member of Button.
const MethodRow kButtonRows[] = {
    initConstructorRow<Button>("ccui.Button:Button", "lua_cc_ui_Button_constructor"),
    row<SINGLE>("getTitleText", M<&Button::getTitleText>{}),
    row<SINGLE>("setTitleFontSize", M<&Button::setTitleFontSize>{}),
    row<SINGLE>("setScale9Enabled", M<&Button::setScale9Enabled>{}),
    row<SINGLE>("getTitleRenderer", M<&Button::getTitleRenderer>{}),
    row<SINGLE>("getZoomScale", M<&Button::getZoomScale>{}),
    row<SINGLE>("getCapInsetsDisabledRenderer", M<&Button::getCapInsetsDisabledRenderer>{}),
    row<SINGLE>("setTitleColor", M<&Button::setTitleColor>{}),
    row<SINGLE>("setCapInsetsDisabledRenderer", M<&Button::setCapInsetsDisabledRenderer>{}),
    row<SINGLE>("setCapInsets", M<&Button::setCapInsets>{}),
    CORVID_UI_LOADER(loadTextureDisabled, Button),
    row<SINGLE>("setTitleText", M<&Button::setTitleText>{}),
    row<SINGLE>("setCapInsetsNormalRenderer", M<&Button::setCapInsetsNormalRenderer>{}),
    CORVID_UI_LOADER(loadTexturePressed, Button),
    row<SINGLE>("setTitleFontName", M<&Button::setTitleFontName>{}),
    row<SINGLE>("getCapInsetsNormalRenderer", M<&Button::getCapInsetsNormalRenderer>{}),
    row<SINGLE>("getCapInsetsPressedRenderer", M<&Button::getCapInsetsPressedRenderer>{}),
    row<DEFAULTS>("loadTextures", F<buttonLoadTextures2>{}, F<buttonLoadTextures3>{}, F<buttonLoadTextures4>{}),
    row<SINGLE>("isScale9Enabled", M<&Button::isScale9Enabled>{}),
    CORVID_UI_LOADER(loadTextureNormal, Button),
    row<SINGLE>("setCapInsetsPressedRenderer", M<&Button::setCapInsetsPressedRenderer>{}),
    row<SINGLE>("getTitleFontSize", M<&Button::getTitleFontSize>{}),
    row<SINGLE>("getTitleFontName", M<&Button::getTitleFontName>{}),
    row<SINGLE>("getTitleColor", M<&Button::getTitleColor>{}),
    row<SINGLE>("setPressedActionEnabled", M<&Button::setPressedActionEnabled>{}),
    row<SINGLE>("setZoomScale", M<&Button::setZoomScale>{}),
    row<OVERLOADED_BARE, 0>("create", S<buttonCreate0>{}, S<buttonCreate1>{}, S<buttonCreate2>{}, S<buttonCreate3>{}, S<buttonCreate4>{}),
    row<SINGLE>("createInstance", S<&Button::createInstance>{}),
};

// ---- ccui.CheckBox ----

void checkBoxLoadTextures5(CheckBox* self, const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                           const std::string& e)
{
    // The texture type is not passed, so the engine class decides it. The five names keep their
    // order, and since they share one type the compiler would not notice two of them swapped.
    self->loadTextures(a, b, c, d, e);
}
// Bound directly, because here the script supplies all six arguments and no default has to be
// filled in.
constexpr void (CheckBox::*checkBoxLoadTextures6)(const std::string&, const std::string&, const std::string&, const std::string&,
                                                  const std::string&, TexType) = &CheckBox::loadTextures;
// The check box calls the Lua function with (check box, 0 selected, 1
// unselected); a new function replaces (and releases) the old.
void checkBoxAddEventListener(CheckBox* self, ScriptFunction f) { self->addEventListener(UiEventCallback<CheckBox::EventType>{std::move(f)}); }
// The overload without arguments, for a check box whose textures are loaded afterwards.
constexpr CheckBox* (*checkBoxCreate0)() = &CheckBox::create;
// Follows checkBoxLoadTextures5: five names, with the texture type left to CheckBox::create. A
// wrapper is needed because a pointer to the overload would demand the sixth argument.
CheckBox* checkBoxCreate5(const std::string& a, const std::string& b, const std::string& c, const std::string& d, const std::string& e)
{
    return CheckBox::create(a, b, c, d, e);
}
// The form with the texture type. Its pointer type has to match the engine's signature exactly,
// including the const references.
constexpr CheckBox* (*checkBoxCreate6)(const std::string&, const std::string&, const std::string&, const std::string&,
                                       const std::string&, TexType) = &CheckBox::create;

// create accepts none, five or six arguments and has no form in between, while loadTextures starts
// at five. addEventListener is the check box's own listener for selection changes, separate from
// the touch listener row that Widget provides, and it carries its own count text.
const MethodRow kCheckBoxRows[] = {
    initConstructorRow<CheckBox>("ccui.CheckBox:CheckBox", "lua_cc_ui_CheckBox_constructor"),
    CORVID_UI_LOADER(loadTextureBackGroundSelected, CheckBox),
    CORVID_UI_LOADER(loadTextureBackGroundDisabled, CheckBox),
    row<SINGLE>("setSelected", M<&CheckBox::setSelected>{}),
    row<SINGLE>("addEventListener", F<checkBoxAddEventListener>{})
        .withCount(listenerCountText("'addEventListener' function of CheckBox has wrong number of arguments: %d, was expecting %d\n")),
    CORVID_UI_LOADER(loadTextureFrontCross, CheckBox),
    row<SINGLE>("isSelected", M<&CheckBox::isSelected>{}),
    row<DEFAULTS>("loadTextures", F<checkBoxLoadTextures5>{}, M<checkBoxLoadTextures6>{}),
    CORVID_UI_LOADER(loadTextureBackGround, CheckBox),
    CORVID_UI_LOADER(loadTextureFrontCrossDisabled, CheckBox),
    row<OVERLOADED_BARE, 0>("create", S<checkBoxCreate0>{}, S<checkBoxCreate5>{}, S<checkBoxCreate6>{}),
    row<SINGLE>("createInstance", S<&CheckBox::createInstance>{}),
};

// ---- ccui.ImageView ----

constexpr ImageView* (*imageViewCreate0)() = &ImageView::create;
// Leaves the texture type to ImageView::create; the constant below binds the form in which the
// script gives it.
ImageView* imageViewCreate1(const std::string& file) { return ImageView::create(file); }
constexpr ImageView* (*imageViewCreate2)(const std::string&, TexType) = &ImageView::create;

// The three create forms take none, one or two arguments, so the count alone tells them apart.
// Both the loadTexture row and the last create form deal with a texture file, one for an existing
// image view and one for a new view.
const MethodRow kImageViewRows[] = {
    initConstructorRow<ImageView>("ccui.ImageView:ImageView", "lua_cc_ui_ImageView_constructor"),
    CORVID_UI_LOADER(loadTexture, ImageView),
    row<SINGLE>("setScale9Enabled", M<&ImageView::setScale9Enabled>{}),
    row<SINGLE>("setTextureRect", M<&ImageView::setTextureRect>{}),
    row<SINGLE>("setCapInsets", M<&ImageView::setCapInsets>{}),
    row<SINGLE>("getCapInsets", M<&ImageView::getCapInsets>{}),
    row<SINGLE>("isScale9Enabled", M<&ImageView::isScale9Enabled>{}),
    row<OVERLOADED_BARE, 0>("create", S<imageViewCreate0>{}, S<imageViewCreate1>{}, S<imageViewCreate2>{}),
    row<SINGLE>("createInstance", S<&ImageView::createInstance>{}),
};

// ---- ccui.Text ----

// The shadow's defaults: black, offset (2, -2), no blur; the outline's
// size 1.
void textEnableShadow0(Text* self) { self->enableShadow(Color4B(0, 0, 0, 255), Size(2, -2), 0); }
// Fills in the same offset and blur as the form above. enableShadow(c) thus ends as offset (2, -2)
// and blur 0; since y grows upward in the engine, the shadow falls to the right and below. A
// changed default has to be changed in each form that writes it out.
void textEnableShadow1(Text* self, const Color4B& c) { self->enableShadow(c, Size(2, -2), 0); }
// With color and offset given, just the blur is still filled in: an offset of (4, -4) is passed on
// unchanged with blur 0.
void textEnableShadow2(Text* self, const Color4B& c, const Size& offset) { self->enableShadow(c, offset, 0); }
// Passes on everything the script gave. The blur is an int, so a fraction cannot reach the engine.
void textEnableShadow3(Text* self, const Color4B& c, const Size& offset, int blur) { self->enableShadow(c, offset, blur); }
// Unlike the shadow, the outline has no form without a color; the size is what may be left out.
void textEnableOutline1(Text* self, const Color4B& c) { self->enableOutline(c, 1); }
void textEnableOutline2(Text* self, const Color4B& c, int size) { self->enableOutline(c, size); }
constexpr Text* (*textCreate0)() = &Text::create;
// The font size arrives as an int and is widened to float for Text::create, so a fractional size
// cannot be given at creation.
Text* textCreate3(const std::string& text, const std::string& font, int size) { return Text::create(text, font, float(size)); }

// enableShadow lists its forms from no arguments to three and enableOutline from one to two,
// matching the functions above. create has two forms, without arguments or with text, font and
// size together; there is no form for text alone.
const MethodRow kTextRows[] = {
    initConstructorRow<Text>("ccui.Text:Text", "lua_cc_ui_Text_constructor"),
    row<DEFAULTS>("enableShadow", F<textEnableShadow0>{}, F<textEnableShadow1>{}, F<textEnableShadow2>{}, F<textEnableShadow3>{}),
    row<SINGLE>("getFontSize", M<&Text::getFontSize>{}),
    row<SINGLE>("getString", M<&Text::getString>{}),
    row<SINGLE>("disableEffect", M<&Text::disableEffect>{}),
    row<SINGLE>("getTextColor", M<&Text::getTextColor>{}),
    row<SINGLE>("setTextVerticalAlignment", M<&Text::setTextVerticalAlignment>{}),
    row<SINGLE>("setFontName", M<&Text::setFontName>{}),
    row<SINGLE>("setTouchScaleChangeEnabled", M<&Text::setTouchScaleChangeEnabled>{}),
    row<SINGLE>("setString", M<&Text::setString>{}),
    row<SINGLE>("isTouchScaleChangeEnabled", M<&Text::isTouchScaleChangeEnabled>{}),
    row<SINGLE>("getFontName", M<&Text::getFontName>{}),
    row<SINGLE>("setTextAreaSize", M<&Text::setTextAreaSize>{}),
    row<SINGLE>("getStringLength", M<&Text::getStringLength>{}),
    row<DEFAULTS>("enableOutline", F<textEnableOutline1>{}, F<textEnableOutline2>{}),
    row<SINGLE>("getType", M<&Text::getType>{}),
    row<SINGLE>("getTextHorizontalAlignment", M<&Text::getTextHorizontalAlignment>{}),
    row<SINGLE>("setFontSize", M<&Text::setFontSize>{}),
    row<SINGLE>("setTextColor", M<&Text::setTextColor>{}),
    row<SINGLE>("enableGlow", M<&Text::enableGlow>{}),
    row<SINGLE>("getTextVerticalAlignment", M<&Text::getTextVerticalAlignment>{}),
    row<SINGLE>("getTextAreaSize", M<&Text::getTextAreaSize>{}),
    row<SINGLE>("setTextHorizontalAlignment", M<&Text::setTextHorizontalAlignment>{}),
    row<OVERLOADED_BARE, 0>("create", S<textCreate0>{}, S<textCreate3>{}),
    row<SINGLE>("createInstance", S<&Text::createInstance>{}),
};

// ---- ccui.TextAtlas ----

constexpr TextAtlas* (*textAtlasCreate0)() = &TextAtlas::create;
// Takes all five arguments, two of them ints between the strings. No wrapper fills in a default,
// so a script gives either all five or none.
constexpr TextAtlas* (*textAtlasCreate5)(const std::string&, const std::string&, int, int, const std::string&) = &TextAtlas::create;
// The atlas's own renderer refresh (protected in the engine class).
struct TextAtlasAccess : TextAtlas {
    // Naming the protected member through the derived struct is what makes the access legal; the
    // resulting pointer has a base class type and so applies to a plain TextAtlas. No
    // TextAtlasAccess object is created and self is not cast. The inner parentheses are needed
    // because the call would otherwise bind before ->*.
    static void adapt(TextAtlas* self) { (self->*&TextAtlasAccess::adaptRenderers)(); }
};

// adaptRenderers is bound through TextAtlasAccess, as M<&TextAtlas::adaptRenderers> would not
// compile from here. The atlas does not inherit from Text, so getString, setString and
// getStringLength need rows of their own.
const MethodRow kTextAtlasRows[] = {
    initConstructorRow<TextAtlas>("ccui.TextAtlas:TextAtlas", "lua_cc_ui_TextAtlas_constructor"),
    row<SINGLE>("getStringLength", M<&TextAtlas::getStringLength>{}),
    row<SINGLE>("getString", M<&TextAtlas::getString>{}),
    row<SINGLE>("setString", M<&TextAtlas::setString>{}),
    row<SINGLE>("setProperty", M<&TextAtlas::setProperty>{}),
    row<SINGLE>("adaptRenderers", F<&TextAtlasAccess::adapt>{}),
    row<OVERLOADED_BARE, 0>("create", S<textAtlasCreate0>{}, S<textAtlasCreate5>{}),
    row<SINGLE>("createInstance", S<&TextAtlas::createInstance>{}),
};

// ---- ccui.LoadingBar ----

constexpr LoadingBar* (*loadingBarCreate0)() = &LoadingBar::create;
// The bar starts at 0 percent. The literal 0 converts to float, so this reaches the same overload
// that loadingBarCreate2 names: create(texture) acts like create(texture, 0).
LoadingBar* loadingBarCreate1(const std::string& texture) { return LoadingBar::create(texture, 0); }
// The second argument is the starting percentage; the pointer type fixes this overload.
constexpr LoadingBar* (*loadingBarCreate2)(const std::string&, float) = &LoadingBar::create;

// The percentage can be given in create or later through setPercent, which are separate rows. The
// create forms take none, one or two arguments.
const MethodRow kLoadingBarRows[] = {
    initConstructorRow<LoadingBar>("ccui.LoadingBar:LoadingBar", "lua_cc_ui_LoadingBar_constructor"),
    row<SINGLE>("setPercent", M<&LoadingBar::setPercent>{}),
    CORVID_UI_LOADER(loadTexture, LoadingBar),
    row<SINGLE>("setDirection", M<&LoadingBar::setDirection>{}),
    row<SINGLE>("setScale9Enabled", M<&LoadingBar::setScale9Enabled>{}),
    row<SINGLE>("setCapInsets", M<&LoadingBar::setCapInsets>{}),
    row<SINGLE>("getDirection", M<&LoadingBar::getDirection>{}),
    row<SINGLE>("getCapInsets", M<&LoadingBar::getCapInsets>{}),
    row<SINGLE>("isScale9Enabled", M<&LoadingBar::isScale9Enabled>{}),
    row<SINGLE>("getPercent", M<&LoadingBar::getPercent>{}),
    row<OVERLOADED_BARE, 0>("create", S<loadingBarCreate0>{}, S<loadingBarCreate1>{}, S<loadingBarCreate2>{}),
    row<SINGLE>("createInstance", S<&LoadingBar::createInstance>{}),
};


} // namespace

// Appends eleven classes and leaves what is already in out alone, so several modules can fill one
// list. Each declaration joins a class, its parent's Lua name and its row table. The tables have
// static storage and live as long as the program. Parents declared here come before their
// children, an order to keep when adding a class.
void declareUiWidgetClasses(std::vector<ClassDecl>& out)
{
    // The base of the controls, itself placed under the node class, through which scripts get the
    // node functions. The parent is a plain string that the compiler cannot check, so it has to be
    // spelled exactly as the parent's registered name.
    out.push_back(declareClass<Widget>("cc.ProtectedNode", kWidgetRows));
    out.push_back(declareClass<Layout>("ccui.Widget", kLayoutRows));
    out.push_back(declareClass<CheckBox>("ccui.Widget", kCheckBoxRows));
    out.push_back(declareClass<TextAtlas>("ccui.Widget", kTextAtlasRows));
    out.push_back(declareClass<LoadingBar>("ccui.Widget", kLoadingBarRows));
    out.push_back(declareClass<Button>("ccui.Widget", kButtonRows));
    // Not a widget: it hangs directly under cc.Ref, so neither node nor widget functions apply to
    // it. It has to precede the linear and relative classes, which name it as parent.
    out.push_back(declareClass<LayoutParameter>("cc.Ref", kLayoutParameterRows));
    out.push_back(declareClass<LinearLayoutParameter>("ccui.LayoutParameter", kLinearLayoutParameterRows));
    out.push_back(declareClass<ImageView>("ccui.Widget", kImageViewRows));
    out.push_back(declareClass<Text>("ccui.Widget", kTextRows));
    // Like the linear class, it takes the margin, clone and copy functions from
    // ccui.LayoutParameter.
    out.push_back(declareClass<RelativeLayoutParameter>("ccui.LayoutParameter", kRelativeLayoutParameterRows));
}

} // namespace cc::lua
