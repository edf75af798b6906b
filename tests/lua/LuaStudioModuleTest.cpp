// The module `ccs` as a whole: its 52 classes with their bases, linked in
// the order that lets each inherit from its base, the records that type
// every later push and bare-name cast, and the two classes whose base no
// module declares.

#include "lua/LuaTestSupport.h"

#include "lua/LuaConversions.h"
#include "lua/LuaStack.h"
#include "studio/Armature.h"
#include "studio/ArmatureDataManager.h"
#include "studio/Tween.h"
#include "studio/timeline/ActionTimelineCache.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

struct LuaStudioModuleClass {
    const char* name; // without "ccs."
    const char* base; // Lua type; "" for none or a base no module declares
};

// The registration order, with each class's base.
const LuaStudioModuleClass kLuaStudioModuleClasses[] = {
    {"ActionFrame", "cc.Ref"},
    {"ActionRotationFrame", "ccs.ActionFrame"},
    {"Frame", "cc.Ref"},
    {"ScaleFrame", "ccs.Frame"},
    {"Tween", ""},
    {"ContourData", "cc.Ref"},
    {"ComAudio", "cc.Component"},
    {"ActionTimeline", "cc.Action"},
    {"InnerActionFrame", "ccs.Frame"},
    {"ActionTimelineData", "cc.Ref"},
    {"DisplayData", "cc.Ref"},
    {"ArmatureDisplayData", "ccs.DisplayData"},
    {"MovementData", "cc.Ref"},
    {"ArmatureDataManager", "cc.Ref"},
    {"ColorFrame", "ccs.Frame"},
    {"BatchNode", "cc.Node"},
    {"BaseData", "cc.Ref"},
    {"FrameData", "ccs.BaseData"},
    {"Timeline", "cc.Ref"},
    {"ComController", "cc.Component"},
    {"BoneData", "ccs.BaseData"},
    {"ComRender", "cc.Component"},
    {"SkewFrame", "ccs.Frame"},
    {"RotationSkewFrame", "ccs.SkewFrame"},
    {"ParticleDisplayData", "ccs.DisplayData"},
    {"ActionFadeFrame", "ccs.ActionFrame"},
    {"VisibleFrame", "ccs.Frame"},
    {"PositionFrame", "ccs.Frame"},
    {"RotationFrame", "ccs.Frame"},
    {"ArmatureData", "cc.Ref"},
    {"ActionObject", "cc.Ref"},
    {"Skin", "cc.Sprite"},
    {"MovementBoneData", "cc.Ref"},
    {"EventFrame", "ccs.Frame"},
    {"DisplayManager", "cc.Ref"},
    {"GUIReader", "cc.Ref"},
    {"ArmatureAnimation", ""},
    {"Armature", "cc.Node"},
    {"SpriteDisplayData", "ccs.DisplayData"},
    {"ActionManagerEx", "cc.Ref"},
    {"Bone", "cc.Node"},
    {"ZOrderFrame", "ccs.Frame"},
    {"ActionTintFrame", "ccs.ActionFrame"},
    {"TextureData", "cc.Ref"},
    {"ActionMoveFrame", "ccs.ActionFrame"},
    {"SceneReader", ""},
    {"ActionTimelineCache", ""},
    {"AnimationData", "cc.Ref"},
    {"AnchorPointFrame", "ccs.Frame"},
    {"ActionScaleFrame", "ccs.ActionFrame"},
    {"TextureFrame", "ccs.Frame"},
    {"ComAttribute", "cc.Component"},
};

class LuaStudioModuleTest : public corvid::test::LuaTest {
protected:
    void SetUp() override
    {
        gl = std::make_unique<corvid::test::GLTestContext>();
        ASSERT_TRUE(gl->ok());
        corvid::test::LuaTest::SetUp();
        ccs::ArmatureDataManager::destroyInstance();
        cc::lua_module_register(L);
    }
    void TearDown() override
    {
        corvid::test::LuaTest::TearDown();
        ccs::ArmatureDataManager::destroyInstance();
        gl.reset();
    }

    // Each class: registered, its class table in `ccs`, its base as the
    // parent of its metatable (so the base was declared before it), and
    // its bare name recorded for casts.
    void expectClasses()
    {
        ASSERT_EQ(sizeof kLuaStudioModuleClasses / sizeof kLuaStudioModuleClasses[0], 52u);
        for (const LuaStudioModuleClass& c : kLuaStudioModuleClasses) {
            const std::string type = std::string("ccs.") + c.name;
            ClassShape shape = classShape(type);
            ASSERT_TRUE(shape.registered) << type;
            EXPECT_EQ(shape.base, *c.base ? c.base : "tolua_commonclass") << type;
            EXPECT_EQ(eval("getmetatable(ccs." + std::string(c.name) + ") == debug.getregistry()['" + type + "']"),
                      "true")
                << type;
            EXPECT_EQ(cc::g_typeCast[c.name], type);
        }
    }

