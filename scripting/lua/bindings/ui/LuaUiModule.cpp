#include "lua/bindings/ui/LuaUiModule.h"

#include "lua/LuaStack.h"

namespace cc {

int registerLuaUiModule(lua_State*)
{
    return 1;
}

void addLuaUiModule()
{
    static bool added = false;
    if (!added) {
        added = true;
        addOptionalLuaModule(LUA_MODULE_UI, "ui", registerLuaUiModule);
    }
}

} // namespace cc
