#include "lua/bindings/extra/LuaExtraModule.h"

extern "C" int luaopen_lsqlite3(lua_State*) { return 0; }
