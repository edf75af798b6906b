/*
 * Links engine objects and script functions to integer ids kept in three registry tables: pointer
 * by id, type name by id, and function by id. The first push of an object gives it an id and
 * records its pointer and type; later pushes reuse that id. Removing the object uses the two
 * records to find its userdata and cut it off from the native pointer. Functions have their own
 * counter and stay referenced until their id is removed. The tables must be opened before any
 * other call that uses them.
 */
#include "lua/tolua_fix.h"

#include "base/Ref.h"
#include "lua/LuaConversions.h"

#include <climits>
#include <cstdio>
#include <string>

namespace {
int s_functionRefId = 0;

void pushRegistry(lua_State* L, const char* key)
{
    lua_pushstring(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
}
} // namespace

// Stores new tables unconditionally, so calling it again on a state in use would lose every id
// recorded there.
void toluafix_open_tables(lua_State* L)
{
    for (const char* key : {TOLUA_REFID_PTR_MAPPING, TOLUA_REFID_TYPE_MAPPING, TOLUA_REFID_FUNCTION_MAPPING}) {
        lua_pushstring(L, key);
        lua_newtable(L);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
}

namespace {
bool luaIdTaken(lua_State* L, int id)
{
    pushRegistry(L, TOLUA_REFID_PTR_MAPPING);
    lua_pushinteger(L, id);
    lua_rawget(L, -2);
    const bool taken = !lua_isnil(L, -1);
    lua_pop(L, 2);
    return taken;
}

// Lua ids are positive ints (0 means none, -1 dying): past INT_MAX objects
// the object id no longer fits and a free one is taken instead.
int freeLuaId(lua_State* L, uint64_t objectId)
{
    static int s_nextSpare = 1;
    // Until a spare id is given, an object id that fits is free: ids are
    // never reused.
    static bool s_spareGiven = false;
    // Object id 42 becomes Lua id 42, while 2147483648, one past INT_MAX, goes to the search
    // below. Once a spare has been given, a small object id may already be in use, so it is looked
    // up first.
    if (objectId > 0 && objectId <= uint64_t(INT_MAX) && (!s_spareGiven || !luaIdTaken(L, int(objectId))))
        return int(objectId);
    s_spareGiven = true;
    for (;;) {
        const int id = s_nextSpare;
        // Wraps to 1, so 0 and negative numbers are never given out.
        s_nextSpare = s_nextSpare == INT_MAX ? 1 : s_nextSpare + 1;
        if (!luaIdTaken(L, id))
            return id;
    }
}
} // namespace

// Leaves one value on the stack on each path: nil with result -1 for a missing or dying object,
// otherwise the userdata or nil with result 0.
int toluafix_push_object(lua_State* L, uint64_t objectId, int* luaId, void* ptr, const char* type)
{
    // An object whose last release came inside the step is dead to scripts:
    // it is never handed to them again.
    if (!luaId || !ptr || *luaId == cc::Ref::DYING) {
        lua_pushnil(L);
        return -1;
    }
    const char* luaType = cc::getLuaTypeName(static_cast<cc::Ref*>(ptr), type);
    if (*luaId == 0) {
        *luaId = freeLuaId(L, objectId);
        pushRegistry(L, TOLUA_REFID_PTR_MAPPING);
        lua_pushinteger(L, *luaId);
        lua_pushlightuserdata(L, ptr);
        lua_rawset(L, -3);
        lua_pop(L, 1);
        pushRegistry(L, TOLUA_REFID_TYPE_MAPPING);
        lua_pushinteger(L, *luaId);
        lua_pushstring(L, luaType);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
    int top = lua_gettop(L);
    // The rooted push keeps the userdata, and the peer table with its script fields, alive while
    // no script refers to it; the ubox holds it only weakly. toluafix_remove_object ends this.
    tolua_push_object_rooted(L, ptr, luaType);
    // An undeclared type usually pushes nothing; nil keeps the one promised value on the stack.
    if (lua_gettop(L) == top)
        lua_pushnil(L);
    return 0;
}

// Returns 0 when the userdata was detached, -2 for an id with no recorded pointer, -3 when no
// userdata exists for the object, and -1 for id 0 or a bad record. A script that still holds the
// userdata then reads a null pointer from it.
int toluafix_remove_object(lua_State* L, int luaId)
{
    if (luaId == 0)
        return -1;
    pushRegistry(L, TOLUA_REFID_PTR_MAPPING);
    lua_pushinteger(L, luaId);
    lua_rawget(L, -2);
    void* ptr = lua_touserdata(L, -1);
    lua_pop(L, 1);
    if (!ptr) {
        lua_pop(L, 1);
        return -2;
    }
    lua_pushinteger(L, luaId);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    pushRegistry(L, TOLUA_REFID_TYPE_MAPPING);
    lua_pushinteger(L, luaId);
    lua_rawget(L, -2);
    if (!lua_isstring(L, -1)) {
        lua_pop(L, 2);
        printf("[LUA ERROR] remove CCObject with NULL type, refid: %d, ptr: %p\n", luaId, ptr);
        return -1;
    }
    // A copy is needed because the Lua string may be collected once its stack slot and mapping
    // entry are gone.
    char type[128];
    snprintf(type, sizeof(type), "%s", lua_tostring(L, -1));
    lua_pop(L, 1);
    lua_pushinteger(L, luaId);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    luaL_getmetatable(L, type);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, -2);
    } else {
        lua_pushnil(L);
    }
    // Types without a ubox of their own use the one in the registry, the same fallback as when
    // pushing, so both look in the same table.
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        pushRegistry(L, "tolua_ubox");
    }
    tolua_remove_from_root(L, ptr);
    lua_pushlightuserdata(L, ptr);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 3);
        return -3;
    }
    void** ud = static_cast<void**>(lua_touserdata(L, -1));
    if (!ud || lua_type(L, -1) != LUA_TUSERDATA) {
        lua_pop(L, 3);
        printf("[LUA ERROR] remove CCObject with NULL userdata, refid: %d, ptr: %p, type: %s\n", luaId, ptr, type);
        return -1;
    }
    // The userdata loses its peer and its pointer.
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    lua_setfenv(L, -2);
    *ud = nullptr;
    lua_pop(L, 1);
    // Without this, a new object allocated at the same address could be given the old, emptied
    // userdata.
    lua_pushlightuserdata(L, ptr);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 2);
    return 0;
}

