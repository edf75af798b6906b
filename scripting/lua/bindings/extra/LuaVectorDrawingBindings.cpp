#include "lua/bindings/extra/LuaExtraModule.h"

namespace cc {

int registerVectorDrawingBindings(lua_State*) { return 1; }
int registerVectorDrawingManualBindings(lua_State*) { return 1; }

} // namespace cc
