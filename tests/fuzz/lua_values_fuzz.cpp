// Script data through every reader of Lua values: the bytes build one Lua
// value (nil, booleans, any double including NaN and infinities, strings with
// any bytes, nested tables, tables whose missing keys answer through an
// __index function, engine objects of a class, of a class below it, of
// another class and of a class without an entry, destroyed objects, foreign
// and light userdata, tables standing for an object), and each record,
// container and object reader the bindings use reads it; what a reader
// accepts is pushed back and read again. The readers never raise and never
// read out of bounds; an object list holds only live objects of its class.

#include "2d/text/Label.h"
#include "lua/LuaBinderRecords.h"
#include "lua/LuaConversions.h"
#include "lua/bindings/cc/LuaCoreGridActionRows.h"
#include "lua/bindings/physics/LuaPhysicsRecords.h"
#include "platform/FontDefinition.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <typeinfo>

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

// Engine objects for the object readers: a class (fz.Item), one below it
// (fz.SubItem), another class (fz.Other) and an item class without an
// entry in the type-name map.
struct FuzzItem : cc::Ref {
};
struct FuzzSubItem : FuzzItem {
};
struct FuzzOther : cc::Ref {
};
struct FuzzPlainItem : FuzzItem {
};

FuzzItem s_item;
FuzzSubItem s_subItem;
FuzzOther s_other;
FuzzPlainItem s_plainItem;

void declareFuzzTypes(lua_State* L)
{
    toluafix_open_tables(L);
    tolua_prepare_state(L);
    tolua_begin_module(L, nullptr);
    for (const char* t : {"fz.Item", "fz.SubItem", "fz.Other"})
        tolua_declare_type(L, t);
    tolua_declare_class(L, "Item", "fz.Item", "", nullptr);
    tolua_declare_class(L, "SubItem", "fz.SubItem", "fz.Item", nullptr);
    tolua_declare_class(L, "Other", "fz.Other", "", nullptr);
    tolua_end_module(L);
    cc::setLuaTypeName(typeid(FuzzItem).name(), "fz.Item");
    cc::setLuaTypeName(typeid(FuzzSubItem).name(), "fz.SubItem");
    cc::setLuaTypeName(typeid(FuzzOther).name(), "fz.Other");
}

// Pushes an object-like value chosen by the byte.
void pushObject(lua_State* L, uint8_t which)
{
    switch (which % 8) {
    case 0:
        tolua_push_object(L, static_cast<cc::Ref*>(&s_item), "fz.Item");
        break;
    case 1:
        tolua_push_object(L, static_cast<cc::Ref*>(&s_subItem), "fz.SubItem");
        break;
    case 2:
        tolua_push_object(L, static_cast<cc::Ref*>(&s_other), "fz.Other");
        break;
    case 3:
        tolua_push_object(L, static_cast<cc::Ref*>(&s_plainItem), "fz.Item");
        break;
    case 4: { // a destroyed object of the class
        *static_cast<void**>(lua_newuserdata(L, sizeof(void*))) = nullptr;
        luaL_getmetatable(L, "fz.Item");
        lua_setmetatable(L, -2);
        break;
    }
    case 5: // a userdata that is not the binding's
        *static_cast<void**>(lua_newuserdata(L, sizeof(void*))) = &s_item;
        break;
    case 6:
        lua_pushlightuserdata(L, &s_other);
        break;
    default: // a table standing for an object
        lua_newtable(L);
        lua_pushstring(L, ".c_instance");
        pushObject(L, uint8_t(which / 8 % 3));
        lua_rawset(L, -3);
        break;
    }
}

bool isFuzzItem(cc::Ref* r) { return r == &s_item || r == &s_subItem || r == &s_plainItem; }

// Pushes one value read from the bytes (depth bounds the nesting).
void pushValue(lua_State* L, Bytes& in, int depth)
{
    switch (in.next() % 10) {
    case 8:
    case 9:
        pushObject(L, in.next());
        break;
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

// The object readers: an object list holds only live items, is refused
// exactly when the array check refuses it, and pushed back it reads again
// as the items that have an entry; an object argument is an item or null.
void readObjects(lua_State* L, int v)
{
    cc::Vector<FuzzItem*> items;
    const bool isArray = cc::luaval_is_object_array(L, v, "fz.Item");
    const bool read = cc::luaval_to_ccvector(L, v, "fz.Item", &items);
    if (read != isArray)
        std::abort();
    ssize_t registered = 0;
    for (FuzzItem* item : items) {
        if (!isFuzzItem(item))
            std::abort();
        registered += item != &s_plainItem;
    }
    if (read) {
        cc::ccvector_to_luaval(L, items);
        cc::Vector<FuzzItem*> again;
        if (!cc::luaval_to_ccvector(L, lua_gettop(L), "fz.Item", &again) || again.size() != registered)
            std::abort();
        lua_pop(L, 1);
    }
    FuzzItem* one = &s_item;
    if (cc::luaval_to_object(L, v, "fz.Item", &one) && one && !isFuzzItem(one))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static lua_State* L = [] {
        lua_State* s = luaL_newstate();
        declareFuzzTypes(s);
        return s;
    }();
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
    readObjects(L, v);
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