    std::unique_ptr<corvid::test::GLTestContext> gl;
};

} // namespace

TEST_F(LuaStudioModuleTest, ClassesTheirBasesAndRecords)
{
    expectClasses();

    // Classes of a ccs base reach its functions through their class table.
    EXPECT_EQ(eval("ccs.Skin.setTexture ~= nil and ccs.Skin.retain ~= nil and "
                   "ccs.Armature.addChild ~= nil"),
              "true");
    EXPECT_EQ(eval("ccs.SceneReader.retain"), "nil");

    // The records of the mangled type names.
    EXPECT_STREQ(typeid(ccs::Armature).name(), "N3ccs8ArmatureE");
    EXPECT_STREQ(typeid(ccs::timeline::ActionTimelineCache).name(), "N3ccs8timeline19ActionTimelineCacheE");
    EXPECT_EQ(cc::g_luaType["N3ccs8ArmatureE"], "ccs.Armature");
    EXPECT_EQ(cc::g_luaType["N3ccs8timeline19ActionTimelineCacheE"], "ccs.ActionTimelineCache");

    // Functions the class method tables hold (from the registry).
    EXPECT_EQ(eval("type(rawget(debug.getregistry()['ccs.Armature'], 'create'))"), "function");
    EXPECT_EQ(eval("type(rawget(debug.getregistry()['ccs.Frame'], 'setNode'))"), "function");
}

TEST_F(LuaStudioModuleTest, PushesArriveAsTheirOwnClass)
{
    ASSERT_EQ(run(R"(
        parent = cc.Node:create()
        parent:retain()
        local a = ccs.Armature:create()
        parent:addChild(a, 0, 42)
        r = tolua.type(parent:getChildByTag(42)) .. " " .. tolua.type(parent:getChildren()[1]) .. " " ..
            tostring(parent:getChildByTag(42) == a) .. " " .. tolua.type(tolua.cast(parent:getChildByTag(42), "Armature"))
    )"),
              "");
    EXPECT_EQ(eval("r"), "ccs.Armature ccs.Armature true ccs.Armature");

    // An armature made in C++ and pushed as a node, then cast by bare name
    // (a name without a record is no type: nil).
    ccs::Armature* native = ccs::Armature::create();
    ASSERT_NE(native, nullptr);
    cc::object_to_luaval(L, "cc.Node", static_cast<cc::Node*>(native));
    lua_setglobal(L, "pushed");
    EXPECT_EQ(eval("tolua.type(pushed)"), "ccs.Armature");
    EXPECT_EQ(eval("tolua.type(tolua.cast(pushed, 'Armature'))"), "ccs.Armature");
    EXPECT_EQ(eval("tolua.cast(pushed, 'NoArmature')"), "nil");
    EXPECT_EQ(run("parent:release()"), "");

    // A component made by name, which its row pushes as cc.Ref.
    EXPECT_EQ(eval("tolua.type(ccs.ComAttribute:createInstance())"), "ccs.ComAttribute");
}

// A class whose base no module declares has only its own functions and
// counts as nothing but that base in argument checks.
TEST_F(LuaStudioModuleTest, ATweenIsNoRef)
{
    auto* tween = new ccs::Tween();
    tween->autorelease();
    cc::object_to_luaval(L, "cc.Ref", static_cast<cc::Ref*>(tween));
    lua_setglobal(L, "tween");
    EXPECT_EQ(eval("tolua.type(tween)"), "ccs.Tween");
    EXPECT_EQ(eval("tween.retain"), "nil");
    EXPECT_EQ(eval("tween.getReferenceCount"), "nil");
    EXPECT_NE(run("tween:retain()"), "");
    expectError("cc.Node:create():setUserObject(tween)", corvid::test::invalidArgs("lua_cc_Node_setUserObject"));
    EXPECT_EQ(tween->getReferenceCount(), 1u);

    // The armature's animation is such a class as well.
    ASSERT_EQ(run("anim = ccs.Armature:create():getAnimation()"), "");
    EXPECT_EQ(eval("tolua.type(anim)"), "ccs.ArmatureAnimation");
    EXPECT_EQ(eval("anim.release"), "nil");
    expectError("cc.Node:create():setUserObject(anim)", corvid::test::invalidArgs("lua_cc_Node_setUserObject"));
}
