// The armature runtime of the module `ccs` from Lua: the six classes as
// registered, their texts, hostile calls, and the team's test armature
// played from Lua against the same armature played in C++.

#include "lua/LuaTestSupport.h"

#include "base/AutoreleasePool.h"
#include "lua/LuaConversions.h"
#include "studio/Armature.h"
#include "studio/ArmatureAnimation.h"
#include "studio/ArmatureDataManager.h"
#include "studio/ArmatureDatas.h"
#include "studio/Bone.h"
#include "studio/DecorativeDisplay.h"
#include "studio/DisplayManager.h"
#include "studio/Tween.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using corvid::test::fixture;

// Fixture for the armature runtime. Each test gets a GL context, a Lua state with the modules
// registered and an empty data manager, and most load the armature file through the Lua global
// HERO. Armatures made by armature() are held in `kept` until the test ends, while objects passed
// to setObject() are not held, so tests can choose what survives endFrame().
class LuaArmRtTest : public corvid::test::LuaTest {
protected:
    // The GL context is made first, since the armatures that the tests create build display nodes
    // on it. TearDown takes things down in the opposite order.
    void SetUp() override
    {
        gl = std::make_unique<corvid::test::GLTestContext>();
        ASSERT_TRUE(gl->ok());
        // The data manager is shared by the whole process. Dropping it here gives the test an
        // empty one even if an earlier test left records behind.
        ccs::ArmatureDataManager::destroyInstance();
        LuaTest::SetUp();
        cc::lua_module_register(L);
        setGlobal("HERO", fixture("studio/armature/hero.ExportJson"));
    }
    // The order matters: the armatures are released while Lua, their data and the GL context are
    // still there, then the Lua state goes, then the data manager, and the context last, so that
    // nothing has to free its GL objects without one.
    void TearDown() override
    {
        for (cc::Ref* r : kept)
            r->release();
        kept.clear();
        LuaTest::TearDown();
        ccs::ArmatureDataManager::destroyInstance();
        gl.reset();
    }

    // An armature of the data manager, held by the test and set as the Lua
    // global `name`.
    ccs::Armature* armature(const char* name, const std::string& armatureName = "hero")
    {
        ccs::Armature* a = ccs::Armature::create(armatureName);
        // With no armature made, neither global is set. Callers therefore check the pointer before
        // they run scripts that use the name.
        if (!a)
            return nullptr;
        // `create` returns an autoreleased armature. This reference lets it outlive endFrame() and
        // is given back in TearDown, or by a test that takes the armature out of `kept` itself.
        a->retain();
        kept.push_back(a);
        cc::object_to_luaval(L, "ccs.Armature", a);
        lua_setglobal(L, name);
        // Its animation as `<name>_ANIM`.
        cc::object_to_luaval(L, "ccs.ArmatureAnimation", a->getAnimation());
        lua_setglobal(L, (std::string(name) + "_ANIM").c_str());
        return a;
    }

    // Sets the Lua global `name` to the object, typed as its class.
    void setObject(const char* name, cc::Ref* object, const char* type)
    {
        // Takes no reference of its own, unlike armature(). An autoreleased object set this way is
        // gone after endFrame() unless something else has retained it, which is what the lifetime
        // tests build on.
        cc::object_to_luaval(L, type, object);
        lua_setglobal(L, name);
    }

    // Keyframes of one bone, made in C++ (autoreleased): frames 0 and
    // `duration` moving the bone by (x, y).
    static ccs::MovementBoneData* keyframes(const char* bone, int duration, float x, float y)
    {
        // Sets the smallest data a tween can run between: two keyframes, added in rising frame
        // order. keyframes("b", 10, 5, 5) gives an unmoved frame at the start and one at index 10
        // with x = 5 and y = 5. The movement data holds the frames, so they last as long as it
        // does.
        ccs::MovementBoneData* data = ccs::MovementBoneData::create();
        data->name = bone;
        data->duration = float(duration);
        ccs::FrameData* from = ccs::FrameData::create();
        ccs::FrameData* to = ccs::FrameData::create();
        to->frameIndex = duration;
        to->x = x;
        to->y = y;
        data->addFrameData(from);
        data->addFrameData(to);
        return data;
    }

    // Sets the Lua global `name` to an array of the words of `functions`.
    void setFunctionNames(const char* name, const std::string& functions)
    {
        const std::vector<std::string> words = corvid::test::sortedWords(functions);
        lua_newtable(L);
        // Lua arrays begin at 1, hence i + 1. lua_rawseti takes the string off the stack and
        // leaves the table on top for the next round; lua_setglobal then takes the table, so the
        // stack ends as it began.
        for (size_t i = 0; i < words.size(); ++i) {
            lua_pushstring(L, words[i].c_str());
            lua_rawseti(L, -2, int(i + 1));
        }
        lua_setglobal(L, name);
    }

    // The documented functions of a class (see kLuaArmRtClasses).
    static const char* documentedFunctions(const std::string& type);

    // A Lua number as text, with every digit a float or double has.
    std::string luaNumber(const std::string& expression) { return eval("string.format('%.17g', " + expression + ")"); }
    // The C++ half of a comparison whose Lua half is luaNumber(). Both print with 17 significant
    // digits, which is enough to tell any two doubles apart, so equal texts mean equal values and
    // no tolerance is involved.
    static std::string number(double value)
    {
        char text[64];
        snprintf(text, sizeof text, "%.17g", value);
        return text;
    }

    // Ends the frame: objects nobody holds go.
    static void endFrame() { cc::PoolManager::getInstance()->getCurrentPool()->clear(); }

    std::unique_ptr<corvid::test::GLTestContext> gl;
    // Holds one reference for each entry. A test that releases an armature early must take it out
    // of this list as well.
    std::vector<cc::Ref*> kept;
};

// Each class: its base, its functions in their documented order, and the
// functions added to it by the hand-written part of the module (which may
// or may not be registered).
struct LuaArmRtClass {
    const char* type;
    const char* base;
    const char* functions;
    // Names listed here are left out when the registered functions are compared, so the class
    // passes with them or without them.
    const char* handWritten;
};

// The function lists serve two ends: ClassesBasesAndFunctions compares them with what is
// registered, and the hostile sweeps take the names to call from them. A function added here is
// thus swept without further work.
const LuaArmRtClass kLuaArmRtClasses[] = {
    {"ccs.Tween", "ccs.ProcessBase", "new getAnimation gotoAndPause play gotoAndPlay init setAnimation create", ""},
    {"ccs.DisplayManager", "cc.Ref",
     "new getDisplayRenderNode getAnchorPointInPoints getDisplayRenderNodeType removeDisplay setForceChangeDisplay "
     "init getContentSize getBoundingBox addDisplay containPoint changeDisplayWithIndex changeDisplayWithName "
     "isForceChangeDisplay getCurrentDisplayIndex getAnchorPoint getDecorativeDisplayList isVisible setVisible create",
     ""},
    {"ccs.Bone", "cc.Node",
     "new isTransformDirty isIgnoreMovementBoneData updateZOrder getDisplayRenderNode isBlendDirty addChildBone "
     "getWorldInfo getTween getParentBone updateColor setTransformDirty getDisplayRenderNodeType removeDisplay "
     "setBoneData init setParentBone addDisplay removeFromParent getColliderDetector getChildArmature getTweenData "
     "changeDisplayWithIndex changeDisplayWithName setArmature setBlendDirty removeChildBone setChildArmature "
     "getNodeToArmatureTransform getDisplayManager getArmature getBoneData create",
     "setIgnoreMovementBoneData getIgnoreMovementBoneData"},
    {"ccs.BatchNode", "cc.Node", "init create", ""},
    {"ccs.ArmatureAnimation", "ccs.ProcessBase",
     "new getSpeedScale pause setSpeedScale init playWithIndexes play gotoAndPause resume stop update getAnimationData "
     "playWithIndex getCurrentMovementID setAnimationData gotoAndPlay playWithNames getMovementCount create",
     "setMovementEventCallFunc setFrameEventCallFunc"},
    {"ccs.ArmatureDataManager", "cc.Ref",
     "removeAnimationData addArmatureData addArmatureFileInfo removeArmatureFileInfo getTextureDatas getTextureData "
     "getArmatureData getAnimationData addAnimationData init removeArmatureData getArmatureDatas removeTextureData "
     "addTextureData getAnimationDatas isAutoLoadSpriteFile addSpriteFrameFromFile destroyInstance getInstance",
     "addArmatureFileInfoAsync"},
};

