#pragma once
// The older global tables scripts still call (CCPoint, CCArray, CCString,
// the kmGL matrix functions, tolua.cast with old class names) and the older
// label classes.

struct lua_State;

namespace cc {

int registerDeprecatedBindings(lua_State* L);
int registerDeprecatedManualBindings(lua_State* L);

} // namespace cc
