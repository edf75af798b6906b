// The module `ccs`: timeline frames. The base class carries the functions
// every keyframe answers; each kind adds the accessors of its own value.

#include "lua/bindings/studio/LuaStudioTypes.h"

#include "lua/bindings/cc/LuaCoreBindings.h"

#include "2d/Node.h"

#include <cstdint>

namespace cc {
namespace studio_lua {

using namespace lua;
using namespace ccs::timeline;

namespace {

// ---- ccs.Frame ----

// nil unbinds the node or the owner.
void frameSetNode(Frame* self, Opt<Node*> node) { self->setNode(node); }
// Opt is what admits nil; with a plain Timeline pointer a script would have no declared way to
// detach a frame from its owner.
void frameSetTimeline(Frame* self, Opt<Timeline*> timeline) { self->setTimeline(timeline); }

// These rows serve the frame kinds below through their declared base, so a kind's own table need
// not repeat frame index, tween or node access. A change here reaches each of those kinds.
const MethodRow kFrameRows[] = {
    row<SINGLE>("clone", M<&Frame::clone>{}),
    row<SINGLE>("setNode", F<frameSetNode>{}),
    row<SINGLE>("setTimeline", F<frameSetTimeline>{}),
    row<SINGLE>("isEnterWhenPassed", M<&Frame::isEnterWhenPassed>{}),
    row<SINGLE>("getFrameIndex", M<&Frame::getFrameIndex>{}),
    row<SINGLE>("apply", M<&Frame::apply>{}),
    row<SINGLE>("isTween", M<&Frame::isTween>{}),
    row<SINGLE>("setFrameIndex", M<&Frame::setFrameIndex>{}),
    row<SINGLE>("setTween", M<&Frame::setTween>{}),
    row<SINGLE>("getTimeline", M<&Frame::getTimeline>{}),
    row<SINGLE>("getNode", M<&Frame::getNode>{}),
};

// ---- the kinds ----

const MethodRow kVisibleFrameRows[] = {
    constructorRow<VisibleFrame>("ccs.VisibleFrame:VisibleFrame", "lua_cc_studio_VisibleFrame_constructor"),
    row<SINGLE>("isVisible", M<&VisibleFrame::isVisible>{}),
    row<SINGLE>("setVisible", M<&VisibleFrame::setVisible>{}),
    row<SINGLE>("create", S<&VisibleFrame::create>{}),
};

// The kind's own override: the node is also the sprite it retextures.
void textureFrameSetNode(TextureFrame* self, Opt<Node*> node) { self->setNode(node); }

// setNode is listed again although the base has it: the wrapper takes a TextureFrame, so the call
// is resolved from that class. Dropping the row would send scripts to the base wrapper, which
// knows the object just as a Frame.
const MethodRow kTextureFrameRows[] = {
    constructorRow<TextureFrame>("ccs.TextureFrame:TextureFrame", "lua_cc_studio_TextureFrame_constructor"),
    row<SINGLE>("getTextureName", M<&TextureFrame::getTextureName>{}),
    row<SINGLE>("setNode", F<textureFrameSetNode>{}),
    row<SINGLE>("setTextureName", M<&TextureFrame::setTextureName>{}),
    row<SINGLE>("create", S<&TextureFrame::create>{}),
};

// The two strings of a constructorRow spell out the class name by hand, and nothing ties them to
// the template argument. When a table is copied for a new kind, the strings, the template argument
// and the member pointers must be changed together.
const MethodRow kRotationFrameRows[] = {
    constructorRow<RotationFrame>("ccs.RotationFrame:RotationFrame", "lua_cc_studio_RotationFrame_constructor"),
    row<SINGLE>("setRotation", M<&RotationFrame::setRotation>{}),
    row<SINGLE>("getRotation", M<&RotationFrame::getRotation>{}),
    row<SINGLE>("create", S<&RotationFrame::create>{}),
};

// The two skew angles are separate values with their own accessors; there is no row that sets both
// in one call.
const MethodRow kSkewFrameRows[] = {
    constructorRow<SkewFrame>("ccs.SkewFrame:SkewFrame", "lua_cc_studio_SkewFrame_constructor"),
    row<SINGLE>("getSkewY", M<&SkewFrame::getSkewY>{}),
    row<SINGLE>("setSkewX", M<&SkewFrame::setSkewX>{}),
    row<SINGLE>("setSkewY", M<&SkewFrame::setSkewY>{}),
    row<SINGLE>("getSkewX", M<&SkewFrame::getSkewX>{}),
    row<SINGLE>("create", S<&SkewFrame::create>{}),
};

// Adds no accessors, because the class is declared with ccs.SkewFrame as its base: a script sets
// the values of such a frame with setSkewX and setSkewY from the table above. Declaring it under
// ccs.Frame instead would take these away.
const MethodRow kRotationSkewFrameRows[] = {
    constructorRow<RotationSkewFrame>("ccs.RotationSkewFrame:RotationSkewFrame",
                                      "lua_cc_studio_RotationSkewFrame_constructor"),
    row<SINGLE>("create", S<&RotationSkewFrame::create>{}),
};

// The position can be handled as one point or by axis. setX and setY suit a script that changes
// one coordinate, as it need not read the point and write it back.
const MethodRow kPositionFrameRows[] = {
    constructorRow<PositionFrame>("ccs.PositionFrame:PositionFrame", "lua_cc_studio_PositionFrame_constructor"),
    row<SINGLE>("getX", M<&PositionFrame::getX>{}),
    row<SINGLE>("getY", M<&PositionFrame::getY>{}),
    row<SINGLE>("setPosition", M<&PositionFrame::setPosition>{}),
    row<SINGLE>("setX", M<&PositionFrame::setX>{}),
    row<SINGLE>("setY", M<&PositionFrame::setY>{}),
    row<SINGLE>("getPosition", M<&PositionFrame::getPosition>{}),
    row<SINGLE>("create", S<&PositionFrame::create>{}),
};

// setScale takes one number for both axes, so setScale(2) reads back as 2 from getScaleX and from
// getScaleY. There is no matching getScale, since the axes may differ.
const MethodRow kScaleFrameRows[] = {
    constructorRow<ScaleFrame>("ccs.ScaleFrame:ScaleFrame", "lua_cc_studio_ScaleFrame_constructor"),
    row<SINGLE>("setScaleY", M<&ScaleFrame::setScaleY>{}),
    row<SINGLE>("setScaleX", M<&ScaleFrame::setScaleX>{}),
    row<SINGLE>("getScaleY", M<&ScaleFrame::getScaleY>{}),
    row<SINGLE>("getScaleX", M<&ScaleFrame::getScaleX>{}),
    row<SINGLE>("setScale", M<&ScaleFrame::setScale>{}),
    row<SINGLE>("create", S<&ScaleFrame::create>{}),
};

// The anchor point is read and written as a whole; to change one axis, a script reads the point,
// alters it and sets it again.
const MethodRow kAnchorPointFrameRows[] = {
    constructorRow<AnchorPointFrame>("ccs.AnchorPointFrame:AnchorPointFrame",
                                     "lua_cc_studio_AnchorPointFrame_constructor"),
    row<SINGLE>("setAnchorPoint", M<&AnchorPointFrame::setAnchorPoint>{}),
    row<SINGLE>("getAnchorPoint", M<&AnchorPointFrame::getAnchorPoint>{}),
    row<SINGLE>("create", S<&AnchorPointFrame::create>{}),
};

// The action type and the start frame index are set by separate calls, so a script that changes
// one leaves the other to its own setter.
const MethodRow kInnerActionFrameRows[] = {
    constructorRow<InnerActionFrame>("ccs.InnerActionFrame:InnerActionFrame",
                                     "lua_cc_studio_InnerActionFrame_constructor"),
    row<SINGLE>("getInnerActionType", M<&InnerActionFrame::getInnerActionType>{}),
    row<SINGLE>("setStartFrameIndex", M<&InnerActionFrame::setStartFrameIndex>{}),
    row<SINGLE>("setInnerActionType", M<&InnerActionFrame::setInnerActionType>{}),
    row<SINGLE>("getStartFrameIndex", M<&InnerActionFrame::getStartFrameIndex>{}),
    row<SINGLE>("create", S<&InnerActionFrame::create>{}),
};

// Read as an unsigned 16-bit integer; the alpha keeps its low eight bits.
void colorFrameSetAlpha(ColorFrame* self, uint16_t alpha) { self->setAlpha(uint8_t(alpha & 0xFF)); }

// setAlpha is the one accessor here with a wrapper, which masks its argument: 255 passes
// unchanged, 256 becomes 0 and 300 becomes 44. Values above 255 thus wrap round instead of
// stopping at full opacity. Colour and alpha have separate setters, so setting an opaque colour is
// no substitute for setAlpha.
const MethodRow kColorFrameRows[] = {
    constructorRow<ColorFrame>("ccs.ColorFrame:ColorFrame", "lua_cc_studio_ColorFrame_constructor"),
    row<SINGLE>("getAlpha", M<&ColorFrame::getAlpha>{}),
    row<SINGLE>("getColor", M<&ColorFrame::getColor>{}),
    row<SINGLE>("setAlpha", F<colorFrameSetAlpha>{}),
    row<SINGLE>("setColor", M<&ColorFrame::setColor>{}),
    row<SINGLE>("create", S<&ColorFrame::create>{}),
};

// `new` leaves out the init step, so such a frame is not entered when a
// step passes over it; `create` and `init` make it so.
const MethodRow kEventFrameRows[] = {
    constructorRow<EventFrame>("ccs.EventFrame:EventFrame", "lua_cc_studio_EventFrame_constructor"),
    row<SINGLE>("setEvent", M<&EventFrame::setEvent>{}),
    row<SINGLE>("init", M<&EventFrame::init>{}),
    row<SINGLE>("getEvent", M<&EventFrame::getEvent>{}),
    row<SINGLE>("create", S<&EventFrame::create>{}),
};

// The value is the drawing order given to the node, not the place of the frame in its timeline;
// that is the frame index from the base rows.
const MethodRow kZOrderFrameRows[] = {
    constructorRow<ZOrderFrame>("ccs.ZOrderFrame:ZOrderFrame", "lua_cc_studio_ZOrderFrame_constructor"),
    row<SINGLE>("getZOrder", M<&ZOrderFrame::getZOrder>{}),
    row<SINGLE>("setZOrder", M<&ZOrderFrame::setZOrder>{}),
    row<SINGLE>("create", S<&ZOrderFrame::create>{}),
};

} // namespace

// Gathers the frame tables for registration. They are private to this namespace block and
// referenced just here, so a new kind stays unknown to Lua until it gets an entry.
std::vector<ClassDecl> frameClasses()
{
    // Bases stand ahead of the classes that name them: Frame comes first, and SkewFrame comes
    // before RotationSkewFrame. Keep that order when adding a kind. RotationSkewFrame is the one
    // kind that does not name ccs.Frame directly; it gets the common rows by way of ccs.SkewFrame.
    return {
        declareClass<Frame>("cc.Ref", kFrameRows),
        declareClass<ScaleFrame>("ccs.Frame", kScaleFrameRows),
        declareClass<InnerActionFrame>("ccs.Frame", kInnerActionFrameRows),
        declareClass<ColorFrame>("ccs.Frame", kColorFrameRows),
        declareClass<SkewFrame>("ccs.Frame", kSkewFrameRows),
        declareClass<RotationSkewFrame>("ccs.SkewFrame", kRotationSkewFrameRows),
        declareClass<VisibleFrame>("ccs.Frame", kVisibleFrameRows),
        declareClass<PositionFrame>("ccs.Frame", kPositionFrameRows),
        declareClass<RotationFrame>("ccs.Frame", kRotationFrameRows),
        declareClass<EventFrame>("ccs.Frame", kEventFrameRows),
        declareClass<ZOrderFrame>("ccs.Frame", kZOrderFrameRows),
        declareClass<AnchorPointFrame>("ccs.Frame", kAnchorPointFrameRows),
        declareClass<TextureFrame>("ccs.Frame", kTextureFrameRows),
    };
}

} // namespace studio_lua
} // namespace cc
