// The shader filters and the filtered sprites in `cc`: 27 classes.
//
// Every method is quiet: an argument count or a conversion that no form
// takes does nothing and returns no value. A receiver that is not a live
// object of the class is a Lua error. Objects given as nil are null; the
// engine side treats a null sprite or filter as "do nothing" (setFilter(nil)
// clears the filter).

#include "lua/LuaBinderKindsExtra.h"
#include "lua/bindings/extra/LuaExtraModule.h"

#include "lua/bindings/cc/LuaCoreModule2Bindings.h"

#include "2d/SpriteFrame.h"
#include "drawing/Filter.h"
#include "drawing/FilteredSprite.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Texture2D.h"

// Exposes the shader filters and the filtered sprites to Lua. CORVID_LUA_TYPE ties each C++ class
// to its script name, constant row tables list the script methods, and small adapters give each
// accepted argument form a function of its own. registerFilterBindings gathers one declaration per
// class from declareFilterClasses and passes them to registerModule together with the order from
// filterClassOrder. A class therefore appears in three places that have to agree: the type line,
// its declaration and the order list.
CORVID_LUA_TYPE(cc::extension::Filter, "cc.Filter")
CORVID_LUA_TYPE(cc::extension::SingleFloatParamFilter, "cc.SingleFloatParamFilter")
CORVID_LUA_TYPE(cc::extension::GrayFilter, "cc.GrayFilter")
CORVID_LUA_TYPE(cc::extension::BlurBaseFilter, "cc.BlurBaseFilter")
CORVID_LUA_TYPE(cc::extension::HBlurFilter, "cc.HBlurFilter")
CORVID_LUA_TYPE(cc::extension::VBlurFilter, "cc.VBlurFilter")
CORVID_LUA_TYPE(cc::extension::GaussianHBlurFilter, "cc.GaussianHBlurFilter")
CORVID_LUA_TYPE(cc::extension::GaussianVBlurFilter, "cc.GaussianVBlurFilter")
CORVID_LUA_TYPE(cc::extension::ZoomBlurFilter, "cc.ZoomBlurFilter")
CORVID_LUA_TYPE(cc::extension::MotionBlurFilter, "cc.MotionBlurFilter")
CORVID_LUA_TYPE(cc::extension::MaskFilter, "cc.MaskFilter")
CORVID_LUA_TYPE(cc::extension::SharpenFilter, "cc.SharpenFilter")
CORVID_LUA_TYPE(cc::extension::RGBFilter, "cc.RGBFilter")
CORVID_LUA_TYPE(cc::extension::BrightnessFilter, "cc.BrightnessFilter")
CORVID_LUA_TYPE(cc::extension::ExposureFilter, "cc.ExposureFilter")
CORVID_LUA_TYPE(cc::extension::ContrastFilter, "cc.ContrastFilter")
CORVID_LUA_TYPE(cc::extension::DropShadowFilter, "cc.DropShadowFilter")
CORVID_LUA_TYPE(cc::extension::GammaFilter, "cc.GammaFilter")
CORVID_LUA_TYPE(cc::extension::HazeFilter, "cc.HazeFilter")
CORVID_LUA_TYPE(cc::extension::HueFilter, "cc.HueFilter")
CORVID_LUA_TYPE(cc::extension::SaturationFilter, "cc.SaturationFilter")
CORVID_LUA_TYPE(cc::extension::SepiaFilter, "cc.SepiaFilter")
CORVID_LUA_TYPE(cc::extension::TestFilter, "cc.TestFilter")
CORVID_LUA_TYPE(cc::extension::CustomFilter, "cc.CustomFilter")
CORVID_LUA_TYPE(cc::extension::FilteredSprite, "cc.FilteredSprite")
CORVID_LUA_TYPE(cc::extension::FilteredSpriteWithOne, "cc.FilteredSpriteWithOne")
CORVID_LUA_TYPE(cc::extension::FilteredSpriteWithMulti, "cc.FilteredSpriteWithMulti")

