#include "lua/bindings/extension/LuaExtensionModule.h"

#include "lua/LuaStack.h"

namespace cc {

int registerLuaExtensionModule(lua_State*)
{
    return 1;
}

void addLuaExtensionModule()
{
    static bool added = false;
    if (!added) {
        added = true;
        addOptionalLuaModule(LUA_MODULE_EXTENSION, "extension", registerLuaExtensionModule);
    }
}

} // namespace cc