// Looks for the full name, module prefix included, so callers that hold a bare class name put
// "ccs." in front. The pointer returned belongs to the static table.
const char* LuaArmRtTest::documentedFunctions(const std::string& type)
{
    for (const LuaArmRtClass& c : kLuaArmRtClasses) {
        if (type == c.type)
            return c.functions;
    }
    return "";
}

TEST_F(LuaArmRtTest, ClassesBasesAndFunctions)
{
    for (const LuaArmRtClass& c : kLuaArmRtClasses) {
        SCOPED_TRACE(c.type);
        ClassShape shape = classShape(c.type);
        ASSERT_TRUE(shape.registered);
        std::vector<std::string> want = corvid::test::sortedWords(c.functions);
        std::vector<std::string> extra = corvid::test::sortedWords(c.handWritten);
        std::vector<std::string> have;
        // Drops the hand-written names before comparing. For ccs.Bone, `setIgnoreMovementBoneData`
        // is skipped if it is registered and not missed if it is not, while any other unlisted
        // name stays in `have` and fails the comparison.
        for (const std::string& f : shape.functions) {
            if (std::find(extra.begin(), extra.end(), f) == extra.end())
                have.push_back(f);
        }
        EXPECT_EQ(have, want);
        // The undeclared base gives no class above: the classes count as
        // nothing but themselves.
        if (std::string(c.base) == "ccs.ProcessBase")
            EXPECT_NE(shape.base, "cc.Ref");
        else
            EXPECT_EQ(shape.base, c.base);
    }
    // Each class table holds its functions under the bare class name.
    EXPECT_EQ(eval("type(ccs.Bone.create) .. type(ccs.ArmatureDataManager.getInstance) .. type(ccs.Tween.new)"),
              "functionfunctionfunction");
    // These two classes list no `new`, so reading it must give nil and not a constructor picked up
    // from a base.
    EXPECT_EQ(eval("ccs.BatchNode.new"), "nil");
    EXPECT_EQ(eval("ccs.ArmatureDataManager.new"), "nil");
}

// Tweens and armature animations are cc.Ref objects neither in name nor in use: they offer no
// reference functions, and a binding that asks for a cc.Ref must refuse them.
TEST_F(LuaArmRtTest, TweenAndAnimationAreNoRefs)
{
    ASSERT_EQ(run("t = ccs.Tween:new() a = ccs.ArmatureAnimation:new() n = cc.Node:create()"), "");
    EXPECT_EQ(eval("tolua.type(t) .. ' ' .. tolua.type(a)"), "ccs.Tween ccs.ArmatureAnimation");
    EXPECT_EQ(eval("t.retain == nil and a.getReferenceCount == nil"), "true");
    // `setUserObject` stands for the bindings that take a cc.Ref. The display manager passed to it
    // at the end is the counterpart: it is accepted, so the refusals here are due to the class and
    // not to the call.
    for (const char* value : {"t", "a"}) {
        SCOPED_TRACE(value);
        expectError(std::string("n:setUserObject(") + value + ")",
                    corvid::test::invalidArgs("lua_cc_Node_setUserObject"));
    }
    // A display manager is a cc.Ref.
    EXPECT_EQ(run("n:setUserObject(ccs.DisplayManager:new())"), "");
}

