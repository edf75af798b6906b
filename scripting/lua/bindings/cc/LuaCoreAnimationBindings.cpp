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

#include "2d/Action.h"
#include "2d/ActionCamera.h"
#include "2d/ActionInterval.h"
#include "2d/ActionManager.h"
#include "2d/Animation.h"
#include "2d/Node.h"
#include "2d/SpriteFrame.h"
#include "base/ScriptSupport.h"
#include "renderer/Texture2D.h"

#include <unordered_set>

namespace cc {
namespace lua {

namespace {

// ---- cc.SpriteFrame ----

constexpr SpriteFrame* (*frameCreate2)(const std::string&, const Rect&) = &SpriteFrame::create;
constexpr SpriteFrame* (*frameCreate5)(const std::string&, const Rect&, bool, const Vec2&, const Size&) = &SpriteFrame::create;
constexpr SpriteFrame* (*frameWithTexture2)(Texture2D*, const Rect&) = &SpriteFrame::createWithTexture;
constexpr SpriteFrame* (*frameWithTexture5)(Texture2D*, const Rect&, bool, const Vec2&, const Size&) =
    &SpriteFrame::createWithTexture;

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
constexpr Animation* (*animationCreateFrames)(const Vector<AnimationFrame*>&, float, unsigned int) = &Animation::create;
Animation* animationCreateFrames2(const Vector<AnimationFrame*>& frames, float delayPerUnit)
{
    return Animation::create(frames, delayPerUnit);
}
Animation* animationWithSpriteFrames1(const Vector<SpriteFrame*>& frames) { return Animation::createWithSpriteFrames(frames); }
Animation* animationWithSpriteFrames2(const Vector<SpriteFrame*>& frames, float delay)
{
    return Animation::createWithSpriteFrames(frames, delay);
}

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

const MethodRow kAnimateRows[] = {
    row<SINGLE>("getAnimation", F<animateGetAnimation>{}),
    row<SINGLE>("setAnimation", M<&Animate::setAnimation>{}),
    row<SINGLE>("create", S<&Animate::create>{}),
};

// ---- cc.ActionCamera, cc.OrbitCamera ----

// Targets are held without a retain. A target counts as live only while it
// is a node that scripts have seen and that still exists: the script-side
// box of its pointer still holds it (the entry goes when the node dies).
bool targetIsLive(Node* target)
{
    if (!target)
        return false;
    auto* engine = dynamic_cast<LuaEngine*>(ScriptEngineManager::peekScriptEngine());
    lua_State* L = engine && engine->getLuaStack() ? engine->getLuaStack()->getLuaState() : nullptr;
    if (!L || !lua_checkstack(L, 4))
        return false;
    int top = lua_gettop(L);
    luaL_getmetatable(L, LuaTypeOf<Node>::name);
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return false;
    }
    lua_pushstring(L, "tolua_ubox");
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
    bool live = false;
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, target);
        lua_rawget(L, -2);
        void** box = lua_type(L, -1) == LUA_TUSERDATA ? static_cast<void**>(lua_touserdata(L, -1)) : nullptr;
        live = box && *box == target && isInstanceOf(L, lua_gettop(L), LuaTypeOf<Node>::name);
    }
    lua_settop(L, top);
    return live;
}

// The camera vectors, written without applying the camera to the target.
struct CameraParts : ActionCamera {
    static constexpr auto eye = &CameraParts::_eye;
    static constexpr auto center = &CameraParts::_center;
    static constexpr auto up = &CameraParts::_up;
};

// The setters apply the camera to the target; when the target is gone only
// the vector is stored, as for an action without a target.
template <Vec3 ActionCamera::*Field, void (ActionCamera::*Setter)(const Vec3&)>
void cameraSet(ActionCamera* self, const Vec3& v)
{
    Node* target = self->getTarget();
    if (!target || targetIsLive(target))
        (self->*Setter)(v);
    else
        self->*Field = v;
}
constexpr void (ActionCamera::*cameraSetEyeVector)(const Vec3&) = &ActionCamera::setEye;
void cameraSetEye3(ActionCamera* self, float x, float y, float z)
{
    cameraSet<CameraParts::eye, cameraSetEyeVector>(self, Vec3(x, y, z));
}

const MethodRow kActionCameraRows[] = {
    constructorRow<ActionCamera>("cc.ActionCamera:ActionCamera", "lua_cc_ActionCamera_constructor"),
    row<OVERLOADED, 1>("setEye", F<cameraSetEye3>{}, F<cameraSet<CameraParts::eye, cameraSetEyeVector>>{}),
    row<SINGLE>("getEye", M<&ActionCamera::getEye>{}),
    row<SINGLE>("setUp", F<cameraSet<CameraParts::up, &ActionCamera::setUp>>{}),
    row<SINGLE>("getCenter", M<&ActionCamera::getCenter>{}),
    row<SINGLE>("setCenter", F<cameraSet<CameraParts::center, &ActionCamera::setCenter>>{}),
    row<SINGLE>("getUp", M<&ActionCamera::getUp>{}),
};

// The reverse is a reverse-time action around a clone, which no script class
// describes: it reaches Lua as the interval action it is, never typed as a
// camera action.
const MethodRow kActionCameraHandRows[] = {
    row<SINGLE>("reverse", M<&ActionCamera::reverse>{}),
};

const MethodRow kOrbitCameraRows[] = {
    row<SINGLE>("create", S<&OrbitCamera::create>{}),
};

const MethodRow (&orbitCameraHandRows())[1]
{
    static const MethodRow rows[1] = {orbitCameraSphericalRadiusRow()};
    return rows;
}

// ---- cc.ActionManager ----

// Managers whose update a script has started and that has not returned: a
// handler run by that update that updates the same manager again would step
// and remove entries under the running pass, so that call does nothing.
std::unordered_set<ActionManager*>& updatingManagers()
{
    static std::unordered_set<ActionManager*> managers;
    return managers;
}

void managerUpdate(ActionManager* self, float dt)
{
    if (!updatingManagers().insert(self).second)
        return;
    self->retain();
    self->update(dt);
    updatingManagers().erase(self);
    self->release();
}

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

void declareAnimationClasses(std::vector<ClassDecl>& out)
{
    out.push_back(declareClass<SpriteFrame>("cc.Ref", kSpriteFrameRows));
    out.push_back(declareClass<AnimationFrame>("cc.Ref", kAnimationFrameRows));
    out.push_back(declareClass<Animation>("cc.Ref", kAnimationRows));
    out.push_back(declareClass<Animate>("cc.ActionInterval", kAnimateRows));
    out.push_back(declareClass<ActionCamera>("cc.ActionInterval", kActionCameraRows).withHandRows(kActionCameraHandRows));
    out.push_back(declareClass<OrbitCamera>("cc.ActionCamera", kOrbitCameraRows).withHandRows(orbitCameraHandRows()));
    out.push_back(declareClass<ActionManager>("cc.Ref", kActionManagerRows));
}

} // namespace lua
} // namespace cc
