// string.unpack of the pack module over any bytes and any format: the first
// byte gives the format's length, the format follows, the rest is the data
// (the last byte of the input also picks the start position). Reads stay
// within the data; a format it cannot use ends in a Lua error at worst.
// The same values are packed again with the same format.

#include "lua/bindings/extra/LuaPack.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    size_t formatLength = data[0] < size - 1 ? data[0] : size - 1;
    const char* format = reinterpret_cast<const char*>(data + 1);
    const char* bytes = format + formatLength;
    size_t byteCount = size - 1 - formatLength;
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_pushcfunction(L, luaopen_pack);
    lua_call(L, 0, 0);

    lua_getglobal(L, "string");
    lua_getfield(L, -1, "unpack");
    lua_pushlstring(L, bytes, byteCount);
    lua_pushlstring(L, format, formatLength);
    lua_pushnumber(L, size > 2 ? data[size - 1] % 8 : 1);
    int base = lua_gettop(L) - 4;
    if (lua_pcall(L, 3, LUA_MULTRET, 0) == 0) {
        int results = lua_gettop(L) - base;
        // Pack the values again: texts where numbers were, and the reverse,
        // raise and are caught.
        if (!lua_checkstack(L, results + 2)) {
            lua_close(L);
            return 0;
        }
        lua_getfield(L, base, "pack");
        lua_pushlstring(L, format, formatLength);
        for (int i = 2; i <= results; ++i)
            lua_pushvalue(L, base + i);
        lua_pcall(L, results, 1, 0);
    }
    lua_close(L);
    return 0;
}
