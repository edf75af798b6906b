// The `pack` module (interface in LuaPack.h). Written against the Lua C
// interface alone: nothing with a destructor lives in these frames, since
// argument errors unwind with longjmp.
#include "lua/bindings/extra/LuaPack.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

enum Order { LITTLE, BIG };

constexpr Order nativeOrder()
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return BIG;
#else
    return LITTLE;
#endif
}

// The largest repeat count read from a format; larger counts saturate.
constexpr size_t kMaxCount = size_t(1) << 30;

// A repeat count after position *i of the format, or `none` when there is
// no digit.
size_t readCount(const char* format, size_t length, size_t* i, size_t none)
{
    if (*i >= length || format[*i] < '0' || format[*i] > '9')
        return none;
    size_t n = 0;
    while (*i < length && format[*i] >= '0' && format[*i] <= '9') {
        n = n * 10 + size_t(format[*i] - '0');
        if (n > kMaxCount)
            n = kMaxCount;
        ++*i;
    }
    return n;
}

// A number truncated toward zero and reduced modulo 2^64; NaN and the
// infinities give 0. Every step is defined for every double.
uint64_t wrapToUint64(lua_Number d)
{
    if (!std::isfinite(d))
        return 0;
    lua_Number t = std::fmod(std::trunc(d), 18446744073709551616.0);
    if (t >= 0)
        return uint64_t(t);
    return 0 - uint64_t(-t);
}

// Bytes of an integer field (its low `size` bytes) in the order in force.
void putInteger(luaL_Buffer* b, uint64_t v, int size, Order order)
{
    char bytes[8];
    for (int k = 0; k < size; ++k) {
        unsigned char byte = static_cast<unsigned char>(v >> (8 * k));
        bytes[order == LITTLE ? k : size - 1 - k] = static_cast<char>(byte);
    }
    luaL_addlstring(b, bytes, size_t(size));
}

uint64_t getInteger(const unsigned char* p, int size, Order order)
{
    uint64_t v = 0;
    for (int k = 0; k < size; ++k)
        v |= uint64_t(p[order == LITTLE ? k : size - 1 - k]) << (8 * k);
    return v;
}

// Bytes of a float or double in the order in force (host bytes are in the
// host's order).
void putFloating(luaL_Buffer* b, const void* value, int size, Order order)
{
    char bytes[8];
    std::memcpy(bytes, value, size_t(size));
    if (order != nativeOrder()) {
        for (int k = 0; k < size / 2; ++k) {
            char c = bytes[k];
            bytes[k] = bytes[size - 1 - k];
            bytes[size - 1 - k] = c;
        }
    }
    luaL_addlstring(b, bytes, size_t(size));
}

void getFloating(const unsigned char* p, void* out, int size, Order order)
{
    unsigned char bytes[8];
    std::memcpy(bytes, p, size_t(size));
    if (order != nativeOrder()) {
        for (int k = 0; k < size / 2; ++k) {
            unsigned char c = bytes[k];
            bytes[k] = bytes[size - 1 - k];
            bytes[size - 1 - k] = c;
        }
    }
    std::memcpy(out, bytes, size_t(size));
}

float toFloatField(lua_Number d)
{
    if (d > FLT_MAX)
        return INFINITY;
    if (d < -FLT_MAX)
        return -INFINITY;
    return static_cast<float>(d);
}

// Sizes of the integer letters; 0 for other letters.
int integerSize(char c)
{
    switch (c) {
    case 'c': case 'b': return 1;
    case 'h': case 'H': return 2;
    case 'i': case 'I': return 4;
    case 'l': case 'L': return 8;
    default: return 0;
    }
}

bool isSigned(char c) { return c == 'c' || c == 'h' || c == 'i' || c == 'l'; }

// Width of the length field of a counted text; 0 for other letters.
int lengthFieldSize(char c) { return c == 'p' ? 1 : c == 'P' ? 2 : c == 'a' ? 8 : 0; }

// Argument `arg` of pack, which must be present: an index past the top may
// lie beyond the stack's room, where no Lua function may read.
void requireArgument(lua_State* L, int arg)
{
    if (arg > lua_gettop(L))
        luaL_argerror(L, arg, "value expected");
}

