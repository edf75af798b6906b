#pragma once
// Binder glue of the GL node and the gl table: the node's Lua type, the
// array-table argument of the bulk functions, the table results, and
// Checked results for calls refused after their arguments converted.
//
// cc.GLNode is registered without a type-name map entry, so objects reach
// Lua as cc.GLNode only through the rows that return a GLNode.

#include "lua/LuaBinder.h"
#include "lua/bindings/cc/LuaCoreBindings.h"
#include "lua/bindings/cc/LuaGLNode.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

CORVID_LUA_TYPE(cc::GLNode, "cc.GLNode")

namespace cc {
namespace lua {

// An array table as it lies on the Lua stack, with its length (#t).
struct LuaArray {
    lua_State* L = nullptr;
    int index = 0;
    size_t length = 0;

    // Entry i (from 1) as a number; a missing or non-number entry is 0.
    lua_Number at(size_t i) const
    {
        lua_rawgeti(L, index, int(i));
        lua_Number n = lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : 0;
        lua_pop(L, 1);
        return n;
    }
};

template <>
struct Arg<LuaArray> {
    using Store = LuaArray;
    static bool read(lua_State* L, int lo, Store& out)
    {
        if (!lua_istable(L, lo))
            return false;
        out = LuaArray{L, lo, lua_objlen(L, lo)};
        return true;
    }
    static const LuaArray& get(const Store& s) { return s; }
};
template <>
struct ArgName<LuaArray> {
    static constexpr const char* value = "table";
};

// A call that converted its arguments but may not be made: the row raises
// its argument text naming argument `index` and what it expected there.
struct Refusal {
    int index = 0;
    const char* expected = nullptr;
};

template <class R = void>
struct Checked {
    Refusal refused;
    R value{};
};
template <>
struct Checked<void> {
    Refusal refused;
};

inline Checked<> refuse(int index, const char* expected) { return Checked<>{Refusal{index, expected}}; }
template <class R>
Checked<R> refuseWith(int index, const char* expected)
{
    Checked<R> c;
    c.refused = Refusal{index, expected};
    return c;
}

namespace detail {
// Raises the row's argument text for a refusal (does not return).
inline void raiseRefusal(lua_State* L, const Refusal& r)
{
    raiseCallError(L, BAD_ARGUMENTS, 1, CallFailure{r.index, r.expected});
}
} // namespace detail

template <class R>
struct Push<Checked<R>> {
    // The error unwinds over the result, so it must need no destructor.
    static_assert(std::is_trivially_destructible_v<R>, "a refusable result must be trivially destructible");
    static constexpr int count = detail::PushCount<PushOf<R>>::value;
    static void push(lua_State* L, const Checked<R>& c)
    {
        if (c.refused.index)
            detail::raiseRefusal(L, c.refused);
        else
            PushOf<R>::push(L, c.value);
    }
};
template <>
struct Push<Checked<void>> {
    static constexpr int count = 0;
    static void push(lua_State* L, const Checked<void>& c)
    {
        if (c.refused.index)
            detail::raiseRefusal(L, c.refused);
    }
};

// Bytes pushed as an array of numbers 0..255 (keys 1..n).
struct ByteTable {
    const uint8_t* data = nullptr;
    size_t size = 0;
};
template <>
struct Push<ByteTable> {
    static void push(lua_State* L, const ByteTable& t)
    {
        lua_createtable(L, int(t.size), 0);
        for (size_t i = 0; i < t.size; ++i) {
            lua_pushnumber(L, t.data[i]);
            lua_rawseti(L, -2, int(i + 1));
        }
    }
};

// Up to 16 numbers pushed as an array (a uniform's components).
struct SmallNumberTable {
    double values[16] = {};
    int size = 0;
};
template <>
struct Push<SmallNumberTable> {
    static void push(lua_State* L, const SmallNumberTable& t)
    {
        lua_createtable(L, t.size, 0);
        for (int i = 0; i < t.size; ++i) {
            lua_pushnumber(L, t.values[i]);
            lua_rawseti(L, -2, i + 1);
        }
    }
};

// GL object names pushed as an array.
struct NameList {
    std::vector<uint32_t> names;
};
template <>
struct Push<NameList> {
    static void push(lua_State* L, const NameList& t)
    {
        lua_createtable(L, int(t.names.size()), 0);
        for (size_t i = 0; i < t.names.size(); ++i) {
            lua_pushnumber(L, t.names[i]);
            lua_rawseti(L, -2, int(i + 1));
        }
    }
};

} // namespace lua
} // namespace cc
