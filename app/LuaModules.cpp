#include "app/LuaModules.h"

#include "lua/bindings/audio/LuaAudioModule.h"
#include "lua/bindings/cc/LuaCoreBindings.h"
#include "lua/bindings/extension/LuaExtensionModule.h"
#include "lua/bindings/network/LuaWebSocket.h"
#include "lua/bindings/spine/LuaSpineModule.h"
#include "lua/bindings/ui/LuaUiModule.h"

namespace cc {

void addLuaBindingModules()
{
    static bool added = false;
    if (added)
        return;
    added = true;
    addCoreLuaModules();
    addLuaNetworkModule();
    addLuaUiModule();
    addLuaExtensionModule();
    addLuaSpineModule();
    addLuaAudioModules();
}

} // namespace cc
