#include "lua/bindings/physics/LuaPhysicsRecords.h"

namespace cc {

namespace {

// The number under `key` of the table at the absolute index `lo`; nil and
// values that are not numbers read 0.
float materialField(lua_State* L, int lo, const char* key)
{
    lua_pushstring(L, key);
    lua_gettable(L, lo);
    float v = lua_isnumber(L, -1) ? lua::toFloat(lua_tonumber(L, -1)) : 0.0f;
    lua_pop(L, 1);
    return v;
}

} // namespace

bool luaval_to_physics_material(lua_State* L, int lo, PhysicsMaterial* out, const char*)
{
    if (!L || !out || !lua_istable(L, lo))
        return false;
    if (lo < 0 && lo > LUA_REGISTRYINDEX)
        lo = lua_gettop(L) + lo + 1;
    out->density = materialField(L, lo, "density");
    out->restitution = materialField(L, lo, "restitution");
    out->friction = materialField(L, lo, "friction");
    return true;
}

void physics_material_to_luaval(lua_State* L, const PhysicsMaterial& v)
{
    lua_createtable(L, 0, 3);
    lua_pushnumber(L, v.density);
    lua_setfield(L, -2, "density");
    lua_pushnumber(L, v.restitution);
    lua_setfield(L, -2, "restitution");
    lua_pushnumber(L, v.friction);
    lua_setfield(L, -2, "friction");
}

} // namespace cc
