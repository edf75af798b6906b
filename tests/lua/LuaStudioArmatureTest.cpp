// ccs.Armature and ccs.Skin from Lua: the classes as registered, their
// texts, hostile calls on every function, and the team's armature made and
// rearranged from Lua, stepped and drawn beside the same armature run in
// C++.

#include "lua/LuaTestSupport.h"

#include "2d/Scene.h"
#include "2d/SpriteFrameCache.h"
#include "lua/LuaConversions.h"
#include "lua/LuaStack.h"
#include "studio/Armature.h"
#include "studio/ArmatureAnimation.h"
#include "studio/ArmatureDataManager.h"
#include "studio/BatchNode.h"
#include "studio/Bone.h"
#include "studio/Skin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

using corvid::test::countText;
using corvid::test::fixture;
using corvid::test::invalidArgs;
using corvid::test::kMethodCount;
using corvid::test::kOverloadCount;
using corvid::test::kStaticCount;

const char* const kLuaArmNodeArmatureFunctions = "new getBone changeBoneParent setAnimation getBoneAtPoint "
                                                 "getArmatureTransformDirty setVersion "
                                                 "updateOffsetPoint getParentBone removeBone getBatchNode init "
                                                 "setParentBone setBatchNode setArmatureData "
                                                 "addBone getArmatureData getVersion getAnimation getOffsetPoints "
                                                 "getBoneDic create";
const char* const kLuaArmNodeSkinFunctions = "new getBone getNodeToWorldTransformAR initWithFile getDisplayName "
                                             "updateArmatureTransform "
                                             "initWithSpriteFrameName setBone create createWithSpriteFrameName";

// A bone class of the engine's user without a Lua record.
class LuaArmNodeUnrecordedBone : public ccs::Bone {};

class LuaArmNodeTest : public corvid::test::LuaRenderTest {
protected:
    void SetUp() override
    {
        corvid::test::LuaRenderTest::SetUp();
        if (HasFatalFailure())
            return;
        ccs::ArmatureDataManager::destroyInstance();
        cc::lua_module_register(L);
        ccs::ArmatureDataManager::getInstance()->addArmatureFileInfo(fixture("studio/armature/hero.ExportJson"));
        ASSERT_EQ(run("keep = {} function live(o) o:retain() keep[#keep + 1] = o "
                      "return o end"),
                  "");
        setGlobal("HERO_PNG", fixture("studio/armature/hero.png"));
    }
    void TearDown() override
    {
        corvid::test::LuaRenderTest::TearDown();
        ccs::ArmatureDataManager::destroyInstance();
        cc::SpriteFrameCache::destroyInstance();
    }

    // Pushes an engine object into the Lua global `name` as its own class.
    void setObject(const char* name, cc::Ref* object)
    {
        cc::object_to_luaval(L, "cc.Ref", object);
        lua_setglobal(L, name);
    }

    // Runs the scheduler for `frames` frames of 1/30 s.
    static void step(int frames)
    {
        for (int i = 0; i < frames; ++i)
            cc::Director::getInstance()->getScheduler()->update(1.0f / 30);
    }

    // A native armature of the team's file, retained until the end.
    ccs::Armature* nativeHero()
    {
        ccs::Armature* armature = ccs::Armature::create("hero");
        if (armature) {
            armature->retain();
            kept.push_back(armature);
        }
        return armature;
    }

    // A running scene of its own, retained until the end.
    cc::Scene* nativeScene()
    {
        cc::Scene* scene = cc::Scene::create();
        scene->retain();
        kept.push_back(scene);
        scene->onEnter();
        return scene;
    }
};

} // namespace

