#pragma once
// Binder glue for the records, values and scalar arrays that the binding
// modules pass beyond the binder's own: Vec4, Quaternion, BlendFunc,
// AffineTransform (argument only), TTFConfig, Value, ValueMapIntKey and
// arrays of ints and floats (arguments only). Table shapes are those of
// the conversions (lua/LuaConversions.h).
//
// Every Store here is trivially destructible, so the binder may unwind over
// it. Arguments that become containers are checked when read and built for
// the call from the argument still on the Lua stack (the container readers
// use raw access, so building them raises no Lua error).

#include "lua/LuaBinder.h"

#include <type_traits>
#include <vector>

namespace cc {
namespace lua {

CORVID_LUA_RECORD_ARG(Vec4, luaval_to_vec4)
CORVID_LUA_RECORD_ARG(Quaternion, luaval_to_quaternion)
CORVID_LUA_RECORD_ARG(BlendFunc, luaval_to_blendfunc)
CORVID_LUA_RECORD_ARG(AffineTransform, luaval_to_affinetransform)
CORVID_LUA_RECORD_PUSH(Vec4, vec4_to_luaval)
CORVID_LUA_RECORD_PUSH(Quaternion, quaternion_to_luaval)
CORVID_LUA_RECORD_PUSH(BlendFunc, blendfunc_to_luaval)
CORVID_LUA_RECORD_PUSH(Value, ccvalue_to_luaval)
CORVID_LUA_RECORD_PUSH(ValueMapIntKey, ccvaluemapintkey_to_luaval)
CORVID_LUA_RECORD_PUSH(TTFConfig, ttfconfig_to_luaval)

// The argument's place on the Lua stack, for the arguments built at the
// call.
struct StackSlot {
    lua_State* L;
    int index;
};

// Any Lua value; what converts to nothing (nil, a function...) is an empty
// Value.
template <>
struct Arg<Value> {
    using Store = StackSlot;
    static bool read(lua_State* L, int lo, Store& out)
    {
        out = StackSlot{L, lo};
        return true;
    }
    static Value get(const Store& s)
    {
        Value v;
        luaval_to_ccvalue(s.L, s.index, &v);
        return v;
    }
};

// A table whose keys are decimal texts.
template <>
struct Arg<ValueMapIntKey> {
    using Store = StackSlot;
    static bool read(lua_State* L, int lo, Store& out)
    {
        out = StackSlot{L, lo};
        return lua_istable(L, lo);
    }
    static ValueMapIntKey get(const Store& s)
    {
        ValueMapIntKey m;
        luaval_to_ccvaluemapintkey(s.L, s.index, &m);
        return m;
    }
};

// An array table; elements that are not numbers are skipped.
template <class T>
struct Arg<std::vector<T>, std::enable_if_t<std::is_same_v<T, int> || std::is_same_v<T, float>>> {
    using Store = StackSlot;
    static bool read(lua_State* L, int lo, Store& out)
    {
        out = StackSlot{L, lo};
        return lua_istable(L, lo);
    }
    static std::vector<T> get(const Store& s)
    {
        std::vector<T> v;
        if constexpr (std::is_same_v<T, int>)
            luaval_to_std_vector_int(s.L, s.index, &v);
        else
            luaval_to_std_vector_float(s.L, s.index, &v);
        return v;
    }
};

// A TrueType configuration table. Its texts stay in the Lua strings the
// argument table holds, so the configuration's customGlyphs is valid for
// the call. get is a template only so that this header needs no label
// header: it is instantiated where a binding passes a configuration.
template <>
struct Arg<TTFConfig> {
    using Store = TTFConfigFields;
    static bool read(lua_State* L, int lo, Store& out) { return luaval_to_ttfconfig_fields(L, lo, &out); }
    template <class Config = TTFConfig>
    static Config get(const Store& s)
    {
        Config config;
        ttfconfig_from_fields(s, &config);
        return config;
    }
};

} // namespace lua
} // namespace cc