// Every text the rows raise, one case each.
TEST_F(LuaArmRtTest, ErrorTexts)
{
    using corvid::test::countText;
    using corvid::test::invalidArgs;
    using corvid::test::kMethodCount;
    using corvid::test::kOverloadCount;
    using corvid::test::kStaticCount;
    // One object of each class serves as receiver for the whole table. The frame is not ended
    // during the test, so the autoreleased ones stay alive throughout.
    ASSERT_EQ(run("b = ccs.Bone:create('b') t = b:getTween() d = b:getDisplayManager() a = ccs.ArmatureAnimation:new() "
                  "m = ccs.ArmatureDataManager:getInstance() bn = ccs.BatchNode:create()"),
              "");
    // A call and the complete text it must raise.
    struct Case {
        const char* code;
        std::string text;
    };
    // Where a function has several forms, arguments that fit none of them raise the count text
    // even if their number is right: `d:addDisplay(1, 0)` reports 2 given and 2 wanted. Functions
    // with a single form name their binding instead, as `b:setBoneData(nil)` does.
    const Case cases[] = {
        {"ccs.Tween:new(1)", countText(kMethodCount, "ccs.Tween:new", 1, 0)},
        {"ccs.Tween:create()", countText(kStaticCount, "ccs.Tween:create", 0, 1)},
        {"ccs.Tween:create(1)", invalidArgs("lua_cc_studio_Tween_create")},
        {"t:play(nil, 1, 2, 3)", countText(kMethodCount, "ccs.Tween:play", 4, 5)},
        {"t:play(nil, 1, 2, 3, 'x')", invalidArgs("lua_cc_studio_Tween_play")},
        {"t:init(nil)", invalidArgs("lua_cc_studio_Tween_init")},
        {"t:setAnimation(b)", invalidArgs("lua_cc_studio_Tween_setAnimation")},
        {"ccs.DisplayManager:create(nil)", invalidArgs("lua_cc_studio_DisplayManager_create")},
        {"d:addDisplay(1, 0)", countText(kMethodCount, "ccs.DisplayManager:addDisplay", 2, 2)},
        {"d:addDisplay(nil)", countText(kMethodCount, "ccs.DisplayManager:addDisplay", 1, 2)},
        {"d:containPoint('x')", countText(kMethodCount, "ccs.DisplayManager:containPoint", 1, 1)},
        {"d:containPoint(1, 2, 3)", countText(kMethodCount, "ccs.DisplayManager:containPoint", 3, 1)},
        {"d:changeDisplayWithIndex(0, 1)", invalidArgs("lua_cc_studio_DisplayManager_changeDisplayWithIndex")},
        {"ccs.Bone:create(1, 2)", countText(kOverloadCount, "ccs.Bone:create", 2, 0)},
        {"ccs.Bone:create({})", countText(kOverloadCount, "ccs.Bone:create", 1, 0)},
        {"ccs.Bone.create()", "ccs.Bone:create must be called with a colon, not a dot"},
        {"b:init({})", countText(kMethodCount, "ccs.Bone:init", 1, 0)},
        {"b:addDisplay({}, 0)", countText(kMethodCount, "ccs.Bone:addDisplay", 2, 2)},
        {"b:setBoneData(nil)", invalidArgs("lua_cc_studio_Bone_setBoneData")},
        {"b:setParentBone(nil)", invalidArgs("lua_cc_studio_Bone_setParentBone")},
        {"b:setArmature(nil)", invalidArgs("lua_cc_studio_Bone_setArmature")},
        {"b:setChildArmature(b)", invalidArgs("lua_cc_studio_Bone_setChildArmature")},
        {"b:removeChildBone(b)", countText(kMethodCount, "ccs.Bone:removeChildBone", 1, 2)},
        {"b:removeFromParent()", countText(kMethodCount, "ccs.Bone:removeFromParent", 0, 1)},
        {"bn:init(1)", countText(kMethodCount, "ccs.BatchNode:init", 1, 0)},
        {"ccs.BatchNode:create(1)", countText(kStaticCount, "ccs.BatchNode:create", 1, 0)},
        {"a:play()", countText(kMethodCount, "ccs.ArmatureAnimation:play", 0, 1)},
        {"a:play('walk', 'x')", invalidArgs("lua_cc_studio_ArmatureAnimation_play")},
        {"a:play('walk', 1, 'x')", invalidArgs("lua_cc_studio_ArmatureAnimation_play")},
        {"a:play('walk', 1, 2, 3)", countText(kMethodCount, "ccs.ArmatureAnimation:play", 4, 1)},
        {"a:playWithIndex({})", invalidArgs("lua_cc_studio_ArmatureAnimation_playWithIndex")},
        {"a:playWithNames('walk')", invalidArgs("lua_cc_studio_ArmatureAnimation_playWithNames")},
        {"a:playWithNames({}, 1, 2)", invalidArgs("lua_cc_studio_ArmatureAnimation_playWithNames")},
        {"a:playWithIndexes()", countText(kMethodCount, "ccs.ArmatureAnimation:playWithIndexes", 0, 1)},
        {"a:init(b)", invalidArgs("lua_cc_studio_ArmatureAnimation_init")},
        {"a:setAnimationData(nil)", invalidArgs("lua_cc_studio_ArmatureAnimation_setAnimationData")},
        {"ccs.ArmatureAnimation:create()", countText(kStaticCount, "ccs.ArmatureAnimation:create", 0, 1)},
        {"m:addArmatureFileInfo('a', 'b')",
         countText(kMethodCount, "ccs.ArmatureDataManager:addArmatureFileInfo", 2, 1)},
        {"m:addArmatureFileInfo({})", countText(kMethodCount, "ccs.ArmatureDataManager:addArmatureFileInfo", 1, 1)},
        {"m:addArmatureData('id')", countText(kMethodCount, "ccs.ArmatureDataManager:addArmatureData", 1, 2)},
        {"m:addArmatureData('id', nil)", invalidArgs("lua_cc_studio_ArmatureDataManager_addArmatureData")},
        {"m:addTextureData('id', nil, 'f')", invalidArgs("lua_cc_studio_ArmatureDataManager_addTextureData")},
        {"m:addSpriteFrameFromFile('p')",
         countText(kMethodCount, "ccs.ArmatureDataManager:addSpriteFrameFromFile", 1, 2)},
        {"m:getTextureDatas(1)", countText(kMethodCount, "ccs.ArmatureDataManager:getTextureDatas", 1, 0)},
        {"ccs.ArmatureDataManager:getInstance(1)",
         countText(kStaticCount, "ccs.ArmatureDataManager:getInstance", 1, 0)},
        {"ccs.ArmatureDataManager:destroyInstance(1)",
         countText(kStaticCount, "ccs.ArmatureDataManager:destroyInstance", 1, 0)},
        // Receivers of another class, or none.
        {"ccs.Bone.getTween(t)", invalidArgs("lua_cc_studio_Bone_getTween")},
        {"ccs.Bone.getTween(nil)", invalidArgs("lua_cc_studio_Bone_getTween")},
        {"ccs.Tween.gotoAndPlay(a, 1)", invalidArgs("lua_cc_studio_Tween_gotoAndPlay")},
        {"ccs.ArmatureDataManager.init(d)", invalidArgs("lua_cc_studio_ArmatureDataManager_init")},
    };
    for (const Case& c : cases) {
        // Adds the Lua code to any failure reported by expectError, which would otherwise not say
        // which row it was working on.
        SCOPED_TRACE(c.code);
        expectError(c.code, c.text);
    }
}

// Every documented function of the five classes with instances (the data
// manager has a sweep of its own) called with receivers that are live,
// made by `new` without init, destroyed, nil or of the wrong class, and
// with argument lists of every kind (nil, NaN, wrong types, objects of
// other classes, destroyed objects): each call returns or raises one of the
// rows' texts.
TEST_F(LuaArmRtTest, HostileCallsRaiseOrReturn)
{
    ASSERT_EQ(run("return ccs.ArmatureDataManager:getInstance():addArmatureFileInfo(HERO)"), "");
    // Two armatures from the same data, so that the sweep can hand bones and animations of one to
    // the other.
    armature("ARM");
    armature("OTHER");
    // The order is used below: the argument lists name dead[1] as the bone, dead[2] as the tween
    // and dead[4] as the animation.
    ASSERT_EQ(run("dead = {ccs.Bone:create('gone'), ccs.Tween:create(ccs.Bone:create()), ccs.DisplayManager:new(), "
                  "ccs.ArmatureAnimation:new(), ccs.BatchNode:create()}"),
              "");
    endFrame();
    // Tweens and animations have to go with the frame as well, although Lua sees no reference
    // functions on them. The type is printed for an object that stayed alive.
    ASSERT_EQ(run("for _, o in ipairs(dead) do assert(tolua.isnull(o), tolua.type(o)) end"), "");

    ASSERT_EQ(run("NAMES = {}"), "");
    // Each round puts the class's names into LIST and then moves that table into NAMES under the
    // bare class name, which is also the key the sweep uses in `ccs`.
    for (const char* cls : {"Tween", "DisplayManager", "Bone", "BatchNode", "ArmatureAnimation"}) {
        setFunctionNames("LIST", documentedFunctions(std::string("ccs.") + cls));
        ASSERT_EQ(run(std::string("NAMES.") + cls + " = LIST"), "");
    }
    // The receivers are built anew for each function and the arguments for each receiver, so what
    // one call did to a fresh object does not carry over. `table.maxn` keeps leading nils: {nil,
    // 5} is passed as two arguments. Tween alone makes 8 functions times 6 receivers times 34
    // lists, or 1632 calls.
    const char* sweep = R"(
local nan = 0 / 0
local function receivers(cls)
    local bone = ARM:getChildByName('arm')
    -- Receiver 1 is nil: the list counts its own length.
    local list = {n = 4, [2] = dead[1], [3] = cc.Node:create(), [4] = ccs.Tween:new()}
    local function add(o) list.n = list.n + 1 list[list.n] = o end
    if cls == 'Bone' then
        add(ccs.Bone:new()) add(bone) add(OTHER:getChildByName('hand'))
    elseif cls == 'Tween' then
        add(bone:getTween()) add(ccs.Tween:create(ccs.Bone:new()))
    elseif cls == 'DisplayManager' then
        add(ccs.DisplayManager:new()) add(bone:getDisplayManager())
    elseif cls == 'ArmatureAnimation' then
        add(ccs.ArmatureAnimation:new()) add(ARM_ANIM) add(ccs.ArmatureAnimation:create(OTHER))
    elseif cls == 'BatchNode' then
        add(ccs.BatchNode:create())
    end
    return list
end
local function argLists()
    local bone = ARM:getChildByName('body')
    return {
        {}, {nil}, {nan}, {'walk'}, {{}}, {true}, {1, true}, {nan, nan}, {'x', nan}, {-1, -1, -1},
        {1e300, 1e300, 1e300}, {{'walk', 'wave', 7}, nan, true}, {{nan, -5, 1, 99}, -1, false},
        {bone}, {ARM}, {OTHER}, {bone, true}, {dead[1], true}, {dead[1]}, {dead[2]}, {dead[4]},
        {ccs.Bone:new(), 0}, {ARM:getChildByName('hand'), 1}, {ccs.Tween:new()},
        {ccs.ArmatureAnimation:new()}, {ARM_ANIM}, {nil, 1, 2, 3, 4}, {nil, nan, nan, nan, nan},
        {cc.Node:create(), 0}, {cc.Node:create(), nan}, {nil, 5}, {'hero-arm.png', true}, {'', false},
        {'none', nan, 1},
    }
end
local unexpected = {}
local calls = 0
local order = {'Tween', 'DisplayManager', 'Bone', 'BatchNode', 'ArmatureAnimation'}
for _, cls in ipairs(order) do
    for _, name in ipairs(NAMES[cls]) do
        local selves = receivers(cls)
        for r = 1, selves.n do
            local self = selves[r]
            for _, args in ipairs(argLists()) do
                calls = calls + 1
                local ok, err = pcall(ccs[cls][name], self, unpack(args, 1, table.maxn(args)))
                if not ok and not (string.find(err, 'wrong number of arguments', 1, true) or
                                   string.find(err, 'invalid arguments in function', 1, true) or
                                   string.find(err, '(the object is dead', 1, true)) then
                    unexpected[#unexpected + 1] = cls .. ':' .. name .. ' ' .. tostring(err)
                end
            end
        end
        -- The animations must not be left playing into the next class.
        ARM_ANIM:stop()
    end
end
result = calls .. ' ' .. table.concat(unexpected, '; ')
)";
    ASSERT_EQ(run(sweep), "");
    std::string result = eval("result");
    // The result is the call count, a blank and then the unexpected errors. With none of those,
    // the text from the first blank on is that blank alone; otherwise the failure prints the whole
    // list.
    EXPECT_EQ(result.substr(result.find(' ')), " ") << result;
    // std::stoi stops at the blank and so reads just the count. The lower bound catches a sweep
    // whose name lists came out empty.
    EXPECT_GT(std::stoi(result), 5000);
    // The armatures stand the calls' results: they still update.
    for (ccs::Armature* a : {globalObject<ccs::Armature>("ARM"), globalObject<ccs::Armature>("OTHER")}) {
        ASSERT_NE(a, nullptr);
        // A last step on both armatures, after the sweep has removed displays, moved bones and set
        // odd animation states on them.
        a->update(1.0f / 60);
    }
}

