#include "app/LuaModules.h"

#include "lua/bindings/cc/LuaCoreBindings.h"
#include "lua/bindings/network/LuaWebSocket.h"

namespace cc {

void addLuaBindingModules()
{
    static bool added = false;
    if (added)
        return;
    added = true;
    addCoreLuaModules();
    addLuaNetworkModule();
}

} // namespace cc
