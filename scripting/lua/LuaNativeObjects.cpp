#include "lua/LuaNativeObjects.h"

#include "lua/LuaConversions.h"
#include "lua/tolua.h"

#include <cstddef>
#include <unordered_set>
#include <vector>

namespace cc {
namespace lua {

namespace {

// Registry keys (their addresses) of a state's cache table (object address
// → userdata, weak values), of its idle thread and of its state record.
char s_cacheKey;
char s_threadKey;
char s_recordKey;

// The process-wide side. Never deleted, so objects destroyed during static
// destruction still find it.
struct Registry {
    // Objects given a userdata in some state and not destroyed since.
    std::unordered_set<void*> pushed;
    // One idle thread per open state that has a cache. Destruction clears
    // userdata through it, whatever thread of the state is running then.
    std::vector<lua_State*> threads;
};

Registry& registry()
{
    static Registry* s_registry = new Registry();
    return *s_registry;
}

// __gc of the state record: the state is closing, forget its thread.
int forgetState(lua_State* L)
{
    auto* record = static_cast<lua_State**>(lua_touserdata(L, 1));
    if (!record || !*record)
        return 0;
    std::vector<lua_State*>& threads = registry().threads;
    for (size_t i = 0; i < threads.size(); ++i) {
        if (threads[i] == *record) {
            threads.erase(threads.begin() + std::ptrdiff_t(i));
            break;
        }
    }
    *record = nullptr;
    return 0;
}

// Pushes the state's cache table, setting the state up on first use. The
// table is stored last, so a state whose set-up was cut short by a memory
// error is set up again on the next push.
void pushCache(lua_State* L)
{
    lua_pushlightuserdata(L, &s_cacheKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);

    lua_State* thread = lua_newthread(L);
    lua_pushlightuserdata(L, &s_threadKey);
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);

    // The record is finalized when the state closes (it stays anchored in
    // the registry until then).
    auto* record = static_cast<lua_State**>(lua_newuserdata(L, sizeof(lua_State*)));
    *record = nullptr;
    lua_newtable(L);
    lua_pushstring(L, "__gc");
    lua_pushcfunction(L, forgetState);
    lua_rawset(L, -3);
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, &s_recordKey);
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);

    lua_newtable(L);
    lua_newtable(L);
    lua_pushstring(L, "__mode");
    lua_pushstring(L, "v");
    lua_rawset(L, -3);
    lua_setmetatable(L, -2);

    registry().threads.push_back(thread);
    *record = thread;

    lua_pushlightuserdata(L, &s_cacheKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// The Lua type for a run-time type name: its registered type, else the
// fallback.
const char* luaTypeFor(const char* typeidName, const char* fallbackType)
{
    if (typeidName) {
        auto it = g_luaType.find(typeidName);
        if (it != g_luaType.end())
            return it->second.c_str();
    }
    return fallbackType;
}

// Clears the userdata that the state of thread T holds for object, if any:
// out of the cache and the type's identity table, its pointer null, its
// peer dropped, and no Lua ownership left for the address.
void clearInState(lua_State* T, void* object)
{
    int top = lua_gettop(T);
    lua_pushlightuserdata(T, &s_cacheKey);
    lua_rawget(T, LUA_REGISTRYINDEX);
    if (!lua_istable(T, -1)) {
        lua_settop(T, top);
        return;
    }
    int cache = lua_gettop(T);
    lua_pushlightuserdata(T, object);
    lua_rawget(T, cache);
    if (lua_type(T, -1) != LUA_TUSERDATA) {
        lua_settop(T, top);
        return;
    }
    int ud = lua_gettop(T);
    lua_pushlightuserdata(T, object);
    lua_pushnil(T);
    lua_rawset(T, cache);

    *static_cast<void**>(lua_touserdata(T, ud)) = nullptr;
    lua_pushvalue(T, LUA_REGISTRYINDEX);
    lua_setfenv(T, ud);

    // The identity table tolua_push_object reads (the type's, else the
    // common one) must not hand this userdata to a new object at the same
    // address.
    if (lua_getmetatable(T, ud)) {
        lua_pushstring(T, "tolua_ubox");
        lua_rawget(T, -2);
        if (!lua_istable(T, -1)) {
            lua_pop(T, 1);
            lua_pushstring(T, "tolua_ubox");
            lua_rawget(T, LUA_REGISTRYINDEX);
        }
        if (lua_istable(T, -1)) {
            int ubox = lua_gettop(T);
            lua_pushlightuserdata(T, object);
            lua_rawget(T, ubox);
            bool same = lua_rawequal(T, -1, ud) != 0;
            lua_pop(T, 1);
            if (same) {
                lua_pushlightuserdata(T, object);
                lua_pushnil(T);
                lua_rawset(T, ubox);
            }
        }
    }

    // A script that took ownership of the object must not have a later
    // object at this address freed by the collector.
    lua_pushstring(T, "tolua_gc");
    lua_rawget(T, LUA_REGISTRYINDEX);
    if (lua_istable(T, -1)) {
        lua_pushlightuserdata(T, object);
        lua_pushnil(T);
        lua_rawset(T, -3);
    }
    lua_settop(T, top);
}

} // namespace

void pushNativeObject(lua_State* L, void* object, const char* typeidName, const char* fallbackType)
{
    if (!object) {
        lua_pushnil(L);
        return;
    }
    pushCache(L);
    int cache = lua_gettop(L);
    lua_pushlightuserdata(L, object);
    lua_rawget(L, cache);
    if (lua_type(L, -1) == LUA_TUSERDATA) {
        lua_remove(L, cache);
        return;
    }
    lua_pop(L, 1);

    const char* type = luaTypeFor(typeidName, fallbackType);
    if (type)
        tolua_push_object(L, object, type);
    if (lua_gettop(L) == cache) { // no type, or one never declared here
        lua_pop(L, 1);
        lua_pushnil(L);
        return;
    }
    lua_pushlightuserdata(L, object);
    lua_pushvalue(L, -2);
    lua_rawset(L, cache);
    lua_remove(L, cache);
    registry().pushed.insert(object);
}

bool isNativeObject(void* object) { return object && registry().pushed.count(object) != 0; }

void nativeObjectDestroyed(void* object)
{
    Registry& r = registry();
    if (!object || r.pushed.erase(object) == 0)
        return;
    // By index: clearing may run finalizers that destroy further objects.
    for (size_t i = 0; i < r.threads.size(); ++i)
        clearInState(r.threads[i], object);
}

} // namespace lua
} // namespace cc
