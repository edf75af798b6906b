// The core module's registration: the classes of the family files in their
// fixed order (every class after its base), the second part's classes, then
// the hand-written additions.

#include "lua/bindings/LuaCoreBindings.h"
#include "lua/bindings/LuaUtilsBindings.h"
#include "lua/bindings/LuaCoreClassRows.h"

#include "lua/LuaNodeManager.h"
#include "lua/LuaObjcBridge.h"
#include "lua/LuaStack.h"
#include "lua/ScriptHandlerMgr.h"

#include <typeinfo>

// The C modules from the distribution's static archives.
extern "C" {
int luaopen_cjson(lua_State* L);
int luaopen_zlib(lua_State* L);
int luaopen_lfs(lua_State* L);
}

namespace cc {

using namespace lua;

namespace {

int registerObjcBridge(lua_State* L) { return LuaObjcBridge::registerLua(L); }

} // namespace

int register_all_cc_core(lua_State* L)
{
    tolua_prepare_state(L);
    tolua_declare_module(L, nullptr, 0);
    tolua_begin_module(L, nullptr);
    tolua_declare_module(L, "cc", 0);
    tolua_begin_module(L, "cc");
    // Every class after its base.
    const ClassRow classes[] = {
        coreRefClass(),
        coreConsoleClass(),
        coreNodeClass(),
        coreSceneClass(),
        coreEventListenerClass(),
        coreEventListenerKeyboardClass(),
        coreEventListenerMouseClass(),
        coreDirectorClass(),
        coreSchedulerClass(),
        coreTexture2DClass(),
        coreEventListenerCustomClass(),
        coreEventClass(),
        coreEventMouseClass(),
        coreGLViewClass(),
        coreEventAccelerationClass(),
        coreEventKeyboardClass(),
        coreTimerClass(),
        coreEventListenerAccelerationClass(),
        coreTouchClass(),
        coreEventListenerTouchAllAtOnceClass(),
        coreEventListenerFocusClass(),
        coreUserDefaultClass(),
        coreEventFocusClass(),
        coreEventTouchClass(),
        coreEventDispatcherClass(),
        coreEventCustomClass(),
        coreEventListenerTouchOneByOneClass(),
        coreTextureCacheClass(),
        coreFileUtilsClass(),
    };
    for (const ClassRow& c : classes)
        registerClass(L, c);
    registerCoreModule2Classes(L);
    // Hand-written functions of these classes, after every generated one.
    extendCoreEventClasses(L);
    extendCoreMiscClasses(L);
    extendCoreTextClasses(L);
    tolua_end_module(L);
    tolua_end_module(L);
    return 1;
}

void addLuaBridgeModules()
{
    LuaStack::addModule(LuaStack::SLOT_CORE, "cc", register_all_cc_core);
    LuaStack::addModule(LuaStack::SLOT_CORE_MANUAL, "cc manual", register_all_cc_core_manual);
    addLuaCoreManualModules(); // cc.utils and the matrix functions
    LuaStack::addModule(LuaStack::SLOT_OBJC_BRIDGE, "LuaObjcBridge", registerObjcBridge);
    LuaStack::addModule(LuaStack::SLOT_SCRIPT_HANDLER_MGR, "ScriptHandlerMgr", tolua_ScriptHandlerMgr_open);
    addPreloadedLuaModule("cjson", luaopen_cjson);
    addPreloadedLuaModule("zlib", luaopen_zlib);
    addPreloadedLuaModule("lfs", luaopen_lfs);
}

} // namespace cc
