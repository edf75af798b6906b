#pragma once
// The Lua audio modules: the simple audio facade `cc.SimpleAudioEngine`
// (the first optional module) and the audio engine `ccexp.AudioEngine` with
// its profiles `ccexp.AudioProfile` (the last one).

struct lua_State;

namespace cc {

// cc.SimpleAudioEngine into the module `cc`.
int registerSimpleAudioBindings(lua_State* L);
// The same while _G is a table.
int registerLuaSimpleAudioModule(lua_State* L);

// ccexp.AudioProfile and ccexp.AudioEngine into the module `ccexp`.
int registerAudioEngineBindings(lua_State* L);
// The same while _G is a table, with the profile's fields and the engine's
// finish callback.
int registerLuaAudioEngineModule(lua_State* L);

// Adds both modules to the optional modules, at their places in the order.
void addLuaAudioModules();

} // namespace cc
