#pragma once
// Binder kinds of the script services, whose functions read their
// arguments without type checks and take any count:
//
//   Loose<&fn>     a function called on its class table (cc.Native:vibrate()):
//                  arguments from 2, any count; missing ones read as nil
//   LooseF<&fn>    a free function taking a live receiver of its class
//                  first (checked by the binder), then arguments as Loose
//   NullText       a string or a number's text; anything else is null
//
// with OrZero<int> (anything else is 0) and AnyFunction (anything else is
// handler 0) from LuaBinderKindsExtra.h.
#include "lua/LuaBinder.h"
#include "lua/LuaBinderKindsExtra.h"

namespace cc {
namespace lua {

template <auto Function>
struct Loose : Free<Function, 2> {
    static constexpr bool variadic = true;
    static constexpr int minCount = 0;
};

template <auto Function>
struct LooseF : F<Function> {
    static constexpr bool variadic = true;
    static constexpr int minCount = 0;
};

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

} // namespace lua
} // namespace cc
