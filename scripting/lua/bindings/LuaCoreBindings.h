#pragma once
// The core module `cc` (its first classes) and the bridge's own always-
// present modules, added to the Lua stack's module list.

#include "lua/LuaBinder.h"

namespace cc {

class Ref;
class Node;
class Scene;
class Sprite;
class Director;
class Scheduler;

// Adds the bridge's modules to LuaStack's list (once; explicit, since
// nothing registers itself by static construction).
void addLuaBridgeModules();

int register_all_cc_core(lua_State* L);

// The classes of the second part of the core module (layers, sprites, ...),
// registered into the `cc` table on the stack top after the first part's.
void registerCoreModule2Classes(lua_State* L);

// Hand-written core functions, registered after the generated classes.
int register_all_cc_core_manual(lua_State* L);

} // namespace cc

CORVID_LUA_TYPE(cc::Ref, "cc.Ref")
CORVID_LUA_TYPE(cc::Node, "cc.Node")
CORVID_LUA_TYPE(cc::Scene, "cc.Scene")
CORVID_LUA_TYPE(cc::Sprite, "cc.Sprite")
CORVID_LUA_TYPE(cc::Director, "cc.Director")
CORVID_LUA_TYPE(cc::Scheduler, "cc.Scheduler")
