#pragma once
// The network module of the scripts: LuaSocket loadable with `require`,
// cc.WebSocket and cc.XMLHttpRequest.

#include "lua/LuaHeaders.h"

namespace cc {

// When the global _G is a table: preloads the socket modules, then
// registers cc.WebSocket, its handler functions and cc.XMLHttpRequest.
// Returns 1 and leaves the stack as it found it.
int registerLuaNetworkModule(lua_State* L);
// Adds the network module to the optional modules the launch registers
// (after the simple-audio module, before the builder's).
void addLuaNetworkModule();

} // namespace cc
