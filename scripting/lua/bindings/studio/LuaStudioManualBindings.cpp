// The hand-written functions of the module `ccs`.

#include "lua/bindings/studio/LuaStudioModule.h"
#include "lua/bindings/studio/LuaStudioTypes.h"

namespace cc {

int registerStudioManualBindings(lua_State*) { return 0; }

int registerCustomGUIReaderBinding(lua_State*) { return 1; }

} // namespace cc
