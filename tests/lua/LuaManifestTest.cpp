// The manifest of what the Lua stack registers: the modules in their order,
// and every class of the core module with its base and its functions, so
// that a missing or misplaced row fails here.
#include "LuaTestSupport.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace cc;

namespace {

class LuaManifestTest : public corvid::test::LuaTest {
protected:
    // The sorted function names of a type metatable, and its base's name.
    std::pair<std::string, std::vector<std::string>> describe(const std::string& type)
    {
        std::vector<std::string> names;
        std::string base;
        luaL_getmetatable(L, type.c_str());
        if (lua_istable(L, -1)) {
            lua_pushnil(L);
            while (lua_next(L, -2)) {
                if (lua_type(L, -2) == LUA_TSTRING && lua_iscfunction(L, -1)) {
                    std::string name = lua_tostring(L, -2);
                    if (name.compare(0, 2, "__") != 0)
                        names.push_back(name);
                }
                lua_pop(L, 1);
            }
            if (lua_getmetatable(L, -1)) {
                lua_rawget(L, LUA_REGISTRYINDEX);
                base = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
                lua_pop(L, 1);
            }
        }
        lua_settop(L, 0);
        std::sort(names.begin(), names.end());
        return {base, names};
    }
};

std::string join(const std::vector<std::string>& v)
{
    std::string s;
    for (const std::string& e : v)
        s += (s.empty() ? "" : " ") + e;
    return s;
}

} // namespace

TEST_F(LuaManifestTest, ModulesRegisterInTheirFixedOrder)
{
    EXPECT_EQ(join(LuaStack::moduleNames()), "cc cc manual LuaObjcBridge ScriptHandlerMgr");
    EXPECT_EQ(eval("type(cc) .. type(tolua) .. type(LuaObjcBridge) .. type(ScriptHandlerMgr) .. type(release_print)"),
              "tabletabletabletablefunction");
    EXPECT_EQ(eval("package.preload.cjson ~= nil"), "false") << "preloaded by the launch handler's step";
    luaopen_lua_extensions_more(L);
    EXPECT_EQ(eval("type(package.preload.cjson) .. type(package.preload.zlib) .. type(package.preload.lfs)"),
              "functionfunctionfunction");
}

TEST_F(LuaManifestTest, CoreClassesWithTheirBasesAndFunctions)
{
    const std::map<std::string, std::pair<std::string, std::string>> expected = {
        {"cc.Ref", {"tolua_commonclass", "getReferenceCount release retain"}},
        {"cc.Node",
         {"cc.Ref",
          "addChild cleanup create enumerateChildren getAnchorPoint getBoundingBox getCascadeBoundingBox getChildByName getChildByTag "
          "getChildren getChildrenCount getColor getContentSize getLocalZOrder getName getOpacity getParent getPhysicsBody getPosition "
          "getPositionX getPositionY getRotation getScale getScaleX getScaleY getTag getTouchMode isRunning "
          "isTouchCaptureEnabled isTouchEnabled isTouchSwallowEnabled isVisible new registerScriptHandler removeAllChildren "
          "removeAllChildrenWithCleanup removeChild removeFromParent removeFromParentAndCleanup removeFromPhysicsWorld removeTouchEvent "
          "reorderChild scheduleUpdateWithPriorityLua setAdditionalTransform setAnchorPoint setColor setContentSize setLocalZOrder setName "
          "setOpacity setPhysicsBody setPosition setPositionX setPositionY setRotation setScale setScaleX setScaleY setTag "
          "setTouchCaptureEnabled setTouchEnabled setTouchMode setTouchSwallowEnabled setVisible unregisterScriptHandler "
          "unscheduleUpdate"}},
        {"cc.Scene", {"cc.Node", "create createWithPhysics getPhysicsWorld"}},
        {"cc.Director", {"tolua_commonclass", "getInstance getRunningScene getScheduler getWinSize pushScene replaceScene runWithScene"}},
        {"cc.Scheduler", {"cc.Ref", "scheduleScriptFunc unscheduleScriptEntry"}},
        {"ScriptHandlerMgr", {"tolua_commonclass", "getInstance registerScriptHandler removeObjectAllHandlers unregisterScriptHandler"}},
    };
    for (const auto& [type, want] : expected) {
        auto [base, names] = describe(type);
        EXPECT_EQ(base, want.first) << type;
        EXPECT_EQ(join(names), want.second) << type;
    }
    // Every class of the module table is in the manifest.
    ASSERT_EQ(run("__classes = {} for k, v in pairs(cc) do if type(v) == 'table' then __classes[#__classes + 1] = k end end "
                  "table.sort(__classes) __classes = table.concat(__classes, ' ')"),
              "");
    EXPECT_EQ(eval("__classes"), "Director DrawNode GLProgram GLProgramState Layer LayerColor LayerGradient LayerMultiplex Node Ref "
                                 "Scene Scheduler Sprite SpriteBatchNode SpriteFrame TextureAtlas utils");
}