// The data manager has its own sweep because it is a single shared instance: there is no second
// receiver to make, and one of its functions destroys the object under test.
TEST_F(LuaArmRtTest, DataManagerHostileCallsRaiseOrReturn)
{
    setFunctionNames("NAMES", documentedFunctions("ccs.ArmatureDataManager"));
    // `destroyInstance` is taken out of the sweep, as it would leave `m` dead for the functions
    // after it; the script calls it once at the very end instead. The listed 19 functions leave
    // 18.
    ASSERT_EQ(run("for i, n in ipairs(NAMES) do if n == 'destroyInstance' then table.remove(NAMES, i) end end "
                  "assert(#NAMES >= 18)"),
              "");
    // These four records are autoreleased and held by nobody here. They last because the test does
    // not end the frame.
    setObject("MBD", keyframes("b", 4, 1, 1), "ccs.MovementBoneData");
    setObject("AD", ccs::ArmatureData::create(), "ccs.ArmatureData");
    setObject("ND", ccs::AnimationData::create(), "ccs.AnimationData");
    setObject("TD", ccs::TextureData::create(), "ccs.TextureData");
    // `false` stands in the receiver list for nil, which a table cannot hold, and is turned back
    // into nil before the call. The other receivers are the real manager, an object of another
    // class and the class table itself.
    const char* sweep = R"(
local nan = 0 / 0
local m = ccs.ArmatureDataManager:getInstance()
local args = {{}, {nil}, {nan}, {''}, {'../../x'}, {{}}, {'id', nil}, {'id', MBD}, {'id', AD}, {'id', ND, nan},
              {'id', TD, {}}, {'id', AD, ''}, {'id', ND, 'f'}, {'id', TD, 'f'},
              {'a', 'b', 'c'}, {'a', 'b', 'c', 'd'}, {'no.plist', 'no.png'}, {HERO}, {HERO .. 'x'}}
local unexpected = {}
calls = 0
for _, name in ipairs(NAMES) do
    for _, self in pairs({m, false, ccs.Bone:new(), ccs.ArmatureDataManager}) do
        if self == false then self = nil end
        for _, a in ipairs(args) do
            calls = calls + 1
            local ok, err = pcall(ccs.ArmatureDataManager[name], self, unpack(a, 1, table.maxn(a)))
            if not ok and not (string.find(err, 'wrong number of arguments', 1, true) or
                               string.find(err, 'invalid arguments in function', 1, true)) then
                unexpected[#unexpected + 1] = name .. ' ' .. tostring(err)
            end
        end
    end
end
-- The instance made anew: the old one is gone for Lua.
ccs.ArmatureDataManager:destroyInstance()
result = table.concat(unexpected, '; ') .. '|' .. tostring(tolua.isnull(m)) .. '|' ..
         tostring(pcall(m.getArmatureDatas, m)) .. '|' ..
         tostring(ccs.ArmatureDataManager:getInstance() ~= nil)
)";
    ASSERT_EQ(run(sweep), "");
    // Read from the left: no unexpected error, the old manager is null for Lua after
    // destroyInstance, a call on it fails, and getInstance makes a new one.
    EXPECT_EQ(eval("result"), "|true|false|true");
    // 18 functions, 4 receivers and 19 argument lists give 1368 calls. The exact number shows that
    // no name, receiver or list was skipped on the way.
    EXPECT_EQ(eval("calls"), std::to_string(18 * 4 * 19));
}

