// The binding runtime and its metamethods. Everything lives in the registry
// of one interpreter state.

#include "lua/tolua.h"
#include "lua/LuaNativeObjects.h"

#include "base/Ref.h"
#include "lua/LuaConversions.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// "const " followed by at most the first 120 characters of the name.
void constName(char out[128], const char* name)
{
    snprintf(out, 128, "const %.120s", name ? name : "");
}

void pushRegistry(lua_State* L, const char* key)
{
    lua_pushstring(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

// Whether the value at the index is a full userdata large enough to hold
// the pointer that every userdata of the binding holds (a script can make
// others: newproxy() gives one of no bytes, io's file handles hold a FILE*).
bool holdsPointer(lua_State* L, int index)
{
    return lua_type(L, index) == LUA_TUSERDATA && lua_objlen(L, index) >= sizeof(void*);
}

// Whether the value at the index is a userdata of the binding: one that
// holds a pointer and whose metatable is a declared type (the registry maps
// each type metatable to its name). Other userdata (io's file handles, whose
// environment holds their close function, proxies) are not the binding's to
// read or change.
bool isBoundUserdata(lua_State* L, int index)
{
    if (!holdsPointer(L, index) || !lua_getmetatable(L, index))
        return false;
    lua_rawget(L, LUA_REGISTRYINDEX);
    bool typed = lua_type(L, -1) == LUA_TSTRING;
    lua_pop(L, 1);
    return typed;
}

// ---- metamethods ----

// Walks the metatable chain of the value at index 1 (its metatable first)
// looking for a field; pushes it, or nil.
void findInChain(lua_State* L, int objIndex, const char* field)
{
    if (!lua_getmetatable(L, objIndex)) {
        lua_pushnil(L);
        return;
    }
    while (lua_istable(L, -1)) {
        lua_pushstring(L, field);
        lua_rawget(L, -2);
        if (!lua_isnil(L, -1)) {
            lua_remove(L, -2);
            return;
        }
        lua_pop(L, 1);
        if (!lua_getmetatable(L, -1)) {
            lua_pop(L, 1);
            lua_pushnil(L);
            return;
        }
        lua_remove(L, -2);
    }
    lua_pop(L, 1);
    lua_pushnil(L);
}

// Makes sure the userdata at index `ud` has a peer table; pushes it.
void pushOrCreatePeer(lua_State* L, int ud)
{
    lua_getfenv(L, ud);
    if (lua_rawequal(L, -1, LUA_REGISTRYINDEX)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfenv(L, ud);
    }
}

// ---- the method cache ----
//
// Each class metatable's __index keeps a cache of what string keys found as
// plain values along its metatable chain (methods, mostly), so that a call
// on an engine object is one table lookup after its peer. The cache is right
// only while no table of the chain (nor a level's ".get" table) has been
// written and the chain has kept its shape. Writes are seen without any hook
// in the writers: every write of a string key to an existing Lua 5.1 table
// goes through luaH_set, which clears the table's `flags` byte (the
// interpreter's cache of absent metamethods, which only ever uses its low
// five bits); only integer keys written by lua_rawseti or a table
// constructor take another path, and the cache holds no integer keys.
// Filling a cache sets the top bit of each table it read; a
// clear bit later means the table was written since. Several caches share
// tables, so whoever finds a clear bit and sets it again first advances a
// global generation, which every cache compares with its own. The chain's
// shape (setmetatable does not touch the flags) is checked by comparing each
// level's metatable pointer with the one seen at filling time; the cache
// table holds the tables it read, so none of them can be freed and its
// address reused meanwhile. A hit reads the object's metatable and
// environment (its peer, or the registry when it has none) from the
// userdata's header, without the API's index checks. The layout assumptions
// are checked once against the linked interpreter; if they do not hold,
// lookups walk the chain as before.
constexpr int kCacheLevels = 16;
constexpr unsigned char kMarkBit = 0x80;

// The heads of Lua 5.1's Table and Udata: the collectable header (next
// pointer, type and mark bytes), then their own fields.
struct LuaTableHead {
    void* next;
    unsigned char tt;
    unsigned char marked;
    unsigned char flags;
    unsigned char lsizenode;
    const void* metatable;
};
union LuaUdataHead {
    double alignD;
    void* alignP;
    long alignL;
    struct {
        void* next;
        unsigned char tt;
        unsigned char marked;
        const void* metatable;
        const void* env;
        size_t len;
    } uv;
};

struct MethodCache {
    unsigned generation;
    int depth; // levels filled; 0 when the cache has not been filled
    const void* registry; // the environment of a userdata without a peer
    const void* levels[kCacheLevels];
    const void* gets[kCacheLevels]; // each level's ".get" table, or null
};

std::atomic<unsigned> s_cacheGeneration{1};
// 0 unchecked, 1 usable, 2 not usable with this interpreter.
std::atomic<int> s_cacheState{0};

inline unsigned char& tableFlags(const void* table)
{
    return const_cast<LuaTableHead*>(static_cast<const LuaTableHead*>(table))->flags;
}

inline const void* tableMetatable(const void* table) { return static_cast<const LuaTableHead*>(table)->metatable; }

// The header of the full userdata whose block lua_touserdata gave.
inline const LuaUdataHead* udataHead(const void* block) { return static_cast<const LuaUdataHead*>(block) - 1; }

// Whether the interpreter keeps tables and userdata as the cache reads them:
// the metatable and environment pointers where expected, and the flags byte
// cleared by raw and plain string-keyed writes.
bool checkTableLayout(lua_State* L)
{
    if (!lua_checkstack(L, 4))
        return false;
    int top = lua_gettop(L);
    lua_newtable(L);
    lua_newtable(L);
    const void* t = lua_topointer(L, top + 1);
    const void* mt = lua_topointer(L, top + 2);
    bool ok = tableMetatable(t) == nullptr;
    void* block = lua_newuserdata(L, 24);
    const LuaUdataHead* head = udataHead(block);
    ok = ok && head->uv.len == 24 && head->uv.metatable == nullptr;
    lua_pushvalue(L, top + 2);
    lua_setmetatable(L, top + 3);
    lua_pushvalue(L, top + 1);
    lua_setfenv(L, top + 3);
    ok = ok && head->uv.metatable == mt && head->uv.env == t;
    lua_settop(L, top + 2);
    lua_setmetatable(L, top + 1);
    ok = ok && tableMetatable(t) == mt;
    tableFlags(t) |= kMarkBit;
    lua_pushstring(L, "k");
    lua_pushboolean(L, 1);
    lua_rawset(L, top + 1);
    ok = ok && !(tableFlags(t) & kMarkBit);
    tableFlags(t) |= kMarkBit;
    lua_pushboolean(L, 0);
    lua_setfield(L, top + 1, "k");
    ok = ok && !(tableFlags(t) & kMarkBit);
    tableFlags(t) |= kMarkBit;
    lua_pushboolean(L, 1);
    lua_setfield(L, top + 1, "other");
    ok = ok && !(tableFlags(t) & kMarkBit);
    lua_settop(L, top);
    return ok;
}

bool methodCacheUsable(lua_State* L)
{
    int state = s_cacheState.load(std::memory_order_relaxed);
    if (state == 0) {
        state = checkTableLayout(L) ? 1 : 2;
        s_cacheState.store(state, std::memory_order_relaxed);
    }
    return state == 1;
}

// Whether the cache still describes the chain starting at metatable `mt`.
inline bool methodCacheCurrent(const MethodCache* mc, const void* mt)
{
    if (mc->depth == 0 || mc->levels[0] != mt || mc->generation != s_cacheGeneration.load(std::memory_order_relaxed))
        return false;
    for (int i = 0; i < mc->depth; ++i) {
        const void* level = mc->levels[i];
        if (!(tableFlags(level) & kMarkBit))
            return false;
        if (mc->gets[i] && !(tableFlags(mc->gets[i]) & kMarkBit))
            return false;
        if (tableMetatable(level) != (i + 1 < mc->depth ? mc->levels[i + 1] : nullptr))
            return false;
    }
    return true;
}

// The running __index's MethodCache (its upvalue 3), or null when the cache
// is not in use. Lua 5.1's debug library cannot touch the upvalues of a C
// function, so upvalue 3 is the userdata made for it; its environment, which
// debug.setfenv can replace, is always a table.
inline MethodCache* methodCacheOf(lua_State* L)
{
    if (s_cacheState.load(std::memory_order_relaxed) != 1)
        return nullptr;
    return static_cast<MethodCache*>(lua_touserdata(L, lua_upvalueindex(3)));
}

// Refills the fingerprint from the chain of the metatable at `mtIndex` and
// gives the running __index a new, empty cache table (its environment,
// which can only ever be a table) that holds the tables read. Upvalue 1 is
// the key ".get". A chain deeper than the cache takes leaves the cache
// unfilled.
void methodCacheRefill(lua_State* L, MethodCache* mc, int mtIndex)
{
    mc->depth = 0;
    int top = lua_gettop(L);
    lua_newtable(L);
    int cache = top + 1;
    const void* levels[kCacheLevels];
    const void* gets[kCacheLevels];
    int depth = 0;
    bool written = false;
    lua_pushvalue(L, mtIndex);
    for (;;) {
        if (depth == kCacheLevels) {
            lua_settop(L, top);
            return;
        }
        levels[depth] = lua_topointer(L, -1);
        written = written || !(tableFlags(levels[depth]) & kMarkBit);
        lua_pushvalue(L, -1);
        lua_rawseti(L, cache, 2 * depth + 1);
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_rawget(L, -2);
        gets[depth] = nullptr;
        if (lua_istable(L, -1)) {
            gets[depth] = lua_topointer(L, -1);
            written = written || !(tableFlags(gets[depth]) & kMarkBit);
            lua_rawseti(L, cache, 2 * depth + 2);
        } else {
            lua_pop(L, 1);
        }
        ++depth;
        if (!lua_getmetatable(L, -1))
            break;
        lua_remove(L, -2);
    }
    // A table written since a cache marked it: every cache that read it may
    // be stale, and marking it again would hide that from them.
    if (written)
        s_cacheGeneration.fetch_add(1, std::memory_order_relaxed);
    for (int i = 0; i < depth; ++i) {
        tableFlags(levels[i]) |= kMarkBit;
        if (gets[i])
            tableFlags(gets[i]) |= kMarkBit;
        mc->levels[i] = levels[i];
        mc->gets[i] = gets[i];
    }
    mc->generation = s_cacheGeneration.load(std::memory_order_relaxed);
    mc->registry = lua_topointer(L, LUA_REGISTRYINDEX);
    mc->depth = depth;
    lua_settop(L, cache);
    lua_replace(L, LUA_ENVIRONINDEX);
    lua_settop(L, top);
}

// The class __index: upvalue 1 is the interned string ".get", upvalue 2
// ".geti", so that no lookup builds them; a string key is never tried as a
// number. Upvalue 3 is the MethodCache, the function's environment the
// cache's table.
int classIndexEvent(lua_State* L)
{
    int t = lua_type(L, 1);
    int keyType = lua_type(L, 2);
    bool numberKey = keyType == LUA_TNUMBER;
    MethodCache* mc = t == LUA_TUSERDATA && keyType == LUA_TSTRING ? methodCacheOf(L) : nullptr;
    bool probed = false; // the cache is current and has not the key
    if (mc) {
        // The common case: no peer, and the class's cache current.
        const LuaUdataHead* head = udataHead(lua_touserdata(L, 1));
        if (head->uv.env == mc->registry && methodCacheCurrent(mc, head->uv.metatable)) {
            lua_pushvalue(L, 2);
            lua_rawget(L, LUA_ENVIRONINDEX);
            if (!lua_isnil(L, -1))
                return 1;
            lua_pop(L, 1);
            probed = true;
        }
    }
    if (t == LUA_TUSERDATA) {
        // The peer first (there is none when the cache was probed).
        if (!probed) {
            lua_getfenv(L, 1);
            if (!lua_rawequal(L, -1, LUA_REGISTRYINDEX)) {
                lua_pushvalue(L, 2);
                lua_gettable(L, -2);
                if (!lua_isnil(L, -1))
                    return 1;
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
        }
        // Then the cache of the object's class, for string keys: filled
        // from what the walk below finds as plain values.
        MethodCache* cache = probed ? mc : nullptr;
        if (mc && !probed) {
            if (methodCacheCurrent(mc, udataHead(lua_touserdata(L, 1))->uv.metatable)) {
                lua_pushvalue(L, 2);
                lua_rawget(L, LUA_ENVIRONINDEX);
                if (!lua_isnil(L, -1))
                    return 1;
                lua_pop(L, 1);
                cache = mc;
            } else if (lua_getmetatable(L, 1)) {
                methodCacheRefill(L, mc, lua_gettop(L));
                if (mc->depth > 0)
                    cache = mc;
                lua_pop(L, 1);
            }
        }
        lua_pushvalue(L, 1);
        while (lua_getmetatable(L, -1)) {
            lua_remove(L, -2);
            if (numberKey) {
                lua_pushvalue(L, lua_upvalueindex(2));
                lua_rawget(L, -2);
                if (lua_isfunction(L, -1)) {
                    lua_pushvalue(L, 1);
                    lua_pushvalue(L, 2);
                    lua_call(L, 2, 1);
                    return 1;
                }
                lua_pop(L, 1);
                continue;
            }
            lua_pushvalue(L, 2);
            lua_rawget(L, -2);
            if (!lua_isnil(L, -1)) {
                if (cache) {
                    lua_pushvalue(L, 2);
                    lua_pushvalue(L, -2);
                    lua_rawset(L, LUA_ENVIRONINDEX);
                }
                return 1;
            }
            lua_pop(L, 1);
            lua_pushvalue(L, lua_upvalueindex(1));
            lua_rawget(L, -2);
            if (lua_istable(L, -1)) {
                lua_pushvalue(L, 2);
                lua_rawget(L, -2);
                if (lua_iscfunction(L, -1)) {
                    lua_pushvalue(L, 1);
                    lua_pushvalue(L, 2);
                    lua_call(L, 2, 1);
                    return 1;
                }
                if (lua_istable(L, -1)) {
                    // A nested record member: a proxy whose metatable is the
                    // description, kept in the peer.
                    void* u = *static_cast<void**>(lua_touserdata(L, 1));
                    lua_newtable(L);
                    lua_pushstring(L, ".self");
                    lua_pushlightuserdata(L, u);
                    lua_rawset(L, -3);
                    lua_insert(L, -2);
                    lua_setmetatable(L, -2);
                    pushOrCreatePeer(L, 1);
                    lua_pushvalue(L, 2);
                    lua_pushvalue(L, -3);
                    lua_rawset(L, -3);
                    lua_pop(L, 1);
                    return 1;
                }
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
        }
        lua_pushnil(L);
        return 1;
    }
    if (t == LUA_TTABLE) {
        lua_pushvalue(L, 1);
        while (lua_getmetatable(L, -1)) {
            lua_remove(L, -2);
            lua_pushvalue(L, 2);
            lua_rawget(L, -2);
            if (!lua_isnil(L, -1))
                return 1;
            lua_pop(L, 1);
            lua_pushvalue(L, lua_upvalueindex(1));
            lua_rawget(L, -2);
            if (!lua_istable(L, -1)) {
                // A level without variables usually ends the walk; going on lets a class table reach what its bases hold.
                lua_pop(L, 1);
                continue;
            }
            lua_pushvalue(L, 2);
            lua_rawget(L, -2);
            if (lua_iscfunction(L, -1)) {
                lua_call(L, 0, 1);
                return 1;
            }
            if (lua_istable(L, -1))
                return 1;
            lua_pop(L, 2);
        }
        lua_pushnil(L);
        return 1;
    }
    lua_pushnil(L);
    return 1;
}

int classNewindexEvent(lua_State* L)
{
    int t = lua_type(L, 1);
    if (t == LUA_TUSERDATA) {
        lua_getmetatable(L, 1);
        while (lua_istable(L, -1)) {
            if (lua_type(L, 2) == LUA_TNUMBER) {
                lua_pushstring(L, ".seti");
                lua_rawget(L, -2);
                if (lua_isfunction(L, -1)) {
                    lua_pushvalue(L, 1);
                    lua_pushvalue(L, 2);
                    lua_pushvalue(L, 3);
                    lua_call(L, 3, 0);
                    return 0;
                }
                lua_pop(L, 1);
                break;
            }
            lua_pushstring(L, ".set");
            lua_rawget(L, -2);
            if (lua_istable(L, -1)) {
                lua_pushvalue(L, 2);
                lua_rawget(L, -2);
                if (lua_iscfunction(L, -1)) {
                    lua_pushvalue(L, 1);
                    lua_pushvalue(L, 3);
                    lua_call(L, 2, 0);
                    return 0;
                }
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
            if (!lua_getmetatable(L, -1))
                lua_pushnil(L);
            lua_remove(L, -2);
        }
        // A script can call the metamethod itself with another userdata:
        // its environment is its own library's (a file handle's holds the
        // close function that io calls without a check), not a peer.
        if (!isBoundUserdata(L, 1))
            return luaL_error(L, "Attempt to set a field of a userdata that is not an object.");
        lua_settop(L, 3);
        pushOrCreatePeer(L, 1);
        lua_replace(L, 1);
        lua_settable(L, 1);
        return 0;
    }
    if (t == LUA_TTABLE) {
        lua_getmetatable(L, 1);
        int mt = lua_gettop(L);
        if (lua_istable(L, mt)) {
            lua_pushstring(L, ".set");
            lua_rawget(L, mt);
            if (lua_istable(L, -1)) {
                lua_pushvalue(L, 2);
                lua_rawget(L, -2);
                if (lua_iscfunction(L, -1)) {
                    lua_pushvalue(L, 1);
                    lua_pushvalue(L, 3);
                    lua_call(L, 2, 0);
                    return 0;
                }
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
            // Keep a replaced entry reachable in ".backup" of its level.
            lua_pushvalue(L, mt);
            while (lua_istable(L, -1)) {
                lua_pushstring(L, ".backup");
                lua_rawget(L, -2);
                if (lua_istable(L, -1)) {
                    lua_pushvalue(L, 2);
                    lua_rawget(L, -2);
                    bool saved = !lua_isnil(L, -1);
                    lua_pop(L, 1);
                    if (saved) {
                        lua_pop(L, 1);
                        break;
                    }
                }
                lua_pop(L, 1);
                lua_pushvalue(L, 2);
                lua_rawget(L, -2);
                if (!lua_isnil(L, -1)) {
                    lua_pushstring(L, ".backup");
                    lua_rawget(L, -3);
                    if (!lua_istable(L, -1)) {
                        lua_pop(L, 1);
                        lua_newtable(L);
                        lua_pushstring(L, ".backup");
                        lua_pushvalue(L, -2);
                        lua_rawset(L, -5);
                    }
                    lua_pushvalue(L, 2);
                    lua_pushvalue(L, -3);
                    lua_rawset(L, -3);
                    lua_pop(L, 2);
                    break;
                }
                lua_pop(L, 1);
                if (!lua_getmetatable(L, -1))
                    lua_pushnil(L);
                lua_remove(L, -2);
            }
            lua_settop(L, mt);
            lua_pushvalue(L, 2);
            lua_pushvalue(L, 3);
            lua_rawset(L, mt);
        }
    }
    return 0;
}

int doOperator(lua_State* L, const char* op)
{
    if (lua_isuserdata(L, 1)) {
        findInChain(L, 1, op);
        if (lua_isfunction(L, -1)) {
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 2);
            lua_call(L, 2, 1);
            return 1;
        }
    }
    return luaL_error(L, "Attempt to perform operation on an invalid operand");
}

int classAddEvent(lua_State* L) { return doOperator(L, ".add"); }
int classSubEvent(lua_State* L) { return doOperator(L, ".sub"); }
int classMulEvent(lua_State* L) { return doOperator(L, ".mul"); }
int classDivEvent(lua_State* L) { return doOperator(L, ".div"); }
int classLtEvent(lua_State* L) { return doOperator(L, ".lt"); }
int classLeEvent(lua_State* L) { return doOperator(L, ".le"); }

int classEqEvent(lua_State* L)
{
    if (lua_isuserdata(L, 1)) {
        findInChain(L, 1, ".eq");
        if (lua_isfunction(L, -1)) {
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 2);
            lua_call(L, 2, 1);
            return 1;
        }
    }
    lua_pushboolean(L, 0);
    return 1;
}

int classCallEvent(lua_State* L)
{
    if (lua_istable(L, 1) && lua_getmetatable(L, 1)) {
        lua_pushstring(L, ".call");
        lua_rawget(L, -2);
        if (lua_isfunction(L, -1)) {
            int n = lua_gettop(L) - 2; // the arguments after the table: 2..n
            lua_insert(L, 1);          // function first
            lua_replace(L, 2);         // the metatable in place of the table
            lua_call(L, n, 1);
            return 1;
        }
    }
    return luaL_error(L, "Attempt to call a non-callable object.");
}

// Upvalues: "tolua_gc", "tolua_super".
int classGcEvent(lua_State* L)
{
    if (!holdsPointer(L, 1))
        return 0;
    void* u = lua_touserdata(L, 1);
    void* p = *static_cast<void**>(u);
    lua_pushlightuserdata(L, p);
    lua_rawget(L, lua_upvalueindex(1));
    if (!lua_istable(L, -1))
        return 0;
    int recorded = lua_gettop(L);
    lua_getmetatable(L, 1);
    int own = lua_gettop(L);
    bool match = lua_rawequal(L, recorded, own);
    if (!match) {
        lua_pushvalue(L, own);
        lua_rawget(L, lua_upvalueindex(2));
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, recorded);
            lua_rawget(L, LUA_REGISTRYINDEX);
            if (lua_isstring(L, -1)) {
                lua_rawget(L, -2);
                match = lua_toboolean(L, -1) != 0;
            }
        }
        lua_settop(L, own);
    }
    if (match) {
        lua_pushstring(L, ".collector");
        lua_rawget(L, own);
        if (!lua_isfunction(L, -1)) {
            lua_pop(L, 1);
            lua_pushcfunction(L, tolua_free_collector);
        }
        lua_pushvalue(L, 1);
        lua_call(L, 1, 0);
        lua_pushlightuserdata(L, p);
        lua_pushnil(L);
        lua_rawset(L, lua_upvalueindex(1));
    }
    return 0;
}

int moduleIndexEvent(lua_State* L)
{
    // Reached through a module's metatable, a script may pass anything.
    if (!lua_istable(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushstring(L, ".get");
    lua_rawget(L, 1);
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, 2);
        lua_rawget(L, -2);
        if (lua_iscfunction(L, -1)) {
            lua_call(L, 0, 1);
            return 1;
        }
        if (lua_istable(L, -1))
            return 1;
    }
    lua_pushnil(L);
    return 1;
}

int moduleNewindexEvent(lua_State* L)
{
    // Its raw accesses need a table: a script calling it with anything else
    // gets an error.
    if (!lua_istable(L, 1))
        return luaL_error(L, "Attempt to set a field of a value that is not a module.");
    lua_pushstring(L, ".set");
    lua_rawget(L, 1);
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, 2);
        lua_rawget(L, -2);
        if (lua_iscfunction(L, -1)) {
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 3);
            lua_call(L, 2, 0);
            return 0;
        }
    }
    lua_settop(L, 3);
    if (lua_getmetatable(L, 1) && lua_getmetatable(L, -1)) {
        lua_getfield(L, -1, "__newindex");
        if (lua_isfunction(L, -1)) {
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 2);
            lua_pushvalue(L, 3);
            lua_call(L, 3, 0);
        }
    }
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 0;
}

