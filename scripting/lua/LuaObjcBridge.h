#pragma once
// LuaObjcBridge.callStaticMethod(className, methodName, args): calls a
// static method of a native class by name (through NativeClassRegistry).
// Results: true and the converted return value, or false and an error code.

#include "lua/LuaHeaders.h"
#include "lua/NativeClassRegistry.h"

namespace cc {

class LuaObjcBridge {
public:
    enum {
        kLuaBridgeErrorOk = 0,
        kLuaBridgeErrorInvalidParameters = -1,
        kLuaBridgeErrorClassNotFound = -2,
        kLuaBridgeErrorMethodNotFound = -3,
        kLuaBridgeErrorExceptionOccurred = -4,
        kLuaBridgeErrorMethodSignature = -5,
    };
    static int registerLua(lua_State* L);
    static void pushValue(lua_State* L, const NativeValue& value);

private:
    static int callStaticMethod(lua_State* L);
};

} // namespace cc
