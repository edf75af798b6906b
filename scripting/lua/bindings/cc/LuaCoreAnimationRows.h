#pragma once
// Lua type names of the animation family: the frame animation action, the
// camera actions. (Sprite frames, animation frames and animations are named
// in LuaCoreModule2Bindings.h, the action manager in LuaCoreBindings.h.)

#include "lua/bindings/cc/LuaCoreClassRows.h"

namespace cc {
class Animate;
class ActionCamera;
class OrbitCamera;
} // namespace cc

CORVID_LUA_TYPE(cc::Animate, "cc.Animate")
CORVID_LUA_TYPE(cc::ActionCamera, "cc.ActionCamera")
CORVID_LUA_TYPE(cc::OrbitCamera, "cc.OrbitCamera")
