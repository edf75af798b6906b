#pragma once
// The Lua module `ccs` (the editor classes: UI action lists, armatures and
// their data, scene components, editor readers and timelines) with the
// node-file loader `cc.CSLoader` and the Lua-defined widget reader.

struct lua_State;

namespace cc {

// The 52 editor classes into the table `ccs`, in their fixed order.
int registerStudioBindings(lua_State* L);
// cc.CSLoader, and its hand-written createTimeline.
int registerCsloaderBindings(lua_State* L);
int registerCsloaderManualBindings(lua_State* L);
// The event relays, the asynchronous armature loading, the bone flag, the
// timeline cache's accessor and the timeline frame events.
int registerStudioManualBindings(lua_State* L);
// ccs.CustomGUIReader.
int registerCustomGUIReaderBinding(lua_State* L);
// All of them, in that order, while _G is a table.
int registerLuaStudioModule(lua_State* L);
// Adds the module to the optional modules (at its place in their order).
void addLuaStudioModule();

} // namespace cc