// The team's armature from its JSON file, played from Lua and in C++:
// after the same calls and the same fixed steps every bone stands where it
// stands in C++.
TEST_F(LuaArmRtTest, FixtureArmaturePlaysAsInCpp)
{
    ASSERT_EQ(run("ccs.ArmatureDataManager:getInstance():addArmatureFileInfo(HERO)"), "");
    // Both armatures come from the same loaded data. The first is driven through Lua alone and the
    // second through C++ alone, so any difference in pose comes from the bindings.
    ccs::Armature* lua = armature("ARM");
    ccs::Armature* cpp = armature("REF");
    ASSERT_TRUE(lua && cpp);
    const char* boneNames[] = {"body", "arm", "hand"};

    // Lua step, its C++ twin, then `steps` fixed steps of both.
    struct Step {
        const char* lua;
        void (*cpp)(ccs::ArmatureAnimation*);
        int steps;
    };
    // The Lua calls leave out optional arguments and the C++ calls spell them out, which pins the
    // defaults: `a:play('walk')` must act as play("walk", -1, -1), and `a:playWithIndexes({0})` as
    // one with -1 and looping on. The steps build on each other; the armatures are not reset in
    // between.
    const Step script[] = {
        {"a:play('walk')", [](ccs::ArmatureAnimation* a) { a->play("walk", -1, -1); }, 9},
        {"a:setSpeedScale(2)", [](ccs::ArmatureAnimation* a) { a->setSpeedScale(2); }, 7},
        {"a:playWithIndex(1)", [](ccs::ArmatureAnimation* a) { a->playWithIndex(1, -1, -1); }, 5},
        {"a:gotoAndPause(5)", [](ccs::ArmatureAnimation* a) { a->gotoAndPause(5); }, 3},
        {"a:resume()", [](ccs::ArmatureAnimation* a) { a->resume(); }, 4},
        {"a:play('walk', 0, 0)", [](ccs::ArmatureAnimation* a) { a->play("walk", 0, 0); }, 30},
        {"a:playWithNames({'wave', 'walk'}, 2, false)",
         [](ccs::ArmatureAnimation* a) {
             a->playWithNames({"wave", "walk"}, 2, false);
         },
         40},
        {"a:playWithIndexes({0})", [](ccs::ArmatureAnimation* a) { a->playWithIndexes({0}, -1, true); }, 11},
        {"a:playWithNames({'wave', 'walk'})",
         [](ccs::ArmatureAnimation* a) {
             a->playWithNames({"wave", "walk"}, -1, true);
         },
         50},
        {"a:playWithIndex(0, 3)", [](ccs::ArmatureAnimation* a) { a->playWithIndex(0, 3, -1); }, 5},
        {"a:stop()", [](ccs::ArmatureAnimation* a) { a->stop(); }, 2},
        {"a:gotoAndPlay(3)", [](ccs::ArmatureAnimation* a) { a->gotoAndPlay(3); }, 6},
    };
    ASSERT_EQ(run("a = ARM_ANIM"), "");
    for (const Step& s : script) {
        SCOPED_TRACE(s.lua);
        ASSERT_EQ(run(s.lua), "");
        s.cpp(cpp->getAnimation());
        // Both take the same number of equal steps of 1/60 second. The comparison below is exact
        // to the last digit, so the two must see the very same step values.
        for (int i = 0; i < s.steps; ++i) {
            lua->update(1.0f / 60);
            cpp->update(1.0f / 60);
        }
        EXPECT_EQ(eval("a:getCurrentMovementID()"), cpp->getAnimation()->getCurrentMovementID());
        EXPECT_EQ(luaNumber("a:getSpeedScale()"), number(cpp->getAnimation()->getSpeedScale()));
        for (const char* name : boneNames) {
            SCOPED_TRACE(name);
            // The Lua table counts from 1 and the C++ matrix from 0, so entry k of the matrix is
            // compared with m[k + 1].
            ASSERT_EQ(run(std::string("m = ARM:getChildByName('") + name + "'):getNodeToArmatureTransform()"), "");
            const cc::Mat4 want = cpp->getBone(name)->getNodeToArmatureTransform();
            for (int k = 0; k < 16; ++k)
                EXPECT_EQ(luaNumber("m[" + std::to_string(k + 1) + "]"), number(want.m[k])) << "entry " << k;
            // The same bone's queries.
            ccs::Bone* b = cpp->getBone(name);
            // The expression is built once and extended with each query, so the bone is looked up
            // afresh through the armature each time.
            const std::string get = std::string("ARM:getChildByName('") + name + "')";
            EXPECT_EQ(eval(get + ":getDisplayRenderNodeType()"), std::to_string(b->getDisplayRenderNodeType()));
            EXPECT_EQ(eval(get + ":getDisplayManager():getCurrentDisplayIndex()"),
                      std::to_string(b->getDisplayManager()->getCurrentDisplayIndex()));
            EXPECT_EQ(eval(get + ":getLocalZOrder()"), std::to_string(b->getLocalZOrder()));
        }
    }
    EXPECT_EQ(eval("a:getMovementCount()"), "2");
    EXPECT_EQ(eval("tolua.type(a:getAnimationData())"), "ccs.AnimationData");

    // Bone queries: types, the tree, the tween and the data.
    ASSERT_EQ(
        run("body, arm, hand = ARM:getChildByName('body'), ARM:getChildByName('arm'), ARM:getChildByName('hand')"), "");
    EXPECT_EQ(
        eval("tolua.type(arm) .. ' ' .. tolua.type(arm:getTween()) .. ' ' .. tolua.type(arm:getDisplayManager())"),
        "ccs.Bone ccs.Tween ccs.DisplayManager");
    // Gives the shape of the tree: body at the root, arm below it, hand below arm. The root has no
    // parent bone and must read nil.
    EXPECT_EQ(eval("arm:getParentBone() == body and hand:getParentBone() == arm and body:getParentBone() == nil"),
              "true");
    EXPECT_EQ(eval("arm:getArmature() == ARM and arm:getTween():getAnimation() == a"), "true");
    EXPECT_EQ(eval("tolua.type(arm:getBoneData()) .. ' ' .. tolua.type(arm:getTweenData()) .. ' ' .. "
                   "tolua.type(arm:getWorldInfo())"),
              "ccs.BoneData ccs.FrameData ccs.BaseData");
    // No Lua class is declared for the list's entries: the table is empty.
    EXPECT_EQ(eval("#arm:getDisplayManager():getDecorativeDisplayList()"), "0");
    // The C++ list does have its two entries, so the empty table seen in Lua is due to the
    // conversion and not to a bone without displays.
    EXPECT_EQ(lua->getBone("arm")->getDisplayManager()->getDecorativeDisplayList().size(), 2);
    // addDisplay's display-data form: the data's copy is appended.
    ccs::SpriteDisplayData* handData = ccs::SpriteDisplayData::create();
    handData->displayName = "hero-hand.png";
    setObject("HAND_DATA", handData, "ccs.SpriteDisplayData");
    // Index 7 lies past the end of a list with two entries, so the display is appended and gets
    // index 2. That is the index the script then switches to.
    ASSERT_EQ(run("arm:addDisplay(HAND_DATA, 7) arm:changeDisplayWithIndex(2, true)"), "");
    ccs::DisplayManager* armDisplays = lua->getBone("arm")->getDisplayManager();
    ASSERT_EQ(armDisplays->getDecorativeDisplayList().size(), 3);
    EXPECT_EQ(armDisplays->getDecorativeDisplayByIndex(2)->getDisplayData()->displayName, "hero-hand.png");
    // The type and the number are joined without a blank: "ccs.Skin" followed by 0, the sprite
    // type. The display data from the script has thus been turned into a real node.
    EXPECT_EQ(eval("tolua.type(arm:getDisplayRenderNode()) .. arm:getDisplayRenderNodeType()"), "ccs.Skin0");
    ASSERT_EQ(run("arm:removeDisplay(2)"), "");
    EXPECT_EQ(armDisplays->getDecorativeDisplayList().size(), 2);
    // `select('#', ...)` counts the returned values. The 1 shows that the function returns a nil
    // for a missing detector and not nothing at all, which would make a difference when the call
    // is the last argument of another.
    EXPECT_EQ(eval("select('#', arm:getColliderDetector()) .. tostring(arm:getColliderDetector())"), "1nil");

    // Display changes from Lua and in C++ show the same.
    ccs::Bone* cppArm = cpp->getBone("arm");
    // Goes through the kinds of display: 1 is the child armature, 0 the sprite, and -1 no display.
    // The last one checks that the size, anchor and box queries also answer when nothing is shown.
    for (int index : {1, 0, -1}) {
        SCOPED_TRACE(index);
        ASSERT_EQ(run("arm:changeDisplayWithIndex(" + std::to_string(index) + ", true)"), "");
        cppArm->changeDisplayWithIndex(index, true);
        ccs::DisplayManager* dm = cppArm->getDisplayManager();
        EXPECT_EQ(eval("arm:getDisplayRenderNodeType()"), std::to_string(dm->getDisplayRenderNodeType()));
        EXPECT_EQ(eval("arm:getDisplayManager():isForceChangeDisplay()"), "true");
        EXPECT_EQ(luaNumber("arm:getDisplayManager():getContentSize().width"), number(dm->getContentSize().width));
        EXPECT_EQ(luaNumber("arm:getDisplayManager():getAnchorPoint().x"), number(dm->getAnchorPoint().x));
        EXPECT_EQ(luaNumber("arm:getDisplayManager():getBoundingBox().y"), number(dm->getBoundingBox().origin.y));
        // Compares whether there is a render node, not which one: the two armatures have nodes of
        // their own, so the objects themselves can never be equal.
        EXPECT_EQ(eval("arm:getDisplayRenderNode() == nil"), dm->getDisplayRenderNode() ? "false" : "true");
        if (index == 1) {
            EXPECT_EQ(eval("tolua.type(arm:getDisplayRenderNode()) .. ' ' .. tolua.type(arm:getChildArmature())"),
                      "ccs.Armature ccs.Armature");
        } else if (index == 0) {
            EXPECT_EQ(eval("tolua.type(arm:getDisplayRenderNode())"), "ccs.Skin");
        }
    }
    ASSERT_EQ(run("body:changeDisplayWithName('hero-body.png', false)"), "");
    EXPECT_EQ(eval("body:getDisplayManager():getCurrentDisplayIndex()"), "0");
    // containPoint in both forms reaches the same test.
    ASSERT_EQ(run("p = body:getDisplayManager():getBoundingBox() cx = p.x + p.width / 2 cy = p.y + p.height / 2"), "");
    ccs::DisplayManager* bodyDisplay = lua->getBone("body")->getDisplayManager();
    // The same centre worked out again in C++, from the same bone of the Lua-driven armature. Both
    // forms of the call, with a point table and with two numbers, are compared with their C++
    // counterparts.
    const cc::Rect box = bodyDisplay->getBoundingBox();
    const cc::Vec2 centre(box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2);
    EXPECT_EQ(eval("body:getDisplayManager():containPoint({x = cx, y = cy})"),
              bodyDisplay->containPoint(centre) ? "true" : "false");
    EXPECT_EQ(eval("body:getDisplayManager():containPoint(cx, cy)"),
              bodyDisplay->containPoint(centre.x, centre.y) ? "true" : "false");
    // A point far outside the box must be refused, which keeps the two comparisons above from
    // passing with a function that says true to everything.
    EXPECT_EQ(eval("body:getDisplayManager():containPoint(-1000, -1000)"), "false");
}

