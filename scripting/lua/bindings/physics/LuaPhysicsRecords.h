#pragma once
// The physics module's records for Lua: the material table {density,
// restitution, friction} both ways, and its binder glue.

#include "lua/LuaBinder.h"
#include "physics/PhysicsShape.h"

namespace cc {

// A table: each absent key reads 0, other values their number conversion.
bool luaval_to_physics_material(lua_State* L, int lo, PhysicsMaterial* out, const char* funcName = "");
void physics_material_to_luaval(lua_State* L, const PhysicsMaterial& v);

namespace lua {
CORVID_LUA_RECORD_ARG(PhysicsMaterial, luaval_to_physics_material)
CORVID_LUA_RECORD_PUSH(PhysicsMaterial, physics_material_to_luaval)
} // namespace lua

} // namespace cc
