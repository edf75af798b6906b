// The module `ccs`: UI action lists: frames, action objects and their manager.

#include "lua/bindings/studio/LuaStudioTypes.h"

#include "lua/LuaBinderRecords.h"
#include "lua/bindings/cc/LuaCoreActionRows.h"

#include "studio/ActionNode.h"

#include <vector>

namespace cc {
namespace studio_lua {

using namespace lua;

namespace {

using ccs::ActionFadeFrame;
using ccs::ActionFrame;
using ccs::ActionManagerEx;
using ccs::ActionMoveFrame;
using ccs::ActionObject;
using ccs::ActionRotationFrame;
using ccs::ActionScaleFrame;
using ccs::ActionTintFrame;

// ---- keyframes ----

// The keyframe's action over a duration (the virtual of the receiver's class).
ActionInterval* actionListFrameAction(ActionFrame* self, float duration)
{
    // `getAction` has two overloads, so `&ActionFrame::getAction` alone would be ambiguous in a
    // row. Calling it here with one argument picks the duration-only form.
    return self->getAction(duration);
}

// The action from a source keyframe (nil: none) to this one.
ActionInterval* actionListFrameActionFrom(ActionFrame* self, float duration, Opt<ActionFrame*> source)
{
    // A nil source arrives as a null pointer and is handed on as it is, so the frame's own
    // `getAction` decides what a missing source means.
    return self->getAction(duration, source);
}

// Rotation frames have both forms of `getAction`, unlike the other keyframe subclasses, so they
// get their own pair of wrappers instead of `actionListOwnAction`.
ActionInterval* actionListRotationAction(ActionRotationFrame* self, float duration)
{
    return self->getAction(duration);
}

// The source is typed as the base `ActionFrame`, so the argument check does not demand a rotation
// frame. Null is passed through here too.
ActionInterval* actionListRotationActionFrom(ActionRotationFrame* self, float duration, Opt<ActionFrame*> source)
{
    return self->getAction(duration, source);
}

// The subclasses' own getAction takes the duration only.
template <class Frame>
ActionInterval* actionListOwnAction(Frame* self, float duration)
{
    // `Frame` is the static type of the receiver, so the call resolves against the subclass's own
    // declaration. Each use in a row table instantiates a separate function, which gives the row a
    // distinct function to bind.
    return self->getAction(duration);
}

// Both `getAction` wrappers share one Lua name: `frame:getAction(0.5)` reaches the duration form
// and `frame:getAction(0.5, previous)` the form with a source. The remaining methods have a single
// form and bind their member pointer directly; one that gains an overload in C++ needs a wrapper
// like these.
const MethodRow kActionFrameRows[] = {
    row<SINGLE>("new", New<ActionFrame>{}),
    row<OVERLOADED, 1>("getAction", F<actionListFrameAction>{}, F<actionListFrameActionFrom>{}),
    row<SINGLE>("getFrameType", M<&ActionFrame::getFrameType>{}),
    row<SINGLE>("setFrameTime", M<&ActionFrame::setFrameTime>{}),
    row<SINGLE>("setEasingType", M<&ActionFrame::setEasingType>{}),
    row<SINGLE>("getFrameTime", M<&ActionFrame::getFrameTime>{}),
    row<SINGLE>("getFrameIndex", M<&ActionFrame::getFrameIndex>{}),
    row<SINGLE>("setFrameType", M<&ActionFrame::setFrameType>{}),
    row<SINGLE>("setFrameIndex", M<&ActionFrame::setFrameIndex>{}),
    row<SINGLE>("setEasingParameter", M<&ActionFrame::setEasingParameter>{}),
    row<SINGLE>("getEasingType", M<&ActionFrame::getEasingType>{}),
};

// The index, time, type and easing methods are absent because they come from `ccs.ActionFrame`,
// the base named in `actionListClasses`. `getAction` is listed again with both forms, so the
// source argument stays available on rotation frames.
const MethodRow kActionRotationFrameRows[] = {
    row<SINGLE>("new", New<ActionRotationFrame>{}),
    row<SINGLE>("setRotation", M<&ActionRotationFrame::setRotation>{}),
    row<OVERLOADED, 1>("getAction", F<actionListRotationAction>{}, F<actionListRotationActionFrom>{}),
    row<SINGLE>("getRotation", M<&ActionRotationFrame::getRotation>{}),
};

// `getAction` has a single form here, so a script passes just the duration, as in
// `fade:getAction(0.5)`.
const MethodRow kActionFadeFrameRows[] = {
    row<SINGLE>("new", New<ActionFadeFrame>{}),
    row<SINGLE>("getOpacity", M<&ActionFadeFrame::getOpacity>{}),
    row<SINGLE>("getAction", F<actionListOwnAction<ActionFadeFrame>>{}),
    row<SINGLE>("setOpacity", M<&ActionFadeFrame::setOpacity>{}),
};

const MethodRow kActionTintFrameRows[] = {
    row<SINGLE>("new", New<ActionTintFrame>{}),
    row<SINGLE>("getColor", M<&ActionTintFrame::getColor>{}),
    row<SINGLE>("getAction", F<actionListOwnAction<ActionTintFrame>>{}),
    row<SINGLE>("setColor", M<&ActionTintFrame::setColor>{}),
};

// The position crosses as one value in both directions, whereas the scale frame below splits its
// axes.
const MethodRow kActionMoveFrameRows[] = {
    row<SINGLE>("new", New<ActionMoveFrame>{}),
    row<SINGLE>("setPosition", M<&ActionMoveFrame::setPosition>{}),
    row<SINGLE>("getAction", F<actionListOwnAction<ActionMoveFrame>>{}),
    row<SINGLE>("getPosition", M<&ActionMoveFrame::getPosition>{}),
};

// The axes are separate properties with no combined setter, so a uniform scale takes two calls:
// `setScaleX(2)` and `setScaleY(2)`.
const MethodRow kActionScaleFrameRows[] = {
    row<SINGLE>("new", New<ActionScaleFrame>{}),
    row<SINGLE>("setScaleY", M<&ActionScaleFrame::setScaleY>{}),
    row<SINGLE>("setScaleX", M<&ActionScaleFrame::setScaleX>{}),
    row<SINGLE>("getScaleY", M<&ActionScaleFrame::getScaleY>{}),
    row<SINGLE>("getScaleX", M<&ActionScaleFrame::getScaleX>{}),
    row<SINGLE>("getAction", F<actionListOwnAction<ActionScaleFrame>>{}),
};

// ---- action objects ----

void actionListPlay(ActionObject* self)
{
    self->play();
}

// Plays, keeping the call action (nil: none) for the end.
void actionListPlayThen(ActionObject* self, Opt<CallFunc*> func)
{
    // A nil argument still selects this overload, with a null call action, and not the plain
    // `play()` above.
    self->play(func);
}

// No Lua class is registered for action nodes: only nil converts, and the
// object ignores a null node.
void actionListAddNode(ActionObject* self, NilOnly<ccs::ActionNode>)
{
    // The parameter has no name because nil is the one value it can carry. The null is written
    // out, so this row never adds a node, whatever the script does.
    self->addActionNode(nullptr);
}

// Mirrors `actionListAddNode`: the method exists for scripts, but a non-nil argument fails
// conversion before this body runs.
void actionListRemoveNode(ActionObject* self, NilOnly<ccs::ActionNode>)
{
    self->removeActionNode(nullptr);
}

// `play` is the one overloaded method: `object:play()` starts the action and
// `object:play(callFunc)` also hands over a call action. The two node methods go through wrappers
// because their argument type has no Lua class to convert from.
const MethodRow kActionObjectRows[] = {
    row<SINGLE>("new", New<ActionObject>{}),
    row<SINGLE>("setCurrentTime", M<&ActionObject::setCurrentTime>{}),
    row<SINGLE>("pause", M<&ActionObject::pause>{}),
    row<SINGLE>("setName", M<&ActionObject::setName>{}),
    row<SINGLE>("setUnitTime", M<&ActionObject::setUnitTime>{}),
    row<SINGLE>("getTotalTime", M<&ActionObject::getTotalTime>{}),
    row<SINGLE>("getName", M<&ActionObject::getName>{}),
    row<SINGLE>("stop", M<&ActionObject::stop>{}),
    row<OVERLOADED, 0>("play", F<actionListPlay>{}, F<actionListPlayThen>{}),
    row<SINGLE>("getCurrentTime", M<&ActionObject::getCurrentTime>{}),
    row<SINGLE>("removeActionNode", F<actionListRemoveNode>{}),
    row<SINGLE>("getLoop", M<&ActionObject::getLoop>{}),
    row<SINGLE>("addActionNode", F<actionListAddNode>{}),
    row<SINGLE>("getUnitTime", M<&ActionObject::getUnitTime>{}),
    row<SINGLE>("isPlaying", M<&ActionObject::isPlaying>{}),
    row<SINGLE>("updateToFrameByTime", M<&ActionObject::updateToFrameByTime>{}),
    row<SINGLE>("setLoop", M<&ActionObject::setLoop>{}),
    row<SINGLE>("simulationActionUpdate", M<&ActionObject::simulationActionUpdate>{}),
};

// ---- the manager ----

ActionObject* actionListPlayByNameThen(ActionManagerEx* self, const char* file, const char* name, Opt<CallFunc*> func)
{
    // As with `actionListPlayThen`, a nil `func` becomes a null call action and the three-argument
    // overload is still the one called.
    return self->playActionByName(file, name, func);
}

// Kept apart from the form above so that a script can leave the call action out altogether.
ActionObject* actionListPlayByName(ActionManagerEx* self, const char* file, const char* name)
{
    return self->playActionByName(file, name);
}

// `manager:playActionByName(file, name)` reaches the second wrapper, and a third argument selects
// the first. There is no `new` row: scripts get the manager from `getInstance`, which, like
// `destroyInstance`, is bound as a static function and takes no receiver.
const MethodRow kActionManagerExRows[] = {
    row<OVERLOADED, 2>("playActionByName", F<actionListPlayByNameThen>{}, F<actionListPlayByName>{}),
    row<SINGLE>("getActionByName", M<&ActionManagerEx::getActionByName>{}),
    row<SINGLE>("releaseActions", M<&ActionManagerEx::releaseActions>{}),
    row<SINGLE>("destroyInstance", S<&ActionManagerEx::destroyInstance>{}),
    row<SINGLE>("getInstance", S<&ActionManagerEx::getInstance>{}),
};

} // namespace

// Returns the declarations without registering anything; that is left to the caller.
// `ccs.ActionFrame` comes before the keyframe classes that name it as their base, so keep a base
// ahead of its subclasses when adding one.
std::vector<ClassDecl> actionListClasses()
{
    // The string is the Lua name of the base class. The compiler does not compare it with the C++
    // base, so a change of inheritance in C++ has to be repeated here by hand.
    return {
        declareClass<ccs::ActionFrame>("cc.Ref", kActionFrameRows),
        declareClass<ccs::ActionRotationFrame>("ccs.ActionFrame", kActionRotationFrameRows),
        declareClass<ccs::ActionFadeFrame>("ccs.ActionFrame", kActionFadeFrameRows),
        declareClass<ccs::ActionTintFrame>("ccs.ActionFrame", kActionTintFrameRows),
        declareClass<ccs::ActionMoveFrame>("ccs.ActionFrame", kActionMoveFrameRows),
        declareClass<ccs::ActionScaleFrame>("ccs.ActionFrame", kActionScaleFrameRows),
        declareClass<ccs::ActionObject>("cc.Ref", kActionObjectRows),
        declareClass<ccs::ActionManagerEx>("cc.Ref", kActionManagerExRows),
    };
}

} // namespace studio_lua
} // namespace cc