TEST_F(LuaArmNodeTest, ClassesObjectsAndWhatNewLacks)
{
    EXPECT_TRUE(classIs("ccs.Armature", "cc.Node", kLuaArmNodeArmatureFunctions));
    EXPECT_TRUE(classIs("ccs.Skin", "cc.Sprite", kLuaArmNodeSkinFunctions));

    ASSERT_EQ(run(R"(
        local a = ccs.Armature:create()
        local hero = ccs.Armature:create("hero")
        local n = ccs.Armature:new()
        local s = ccs.Skin:new()
        r = {
            tolua.type(a), a:getName(), tolua.type(hero), hero:getName(), tostring(ccs.Armature:create("none")),
            tolua.type(n), tostring(n:getAnimation()), tostring(n:getArmatureData()), n:getName(),
            tolua.type(s), s:getDisplayName(), tostring(s:getBone()),
            tolua.type(ccs.Skin:create()), tostring(ccs.Skin:create("missing.png")),
            tostring(ccs.Skin:createWithSpriteFrameName("nothing.png")),
        }
        -- init gives the armature made by new what create gives.
        r[#r + 1] = tostring(n:init())
        r[#r + 1] = tolua.type(n:getAnimation())
        r[#r + 1] = n:getName()
        r[#r + 1] = tostring(n:init("hero"))
        r[#r + 1] = tolua.type(n:getArmatureData())
        r[#r + 1] = tostring(n:init("none"))
        r = table.concat(r, " ")
    )"),
              "");
    EXPECT_EQ(eval("r"),
              "ccs.Armature new_armature ccs.Armature hero nil "
              "ccs.Armature nil nil  ccs.Skin  nil "
              "ccs.Skin nil nil true ccs.ArmatureAnimation "
              "new_armature true ccs.ArmatureData false");
    // The empty armature registers empty data of its name.
    EXPECT_NE(ccs::ArmatureDataManager::getInstance()->getArmatureData("new_armature"), nullptr);
    EXPECT_NE(ccs::ArmatureDataManager::getInstance()->getAnimationData("new_armature"), nullptr);

    // Versions are stored as 32-bit floats; skins made by name show it.
    ASSERT_EQ(run(R"(
        local a = ccs.Armature:create("hero")
        a:setVersion(0.1)
        local s = ccs.Skin:createWithSpriteFrameName("hero-arm.png")
        local f = ccs.Skin:create(HERO_PNG)
        local e = ccs.Skin:new()
        r = table.concat({a:getVersion(), s:getDisplayName(), s:getContentSize().width, tostring(f:getDisplayName() == HERO_PNG),
                          tostring(e:initWithSpriteFrameName("hero-hand.png")), e:getDisplayName(),
                          tostring(e:initWithFile("missing.png")), e:getDisplayName()}, " ")
    )"),
              "");
    char version[32];
    std::snprintf(version, sizeof version, "%.14g", double(0.1f));
    EXPECT_EQ(eval("r"), std::string(version) + " hero-arm.png 12 true true hero-hand.png false missing.png");
}

TEST_F(LuaArmNodeTest, ErrorTexts)
{
    ASSERT_EQ(run("a = live(ccs.Armature:create('hero')) s = "
                  "live(ccs.Skin:create()) b = a:getBone('arm')"),
              "");
    const std::string arm = "lua_cc_studio_Armature_";
    const std::string skin = "lua_cc_studio_Skin_";
    struct Case {
        const char* code;
        std::string text;
    } cases[] = {
        {"a:init('hero', 5)", countText(kMethodCount, "ccs.Armature:init", 2, 2)},
        {"a:init('hero', b, 1)", countText(kMethodCount, "ccs.Armature:init", 3, 2)},
        {"a:init({})", countText(kMethodCount, "ccs.Armature:init", 1, 2)},
        {"ccs.Armature:create('hero', 5)", countText(kOverloadCount, "ccs.Armature:create", 2, 2)},
        {"ccs.Armature:create(1, 2, 3)", countText(kOverloadCount, "ccs.Armature:create", 3, 2)},
        {"ccs.Skin:create({})", countText(kOverloadCount, "ccs.Skin:create", 1, 0)},
        {"ccs.Skin:create('x', 'y')", countText(kOverloadCount, "ccs.Skin:create", 2, 0)},
        {"ccs.Skin:createWithSpriteFrameName()", countText(kStaticCount, "ccs.Skin:createWithSpriteFrameName", 0, 1)},
        {"ccs.Skin:createWithSpriteFrameName({})", invalidArgs((skin + "createWithSpriteFrameName").c_str())},
        {"ccs.Armature:new(1)", countText(kMethodCount, "ccs.Armature:Armature", 1, 0)},
        {"ccs.Skin:new(1)", countText(kMethodCount, "ccs.Skin:Skin", 1, 0)},
        {"a:removeBone(b)", countText(kMethodCount, "ccs.Armature:removeBone", 1, 2)},
        {"a:removeBone(b, 1)", invalidArgs((arm + "removeBone").c_str())},
        {"a:getBone()", countText(kMethodCount, "ccs.Armature:getBone", 0, 1)},
        {"a:getBone({})", invalidArgs((arm + "getBone").c_str())},
        {"a:getBoneAtPoint('x', 1)", invalidArgs((arm + "getBoneAtPoint").c_str())},
        {"a:addBone(cc.Node:create(), '')", invalidArgs((arm + "addBone").c_str())},
        {"a:changeBoneParent(b)", countText(kMethodCount, "ccs.Armature:changeBoneParent", 1, 2)},
        {"a:setAnimation(a)", invalidArgs((arm + "setAnimation").c_str())},
        {"a:setVersion(true)", invalidArgs((arm + "setVersion").c_str())},
        {"a:getBoneDic(1)", countText(kMethodCount, "ccs.Armature:getBoneDic", 1, 0)},
        {"s:setBone(a)", invalidArgs((skin + "setBone").c_str())},
        {"s:getNodeToWorldTransformAR(1)", countText(kMethodCount, "ccs.Skin:getNodeToWorldTransformAR", 1, 0)},
        {"s:initWithFile({})", invalidArgs((skin + "initWithFile").c_str())},
        // Receivers that are not live objects of the class.
        {"ccs.Armature.getBone(cc.Node:create(), 'arm')", invalidArgs((arm + "getBone").c_str())},
        {"ccs.Armature.getBone(nil, 'arm')", invalidArgs((arm + "getBone").c_str())},
        {"ccs.Skin.getBone(a)", invalidArgs((skin + "getBone").c_str())},
    };
    for (const Case& c : cases)
        expectError(c.code, c.text);

    // getBone with an unknown name is nil; nil names are empty texts.
    EXPECT_EQ(eval("a:getBone('none')"), "nil");
    EXPECT_EQ(eval("a:getBone(nil)"), "nil");
}

// Every function with nil, wrong types, NaN, huge numbers, destroyed and
// live objects, on every kind of receiver: a Lua error or a return.
TEST_F(LuaArmNodeTest, HostileCallsRaiseOrReturn)
{
    ASSERT_EQ(run(R"(
        deadArmature = ccs.Armature:create("hero")
        deadBone = deadArmature:getBone("arm")
        deadSkin = ccs.Skin:create()
    )"),
              "");
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(eval("tolua.isnull(deadArmature) and tolua.isnull(deadSkin)"), "true");

    ASSERT_EQ(run(R"(
        local nan = 0 / 0
        local function receivers()
            local hero = live(ccs.Armature:create("hero"))
            return {
                hero, live(ccs.Armature:create()), live(ccs.Armature:new()), live(ccs.Skin:new()),
                live(ccs.Skin:createWithSpriteFrameName("hero-body.png")), deadArmature, deadSkin, nil, 7, "text",
                {}, live(cc.Node:create()), hero:getBone("hand"),
            }
        end
        local function values()
            local other = live(ccs.Armature:create("hero"))
            return {
                nil, nan, 1e300, -1e300, "", "arm", "hand", true, {}, function() end, deadArmature, deadBone,
                deadSkin, other, other:getBone("body"), other:getAnimation(), other:getArmatureData(),
                live(ccs.Skin:create()), live(cc.Node:create()),
            }
        end
        calls, raised = 0, 0
        for _, class in ipairs({"ccs.Armature", "ccs.Skin"}) do
            local names = {}
            for name, f in pairs(debug.getregistry()[class]) do
                if type(f) == "function" and name:sub(1, 2) ~= "__" then names[#names + 1] = name end
            end
            table.sort(names)
            for _, name in ipairs(names) do
                local f = debug.getregistry()[class][name]
                local rs, vs = receivers(), values()
                for ri = 1, 13 do
                    local self = rs[ri]
                    local argLists = {{}}
                    for vi = 1, 19 do
                        argLists[#argLists + 1] = {vs[vi]}
                        argLists[#argLists + 1] = {vs[vi], vs[(vi % 19) + 1]}
                        argLists[#argLists + 1] = {"hero", vs[vi]}
                        argLists[#argLists + 1] = {vs[vi], "body"}
                    end
                    for _, args in ipairs(argLists) do
                        calls = calls + 1
                        local ok, err = pcall(f, self, args[1], args[2])
                        if not ok then
                            raised = raised + 1
                            assert(type(err) == "string", name)
                        end
                    end
                end
                -- Armatures that had their bones moved about still step.
                for ri = 1, 3 do
                    if not tolua.isnull(rs[ri]) then rs[ri]:update(1 / 30) end
                end
            end
        end
    )"),
              "");
    EXPECT_GT(std::stoi(eval("raised")), 0);
    EXPECT_LT(std::stoi(eval("raised")), std::stoi(eval("calls")));

    // What is left of it all still steps and draws.
    ASSERT_EQ(run(R"(
        scene = live(cc.Scene:create())
        for _, o in ipairs(keep) do
            if tolua.type(o) == "ccs.Armature" or tolua.type(o) == "ccs.Skin" then
                if o:getParent() == nil then scene:addChild(o) end
            end
        end
    )"),
              "");
    cc::Node* scene = globalObject<cc::Node>("scene");
    ASSERT_NE(scene, nullptr);
    scene->onEnter();
    step(3);
    frame(scene);
    scene->onExit();
}

// An armature taken out of the scene by a Lua callback in the middle of its
// frame, then called on through every function while it dies.
TEST_F(LuaArmNodeTest, ArmatureRemovedByAHandler)
{
    ASSERT_EQ(run(R"(
        scene = live(cc.Scene:create())
        local a = ccs.Armature:create("hero")
        scene:addChild(a)
        armRef = a
        results = {}
        a:runAction(cc.CallFunc:create(function()
            a:removeFromParent()
            for name, f in pairs(debug.getregistry()["ccs.Armature"]) do
                if type(f) == "function" and name:sub(1, 2) ~= "__" and name ~= "new" and name ~= "create" then
                    local ok = pcall(f, a, "body", a)
                    results[#results + 1] = tostring(ok)
                end
            end
        end))
    )"),
              "");
    cc::Node* scene = globalObject<cc::Node>("scene");
    ASSERT_NE(scene, nullptr);
    scene->onEnter();
    step(2);
    frame(scene);
    scene->onExit();
    // Every call was made (an error or a return), and the armature is gone
    // with its frame.
    EXPECT_EQ(eval("#results"), "20");
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(eval("tolua.isnull(armRef)"), "true");
}

// The team's armature made and rearranged from Lua against the same
// armature run in C++: bone dictionary, bones, boxes, refusals and the
// drawn frames.
TEST_F(LuaArmNodeTest, ArmatureFromLuaMatchesTheNativeRun)
{
    ASSERT_EQ(run(R"(
        scene = live(cc.Scene:create())
        arm = ccs.Armature:create("hero")
        arm:setPosition(30, 28)
        scene:addChild(arm)
        local dic = arm:getBoneDic()
        local names = {}
        for name, bone in pairs(dic) do
            names[#names + 1] = name .. "=" .. tolua.type(bone) .. ":" .. tostring(arm:getBone(name) == bone)
        end
        table.sort(names)
        dicText = table.concat(names, " ")
        offset = arm:getOffsetPoints()
    )"),
              "");
    EXPECT_EQ(eval("dicText"), "arm=ccs.Bone:true body=ccs.Bone:true hand=ccs.Bone:true");

    auto* luaArmature = globalObject<ccs::Armature>("arm");
    auto* luaScene = globalObject<cc::Node>("scene");
    ASSERT_TRUE(luaArmature && luaScene);
    ccs::Armature* native = nativeHero();
    ASSERT_NE(native, nullptr);
    native->setPosition(30, 28);
    std::set<std::string> nativeNames;
    for (const auto& entry : native->getBoneDic())
        nativeNames.insert(entry.first);
    EXPECT_EQ(nativeNames, (std::set<std::string>{"arm", "body", "hand"}));
    EXPECT_FLOAT_EQ(std::stof(eval("offset.x")), native->getOffsetPoints().x);
    EXPECT_FLOAT_EQ(std::stof(eval("offset.y")), native->getOffsetPoints().y);

    // Refused moves: a bone under its own descendant, a bone of another
    // armature (moved, removed or added), and null bones.
    setObject("other", native);
    ASSERT_EQ(run(R"(
        arm:changeBoneParent(arm:getBone("body"), "hand")
        arm:changeBoneParent(arm:getBone("arm"), "arm")
        arm:changeBoneParent(other:getBone("hand"), "body")
        arm:removeBone(other:getBone("hand"), false)
        arm:addBone(other:getBone("hand"), "")
        arm:addBone(arm:getBone("hand"), "body")
        arm:changeBoneParent(nil, "body")
        arm:removeBone(nil, true)
        arm:addBone(nil, "body")
        handKept = arm:getBone("hand") ~= other:getBone("hand") and arm:getBone("hand") ~= nil
    )"),
              "");
    EXPECT_EQ(eval("handKept"), "true");
    ccs::Bone* body = luaArmature->getBone("body");
    ccs::Bone* armBone = luaArmature->getBone("arm");
    ccs::Bone* hand = luaArmature->getBone("hand");
    ASSERT_TRUE(body && armBone && hand);
    EXPECT_EQ(body->getParentBone(), nullptr);
    EXPECT_EQ(armBone->getParentBone(), body);
    EXPECT_EQ(hand->getParentBone(), armBone);
    EXPECT_EQ(luaArmature->getTopBoneList().size(), 1);
    EXPECT_EQ(luaArmature->getBoneDic().size(), 3u);
    EXPECT_EQ(native->getBone("hand")->getArmature(), native);
    EXPECT_EQ(native->getBone("hand")->getParentBone(), native->getBone("arm"));

    // An accepted move from Lua, and the same move in C++.
    ASSERT_EQ(run("arm:changeBoneParent(arm:getBone('hand'), 'body')"), "");
    native->changeBoneParent(native->getBone("hand"), "body");
    EXPECT_EQ(hand->getParentBone(), body);

    // Both play the walk, stepped alike, each in a scene of its own.
    cc::Scene* nativeRoot = nativeScene();
    nativeRoot->addChild(native);
    luaScene->onEnter();
    luaArmature->getAnimation()->play("walk");
    native->getAnimation()->play("walk");
    step(7);
    ASSERT_EQ(run("box = arm:getBoundingBox()"), "");
    const cc::Rect nativeBox = native->getBoundingBox();
    EXPECT_GT(nativeBox.size.width, 0.0f);
    EXPECT_FLOAT_EQ(std::stof(eval("box.x")), nativeBox.origin.x);
    EXPECT_FLOAT_EQ(std::stof(eval("box.y")), nativeBox.origin.y);
    EXPECT_FLOAT_EQ(std::stof(eval("box.width")), nativeBox.size.width);
    EXPECT_FLOAT_EQ(std::stof(eval("box.height")), nativeBox.size.height);
    EXPECT_EQ(eval("tostring(arm:getArmatureTransformDirty())"),
              native->getArmatureTransformDirty() ? "true" : "false");

    // Hit tests from Lua find the bone C++ finds.
    cc::Vec2 centre;
    ccs::Bone* nativeHit = nullptr;
    for (float y = nativeBox.getMinY(); !nativeHit && y < nativeBox.getMaxY(); y += 1)
        for (float x = nativeBox.getMinX(); !nativeHit && x < nativeBox.getMaxX(); x += 1)
            if ((nativeHit = native->getBoneAtPoint(x, y)))
                centre.set(x, y);
    ASSERT_NE(nativeHit, nullptr);
    EXPECT_EQ(eval("arm:getBoneAtPoint(" + std::to_string(centre.x) + ", " + std::to_string(centre.y) + "):getName()"),
              nativeHit->getName());
    EXPECT_EQ(eval("arm:getBoneAtPoint(-500, -500)"), "nil");

    // The frames drawn are the same, and not empty.
    frame(native);
    const std::vector<uint8_t> nativePixels = pixels;
    frame(luaScene);
    EXPECT_EQ(pixels, nativePixels);
    int lit = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        lit += (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0;
    EXPECT_GT(lit, 20);

    // Removing a bone from Lua takes it out of the dictionary and the draw.
    ASSERT_EQ(run("arm:removeBone(arm:getBone('hand'), false) n = 0 for _ in "
                  "pairs(arm:getBoneDic()) do n = n + 1 end"),
              "");
    EXPECT_EQ(eval("n"), "2");
    EXPECT_EQ(luaArmature->getBone("hand"), nullptr);
    luaScene->onExit();
}

// The skin of a bone from Lua: its bone, and its anchor transform as 16
// numbers in column order, against C++.
TEST_F(LuaArmNodeTest, SkinOfABone)
{
    ccs::Armature* native = nativeHero();
    ASSERT_NE(native, nullptr);
    native->setPosition(12, 5);
    native->setScale(2, 0.5f);
    native->update(0);
    ccs::Bone* body = native->getBone("body");
    auto* skin = dynamic_cast<ccs::Skin*>(body->getDisplayRenderNode());
    ASSERT_NE(skin, nullptr);
    setObject("hero", native);
    cc::object_to_luaval(L, "cc.Node", static_cast<cc::Node*>(skin));
    lua_setglobal(L, "skin");
    ASSERT_EQ(run(R"(
        m = skin:getNodeToWorldTransformAR()
        r = tolua.type(skin) .. " " .. tostring(skin:getBone() == hero:getBone("body")) .. " " .. #m .. " " ..
            skin:getDisplayName()
        skin:updateArmatureTransform()
    )"),
              "");
    EXPECT_EQ(eval("r"), "ccs.Skin true 16 hero-body.png");
    const cc::Mat4 ar = skin->getNodeToWorldTransformAR();
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(std::stof(eval("m[" + std::to_string(i + 1) + "]")), ar.m[i]) << i;
    // The translation sits in the fourth column: m[13] and m[14].
    EXPECT_NE(ar.m[12], 0.0f);

    // A skin given a bone from Lua follows that bone.
    ASSERT_EQ(run("s = live(ccs.Skin:createWithSpriteFrameName('hero-arm.png')) "
                  "s:setBone(hero:getBone('arm'))"),
              "");
    EXPECT_EQ(globalObject<ccs::Skin>("s")->getBone(), native->getBone("arm"));
    EXPECT_EQ(globalObject<ccs::Skin>("s")->getArmature(), native);
    ASSERT_EQ(run("s:setBone(nil)"), "");
    EXPECT_EQ(globalObject<ccs::Skin>("s")->getBone(), nullptr);
}

// Objects made by new, without init, placed in a running scene, stepped and
// drawn: they do what they can and use no missing part.
TEST_F(LuaArmNodeTest, ObjectsMadeByNewStepAndDraw)
{
    ASSERT_EQ(run(R"(
        scene = live(cc.Scene:create())
        n = ccs.Armature:new()
        s = ccs.Skin:new()
        scene:addChild(n)
        scene:addChild(s)
        n:addBone(ccs.Armature:create("hero"):getBone("arm"), "")
        n:updateOffsetPoint()
        r = tostring(n:getAnimation()) .. " " .. tostring(n:getBoneAtPoint(0, 0)) .. " " .. #s:getNodeToWorldTransformAR()
    )"),
              "");
    EXPECT_EQ(eval("r"), "nil nil 16");
    cc::Node* scene = globalObject<cc::Node>("scene");
    ASSERT_NE(scene, nullptr);
    scene->onEnter();
    step(2);
    frame(scene);
    // An armature whose animation was taken away steps as well.
    ASSERT_EQ(run("a = ccs.Armature:create('hero') scene:addChild(a) "
                  "a:setAnimation(nil)"),
              "");
    step(2);
    frame(scene);
    EXPECT_EQ(eval("a:getAnimation()"), "nil");
    scene->onExit();
}

// An animation given from Lua is held by the armature; the one it replaces
// is let go, and the bones' tweens report to the new one.
TEST_F(LuaArmNodeTest, SetAnimationHoldsTheNewAndDropsTheOld)
{
    ASSERT_EQ(run("a = live(ccs.Armature:create('hero')) old = a:getAnimation()"), "");
    auto* armature = globalObject<ccs::Armature>("a");
    ASSERT_NE(armature, nullptr);
    ccs::ArmatureAnimation* fresh = ccs::ArmatureAnimation::create(armature);
    fresh->setAnimationData(armature->getAnimation()->getAnimationData());
    setObject("fresh", fresh);
    ASSERT_EQ(run("a:setAnimation(fresh)"), "");
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(eval("tolua.isnull(fresh)"), "false");
    EXPECT_EQ(eval("tolua.isnull(old)"), "true");
    EXPECT_EQ(eval("a:getAnimation() == fresh"), "true");
    EXPECT_EQ(armature->getBone("arm")->getTween()->getAnimation(), fresh);
    fresh->play("walk");
    armature->update(1.0f / 30);
    armature->update(1.0f / 30);
    EXPECT_EQ(fresh->getCurrentMovementID(), "walk");
    // Given back to itself, nothing changes.
    ASSERT_EQ(run("a:setAnimation(a:getAnimation())"), "");
    EXPECT_EQ(eval("tolua.isnull(fresh)"), "false");

    // Another armature's animation, or one of no armature, is refused: it
    // would step that armature's bones and outlive it.
    auto* loose = new ccs::ArmatureAnimation();
    loose->autorelease();
    setObject("loose", loose);
    ASSERT_EQ(run("b = ccs.Armature:create('hero') a:setAnimation(b:getAnimation()) a:setAnimation(loose)"), "");
    EXPECT_EQ(eval("a:getAnimation() == fresh"), "true");
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(eval("tolua.isnull(b)"), "true");
    armature->update(1.0f / 30);
    EXPECT_EQ(armature->getAnimation(), fresh);
}

// Bones and batch nodes given to armatures and skins by a script, whose
// lives nothing else ties to them: the armature and the skin hold the bone
// while it is theirs, a bone that shows them is not held back, a bone made
// without init is no parent, and a batch node is reported only while it
// holds the armature.
TEST_F(LuaArmNodeTest, LinksGivenByScriptsStayValid)
{
    ASSERT_EQ(run(R"(
        a = live(ccs.Armature:create("hero"))
        s = live(ccs.Skin:createWithSpriteFrameName("hero-hand.png"))
        parentBone = ccs.Armature:create("hero"):getBone("body")
        skinBone = ccs.Armature:create("hero"):getBone("arm")
        a:setParentBone(parentBone)
        s:setBone(skinBone)
        made = ccs.Armature:create("hero", ccs.Armature:create("hero"):getBone("hand"))
        made:retain()
    )"),
              "");
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(run(R"(
        r = table.concat({tostring(tolua.isnull(parentBone)), tostring(a:getParentBone() == parentBone),
                          tostring(tolua.isnull(skinBone)), tostring(s:getBone() == skinBone),
                          tolua.type(made:getParentBone()), #s:getNodeToWorldTransformAR()}, " ")
        a:update(1 / 30)
        made:update(1 / 30)
        s:updateArmatureTransform()
    )"),
              "");
    EXPECT_EQ(eval("r"), "false true false true ccs.Bone 16");
    // Replaced or cleared, the held bones go.
    ASSERT_EQ(run("a:setParentBone(nil) s:setBone(nil) made:release()"), "");
    EXPECT_EQ(eval("tolua.isnull(parentBone) and tolua.isnull(skinBone)"), "true");

    // A bone that shows the skin or the armature holds it: it is not held
    // back.
    ccs::Armature* host = nativeHero();
    ASSERT_NE(host, nullptr);
    ccs::Bone* body = host->getBone("body");
    auto* bodySkin = dynamic_cast<ccs::Skin*>(body->getDisplayRenderNode());
    ASSERT_NE(bodySkin, nullptr);
    ccs::Armature* shown = ccs::Armature::create("hero");
    body->addDisplay(shown, 1);
    const unsigned int before = body->getReferenceCount();
    setObject("body", body);
    setObject("bodySkin", bodySkin);
    setObject("shown", shown);
    ASSERT_EQ(run("bodySkin:setBone(body) shown:setParentBone(body)"), "");
    EXPECT_EQ(body->getReferenceCount(), before);
    EXPECT_EQ(shown->getParentBone(), body);

    // A bone made by new, without init, is a whole bone: a parent like any
    // other; the armature initialised again lets its own bones go.
    auto* bare = new ccs::Bone();
    bare->autorelease();
    setObject("bare", bare);
    ASSERT_EQ(run(R"(
        a:setParentBone(bare)
        a:addBone(bare, "")
        r = tostring(a:getParentBone() == bare) .. " " .. tostring(a:getBone("") == bare) .. " " ..
            tostring(a:init("hero", bare)) .. " " .. tostring(a:getParentBone() == bare) .. " " ..
            tostring(ccs.Armature:create("hero", bare):getParentBone() == bare) .. " " .. tostring(a:getBone("")) ..
            " " .. tostring(bare:getArmature())
        a:update(1 / 30)
    )"),
              "");
    EXPECT_EQ(eval("r"), "true true true true true nil nil");

    // A batch node set by a script is reported while it holds the armature.
    ccs::BatchNode* batch = ccs::BatchNode::create();
    setObject("batch", batch);
    ASSERT_EQ(run("a:setBatchNode(batch) r = tostring(a:getBatchNode()) batch:addChild(a) "
                  "r = r .. ' ' .. tostring(a:getBatchNode() == batch)"),
              "");
    EXPECT_EQ(eval("r"), "nil true");
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(eval("tolua.isnull(batch)"), "true");
    EXPECT_EQ(eval("a:getBatchNode()"), "nil");
}

// The bone dictionary holds only bones whose class has a record, each as
// that class; a bone of another class still comes from getBone, as a bone.
TEST_F(LuaArmNodeTest, BoneDictionaryLeavesOutUnrecordedClasses)
{
    ASSERT_EQ(run("a = live(ccs.Armature:create('hero'))"), "");
    auto* armature = globalObject<ccs::Armature>("a");
    ASSERT_NE(armature, nullptr);
    auto* extra = new LuaArmNodeUnrecordedBone();
    ASSERT_TRUE(extra->init("extra"));
    extra->autorelease();
    armature->addBone(extra, "body");
    ASSERT_EQ(armature->getBoneDic().size(), 4u);
    ASSERT_EQ(run(R"(
        local names = {}
        for name, bone in pairs(a:getBoneDic()) do names[#names + 1] = name .. "=" .. tolua.type(bone) end
        table.sort(names)
        r = table.concat(names, " ") .. " " .. tolua.type(a:getBone("extra"))
    )"),
              "");
    EXPECT_EQ(eval("r"), "arm=ccs.Bone body=ccs.Bone hand=ccs.Bone ccs.Bone");
}
