#pragma once
// The widget toolkit's Lua module `ccui`, registered as an optional module.

struct lua_State;

namespace cc {

// Builds the `ccui` table and its hand-written additions in a Lua state.
int registerLuaUiModule(lua_State* L);
// Adds the module to the Lua stack's optional-module list (once).
void addLuaUiModule();

} // namespace cc