// ---- the tolua table ----

int tolua_bnd_type(lua_State* L)
{
    if (lua_gettop(L) == 0)
        lua_pushstring(L, "[no object]");
    else
        tolua_type_name(L, lua_gettop(L));
    return 1;
}

int tolua_bnd_takeownership(lua_State* L)
{
    int ok = 0;
    // Reference-counted engine objects belong to the engine: freeing them
    // on collection would free live objects.
    // Only the binding's own userdata: for another (a file handle, a
    // proxy) the stored bytes are not an object the type's collector may
    // free.
    // Objects of the native-object registry are the engine's too (a joint
    // freed by Lua would still be in its world).
    if (isBoundUserdata(L, 1)) {
        if (!tolua_is_derived_type(L, 1, "cc.Ref") && !cc::lua::isNativeObject(*static_cast<void**>(lua_touserdata(L, 1)))) {
            lua_gc(L, LUA_GCCOLLECT, 0);
            ok = tolua_register_owned(L, 1);
        }
    }
    lua_pushboolean(L, ok);
    return 1;
}

int tolua_bnd_releaseownership(lua_State* L)
{
    int done = 0;
    // A light userdata is no object (reading through it would dereference
    // the script's pointer), nor is a full userdata too small for one.
    if (holdsPointer(L, 1)) {
        void* u = *static_cast<void**>(lua_touserdata(L, 1));
        lua_gc(L, LUA_GCCOLLECT, 0);
        pushRegistry(L, "tolua_gc");
        lua_pushlightuserdata(L, u);
        lua_rawget(L, -2);
        lua_getmetatable(L, 1);
        if (lua_rawequal(L, -1, -2)) {
            lua_pushlightuserdata(L, u);
            lua_pushnil(L);
            lua_rawset(L, -5);
            done = 1;
        }
    }
    lua_pushboolean(L, done);
    return 1;
}

