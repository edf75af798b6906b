#include "lua/LuaBinder.h"

#include <map>
#include <string>

namespace cc {
namespace lua {

namespace {

// The texts of one bound method; kept for the life of the process.
struct MethodInfo {
    std::string luaName;     // "cc.Node:addChild"
    std::string bindingName; // "lua_cc_Node_addChild"
    int kind;
    int expected;
};

// Keyed by the two names, so that registering the same class again (a new
// Lua state) reuses the texts.
std::map<std::string, MethodInfo>& infos()
{
    static std::map<std::string, MethodInfo> s_infos;
    return s_infos;
}

// Bindings of the core module are named lua_cc_<Class>_<method>; other
// modules put their module word after lua_cc_ (ccui → ui, ...).
std::string bindingPrefix(const std::string& luaType)
{
    std::string module = luaType.substr(0, luaType.find('.'));
    static const std::pair<const char*, const char*> words[] = {
        {"cc", ""}, {"ccui", "ui_"}, {"ccs", "studio_"}, {"sp", "spine_"}, {"ccexp", "experimental_"}};
    for (const auto& w : words)
        if (module == w.first)
            return std::string("lua_cc_") + w.second;
    return "lua_cc_" + module + "_";
}

} // namespace

bool isInstanceOf(lua_State* L, int lo, const char* type)
{
    int top = lua_gettop(L);
    int t = lua_type(L, lo);
    if (t == LUA_TTABLE) {
        lua_pushvalue(L, lo);
        bool ok = tolua_is_derived_type(L, top + 1, type) != 0;
        lua_settop(L, top);
        return ok;
    }
    if (t != LUA_TUSERDATA || !lua_getmetatable(L, lo))
        return false;
    luaL_getmetatable(L, type);
    bool ok = lua_rawequal(L, -1, -2) != 0;
    if (!ok) {
        lua_pushstring(L, "tolua_super");
        lua_rawget(L, LUA_REGISTRYINDEX);
        lua_pushvalue(L, top + 1);
        lua_rawget(L, -2);
        if (lua_istable(L, -1)) {
            lua_pushstring(L, type);
            lua_rawget(L, -2);
            ok = lua_toboolean(L, -1) != 0;
        }
    }
    lua_settop(L, top);
    return ok;
}

int raiseCallError(lua_State* L, int status, bool isStatic)
{
    const auto* info = static_cast<const MethodInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (!info)
        return luaL_error(L, "invalid call of a bound function");
    int argc = lua_gettop(L) - 1;
    bool overloaded = info->kind == OVERLOADED || info->kind == OVERLOADED_BARE;
    bool wrongCount = status == BAD_COUNT || (status == BAD_ARGUMENTS && overloaded);
    if (wrongCount) {
        if (isStatic && info->kind == OVERLOADED_BARE)
            return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d", info->luaName.c_str(), argc, info->expected);
        if (isStatic)
            return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d\n ", info->luaName.c_str(), argc, info->expected);
        return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d \n", info->luaName.c_str(), argc, info->expected);
    }
    return luaL_error(L, "invalid arguments in function '%s'", info->bindingName.c_str());
}

namespace {

// Sets the rows into the class table on the stack top.
void addRows(lua_State* L, const ClassRow& row)
{
    std::string prefix = bindingPrefix(row.luaType) + row.shortName + "_";
    // One table per class shared by its rows: the metatables of subclasses
    // already accepted as receivers (see readReceiver).
    lua_newtable(L);
    int subclasses = lua_gettop(L);
    for (size_t i = 0; i < row.count; ++i) {
        const MethodRow& m = row.methods[i];
        std::string luaName = m.luaName ? m.luaName : std::string(row.luaType) + ":" + m.name;
        std::string bindingName = m.bindingName ? m.bindingName : prefix + m.name;
        MethodInfo& info = infos()[luaName + "|" + bindingName];
        info = MethodInfo{luaName, bindingName, m.kind, m.expected};
        lua_pushstring(L, m.name);
        lua_pushlightuserdata(L, &info);
        luaL_getmetatable(L, row.luaType);
        lua_pushvalue(L, subclasses);
        lua_pushcclosure(L, m.fn, 3);
        lua_rawset(L, -4);
    }
    lua_pop(L, 1);
}

} // namespace

void registerClass(lua_State* L, const ClassRow& row)
{
    tolua_declare_type(L, row.luaType);
    tolua_declare_class(L, row.shortName, row.luaType, row.baseType, nullptr);
    tolua_begin_module(L, row.shortName);
    addRows(L, row);
    tolua_end_module(L);
    setLuaTypeName(row.typeidName, row.luaType);
    g_typeCast[row.shortName] = row.luaType;
}

void extendClass(lua_State* L, const ClassRow& row)
{
    tolua_begin_module(L, row.shortName);
    addRows(L, row);
    tolua_end_module(L);
}

} // namespace lua
} // namespace cc
