#include "lua/bindings/extra/LuaExtraModule.h"

namespace cc {

int registerFilterBindings(lua_State*) { return 1; }

} // namespace cc