TEST_F(LuaArmRtTest, DataManagerFileInfoFromLua)
{
    ASSERT_EQ(run("m = ccs.ArmatureDataManager:getInstance()"), "");
    // A fresh manager has no records.
    EXPECT_EQ(eval("next(m:getTextureDatas()) == nil and next(m:getArmatureDatas()) == nil"), "true");
    ASSERT_EQ(run("m:addArmatureFileInfo(HERO)"), "");
    ccs::ArmatureDataManager* cpp = ccs::ArmatureDataManager::getInstance();
    ASSERT_EQ(eval("m == ccs.ArmatureDataManager:getInstance()"), "true");

    // Each map as a table from id to record, as the engine holds it.
    const char* listing = "local t, s = %s, {} for k, v in pairs(t) do s[#s + 1] = k .. '=' .. tolua.type(v) end "
                          "table.sort(s) return table.concat(s, ' ')";
    // Puts the getter into the listing and wraps the code in a function called on the spot,
    // because the listing is a series of statements and `eval` is given an expression. The script
    // sorts its lines, as `pairs` goes through a table in no fixed order.
    auto list = [&](const char* getter) {
        char code[512];
        snprintf(code, sizeof code, listing, getter);
        return eval("(function() " + std::string(code) + " end)()");
    };
    std::string textures;
    // The expected text is built from the keys the C++ manager holds, sorted like the Lua side.
    // The check that there are some keeps two empty lists from counting as a match.
    std::vector<std::string> keys = cpp->getTextureDatas().keys();
    std::sort(keys.begin(), keys.end());
    for (const std::string& k : keys)
        textures += (textures.empty() ? "" : " ") + k + "=ccs.TextureData";
    EXPECT_FALSE(keys.empty());
    EXPECT_EQ(list("m:getTextureDatas()"), textures);
    EXPECT_EQ(list("m:getArmatureDatas()"), "hero=ccs.ArmatureData weapon=ccs.ArmatureData");
    EXPECT_EQ(list("m:getAnimationDatas()"), "hero=ccs.AnimationData weapon=ccs.AnimationData");
    // The single getter and the map must give the same Lua object and not two objects for one
    // record, or scripts could not compare records.
    EXPECT_EQ(eval("m:getArmatureData('hero') == m:getArmatureDatas().hero"), "true");
    EXPECT_EQ(eval("m:getTextureData('nothing')"), "nil");
    EXPECT_EQ(eval("m:isAutoLoadSpriteFile()"), cpp->isAutoLoadSpriteFile() ? "true" : "false");

    // Records added and removed by id.
    ASSERT_EQ(run("m:addAnimationData('extra', m:getAnimationData('hero'), HERO) m:removeArmatureData('weapon')"), "");
    // The id "extra" is a second name for the same animation record, so the pointers are equal. It
    // was added under the path HERO, which is why unloading that file below takes it away too.
    EXPECT_EQ(cpp->getAnimationData("extra"), cpp->getAnimationData("hero"));
    EXPECT_EQ(cpp->getArmatureData("weapon"), nullptr);
    EXPECT_EQ(list("m:getArmatureDatas()"), "hero=ccs.ArmatureData");

    // The file unloaded: all it brought goes, the extra record with it.
    ASSERT_EQ(run("m:removeArmatureFileInfo(HERO)"), "");
    EXPECT_EQ(list("m:getTextureDatas()"), "");
    EXPECT_EQ(list("m:getAnimationDatas()"), "");
    EXPECT_EQ(cpp->getArmatureData("hero"), nullptr);
    // ... and it loads again.
    ASSERT_EQ(run("m:addArmatureFileInfo(HERO)"), "");
    // Loading the file again must work, so the unload may not leave behind a mark that the file is
    // already known.
    EXPECT_NE(cpp->getArmatureData("hero"), nullptr);
    // `init` on a manager in use empties it: the armatures just loaded are gone from the map.
    EXPECT_EQ(eval("m:init() and next(m:getArmatureDatas()) == nil"), "true");
}

// The bone tree refuses cycles, whichever call would close one.
TEST_F(LuaArmRtTest, BoneTreeRefusesCycles)
{
    // Builds the chain a, b, c with a at the top. The refused calls below each try to put a bone
    // under itself or under one of its descendants.
    ASSERT_EQ(run("a, b, c = ccs.Bone:create('a'), ccs.Bone:create('b'), ccs.Bone:create('c') a:addChildBone(b) "
                  "b:addChildBone(c)"),
              "");
    struct Case {
        const char* call;
        const char* check;
    };
    const Case refused[] = {
        {"a:setParentBone(a)", "a:getParentBone() == nil"},
        {"a:setParentBone(b)", "a:getParentBone() == nil"},
        {"a:setParentBone(c)", "a:getParentBone() == nil"},
        {"a:addChildBone(a)", "a:getParentBone() == nil and #a:getChildren() == 1"},
        {"c:addChildBone(a)", "a:getParentBone() == nil and #c:getChildren() == 0"},
        // A node child that is a bone above: the bone update walks node
        // children too.
        {"c:addChild(a)", "a:getParent() == nil and #c:getChildren() == 0"},
        {"c:addChild(b, 0, 'b')", "b:getParent() == nil"},
    };
    // A refused call raises no error, it just changes nothing, so the checks look at the tree.
    // This also lets the cases share one chain: `a` still has its single child b after each of
    // them.
    for (const Case& r : refused) {
        SCOPED_TRACE(r.call);
        ASSERT_EQ(run(r.call), "");
        EXPECT_EQ(eval(r.check), "true");
    }
    // A node link first, then the bone link that closes the loop.
    ASSERT_EQ(run("d = ccs.Bone:create('d') c:addChild(d) d:addChildBone(a)"), "");
    EXPECT_EQ(eval("a:getParentBone() == nil"), "true");
    // What closes no cycle is taken.
    ASSERT_EQ(run("c:setParentBone(a) x = ccs.Bone:create('x') c:addChildBone(x)"), "");
    EXPECT_EQ(eval("c:getParentBone() == a and x:getParentBone() == c"), "true");
    // The tree is still a tree: the walks above it end.
    ccs::Bone* x = globalObject<ccs::Bone>("x");
    ASSERT_NE(x, nullptr);
    // The walk goes from x over c to a. With a loop left in the tree, this call or the update
    // after it would not come to an end.
    EXPECT_TRUE(x->isSelfOrAncestor(globalObject<ccs::Bone>("a")));
    x->update(0);
}

