/*
 * Puts the application's choice of Lua bindings in one place: a single function calls the modules'
 * add functions in a fixed order, core first, and passes two registration functions on to setters.
 */
#include "app/LuaModules.h"

#include "lua/bindings/3d/Lua3DModule.h"
#include "lua/bindings/audio/LuaAudioModule.h"
#include "lua/bindings/builder/LuaBuilderModule.h"
#include "lua/bindings/cc/LuaCoreBindings.h"
#include "lua/bindings/cc/LuaExperimentalTileMap.h"
#include "lua/bindings/extension/LuaAssetsManagerBindings.h"
#include "lua/bindings/extension/LuaExtensionModule.h"
#include "lua/bindings/network/LuaNetworkModule.h"
#include "lua/bindings/physics/LuaPhysicsModule.h"
#include "lua/bindings/spine/LuaSpineModule.h"
#include "lua/bindings/studio/LuaStudioModule.h"
#include "lua/bindings/ui/LuaUiModule.h"
#include "lua/bindings/ui/LuaVideoPlayerBindings.h"

namespace cc {

void addLuaBindingModules()
{
    static bool added = false;
    if (added)
        return;
    // Set before the first module is added, so even a call made from inside one of the add
    // functions would return at once.
    added = true;
    addCoreLuaModules();
    addLuaNetworkModule();
    addLuaBuilderModule();
    addLuaStudioModule();
    addLuaUiModule();
    setLuaVideoBindingsHook(registerVideoPlayerBindings);
    addLuaExtensionModule();
    setLuaAssetsManagerRegistration(registerAssetsManagerBindings);
    addLuaSpineModule();
    addLuaAudioModules();
    addLua3DModule();
    addLuaPhysicsModule();
    addLuaExperimentalTileMapModule();
}

} // namespace cc
