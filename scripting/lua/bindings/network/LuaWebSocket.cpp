#include "lua/bindings/network/LuaWebSocket.h"

#include "platform/DeprecatedArray.h"
#include "platform/DeprecatedString.h"
#include "base/ScriptSupport.h"
#include "lua/LuaBinder.h"
#include "lua/LuaConversions.h"
#include "lua/LuaEngine.h"
#include "lua/LuaStack.h"
#include "lua/ScriptHandlerMgr.h"
#include "lua/tolua_fix.h"

#include <cstring>
#include <string>
#include <vector>

namespace cc {

using HT = ScriptHandlerMgr::HandlerType;

namespace {

// The Lua handler of that kind on the socket, or 0.
int handlerFor(LuaWebSocket* ws, HT kind)
{
    return ScriptHandlerMgr::getInstance()->getObjectHandler(static_cast<void*>(ws), kind);
}

// Calls the handler with "" through the script engine's common event.
void sendEmptyEvent(int handler)
{
    ScriptEngineProtocol* engine = ScriptEngineManager::peekScriptEngine();
    if (!engine || !handler)
        return;
    CommonScriptData data(handler, "");
    ScriptEvent event(kCommonEvent, &data);
    engine->sendEvent(&event);
}

} // namespace

LuaWebSocket::~LuaWebSocket()
{
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(static_cast<void*>(this));
    // Close here, while this object is still whole: the base destructor
    // would otherwise notify a delegate that is already destroyed.
    close();
}

void LuaWebSocket::onOpen(network::WebSocket* ws)
{
    if (auto* luaWs = dynamic_cast<LuaWebSocket*>(ws))
        sendEmptyEvent(handlerFor(luaWs, HT::SOCKET_OPEN));
}

void LuaWebSocket::onMessage(network::WebSocket* ws, const network::WebSocket::Payload& data)
{
    auto* luaWs = dynamic_cast<LuaWebSocket*>(ws);
    if (!luaWs)
        return;
    int handler = handlerFor(luaWs, HT::SOCKET_MESSAGE);
    LuaEngine* engine = LuaEngine::peekInstance();
    if (handler <= 0 || !engine || !engine->getLuaStack() || !engine->getLuaStack()->getLuaState())
        return;
    LuaStack* stack = engine->getLuaStack();
    // The handler may let Lua collect (and so destroy) this socket: touch
    // nothing of it after the call.
    if (!data.isBinary) {
        stack->pushString(data.bytes ? data.bytes : "", data.bytes ? int(data.len) : 0);
        stack->executeFunctionByHandler(handler, 1);
        stack->clean();
        return;
    }
    if (!data.bytes)
        return;
    LuaValueArray bytes;
    bytes.reserve(size_t(data.len));
    for (ssize_t i = 0; i < data.len; ++i)
        bytes.push_back(LuaValue::intValue(static_cast<unsigned char>(data.bytes[i])));
    stack->pushLuaValueArray(bytes);
    stack->executeFunctionByHandler(handler, 1);
    stack->clean();
}

void LuaWebSocket::onClose(network::WebSocket* ws)
{
    if (auto* luaWs = dynamic_cast<LuaWebSocket*>(ws))
        sendEmptyEvent(handlerFor(luaWs, HT::SOCKET_CLOSE));
}

// A failure reaches scripts through the close handler and the ready state;
// the error handler (kind 19) is not called, so a failed connection calls
// one handler once.
void LuaWebSocket::onError(network::WebSocket*, const network::WebSocket::ErrorCode&) {}

} // namespace cc

CORVID_LUA_TYPE(cc::LuaWebSocket, "cc.WebSocket")
// The deprecated array class: no module of ours declares it, so only its
// name is expected by the type check.
CORVID_LUA_TYPE(cc::__Array, "CCArray")

