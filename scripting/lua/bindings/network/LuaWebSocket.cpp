#include "lua/bindings/network/LuaWebSocket.h"

#include "base/DeprecatedArray.h"
#include "base/DeprecatedString.h"
#include "base/ScriptSupport.h"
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

void LuaWebSocket::onError(network::WebSocket* ws, const network::WebSocket::ErrorCode& /*error*/)
{
    // Scripts may register an error handler: it hears of the failure like
    // open and close, with "".
    if (auto* luaWs = dynamic_cast<LuaWebSocket*>(ws))
        sendEmptyEvent(handlerFor(luaWs, HT::SOCKET_ERROR));
}

namespace {

const char* const kType = "cc.WebSocket";

LuaWebSocket* selfOf(lua_State* L) { return static_cast<LuaWebSocket*>(tolua_get_object(L, 1, nullptr)); }

int collectWebSocket(lua_State* L)
{
    delete static_cast<LuaWebSocket*>(tolua_get_object(L, 1, nullptr));
    return 0;
}

// A new socket connecting to url, handed to Lua's collector.
int pushNewSocket(lua_State* L, const char* url, const std::vector<std::string>* protocols)
{
    auto* ws = new LuaWebSocket();
    ws->init(*ws, url ? url : "", protocols);
    tolua_push_object(L, static_cast<void*>(ws), kType);
    tolua_register_owned(L, lua_gettop(L));
    return 1;
}

int createLua(lua_State* L)
{
    tolua_Error err;
    if (!tolua_is_class_table(L, 1, kType, 0, &err) || !tolua_is_string(L, 2, 0, &err) || !tolua_is_no_object(L, 3, &err)) {
        tolua_raise_error(L, "#ferror in function 'create'.", &err);
        return 0;
    }
    return pushNewSocket(L, tolua_get_string(L, 2, nullptr), nullptr);
}

int createByAProtocolLua(lua_State* L)
{
    tolua_Error err;
    if (!tolua_is_class_table(L, 1, kType, 0, &err) || !tolua_is_string(L, 2, 0, &err) || !tolua_is_string(L, 3, 0, &err)
        || !tolua_is_no_object(L, 4, &err)) {
        tolua_raise_error(L, "#ferror in function 'createByAProtocol'.", &err);
        return 0;
    }
    const char* protocol = tolua_get_string(L, 3, nullptr);
    std::vector<std::string> protocols { protocol ? protocol : "" };
    return pushNewSocket(L, tolua_get_string(L, 2, nullptr), &protocols);
}

int createByProtocolArrayLua(lua_State* L)
{
    tolua_Error err;
    if (!tolua_is_class_table(L, 1, kType, 0, &err) || !tolua_is_string(L, 2, 0, &err)
        || !tolua_is_object(L, 3, "CCArray", 0, &err) || !tolua_is_no_object(L, 4, &err)) {
        tolua_raise_error(L, "#ferror in function 'createByProtocolArray'.", &err);
        return 0;
    }
    std::vector<std::string> protocols;
    if (auto* array = static_cast<__Array*>(tolua_get_object(L, 3, nullptr))) {
        for (ssize_t i = 0; i < array->count(); ++i) {
            if (auto* text = dynamic_cast<__String*>(array->getObjectAtIndex(i)))
                protocols.emplace_back(text->getCString());
        }
    }
    return pushNewSocket(L, tolua_get_string(L, 2, nullptr), &protocols);
}

int getReadyStateLua(lua_State* L)
{
    tolua_Error err;
    if (!tolua_is_object(L, 1, kType, 0, &err) || !tolua_is_no_object(L, 2, &err)) {
        tolua_raise_error(L, "#ferror in function 'getReadyState'.", &err);
        return 0;
    }
    LuaWebSocket* self = selfOf(L);
    tolua_push_number(L, self ? lua_Number(int(self->getReadyState())) : -1);
    return 1;
}

int closeLua(lua_State* L)
{
    tolua_Error err;
    if (!tolua_is_object(L, 1, kType, 0, &err) || !tolua_is_no_object(L, 2, &err)) {
        tolua_raise_error(L, "#ferror in function 'close'.", &err);
        return 0;
    }
    if (LuaWebSocket* self = selfOf(L))
        self->close();
    return 0;
}

int sendStringLua(lua_State* L)
{
    tolua_Error err;
    if (!tolua_is_object(L, 1, kType, 0, &err) || !tolua_is_string(L, 2, 0, &err) || !tolua_is_no_object(L, 3, &err)) {
        tolua_raise_error(L, "#ferror in function 'sendString'.", &err);
        return 0;
    }
    LuaWebSocket* self = selfOf(L);
    size_t size = 0;
    const char* text = lua_isnil(L, 2) ? nullptr : lua_tolstring(L, 2, &size);
    if (!self || !text || size == 0)
        return 0;
    // A zero byte inside makes the string binary data.
    if (std::strlen(text) == size)
        self->sendText(std::string(text, size));
    else
        self->sendBinary(reinterpret_cast<const unsigned char*>(text), static_cast<unsigned int>(size));
    return 0;
}

int registerScriptHandlerLua(lua_State* L)
{
    tolua_Error err;
    if (!tolua_is_object(L, 1, kType, 0, &err) || !toluafix_is_function(L, 2, "LUA_FUNCTION", 0, &err)
        || !tolua_is_number(L, 3, 0, &err) || !tolua_is_no_object(L, 4, &err)) {
        tolua_raise_error(L, "#ferror in function 'registerScriptHandler'.", &err);
        return 0;
    }
    if (LuaWebSocket* self = selfOf(L)) {
        int handler = toluafix_register_function(L, 2, 0);
        int kind = luaNumberToInt32(lua_tonumber(L, 3)) + int(HT::SOCKET_OPEN);
        ScriptHandlerMgr::getInstance()->registerScriptHandler(static_cast<void*>(self), handler, HT(kind));
    }
    return 0;
}

int unregisterScriptHandlerLua(lua_State* L)
{
    tolua_Error err;
    if (!tolua_is_object(L, 1, kType, 0, &err) || !tolua_is_number(L, 2, 0, &err) || !tolua_is_no_object(L, 3, &err)) {
        tolua_raise_error(L, "#ferror in function 'unregisterScriptHandler'.", &err);
        return 0;
    }
    if (LuaWebSocket* self = selfOf(L)) {
        int kind = luaNumberToInt32(lua_tonumber(L, 2)) + int(HT::SOCKET_OPEN);
        ScriptHandlerMgr::getInstance()->unregisterScriptHandler(static_cast<void*>(self), HT(kind));
    }
    return 0;
}

} // namespace