// Whether the Lua type `derived` is `base` or lists it as an ancestor.
bool typeDerivesFrom(lua_State* L, const char* derived, const char* base)
{
    if (strcmp(derived, base) == 0)
        return true;
    int top = lua_gettop(L);
    pushRegistry(L, "tolua_super");
    luaL_getmetatable(L, derived);
    lua_rawget(L, -2);
    bool ok = false;
    if (lua_istable(L, -1)) {
        lua_pushstring(L, base);
        lua_rawget(L, -2);
        ok = lua_toboolean(L, -1) != 0;
    }
    lua_settop(L, top);
    return ok;
}

int tolua_bnd_cast(lua_State* L)
{
    void* v = nullptr;
    lua_settop(L, 2);
    const char* s = lua_isstring(L, 2) ? lua_tostring(L, 2) : nullptr;
    // A table stands for the object in its ".c_instance" (tolua.inherit):
    // the checks below are made on that object, not on the table, whose
    // metatable says nothing about what its ".c_instance" holds.
    if (lua_istable(L, 1) && !tolua_push_table_instance(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    // Engine objects are cast only to a type their own class has (what it
    // is, or one of its bases): another type would let a script call
    // methods of a class the object is not, on memory that is not that
    // class. A light userdata cannot be checked, so it never becomes one.
    bool engineTarget = s && typeDerivesFrom(L, s, "cc.Ref");
    if (lua_islightuserdata(L, 1)) {
        v = engineTarget ? nullptr : lua_touserdata(L, 1);
    } else if (isBoundUserdata(L, 1)) {
        v = tolua_get_object(L, 1, nullptr);
        if (v && s && tolua_is_derived_type(L, 1, "cc.Ref")) {
            const char* actual = cc::getLuaTypeName(static_cast<cc::Ref*>(v), tolua_type_name(L, 1));
            bool ok = typeDerivesFrom(L, actual, s);
            lua_pop(L, 1); // the name tolua_type_name left
            if (!ok)
                v = nullptr;
        } else if (engineTarget) {
            v = nullptr;
        }
    }
    if (v && s) {
        int top = lua_gettop(L);
        tolua_push_object(L, v, s);
        if (lua_gettop(L) == top) // an undeclared type pushes nothing
            lua_pushnil(L);
    } else {
        lua_pushnil(L);
    }
    return 1;
}

int tolua_bnd_isnull(lua_State* L)
{
    int top = lua_gettop(L);
    bool isNull = true;
    if (top > 0 && holdsPointer(L, top)) {
        void** u = static_cast<void**>(lua_touserdata(L, top));
        isNull = !u || !*u;
    }
    lua_pushboolean(L, isNull);
    return 1;
}

// tolua.inherit(table, obj): table[".c_instance"] = obj, a raw set, which
// only a table can take: anything else in the first place is an error.
int tolua_bnd_inherit(lua_State* L)
{
    if (!lua_istable(L, 1))
        return luaL_error(L, "Invalid argument #1 to inherit: table expected.");
    lua_settop(L, 2);
    lua_pushstring(L, ".c_instance");
    lua_pushvalue(L, 2);
    lua_rawset(L, 1);
    return 0;
}

// tolua.setpeer(obj, table): obj is the second value from the top. With
// fewer than two values the missing ones are nil (setpeer(obj) removes the
// peer), so the two values read are always the call's own. Only a userdata
// of the binding takes a peer: another userdata's environment is its own
// library's (a file handle's holds its close function, which io calls
// without a check).
int tolua_bnd_setpeer(lua_State* L)
{
    if (lua_gettop(L) < 2)
        lua_settop(L, 2);
    if (!isBoundUserdata(L, lua_gettop(L) - 1))
        return luaL_error(L, "Invalid argument #1 to setpeer: userdata expected.");
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushvalue(L, LUA_REGISTRYINDEX);
    }
    if (lua_type(L, -2) == LUA_TUSERDATA && lua_istable(L, -1))
        lua_setfenv(L, -2);
    return 0;
}

int tolua_bnd_getpeer(lua_State* L)
{
    // Nothing, or no userdata of the binding (whose environment would hand
    // out another library's table): no peer.
    if (lua_gettop(L) == 0 || !isBoundUserdata(L, lua_gettop(L))) {
        lua_pushnil(L);
        return 1;
    }
    lua_getfenv(L, -1);
    if (lua_rawequal(L, -1, LUA_REGISTRYINDEX)) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
    return 1;
}

int tolua_bnd_getcfunction(lua_State* L)
{
    if (!lua_isstring(L, 2))
        return luaL_error(L, "Invalid argument #2 to getcfunction: string expected.");
    if (!lua_getmetatable(L, 1))
        return luaL_error(L, "Invalid argument #1 to getcfunction: class or object expected.");
    while (lua_istable(L, -1)) {
        lua_pushstring(L, ".backup");
        lua_rawget(L, -2);
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, 2);
            lua_rawget(L, -2);
            if (!lua_isnil(L, -1))
                return 1;
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        if (!lua_getmetatable(L, -1))
            break;
        lua_remove(L, -2);
    }
    return 0;
}

} // namespace

