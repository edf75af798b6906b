/*
 * Puts the socket modules, cc.WebSocket and cc.XMLHttpRequest into a Lua state, as an optional
 * module added at most once. The handler functions extend cc.WebSocket, so they are registered
 * after the class itself.
 */
#include "lua/bindings/network/LuaNetworkModule.h"

#include "lua/LuaStack.h"
#include "lua/bindings/network/LuaSocketModules.h"
#include "lua/bindings/network/LuaWebSocket.h"
#include "lua/bindings/network/LuaXMLHttpRequest.h"

namespace cc {

int registerLuaNetworkModule(lua_State* L)
{
    const int top = lua_gettop(L);
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        preloadSocketModules(L);
        registerWebSocketBindings(L);
        registerWebSocketHandlerBindings(L);
        registerXMLHttpRequestBindings(L);
    }
    lua_settop(L, top);
    return 1;
}

void addLuaNetworkModule()
{
    static bool added = false;
    if (!added) {
        added = true;
        addOptionalLuaModule(LUA_MODULE_NETWORK, "network", registerLuaNetworkModule);
    }
}

} // namespace cc
