#pragma once
// The extension controls and views in the Lua module `cc`, registered as an optional module.

struct lua_State;

namespace cc {

// Adds the extension classes and their hand-written functions to `cc` in a Lua state.
int registerLuaExtensionModule(lua_State* L);
// Adds the module to the Lua stack's optional-module list (once).
void addLuaExtensionModule();

} // namespace cc