void tolua_open(lua_State* L) { tolua_prepare_state(L); }

void tolua_prepare_state(lua_State* L)
{
    int top = lua_gettop(L);
    pushRegistry(L, "tolua_opened");
    bool opened = lua_isboolean(L, -1);
    lua_pop(L, 1);
    if (!opened) {
        lua_pushstring(L, "tolua_opened");
        lua_pushboolean(L, 1);
        lua_rawset(L, LUA_REGISTRYINDEX);

        lua_pushstring(L, "tolua_value_root");
        lua_newtable(L);
        lua_rawset(L, LUA_REGISTRYINDEX);

        lua_pushstring(L, "tolua_ubox");
        lua_newtable(L);
        lua_newtable(L);
        lua_pushstring(L, "__mode");
        lua_pushstring(L, "v");
        lua_rawset(L, -3);
        lua_setmetatable(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);

        lua_pushstring(L, "tolua_super");
        lua_newtable(L);
        lua_rawset(L, LUA_REGISTRYINDEX);
        lua_pushstring(L, "tolua_gc");
        lua_newtable(L);
        lua_rawset(L, LUA_REGISTRYINDEX);

        lua_pushstring(L, "tolua_gc_event");
        pushRegistry(L, "tolua_gc");
        pushRegistry(L, "tolua_super");
        lua_pushcclosure(L, classGcEvent, 2);
        lua_rawset(L, LUA_REGISTRYINDEX);

        tolua_new_metatable(L, "tolua_commonclass");

        tolua_declare_module(L, nullptr, 0);
        tolua_begin_module(L, nullptr);
        tolua_declare_module(L, "tolua", 0);
        tolua_begin_module(L, "tolua");
        tolua_add_function(L, "type", tolua_bnd_type);
        tolua_add_function(L, "takeownership", tolua_bnd_takeownership);
        tolua_add_function(L, "releaseownership", tolua_bnd_releaseownership);
        tolua_add_function(L, "cast", tolua_bnd_cast);
        tolua_add_function(L, "isnull", tolua_bnd_isnull);
        tolua_add_function(L, "inherit", tolua_bnd_inherit);
        tolua_add_function(L, "setpeer", tolua_bnd_setpeer);
        tolua_add_function(L, "getpeer", tolua_bnd_getpeer);
        tolua_add_function(L, "getcfunction", tolua_bnd_getcfunction);
        tolua_end_module(L);
        tolua_end_module(L);
    }
    lua_settop(L, top);
}

