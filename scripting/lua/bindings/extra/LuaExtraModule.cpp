#include "lua/bindings/extra/LuaExtraModule.h"

#include "lua/LuaStack.h"

namespace cc {

int registerPreloadedModules(lua_State* L)
{
    luaopen_lua_extensions_more(L);
    return 1;
}

int registerExtraBindings(lua_State*) { return 1; }

} // namespace cc
