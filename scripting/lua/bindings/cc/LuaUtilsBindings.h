#pragma once
// cc.utils and the global matrix and vector functions of the Lua bridge.

#include "lua/LuaHeaders.h"

namespace cc {

// The table cc.utils with captureScreen and findChildren.
int registerUtilsBindings(lua_State* L);
// The globals mat4_getInversed, mat4_transformVector, mat4_decompose and
// vec3_cross.
int registerMathBindings(lua_State* L);
// Adds both to LuaStack's module list, in their slots (once).
void addLuaCoreManualModules();

} // namespace cc