void tolua_class_events(lua_State* L)
{
    lua_pushstring(L, "__index");
    lua_pushstring(L, ".get");
    lua_pushstring(L, ".geti");
    auto* mc = static_cast<MethodCache*>(lua_newuserdata(L, sizeof(MethodCache)));
    mc->generation = 0;
    mc->depth = 0;
    mc->registry = nullptr;
    methodCacheUsable(L);
    lua_pushcclosure(L, classIndexEvent, 3);
    lua_newtable(L);
    lua_setfenv(L, -2);
    lua_rawset(L, -3);
    lua_pushstring(L, "__newindex");
    lua_pushcfunction(L, classNewindexEvent);
    lua_rawset(L, -3);
    const struct {
        const char* name;
        lua_CFunction fn;
    } ops[] = {{"__add", classAddEvent}, {"__sub", classSubEvent}, {"__mul", classMulEvent}, {"__div", classDivEvent},
               {"__lt", classLtEvent}, {"__le", classLeEvent}, {"__eq", classEqEvent}, {"__call", classCallEvent}};
    for (const auto& op : ops) {
        lua_pushstring(L, op.name);
        lua_pushcfunction(L, op.fn);
        lua_rawset(L, -3);
    }
    lua_pushstring(L, "__gc");
    pushRegistry(L, "tolua_gc_event");
    lua_rawset(L, -3);
}

