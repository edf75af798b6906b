// The sprite-frame and frame-animation classes of the core module, the camera
// actions and the action manager.
//
// Frames, animations, textures, targets and actions are required wherever
// the engine uses them: nil or a destroyed object raises the row's error
// instead of reaching the engine as null.

#include "lua/bindings/cc/LuaCoreActionRows.h"
#include "lua/bindings/cc/LuaCoreAnimationRows.h"

#include "lua/LuaEngine.h"
#include "lua/LuaStack.h"

#include "2d/actions/Action.h"
#include "2d/actions/ActionCamera.h"
#include "2d/actions/ActionInterval.h"
#include "2d/actions/ActionManager.h"
#include "2d/Animation.h"
#include "2d/Node.h"
#include "2d/SpriteFrame.h"
#include "base/ScriptSupport.h"
#include "renderer/Texture2D.h"


namespace cc {
namespace lua {

namespace {

// ---- cc.SpriteFrame ----

constexpr SpriteFrame* (*frameCreate2)(const std::string&, const Rect&) = &SpriteFrame::create;
// The pointer type picks one overload of create. S takes the function itself as its argument, and
// the bare name of an overloaded function would not say which one is meant.
constexpr SpriteFrame* (*frameCreate5)(const std::string&, const Rect&, bool, const Vec2&, const Size&) = &SpriteFrame::create;
// createWithTexture is overloaded as well, so its two forms are pinned in the same way, with a
// texture in place of the string.
constexpr SpriteFrame* (*frameWithTexture2)(Texture2D*, const Rect&) = &SpriteFrame::createWithTexture;
constexpr SpriteFrame* (*frameWithTexture5)(Texture2D*, const Rect&, bool, const Vec2&, const Size&) =
    &SpriteFrame::createWithTexture;

// Both create and createWithTexture exist with two or with five arguments. The last three of the
// long form (bool, Vec2, Size) come together or not at all, so there is no form for a call with
// three or four arguments.
const MethodRow kSpriteFrameRows[] = {
    row<SINGLE>("clone", M<&SpriteFrame::clone>{}),
    row<SINGLE>("setRotated", M<&SpriteFrame::setRotated>{}),
    row<SINGLE>("setTexture", M<&SpriteFrame::setTexture>{}),
    row<SINGLE>("getOffset", M<&SpriteFrame::getOffset>{}),
    row<SINGLE>("setRectInPixels", M<&SpriteFrame::setRectInPixels>{}),
    row<SINGLE>("getTexture", M<&SpriteFrame::getTexture>{}),
    row<SINGLE>("getRect", M<&SpriteFrame::getRect>{}),
    row<SINGLE>("setOffsetInPixels", M<&SpriteFrame::setOffsetInPixels>{}),
    row<SINGLE>("getRectInPixels", M<&SpriteFrame::getRectInPixels>{}),
    row<SINGLE>("setOriginalSize", M<&SpriteFrame::setOriginalSize>{}),
    row<SINGLE>("getOriginalSizeInPixels", M<&SpriteFrame::getOriginalSizeInPixels>{}),
    row<SINGLE>("setOriginalSizeInPixels", M<&SpriteFrame::setOriginalSizeInPixels>{}),
    row<SINGLE>("setOffset", M<&SpriteFrame::setOffset>{}),
    row<SINGLE>("isRotated", M<&SpriteFrame::isRotated>{}),
    row<SINGLE>("setRect", M<&SpriteFrame::setRect>{}),
    row<SINGLE>("getOffsetInPixels", M<&SpriteFrame::getOffsetInPixels>{}),
    row<SINGLE>("getOriginalSize", M<&SpriteFrame::getOriginalSize>{}),
    row<OVERLOADED_BARE, 2>("create", S<frameCreate5>{}, S<frameCreate2>{}),
    row<OVERLOADED_BARE, 2>("createWithTexture", S<frameWithTexture5>{}, S<frameWithTexture2>{}),
};

// ---- cc.AnimationFrame ----

const ValueMap& animationFrameUserInfo(AnimationFrame* self) { return self->getUserInfo(); }

// getUserInfo goes through animationFrameUserInfo, whose return type fixes the result as a const
// ValueMap&. The other accessors bind straight to the members.
const MethodRow kAnimationFrameRows[] = {
    row<SINGLE>("setSpriteFrame", M<&AnimationFrame::setSpriteFrame>{}),
    row<SINGLE>("getUserInfo", F<animationFrameUserInfo>{}),
    row<SINGLE>("setDelayUnits", M<&AnimationFrame::setDelayUnits>{}),
    row<SINGLE>("clone", M<&AnimationFrame::clone>{}),
    row<SINGLE>("getSpriteFrame", M<&AnimationFrame::getSpriteFrame>{}),
    row<SINGLE>("getDelayUnits", M<&AnimationFrame::getDelayUnits>{}),
    row<SINGLE>("setUserInfo", M<&AnimationFrame::setUserInfo>{}),
    row<SINGLE>("create", S<&AnimationFrame::create>{}),
};

// ---- cc.Animation ----

constexpr Animation* (*animationCreateEmpty)() = &Animation::create;
// The full form, with all three arguments given by the script.
constexpr Animation* (*animationCreateFrames)(const Vector<AnimationFrame*>&, float, unsigned int) = &Animation::create;
// A function pointer carries no default arguments, so a shorter call needs a real function with
// fewer parameters.
Animation* animationCreateFrames2(const Vector<AnimationFrame*>& frames, float delayPerUnit)
{
    // The unsigned int is left out, so the value Animation::create itself supplies applies and
    // isn't repeated here.
    return Animation::create(frames, delayPerUnit);
}
// createWithSpriteFrames isn't overloaded, so its shorter calls rest on default arguments. Each
// shorter length gets a wrapper in which the compiler fills in the rest.
Animation* animationWithSpriteFrames1(const Vector<SpriteFrame*>& frames) { return Animation::createWithSpriteFrames(frames); }
Animation* animationWithSpriteFrames2(const Vector<SpriteFrame*>& frames, float delay)
{
    // A script call with frames and 0.1 passes both on and takes the default for what follows the
    // delay.
    return Animation::createWithSpriteFrames(frames, delay);
}

// create is listed with three, two and no arguments; there is no form with frames alone, which
// createWithSpriteFrames does have for sprite frames. An animation made by the empty create can be
// filled afterwards through addSpriteFrame or setFrames.
const MethodRow kAnimationRows[] = {
    row<SINGLE>("getLoops", M<&Animation::getLoops>{}),
    row<SINGLE>("addSpriteFrame", M<&Animation::addSpriteFrame>{}),
    row<SINGLE>("setRestoreOriginalFrame", M<&Animation::setRestoreOriginalFrame>{}),
    row<SINGLE>("clone", M<&Animation::clone>{}),
    row<SINGLE>("getDuration", M<&Animation::getDuration>{}),
    row<SINGLE>("setFrames", M<&Animation::setFrames>{}),
    row<SINGLE>("getFrames", M<&Animation::getFrames>{}),
    row<SINGLE>("setLoops", M<&Animation::setLoops>{}),
    row<SINGLE>("setDelayPerUnit", M<&Animation::setDelayPerUnit>{}),
    row<SINGLE>("addSpriteFrameWithFile", M<&Animation::addSpriteFrameWithFile>{}),
    row<SINGLE>("getTotalDelayUnits", M<&Animation::getTotalDelayUnits>{}),
    row<SINGLE>("getDelayPerUnit", M<&Animation::getDelayPerUnit>{}),
    row<SINGLE>("getRestoreOriginalFrame", M<&Animation::getRestoreOriginalFrame>{}),
    row<SINGLE>("addSpriteFrameWithTexture", M<&Animation::addSpriteFrameWithTexture>{}),
    row<OVERLOADED_BARE, 0>("create", S<animationCreateFrames>{}, S<animationCreateFrames2>{}, S<animationCreateEmpty>{}),
    row<DEFAULTS>("createWithSpriteFrames", S<animationWithSpriteFrames1>{}, S<animationWithSpriteFrames2>{},
                  S<&Animation::createWithSpriteFrames>{}),
};

// ---- cc.Animate ----

Animation* animateGetAnimation(Animate* self) { return self->getAnimation(); }

// getAnimation uses a wrapper that fixes its result as a plain Animation*, while setAnimation and
// create bind directly.
const MethodRow kAnimateRows[] = {
    row<SINGLE>("getAnimation", F<animateGetAnimation>{}),
    row<SINGLE>("setAnimation", M<&Animate::setAnimation>{}),
    row<SINGLE>("create", S<&Animate::create>{}),
};

// ---- cc.ActionCamera, cc.OrbitCamera ----

// The setters apply the camera to the target; a target that is gone is
// dropped first, so that only the vector is stored, as for an action
// without a target.
template <void (ActionCamera::*Setter)(const Vec3&)>
void cameraSet(ActionCamera* self, const Vec3& v)
{
    // The pointer may be stale, so it is only compared with null and handed to targetIsLive, never
    // dereferenced here.
    Node* target = self->getTarget();
    // This must come before the setter call, which would otherwise work on a node that is gone.
    // Once cleared, the target stays null, so later setter calls skip this branch and just store
    // their vector.
    if (target && !targetIsLive(target))
        self->setTarget(nullptr);
    (self->*Setter)(v);
}
// Names the vector form of setEye once, so that cameraSetEye3 and the setEye row share the same
// cameraSet instance.
constexpr void (ActionCamera::*cameraSetEyeVector)(const Vec3&) = &ActionCamera::setEye;
// Goes through cameraSet rather than straight to the action, so the number form gets the same
// target check: setEye(1, 2, 3) acts as setEye with the vector (1, 2, 3).
void cameraSetEye3(ActionCamera* self, float x, float y, float z) { cameraSet<cameraSetEyeVector>(self, Vec3(x, y, z)); }

// The three setters pass through cameraSet and the three getters bind directly. Any further setter
// that applies itself to the target needs cameraSet too, because a plain M row would skip the
// check for a target that is gone.
const MethodRow kActionCameraRows[] = {
    constructorRow<ActionCamera>("cc.ActionCamera:ActionCamera", "lua_cc_ActionCamera_constructor"),
    row<OVERLOADED, 1>("setEye", F<cameraSetEye3>{}, F<cameraSet<cameraSetEyeVector>>{}),
    row<SINGLE>("getEye", M<&ActionCamera::getEye>{}),
    row<SINGLE>("setUp", F<cameraSet<&ActionCamera::setUp>>{}),
    row<SINGLE>("getCenter", M<&ActionCamera::getCenter>{}),
    row<SINGLE>("setCenter", F<cameraSet<&ActionCamera::setCenter>>{}),
    row<SINGLE>("getUp", M<&ActionCamera::getUp>{}),
};

// The reverse is a reverse-time action around a clone, which no script class
// describes: it reaches Lua as the interval action it is, never typed as a
// camera action.
const MethodRow kActionCameraHandRows[] = {
    row<SINGLE>("reverse", M<&ActionCamera::reverse>{}),
};

// Only create is listed, since the class is declared on cc.ActionCamera, whose rows hold the eye,
// center and up accessors.
const MethodRow kOrbitCameraRows[] = {
    row<SINGLE>("create", S<&OrbitCamera::create>{}),
};

// Returns a reference to an array whose length is part of the type, so adding a row means changing
// the bound here and on the array inside.
const MethodRow (&orbitCameraHandRows())[1]
{
    // Static, so that the returned reference stays valid after the call. The row is built on the
    // first call, not while the program's globals are being initialised.
    static const MethodRow rows[1] = {orbitCameraSphericalRadiusRow()};
    return rows;
}

// ---- cc.ActionManager ----

// A handler run by the update may release the manager: it is held for the
// pass. (The manager itself ignores an update made from inside its own.)
void managerUpdate(ActionManager* self, float dt)
{
    // With a count of 1, this makes it 2; a handler that drops the last outside reference brings
    // it back to 1, and the object survives until the release below.
    self->retain();
    self->update(dt);
    // Has to stay the last use of self, as it may destroy the manager.
    self->release();
}

// Only update needs a wrapper: bound directly as a member, it would lose the hold that
// managerUpdate keeps during the pass.
const MethodRow kActionManagerRows[] = {
    constructorRow<ActionManager>("cc.ActionManager:ActionManager", "lua_cc_ActionManager_constructor"),
    row<SINGLE>("getActionByTag", M<&ActionManager::getActionByTag>{}),
    row<SINGLE>("removeActionByTag", M<&ActionManager::removeActionByTag>{}),
    row<SINGLE>("removeAllActions", M<&ActionManager::removeAllActions>{}),
    row<SINGLE>("addAction", M<&ActionManager::addAction>{}),
    row<SINGLE>("resumeTarget", M<&ActionManager::resumeTarget>{}),
    row<SINGLE>("update", F<managerUpdate>{}),
    row<SINGLE>("pauseTarget", M<&ActionManager::pauseTarget>{}),
    row<SINGLE>("getNumberOfRunningActionsInTarget", M<&ActionManager::getNumberOfRunningActionsInTarget>{}),
    row<SINGLE>("removeAllActionsFromTarget", M<&ActionManager::removeAllActionsFromTarget>{}),
    row<SINGLE>("resumeTargets", M<&ActionManager::resumeTargets>{}),
    row<SINGLE>("removeAction", M<&ActionManager::removeAction>{}),
    row<SINGLE>("removeAllActionsByTag", M<&ActionManager::removeAllActionsByTag>{}),
    row<SINGLE>("pauseAllRunningActions", M<&ActionManager::pauseAllRunningActions>{}),
};

} // namespace

// Appends this family's seven classes to the list that coreClassDecls is building, leaving what is
// already there. Bases are given by Lua name, so they may be declared by another family file.
void declareAnimationClasses(std::vector<ClassDecl>& out)
{
    out.push_back(declareClass<SpriteFrame>("cc.Ref", kSpriteFrameRows));
    out.push_back(declareClass<AnimationFrame>("cc.Ref", kAnimationFrameRows));
    out.push_back(declareClass<Animation>("cc.Ref", kAnimationRows));
    out.push_back(declareClass<Animate>("cc.ActionInterval", kAnimateRows));
    // The reverse row travels in a table of its own, apart from the ordinary rows.
    out.push_back(declareClass<ActionCamera>("cc.ActionInterval", kActionCameraRows).withHandRows(kActionCameraHandRows));
    // The base named here is the class declared just above.
    out.push_back(declareClass<OrbitCamera>("cc.ActionCamera", kOrbitCameraRows).withHandRows(orbitCameraHandRows()));
    out.push_back(declareClass<ActionManager>("cc.Ref", kActionManagerRows));
}

} // namespace lua
} // namespace cc
