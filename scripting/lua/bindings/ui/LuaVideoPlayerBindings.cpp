#include "lua/bindings/ui/LuaVideoPlayerBindings.h"

namespace cc {

int registerVideoPlayerBindings(lua_State*)
{
    return 0;
}

} // namespace cc