void tolua_module_events(lua_State* L)
{
    lua_pushstring(L, "__index");
    lua_pushcfunction(L, moduleIndexEvent);
    lua_rawset(L, -3);
    lua_pushstring(L, "__newindex");
    lua_pushcfunction(L, moduleNewindexEvent);
    lua_rawset(L, -3);
}

int tolua_is_module_metatable(lua_State* L)
{
    int r = 0;
    if (lua_getmetatable(L, -1)) {
        lua_pushstring(L, "__index");
        lua_rawget(L, -2);
        r = lua_tocfunction(L, -1) == moduleIndexEvent;
        lua_pop(L, 2);
    }
    return r;
}

bool tolua_new_metatable(lua_State* L, const char* name)
{
    int created = luaL_newmetatable(L, name);
    if (created) {
        lua_pushvalue(L, -1);
        lua_pushstring(L, name);
        lua_rawset(L, LUA_REGISTRYINDEX);
        tolua_class_events(L);
    }
    lua_pop(L, 1);
    return created != 0;
}

void tolua_declare_type(lua_State* L, const char* name)
{
    char ctype[128];
    constName(ctype, name);
    bool c = tolua_new_metatable(L, ctype);
    bool t = tolua_new_metatable(L, name);
    if (c && t)
        tolua_map_super(L, name, ctype);
}

void tolua_map_super(lua_State* L, const char* name, const char* base)
{
    luaL_getmetatable(L, name);
    pushRegistry(L, "tolua_super");
    lua_pushvalue(L, -2);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -3);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_pushstring(L, base);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    // Copy the base's own ancestors.
    luaL_getmetatable(L, base);
    lua_rawget(L, -3);
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, -5);
        }
    }
    lua_pop(L, 4);
}

void tolua_set_ubox(lua_State* L, const char* name, const char* base)
{
    const char* b = (base && *base) ? base : nullptr;
    luaL_getmetatable(L, name);
    if (!b && lua_getmetatable(L, -1)) {
        lua_pop(L, 2);
        return;
    }
    luaL_getmetatable(L, b ? b : "tolua_commonclass");
    if (b && !lua_istable(L, -1)) {
        // A base that no module declares: the class inherits nothing.
        lua_pop(L, 1);
        luaL_getmetatable(L, "tolua_commonclass");
    }
    lua_pushstring(L, "tolua_ubox");
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_newtable(L);
        lua_pushstring(L, "__mode");
        lua_pushstring(L, "v");
        lua_rawset(L, -3);
        lua_setmetatable(L, -2);
    }
    lua_pushstring(L, "tolua_ubox");
    lua_insert(L, -2);
    lua_rawset(L, -4);
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
}

void tolua_declare_class(lua_State* L, const char* lname, const char* name, const char* base, lua_CFunction col)
{
    char cname[128];
    char cbase[128];
    constName(cname, name);
    constName(cbase, base);
    tolua_set_ubox(L, name, base);
    tolua_set_ubox(L, cname, name);
    // Ancestors are usually recorded even for an empty base; that would list "" as an ancestor, so a root class records none.
    if (base && *base) {
        tolua_map_super(L, cname, cbase);
        tolua_map_super(L, name, base);
    }
    tolua_set_collector(L, name, col);
    lua_newtable(L);
    luaL_getmetatable(L, name);
    lua_setmetatable(L, -2);
    lua_pushstring(L, ".isclass");
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_pushstring(L, lname);
    lua_insert(L, -2);
    lua_rawset(L, -3);
    tolua_set_collector(L, cname, col);
}

void tolua_set_collector(lua_State* L, const char* type, lua_CFunction col)
{
    if (!col)
        return;
    luaL_getmetatable(L, type);
    lua_pushstring(L, ".collector");
    lua_pushcfunction(L, col);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void tolua_declare_module(lua_State* L, const char* name, int hasvar)
{
    if (name) {
        lua_pushstring(L, name);
        lua_rawget(L, -2);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushstring(L, name);
            lua_pushvalue(L, -2);
            lua_rawset(L, -4);
        }
    } else {
        lua_pushvalue(L, LUA_GLOBALSINDEX);
    }
    if (hasvar && !tolua_is_module_metatable(L)) {
        lua_newtable(L);
        tolua_module_events(L);
        if (lua_getmetatable(L, -2))
            lua_setmetatable(L, -2);
        lua_setmetatable(L, -2);
    }
    lua_pop(L, 1);
}

void tolua_begin_module(lua_State* L, const char* name)
{
    if (!name) {
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        return;
    }
    lua_pushstring(L, name);
    lua_rawget(L, -2);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, ".isclass");
        lua_rawget(L, -2);
        bool isClass = lua_toboolean(L, -1);
        lua_pop(L, 1);
        if (isClass && lua_getmetatable(L, -1))
            lua_remove(L, -2);
    }
}

void tolua_end_module(lua_State* L) { lua_pop(L, 1); }

void tolua_add_function(lua_State* L, const char* name, lua_CFunction func)
{
    lua_pushstring(L, name);
    lua_pushcfunction(L, func);
    lua_rawset(L, -3);
}

