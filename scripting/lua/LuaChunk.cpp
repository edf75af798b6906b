/*
 * Converts precompiled Lua chunks between the script form, whose size_t is 4 bytes wide, and the
 * width of the running interpreter, and gives Lua versions of string.dump and loadstring that use
 * the script form. Loading goes through toHost and then luaL_loadbuffer; dumping goes through
 * lua_dump and then toScript. Both directions check the header with headerSizeT and then walk the
 * chunk once with a Translator, which checks the input's bounds as it copies. Only the string
 * lengths and the header's width byte change size or value, apart from source names, which
 * toScript empties.
 */
#include "lua/LuaChunk.h"

#include "lua/LuaHeaders.h"

#include <cstdint>
#include <cstring>

namespace cc {

// Byte 8 is the size_t width and may differ in accepted input; the other eleven bytes must match
// exactly.
const unsigned char LuaChunk::HEADER[12] = {0x1B, 0x4C, 0x75, 0x61, 0x51, 0x00, 0x01, 0x04, 0x04, 0x04, 0x08, 0x00};

namespace {

// Translates one chunk from a source size_t width to a destination width.
class Translator {
public:
    Translator(const char* data, size_t size, int inSizeT, int outSizeT, bool dropSources, std::string& out)
        : _p(reinterpret_cast<const unsigned char*>(data))
        , _end(_p + size)
        , _inSizeT(inSizeT)
        , _outSizeT(outSizeT)
        , _dropSources(dropSources)
        , _out(out)
    {
    }

    // Needs a header already accepted by headerSizeT, since it skips 12 bytes without a check. On
    // failure out keeps whatever was written before the error. Bytes after the main function are
    // ignored.
    bool run(std::string& reason)
    {
        _out.clear();
        unsigned char header[12];
        memcpy(header, LuaChunk::HEADER, 12);
        header[8] = static_cast<unsigned char>(_outSizeT);
        _out.append(reinterpret_cast<const char*>(header), 12);
        _p += 12;
        if (!function(0)) {
            reason = _reason;
            return false;
        }
        return true;
    }

private:
    bool fail(const char* why)
    {
        _reason = why;
        return false;
    }
    // Compares against the bytes left instead of advancing _p, so a huge n cannot form a pointer
    // past the end.
    bool need(size_t n) { return size_t(_end - _p) >= n ? true : fail("unexpected end"); }

    bool copy(size_t n)
    {
        if (!need(n))
            return false;
        _out.append(reinterpret_cast<const char*>(_p), n);
        _p += n;
        return true;
    }

    bool readInt(int32_t& v)
    {
        if (!need(4))
            return false;
        // Assembled byte by byte, lowest first, so neither alignment nor host byte order matters:
        // 01 02 00 00 gives 513.
        v = int32_t(uint32_t(_p[0]) | uint32_t(_p[1]) << 8 | uint32_t(_p[2]) << 16 | uint32_t(_p[3]) << 24);
        _p += 4;
        return true;
    }

    void writeInt(int32_t v)
    {
        uint32_t u = uint32_t(v);
        for (int i = 0; i < 4; ++i)
            _out.push_back(char(u >> (8 * i)));
    }

    // A count followed by `count` elements of `unit` bytes.
    bool readCount(int32_t& n, size_t unit)
    {
        if (!readInt(n))
            return false;
        if (n < 0)
            return fail("bad integer");
        // Checked before any element is read, so a false count fails at once: 5 elements of 4
        // bytes need 20 bytes left. For elements of varying size the callers pass 1, the least
        // each can take.
        if (unit && !need(size_t(n) * unit))
            return false;
        writeInt(n);
        return true;
    }

    // Copies a length and its bytes, changing the width of the length. A 4-byte text going from
    // width 8 to 4 shrinks from 12 bytes to 8. With drop, the input is still consumed but a zero
    // length is written, which Lua reads as no string.
    bool string(bool drop)
    {
        uint64_t len = 0;
        if (!need(size_t(_inSizeT)))
            return false;
        for (int i = 0; i < _inSizeT; ++i)
            len |= uint64_t(_p[i]) << (8 * i);
        _p += _inSizeT;
        if (len > uint64_t(_end - _p))
            return fail("unexpected end");
        if (_outSizeT == 4 && len > 0xFFFFFFFFu)
            return fail("unexpected end");
        if (drop) {
            _p += len;
            len = 0;
        }
        // The i < 8 test keeps the shift below the 64 bits of len.
        for (int i = 0; i < _outSizeT; ++i)
            _out.push_back(char(i < 8 ? (len >> (8 * i)) & 0xFF : 0));
        return drop ? true : copy(size_t(len));
    }

    // Copies one function in the exact field order of the format, calling itself for nested ones.
    // The main function has depth 0, so the deepest accepted is MAX_DEPTH - 1; the limit bounds
    // the native recursion on hostile nesting.
    bool function(int depth)
    {
        if (depth >= LuaChunk::MAX_DEPTH)
            return fail("code too deep");
        int32_t n = 0;
        if (!string(_dropSources))
            return false;
        if (!copy(4 + 4 + 4)) // line defined, last line defined, 4 bytes
            return false;
        if (!readCount(n, 4) || !copy(size_t(n) * 4)) // code
            return false;
        if (!readCount(n, 1)) // constants
            return false;
        for (int32_t i = 0; i < n; ++i) {
            if (!need(1))
                return false;
            // Taken before copy, which moves _p past the type byte.
            unsigned char type = *_p;
            if (!copy(1))
                return false;
            switch (type) {
            case 0:
                break;
            case 1:
                if (!copy(1))
                    return false;
                break;
            case 3:
                if (!copy(8))
                    return false;
                break;
            case 4:
                if (!string(false))
                    return false;
                break;
            default:
                return fail("bad constant");
            }
        }
        if (!readCount(n, 1)) // nested functions
            return false;
        for (int32_t i = 0; i < n; ++i)
            if (!function(depth + 1))
                return false;
        if (!readCount(n, 4) || !copy(size_t(n) * 4)) // line info
            return false;
        if (!readCount(n, 1)) // local variables
            return false;
        // Each entry is a name followed by two 4-byte integers, passed through unchanged.
        for (int32_t i = 0; i < n; ++i)
            if (!string(false) || !copy(8))
                return false;
        if (!readCount(n, 1)) // upvalue names
            return false;
        for (int32_t i = 0; i < n; ++i)
            if (!string(false))
                return false;
        return true;
    }

