// The older global tables scripts still call.

#include "lua/bindings/cc/LuaDeprecatedBindings.h"

namespace cc {

int registerDeprecatedBindings(lua_State* L)
{
    (void)L;
    return 0;
}

int registerDeprecatedManualBindings(lua_State* L)
{
    (void)L;
    return 0;
}

} // namespace cc
