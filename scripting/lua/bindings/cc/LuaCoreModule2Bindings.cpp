// The second part of the core module: layers and sprites, and the bare
// class tables of the classes that the hand-written functions extend.

#include "lua/bindings/cc/LuaCoreModule2Bindings.h"

#include "lua/bindings/cc/LuaCoreClassRows.h"

#include "2d/Layer.h"
#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "2d/SpriteFrame.h"
#include "renderer/GLProgram.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"

#include <typeinfo>

namespace cc {

using namespace lua;

namespace {

// ---- cc.Layer ----

const MethodRow kLayerRows[] = {
    row<SINGLE>("create", S<static_cast<Layer* (*)()>(&Layer::create)>{}),
};

// ---- cc.LayerColor ----

constexpr LayerColor* (*layerColorCreate0)() = &LayerColor::create;
// The digit in each pointer's name is the number of values that form takes. LayerColor::create is
// an overload set, so the declared pointer type is what picks one function from it, and constexpr
// is what lets the pointer serve as a template argument of S in the row below.
constexpr LayerColor* (*layerColorCreate1)(const Color4B&) = &LayerColor::create;
// A function pointer carries no default arguments, so every count that Lua may pass needs its own
// pointer. A colour with two floats fits this form and a colour alone fits the previous one; a
// colour with a single float fits neither.
constexpr LayerColor* (*layerColorCreate3)(const Color4B&, float, float) = &LayerColor::create;
// The one Lua name create stands for three C++ functions here. A further form needs both a typed
// pointer above and an entry in that row.
const MethodRow kLayerColorRows[] = {
    row<SINGLE>("changeWidthAndHeight", M<&LayerColor::changeWidthAndHeight>{}),
    row<SINGLE>("changeHeight", M<&LayerColor::changeHeight>{}),
    row<SINGLE>("changeWidth", M<&LayerColor::changeWidth>{}),
    row<OVERLOADED_BARE, 1>("create", S<layerColorCreate0>{}, S<layerColorCreate3>{}, S<layerColorCreate1>{}),
};

// ---- cc.LayerGradient ----

constexpr LayerGradient* (*layerGradientCreate0)() = &LayerGradient::create;
// The return type is part of the match: a creator returning LayerColor* would not compile here, so
// these pointers can only name functions that yield a LayerGradient.
constexpr LayerGradient* (*layerGradientCreate2)(const Color4B&, const Color4B&) = &LayerGradient::create;
constexpr LayerGradient* (*layerGradientCreate3)(const Color4B&, const Color4B&, const Vec2&) = &LayerGradient::create;
// The create row takes no values, two colours, or two colours and a vector. The one-colour form of
// LayerColor is not among them.
const MethodRow kLayerGradientRows[] = {
    row<SINGLE>("getStartColor", M<&LayerGradient::getStartColor>{}),
    row<SINGLE>("isCompressedInterpolation", M<&LayerGradient::isCompressedInterpolation>{}),
    row<SINGLE>("getStartOpacity", M<&LayerGradient::getStartOpacity>{}),
    row<SINGLE>("setVector", M<&LayerGradient::setVector>{}),
    row<SINGLE>("setStartOpacity", M<&LayerGradient::setStartOpacity>{}),
    row<SINGLE>("setCompressedInterpolation", M<&LayerGradient::setCompressedInterpolation>{}),
    row<SINGLE>("setEndOpacity", M<&LayerGradient::setEndOpacity>{}),
    row<SINGLE>("getVector", M<&LayerGradient::getVector>{}),
    row<SINGLE>("setEndColor", M<&LayerGradient::setEndColor>{}),
    row<SINGLE>("getEndColor", M<&LayerGradient::getEndColor>{}),
    row<SINGLE>("getEndOpacity", M<&LayerGradient::getEndOpacity>{}),
    row<SINGLE>("setStartColor", M<&LayerGradient::setStartColor>{}),
    row<OVERLOADED_BARE, 3>("create", S<layerGradientCreate0>{}, S<layerGradientCreate2>{}, S<layerGradientCreate3>{}),
};

// ---- cc.LayerMultiplex ----

// A nil layer is refused by the object reader; indexes are checked by the
// layer itself.
const MethodRow kLayerMultiplexRows[] = {
    row<SINGLE>("switchToAndReleaseMe", M<&LayerMultiplex::switchToAndReleaseMe>{}),
    row<SINGLE>("addLayer", M<&LayerMultiplex::addLayer>{}),
    row<SINGLE>("switchTo", M<&LayerMultiplex::switchTo>{}),
};

// ---- cc.Sprite ----

// nil converts to "no object" (Opt); the sprite handles a missing frame,
// texture or batch itself.
void spriteSetFrameObject(Sprite* self, Opt<SpriteFrame*> frame) { self->setSpriteFrame(frame); }
// Shares the Lua name setSpriteFrame with the function above. The parameter type decides which C++
// overload runs: the string here, the object pointer there.
void spriteSetFrameName(Sprite* self, const std::string& name) { self->setSpriteFrame(name); }
void spriteSetTextureObject(Sprite* self, Opt<Texture2D*> t) { self->setTexture(t); }
// The string counterpart of spriteSetTextureObject under the Lua name setTexture. A null texture
// can only come in through the object form, as this one always has a string.
void spriteSetTextureFile(Sprite* self, const std::string& file) { self->setTexture(file); }
Texture2D* spriteGetTexture(Sprite* self) { return self->getTexture(); }
bool spriteIsFrameDisplayed(Sprite* self, Opt<SpriteFrame*> frame) { return self->isFrameDisplayed(frame); }
void spriteSetBatchNode(Sprite* self, Opt<SpriteBatchNode*> batch) { self->setBatchNode(batch); }
void spriteSetTextureAtlas(Sprite* self, Opt<TextureAtlas*> atlas) { self->setTextureAtlas(atlas); }
void spriteRemoveAllChildrenWithCleanup(Sprite* self, bool cleanup) { self->removeAllChildrenWithCleanup(cleanup); }
void spriteUpdateTransform(Sprite* self) { self->updateTransform(); }
// Member overloads are told apart by the pointer-to-member type, in the same way as the static
// creators. These two take one value or three, so a rectangle with only a bool matches neither.
constexpr void (Sprite::*spriteSetTextureRect1)(const Rect&) = &Sprite::setTextureRect;
constexpr void (Sprite::*spriteSetTextureRect3)(const Rect&, bool, const Size&) = &Sprite::setTextureRect;

// Typed pointers for the forms of Sprite::create: no value, a string, or a string with a
// rectangle.
constexpr Sprite* (*spriteCreate0)() = &Sprite::create;
constexpr Sprite* (*spriteCreate1)(const std::string&) = &Sprite::create;
constexpr Sprite* (*spriteCreate2)(const std::string&, const Rect&) = &Sprite::create;
// Unlike the setters above, which pass a null object on to the sprite, the creators from here on
// test it first: nil gives a null sprite and the C++ creator is not called. The two-value form
// fixes the last argument to false, so (texture, rect) gives the same call as (texture, rect,
// false).
Sprite* spriteCreateWithTextureRect(Opt<Texture2D*> t, const Rect& rect) { return t ? Sprite::createWithTexture(t, rect, false) : nullptr; }
Sprite* spriteCreateWithTextureRectRotated(Opt<Texture2D*> t, const Rect& rect, bool rotated)
{
    return t ? Sprite::createWithTexture(t, rect, rotated) : nullptr;
}
Sprite* spriteCreateWithTexture(Opt<Texture2D*> t) { return t ? Sprite::createWithTexture(t) : nullptr; }
// Null is answered here as well, before Sprite sees the frame. It has a Lua name of its own, so it
// does not compete with the texture forms.
Sprite* spriteCreateWithFrame(Opt<SpriteFrame*> frame) { return frame ? Sprite::createWithSpriteFrame(frame) : nullptr; }

} // namespace

namespace {

// M wraps a member function, F a free function whose first parameter is the sprite, and S a
// function called without an object. A method goes through F where its argument may be nil, as in
// setBatchNode, or where one Lua name covers an object and a string form, as in setTexture. A
// wrapper must keep the sprite as its first parameter to be used with F.
const MethodRow kSpriteRows[] = {
    row<OVERLOADED, 1>("setSpriteFrame", F<spriteSetFrameObject>{}, F<spriteSetFrameName>{}),
    row<OVERLOADED, 1>("setTexture", F<spriteSetTextureObject>{}, F<spriteSetTextureFile>{}),
    row<SINGLE>("getTexture", F<spriteGetTexture>{}),
    row<SINGLE>("setFlippedY", M<&Sprite::setFlippedY>{}),
    row<SINGLE>("setFlippedX", M<&Sprite::setFlippedX>{}),
    row<SINGLE>("getBatchNode", M<&Sprite::getBatchNode>{}),
    row<SINGLE>("getOffsetPosition", M<&Sprite::getOffsetPosition>{}),
    row<SINGLE>("removeAllChildrenWithCleanup", F<spriteRemoveAllChildrenWithCleanup>{}),
    row<SINGLE>("updateTransform", F<spriteUpdateTransform>{}),
    row<OVERLOADED, 1>("setTextureRect", M<spriteSetTextureRect3>{}, M<spriteSetTextureRect1>{}),
    row<SINGLE>("isFrameDisplayed", F<spriteIsFrameDisplayed>{}),
    row<SINGLE>("getAtlasIndex", M<&Sprite::getAtlasIndex>{}),
    row<SINGLE>("setBatchNode", F<spriteSetBatchNode>{}),
    row<SINGLE>("setDisplayFrameWithAnimationName", M<&Sprite::setDisplayFrameWithAnimationName>{}),
    row<SINGLE>("setTextureAtlas", F<spriteSetTextureAtlas>{}),
    row<SINGLE>("getSpriteFrame", M<&Sprite::getSpriteFrame>{}),
    row<SINGLE>("isDirty", M<&Sprite::isDirty>{}),
    row<SINGLE>("setAtlasIndex", M<&Sprite::setAtlasIndex>{}),
    row<SINGLE>("setDirty", M<&Sprite::setDirty>{}),
    row<SINGLE>("isTextureRectRotated", M<&Sprite::isTextureRectRotated>{}),
    row<SINGLE>("getTextureRect", M<&Sprite::getTextureRect>{}),
    row<SINGLE>("getTextureAtlas", M<&Sprite::getTextureAtlas>{}),
    row<SINGLE>("isFlippedX", M<&Sprite::isFlippedX>{}),
    row<SINGLE>("isFlippedY", M<&Sprite::isFlippedY>{}),
    row<SINGLE>("setVertexRect", M<&Sprite::setVertexRect>{}),
    row<OVERLOADED_BARE, 2>("create", S<spriteCreate0>{}, S<spriteCreate1>{}, S<spriteCreate2>{}),
    row<OVERLOADED_BARE, 1>("createWithTexture", S<spriteCreateWithTextureRect>{}, S<spriteCreateWithTextureRectRotated>{},
                            S<spriteCreateWithTexture>{}),
    row<SINGLE>("createWithSpriteFrameName", S<&Sprite::createWithSpriteFrameName>{}),
    row<SINGLE>("createWithSpriteFrame", S<spriteCreateWithFrame>{}),
};

} // namespace

namespace lua {

// Appends the layer classes to the caller's list and leaves earlier entries in place. Each class
// names its parent by Lua type name, and a parent declared here comes before its children:
// cc.Layer, then cc.LayerColor, then cc.LayerGradient. The parent is a plain string, so a misspelt
// one still compiles.
void declareLayerClasses(std::vector<ClassDecl>& out)
{
    out.push_back(declareClass<Layer>("cc.Node", kLayerRows).withHandRows(kLayerHandRows));
    out.push_back(declareClass<LayerColor>("cc.Layer", kLayerColorRows).withHandRows(kLayerColorHandRows));
    // The parent is cc.LayerColor, not cc.Layer, which is why the gradient's rows hold no
    // changeWidth or changeHeight of their own.
    out.push_back(declareClass<LayerGradient>("cc.LayerColor", kLayerGradientRows));
    out.push_back(declareClass<LayerMultiplex>("cc.Layer", kLayerMultiplexRows).withHandRows(kLayerMultiplexHandRows));
}

// Appends to the same kind of list as declareLayerClasses. Sprite's parent is cc.Node, so it does
// not depend on the layer entries.
void declareSpriteClasses(std::vector<ClassDecl>& out)
{
    out.push_back(declareClass<Sprite>("cc.Node", kSpriteRows).withHandRows(kSpriteHandRows));
    // The shader program's rows are all written by hand.
}

} // namespace lua

} // namespace cc