    const unsigned char* _p;
    const unsigned char* _end;
    int _inSizeT;
    int _outSizeT;
    bool _dropSources;
    std::string& _out;
    const char* _reason = "";
};

// The size_t width the header announces, or 0 when it is no header of ours.
int headerSizeT(const char* data, size_t size)
{
    if (size < 12)
        return 0;
    for (int i = 0; i < 12; ++i) {
        if (i == 8)
            continue;
        if (static_cast<unsigned char>(data[i]) != LuaChunk::HEADER[i])
            return 0;
    }
    unsigned char s = static_cast<unsigned char>(data[8]);
    // Usually only a 4-byte size_t is ours; the 8-byte form is the host
    // interpreter's own (lua_dump, 64-bit compilers), read with the same checks.
    return (s == 4 || s == 8) ? s : 0;
}

// Returning 0 tells lua_dump to go on; anything else would stop it.
int writerToString(lua_State*, const void* p, size_t sz, void* ud)
{
    static_cast<std::string*>(ud)->append(static_cast<const char*>(p), sz);
    return 0;
}

// Gives the name as error messages show it: "@main.lua" becomes "main.lua". A name starting with
// 0x1B is the chunk itself, which happens when loadstring gets no name and uses its first
// argument.
std::string messageName(const char* chunkName)
{
    if (!chunkName)
        return "?";
    if (*chunkName == '@' || *chunkName == '=')
        return chunkName + 1;
    if (*chunkName == 0x1B)
        return "binary string";
    return chunkName;
}

// string.dump in the script form.
int luaDump(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    // LuaChunk::dump takes the function from the top of the stack, so extra arguments are removed
    // first.
    lua_settop(L, 1);
    bool ok;
    {
        // The inner block ends the string's life before luaL_error, which does not return and may
        // skip destructors.
        std::string out;
        ok = LuaChunk::dump(L, out);
        if (ok)
            lua_pushlstring(L, out.data(), out.size());
    }
    if (!ok)
        return luaL_error(L, "unable to dump given function");
    return 1;
}

// loadstring(s [, name]) accepting the script form too.
int luaLoadString(lua_State* L)
{
    size_t len = 0;
    const char* s = luaL_checklstring(L, 1, &len);
    const char* name = luaL_optstring(L, 2, s);
    int status = LuaChunk::isBinary(s, len) ? LuaChunk::load(L, s, len, name) : luaL_loadbuffer(L, s, len, name);
    if (status == 0)
        return 1;
    // The loader left its message on top; nil is moved below it so that the caller receives nil,
    // message.
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

} // namespace

// Widens or keeps lengths to match this build's size_t and keeps source names. A bad header leaves
// out untouched.
bool LuaChunk::toHost(const char* data, size_t size, std::string& out, std::string& reason)
{
    int sizeT = headerSizeT(data, size);
    if (!sizeT) {
        reason = "bad header";
        return false;
    }
    Translator t(data, size, sizeT, int(sizeof(size_t)), false, out);
    return t.run(reason);
}

bool LuaChunk::toScript(const char* data, size_t size, std::string& out, std::string& reason)
{
    int sizeT = headerSizeT(data, size);
    if (!sizeT) {
        reason = "bad header";
        return false;
    }
    Translator t(data, size, sizeT, 4, true, out);
    return t.run(reason);
}

// Keeps luaL_loadbuffer's contract: 0 with the function pushed, or an error status with a message
// pushed, so callers handle both forms alike.
int LuaChunk::load(lua_State* L, const char* data, size_t size, const char* chunkName)
{
    bool ok;
    {
        std::string host;
        std::string reason;
        ok = toHost(data, size, host, reason);
        if (ok)
            return luaL_loadbuffer(L, host.data(), host.size(), chunkName);
        std::string message = messageName(chunkName) + ": " + reason + " in precompiled chunk";
        lua_pushlstring(L, message.data(), message.size());
    }
    return LUA_ERRSYNTAX;
}

// Expects the function on top of the stack and leaves it there. C functions are refused, as they
// have no bytecode.
bool LuaChunk::dump(lua_State* L, std::string& out)
{
    if (!lua_isfunction(L, -1) || lua_iscfunction(L, -1))
        return false;
    std::string host;
    if (lua_dump(L, writerToString, &host) != 0)
        return false;
    std::string reason;
    return toScript(host.data(), host.size(), out, reason);
}

// Call after the standard libraries are opened: without a string table the dump replacement is
// skipped, and opening the base library later would put its own loadstring back.
void LuaChunk::install(lua_State* L)
{
    lua_getglobal(L, "string");
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, luaDump);
        lua_setfield(L, -2, "dump");
    }
    lua_pop(L, 1);
    lua_pushcfunction(L, luaLoadString);
    lua_setglobal(L, "loadstring");
}

} // namespace cc
