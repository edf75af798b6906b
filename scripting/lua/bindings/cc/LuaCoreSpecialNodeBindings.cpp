// The special nodes of the core module: clipping nodes, the motion streak,
// the progress timer, images, render textures and the grid node.

#include "lua/bindings/cc/LuaCoreSpecialNodeRows.h"

#include "lua/bindings/cc/LuaCoreClassRows.h"

#include "2d/drawnodes/ClippingNode.h"
#include "2d/drawnodes/ClippingRectangleNode.h"
#include "2d/drawnodes/Grid.h"
#include "2d/drawnodes/MotionStreak.h"
#include "2d/drawnodes/NodeGrid.h"
#include "2d/drawnodes/ProgressTimer.h"
#include "2d/drawnodes/RenderTexture.h"
#include "2d/Sprite.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"

namespace cc {

using namespace lua;

namespace {

// ---- cc.ClippingNode ----

// A nil stencil clears it: the node then clips everything away (or nothing,
// inverted).
void clippingSetStencil(ClippingNode* self, Opt<Node*> stencil) { self->setStencil(stencil); }
// The Opt converts to a plain Node*, null for nil, so create(nil) makes a node whose stencil can
// be set later with setStencil.
ClippingNode* clippingCreateWithStencil(Opt<Node*> stencil) { return ClippingNode::create(stencil); }
// ClippingNode::create is overloaded, and the empty parameter list in the pointer type picks the
// form without a stencil.
constexpr ClippingNode* (*clippingCreate)() = &ClippingNode::create;

// create lists the stencil form before the empty one. create(node) and create(nil) carry one
// argument and run clippingCreateWithStencil, while create() runs clippingCreate. setStencil goes
// through F because a row bound straight to the member would refuse nil.
const MethodRow kClippingNodeRows[] = {
    row<SINGLE>("hasContent", M<&ClippingNode::hasContent>{}),
    row<SINGLE>("setInverted", M<&ClippingNode::setInverted>{}),
    row<SINGLE>("setStencil", F<clippingSetStencil>{}),
    row<SINGLE>("getAlphaThreshold", M<&ClippingNode::getAlphaThreshold>{}),
    row<SINGLE>("getStencil", M<&ClippingNode::getStencil>{}),
    row<SINGLE>("setAlphaThreshold", M<&ClippingNode::setAlphaThreshold>{}),
    row<SINGLE>("isInverted", M<&ClippingNode::isInverted>{}),
    row<OVERLOADED_BARE, 0>("create", S<clippingCreateWithStencil>{}, S<clippingCreate>{}),
};

// ---- cc.ClippingRectangleNode ----

constexpr ClippingRectangleNode* (*clippingRectCreate)() = &ClippingRectangleNode::create;
// The region form takes a const reference, so a script has to pass a whole rect; without one,
// clippingRectCreate is the form that matches.
constexpr ClippingRectangleNode* (*clippingRectCreateWithRegion)(const Rect&) = &ClippingRectangleNode::create;

// The two create forms differ in argument count, so their order decides nothing here. A node made
// without a region can be given one later through setClippingRegion.
const MethodRow kClippingRectangleNodeRows[] = {
    row<SINGLE>("isClippingEnabled", M<&ClippingRectangleNode::isClippingEnabled>{}),
    row<SINGLE>("setClippingEnabled", M<&ClippingRectangleNode::setClippingEnabled>{}),
    row<SINGLE>("getClippingRegion", M<&ClippingRectangleNode::getClippingRegion>{}),
    row<SINGLE>("setClippingRegion", M<&ClippingRectangleNode::setClippingRegion>{}),
    row<OVERLOADED_BARE, 1>("create", S<clippingRectCreate>{}, S<clippingRectCreateWithRegion>{}),
};

// ---- cc.MotionStreak ----

// A nil texture draws the streak untextured.
void streakSetTexture(MotionStreak* self, Opt<Texture2D*> texture) { self->setTexture(texture); }
MotionStreak* streakCreateWithTexture(float fade, float minSeg, float stroke, const Color3B& color, Opt<Texture2D*> texture)
{
    // MotionStreak::create accepts a texture or a path in the last place. The cast turns the Opt
    // into a plain pointer, which names the texture form outright, also when the pointer is null.
    return MotionStreak::create(fade, minSeg, stroke, color, static_cast<Texture2D*>(texture));
}
// Differs from streakCreateWithTexture in the last parameter alone, the path of the image to load.
MotionStreak* streakCreateWithFile(float fade, float minSeg, float stroke, const Color3B& color, const std::string& path)
{
    return MotionStreak::create(fade, minSeg, stroke, color, path);
}

// Both create forms take five arguments, so the count cannot separate them and the kind of the
// fifth does. The texture form is tried first and also accepts nil there; a string does not fit it
// and falls to streakCreateWithFile.
const MethodRow kMotionStreakRows[] = {
    row<SINGLE>("reset", M<&MotionStreak::reset>{}),
    row<SINGLE>("setTexture", F<streakSetTexture>{}),
    row<SINGLE>("getTexture", M<&MotionStreak::getTexture>{}),
    row<SINGLE>("tintWithColor", M<&MotionStreak::tintWithColor>{}),
    row<SINGLE>("setStartingPositionInitialized", M<&MotionStreak::setStartingPositionInitialized>{}),
    row<SINGLE>("isStartingPositionInitialized", M<&MotionStreak::isStartingPositionInitialized>{}),
    row<SINGLE>("isFastMode", M<&MotionStreak::isFastMode>{}),
    row<SINGLE>("setFastMode", M<&MotionStreak::setFastMode>{}),
    row<OVERLOADED_BARE, 5>("create", S<streakCreateWithTexture>{}, S<streakCreateWithFile>{}),
};

const MethodRow (&motionStreakHandRows())[1]
{
    // The row is made on the first call and kept, so each later call returns a reference to the
    // same array.
    static const MethodRow rows[1] = {motionStreakBlendRow()};
    return rows;
}

// ---- cc.ProgressTimer ----

// The sprite of setSprite and create must be a live sprite: the timer takes
// its size and quad, and a timer without one has nothing to show.
const MethodRow kProgressTimerRows[] = {
    row<SINGLE>("isReverseDirection", M<&ProgressTimer::isReverseDirection>{}),
    row<SINGLE>("setBarChangeRate", M<&ProgressTimer::setBarChangeRate>{}),
    row<SINGLE>("getPercentage", M<&ProgressTimer::getPercentage>{}),
    row<SINGLE>("setSprite", M<&ProgressTimer::setSprite>{}),
    row<SINGLE>("getType", M<&ProgressTimer::getType>{}),
    row<SINGLE>("getSprite", M<&ProgressTimer::getSprite>{}),
    row<SINGLE>("setMidpoint", M<&ProgressTimer::setMidpoint>{}),
    row<SINGLE>("getBarChangeRate", M<&ProgressTimer::getBarChangeRate>{}),
    // The older switch, through the count text alone. It usually stores the
    // flag and keeps the old vertices; here the timer rebuilds them, since a
    // reversed timer lays its vertices out differently.
    row<OVERLOADED, 1>("setReverseDirection", M<&ProgressTimer::setReverseProgress>{}),
    row<SINGLE>("getMidpoint", M<&ProgressTimer::getMidpoint>{}),
    row<SINGLE>("setPercentage", M<&ProgressTimer::setPercentage>{}),
    row<SINGLE>("setType", M<&ProgressTimer::setType>{}),
    row<SINGLE>("create", S<&ProgressTimer::create>{}),
};

// ---- cc.Image ----

bool imageSave1(Image* self, const std::string& file) { return self->saveToFile(file); }
// Used when the script states isToRGB. imageSave1 omits the argument, so the default declared by
// Image applies and is not repeated here.
bool imageSave2(Image* self, const std::string& file, bool isToRGB) { return self->saveToFile(file, isToRGB); }

// The constructor row gives an image that has read no file, so initWithImageFile has to succeed
// before the size and format getters describe anything. setPVRImagesHavePremultipliedAlpha is
// bound with S because it is static: it is called on the class and is not tied to one image.
const MethodRow kImageRows[] = {
    constructorRow<Image>("cc.Image:Image", "lua_cc_Image_constructor"),
    row<SINGLE>("hasPremultipliedAlpha", M<&Image::hasPremultipliedAlpha>{}),
    row<DEFAULTS>("saveToFile", F<imageSave1>{}, F<imageSave2>{}),
    row<SINGLE>("hasAlpha", M<&Image::hasAlpha>{}),
    row<SINGLE>("isCompressed", M<&Image::isCompressed>{}),
    row<SINGLE>("getHeight", M<&Image::getHeight>{}),
    row<SINGLE>("initWithImageFile", M<&Image::initWithImageFile>{}),
    row<SINGLE>("getWidth", M<&Image::getWidth>{}),
    row<SINGLE>("getBitPerPixel", M<&Image::getBitPerPixel>{}),
    row<SINGLE>("getFileType", M<&Image::getFileType>{}),
    row<SINGLE>("getNumberOfMipmaps", M<&Image::getNumberOfMipmaps>{}),
    row<SINGLE>("getRenderFormat", M<&Image::getRenderFormat>{}),
    row<SINGLE>("setPVRImagesHavePremultipliedAlpha", S<&Image::setPVRImagesHavePremultipliedAlpha>{}),
};

// ---- cc.RenderTexture ----

using PixelFormat = Texture2D::PixelFormat;

// The three create forms need a pointer each, because a function pointer cannot use default
// arguments. The digit in each name is its argument count.
constexpr RenderTexture* (*rtCreate4)(int, int, PixelFormat, GLuint) = &RenderTexture::create;
constexpr RenderTexture* (*rtCreate3)(int, int, PixelFormat) = &RenderTexture::create;
// Leaves the pixel format to RenderTexture; a script that cares about it has to pass at least
// three arguments.
constexpr RenderTexture* (*rtCreate2)(int, int) = &RenderTexture::create;

// A plain function with the receiver first, paired with rtInit3, which omits depthStencil and
// leaves that value to RenderTexture.
bool rtInit4(RenderTexture* self, int w, int h, PixelFormat format, GLuint depthStencil)
{
    return self->initWithWidthAndHeight(w, h, format, depthStencil);
}
bool rtInit3(RenderTexture* self, int w, int h, PixelFormat format) { return self->initWithWidthAndHeight(w, h, format); }

// Four floats, with no further clear values; the two longer forms add a float and then an int. The
// full pointer type is what picks one of the overloads.
constexpr void (RenderTexture::*rtBeginWithClear4)(float, float, float, float) = &RenderTexture::beginWithClear;
constexpr void (RenderTexture::*rtBeginWithClear5)(float, float, float, float, float) = &RenderTexture::beginWithClear;
constexpr void (RenderTexture::*rtBeginWithClear6)(float, float, float, float, float, int) = &RenderTexture::beginWithClear;

// A nil sprite clears it: the texture is then shown by nothing.
void rtSetSprite(RenderTexture* self, Opt<Sprite*> sprite) { self->setSprite(sprite); }

// The image is the caller's: one reference, not autoreleased.
Image* rtNewImage0(RenderTexture* self) { return self->newImage(); }
// Hands the script's flip choice on; rtNewImage0 leaves it to the default of newImage. The
// ownership rule is the same for both.
Image* rtNewImage1(RenderTexture* self, bool flipImage) { return self->newImage(flipImage); }

// Saves never take a completion callback from Lua; a number in the second
// place names the file type, a boolean (or nil) is isRGBA.
bool rtSaveName1(RenderTexture* self, const std::string& file) { return self->saveToFile(file, true, RenderTexture::SaveCallback()); }
// The boolean form of two arguments. rtSaveName1 fills in true, so saveToFile("a.png") and
// saveToFile("a.png", true) ask for the same thing.
bool rtSaveName2(RenderTexture* self, const std::string& file, bool isRGBA)
{
    return self->saveToFile(file, isRGBA, RenderTexture::SaveCallback());
}
// Accepts a third argument of whatever kind so that scripts which pass a callback still match a
// form. The value is dropped and an empty SaveCallback goes on, so such a function is never
// called.
bool rtSaveName3(RenderTexture* self, const std::string& file, bool isRGBA, AnyValue)
{
    return self->saveToFile(file, isRGBA, RenderTexture::SaveCallback());
}
// The file type comes from the number and is not left to the file name; isRGBA is filled in as
// true, as in rtSaveName1.
bool rtSaveType2(RenderTexture* self, const std::string& file, Image::Format format)
{
    return self->saveToFile(file, format, true, RenderTexture::SaveCallback());
}
bool rtSaveType3(RenderTexture* self, const std::string& file, Image::Format format, bool isRGBA)
{
    return self->saveToFile(file, format, isRGBA, RenderTexture::SaveCallback());
}
// The longest form, where the AnyValue again swallows a callback. The result is the same as that
// of rtSaveType3 with the first three arguments.
bool rtSaveType4(RenderTexture* self, const std::string& file, Image::Format format, bool isRGBA, AnyValue)
{
    return self->saveToFile(file, format, isRGBA, RenderTexture::SaveCallback());
}

// In saveToFile the file type form stands before the boolean form of the same count, so a number
// is tried as a type first. saveToFile("a", 1) runs rtSaveType2, saveToFile("a", false) runs
// rtSaveName2, and saveToFile("a", false, f) runs rtSaveName3, which ignores f. Swapping a pair
// could change how a number is read. end is a reserved word in Lua, so rt:end() does not parse;
// endToLua binds the same member under a name that scripts can write.
const MethodRow kRenderTextureRows[] = {
    constructorRow<RenderTexture>("cc.RenderTexture:RenderTexture", "lua_cc_RenderTexture_constructor"),
    row<SINGLE>("setVirtualViewport", M<&RenderTexture::setVirtualViewport>{}),
    row<SINGLE>("clearStencil", M<&RenderTexture::clearStencil>{}),
    row<SINGLE>("getClearDepth", M<&RenderTexture::getClearDepth>{}),
    row<SINGLE>("getClearStencil", M<&RenderTexture::getClearStencil>{}),
    row<SINGLE>("end", M<&RenderTexture::end>{}),
    row<SINGLE>("setClearStencil", M<&RenderTexture::setClearStencil>{}),
    row<SINGLE>("setSprite", F<rtSetSprite>{}),
    row<SINGLE>("getSprite", M<&RenderTexture::getSprite>{}),
    row<SINGLE>("isAutoDraw", M<&RenderTexture::isAutoDraw>{}),
    row<SINGLE>("setKeepMatrix", M<&RenderTexture::setKeepMatrix>{}),
    row<SINGLE>("setClearFlags", M<&RenderTexture::setClearFlags>{}),
    row<SINGLE>("begin", M<&RenderTexture::begin>{}),
    row<OVERLOADED, 1>("saveToFile", F<rtSaveName1>{}, F<rtSaveType2>{}, F<rtSaveName2>{}, F<rtSaveType3>{}, F<rtSaveName3>{},
                       F<rtSaveType4>{}),
    row<SINGLE>("setAutoDraw", M<&RenderTexture::setAutoDraw>{}),
    row<SINGLE>("setClearColor", M<&RenderTexture::setClearColor>{}),
    row<SINGLE>("endToLua", M<&RenderTexture::end>{}),
    row<OVERLOADED, 6>("beginWithClear", M<rtBeginWithClear4>{}, M<rtBeginWithClear5>{}, M<rtBeginWithClear6>{}),
    row<SINGLE>("clearDepth", M<&RenderTexture::clearDepth>{}),
    row<SINGLE>("getClearColor", M<&RenderTexture::getClearColor>{}),
    row<SINGLE>("clear", M<&RenderTexture::clear>{}),
    row<SINGLE>("getClearFlags", M<&RenderTexture::getClearFlags>{}),
    row<DEFAULTS>("newImage", F<rtNewImage0>{}, F<rtNewImage1>{}),
    row<SINGLE>("setClearDepth", M<&RenderTexture::setClearDepth>{}),
    row<OVERLOADED, 3>("initWithWidthAndHeight", F<rtInit4>{}, F<rtInit3>{}),
    row<OVERLOADED_BARE, 2>("create", S<rtCreate4>{}, S<rtCreate3>{}, S<rtCreate2>{}),
};

// ---- cc.NodeGrid ----

// A nil target or grid clears the member.
void nodeGridSetTarget(NodeGrid* self, Opt<Node*> target) { self->setTarget(target); }
// The Opt converts to a plain GridBase*, so nil arrives as a null pointer, which a row bound
// straight to setGrid would refuse.
void nodeGridSetGrid(NodeGrid* self, Opt<GridBase*> grid) { self->setGrid(grid); }
// The type without a trailing const picks the non-const getGrid, which returns a grid the script
// may change.
constexpr GridBase* (NodeGrid::*nodeGridGetGrid)() = &NodeGrid::getGrid;
constexpr NodeGrid* (*nodeGridCreate)() = &NodeGrid::create;

// The setters go through F to accept nil, and the getter needs the typed pointer above, so none of
// these rows names a NodeGrid member directly.
const MethodRow kNodeGridRows[] = {
    row<SINGLE>("setTarget", F<nodeGridSetTarget>{}),
    row<SINGLE>("getGrid", M<nodeGridGetGrid>{}),
    row<SINGLE>("setGrid", F<nodeGridSetGrid>{}),
    row<SINGLE>("create", S<nodeGridCreate>{}),
};

} // namespace

namespace lua {

// Appends seven classes after what the vector already holds. Six go below cc.Node and share its
// methods in Lua.
void declareSpecialNodeClasses(std::vector<ClassDecl>& out)
{
    out.push_back(declareClass<ClippingNode>("cc.Node", kClippingNodeRows));
    out.push_back(declareClass<ClippingRectangleNode>("cc.Node", kClippingRectangleNodeRows));
    // The blend setter joins here as a hand-written row, so it is not to be looked for in
    // kMotionStreakRows.
    out.push_back(declareClass<MotionStreak>("cc.Node", kMotionStreakRows).withHandRows(motionStreakHandRows()));
    out.push_back(declareClass<ProgressTimer>("cc.Node", kProgressTimerRows));
    // The one class here that is no node: an image is below cc.Ref, so it is reference counted but
    // cannot be added to a scene.
    out.push_back(declareClass<Image>("cc.Ref", kImageRows));
    out.push_back(declareClass<RenderTexture>("cc.Node", kRenderTextureRows));
    out.push_back(declareClass<NodeGrid>("cc.Node", kNodeGridRows));
}

} // namespace lua
} // namespace cc
