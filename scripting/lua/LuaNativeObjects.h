#pragma once
// Identity in Lua of engine objects that are not reference counted (physics
// joints and worlds, contact solve records). Each Lua state keeps a weak
// cache from object address to its userdata; when the engine destroys such
// an object, every userdata made for it is cleared (its pointer becomes null
// and its peer is dropped), as happens to reference-counted objects.
// Main thread only, like everything that touches Lua.

#include "lua/LuaHeaders.h"

namespace cc {
namespace lua {

// Pushes a native object that is not reference counted: the same userdata
// for the same live object while the script holds it (a weak cache per
// state), typed as its most-derived registered class (typeidName looked up
// in g_luaType; fallbackType when the name has no entry); nil for null, and
// nil when the chosen type is not declared in this state.
void pushNativeObject(lua_State* L, void* object, const char* typeidName, const char* fallbackType);

// The object is being destroyed: every userdata made for it reads as
// destroyed from then on (tolua_get_object gives null, tolua.isnull gives
// true), and a later push of a new object at the same address makes a new
// userdata. For an object never pushed this is one hash-set lookup. Safe
// with no Lua state alive.
void nativeObjectDestroyed(void* object);

// Whether the object reached Lua through pushNativeObject and lives: the
// engine owns it, so Lua may not take it over.
bool isNativeObject(void* object);

} // namespace lua
} // namespace cc
