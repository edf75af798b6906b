// The table cc.DrawPrimitives: immediate-mode shapes for GL node handlers.

#include "lua/bindings/cc/LuaGLBindings.h"

namespace cc {

int registerDrawPrimitivesBindings(lua_State* L)
{
    (void)L;
    return 0;
}

} // namespace cc
