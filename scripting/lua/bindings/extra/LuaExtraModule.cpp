// The preloaded C modules and the extra service classes of the `cc` table.
#include "lua/bindings/extra/LuaExtraModule.h"
#include "lua/bindings/extra/LuaExtraServices.h"

#include "extra/NativeScriptCalls.h"
#include "lua/LuaBinder.h"
#include "lua/LuaConversions.h"
#include "lua/LuaEngine.h"
#include "lua/LuaNativeObjects.h"
#include "lua/LuaStack.h"

extern "C" {
// Connects Lua C modules and the native service classes to a Lua state. The C modules are only
// entered in package.preload, so each is opened when a script first requires it. The service
// classes are gathered from their declaring functions into one list, registered under cc and
// followed by their constants. In the other direction, a set of callbacks lets native services
// call and release Lua handlers; those written here look the engine up at each call and do nothing
// without it.
int luaopen_cjson(lua_State* L);
int luaopen_zlib(lua_State* L);
int luaopen_lfs(lua_State* L);
}

namespace cc {

namespace lua {

namespace {

LuaStack* engineStack()
{
    LuaEngine* engine = LuaEngine::peekInstance();
    return engine ? engine->getLuaStack() : nullptr;
}

// Converts the map to a Lua table on the engine's stack and calls the handler with it as the one
// argument.
void callWithTable(int handler, const ValueMap& table)
{
    LuaStack* stack = engineStack();
    if (!stack)
        return;
    ccvaluemap_to_luaval(stack->getLuaState(), table);
    // Leaves the stack empty.
    stack->executeFunctionByHandler(handler, 1);
}

void releaseHandler(int handler)
{
    if (LuaEngine* engine = LuaEngine::peekInstance())
        engine->removeScriptHandler(handler);
}

} // namespace

void installServiceScriptCalls()
{
    extra::ScriptCalls calls;
    calls.callWithTable = callWithTable;
    calls.release = releaseHandler;
    calls.objectDestroyed = nativeObjectDestroyed;
    extra::setScriptCalls(calls);
}

} // namespace lua

int registerPreloadedModules(lua_State* L)
{
    // What other modules of the engine asked for, then ours in their order.
    luaopen_lua_extensions_more(L);
    // The null entry at the end stops the loop below, so new modules go before it.
    static const luaL_Reg modules[] = {{"cjson", luaopen_cjson},
                                       {"zlib", luaopen_zlib},
                                       {"pack", luaopen_pack},
                                       {"lfs", luaopen_lfs},
                                       {"lsqlite3", luaopen_lsqlite3},
                                       {nullptr, nullptr}};
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    for (const luaL_Reg* m = modules; m->name; ++m) {
        // The function lies above the preload table, hence index -2; lua_setfield pops it, leaving
        // preload on top for the next module.
        lua_pushcfunction(L, m->func);
        lua_setfield(L, -2, m->name);
    }
    // Removes preload and package, restoring the stack height from before the lookup.
    lua_pop(L, 2);
    return 1;
}

int registerExtraBindings(lua_State* L)
{
    // Done ahead of the check below, so the callbacks are set again on a repeated launch even
    // though the classes are not.
    lua::installServiceScriptCalls();
    // A launch run again on the same state finds the classes there.
    if (lua::isClassRegistered(L, "Native"))
        return 1;
    // The height is remembered so that lua_settop can drop whatever the steps below leave behind.
    int top = lua_gettop(L);
    std::vector<lua::ClassDecl> decls;
    lua::declareCryptoClasses(decls);
    lua::declareNativeClasses(decls);
    lua::declareHttpRequestClasses(decls);
    lua::declareNetworkClasses(decls);
    lua::registerModule(L, "cc", decls);

    // Scripts pass these as plain numbers: kCCHTTPRequestMethodPOST reaches createWithUrl as
    // method 1. The values must therefore stay in step with those the native classes use.
    static const std::pair<const char*, int> constants[] = {
        {"kCCHTTPRequestMethodGET", 0},
        {"kCCHTTPRequestMethodPOST", 1},
        {"kCCHTTPRequestAcceptEncodingIdentity", 0},
        {"kCCHTTPRequestAcceptEncodingGzip", 1},
        {"kCCHTTPRequestAcceptEncodingDeflate", 2},
        {"kCCHTTPRequestStateIdle", 0},
        {"kCCHTTPRequestStateCleared", 1},
        {"kCCHTTPRequestStateInProgress", 2},
        {"kCCHTTPRequestStateCompleted", 3},
        {"kCCHTTPRequestStateCancelled", 4},
        {"kCCHTTPRequestStateFailed", 5},
        {"kCCNetworkStatusNotReachable", 0},
        {"kCCNetworkStatusReachableViaWiFi", 1},
        {"kCCNetworkStatusReachableViaWWAN", 2},
    };
    // Looked up after registerModule, since the constants go into the same table as the classes.
    lua_getglobal(L, "cc");
    for (const auto& c : constants) {
        lua_pushnumber(L, c.second);
        lua_setfield(L, -2, c.first);
    }
    lua_settop(L, top);
    return 1;
}

} // namespace cc
