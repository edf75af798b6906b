#pragma once
// The Lua module `sp`: the skeleton renderer and the skeleton animation,
// with the animation's Lua event handlers.

struct lua_State;

namespace cc {

// sp.SkeletonRenderer and sp.SkeletonAnimation.
int registerSpineBindings(lua_State* L);
// create, the event handlers, the blend function and the animation queue of
// sp.SkeletonAnimation.
int registerSpineManualBindings(lua_State* L);
// Both, while _G is a table.
int registerLuaSpineModule(lua_State* L);
// Adds the module to the optional modules (at its place in their order).
void addLuaSpineModule();

} // namespace cc
