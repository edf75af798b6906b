#pragma once
// The class rows of the core module's first part, one function per class,
// defined in the family files (LuaCore<Family>Bindings.cpp) and registered
// in order by register_all_cc_core.

#include "lua/bindings/LuaCoreBindings.h"

namespace cc {
namespace lua {

// Nodes and scenes.
ClassRow coreRefClass();
ClassRow coreNodeClass();
ClassRow coreSceneClass();

// The director, its view, timers, console and textures.
ClassRow coreConsoleClass();
ClassRow coreDirectorClass();
ClassRow coreSchedulerClass();
ClassRow coreTimerClass();
ClassRow coreGLViewClass();
ClassRow coreTexture2DClass();
ClassRow coreTextureCacheClass();

// Touches, events, listeners and the dispatcher.
ClassRow coreTouchClass();
ClassRow coreEventClass();
ClassRow coreEventTouchClass();
ClassRow coreEventKeyboardClass();
ClassRow coreEventMouseClass();
ClassRow coreEventCustomClass();
ClassRow coreEventFocusClass();
ClassRow coreEventAccelerationClass();
ClassRow coreEventListenerClass();
ClassRow coreEventListenerKeyboardClass();
ClassRow coreEventListenerMouseClass();
ClassRow coreEventListenerCustomClass();
ClassRow coreEventListenerAccelerationClass();
ClassRow coreEventListenerTouchAllAtOnceClass();
ClassRow coreEventListenerTouchOneByOneClass();
ClassRow coreEventListenerFocusClass();
ClassRow coreEventDispatcherClass();

// Files and settings.
ClassRow coreFileUtilsClass();
ClassRow coreUserDefaultClass();

// Hand-written additions, registered after every generated class.
void extendCoreEventClasses(lua_State* L);
void extendCoreMiscClasses(lua_State* L);
// Those of classes registered by other parts of the module, when present.
void extendCoreTextClasses(lua_State* L);

} // namespace lua
} // namespace cc