TEST_F(LuaArmRtTest, ChildArmatureRefusesItsOwnHosts)
{
    ASSERT_EQ(run("ccs.ArmatureDataManager:getInstance():addArmatureFileInfo(HERO)"), "");
    ccs::Armature* hero = armature("ARM");
    ccs::Armature* other = armature("OTHER");
    ASSERT_TRUE(hero && other);
    // Display 1 of the arm is an armature of its own, W, and `blade` is a bone in it. That gives a
    // host two levels up to test with: ARM holds the arm, the arm shows W, and W holds the blade.
    ASSERT_EQ(run("arm = ARM:getChildByName('arm') arm:changeDisplayWithIndex(1, true) W = arm:getChildArmature() "
                  "blade = W:getChildByName('blade')"),
              "");
    ASSERT_EQ(eval("tolua.type(W) .. ' ' .. tolua.type(blade)"), "ccs.Armature ccs.Bone");
    // Three ways to close a loop: a bone given its own armature, the blade given the armature that
    // hosts W, and the blade given W itself. The calls raise nothing; the bones simply keep no
    // child armature.
    ASSERT_EQ(
        run("ARM:getChildByName('body'):setChildArmature(ARM) blade:setChildArmature(ARM) blade:setChildArmature(W)"),
        "");
    EXPECT_EQ(eval("ARM:getChildByName('body'):getChildArmature() == nil and blade:getChildArmature() == nil"), "true");
    // Across two armatures: the second link would close a loop.
    ASSERT_EQ(
        run("OTHER:getChildByName('hand'):setChildArmature(ARM) ARM:getChildByName('hand'):setChildArmature(OTHER)"),
        "");
    EXPECT_EQ(eval("OTHER:getChildByName('hand'):getChildArmature() == ARM"), "true");
    EXPECT_EQ(eval("ARM:getChildByName('hand'):getChildArmature() == nil"), "true");
    // Both still play and step (keyframes play child armatures' movements).
    ASSERT_EQ(
        run("ARM_ANIM:play('walk') OTHER_ANIM:play('wave') ARM_ANIM:setSpeedScale(3) OTHER_ANIM:setSpeedScale(0.5)"),
        "");
    // An update runs down into child armatures, so a loop that slipped through would recurse
    // without end here. OTHER now also steps ARM, which therefore moves on from both calls.
    for (int i = 0; i < 30; ++i) {
        hero->update(1.0f / 60);
        other->update(1.0f / 60);
    }
}

// Objects made by `new` lack what init gives: calls skip it. Creates
// given nil give nil.
TEST_F(LuaArmRtTest, NewObjectsAndNilCreates)
{
    EXPECT_EQ(eval("ccs.Tween:create(nil)"), "nil");
    EXPECT_EQ(eval("ccs.ArmatureAnimation:create(nil)"), "nil");
    EXPECT_EQ(eval("ccs.ArmatureAnimation:new():init(nil)"), "false");
    // The movement data is real, so the tween below fails to play for want of a bone and not for
    // want of keyframes.
    setObject("MBD", keyframes("b", 10, 5, 5), "ccs.MovementBoneData");
    // A tween from `new` has neither bone nor animation. Playing, jumping and clearing the
    // animation must all return quietly, with the movement data given and with nil.
    ASSERT_EQ(run("t = ccs.Tween:new() t:play(MBD, 1, 10, 1, 0) t:play(nil, 1, 1, 1, 0) t:gotoAndPlay(3) "
                  "t:gotoAndPause(2) t:setAnimation(nil)"),
              "");
    EXPECT_EQ(eval("t:getAnimation()"), "nil");
    // A bone made by `new` is whole.
    ASSERT_EQ(run("b = ccs.Bone:new() b:changeDisplayWithIndex(0, true) b:updateZOrder() b:updateColor() "
                  "b:addDisplay(cc.Node:create(), 0) b:changeDisplayWithIndex(0, true) b:removeDisplay(0)"),
              "");
    EXPECT_EQ(eval("tolua.type(b:getTween()) .. ' ' .. tolua.type(b:getDisplayManager())"),
              "ccs.Tween ccs.DisplayManager");
    EXPECT_EQ(eval("tolua.type(ccs.Tween:create(ccs.Bone:new()))"), "ccs.Tween");
    // The manager has no bone behind it. Adding nil, adding a node, switching to it and testing a
    // point must return without error, and the point test then answers false.
    ASSERT_EQ(run("d = ccs.DisplayManager:new() d:addDisplay(nil, 0) d:addDisplay(cc.Node:create(), 0) "
                  "d:changeDisplayWithIndex(0, false) d:setVisible(false) x = d:containPoint(0, 0)"),
              "");
    EXPECT_EQ(eval("x"), "false");
    EXPECT_EQ(eval("tolua.type(ccs.BatchNode:create()) .. tostring(ccs.BatchNode:create():init())"),
              "ccs.BatchNodetrue");
    // An animation from `new` has neither an armature nor animation data, so there is no movement
    // to find by name or by index. The calls must do nothing, and the movement count stays 0.
    ASSERT_EQ(run("n = ccs.ArmatureAnimation:new() n:play('walk') n:playWithIndex(0) n:gotoAndPlay(1) n:update(0.5) "
                  "n:setSpeedScale(2) n:playWithNames({'a'}) n:stop()"),
              "");
    EXPECT_EQ(eval("n:getCurrentMovementID() .. n:getMovementCount()"), "0");
}

