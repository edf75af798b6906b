// The module `ccs`: timelines, the action timeline and its data.

#include "lua/bindings/studio/LuaStudioTypes.h"

#include "lua/bindings/cc/LuaCoreBindings.h"

#include "lua/LuaBinderKindsExtra.h"

#include "2d/Node.h"

namespace cc {
namespace studio_lua {

using namespace lua;
using namespace ccs::timeline;

namespace {

// ---- ccs.Timeline ----

// A keyframe to add or insert must be a live frame (nil is refused); nil
// elsewhere unbinds the node or the owner, or removes nothing.
void timelineSetNode(Timeline* self, Opt<Node*> node) { self->setNode(node); }
// Opt lets nil through as a null frame. addFrame and insertFrame are bound straight to the members
// instead, which is what makes them refuse nil.
void timelineRemoveFrame(Timeline* self, Opt<Frame*> frame) { self->removeFrame(frame); }
void timelineSetActionTimeline(Timeline* self, Opt<ActionTimeline*> action) { self->setActionTimeline(action); }

// M rows bind a member directly, F rows a free function whose first parameter is the object, and S
// rows a function called without an object, such as create. A member that needs looser arguments
// gets an F wrapper here.
const MethodRow kTimelineRows[] = {
    constructorRow<Timeline>("ccs.Timeline:Timeline", "lua_cc_studio_Timeline_constructor"),
    row<SINGLE>("clone", M<&Timeline::clone>{}),
    row<SINGLE>("gotoFrame", M<&Timeline::gotoFrame>{}),
    row<SINGLE>("setNode", F<timelineSetNode>{}),
    row<SINGLE>("getActionTimeline", M<&Timeline::getActionTimeline>{}),
    row<SINGLE>("insertFrame", M<&Timeline::insertFrame>{}),
    row<SINGLE>("setActionTag", M<&Timeline::setActionTag>{}),
    row<SINGLE>("addFrame", M<&Timeline::addFrame>{}),
    row<SINGLE>("getFrames", M<&Timeline::getFrames>{}),
    row<SINGLE>("getActionTag", M<&Timeline::getActionTag>{}),
    row<SINGLE>("getNode", M<&Timeline::getNode>{}),
    row<SINGLE>("removeFrame", F<timelineRemoveFrame>{}),
    row<SINGLE>("setActionTimeline", F<timelineSetActionTimeline>{}),
    row<SINGLE>("stepToFrame", M<&Timeline::stepToFrame>{}),
    row<SINGLE>("create", S<&Timeline::create>{}),
};

// ---- ccs.ActionTimelineData ----

const MethodRow kActionTimelineDataRows[] = {
    row<SINGLE>("setActionTag", M<&ActionTimelineData::setActionTag>{}),
    row<SINGLE>("getActionTag", M<&ActionTimelineData::getActionTag>{}),
    row<SINGLE>("create", S<&ActionTimelineData::create>{}),
};

// ---- ccs.ActionTimeline ----

void actionRemoveTimeline(ActionTimeline* self, Opt<Timeline*> timeline) { self->removeTimeline(timeline); }

// The four forms, chosen by the count.
void actionPlayFrom(ActionTimeline* self, int start) { self->gotoFrameAndPlay(start); }
// Each form has its own named function because gotoFrameAndPlay is overloaded, and its bare name
// would not tell the row which overload is meant.
void actionPlayFromLooping(ActionTimeline* self, int start, bool loop) { self->gotoFrameAndPlay(start, loop); }
// With three arguments the second is the end frame: gotoFrameAndPlay(10, 40, true) arrives as
// start 10, end 40, loop true.
void actionPlayBetween(ActionTimeline* self, int start, int end, bool loop)
{
    self->gotoFrameAndPlay(start, end, loop);
}
// With four arguments the third is the current frame and the loop flag moves to fourth place: (10,
// 40, 20, true) arrives as start 10, end 40, current 20. A new form needs a count of its own, as
// the count is what tells the forms apart.
void actionPlayBetweenFrom(ActionTimeline* self, int start, int end, int current, bool loop)
{
    self->gotoFrameAndPlay(start, end, current, loop);
}

// The listener setters do not read their argument: the callback is cleared.
// (The frame-event setter is replaced by a hand-written one that hands
// event frames to a Lua handler.)
void actionClearFrameEventListener(ActionTimeline* self, AnyValue) { self->setFrameEventCallFunc(nullptr); }
// This one stays in effect after the hand-written functions are added, since their rows for
// ActionTimeline hold only the frame-event setter.
void actionClearLastFrameListener(ActionTimeline* self, AnyValue) { self->setLastFrameCallFunc(nullptr); }

// The setFrameEventCallFunc row lasts only until registerStudioManualBindings runs:
// manualDropBound sets that name to nil in the class's metatable and the hand-written row takes
// its place. The other names here are left as bound, so clearFrameEventCallFunc also serves to
// drop a callback set by the hand-written setter.
const MethodRow kActionTimelineRows[] = {
    constructorRow<ActionTimeline>("ccs.ActionTimeline:ActionTimeline", "lua_cc_studio_ActionTimeline_constructor"),
    row<SINGLE>("setFrameEventCallFunc", F<actionClearFrameEventListener>{}),
    row<SINGLE>("addTimeline", M<&ActionTimeline::addTimeline>{}),
    row<SINGLE>("getCurrentFrame", M<&ActionTimeline::getCurrentFrame>{}),
    row<SINGLE>("getStartFrame", M<&ActionTimeline::getStartFrame>{}),
    row<SINGLE>("pause", M<&ActionTimeline::pause>{}),
    row<SINGLE>("init", M<&ActionTimeline::init>{}),
    row<SINGLE>("removeTimeline", F<actionRemoveTimeline>{}),
    row<SINGLE>("setLastFrameCallFunc", F<actionClearLastFrameListener>{}),
    row<SINGLE>("getTimelines", M<&ActionTimeline::getTimelines>{}),
    row<SINGLE>("resume", M<&ActionTimeline::resume>{}),
    row<SINGLE>("getTimeSpeed", M<&ActionTimeline::getTimeSpeed>{}),
    row<SINGLE>("getDuration", M<&ActionTimeline::getDuration>{}),
    row<SINGLE>("gotoFrameAndPause", M<&ActionTimeline::gotoFrameAndPause>{}),
    row<SINGLE>("isPlaying", M<&ActionTimeline::isPlaying>{}),
    row<OVERLOADED, 4>("gotoFrameAndPlay", F<actionPlayFrom>{}, F<actionPlayFromLooping>{}, F<actionPlayBetween>{},
                       F<actionPlayBetweenFrom>{}),
    row<SINGLE>("clearFrameEventCallFunc", M<&ActionTimeline::clearFrameEventCallFunc>{}),
    row<SINGLE>("getEndFrame", M<&ActionTimeline::getEndFrame>{}),
    row<SINGLE>("setTimeSpeed", M<&ActionTimeline::setTimeSpeed>{}),
    row<SINGLE>("clearLastFrameCallFunc", M<&ActionTimeline::clearLastFrameCallFunc>{}),
    row<SINGLE>("setDuration", M<&ActionTimeline::setDuration>{}),
    row<SINGLE>("setCurrentFrame", M<&ActionTimeline::setCurrentFrame>{}),
    row<SINGLE>("create", S<&ActionTimeline::create>{}),
};

} // namespace

// The order of the three declarations has no effect, since registerStudioBindings sorts out the
// order by name. Their bases, cc.Action and cc.Ref, lie outside the module and so do not appear in
// its order list.
std::vector<ClassDecl> timelineClasses()
{
    // Only the C++ type and the base's name are given; the class's own Lua name comes from its
    // CORVID_LUA_TYPE line in LuaStudioTypes.h, so a new class needs a line there as well.
    return {
        declareClass<ActionTimeline>("cc.Action", kActionTimelineRows),
        declareClass<ActionTimelineData>("cc.Ref", kActionTimelineDataRows),
        declareClass<Timeline>("cc.Ref", kTimelineRows),
    };
}

} // namespace studio_lua
} // namespace cc
