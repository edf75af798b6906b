#pragma once
// The hand-written part of the physics module: point-list functions of the
// bodies and shapes, the body's joints, the world's scene, queries and ray
// cast with Lua callbacks, the contact listeners' Lua handlers, and the
// debug-draw constants of cc.PhysicsWorld.

#include "lua/LuaBinder.h"

#include <vector>

namespace cc {

// The additions, as extensions of the module's classes.
std::vector<lua::ClassDecl> physicsManualDecls();
// DEBUGDRAW_NONE .. DEBUGDRAW_ALL in cc.PhysicsWorld's method table.
void addPhysicsWorldConstants(lua_State* L);
// The module's classes in their registration order.
const std::vector<const char*>& physicsClassOrder();

} // namespace cc
