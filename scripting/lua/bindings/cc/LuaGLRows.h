#pragma once
// Binder glue of the GL node and the gl table: the node's Lua type and the
// table results.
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
