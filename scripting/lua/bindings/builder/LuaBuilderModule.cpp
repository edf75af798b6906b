// The builder module's entry.

#include "lua/bindings/builder/LuaBuilderModule.h"

#include "lua/LuaStack.h"

namespace cc {

int registerBuilderBindings(lua_State*) { return 1; }

int registerCCBProxyBinding(lua_State*) { return 1; }

int registerBuilderManualBindings(lua_State*) { return 0; }

int registerLuaBuilderModule(lua_State* L)
{
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        registerBuilderBindings(L);
        registerBuilderManualBindings(L);
    }
    lua_pop(L, 1);
    return 1;
}

void addLuaBuilderModule()
{
    static bool added = false;
    if (!added) {
        added = true;
        addOptionalLuaModule(LUA_MODULE_BUILDER, "builder", registerLuaBuilderModule);
    }
}

} // namespace cc
