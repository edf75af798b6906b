/*
 * Builds, copies and frees tagged native values, and hands out integer ids for Lua functions. A
 * factory starts from a default value, sets the tag and fills the matching payload; dictionaries
 * and lists become heap copies that the value owns, and an engine object is held through one
 * reference. Copying and assignment go through copy, assignment and destruction through reset, so
 * ownership is handled in those two places. The function ids are separate from the values and live
 * in two tables of the Lua registry.
 */
#include "lua/LuaValue.h"

#include "lua/LuaHeaders.h"

namespace cc {

LuaValue LuaValue::intValue(int v)
{
    LuaValue r;
    r._type = LuaValueTypeInt;
    r._int = v;
    return r;
}

LuaValue LuaValue::floatValue(float v)
{
    LuaValue r;
    r._type = LuaValueTypeFloat;
    r._float = v;
    return r;
}

LuaValue LuaValue::booleanValue(bool v)
{
    LuaValue r;
    r._type = LuaValueTypeBoolean;
    r._bool = v;
    return r;
}

LuaValue LuaValue::stringValue(const char* v)
{
    LuaValue r;
    r._type = LuaValueTypeString;
    // A std::string cannot be built from a null pointer, so null becomes the empty string.
    r._string = v ? v : "";
    return r;
}

LuaValue LuaValue::stringValue(const std::string& v) { return stringValue(v.c_str()); }

LuaValue LuaValue::dictValue(const LuaValueDict& v)
{
    LuaValue r;
    r._type = LuaValueTypeDict;
    r._dict = new LuaValueDict(v);
    return r;
}

LuaValue LuaValue::arrayValue(const LuaValueArray& v)
{
    LuaValue r;
    r._type = LuaValueTypeArray;
    r._array = new LuaValueArray(v);
    return r;
}

LuaValue LuaValue::ccobjectValue(Ref* object, const char* objectTypename)
{
    LuaValue r;
    r._type = LuaValueTypeObject;
    r._object = object;
    if (object)
        object->retain();
    r._objectTypename = objectTypename ? objectTypename : "";
    return r;
}

LuaValue LuaValue::ccobjectValue(Ref* object, const std::string& objectTypename) { return ccobjectValue(object, objectTypename.c_str()); }

LuaValue::LuaValue(const LuaValue& rhs) { copy(rhs); }

LuaValue& LuaValue::operator=(const LuaValue& rhs)
{
    // Without this check, reset would free the payload that copy is about to read.
    if (this != &rhs) {
        reset();
        copy(rhs);
    }
    return *this;
}

LuaValue::~LuaValue() { reset(); }

// Overwrites the pointers without freeing them, so the target must own nothing: the copy
// constructor starts from the member defaults, and assignment calls reset first. Dictionaries and
// lists are cloned with their nested values, while the object is shared and retained once more.
void LuaValue::copy(const LuaValue& rhs)
{
    _type = rhs._type;
    _int = rhs._int;
    _float = rhs._float;
    _bool = rhs._bool;
    _string = rhs._string;
    _dict = rhs._dict ? new LuaValueDict(*rhs._dict) : nullptr;
    _array = rhs._array ? new LuaValueArray(*rhs._array) : nullptr;
    _object = rhs._object;
    if (_object)
        _object->retain();
    _objectTypename = rhs._objectTypename;
}

// The tag and the plain numbers keep their old values, as copy overwrites them or the value is
// being destroyed.
void LuaValue::reset()
{
    delete _dict;
    _dict = nullptr;
    delete _array;
    _array = nullptr;
    if (_object)
        _object->release();
    _object = nullptr;
    _string.clear();
    _objectTypename.clear();
}

// The id table is keyed by the function itself, so a function keeps its id. In a fresh process the
// first call gives id 1 with count 1, a second call for the same function id 1 with count 2, and
// another function id 2.
int LuaBridge::retainLuaFunction(lua_State* L, int index, int* retainCount)
{
    static int s_newFunctionId = 0;
    int top = lua_gettop(L);
    // Made absolute before anything is pushed, since pushes shift relative indices: with three
    // values on the stack, -1 becomes 3.
    int fn = index > 0 || index <= LUA_REGISTRYINDEX ? index : top + index + 1;
    // Each pass leaves its table on the stack, so the key order fixes ids at top + 1 and retains
    // at top + 2.
    for (const char* key : {"lua_bridge_function_id", "lua_bridge_function_id_retain"}) {
        lua_pushstring(L, key);
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushstring(L, key);
            lua_pushvalue(L, -2);
            lua_rawset(L, LUA_REGISTRYINDEX);
        }
    }
    int ids = top + 1;
    int retains = top + 2;
    lua_pushvalue(L, fn);
    lua_rawget(L, ids);
    int id;
    if (lua_isnumber(L, -1)) {
        id = int(lua_tointeger(L, -1));
    } else {
        id = ++s_newFunctionId;
        lua_pushvalue(L, fn);
        lua_pushinteger(L, id);
        lua_rawset(L, ids);
    }
    lua_pop(L, 1);
    lua_pushinteger(L, id);
    lua_rawget(L, retains);
    int count = lua_isnumber(L, -1) ? int(lua_tointeger(L, -1)) + 1 : 1;
    lua_pop(L, 1);
    lua_pushinteger(L, id);
    lua_pushinteger(L, count);
    lua_rawset(L, retains);
    lua_settop(L, top);
    if (retainCount)
        *retainCount = count;
    return id;
}

} // namespace cc
