// The 3-D module's place among the optional modules: its classes, then
// its hand-written additions, registered while _G is a table.

#include "lua/bindings/3d/Lua3DModule.h"

#include "lua/LuaHeaders.h"
#include "lua/LuaStack.h"

namespace cc {

int registerLua3dModule(lua_State* L)
{
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        register3dBindings(L);
        register3dManualBindings(L);
    }
    lua_pop(L, 1);
    return 1;
}

void addLua3DModule()
{
    static bool added = false;
    if (!added) {
        added = true;
        addOptionalLuaModule(LUA_MODULE_3D, "3d", registerLua3dModule);
    }
}

} // namespace cc