void tolua_add_constant(lua_State* L, const char* name, lua_Number value)
{
    lua_pushstring(L, name);
    lua_pushnumber(L, value);
    lua_rawset(L, -3);
}

static void addAccessor(lua_State* L, const char* table, const char* name, lua_CFunction fn)
{
    lua_pushstring(L, table);
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushstring(L, table);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_pushstring(L, name);
    lua_pushcfunction(L, fn);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void tolua_add_variable(lua_State* L, const char* name, lua_CFunction get, lua_CFunction set)
{
    if (get)
        addAccessor(L, ".get", name, get);
    if (set)
        addAccessor(L, ".set", name, set);
}

// ---- checks ----

static int fail(tolua_Error* err, int lo, const char* type)
{
    if (err) {
        err->index = lo;
        err->array = 0;
        err->type = type;
    }
    return 0;
}

static bool missing(lua_State* L, int lo)
{
    return lua_isnone(L, lo);
}

int tolua_is_no_object(lua_State* L, int lo, tolua_Error* err)
{
    if (missing(L, lo))
        return 1;
    return fail(err, lo, "[no object]");
}

int tolua_is_boolean(lua_State* L, int lo, int def, tolua_Error* err)
{
    if ((def && missing(L, lo)) || lua_isnil(L, lo) || lua_isboolean(L, lo))
        return 1;
    return fail(err, lo, "boolean");
}

int tolua_is_number(lua_State* L, int lo, int def, tolua_Error* err)
{
    if ((def && missing(L, lo)) || lua_isnumber(L, lo))
        return 1;
    return fail(err, lo, "number");
}

int tolua_is_string(lua_State* L, int lo, int def, tolua_Error* err)
{
    if ((def && missing(L, lo)) || lua_isnil(L, lo) || lua_isstring(L, lo))
        return 1;
    return fail(err, lo, "string");
}

int tolua_is_table(lua_State* L, int lo, int def, tolua_Error* err)
{
    if ((def && missing(L, lo)) || lua_istable(L, lo))
        return 1;
    return fail(err, lo, "table");
}

int tolua_is_class_table(lua_State* L, int lo, const char* type, int def, tolua_Error* err)
{
    if (def && missing(L, lo))
        return 1;
    bool ok = false;
    int top = lua_gettop(L);
    if (!missing(L, lo)) {
        lua_pushvalue(L, lo);
        if (lua_istable(L, -1)) {
            lua_pushstring(L, ".isclass");
            lua_rawget(L, -2);
            bool isClass = lua_toboolean(L, -1);
            lua_pop(L, 1);
            if (isClass) {
                if (!lua_getmetatable(L, -1))
                    lua_pushnil(L);
                lua_remove(L, -2);
            }
        }
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (lua_isstring(L, -1)) {
            const char* name = lua_tostring(L, -1);
            char cname[128];
            constName(cname, type);
            ok = strcmp(name, type) == 0 || strcmp(name, cname) == 0;
        }
    }
    lua_settop(L, top);
    return ok ? 1 : fail(err, lo, type);
}

int tolua_is_derived_type(lua_State* L, int lo, const char* type)
{
    if (lua_istable(L, lo) && !tolua_push_table_instance(L, lo))
        return 0;
    if (!lua_isuserdata(L, lo) || !lua_getmetatable(L, lo))
        return 0;
    int top = lua_gettop(L);
    lua_pushvalue(L, top);
    lua_rawget(L, LUA_REGISTRYINDEX);
    bool ok = lua_isstring(L, -1) && strcmp(lua_tostring(L, -1), type) == 0;
    if (!ok) {
        pushRegistry(L, "tolua_super");
        lua_pushvalue(L, top);
        lua_rawget(L, -2);
        if (lua_istable(L, -1)) {
            lua_pushstring(L, type);
            lua_rawget(L, -2);
            ok = lua_toboolean(L, -1) != 0;
        }
    }
    lua_settop(L, top - 1);
    return ok;
}

int tolua_is_derived_fast(lua_State* L, int mtIndex, int typeIndex, int superIndex)
{
    if (lua_rawequal(L, mtIndex, typeIndex))
        return 1;
    int top = lua_gettop(L);
    if (superIndex)
        lua_pushvalue(L, superIndex);
    else
        pushRegistry(L, "tolua_super");
    lua_pushvalue(L, mtIndex);
    lua_rawget(L, -2);
    bool ok = false;
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, typeIndex);
        lua_rawget(L, LUA_REGISTRYINDEX);
        lua_rawget(L, -2);
        ok = lua_toboolean(L, -1) != 0;
    }
    lua_settop(L, top);
    return ok;
}

int tolua_is_object(lua_State* L, int lo, const char* type, int def, tolua_Error* err)
{
    if ((def && missing(L, lo)) || lua_isnil(L, lo))
        return 1;
    if (!missing(L, lo) && tolua_is_derived_type(L, lo, type))
        return 1;
    return fail(err, lo, type);
}

int tolua_is_value_nil(lua_State* L, int lo, tolua_Error* err)
{
    if (!missing(L, lo) && lua_isnil(L, lo)) {
        fail(err, lo, "value");
        return 1;
    }
    return 0;
}

int tolua_push_table_instance(lua_State* L, int lo)
{
    if (!lua_istable(L, lo))
        return 0;
    lua_pushstring(L, ".c_instance");
    lua_gettable(L, lo);
    if (lua_isuserdata(L, -1)) {
        lua_replace(L, lo);
        return 1;
    }
    lua_pop(L, 1);
    return 0;
}

const char* tolua_type_name(lua_State* L, int lo)
{
    int t = lua_type(L, lo);
    if (t == LUA_TNONE) {
        lua_pushstring(L, "[no object]");
    } else if (t == LUA_TUSERDATA) {
        if (lua_getmetatable(L, lo)) {
            lua_rawget(L, LUA_REGISTRYINDEX);
            if (!lua_isstring(L, -1)) {
                lua_pop(L, 1);
                lua_pushstring(L, "[undefined]");
            }
        } else {
            lua_pushstring(L, "userdata");
        }
    } else if (t == LUA_TTABLE) {
        lua_pushvalue(L, lo);
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (!lua_isstring(L, -1)) {
            lua_pop(L, 1);
            lua_pushstring(L, "table");
        } else {
            lua_pushfstring(L, "class %s", lua_tostring(L, -1));
            lua_remove(L, -2);
        }
    } else {
        lua_pushstring(L, lua_typename(L, t));
    }
    return lua_tostring(L, -1);
}

