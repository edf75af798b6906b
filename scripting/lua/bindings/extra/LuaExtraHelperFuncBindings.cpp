#include "lua/bindings/extra/LuaExtraModule.h"

namespace cc {

int registerHelperFuncBindings(lua_State*) { return 1; }

} // namespace cc
