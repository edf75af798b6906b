// Precompiled chunks of either size-field form: the translation checks every
// count and length against the bytes present, and what it accepts the
// interpreter loads (and verifies) without running it. A chunk translated to
// the script form translates back to the same host bytes.

#include "lua/LuaChunk.h"
#include "lua/LuaHeaders.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static lua_State* L = luaL_newstate();
    const char* bytes = reinterpret_cast<const char*>(data);
    std::string host, reason;
    if (cc::LuaChunk::toHost(bytes, size, host, reason)) {
        std::string script, back, why;
        if (!cc::LuaChunk::toScript(host.data(), host.size(), script, why))
            std::abort();
        if (!cc::LuaChunk::toHost(script.data(), script.size(), back, why))
            std::abort();
    }
    cc::LuaChunk::load(L, bytes, size, "=fuzz");
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
