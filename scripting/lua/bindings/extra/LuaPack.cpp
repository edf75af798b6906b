#include "lua/bindings/extra/LuaExtraModule.h"

extern "C" int luaopen_pack(lua_State*) { return 0; }
