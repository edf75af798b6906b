#include "lua/bindings/extra/LuaExtraModule.h"

namespace cc {

int registerStoreBindings(lua_State*) { return 1; }

} // namespace cc
