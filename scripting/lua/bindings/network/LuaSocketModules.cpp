/*
 * Fills package.preload so that `require` finds LuaSocket in the program itself. The C openers go
 * in as functions; each embedded Lua source is compiled to a chunk that is stored but not run. A
 * source that is absent or does not compile is logged and skipped, and the others are still added.
 */
#include "lua/bindings/network/LuaSocketModules.h"

#include "base/Log.h"

#include <cstring>

extern "C" {
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
}

namespace cc {

namespace {

const char* const kLuaModules[] = {"ltn12",       "mime",        "socket.ftp", "socket.headers", "socket.http",
                                   "socket.mbox", "socket.smtp", "socket.tp",  "socket.url",     "socket"};

const EmbeddedLuaSource* findSource(const char* name)
{
    for (size_t i = 0; i < kSocketLuaSourceCount; ++i)
        if (std::strcmp(kSocketLuaSources[i].name, name) == 0)
            return &kSocketLuaSources[i];
    return nullptr;
}

// Pushes package.preload (nothing pushed, false, when either is missing).
bool pushPreload(lua_State* L)
{
    lua_getglobal(L, "package");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_getfield(L, -1, "preload");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 2);
        return false;
    }
    // Success leaves two values, package below preload, so callers restore the stack with
    // lua_settop rather than a single pop.
    return true;
}

} // namespace

void preloadSocketModules(lua_State* L)
{
    const int top = lua_gettop(L);
    if (!pushPreload(L)) {
        log("LuaSocket: package.preload is not a table; the socket modules are not loadable");
        return;
    }
    lua_pushcfunction(L, luaopen_socket_core);
    lua_setfield(L, -2, "socket.core");
    lua_pushcfunction(L, luaopen_mime_core);
    lua_setfield(L, -2, "mime.core");
    lua_settop(L, top);

    if (!pushPreload(L))
        return;
    for (const char* name : kLuaModules) {
        const EmbeddedLuaSource* source = findSource(name);
        if (!source) {
            log("LuaSocket: the program carries no source of %s", name);
            continue;
        }
        // The chunk lands just above package.preload, where the setfield at -2 expects the table.
        // On failure an error message takes its place and must be popped to keep that layout.
        if (luaL_loadbuffer(L, reinterpret_cast<const char*>(source->bytes), source->size, source->chunkName) != 0) {
            log("LuaSocket: %s does not compile: %s", name, lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
            lua_pop(L, 1);
            continue;
        }
        lua_setfield(L, -2, name);
    }
    lua_settop(L, top);
}

} // namespace cc
