#pragma once
// Argument and result kinds of the extra module's service functions, which
// read their arguments without type checks: a missing argument reads as
// its empty value (AnyText "", OrZero 0, AnyFunction id 0, AnyBool false).
//
//   AnyCount<Form>   a form that takes any argument count: absent
//                    arguments are read as their kinds' empty values, extra
//                    ones are ignored
//   AnyBool          Lua truth: false for nil, false and an absent value
//   LengthOf         a byte count for the text argument just before it:
//                    a number in 0..#text (a non-number is 0); any other
//                    number refuses the call ("invalid arguments"), so no
//                    script length reads past its string
//   BytesOrNil       a result of bytes, or nil

#include "lua/LuaBinderKindsExtra.h"

#include <cmath>
#include <string>

namespace cc {
namespace lua {

template <class Form>
struct AnyCount : Form {
    static constexpr int minCount = 0;
    static constexpr bool variadic = true;
};

struct AnyBool {
    bool value;
    operator bool() const { return value; }
};
template <>
struct Arg<AnyBool> {
    using Store = bool;
    static bool read(lua_State* L, int lo, Store& out)
    {
        out = lua_toboolean(L, lo) != 0;
        return true;
    }
    static AnyBool get(const Store& s) { return AnyBool{s}; }
};
template <>
struct ArgName<AnyBool> {
    static constexpr const char* value = "boolean";
};

struct LengthOf {
    size_t value;
};
template <>
struct Arg<LengthOf> {
    using Store = size_t;
    static bool read(lua_State* L, int lo, Store& out)
    {
        out = 0;
        if (!lua_isnumber(L, lo))
            return true;
        lua_Number n = std::trunc(lua_tonumber(L, lo));
        size_t available = lua_isstring(L, lo - 1) ? lua_objlen(L, lo - 1) : 0;
        if (!(n >= 0) || n > lua_Number(available))
            return false;
        out = size_t(n);
        return true;
    }
    static LengthOf get(const Store& s) { return LengthOf{s}; }
};
template <>
struct ArgName<LengthOf> {
    static constexpr const char* value = "number";
};

struct BytesOrNil {
    bool present = false;
    std::string bytes;

    static BytesOrNil nil() { return BytesOrNil{}; }
    static BytesOrNil of(std::string b) { return BytesOrNil{true, std::move(b)}; }
};
template <>
struct Push<BytesOrNil> {
    static void push(lua_State* L, const BytesOrNil& v)
    {
        if (v.present)
            lua_pushlstring(L, v.bytes.data(), v.bytes.size());
        else
            lua_pushnil(L);
    }
};

} // namespace lua
} // namespace cc
