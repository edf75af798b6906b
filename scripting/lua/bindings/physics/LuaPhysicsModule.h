#pragma once
// The physics module: its classes in `cc` and the hand-written additions,
// registered by the Lua stack's start-up in the physics slots.

struct lua_State;

namespace cc {

int registerPhysicsBindings(lua_State* L);
int registerPhysicsManualBindings(lua_State* L);
// Adds both to the Lua stack's modules (once per process).
void addLuaPhysicsModule();

} // namespace cc
