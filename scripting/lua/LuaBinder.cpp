#include "lua/LuaBinder.h"

#include "base/Log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace cc {
namespace lua {

namespace {

// The texts of one bound function; kept for the life of the process.
struct MethodInfo {
    std::string luaName;     // "cc.Node:addChild"
    std::string bindingName; // "lua_cc_Node_addChild"
    std::string methodName;  // "addChild"
    std::string luaType;     // "cc.Node"
    ErrorText countText;
    ErrorText argsText;
    ErrorText selfText;
    int expected;
};

// Keyed by the two names, so that registering the same class again (a new
// Lua state) reuses the texts.
// Never destroyed: bound functions hold pointers into it, and a Lua state
// may still be closed (its finalizers run) after the exit handlers ran.
std::map<std::string, MethodInfo>& infos()
{
    static auto* s_infos = new std::map<std::string, MethodInfo>;
    return *s_infos;
}

bool s_refusalLogged = false;

// The registry table of the classes registered into a state.
const char* const kRegisteredKey = "corvid.registered_classes";

void pushRegisteredTable(lua_State* L)
{
    lua_pushstring(L, kRegisteredKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushstring(L, kRegisteredKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void markRegistered(lua_State* L, const char* luaType)
{
    pushRegisteredTable(L);
    lua_pushstring(L, luaType);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// "lua_cc_" and the module word of the class's bindings: none for `cc`,
// the table's word for the other modules, or the declaration's own.
std::string bindingPrefix(const ClassDecl& d)
{
    if (d.word)
        return std::string("lua_cc_") + d.word + (*d.word ? "_" : "");
    std::string table(d.luaType, strcspn(d.luaType, "."));
    static const std::pair<const char*, const char*> words[] = {
        {"cc", ""}, {"ccui", "ui_"}, {"ccs", "studio_"}, {"sp", "spine_"}, {"ccexp", "experimental_"}};
    for (const auto& w : words)
        if (table == w.first)
            return std::string("lua_cc_") + w.second;
    return "lua_cc_" + table + "_";
}

const char* shortNameOf(const char* luaType)
{
    const char* dot = strchr(luaType, '.');
    return dot ? dot + 1 : luaType;
}

[[noreturn]] void failRegistration(const std::string& fault)
{
    log("Lua bindings: %s", fault.c_str());
    fprintf(stderr, "Lua bindings: %s\n", fault.c_str());
    std::abort();
}

// Sets the rows of a class into the table on the stack top. An extension
// must not replace a row of its class: a name bound already is a fault.
void addRows(lua_State* L, const ClassDecl& d)
{
    std::string prefix = bindingPrefix(d) + shortNameOf(d.luaType) + "_";
    int table = lua_gettop(L);
    // One table per class shared by its rows: the metatables of subclasses
    // already accepted as receivers (see readReceiver).
    lua_newtable(L);
    int subclasses = lua_gettop(L);
    for (size_t i = 0; i < d.rowCount + d.handRowCount; ++i) {
        const MethodRow& m = i < d.rowCount ? d.rows[i] : d.handRows[i - d.rowCount];
        if (d.extension) {
            lua_pushstring(L, m.name);
            lua_rawget(L, table);
            bool taken = !lua_isnil(L, -1);
            lua_pop(L, 1);
            if (taken)
                failRegistration(std::string(d.luaType) + ": the extension's row '" + m.name + "' is bound already");
        }
        std::string luaName = m.luaName ? m.luaName : std::string(d.luaType) + ":" + m.name;
        std::string bindingName = m.bindingName ? m.bindingName : prefix + m.name;
        MethodInfo& info = infos()[luaName + "|" + bindingName];
        info = MethodInfo{luaName, bindingName, m.name, d.luaType, m.countText, m.argsText, m.selfText, m.expected};
        lua_pushstring(L, m.name);
        lua_pushlightuserdata(L, &info);
        luaL_getmetatable(L, d.luaType);
        lua_pushvalue(L, subclasses);
        lua_pushnil(L); // the subclass metatable accepted last
        lua_pushcclosure(L, m.fn, 4);
        lua_rawset(L, table);
    }
    lua_pop(L, 1);
}

// The variables of a class into the ".get" and ".set" tables of the table
// on the stack top; each accessor keeps its name as upvalue 1.
void addVars(lua_State* L, const ClassDecl& d)
{
    for (size_t i = 0; i < d.varCount; ++i) {
        const VarRow& v = d.vars[i];
        const std::pair<const char*, lua_CFunction> accessors[] = {{".get", v.get}, {".set", v.set}};
        for (const auto& a : accessors) {
            if (!a.second)
                continue;
            lua_pushstring(L, a.first);
            lua_rawget(L, -2);
            if (!lua_istable(L, -1)) {
                lua_pop(L, 1);
                lua_newtable(L);
                lua_pushstring(L, a.first);
                lua_pushvalue(L, -2);
                lua_rawset(L, -4);
            }
            lua_pushstring(L, v.name);
            lua_pushstring(L, v.name);
            lua_pushcclosure(L, a.second, 1);
            lua_rawset(L, -3);
            lua_pop(L, 1);
        }
    }
}

bool registeredInState(void* context, const char* luaType) { return isClassRegistered(static_cast<lua_State*>(context), luaType); }

} // namespace

void formatErrorText(char* out, size_t size, const char* format, const char* name, int argc, int expected)
{
    if (!size)
        return;
    size_t n = 0;
    int numbers = 0;
    auto put = [&](const char* s) {
        for (; *s && n + 1 < size; ++s)
            out[n++] = *s;
    };
    for (const char* p = format; *p && n + 1 < size; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            put(name);
            ++p;
        } else if (p[0] == '%' && p[1] == 'd') {
            char number[16];
            snprintf(number, sizeof number, "%d", numbers++ == 0 ? argc : expected);
            put(number);
            ++p;
        } else {
            out[n++] = *p;
        }
    }
    out[n] = '\0';
}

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

void* liveObjectOf(lua_State* L, int lo, const char* type, bool* destroyed)
{
    if (destroyed)
        *destroyed = false;
    if (!isInstanceOf(L, lo, type))
        return nullptr;
    void* p = tolua_get_object(L, lo, nullptr);
    if (!p && destroyed && lua_type(L, lo) == LUA_TUSERDATA)
        *destroyed = true;
    return p;
}

RestItem restObjectKind(lua_State* L, int lo, const char* type)
{
    switch (lua_type(L, lo)) {
    case LUA_TNIL:
    case LUA_TUSERDATA:
        return RestItem::TAKE;
    case LUA_TTABLE: {
        int top = lua_gettop(L);
        lua_pushvalue(L, lo);
        bool instance = tolua_push_table_instance(L, top + 1) != 0;
        lua_settop(L, top);
        if (instance)
            return RestItem::TAKE;
        return luaval_is_object_array(L, lo, type) ? RestItem::SKIP : RestItem::REFUSE;
    }
    default:
        return RestItem::SKIP;
    }
}

bool pushOwned(lua_State* L, void* object, const char* type)
{
    int top = lua_gettop(L);
    tolua_push_object(L, object, type);
    if (lua_gettop(L) == top)
        return false;
    tolua_register_owned(L, lua_gettop(L));
    return true;
}

int g_closingLuaStates = 0;

void beginLuaStateClose()
{
    if (g_closingLuaStates++ == 0)
        s_refusalLogged = false;
}

void endLuaStateClose()
{
    if (g_closingLuaStates > 0)
        --g_closingLuaStates;
}

int refuseWhileClosing(lua_State* L)
{
    if (!s_refusalLogged) {
        s_refusalLogged = true;
        log("Lua: a finalizer called an engine function while the Lua state closes; refused (the game has ended, "
            "and what the function would reach may be gone)");
    }
    return luaL_error(L, "engine functions cannot be called while the Lua state closes");
}

void recordReadFailure(lua_State* L, int lo, const char* expected, CallFailure& failure)
{
    failure.index = lo;
    failure.expected = expected;
    // As for a receiver: the userdata of a bound object whose object is gone.
    if (!failure.deadIndex && lua_type(L, lo) == LUA_TUSERDATA && !tolua_get_object(L, lo, nullptr) &&
        (isInstanceOf(L, lo, expected) || isInstanceOf(L, lo, "cc.Ref")))
        failure.deadIndex = lo;
}

int raiseCallError(lua_State* L, int status, int firstArg, const CallFailure& failure)
{
    const auto* info = static_cast<const MethodInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (!info)
        return luaL_error(L, "invalid call of a bound function");
    int argc = lua_gettop(L) - (firstArg - 1);
    // Named as the call should be written: the class table, a colon and the
    // name the function is stored under (texts of type checks and silent
    // rows stay as they are).
    if (status == CALLED_WITH_DOT) {
        const char* format = info->countText.format;
        if (format && format[0] != '#') {
            const char* type = info->luaType.c_str();
            return luaL_error(L, "%s%s%s must be called with a colon, not a dot", type, *type ? ":" : "", info->methodName.c_str());
        }
        status = BAD_COUNT;
    }
    const ErrorText& t = status == BAD_RECEIVER ? info->selfText : status == BAD_COUNT ? info->countText : info->argsText;
    if (!t.format)
        return 0;
    // A method given no values at all, not even its receiver, was written
    // with a dot where the colon belongs.
    if (status == BAD_RECEIVER && t.format[0] != '#' && lua_gettop(L) == 0) {
        const char* type = info->luaType.c_str();
        return luaL_error(L, "%s%s%s must be called with a colon, not a dot", type, *type ? ":" : "", info->methodName.c_str());
    }
    // An argument refused because it is dead says so, as a dead receiver
    // does, whatever text the row would raise for a wrong argument.
    if (status == BAD_ARGUMENTS && t.format[0] != '#' && failure.deadIndex > 0)
        return luaL_error(L, "invalid argument %d in function '%s' (the object is dead: its last reference was released)",
                          failure.deadIndex - firstArg + 1, info->bindingName.c_str());
    // A receiver refused because it is dead says so, whatever the row's own
    // receiver text (which may blame the arguments): its methods raise from
    // the moment its last reference went.
    if (status == BAD_RECEIVER && t.format[0] != '#' && lua_type(L, 1) == LUA_TUSERDATA && !tolua_get_object(L, 1, nullptr) &&
        (isInstanceOf(L, 1, info->luaType.c_str()) || isInstanceOf(L, 1, "cc.Ref")))
        return luaL_error(L, "invalid 'self' in function '%s' (the object is dead: its last reference was released)",
                          info->bindingName.c_str());
    const std::string& name = t.name == NAME_BINDING ? info->bindingName : t.name == NAME_METHOD ? info->methodName : info->luaName;
    char message[512];
    formatErrorText(message, sizeof message, t.format, name.c_str(), argc, info->expected);
    if (message[0] == '#') {
        tolua_Error err{};
        err.index = status == BAD_RECEIVER ? 1 : failure.index;
        err.type = status == BAD_RECEIVER ? info->luaType.c_str() : failure.expected ? failure.expected : "?";
        tolua_raise_error(L, message, &err);
        return 0;
    }
    return luaL_error(L, "%s", message);
}

int raiseVariableError(lua_State* L, bool badSelf, const char* expected)
{
    const char* name = lua_tostring(L, lua_upvalueindex(1));
    if (badSelf)
        return luaL_error(L, "invalid 'self' in accessing variable '%s'", name ? name : "?");
    tolua_Error err{};
    err.index = 2;
    err.type = expected;
    tolua_raise_error(L, "#vinvalid type in variable assignment.", &err);
    return 0;
}

bool isClassRegistered(lua_State* L, const char* luaType)
{
    lua_pushstring(L, kRegisteredKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    bool found = false;
    if (lua_istable(L, -1)) {
        lua_pushstring(L, luaType);
        lua_rawget(L, -2);
        found = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return found;
}

std::string planRegistration(const std::vector<ClassDecl>& decls, const std::vector<const char*>& fixedOrder,
                             bool (*registered)(void* context, const char* luaType), void* context, std::vector<size_t>* order)
{
    std::map<std::string, size_t> byName;
    for (size_t i = 0; i < decls.size(); ++i) {
        const ClassDecl& d = decls[i];
        std::set<std::string> rows;
        for (size_t r = 0; r < d.rowCount + d.handRowCount; ++r) {
            const MethodRow& m = r < d.rowCount ? d.rows[r] : d.handRows[r - d.rowCount];
            if (!rows.insert(m.name).second)
                return std::string(d.luaType) + ": the row '" + m.name + "' is declared twice";
        }
        for (size_t v = 0; v < d.varCount; ++v)
            if (!rows.insert(d.vars[v].name).second)
                return std::string(d.luaType) + ": the name '" + d.vars[v].name + "' is declared twice";
        if (d.extension)
            continue;
        if (!byName.emplace(d.luaType, i).second)
            return std::string("the class ") + d.luaType + " is declared twice";
        if (registered(context, d.luaType))
            return std::string("the class ") + d.luaType + " is registered already";
    }
    std::vector<bool> placed(decls.size(), false);
    std::set<std::string> done;
    std::vector<size_t> result;
    auto baseReady = [&](const ClassDecl& d) {
        return !*d.base || d.undeclaredBase || done.count(d.base) || registered(context, d.base);
    };
    auto place = [&](size_t i) {
        placed[i] = true;
        done.insert(decls[i].luaType);
        result.push_back(i);
    };
    for (const char* name : fixedOrder) {
        auto it = byName.find(name);
        if (it == byName.end())
            continue;
        const ClassDecl& d = decls[it->second];
        if (!baseReady(d))
            return std::string("the class ") + d.luaType + " comes before its base " + d.base;
        place(it->second);
    }
    // Then the first declaration in list order whose base is in, each time.
    for (bool progress = true; progress;) {
        progress = false;
        for (size_t i = 0; i < decls.size(); ++i) {
            if (placed[i] || decls[i].extension || !baseReady(decls[i]))
                continue;
            place(i);
            progress = true;
            break;
        }
    }
    for (size_t i = 0; i < decls.size(); ++i)
        if (!placed[i] && !decls[i].extension)
            return std::string("the class ") + decls[i].luaType + " names the base " + decls[i].base + ", which no module declares";
    for (size_t i = 0; i < decls.size(); ++i) {
        if (!decls[i].extension)
            continue;
        if (!done.count(decls[i].luaType) && !registered(context, decls[i].luaType))
            return std::string("an extension of ") + decls[i].luaType + ", which no module declares";
        result.push_back(i);
    }
    if (order)
        *order = result;
    return "";
}

void registerFunctions(lua_State* L, const char* path, const MethodRow* rows, size_t count)
{
    std::set<std::string> names;
    for (size_t i = 0; i < count; ++i)
        if (!names.insert(rows[i].name).second)
            failRegistration(std::string(*path ? path : "the globals") + ": the function '" + rows[i].name + "' is declared twice");
    int top = lua_gettop(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    std::string prefix = "lua_";
    for (const char* p = path; *p;) {
        size_t n = strcspn(p, ".");
        std::string part(p, n);
        prefix += part + "_";
        lua_getfield(L, -1, part.c_str());
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushvalue(L, -1);
            lua_setfield(L, -3, part.c_str());
        }
        lua_remove(L, -2);
        p += n + (p[n] == '.');
    }
    int table = lua_gettop(L);
    for (size_t i = 0; i < count; ++i) {
        const MethodRow& m = rows[i];
        std::string luaName = m.luaName ? m.luaName : (*path ? std::string(path) + "." : std::string()) + m.name;
        std::string bindingName = m.bindingName ? m.bindingName : prefix + m.name;
        MethodInfo& info = infos()[luaName + "|" + bindingName];
        info = MethodInfo{luaName, bindingName, m.name, path, m.countText, m.argsText, m.selfText, m.expected};
        lua_pushstring(L, m.name);
        lua_pushlightuserdata(L, &info);
        lua_pushcclosure(L, m.fn, 1);
        lua_rawset(L, table);
    }
    lua_settop(L, top);
}

int scriptCallDepth();

void registerModule(lua_State* L, const char* table, const std::vector<ClassDecl>& decls, const std::vector<const char*>& fixedOrder)
{
    // Bound calls reclaim inside the engine's calls into scripts only.
    ReleaseSpan::setScriptCallDepth(&scriptCallDepth);
    std::vector<size_t> order;
    std::string fault = planRegistration(decls, fixedOrder, registeredInState, L, &order);
    if (!fault.empty())
        failRegistration(fault);
    tolua_prepare_state(L);
    tolua_declare_module(L, nullptr, 0);
    tolua_begin_module(L, nullptr);
    tolua_declare_module(L, table, 0);
    tolua_begin_module(L, table);
    for (size_t i : order) {
        const ClassDecl& d = decls[i];
        const char* shortName = shortNameOf(d.luaType);
        if (d.extension) {
            // The class table is kept in the registry under its type name.
            lua_pushstring(L, d.luaType);
            lua_rawget(L, LUA_REGISTRYINDEX);
            if (!lua_istable(L, -1))
                failRegistration(std::string("an extension of ") + d.luaType + ", which has no class table");
            addRows(L, d);
            addVars(L, d);
            lua_pop(L, 1);
            continue;
        }
        tolua_declare_type(L, d.luaType);
        tolua_declare_class(L, shortName, d.luaType, d.base, d.collector);
        tolua_begin_module(L, shortName);
        addRows(L, d);
        addVars(L, d);
        tolua_end_module(L);
        setLuaTypeName(d.typeidName, d.luaType);
        g_typeCast[shortName] = d.luaType;
        markRegistered(L, d.luaType);
    }
    tolua_end_module(L);
    tolua_end_module(L);
}

} // namespace lua
} // namespace cc

// ---- Lua functions held by the engine ----

#include "lua/LuaEngine.h"
#include "lua/LuaStack.h"

namespace cc {
namespace lua {

namespace {
lua_State* engineState()
{
    LuaEngine* engine = LuaEngine::peekInstance();
    LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    return stack ? stack->getLuaState() : nullptr;
}
} // namespace

int scriptCallDepth()
{
    // Protected calls of the engine's stack in progress: each opens a
    // release span first and counts itself after.
    LuaEngine* engine = LuaEngine::peekInstance();
    LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    return stack ? stack->getCallDepth() : -1;
}

int ScriptFunction::copyScriptHandler(int id)
{
    lua_State* L = id > 0 ? engineState() : nullptr;
    if (!L)
        return 0;
    // Balanced on the stack: a copy may be made inside a bound call.
    toluafix_push_function(L, id);
    int copy = lua_isfunction(L, -1) ? toluafix_register_function(L, lua_gettop(L), 0) : 0;
    lua_pop(L, 1);
    return copy;
}

void ScriptFunction::releaseScriptHandler(int id)
{
    if (lua_State* L = id > 0 ? engineState() : nullptr)
        toluafix_remove_function(L, id);
}

lua_State* ScriptFunction::beginScriptCall(int id) { return id > 0 ? engineState() : nullptr; }

void ScriptFunction::finishScriptCall(int id, int argc)
{
    LuaStack* stack = LuaEngine::peekInstance()->getLuaStack();
    stack->executeFunctionByHandler(id, argc);
    stack->clean();
}

} // namespace lua
} // namespace cc