namespace cc {

using namespace lua;
using namespace extension;

namespace {

// ---- adapters shared by several classes ----

// initSprite with the receiver checked as T; nil does nothing.
template <class T>
void initSpriteOf(T* self, Opt<FilteredSprite*> sprite)
{
    self->initSprite(sprite);
}

// The create helpers give each argument count its own function. A row takes a function as a
// template argument, and an overloaded create could not be named there without saying which
// overload is meant; default arguments would be lost as well.
template <class T>
T* create0()
{
    return T::create();
}

// The one-number form, shared by the single-float colour filters, the blurs built from BlurRows
// and GaussianRows, cc.SepiaFilter and the two classes of ScreenRows.
template <class T>
T* create1(float value)
{
    return T::create(value);
}

// The two-number form, used by cc.MotionBlurFilter and cc.HazeFilter.
template <class T>
T* create2(float a, float b)
{
    return T::create(a, b);
}

// The three-number form, used by cc.ZoomBlurFilter, cc.RGBFilter and cc.SharpenFilter.
template <class T>
T* create3(float a, float b, float c)
{
    return T::create(a, b, c);
}

// ---- cc.Filter, cc.SingleFloatParamFilter ----

const MethodRow kFilterRows[] = {
    quiet("new", New<Filter>{}),
    quiet("getGLProgramState", M<&Filter::getGLProgramState>{}),
    quiet("draw", M<&Filter::draw>{}),
    quiet("initSprite", F<initSpriteOf<Filter>>{}),
    quiet("getProgram", M<&Filter::getProgram>{}),
};

// There is no create row at this level; the concrete filters bring their own through
// SingleFloatRows, BlurRows or GaussianRows.
const MethodRow kSingleFloatRows[] = {
    quiet("new", New<SingleFloatParamFilter>{}),
    quiet("setParameter", M<&SingleFloatParamFilter::setParameter>{}),
};

// ---- the single-float colour filters ----

template <class T>
struct SingleFloatRows {
    // Each T gets its own array with static storage, and inline lets it be defined here in the
    // template. Six filters use it: exposure, brightness, saturation, hue, contrast and gamma.
    static inline const MethodRow rows[] = {
        quiet("new", New<T>{}),
        quiet("setParameter", M<&T::setParameter>{}),
        quiet("create", S<create0<T>>{}, S<create1<T>>{}),
    };
};

// ---- cc.GrayFilter ----

void graySetColour(GrayFilter* self, const Color4F& weights) { self->setParameter(weights); }
// Three numbers leave the fourth weight at 0: setParameter(0.3, 0.6, 0.1) arrives as (0.3, 0.6,
// 0.1, 0).
void graySet3(GrayFilter* self, float r, float g, float b) { self->setParameter(r, g, b, 0.0f); }
void graySet4(GrayFilter* self, float r, float g, float b, float a) { self->setParameter(r, g, b, a); }
GrayFilter* grayCreateColour(const Color4F& weights) { return GrayFilter::create(weights); }
// Fills in the fourth weight as graySet3 does, so creating with three numbers and setting three
// numbers later give the same weights.
GrayFilter* grayCreate3(float r, float g, float b) { return GrayFilter::create(r, g, b, 0.0f); }
GrayFilter* grayCreate4(float r, float g, float b, float a) { return GrayFilter::create(r, g, b, a); }

// The forms differ in argument count: one colour, three numbers or four, and for create also none.
// Two numbers fit no form, so such a call does nothing.
const MethodRow kGrayRows[] = {
    quiet("new", New<GrayFilter>{}),
    quiet("setParameter", F<graySetColour>{}, F<graySet3>{}, F<graySet4>{}),
    quiet("create", S<create0<GrayFilter>>{}, S<grayCreateColour>{}, S<grayCreate3>{}, S<grayCreate4>{}),
};

// ---- blurs ----

const MethodRow kBlurBaseRows[] = {
    quiet("new", New<BlurBaseFilter>{}),
    quiet("setParameter", M<&BlurBaseFilter::setParameter>{}),
};

// Rows for HBlurFilter and VBlurFilter. setParameter is not listed because kBlurBaseRows has it
// and both classes are declared with cc.BlurBaseFilter as their base.
template <class T>
struct BlurRows {
    static inline const MethodRow rows[] = {
        quiet("new", New<T>{}),
        quiet("create", S<create0<T>>{}, S<create1<T>>{}),
    };
};

// Like BlurRows, with an initSprite row added whose receiver has to be the Gaussian class itself.
// As there, setParameter is left to cc.BlurBaseFilter.
template <class T>
struct GaussianRows {
    static inline const MethodRow rows[] = {
        quiet("new", New<T>{}),
        quiet("initSprite", F<initSpriteOf<T>>{}),
        quiet("create", S<create0<T>>{}, S<create1<T>>{}),
    };
};

// create takes no numbers or three. setParameter is bound straight to the member, so its arguments
// follow the signature of ZoomBlurFilter::setParameter.
const MethodRow kZoomBlurRows[] = {
    quiet("new", New<ZoomBlurFilter>{}),
    quiet("setParameter", M<&ZoomBlurFilter::setParameter>{}),
    quiet("create", S<create0<ZoomBlurFilter>>{}, S<create3<ZoomBlurFilter>>{}),
};

// create takes no numbers or two; a single number fits neither form and returns nothing.
const MethodRow kMotionBlurRows[] = {
    quiet("new", New<MotionBlurFilter>{}),
    quiet("setParameter", M<&MotionBlurFilter::setParameter>{}),
    quiet("initSprite", F<initSpriteOf<MotionBlurFilter>>{}),
    quiet("create", S<create0<MotionBlurFilter>>{}, S<create2<MotionBlurFilter>>{}),
};

// ---- cc.MaskFilter ----

MaskFilter* maskCreate1(const std::string& name) { return MaskFilter::create(name); }

// create and createWithSpriteFrameName are separate script functions, not forms of one, since a
// lone string could not tell them apart by count or type.
const MethodRow kMaskRows[] = {
    quiet("new", New<MaskFilter>{}),
    quiet("setParameter", M<&MaskFilter::setParameter>{}),
    quiet("initSprite", F<initSpriteOf<MaskFilter>>{}),
    quiet("setIsSpriteFrame", M<&MaskFilter::setIsSpriteFrame>{}),
    quiet("create", S<create0<MaskFilter>>{}, S<maskCreate1>{}),
    quiet("createWithSpriteFrameName", S<&MaskFilter::createWithSpriteFrameName>{}),
};

// ---- cc.SharpenFilter ----

void sharpenSet3(SharpenFilter* self, float sharpness, float widthFactor, float heightFactor)
{
    self->setParameter(sharpness, widthFactor, heightFactor);
}
// The two-argument form takes a whole number second, where sharpenSet3 takes a float width factor.
// The number of arguments decides which meaning applies.
void sharpenSetAmount(SharpenFilter* self, float sharpness, int32_t amount) { self->setParameter(sharpness, int(amount)); }
SharpenFilter* sharpenCreateAmount(float sharpness, int32_t amount) { return SharpenFilter::create(sharpness, int(amount)); }

// create accepts no arguments, two (sharpness, amount) or three (sharpness and both factors).
// create(0.5) matches none of these and returns nothing, whereas many other filters here do accept
// a single number.
const MethodRow kSharpenRows[] = {
    quiet("new", New<SharpenFilter>{}),
    quiet("setParameter", F<sharpenSet3>{}, F<sharpenSetAmount>{}),
    quiet("initSprite", F<initSpriteOf<SharpenFilter>>{}),
    quiet("create", S<create0<SharpenFilter>>{}, S<sharpenCreateAmount>{}, S<create3<SharpenFilter>>{}),
};

// ---- cc.RGBFilter, cc.HazeFilter, cc.SepiaFilter ----

const MethodRow kRGBRows[] = {
    quiet("new", New<RGBFilter>{}),
    quiet("setParameter", M<&RGBFilter::setParameter>{}),
    quiet("create", S<create0<RGBFilter>>{}, S<create3<RGBFilter>>{}),
};

// create takes either no numbers or both; there is no form that sets just the first.
const MethodRow kHazeRows[] = {
    quiet("new", New<HazeFilter>{}),
    quiet("setParameter", M<&HazeFilter::setParameter>{}),
    quiet("create", S<create0<HazeFilter>>{}, S<create2<HazeFilter>>{}),
};

// The same set of rows as SingleFloatRows, written out on its own because SepiaFilter is declared
// directly on cc.Filter and not on cc.SingleFloatParamFilter.
const MethodRow kSepiaRows[] = {
    quiet("new", New<SepiaFilter>{}),
    quiet("setParameter", M<&SepiaFilter::setParameter>{}),
    quiet("create", S<create0<SepiaFilter>>{}, S<create1<SepiaFilter>>{}),
};

// ---- cc.DropShadowFilter, cc.TestFilter ----

template <class T>
struct ScreenRows {
    // SingleFloatRows plus an initSprite row, for DropShadowFilter and TestFilter. Both are
    // declared directly on cc.Filter.
    static inline const MethodRow rows[] = {
        quiet("new", New<T>{}),
        quiet("setParameter", M<&T::setParameter>{}),
        quiet("initSprite", F<initSpriteOf<T>>{}),
        quiet("create", S<create0<T>>{}, S<create1<T>>{}),
    };
};

// ---- cc.CustomFilter ----

CustomFilter* customCreate1(const std::string& params) { return CustomFilter::create(params); }

// The parameter text is handed to CustomFilter as it stands; no parsing or checking of its content
// happens in the binding.
const MethodRow kCustomRows[] = {
    quiet("new", New<CustomFilter>{}),
    quiet("setParameter", M<&CustomFilter::setParameter>{}),
    quiet("create", S<create0<CustomFilter>>{}, S<customCreate1>{}),
};

// ---- the filtered sprites ----

template <class T>
Filter* spriteGetFilter0(T* self)
{
    // Without an index the script gets the filter at index 0, the natural choice for a sprite that
    // holds one filter.
    return self->getFilter(0);
}
template <class T>
Filter* spriteGetFilter1(T* self, uint32_t index)
{
    // The index goes through unchanged, without Lua's usual shift by one. getFilter(0) equals
    // getFilter(), and getFilter(1) asks for the filter after it.
    return self->getFilter(index);
}
// A template so that each sprite class can have a row with its own type as the receiver. nil
// arrives as null and clears the filter.
template <class T>
void spriteSetFilter(T* self, Opt<Filter*> filter)
{
    self->setFilter(filter);
}
// Instantiated for FilteredSprite and FilteredSpriteWithOne. The script's list arrives already
// converted to a Vector; if that conversion fails, the call never gets here.
template <class T>
void spriteSetFilters(T* self, const Vector<Filter*>& filters)
{
    self->setFilters(filters);
}
template <class T>
void spriteClearFilter(T* self)
{
    self->clearFilter();
}
// Not a template like its neighbours, because getFilters is listed for the base class alone. The
// result is returned by value, so the Vector converted for Lua is separate from the sprite's own.
Vector<Filter*> spriteGetFilters(FilteredSprite* self) { return self->getFilters(); }

// There is neither new nor create here: scripts make filtered sprites through
// cc.FilteredSpriteWithOne or cc.FilteredSpriteWithMulti.
const MethodRow kFilteredSpriteRows[] = {
    quiet("getFilters", F<spriteGetFilters>{}),
    quiet("setFilters", F<spriteSetFilters<FilteredSprite>>{}),
    quiet("getFilter", F<spriteGetFilter0<FilteredSprite>>{}, F<spriteGetFilter1<FilteredSprite>>{}),
    quiet("clearFilter", F<spriteClearFilter<FilteredSprite>>{}),
    quiet("setFilter", F<spriteSetFilter<FilteredSprite>>{}),
};

// The adapters from here to oneCreateFrame give each creation form a single signature, with or
// without a rectangle, so that the rows can name it.
FilteredSpriteWithOne* oneCreateFile(const std::string& file) { return FilteredSpriteWithOne::create(file); }
FilteredSpriteWithOne* oneCreateFileRect(const std::string& file, const Rect& rect)
{
    return FilteredSpriteWithOne::create(file, rect);
}
// The Opt parameter lets nil through as a null texture, which createWithTexture then receives.
FilteredSpriteWithOne* oneCreateTexture(Opt<Texture2D*> texture) { return FilteredSpriteWithOne::createWithTexture(texture); }
FilteredSpriteWithOne* oneCreateTextureRect(Opt<Texture2D*> texture, const Rect& rect)
{
    return FilteredSpriteWithOne::createWithTexture(texture, rect);
}
FilteredSpriteWithOne* oneCreateFrame(Opt<SpriteFrame*> frame) { return FilteredSpriteWithOne::createWithSpriteFrame(frame); }

// Unlike kWithMultiRows this table has no new row, so instances come from the create functions.
// The filter methods are listed again with FilteredSpriteWithOne as the receiver type.
const MethodRow kWithOneRows[] = {
    quiet("setFilters", F<spriteSetFilters<FilteredSpriteWithOne>>{}),
    quiet("getFilter", F<spriteGetFilter0<FilteredSpriteWithOne>>{}, F<spriteGetFilter1<FilteredSpriteWithOne>>{}),
    quiet("clearFilter", F<spriteClearFilter<FilteredSpriteWithOne>>{}),
    quiet("setFilter", F<spriteSetFilter<FilteredSpriteWithOne>>{}),
    quiet("create", S<create0<FilteredSpriteWithOne>>{}, S<oneCreateFile>{}, S<oneCreateFileRect>{}),
    quiet("createWithTexture", S<oneCreateTexture>{}, S<oneCreateTextureRect>{}),
    quiet("createWithSpriteFrameName", S<&FilteredSpriteWithOne::createWithSpriteFrameName>{}),
    quiet("createWithSpriteFrame", S<oneCreateFrame>{}),
};

// The Opt parameter means nil reaches setTSFrame as a null frame; multiSetTexture does the same
// for the texture.
void multiSetFrame(FilteredSpriteWithMulti* self, Opt<SpriteFrame*> frame) { self->setTSFrame(frame); }
void multiSetTexture(FilteredSpriteWithMulti* self, Opt<Texture2D*> texture) { self->setTSTexture(texture); }
// Returns a copy of the rectangle, so changing the result in a script does not move the sprite's
// own.
Rect multiGetRect(FilteredSpriteWithMulti* self) { return self->getTSRect(); }
// The creation forms from here to multiCreateFrame mirror those of FilteredSpriteWithOne; a form
// added to one class has to be added to the other to keep them alike.
FilteredSpriteWithMulti* multiCreateFile(const std::string& file) { return FilteredSpriteWithMulti::create(file); }
FilteredSpriteWithMulti* multiCreateFileRect(const std::string& file, const Rect& rect)
{
    return FilteredSpriteWithMulti::create(file, rect);
}
FilteredSpriteWithMulti* multiCreateTexture(Opt<Texture2D*> texture)
{
    return FilteredSpriteWithMulti::createWithTexture(texture);
}
FilteredSpriteWithMulti* multiCreateTextureRect(Opt<Texture2D*> texture, const Rect& rect)
{
    return FilteredSpriteWithMulti::createWithTexture(texture, rect);
}
FilteredSpriteWithMulti* multiCreateFrame(Opt<SpriteFrame*> frame)
{
    return FilteredSpriteWithMulti::createWithSpriteFrame(frame);
}

// getFilter, getFilters and setFilters are not repeated here; they stand in the rows of
// cc.FilteredSprite, the declared base. clearFilter and setFilter are listed again with this class
// as the receiver.
const MethodRow kWithMultiRows[] = {
    quiet("new", New<FilteredSpriteWithMulti>{}),
    quiet("setTSFrame", F<multiSetFrame>{}),
    quiet("setTSTexture", F<multiSetTexture>{}),
    quiet("setTSRect", M<&FilteredSpriteWithMulti::setTSRect>{}),
    quiet("getTSFrame", M<&FilteredSpriteWithMulti::getTSFrame>{}),
    quiet("clearFilter", F<spriteClearFilter<FilteredSpriteWithMulti>>{}),
    quiet("getTSRect", F<multiGetRect>{}),
    quiet("getTSTexture", M<&FilteredSpriteWithMulti::getTSTexture>{}),
    quiet("setFilter", F<spriteSetFilter<FilteredSpriteWithMulti>>{}),
    quiet("create", S<create0<FilteredSpriteWithMulti>>{}, S<multiCreateFile>{}, S<multiCreateFileRect>{}),
    quiet("createWithTexture", S<multiCreateTexture>{}, S<multiCreateTextureRect>{}),
    quiet("createWithSpriteFrameName", S<&FilteredSpriteWithMulti::createWithSpriteFrameName>{}),
    quiet("createWithSpriteFrame", S<multiCreateFrame>{}),
};

// The registration order of the classes (each after its base).
std::vector<const char*> filterClassOrder()
{
    // The names are the ones given to CORVID_LUA_TYPE. The blur chain shows why position matters:
    // cc.Filter, then cc.SingleFloatParamFilter, then cc.BlurBaseFilter, and after those the four
    // blurs built on it.
    return {"cc.FilteredSprite",
            "cc.Filter",
            "cc.RGBFilter",
            "cc.TestFilter",
            "cc.ZoomBlurFilter",
            "cc.MotionBlurFilter",
            "cc.FilteredSpriteWithMulti",
            "cc.MaskFilter",
            "cc.DropShadowFilter",
            "cc.SingleFloatParamFilter",
            "cc.BlurBaseFilter",
            "cc.GaussianHBlurFilter",
            "cc.ExposureFilter",
            "cc.SharpenFilter",
            "cc.HBlurFilter",
            "cc.BrightnessFilter",
            "cc.SaturationFilter",
            "cc.HueFilter",
            "cc.ContrastFilter",
            "cc.HazeFilter",
            "cc.FilteredSpriteWithOne",
            "cc.GrayFilter",
            "cc.GaussianVBlurFilter",
            "cc.CustomFilter",
            "cc.SepiaFilter",
            "cc.VBlurFilter",
            "cc.GammaFilter"};
}

// Adds one declaration per class. The template argument supplies the class, the string names its
// base and the last argument gives its rows. The sequence matches filterClassOrder, and a new
// class goes into both at the same place.
void declareFilterClasses(std::vector<ClassDecl>& out)
{
    // cc.Sprite here and cc.Ref on the next line are not declared in this list, so they have to
    // come from other bindings.
    out.push_back(declareClass<FilteredSprite>("cc.Sprite", kFilteredSpriteRows));
    out.push_back(declareClass<Filter>("cc.Ref", kFilterRows));
    out.push_back(declareClass<RGBFilter>("cc.Filter", kRGBRows));
    out.push_back(declareClass<TestFilter>("cc.Filter", ScreenRows<TestFilter>::rows));
    out.push_back(declareClass<ZoomBlurFilter>("cc.Filter", kZoomBlurRows));
    out.push_back(declareClass<MotionBlurFilter>("cc.Filter", kMotionBlurRows));
    out.push_back(declareClass<FilteredSpriteWithMulti>("cc.FilteredSprite", kWithMultiRows));
    out.push_back(declareClass<MaskFilter>("cc.Filter", kMaskRows));
    out.push_back(declareClass<DropShadowFilter>("cc.Filter", ScreenRows<DropShadowFilter>::rows));
    out.push_back(declareClass<SingleFloatParamFilter>("cc.Filter", kSingleFloatRows));
    // The middle of the longest chain: the blurs declared on this class have
    // cc.SingleFloatParamFilter and cc.Filter above them.
    out.push_back(declareClass<BlurBaseFilter>("cc.SingleFloatParamFilter", kBlurBaseRows));
    out.push_back(declareClass<GaussianHBlurFilter>("cc.BlurBaseFilter", GaussianRows<GaussianHBlurFilter>::rows));
    out.push_back(declareClass<ExposureFilter>("cc.SingleFloatParamFilter", SingleFloatRows<ExposureFilter>::rows));
    out.push_back(declareClass<SharpenFilter>("cc.Filter", kSharpenRows));
    out.push_back(declareClass<HBlurFilter>("cc.BlurBaseFilter", BlurRows<HBlurFilter>::rows));
    out.push_back(declareClass<BrightnessFilter>("cc.SingleFloatParamFilter", SingleFloatRows<BrightnessFilter>::rows));
    out.push_back(declareClass<SaturationFilter>("cc.SingleFloatParamFilter", SingleFloatRows<SaturationFilter>::rows));
    out.push_back(declareClass<HueFilter>("cc.SingleFloatParamFilter", SingleFloatRows<HueFilter>::rows));
    out.push_back(declareClass<ContrastFilter>("cc.SingleFloatParamFilter", SingleFloatRows<ContrastFilter>::rows));
    out.push_back(declareClass<HazeFilter>("cc.Filter", kHazeRows));
    out.push_back(declareClass<FilteredSpriteWithOne>("cc.FilteredSprite", kWithOneRows));
    out.push_back(declareClass<GrayFilter>("cc.Filter", kGrayRows));
    out.push_back(declareClass<GaussianVBlurFilter>("cc.BlurBaseFilter", GaussianRows<GaussianVBlurFilter>::rows));
    out.push_back(declareClass<CustomFilter>("cc.Filter", kCustomRows));
    out.push_back(declareClass<SepiaFilter>("cc.Filter", kSepiaRows));
    out.push_back(declareClass<VBlurFilter>("cc.BlurBaseFilter", BlurRows<VBlurFilter>::rows));
    out.push_back(declareClass<GammaFilter>("cc.SingleFloatParamFilter", SingleFloatRows<GammaFilter>::rows));
}

} // namespace

// The probe looks at cc.FilteredSprite alone. It is first in the order and is registered in the
// same call as the other classes, so it stands for the whole set.
int registerFilterBindings(lua_State* L)
{
    // A second launch on the same Lua state finds the classes in place.
    if (isClassRegistered(L, "cc.FilteredSprite"))
        return 1;
    std::vector<ClassDecl> decls;
    declareFilterClasses(decls);
    // The order is passed beside the declarations, so a change to the class list means editing
    // both functions.
    registerModule(L, "cc", decls, filterClassOrder());
    return 1;
}

} // namespace cc
