#pragma once
// The Lua type names of the builder classes and the declarations of the
// builder module (shared by its files and its tests).

#include "lua/LuaBinder.h"
#include "lua/bindings/builder/CCBProxy.h"
#include "lua/bindings/cc/LuaCoreBindings.h"

#include <vector>

namespace ccb {
class CCBAnimationManager;
class CCBReader;
class CCBSequence;
class CCBSequenceProperty;
} // namespace ccb

CORVID_LUA_TYPE(ccb::CCBAnimationManager, "cc.CCBAnimationManager")
CORVID_LUA_TYPE(ccb::CCBReader, "cc.CCBReader")
// No Lua class: named only as the type of parameters and array elements.
CORVID_LUA_TYPE(ccb::CCBSequence, "cc.CCBSequence")
CORVID_LUA_TYPE(CCBProxy, "cc.CCBProxy")

namespace cc {

// cc.CCBAnimationManager and cc.CCBReader, in their registration order.
std::vector<lua::ClassDecl> builderClassDecls();
// cc.CCBProxy.
lua::ClassDecl builderProxyDecl();
// load of cc.CCBReader, then setCallFuncForLuaCallbackNamed of
// cc.CCBAnimationManager.
std::vector<lua::ClassDecl> builderManualDecls();

} // namespace cc
