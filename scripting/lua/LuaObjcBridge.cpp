/*
 * Lets Lua scripts call native static methods by class and method name. registerLua publishes a
 * global table whose one function, callStaticMethod, checks the arguments and hands them to the
 * file-local call. That helper finds the method in NativeClassRegistry, turns the optional Lua
 * table into native arguments and runs the method, leaving a value or an error code in a
 * CallOutcome. Only then are the two results pushed, with pushValue converting the native value.
 */
#include "lua/LuaObjcBridge.h"

#include "base/Log.h"
#include "lua/LuaValue.h"

#include <stdexcept>

namespace cc {

namespace {

// The outcome of one call, decided before anything is pushed.
struct CallOutcome {
    int error = 0;
    NativeValue value;
};

// The usual runtime looks classes and selectors up by name; this platform has none, so the named native classes come from NativeClassRegistry.
void call(lua_State* L, const std::string& className, const std::string& methodName, CallOutcome& out)
{
    NativeClassRegistry* registry = NativeClassRegistry::getInstance();
    if (!registry->hasClass(className)) {
        out.error = LuaObjcBridge::kLuaBridgeErrorClassNotFound;
        return;
    }
    bool hasArgs = lua_istable(L, 3);
    // A table argument selects the selector with a colon: "open" is looked up as "open:" with a
    // table and as "open" without one.
    std::string selector = hasArgs ? methodName + ":" : methodName;
    const NativeClassRegistry::Method* method = registry->findMethod(className, selector);
    if (!method) {
        out.error = LuaObjcBridge::kLuaBridgeErrorMethodSignature;
        return;
    }
    try {
        NativeArgs args;
        if (hasArgs) {
            // lua_next starts from a nil key and needs the previous key on top at each step, so
            // every pass pops the value and leaves the key.
            lua_pushnil(L);
            while (lua_next(L, 3)) {
                int kt = lua_type(L, -2);
                if (kt != LUA_TSTRING && kt != LUA_TNUMBER) {
                    lua_pop(L, 2);
                    throw std::invalid_argument("argument key is neither a string nor a number");
                }
                // lua_tostring would change a number key to a string in place and break the
                // traversal. Keys 1 and "1" both become "1", so the one visited later wins.
                lua_pushvalue(L, -2); // read the key from a copy
                std::string key = lua_tostring(L, -1);
                lua_pop(L, 1);
                switch (lua_type(L, -1)) {
                case LUA_TNUMBER:
                    // Numbers are usually narrowed to 32-bit floats; keeping doubles spares large ids and money values the rounding.
                    args[key] = NativeValue::number(lua_tonumber(L, -1));
                    break;
                case LUA_TBOOLEAN:
                    args[key] = NativeValue::boolean(lua_toboolean(L, -1) != 0);
                    break;
                case LUA_TSTRING:
                    args[key] = NativeValue::string(lua_tostring(L, -1));
                    break;
                case LUA_TFUNCTION:
                    args[key] = NativeValue::integer(LuaBridge::retainLuaFunction(L, -1, nullptr));
                    break;
                // Other types, such as nested tables, are left out, so their key is missing from
                // args.
                default:
                    break;
                }
                lua_pop(L, 1);
            }
        }
        // The method gets a null pointer without a table, but an empty NativeArgs for an empty
        // table.
        out.value = (*method)(hasArgs ? &args : nullptr);
    } catch (const std::exception& e) {
        log("EXCEPTION THROW: %s", e.what());
        out.error = LuaObjcBridge::kLuaBridgeErrorExceptionOccurred;
    } catch (...) {
        log("EXCEPTION THROW: %s", "unknown exception");
        out.error = LuaObjcBridge::kLuaBridgeErrorExceptionOccurred;
    }
}

} // namespace

int LuaObjcBridge::registerLua(lua_State* L)
{
    lua_newtable(L);
    lua_pushstring(L, "callStaticMethod");
    lua_pushcfunction(L, callStaticMethod);
    lua_rawset(L, -3);
    lua_setglobal(L, "LuaObjcBridge");
    return 0;
}

int LuaObjcBridge::callStaticMethod(lua_State* L)
{
    // Exactly three arguments are required, so a call without any for the method still passes a
    // third, such as nil. lua_isstring also accepts numbers as names.
    bool valid = lua_gettop(L) == 3 && lua_isstring(L, 1) && lua_isstring(L, 2);
    size_t classLen = 0;
    size_t methodLen = 0;
    const char* className = valid ? lua_tolstring(L, 1, &classLen) : nullptr;
    const char* methodName = valid ? lua_tolstring(L, 2, &methodLen) : nullptr;
    // An empty name usually goes on to the lookup and fails there; it is refused at once as no name at all.
    if (!valid || classLen == 0 || methodLen == 0) {
        lua_pushboolean(L, 0);
        lua_pushinteger(L, kLuaBridgeErrorInvalidParameters);
        return 2;
    }
    bool ok;
    {
        CallOutcome outcome;
        call(L, std::string(className, classLen), std::string(methodName, methodLen), outcome);
        ok = outcome.error == 0;
        if (ok) {
            lua_pushboolean(L, 1);
            pushValue(L, outcome.value);
        } else {
            lua_pushboolean(L, 0);
            lua_pushinteger(L, outcome.error);
        }
    }
    return 2;
}

void LuaObjcBridge::pushValue(lua_State* L, const NativeValue& value)
{
    switch (value.getType()) {
    case NativeValue::Type::NONE:
        lua_pushnil(L);
        break;
    case NativeValue::Type::BOOLEAN:
        lua_pushboolean(L, value.asBool());
        break;
    case NativeValue::Type::INTEGER:
        lua_pushinteger(L, value.asInt());
        break;
    case NativeValue::Type::NUMBER:
        lua_pushnumber(L, value.asNumber());
        break;
    case NativeValue::Type::STRING:
        lua_pushlstring(L, value.asString().data(), value.asString().size());
        break;
    case NativeValue::Type::MAP:
        // Each level needs room for its table, a key and a value, and nested maps check again. If
        // the stack cannot grow, nil stands in for that map.
        if (!lua_checkstack(L, 3)) {
            lua_pushnil(L);
            break;
        }
        lua_newtable(L);
        for (const auto& kv : value.asMap()) {
            lua_pushlstring(L, kv.first.data(), kv.first.size());
            pushValue(L, kv.second);
            // With key and value above it the table is at -3. A NONE value arrives as nil, so its
            // key stays absent.
            lua_rawset(L, -3);
        }
        break;
    }
}

} // namespace cc