// Each call takes a new id, even for a function registered before, so each id needs its own
// toluafix_remove_function. A value that is not a function gives 0.
int toluafix_register_function(lua_State* L, int lo, int)
{
    if (!lua_isfunction(L, lo))
        return 0;
    ++s_functionRefId;
    pushRegistry(L, TOLUA_REFID_FUNCTION_MAPPING);
    lua_pushinteger(L, s_functionRefId);
    // The table and the id pushed above shift relative indices by two, so -1 becomes -3.
    lua_pushvalue(L, lo > 0 || lo <= LUA_REGISTRYINDEX ? lo : lo - 2);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return s_functionRefId;
}

void toluafix_push_function(lua_State* L, int refid)
{
    pushRegistry(L, TOLUA_REFID_FUNCTION_MAPPING);
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);
    // Drops the mapping table from under the result, leaving just the function, or nil for an
    // unknown id.
    lua_remove(L, -2);
}

void toluafix_remove_function(lua_State* L, int refid)
{
    pushRegistry(L, TOLUA_REFID_FUNCTION_MAPPING);
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// The type name and the default flag are ignored, so a missing argument fails even where a default
// is allowed.
int toluafix_is_function(lua_State* L, int lo, const char*, int, tolua_Error* err)
{
    if (lua_gettop(L) >= abs(lo) && lua_isfunction(L, lo))
        return 1;
    if (err) {
        err->index = lo;
        err->array = 0;
        err->type = "[not function]";
    }
    return 0;
}

// Tables are not converted; callers get the stack index back and read the table there.
int toluafix_to_table(lua_State*, int lo, int) { return lo; }
