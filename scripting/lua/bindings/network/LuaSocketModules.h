#pragma once
// LuaSocket for scripts: its two C modules linked into the program and its
// Lua modules carried as text (embedded at build time), all made loadable
// with `require` through package.preload. Nothing runs until a script
// requires a module.

#include "lua/LuaHeaders.h"

#include <cstddef>

namespace cc {

// One Lua module's source text carried by the program.
struct EmbeddedLuaSource {
    const char* name;      // the module name: "socket.http"
    const char* chunkName; // the name its errors show: "@socket/http.lua"
    const unsigned char* bytes;
    size_t size;
};

// LuaSocket's Lua modules (generated from the installed sources).
extern const EmbeddedLuaSource kSocketLuaSources[];
extern const size_t kSocketLuaSourceCount;

// Adds "socket.core" and "mime.core" (C openers), then the compiled Lua
// modules "ltn12", "mime", "socket.ftp", "socket.headers", "socket.http",
// "socket.mbox", "socket.smtp", "socket.tp", "socket.url" and "socket" to
// package.preload. Leaves the stack as it found it.
void preloadSocketModules(lua_State* L);

} // namespace cc
