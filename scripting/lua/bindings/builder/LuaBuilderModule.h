#pragma once
// The builder module: cc.CCBReader, cc.CCBAnimationManager and the proxy
// cc.CCBProxy through which scripts read builder files and wire their
// controls and menu items to Lua functions.

struct lua_State;

namespace cc {

// cc.CCBAnimationManager and cc.CCBReader.
int registerBuilderBindings(lua_State *L);
// cc.CCBProxy.
int registerCCBProxyBinding(lua_State *L);
// The proxy, then load and setCallFuncForLuaCallbackNamed.
int registerBuilderManualBindings(lua_State *L);
// Both, while _G is a table.
int registerLuaBuilderModule(lua_State *L);
// Adds the module to the optional modules (at its place in their order).
void addLuaBuilderModule();

} // namespace cc
