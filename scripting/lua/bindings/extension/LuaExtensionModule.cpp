/*
 * Gathers the class declarations of the control, picker and view files and registers them in `cc`
 * in one fixed order. addLuaExtensionModule only lists the module with the Lua stack;
 * registerLuaExtensionModule is the callback that does the work and then runs the stored asset
 * hook, so that hook has to be set before the callback runs.
 */
#include "lua/bindings/extension/LuaExtensionModule.h"
#include "lua/bindings/extension/LuaExtensionRows.h"

#include "lua/LuaStack.h"

namespace cc {

using namespace lua;

namespace {

LuaStack::ModuleRegister s_assetsManagerRegistration = nullptr;

} // namespace

std::vector<const char*> lua::extensionClassOrder()
{
    return {"cc.Control",
            "cc.TableViewCell",
            "cc.ControlStepper",
            "cc.ControlSwitch",
            "cc.ScrollView",
            "cc.TableView",
            "cc.ControlSlider",
            "cc.ControlSaturationBrightnessPicker",
            "cc.ControlColourPicker",
            "cc.ControlPotentiometer",
            "cc.ControlButton",
            "cc.ControlHuePicker"};
}

int registerExtensionBindings(lua_State* L)
{
    std::vector<ClassDecl> decls;
    declareControlClasses(decls);
    declarePickerClasses(decls);
    declareViewClasses(decls);
    registerModule(L, "cc", decls, extensionClassOrder());
    return 1;
}

void setLuaAssetsManagerRegistration(int (*reg)(lua_State*)) { s_assetsManagerRegistration = reg; }

int registerLuaExtensionModule(lua_State* L)
{
    lua_getglobal(L, "_G");
    // With no table in _G nothing is registered, yet the stack and the result stay the same.
    if (lua_istable(L, -1)) {
        registerExtensionBindings(L);
        if (s_assetsManagerRegistration)
            s_assetsManagerRegistration(L);
    }
    lua_pop(L, 1);
    return 1;
}

void addLuaExtensionModule()
{
    static bool added = false;
    if (!added) {
        added = true;
        addOptionalLuaModule(LUA_MODULE_EXTENSION, "extension", registerLuaExtensionModule);
    }
}

} // namespace cc
