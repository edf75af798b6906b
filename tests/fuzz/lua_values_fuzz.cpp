// Script data through every reader of Lua values: the bytes build one Lua
// value (nil, booleans, any double including NaN and infinities, strings with
// any bytes, nested tables, tables whose missing keys answer through an
// __index function), and each record, container and object reader the
// bindings use reads it; what a reader accepts is pushed back and read again.
// The readers never raise and never read out of bounds.

#include "2d/Label.h"
#include "lua/LuaBinderRecords.h"
#include "lua/LuaConversions.h"
#include "lua/bindings/cc/LuaCoreGridActionRows.h"
#include "lua/bindings/physics/LuaPhysicsRecords.h"
#include "platform/FontDefinition.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

struct Bytes {
    const uint8_t* p;
    size_t n;
    uint8_t next()
    {
        if (!n)
            return 0;
        --n;
        return *p++;
    }
};

// Pushes one value read from the bytes (depth bounds the nesting).
void pushValue(lua_State* L, Bytes& in, int depth)
{
    switch (in.next() % 8) {
    case 0:
        lua_pushnil(L);
        break;
    case 1:
        lua_pushboolean(L, in.next() & 1);
        break;
    case 2: {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = bits << 8 | in.next();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        lua_pushnumber(L, d);
        break;
    }
    case 3:
        lua_pushnumber(L, double(int8_t(in.next())));
        break;
    case 4: {
        size_t len = in.next() % 24;
        std::string s;
        for (size_t i = 0; i < len; ++i)
            s += char(in.next());
        lua_pushlstring(L, s.data(), s.size());
        break;
    }
    default: {
        lua_newtable(L);
        if (depth <= 0)
            break;
        int entries = in.next() % 8;
        for (int i = 0; i < entries && in.n; ++i) {
            // Keys: array slots, the record keys the readers ask for, or any value.
            static const char* const keys[] = {"x",        "y",          "z",        "w",         "width",       "height",
                                               "r",        "g",          "b",        "a",         "src",         "dst",
                                               "tx",       "ty",         "c",        "d",         "density",     "friction",
                                               "restitution", "fontFilePath", "fontSize", "glyphs", "customGlyphs", "outlineSize",
                                               "distanceFieldEnabled", "fontName", "fontFillColor", "fontDimensions",
                                               "shadowEnabled", "strokeColor"};
            uint8_t k = in.next();
            if (k % 3 == 0)
                lua_pushnumber(L, double(k % 20 + 1));
            else if (k % 3 == 1)
                lua_pushstring(L, keys[k % (sizeof keys / sizeof keys[0])]);
            else
                pushValue(L, in, 0);
            pushValue(L, in, depth - 1);
            if (lua_isnil(L, -2) || (lua_isnumber(L, -2) && lua_tonumber(L, -2) != lua_tonumber(L, -2)))
                lua_pop(L, 2); // nil and NaN cannot be keys
            else
                lua_rawset(L, -3);
        }
        if (in.next() % 4 == 0) {
            // Missing keys answer through a function.
            lua_newtable(L);
            luaL_dostring(L, "return function(t, k) return 7 end");
            lua_setfield(L, -2, "__index");
            lua_setmetatable(L, -2);
        }
        break;
    }
    }
}

template <class T>
void readPushRead(lua_State* L, int lo)
{
    typename cc::lua::Arg<T>::Store s{};
    if (cc::lua::Arg<T>::read(L, lo, s)) {
        cc::lua::Push<T>::push(L, cc::lua::Arg<T>::get(s));
        typename cc::lua::Arg<T>::Store again{};
        cc::lua::Arg<T>::read(L, lua_gettop(L), again);
        lua_pop(L, 1);
    }
}

template <class T>
void readOnly(lua_State* L, int lo)
{
    typename cc::lua::Arg<T>::Store s{};
    if (cc::lua::Arg<T>::read(L, lo, s))
        (void)cc::lua::Arg<T>::get(s);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static lua_State* L = luaL_newstate();
    Bytes in{data, size};
    pushValue(L, in, 4);
    int v = lua_gettop(L);
    using namespace cc;
    readPushRead<Vec2>(L, v);
    readPushRead<Vec3>(L, v);
    readPushRead<Vec4>(L, v);
    readPushRead<Quaternion>(L, v);
    readPushRead<Size>(L, v);
    readPushRead<Rect>(L, v);
    readPushRead<Color3B>(L, v);
    readPushRead<Color4B>(L, v);
    readPushRead<Color4F>(L, v);
    readPushRead<Mat4>(L, v);
    readPushRead<BlendFunc>(L, v);
    readPushRead<PhysicsMaterial>(L, v);
    readPushRead<Value>(L, v);
    readPushRead<ValueMap>(L, v);
    readPushRead<ValueVector>(L, v);
    readPushRead<ValueMapIntKey>(L, v);
    readPushRead<TTFConfig>(L, v);
    readPushRead<std::vector<std::string>>(L, v);
    readOnly<AffineTransform>(L, v);
    readOnly<FontDefinition>(L, v);
    readOnly<std::vector<int>>(L, v);
    readOnly<std::vector<float>>(L, v);
    readOnly<int>(L, v);
    readOnly<unsigned>(L, v);
    readOnly<unsigned short>(L, v);
    readOnly<std::string>(L, v);
    Vec2* points = nullptr;
    int count = 0;
    if (luaval_to_array_of_vec2(L, v, &points, &count))
        delete[] points;
    std::vector<Vec2> splinePoints;
    lua::readPointTable(L, v, splinePoints);
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
