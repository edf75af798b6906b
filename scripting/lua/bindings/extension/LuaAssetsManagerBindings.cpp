#include "lua/bindings/extension/LuaAssetsManagerBindings.h"

namespace cc {

int registerAssetsManagerBindings(lua_State*)
{
    return 0;
}

} // namespace cc
