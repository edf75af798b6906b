// The script archive loader: bytes that may be an enciphered or plain zip of
// chunks (each possibly enciphered), loaded into package.preload without
// running anything; the same bytes also as one chunk.

#include "lua/LuaStack.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static cc::LuaStack* stack = [] {
        cc::LuaStack* s = cc::LuaStack::create();
        s->retain();
        s->setXXTEAKeyAndSign("cvd", 3, "cvd", 3);
        return s;
    }();
    lua_State* L = stack->getLuaState();
    stack->loadChunksFromData(L, data, size, "fuzz");
    stack->luaLoadBuffer(L, reinterpret_cast<const char*>(data), int(size > 1u << 20 ? 1u << 20 : size), "fuzz");
    lua_settop(L, 0);
    // Forget what was preloaded so the state does not grow.
    luaL_dostring(L, "for k in pairs(package.preload) do package.preload[k] = nil end");
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