int packValues(lua_State* L)
{
    size_t length = 0;
    const char* format = luaL_checklstring(L, 1, &length);
    int arg = 2;
    Order order = nativeOrder();
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (size_t i = 0; i < length;) {
        char c = format[i++];
        switch (c) {
        case '<': order = LITTLE; continue;
        case '>': order = BIG; continue;
        case '=': order = nativeOrder(); continue;
        default: break;
        }
        size_t count = readCount(format, length, &i, 1);
        const bool known = integerSize(c) || c == 'f' || c == 'd' || c == 'n' || c == 'z' || c == 'A' || lengthFieldSize(c);
        for (size_t n = 0; known && n < count; ++n) {
            requireArgument(L, arg);
            if (int size = integerSize(c)) {
                putInteger(&b, wrapToUint64(luaL_checknumber(L, arg++)), size, order);
            } else if (c == 'f') {
                float f = toFloatField(luaL_checknumber(L, arg++));
                putFloating(&b, &f, 4, order);
            } else if (c == 'd' || c == 'n') {
                double d = luaL_checknumber(L, arg++);
                putFloating(&b, &d, 8, order);
            } else if (c == 'z' || c == 'A' || lengthFieldSize(c)) {
                size_t l = 0;
                const char* s = luaL_checklstring(L, arg, &l);
                if (int field = lengthFieldSize(c)) {
                    if (field < 8 && l >> (8 * field) != 0)
                        luaL_argerror(L, arg, "string too long for its length field");
                    putInteger(&b, uint64_t(l), field, order);
                }
                luaL_addlstring(&b, s, l);
                if (c == 'z')
                    luaL_addchar(&b, '\0');
                ++arg;
            } else {
                break; // not a letter of ours: skipped
            }
        }
    }
    luaL_pushresult(&b);
    return 1;
}

int unpackValues(lua_State* L)
{
    size_t size = 0;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(luaL_checklstring(L, 1, &size));
    size_t length = 0;
    const char* format = luaL_checklstring(L, 2, &length);
    lua_Number init = luaL_optnumber(L, 3, 1);
    // The position to read from, 0-based; past the end reads nothing.
    size_t pos = 0;
    if (init > lua_Number(size) + 1)
        pos = size;
    else if (init > 1)
        pos = size_t(init) - 1;
    Order order = nativeOrder();
    // The next position goes first: its slot is filled at the end.
    lua_pushnil(L);
    const int slot = lua_gettop(L);
    int results = 1;
    bool stopped = false;
    for (size_t i = 0; i < length && !stopped;) {
        char c = format[i++];
        switch (c) {
        case '<': order = LITTLE; continue;
        case '>': order = BIG; continue;
        case '=': order = nativeOrder(); continue;
        default: break;
        }
        const size_t left0 = size - pos;
        size_t count = readCount(format, length, &i, c == 'A' ? left0 : 1);
        if (c == 'A') {
            if (count > left0) {
                stopped = true;
                break;
            }
            luaL_checkstack(L, 1, "too many results");
            lua_pushlstring(L, reinterpret_cast<const char*>(s + pos), count);
            pos += count;
            ++results;
            continue;
        }
        for (size_t n = 0; n < count && !stopped; ++n) {
            const size_t left = size - pos;
            if (int width = integerSize(c)) {
                if (left < size_t(width)) {
                    stopped = true;
                    break;
                }
                uint64_t v = getInteger(s + pos, width, order);
                lua_Number value;
                if (isSigned(c)) {
                    // Sign-extend from the field's width.
                    int shift = 64 - 8 * width;
                    value = lua_Number(int64_t(v << shift) >> shift);
                } else {
                    value = lua_Number(v);
                }
                luaL_checkstack(L, 1, "too many results");
                lua_pushnumber(L, value);
                pos += size_t(width);
            } else if (c == 'f') {
                if (left < 4) {
                    stopped = true;
                    break;
                }
                float f;
                getFloating(s + pos, &f, 4, order);
                luaL_checkstack(L, 1, "too many results");
                lua_pushnumber(L, f);
                pos += 4;
            } else if (c == 'd' || c == 'n') {
                if (left < 8) {
                    stopped = true;
                    break;
                }
                double d;
                getFloating(s + pos, &d, 8, order);
                luaL_checkstack(L, 1, "too many results");
                lua_pushnumber(L, d);
                pos += 8;
            } else if (c == 'z') {
                const void* zero = std::memchr(s + pos, 0, left);
                if (!zero) {
                    stopped = true;
                    break;
                }
                size_t l = size_t(static_cast<const unsigned char*>(zero) - (s + pos));
                luaL_checkstack(L, 1, "too many results");
                lua_pushlstring(L, reinterpret_cast<const char*>(s + pos), l);
                pos += l + 1;
            } else if (int field = lengthFieldSize(c)) {
                if (left < size_t(field)) {
                    stopped = true;
                    break;
                }
                uint64_t l = getInteger(s + pos, field, order);
                if (l > uint64_t(left - size_t(field))) {
                    stopped = true;
                    break;
                }
                luaL_checkstack(L, 1, "too many results");
                lua_pushlstring(L, reinterpret_cast<const char*>(s + pos + field), size_t(l));
                pos += size_t(field) + size_t(l);
            } else {
                break; // not a letter of ours: skipped
            }
            ++results;
        }
    }
    lua_pushnumber(L, lua_Number(pos + 1));
    lua_replace(L, slot);
    return results;
}

} // namespace

extern "C" int luaopen_pack(lua_State* L)
{
    lua_getglobal(L, "string");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setglobal(L, "string");
    }
    lua_pushcfunction(L, packValues);
    lua_setfield(L, -2, "pack");
    lua_pushcfunction(L, unpackValues);
    lua_setfield(L, -2, "unpack");
    return 1;
}
