#pragma once
// Lenient argument kinds for the binder: readers that accept any value and
// make a default of what they cannot use, for functions that never raise an
// argument error (handler registrations, factories that read loosely).
//
//   OrZero<int32_t>  a number truncated toward zero; any other value is 0
//   AnyFunction      a function kept under a new handler id; any other
//                    value is the id 0 (no handler)
//   OrNull<T*>       a live object of T (or below); any other value, nil and
//                    a destroyed object included, is null
//   OrDefault<R>     a record read by its reader (a size, a point); a value
//                    that is not one leaves the record at its zero value
//   AnyText          a string, a number's text, "" for anything else
//   HandlerFunction  a Lua function kept under a new handler id, as
//                    LuaFunction, named "LUA_FUNCTION" in type-check texts

#include "lua/LuaBinder.h"
#include "lua/tolua_fix.h"

#include <cstdint>
#include <type_traits>

namespace cc {
namespace lua {

template <class T>
struct OrZero {
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>, "OrZero reads integers");
    T value;
    operator T() const { return value; }
};

template <class T>
struct Arg<OrZero<T>> {
    using Store = T;
    static bool read(lua_State* L, int lo, Store& out)
    {
        out = 0;
        if (lua_type(L, lo) == LUA_TNUMBER || lua_isnumber(L, lo)) {
            lua_Number n = lua_tonumber(L, lo);
            if constexpr (sizeof(T) <= 4)
                out = T(luaNumberToInt32(n));
            else
                out = T(luaNumberToInt64(n));
        }
        return true;
    }
    static OrZero<T> get(const Store& s) { return OrZero<T>{s}; }
};
template <class T>
struct ArgName<OrZero<T>> {
    static constexpr const char* value = "number";
};

// A text that any value gives: a string, a number's text, "" for anything
// else.
struct AnyText {
    StringView text;
};
template <>
struct Arg<AnyText> {
    using Store = StringView;
    static bool read(lua_State* L, int lo, Store& out)
    {
        out = StringView{"", 0};
        if (lua_isstring(L, lo))
            out.data = lua_tolstring(L, lo, &out.size);
        return true;
    }
    static AnyText get(const Store& s) { return AnyText{s}; }
};

struct AnyFunction {
    int handler; // 0: the value was not a function
};

template <>
struct Arg<AnyFunction> {
    struct Store {
        lua_State* L;
        int index;
    };
    static bool read(lua_State* L, int lo, Store& out)
    {
        out = Store{L, lo};
        return true;
    }
    // Stored only when the call is made, after every argument was read.
    static AnyFunction get(const Store& s)
    {
        return AnyFunction{lua_isfunction(s.L, s.index) ? toluafix_register_function(s.L, s.index, 0) : 0};
    }
};
template <>
struct ArgName<AnyFunction> {
    static constexpr const char* value = "function";
};

struct HandlerFunction : LuaFunction {
};
template <>
struct Arg<HandlerFunction> {
    using Store = Arg<LuaFunction>::Store;
    static bool read(lua_State* L, int lo, Store& out) { return Arg<LuaFunction>::read(L, lo, out); }
    static HandlerFunction get(const Store& s) { return HandlerFunction{Arg<LuaFunction>::get(s)}; }
};
template <>
struct ArgName<HandlerFunction> {
    static constexpr const char* value = "LUA_FUNCTION";
};

template <class T>
struct OrNull;
template <class T>
struct OrNull<T*> {
    T* p;
    operator T*() const { return p; }
    T* operator->() const { return p; }
};

template <class T>
struct Arg<OrNull<T*>> {
    using Store = T*;
    static bool read(lua_State* L, int lo, Store& out)
    {
        out = static_cast<T*>(liveObjectOf(L, lo, LuaTypeOf<std::remove_cv_t<T>>::name));
        return true;
    }
    static OrNull<T*> get(const Store& s) { return OrNull<T*>{s}; }
};
template <class T>
struct ArgName<OrNull<T*>> {
    static constexpr const char* value = LuaTypeOf<std::remove_cv_t<T>>::name;
};

template <class R>
struct OrDefault {
    R value;
    operator const R&() const { return value; }
};

template <class R>
struct Arg<OrDefault<R>> {
    using Store = R;
    static bool read(lua_State* L, int lo, Store& out)
    {
        out = R{};
        if (!Arg<R>::read(L, lo, out))
            out = R{};
        return true;
    }
    static OrDefault<R> get(const Store& s) { return OrDefault<R>{s}; }
};
template <class R>
struct ArgName<OrDefault<R>> {
    static constexpr const char* value = "table";
};

} // namespace lua
} // namespace cc
