#include "lua/bindings/extra/LuaExtraModule.h"

namespace cc {

int register_umeng_lua_functions(lua_State*) { return 1; }

} // namespace cc
