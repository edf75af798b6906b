#pragma once
// The widget toolkit's Lua module `ccui`, registered as an optional module,
// with the focus listener's Lua functions in `cc`.

#include "lua/LuaBinder.h"

#include <vector>

struct lua_State;

namespace cc {

// Builds the `ccui` table, the video player's functions (through the hook
// below) and the focus listener's Lua functions in a Lua state; 1.
int registerLuaUiModule(lua_State* L);
// Adds the module to the Lua stack's optional-module list (once).
void addLuaUiModule();

// The module `ccui` alone: its class declarations, their fixed order, and
// its registration into the table on top of the globals; 1.
std::vector<lua::ClassDecl> uiClassDecls();
std::vector<const char*> uiClassOrder();
int registerUiBindings(lua_State* L);

// The video player's registration, called by the module after `ccui`
// (none until the video player has Lua bindings).
using LuaRegisterHook = int (*)(lua_State*);
void setLuaVideoBindingsHook(LuaRegisterHook hook);

} // namespace cc
