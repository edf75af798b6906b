// The GL node's Lua class and the gl table.

#include "lua/bindings/cc/LuaGLBindings.h"

namespace cc {

int registerGLBindings(lua_State* L)
{
    registerDrawPrimitivesBindings(L);
    return 0;
}

} // namespace cc
