#pragma once
// cc.WebSocket for scripts: each Lua object is a LuaWebSocket, the engine's
// WebSocket client acting as its own delegate. Its open, message and close
// notifications call the Lua handlers registered on the socket
// (registerScriptHandler(f, n) with n = 0 open, 1 message, 2 close; an error
// handler, n = 3, may be registered but is not called: a failure is told by
// the close). Lua owns the socket: collecting the userdata destroys it.

#include "lua/LuaHeaders.h"
#include "lua/bindings/network/LuaNetworkModule.h"
#include "network/WebSocket.h"

namespace cc {

class LuaWebSocket : public network::WebSocket, public network::WebSocket::Delegate {
public:
    // Releases the socket's handlers, then closes the connection.
    ~LuaWebSocket() override;

    void onOpen(network::WebSocket* ws) override;
    void onMessage(network::WebSocket* ws, const network::WebSocket::Payload& data) override;
    void onClose(network::WebSocket* ws) override;
    void onError(network::WebSocket* ws, const network::WebSocket::ErrorCode& error) override;
};

// cc.WebSocket with create, createByAProtocol, createByProtocolArray,
// getReadyState, close and sendString.
int registerWebSocketBindings(lua_State* L);
// Adds registerScriptHandler and unregisterScriptHandler to cc.WebSocket.
int registerWebSocketHandlerBindings(lua_State* L);

} // namespace cc
