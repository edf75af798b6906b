// The core module's registration: the classes of the family files in the
// module's fixed order (every class after its base), and the bridge's own
// modules added to the Lua stack's list.

#include "lua/bindings/cc/LuaCoreBindings.h"
#include "lua/bindings/cc/LuaCoreClassOrder.h"
#include "lua/bindings/cc/LuaCoreClassRows.h"
#include "lua/bindings/cc/LuaDeprecatedBindings.h"
#include "lua/bindings/cc/LuaGLBindings.h"
#include "lua/bindings/cc/LuaUtilsBindings.h"

#include "lua/LuaObjcBridge.h"
#include "lua/LuaStack.h"
#include "lua/ScriptHandlerMgr.h"

// The C modules from the distribution's static archives.
extern "C" {
// Declared by hand with C linkage, so that the linker looks for the plain, unmangled names.
int luaopen_cjson(lua_State* L);
int luaopen_zlib(lua_State* L);
int luaopen_lfs(lua_State* L);
}

namespace cc {

using namespace lua;

namespace {

// A plain function with the signature the module list takes, forwarding to the bridge's static
// method.
int registerObjcBridge(lua_State* L) { return LuaObjcBridge::registerLua(L); }

} // namespace

// Builds a new list on each call by passing one vector through every family function, each adding
// its own classes. The order of registration is given separately by coreClassOrder.
std::vector<ClassDecl> coreClassDecls()
{
    std::vector<ClassDecl> decls;
    declareNodeClasses(decls);
    declareDirectorClasses(decls);
    declareEventClasses(decls);
    declareFileClasses(decls);
    declareLayerClasses(decls);
    declareSpriteClasses(decls);
    declareActionClasses(decls);
    declareLabelClasses(decls);
    declareAnimationClasses(decls);
    declareGridActionClasses(decls);
    declareDrawClasses(decls);
    declareMenuClasses(decls);
    declareTransitionClasses(decls);
    declareSpecialNodeClasses(decls);
    declareParticleClasses(decls);
    declareGridCameraClasses(decls);
    declareProgramCacheClasses(decls);
    declarePlatformClasses(decls);
    declareTileMapClasses(decls);
    return decls;
}

// Collects just the Lua names from kCoreClassOrder. The pointers are copied, not the text, so they
// are valid only as long as the table's strings.
std::vector<const char*> coreClassOrder()
{
    std::vector<const char*> order;
    for (const CoreClassOrder& c : kCoreClassOrder)
        order.push_back(c.luaType);
    return order;
}

// Brings the two lists together: the declarations say what each class has, the order says when it
// is registered.
int registerCoreBindings(lua_State* L)
{
    registerModule(L, "cc", coreClassDecls(), coreClassOrder());
    return 1;
}

void addCoreLuaModules()
{
    LuaStack::addModule(LuaStack::SLOT_CORE, "cc", registerCoreBindings);
    LuaStack::addModule(LuaStack::SLOT_GL, "gl", registerGLBindings);
    LuaStack::addModule(LuaStack::SLOT_DEPRECATED, "deprecated", registerDeprecatedBindings);
    LuaStack::addModule(LuaStack::SLOT_DEPRECATED_MANUAL, "deprecated manual", registerDeprecatedManualBindings);
    addLuaCoreManualModules(); // cc.utils and the matrix functions
    LuaStack::addModule(LuaStack::SLOT_OBJC_BRIDGE, "LuaObjcBridge", registerObjcBridge);
    LuaStack::addModule(LuaStack::SLOT_SCRIPT_HANDLER_MGR, "ScriptHandlerMgr", tolua_ScriptHandlerMgr_open);
    // These three are added by name and open function alone, without a LuaStack slot.
    addPreloadedLuaModule("cjson", luaopen_cjson);
    addPreloadedLuaModule("zlib", luaopen_zlib);
    addPreloadedLuaModule("lfs", luaopen_lfs);
}

} // namespace cc