int registerWebSocketBindings(lua_State* L)
{
    tolua_prepare_state(L);
    tolua_declare_type(L, kType);
    tolua_declare_module(L, nullptr, 0);
    tolua_begin_module(L, nullptr);
    tolua_declare_module(L, "cc", 0);
    tolua_begin_module(L, "cc");
    tolua_declare_class(L, "WebSocket", kType, "", collectWebSocket);
    tolua_begin_module(L, "WebSocket");
    tolua_add_function(L, "create", createLua);
    tolua_add_function(L, "createByAProtocol", createByAProtocolLua);
    tolua_add_function(L, "createByProtocolArray", createByProtocolArrayLua);
    tolua_add_function(L, "getReadyState", getReadyStateLua);
    tolua_add_function(L, "close", closeLua);
    tolua_add_function(L, "sendString", sendStringLua);
    tolua_end_module(L);
    tolua_end_module(L);
    tolua_end_module(L);
    return 1;
}

int registerWebSocketManualBindings(lua_State* L)
{
    lua_pushstring(L, kType);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "registerScriptHandler");
        lua_pushcfunction(L, registerScriptHandlerLua);
        lua_rawset(L, -3);
        lua_pushstring(L, "unregisterScriptHandler");
        lua_pushcfunction(L, unregisterScriptHandlerLua);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
    return 1;
}

int registerNetworkLuaModule(lua_State* L)
{
    registerWebSocketBindings(L);
    registerWebSocketManualBindings(L);
    return 1;
}

void addLuaNetworkModule()
{
    static bool added = false;
    if (!added) {
        added = true;
        addOptionalLuaModule(LUA_MODULE_NETWORK, "network", registerNetworkLuaModule);
    }
}

} // namespace cc
