#pragma once
// The precompiled chunk format of the scripts: a Lua 5.1 binary chunk whose
// size fields (string lengths) are 4 bytes, with a header announcing a
// 4-byte size_t. The host interpreter reads and writes 8-byte size fields,
// so chunks are translated between the two forms over the chunk grammar:
// every count and length is checked against the bytes present on the way.

#include <cstddef>
#include <string>

struct lua_State;

namespace cc {

class LuaChunk {
public:
    // The 12-byte header of the script form.
    static const unsigned char HEADER[12];
    // Nesting limit of function blocks.
    static constexpr int MAX_DEPTH = 200;

    // True when the bytes start with the binary chunk escape byte.
    static bool isBinary(const char* data, size_t size) { return size > 0 && data[0] == 0x1B; }

    // Reads a chunk in the script form (4-byte size fields) or the host's own
    // form (8-byte) and writes it in the host form into `out`. On failure
    // `reason` is one of "bad header", "unexpected end", "bad integer",
    // "bad constant", "code too deep".
    static bool toHost(const char* data, size_t size, std::string& out, std::string& reason);

    // Reads a host-form chunk (as lua_dump writes it) and writes the script
    // form: 4-byte size fields, every source name absent.
    static bool toScript(const char* data, size_t size, std::string& out, std::string& reason);

    // Loads a binary chunk of either form as lua_load would: 0 and the main
    // function pushed, or LUA_ERRSYNTAX and "<name>: <reason> in precompiled
    // chunk" pushed. `chunkName` follows lua_load's conventions.
    static int load(lua_State* L, const char* data, size_t size, const char* chunkName);

    // Dumps the Lua function on the stack top in the script form. False when
    // it is not a Lua function.
    static bool dump(lua_State* L, std::string& out);

    // Replaces string.dump (which writes the script form) and makes
    // loadstring and load accept the script form.
    static void install(lua_State* L);
};

} // namespace cc