// Objects that refer to others without owning them: whatever goes first,
// nothing is used after it went.
TEST_F(LuaArmRtTest, ReferencesOutliveNothing)
{
    ASSERT_EQ(run("ccs.ArmatureDataManager:getInstance():addArmatureFileInfo(HERO)"), "");
    ccs::Armature* hero = armature("ARM");
    ASSERT_NE(hero, nullptr);
    endFrame(); // the armature and its bones are held by the test only

    // A tween given a script-made animation: the animation goes at the
    // frame's end, the tween reads nil.
    ASSERT_EQ(run("T = ARM:getChildByName('body'):getTween() T:setAnimation(ccs.ArmatureAnimation:create(ARM))"), "");
    EXPECT_EQ(eval("tolua.type(T:getAnimation())"), "ccs.ArmatureAnimation");
    endFrame();
    EXPECT_EQ(eval("T:getAnimation()"), "nil");
    ASSERT_EQ(run("T:setAnimation(ARM_ANIM)"), "");

    // A script-made animation playing the armature's tweens: a bone the
    // armature drops goes, its tween stays in the animation without it.
    ASSERT_EQ(run("A2 = ccs.ArmatureAnimation:create(ARM) A2:setAnimationData(ARM_ANIM:getAnimationData()) "
                  "A2:play('walk') HT = ARM:getChildByName('hand'):getTween()"),
              "");
    ccs::Bone* hand = hero->getBone("hand");
    hero->removeBone(hand, true);
    ccs::Tween* handTween = globalObject<ccs::Tween>("HT");
    ASSERT_NE(handTween, nullptr);
    // The bone has been destroyed with the removal, yet its tween is still there, because the
    // second animation holds the tweens it plays. The tween must then report no bone and not the
    // address of the old one.
    EXPECT_EQ(handTween->getBone(), nullptr);
    // Forty steps, a jump and a direct play, all with a tween in the list that has lost its bone.
    ASSERT_EQ(run("for i = 1, 40 do A2:update(1 / 60) end A2:gotoAndPlay(2) HT:play(nil, 1, 2, 1, 0)"), "");

    // A tween made for a bone holds it: the bone outlives its armature's
    // hold, and the tween still plays on it.
    ASSERT_EQ(run("B = ARM:getChildByName('arm') ST = ccs.Tween:create(B)"), "");
    ccs::Bone* arm = hero->getBone("arm");
    ASSERT_NE(arm, nullptr);
    hero->removeBone(arm, false);
    EXPECT_EQ(hero->getBone("arm"), nullptr);
    EXPECT_EQ(eval("tolua.isnull(B)"), "false");
    // The armature has let go and the pool had already been cleared, so the one reference left is
    // that of the script's tween. This shows who owns the bone and not just that it is alive.
    EXPECT_EQ(arm->getReferenceCount(), 1u);
    setObject("MBD", keyframes("arm", 10, 2, 2), "ccs.MovementBoneData");
    ASSERT_EQ(run("ST:play(MBD, 2, 10, 1, 0) ST:gotoAndPlay(1)"), "");
    // The tween goes with the frame, and the bone with it.
    endFrame();
    EXPECT_EQ(eval("tolua.isnull(ST) and tolua.isnull(B)"), "true");

    // Movement bone data handed in from Lua stays with the tween that
    // plays it, past the frame that made it.
    setObject("MBD", keyframes("body", 4, 3, -3), "ccs.MovementBoneData");
    // The animation is started first so that its tweens are running when one of them is given
    // other movement data. The data comes from setObject(), which does not hold it.
    ASSERT_EQ(run("ARM_ANIM:play('walk') BT = ARM:getChildByName('body'):getTween() BT:play(MBD, 1, 4, 1, 0)"), "");
    ccs::Tween* bodyTween = globalObject<ccs::Tween>("BT");
    ASSERT_NE(bodyTween, nullptr);
    endFrame();
    EXPECT_EQ(eval("tolua.isnull(MBD)"), "false");
    ASSERT_NE(bodyTween->getMovementBoneData(), nullptr);
    // Both keyframes are still there, so the tween holds the whole movement data and not just the
    // frame it is at.
    EXPECT_EQ(bodyTween->getMovementBoneData()->frames.size(), 2);
    for (int i = 0; i < 20; ++i)
        hero->update(1.0f / 60);

    // A parent bone that goes reads nil: the bone does not follow it.
    ASSERT_EQ(run("P = ccs.Bone:create('p') ARM:getChildByName('body'):setParentBone(P)"), "");
    EXPECT_EQ(eval("ARM:getChildByName('body'):getParentBone() == P"), "true");
    endFrame();
    EXPECT_EQ(eval("ARM:getChildByName('body'):getParentBone()"), "nil");
    hero->update(1.0f / 60);

    // Steps of no number leave the pose alone.
    ASSERT_EQ(run("ARM_ANIM:play('walk') ARM_ANIM:update(0 / 0) ARM_ANIM:setSpeedScale(0 / 0) ARM_ANIM:update(1 / 60) "
                  "ARM_ANIM:setSpeedScale(1e38) ARM_ANIM:update(1 / 60) ARM_ANIM:setSpeedScale(-1e38) "
                  "ARM_ANIM:update(1 / 60)"),
              "");
    hero->update(1.0f / 60);
    const cc::Mat4 m = hero->getBone("body")->getNodeToArmatureTransform();
    // One bad value would spread through the matrix products into the bones below, so all sixteen
    // entries are checked for infinity and not-a-number.
    for (float v : m.m)
        EXPECT_TRUE(std::isfinite(v));

    // A setArmature to an armature that does not hold the bone is refused.
    ccs::Armature* other = armature("OTHER");
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(run("b = ARM:getChildByName('body') b:setArmature(OTHER) b:setArmature(ARM)"), "");
    EXPECT_EQ(eval("b:getArmature() == ARM"), "true");
}

// An armature that goes: a script-made animation holds it to the frame's
// end; then its animation and bones are gone for Lua, and calls on them
// raise the receiver's text.
TEST_F(LuaArmRtTest, AnimationsOfAGoneArmature)
{
    ASSERT_EQ(run("ccs.ArmatureDataManager:getInstance():addArmatureFileInfo(HERO)"), "");
    ccs::Armature* other = armature("OTHER");
    ASSERT_NE(other, nullptr);
    // Clears the pool's reference, so that the armature is held by `kept` alone and the release
    // further down really is the test's last hold on it.
    endFrame();
    // Collects one object of each kind that depends on the armature: an animation made by the
    // script, a bone and the bone's tween. They are taken now because the armature cannot be asked
    // once it is gone.
    ASSERT_EQ(run("A3 = ccs.ArmatureAnimation:create(OTHER) A3:setAnimationData(OTHER_ANIM:getAnimationData()) "
                  "A3:play('walk') OB = OTHER:getChildByName('body') OT = OB:getTween()"),
              "");
    // The test lets go of the armature: the animation still holds it.
    kept.erase(std::find(kept.begin(), kept.end(), other));
    other->release();
    // After that release the script-made animation is what keeps the armature alive, so the bones
    // are still there and the calls below work on live objects.
    EXPECT_EQ(eval("tolua.isnull(OTHER) or tolua.isnull(OB)"), "false");
    ASSERT_EQ(run("for i = 1, 10 do A3:update(1 / 60) end A3:gotoAndPause(4) OTHER_ANIM:play('wave')"), "");

    // One clearing sets off the chain: the animation goes with the pool and drops the armature,
    // which takes its own animation, its bones and their tweens along. The Lua variables stay and
    // must all read as null.
    endFrame();
    EXPECT_EQ(eval("tolua.isnull(A3) and tolua.isnull(OTHER) and tolua.isnull(OTHER_ANIM) and tolua.isnull(OB) and "
                   "tolua.isnull(OT)"),
              "true");
    using corvid::test::invalidArgs;
    // The four calls name the binding of each class in turn, to show that the receiver is checked
    // before anything of the object is touched. The text says the object is dead, which differs
    // from the one for a receiver of the wrong class.
    expectError("OTHER_ANIM:play('walk')", "invalid 'self' in function 'lua_cc_studio_ArmatureAnimation_play' (the object is dead: its last reference was released)");
    expectError("A3:update(1 / 60)", "invalid 'self' in function 'lua_cc_studio_ArmatureAnimation_update' (the object is dead: its last reference was released)");
    expectError("OB:getTween()", "invalid 'self' in function 'lua_cc_studio_Bone_getTween' (the object is dead: its last reference was released)");
    expectError("OT:gotoAndPlay(1)", "invalid 'self' in function 'lua_cc_studio_Tween_gotoAndPlay' (the object is dead: its last reference was released)");
    // As arguments, gone objects are refused where nil is not taken, and
    // read as nil where it is.
    expectError("ccs.Bone:create('x'):addChildBone(OB)", corvid::test::deadArgument(1, "lua_cc_studio_Bone_addChildBone"));
    // These two functions take nil and then return nil, as NewObjectsAndNilCreates shows. A gone
    // object takes the same path, so no error is raised.
    EXPECT_EQ(eval("ccs.ArmatureAnimation:create(OTHER)"), "nil");
    EXPECT_EQ(eval("ccs.Tween:create(OB)"), "nil");
}

} // namespace
