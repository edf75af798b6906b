#pragma once
// The extension controls and views in the Lua module `cc`, registered as an
// optional module after the UI module.

struct lua_State;

namespace cc {

// Adds the extension classes, with their hand-written functions, to `cc`,
// then runs the asset updater's registration when one is set.
int registerLuaExtensionModule(lua_State* L);
// The classes alone.
int registerExtensionBindings(lua_State* L);
// The registration of the asset updater's classes, run by the module after
// its own classes; none until those bindings exist.
void setLuaAssetsManagerRegistration(int (*reg)(lua_State*));
// Adds the module to the Lua stack's optional-module list (once).
void addLuaExtensionModule();

} // namespace cc
