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
//   NullText         a string, a number's text, null for anything else
//   AnyBool          Lua truth: false for nil, false and an absent value
//   LengthOf         a byte count for the text argument just before it: a
//                    number in 0..#text (a non-number is 0); any other
//                    number refuses the call, so no length reads past its
//                    string
//   AnyCount<Form>   a form that takes any argument count
//   BytesOrNil       a result of bytes, or nil
//   TopOrNil         a result that is the value on top of the stack (the
//                    call's last argument) when present, nil when not: the
//                    answer of getters whose objects have no Lua class
//   quiet(name, ...) a row whose count and conversion mismatches return
//                    nothing (a bad receiver still raises)
//   HandlerFunction  a Lua function kept under a new handler id, as
//                    LuaFunction, named "LUA_FUNCTION" in type-check texts

#include "lua/LuaBinder.h"
#include "lua/tolua_fix.h"

#include <cmath>
#include <cstdint>
#include <string>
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

// ---- kinds of the functions that take any count and never raise ----

// A form that takes any argument count: absent arguments read as their
// kinds' empty values, extra ones are ignored (AnyCount<S<&fn>> on a class
// table, AnyCount<F<&fn>> with a checked receiver).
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
struct TopOrNil {
    bool present = false;
};
template <>
struct Push<TopOrNil> {
    static void push(lua_State* L, const TopOrNil& v)
    {
        if (v.present)
            lua_pushvalue(L, -1);
        else
            lua_pushnil(L);
    }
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

// A string or a number's text; anything else is null.
struct NullText {
    const char* text; // null: the value was neither a string nor a number
};
template <>
struct Arg<NullText> {
    using Store = const char*;
    static bool read(lua_State* L, int lo, Store& out)
    {
        out = lua_isstring(L, lo) ? lua_tostring(L, lo) : nullptr;
        return true;
    }
    static NullText get(const Store& s) { return NullText{s}; }
};
template <>
struct ArgName<NullText> {
    static constexpr const char* value = "string";
};

// A row whose count and argument mismatches return nothing; a bad receiver
// raises the invalid-self text.
template <class... Forms>
MethodRow quiet(const char* name, Forms... forms)
{
    return row<OVERLOADED>(name, forms...)
        .withCount(text::SILENT)
        .withArgs(text::SILENT)
        .withSelf(text::INVALID_SELF);
}

} // namespace lua
} // namespace cc