void tolua_raise_error(lua_State* L, const char* msg, tolua_Error* err)
{
    if (msg[0] == '#') {
        const char* expected = err && err->type ? err->type : "?";
        int index = err ? err->index : 0;
        int array = err ? err->array : 0;
        // An index that names no stack slot (0, or below the bottom: a
        // record that no check filled) reads as no object rather than as
        // whatever lies outside the stack.
        auto providedName = [L, index]() -> const char* {
            if (index > 0 || (index < 0 && -index <= lua_gettop(L)))
                return tolua_type_name(L, index);
            lua_pushstring(L, "[no object]");
            return lua_tostring(L, -1);
        };
        if (msg[1] == 'f') {
            const char* provided = providedName();
            if (array)
                luaL_error(L, "%s\n     argument #%d is array of '%s'; array of '%s' expected.\n", msg + 2, index, provided, expected);
            else
                luaL_error(L, "%s\n     argument #%d is '%s'; '%s' expected.\n", msg + 2, index, provided, expected);
        } else if (msg[1] == 'v') {
            const char* provided = providedName();
            if (array)
                luaL_error(L, "%s\n     value is array of '%s'; array of '%s' expected.\n", msg + 2, provided, expected);
            else
                luaL_error(L, "%s\n     value is '%s'; '%s' expected.\n", msg + 2, provided, expected);
        }
        return;
    }
    luaL_error(L, "%s", msg);
}

// ---- pushing ----

void tolua_push_boolean(lua_State* L, int value) { lua_pushboolean(L, value); }
void tolua_push_number(lua_State* L, lua_Number value) { lua_pushnumber(L, value); }
void tolua_push_string(lua_State* L, const char* value)
{
    if (value)
        lua_pushstring(L, value);
    else
        lua_pushnil(L);
}

static void pushObjectInternal(lua_State* L, void* value, const char* type, bool anchor)
{
    if (!value) {
        lua_pushnil(L);
        return;
    }
    luaL_getmetatable(L, type);
    if (lua_isnil(L, -1)) {
        // Never declared: nothing is pushed.
        lua_pop(L, 1);
        return;
    }
    int mt = lua_gettop(L);
    lua_pushstring(L, "tolua_ubox");
    lua_rawget(L, mt);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        pushRegistry(L, "tolua_ubox");
    }
    int ubox = lua_gettop(L);
    lua_pushlightuserdata(L, value);
    lua_rawget(L, ubox);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        void** u = static_cast<void**>(lua_newuserdata(L, sizeof(void*)));
        *u = value;
        lua_pushlightuserdata(L, value);
        lua_pushvalue(L, -2);
        lua_rawset(L, ubox);
        lua_pushvalue(L, mt);
        lua_setmetatable(L, -2);
        lua_pushvalue(L, LUA_REGISTRYINDEX);
        lua_setfenv(L, -2);
    } else {
        // Already more specific than the type asked for: keep it, no anchor.
        lua_getmetatable(L, -1);
        pushRegistry(L, "tolua_super");
        lua_insert(L, -2);
        lua_rawget(L, -2);
        bool moreSpecific = false;
        if (lua_istable(L, -1)) {
            lua_pushstring(L, type);
            lua_rawget(L, -2);
            moreSpecific = lua_toboolean(L, -1) != 0;
            lua_pop(L, 1);
        }
        lua_pop(L, 2);
        if (moreSpecific) {
            lua_replace(L, mt);
            lua_settop(L, mt);
            return;
        }
        lua_pushvalue(L, mt);
        lua_setmetatable(L, -2);
    }
    lua_replace(L, mt);
    lua_settop(L, mt);
    if (anchor) {
        pushRegistry(L, "tolua_value_root");
        lua_pushlightuserdata(L, value);
        lua_pushvalue(L, -3);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
}

void tolua_push_object(lua_State* L, void* value, const char* type) { pushObjectInternal(L, value, type, false); }
void tolua_push_object_rooted(lua_State* L, void* value, const char* type) { pushObjectInternal(L, value, type, true); }

void tolua_add_to_root(lua_State* L, void* ptr)
{
    pushRegistry(L, "tolua_value_root");
    lua_pushlightuserdata(L, ptr);
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 2);
}

void tolua_remove_from_root(lua_State* L, void* ptr)
{
    pushRegistry(L, "tolua_value_root");
    lua_pushlightuserdata(L, ptr);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// ---- reading ----

lua_Number tolua_get_number(lua_State* L, int lo, lua_Number def)
{
    return missing(L, lo) ? def : lua_tonumber(L, lo);
}

int tolua_get_boolean(lua_State* L, int lo, int def)
{
    return missing(L, lo) ? def : lua_toboolean(L, lo);
}

const char* tolua_get_string(lua_State* L, int lo, const char* def)
{
    return missing(L, lo) ? def : lua_tostring(L, lo);
}

void* tolua_get_object(lua_State* L, int lo, void* def)
{
    if (missing(L, lo))
        return def;
    if (lua_istable(L, lo)) {
        lua_pushstring(L, ".c_instance");
        lua_gettable(L, lo);
        void* r = nullptr;
        if (holdsPointer(L, -1))
            r = *static_cast<void**>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        return r;
    }
    if (holdsPointer(L, lo))
        return *static_cast<void**>(lua_touserdata(L, lo));
    return nullptr;
}

void* tolua_get_userdata(lua_State* L, int lo, void* def)
{
    if (missing(L, lo))
        return def;
    if (lua_islightuserdata(L, lo))
        return lua_touserdata(L, lo);
    return tolua_get_object(L, lo, def);
}

lua_Number tolua_get_field_number(lua_State* L, int lo, int index, lua_Number def)
{
    lua_pushnumber(L, index);
    lua_gettable(L, lo);
    lua_Number v = lua_isnil(L, -1) ? def : lua_tonumber(L, -1);
    lua_pop(L, 1);
    return v;
}

// ---- ownership ----

int tolua_register_owned(lua_State* L, int lo)
{
    if (!holdsPointer(L, lo))
        return 0;
    void* p = *static_cast<void**>(lua_touserdata(L, lo));
    // The pointer is usually registered as it is; a destroyed object's null one has nothing left to free.
    if (!p)
        return 0;
    int top = lua_gettop(L);
    pushRegistry(L, "tolua_gc");
    lua_pushlightuserdata(L, p);
    lua_rawget(L, -2);
    int ok = 0;
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushlightuserdata(L, p);
        lua_getmetatable(L, lo);
        lua_rawset(L, -3);
        ok = 1;
    }
    lua_settop(L, top);
    return ok;
}

int tolua_free_collector(lua_State* L)
{
    void* p = *static_cast<void**>(lua_touserdata(L, 1));
    free(p);
    return 0;
}
