#pragma once
// The GL node's Lua class and the raw drawing tables: cc.GLNode, gl and
// cc.DrawPrimitives.

struct lua_State;

namespace cc {

// Installs cc.GLNode, cc.DrawPrimitives and gl in the state.
int registerGLBindings(lua_State* L);
// Installs the table cc.DrawPrimitives (called by registerGLBindings).
int registerDrawPrimitivesBindings(lua_State* L);

} // namespace cc
