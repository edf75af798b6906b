// The older label classes cc.LabelBMFont and cc.LabelTTF. Their members
// check the receiver (a Lua error) and the count (the member count text);
// an argument that does not convert makes the call return nothing. (The
// plain bindings take the receiver without a class test, so another
// object would be used as a label.)

#include "2d/text/LabelBMFont.h"
#include "2d/text/LabelTTF.h"
#include "2d/Sprite.h"
#include "lua/bindings/cc/LuaCoreBindings.h"
#include "lua/bindings/cc/LuaDeprecatedRows.h"

namespace cc {

using namespace lua;

namespace {

// A member row of the two classes: failed conversions are silent.
template <int Kind, int Expected = -1, class... Forms>
MethodRow labelRow(const char* name, Forms... forms)
{
    // Both failure texts are set in this one place, so rows built through here answer a bad
    // argument or a bad receiver alike. Rows built with plain row or constructorRow do not get
    // them and must add what they need themselves.
    return row<Kind, Expected>(name, forms...).withArgs(text::SILENT).withSelf(text::INVALID_SELF);
}

// ---- cc.LabelBMFont ----

LabelBMFont* bmCreate0() { return LabelBMFont::create(); }
// A function pointer carries no default arguments, so each argument count a script may use needs a
// function of its own. This one passes two and leaves the rest to the C++ call.
LabelBMFont* bmCreate2(const std::string& s, const std::string& f) { return LabelBMFont::create(s, f); }
LabelBMFont* bmCreate3(const std::string& s, const std::string& f, float w) { return LabelBMFont::create(s, f, w); }
LabelBMFont* bmCreate4(const std::string& s, const std::string& f, float w, TextHAlignment a)
{
    return LabelBMFont::create(s, f, w, a);
}
// The longest create form. Its arguments extend those of the shorter forms in the same order, so a
// script can add trailing arguments but cannot skip one in the middle.
LabelBMFont* bmCreate5(const std::string& s, const std::string& f, float w, TextHAlignment a, const Vec2& offset)
{
    return LabelBMFont::create(s, f, w, a, offset);
}

// The shorter forms of initWithString. The full one needs no wrapper, because its row takes the
// address of the engine's method directly; that address does not bring the method's defaults
// along, hence these.
bool bmInit2(LabelBMFont* self, const std::string& s, const std::string& f) { return self->initWithString(s, f); }
bool bmInit3(LabelBMFont* self, const std::string& s, const std::string& f, float w) { return self->initWithString(s, f, w); }
bool bmInit4(LabelBMFont* self, const std::string& s, const std::string& f, float w, TextHAlignment a)
{
    return self->initWithString(s, f, w, a);
}
// Covers the call with the file alone; the row pairs it with the engine's full setFntFile.
void bmSetFntFile1(LabelBMFont* self, const std::string& f) { self->setFntFile(f); }

// Forms in a row differ in argument count: create takes 0, 2, 3, 4 or 5, so create(s, f, 200) fits
// bmCreate3, while a single argument fits none. The create row goes through plain row, because a
// static call has no receiver to check.
const MethodRow kLabelBMFontRows[] = {
    constructorRow<LabelBMFont>("cc.LabelBMFont:LabelBMFont", "lua_cc_LabelBMFont_constructor"),
    row<OVERLOADED_BARE, 2>("create", S<bmCreate0>{}, S<bmCreate2>{}, S<bmCreate3>{}, S<bmCreate4>{}, S<bmCreate5>{}),
    labelRow<DEFAULTS>("initWithString", F<bmInit2>{}, F<bmInit3>{}, F<bmInit4>{}, M<&LabelBMFont::initWithString>{}),
    labelRow<SINGLE>("setString", M<&LabelBMFont::setString>{}),
    labelRow<SINGLE>("getString", M<&LabelBMFont::getString>{}),
    labelRow<DEFAULTS>("setFntFile", F<bmSetFntFile1>{}, M<&LabelBMFont::setFntFile>{}),
    labelRow<SINGLE>("getFntFile", M<&LabelBMFont::getFntFile>{}),
    labelRow<SINGLE>("setAlignment", M<&LabelBMFont::setAlignment>{}),
    labelRow<SINGLE>("setWidth", M<&LabelBMFont::setWidth>{}),
    labelRow<SINGLE>("setLineBreakWithoutSpace", M<&LabelBMFont::setLineBreakWithoutSpace>{}),
    labelRow<SINGLE>("setOpacityModifyRGB", M<&LabelBMFont::setOpacityModifyRGB>{}),
    labelRow<SINGLE>("isOpacityModifyRGB", M<&LabelBMFont::isOpacityModifyRGB>{}),
    labelRow<SINGLE>("getLetter", M<&LabelBMFont::getLetter>{}),
    labelRow<SINGLE>("getBlendFunc", M<&LabelBMFont::getBlendFunc>{}),
    // The {src, dst} table getBlendFunc gives.
    labelRow<SINGLE>("setBlendFunc", M<&LabelBMFont::setBlendFunc>{}),
};

// ---- cc.LabelTTF ----

LabelTTF* ttfCreate0() { return LabelTTF::create(); }
LabelTTF* ttfCreate3(const std::string& s, const std::string& font, float size) { return LabelTTF::create(s, font, size); }
LabelTTF* ttfCreate4(const std::string& s, const std::string& font, float size, const Size& dim)
{
    return LabelTTF::create(s, font, size, dim);
}
LabelTTF* ttfCreate5(const std::string& s, const std::string& font, float size, const Size& dim, TextHAlignment h)
{
    return LabelTTF::create(s, font, size, dim, h);
}
// Horizontal alignment comes before vertical. Both are enums, so keep this order in step with the
// engine's create when changing either.
LabelTTF* ttfCreate6(const std::string& s, const std::string& font, float size, const Size& dim, TextHAlignment h,
                     TextVAlignment v)
{
    return LabelTTF::create(s, font, size, dim, h, v);
}
LabelTTF* ttfCreateWithFontDefinition(const std::string& s, const FontDefinition& definition)
{
    // The definition arrives as const; the local copy gives the engine call an object it may
    // modify without touching the caller's. The copy lives only until this function returns.
    FontDefinition copy = definition;
    return LabelTTF::createWithFontDefinition(s, copy);
}

// As with the bitmap label, these stand in for the engine's default arguments, here for three,
// four and five arguments.
bool ttfInit3(LabelTTF* self, const std::string& s, const std::string& font, float size)
{
    return self->initWithString(s, font, size);
}
bool ttfInit4(LabelTTF* self, const std::string& s, const std::string& font, float size, const Size& dim)
{
    return self->initWithString(s, font, size, dim);
}
bool ttfInit5(LabelTTF* self, const std::string& s, const std::string& font, float size, const Size& dim, TextHAlignment h)
{
    return self->initWithString(s, font, size, dim, h);
}
bool ttfInitWithDefinition(LabelTTF* self, const std::string& s, const FontDefinition& definition)
{
    // Copied for the same reason as in ttfCreateWithFontDefinition.
    FontDefinition copy = definition;
    return self->initWithStringAndTextDefinition(s, copy);
}
// This and the next four wrappers serve calls that leave out the trailing arguments of the
// engine's methods; each shares a row with the full method.
void ttfSetFontFillColor1(LabelTTF* self, const Color3B& c) { self->setFontFillColor(c); }
void ttfEnableShadow3(LabelTTF* self, const Size& offset, float opacity, float blur) { self->enableShadow(offset, opacity, blur); }
void ttfDisableShadow0(LabelTTF* self) { self->disableShadow(); }
void ttfEnableStroke2(LabelTTF* self, const Color3B& c, float size) { self->enableStroke(c, size); }
void ttfDisableStroke0(LabelTTF* self) { self->disableStroke(); }

// The create forms take 0, 3, 4, 5 or 6 arguments, so text and font without a size match none.
// createWithFontDefinition is static and therefore sets the silent argument text itself instead of
// going through labelRow, which would also set a receiver text.
const MethodRow kLabelTTFRows[] = {
    constructorRow<LabelTTF>("cc.LabelTTF:LabelTTF", "lua_cc_LabelTTF_constructor"),
    row<OVERLOADED_BARE, 3>("create", S<ttfCreate0>{}, S<ttfCreate3>{}, S<ttfCreate4>{}, S<ttfCreate5>{}, S<ttfCreate6>{}),
    row<SINGLE>("createWithFontDefinition", S<ttfCreateWithFontDefinition>{}).withArgs(text::SILENT),
    labelRow<DEFAULTS>("initWithString", F<ttfInit3>{}, F<ttfInit4>{}, F<ttfInit5>{}, M<&LabelTTF::initWithString>{}),
    labelRow<SINGLE>("initWithStringAndTextDefinition", F<ttfInitWithDefinition>{}),
    labelRow<SINGLE>("setString", M<&LabelTTF::setString>{}),
    labelRow<SINGLE>("getString", M<&LabelTTF::getString>{}),
    labelRow<SINGLE>("setFontName", M<&LabelTTF::setFontName>{}),
    labelRow<SINGLE>("getFontName", M<&LabelTTF::getFontName>{}),
    labelRow<SINGLE>("setFontSize", M<&LabelTTF::setFontSize>{}),
    labelRow<SINGLE>("getFontSize", M<&LabelTTF::getFontSize>{}),
    labelRow<SINGLE>("setDimensions", M<&LabelTTF::setDimensions>{}),
    labelRow<SINGLE>("getDimensions", M<&LabelTTF::getDimensions>{}),
    labelRow<SINGLE>("setHorizontalAlignment", M<&LabelTTF::setHorizontalAlignment>{}),
    labelRow<SINGLE>("getHorizontalAlignment", M<&LabelTTF::getHorizontalAlignment>{}),
    labelRow<SINGLE>("setVerticalAlignment", M<&LabelTTF::setVerticalAlignment>{}),
    labelRow<SINGLE>("getVerticalAlignment", M<&LabelTTF::getVerticalAlignment>{}),
    labelRow<SINGLE>("setTextDefinition", M<&LabelTTF::setTextDefinition>{}),
    labelRow<SINGLE>("getTextDefinition", M<&LabelTTF::getTextDefinition>{}),
    labelRow<DEFAULTS>("setFontFillColor", F<ttfSetFontFillColor1>{}, M<&LabelTTF::setFontFillColor>{}),
    labelRow<DEFAULTS>("enableShadow", F<ttfEnableShadow3>{}, M<&LabelTTF::enableShadow>{}),
    labelRow<DEFAULTS>("disableShadow", F<ttfDisableShadow0>{}, M<&LabelTTF::disableShadow>{}),
    labelRow<DEFAULTS>("enableStroke", F<ttfEnableStroke2>{}, M<&LabelTTF::enableStroke>{}),
    labelRow<DEFAULTS>("disableStroke", F<ttfDisableStroke0>{}, M<&LabelTTF::disableStroke>{}),
    labelRow<SINGLE>("setFlippedX", M<&LabelTTF::setFlippedX>{}),
    labelRow<SINGLE>("setFlippedY", M<&LabelTTF::setFlippedY>{}),
    labelRow<SINGLE>("getBlendFunc", M<&LabelTTF::getBlendFunc>{}),
    labelRow<SINGLE>("setBlendFunc", M<&LabelTTF::setBlendFunc>{}),
};

} // namespace

// Builds a new list on each call and returns it by value, so registerDeprecatedBindings can append
// the notification centre before registering everything under "cc".
std::vector<ClassDecl> deprecatedLabelDecls()
{
    // The base is given by name, "cc.Node" for both classes. The row arrays have static storage,
    // so they outlive the returned declarations.
    return {
        declareClass<LabelBMFont>("cc.Node", kLabelBMFontRows),
        declareClass<LabelTTF>("cc.Node", kLabelTTFRows),
    };
}

} // namespace cc