namespace cc {

using namespace lua;

namespace {

// A new socket connecting to url; Lua owns it.
Adopt<LuaWebSocket> newSocket(const char* url, const std::vector<std::string>* protocols)
{
    auto* ws = new (std::nothrow) LuaWebSocket();
    if (ws)
        ws->init(*ws, url ? url : "", protocols);
    return Adopt<LuaWebSocket>{ws};
}

Adopt<LuaWebSocket> socketCreate(const char* url) { return newSocket(url, nullptr); }

Adopt<LuaWebSocket> socketCreateByAProtocol(const char* url, const char* protocol)
{
    std::vector<std::string> protocols{protocol ? protocol : ""};
    return newSocket(url, &protocols);
}

Adopt<LuaWebSocket> socketCreateByProtocolArray(const char* url, Opt<__Array*> array)
{
    std::vector<std::string> protocols;
    for (ssize_t i = 0; array && i < array->count(); ++i)
        if (auto* text = dynamic_cast<__String*>(array->getObjectAtIndex(i)))
            protocols.emplace_back(text->getCString());
    return newSocket(url, &protocols);
}

// A nil receiver (null here) reads state -1 and does nothing else.
double socketGetReadyState(LuaWebSocket* self) { return self ? double(int(self->getReadyState())) : -1; }

void socketClose(LuaWebSocket* self)
{
    if (self)
        self->close();
}

// A zero byte inside makes the string binary data; an empty one sends
// nothing.
void socketSendString(LuaWebSocket* self, StringView text)
{
    if (!self || !text.data || text.size == 0)
        return;
    if (std::strlen(text.data) == text.size)
        self->sendText(std::string(text.data, text.size));
    else
        self->sendBinary(reinterpret_cast<const unsigned char*>(text.data), static_cast<unsigned int>(text.size));
}

// Kinds 0 open, 1 message, 2 close, 3 error.
void socketRegisterScriptHandler(LuaWebSocket* self, LuaFunction f, int kind)
{
    if (!self) {
        LuaEngine::getInstance()->removeScriptHandler(f.handler);
        return;
    }
    ScriptHandlerMgr::getInstance()->registerScriptHandler(static_cast<void*>(self), f.handler, HT(kind + int(HT::SOCKET_OPEN)));
}

void socketUnregisterScriptHandler(LuaWebSocket* self, int kind)
{
    if (!self)
        return;
    ScriptHandlerMgr::getInstance()->unregisterScriptHandler(static_cast<void*>(self), HT(kind + int(HT::SOCKET_OPEN)));
}

// The socket's functions check their arguments' types as the runtime's type
// checks do (typed rows): the texts name the function and the failing argument.
const MethodRow kWebSocketRows[] = {
    typedRow("create", Typed<S<socketCreate>, LuaWebSocket>{}),
    typedRow("createByAProtocol", Typed<S<socketCreateByAProtocol>, LuaWebSocket>{}),
    typedRow("createByProtocolArray", Typed<S<socketCreateByProtocolArray>, LuaWebSocket>{}),
    typedRow("getReadyState", Typed<F<socketGetReadyState>>{}),
    typedRow("close", Typed<F<socketClose>>{}),
    typedRow("sendString", Typed<F<socketSendString>>{}),
};

// Registered apart, after the class: the handler functions.
const MethodRow kWebSocketHandlerRows[] = {
    typedRow("registerScriptHandler", Typed<F<socketRegisterScriptHandler>>{}),
    typedRow("unregisterScriptHandler", Typed<F<socketUnregisterScriptHandler>>{}),
};

} // namespace

int registerWebSocketBindings(lua_State* L)
{
    registerModule(L, "cc", {declareClass<LuaWebSocket>("", kWebSocketRows).withCollector(collectOwned<LuaWebSocket>)});
    return 1;
}

int registerWebSocketHandlerBindings(lua_State* L)
{
    registerModule(L, "cc", {extendClass("cc.WebSocket", kWebSocketHandlerRows)});
    return 1;
}

} // namespace cc
