// The 3-D classes from Lua: the module as registered (bases, functions,
// type names, its place among the optional modules), the error texts, and
// sprites, meshes, skeletons, attach nodes, billboards and skeletal
// animations driven from Lua against the same models driven from C++.

#include "lua/LuaTestSupport.h"

#include "2d/actions/ActionManager.h"
#include "3d/Animate3D.h"
#include "3d/Animation3D.h"
#include "3d/AttachNode.h"
#include "3d/BillBoard.h"
#include "3d/Mesh.h"
#include "3d/Skeleton3D.h"
#include "3d/Sprite3D.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "lua/LuaBinderRecords.h"
#include "lua/LuaConversions.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using corvid::test::countText;
using corvid::test::fixture;
using corvid::test::invalidArgs;
using corvid::test::kMethodCount;
using corvid::test::kOverloadCount;
using corvid::test::kStaticCount;

// Gives each test a Lua state with the optional modules inside a live GL context. Objects a script
// retains go into the Lua table tdKeep, which TearDown empties; one left out of it would leak.
class TdBindingsTest : public corvid::test::LuaTest {
protected:
    void SetUp() override
    {
        // The context comes before the Lua state because loading models and textures makes GL
        // calls. If it is not usable, the assertion returns before anything else is set up.
        gl = std::make_unique<corvid::test::GLTestContext>();
        ASSERT_TRUE(gl->ok());
        LuaTest::SetUp();
        cc::lua_module_register(L); // the optional modules, as at launch
        // Fixture paths reach the scripts as globals, so the Lua snippets need no quoting or
        // joining of paths.
        setGlobal("STRIP", fixture("3d/strip_v05.c3b"));
        setGlobal("CUBE", fixture("3d/cube_v05.c3b"));
        setGlobal("PAIR", fixture("3d/pair_v05.c3b"));
        setGlobal("OBJ", fixture("3d/obj/cube.obj"));
        setGlobal("PNG", fixture("images/png_rgb.png"));
        setGlobal("PNG2", fixture("images/png_grey.png"));
    }
    void TearDown() override
    {
        // Retained objects are released while the Lua state still exists to make the calls. The GL
        // context goes last, since destroying sprites and textures may free GL objects.
        run("if tdKeep then for _, o in ipairs(tdKeep) do o:release() end end tdKeep = nil");
        LuaTest::TearDown();
        gl.reset();
    }

    std::unique_ptr<corvid::test::GLTestContext> gl;
};

TEST_F(TdBindingsTest, ClassesAsRegistered)
{
    // Functions are listed by name in one string. The entries with new and .collector are the
    // value classes, which Lua creates and its garbage collector frees; the others derive from
    // engine classes and are reference counted.
    struct Shape {
        const char* type;
        const char* base;
        const char* functions;
    } classes[] = {
        {"cc.Animate3D", "cc.ActionInterval",
         "setSpeed setWeight getSpeed getWeight create getTransitionTime createWithFrames"},
        {"cc.Sprite3D", "cc.Node",
         "setCullFaceEnabled setTexture getLightMask removeAllAttachNode getMesh setCullFace setLightMask "
         "getBlendFunc getMeshCount removeAttachNode getSkeleton getMeshByIndex getMeshByName getAttachNode create "
         "setBlendFunc getAABB"},
        {"cc.AttachNode", "cc.Node", "create"},
        {"cc.BillBoard", "cc.Sprite", "getMode setMode create createWithTexture"},
        {"cc.Animation3D", "cc.Ref", "getDuration create"},
        {"cc.Skeleton3D", "cc.Ref",
         "getBoneByName getRootBone updateBoneMatrix getBoneByIndex getRootCount getBoneIndex getBoneCount"},
        {"cc.Mesh", "cc.Ref", "setTexture getTexture getName setBlendFunc getBlendFunc isVisible setVisible"},
        {"cc.AABB", "tolua_commonclass",
         ".collector new reset set transform getCenter isEmpty getCorners updateMinMax containPoint"},
        {"cc.OBB", "tolua_commonclass", ".collector new reset set transform containPoint intersects getCorners"},
        {"cc.Ray", "tolua_commonclass", ".collector new set transform intersects"},
    };
    for (const Shape& c : classes)
        EXPECT_TRUE(classIs(c.type, c.base, c.functions));
    // Bones have no class: nothing registers the type their results name.
    EXPECT_FALSE(classShape("cc.Bone3D").registered);

    // The mangled form is what typeid gives under the Itanium C++ ABI: N and E enclose
    // length-prefixed parts, so N2cc9Animate3DE reads as the 2 letters "cc" and the 9 letters
    // "Animate3D".
    struct Names {
        const char* mangled;
        const char* bare;
        const char* type;
    } names[] = {
        {"N2cc9Animate3DE", "Animate3D", "cc.Animate3D"},     {"N2cc8Sprite3DE", "Sprite3D", "cc.Sprite3D"},
        {"N2cc10AttachNodeE", "AttachNode", "cc.AttachNode"}, {"N2cc9BillBoardE", "BillBoard", "cc.BillBoard"},
        {"N2cc11Animation3DE", "Animation3D", "cc.Animation3D"}, {"N2cc10Skeleton3DE", "Skeleton3D", "cc.Skeleton3D"},
        {"N2cc4MeshE", "Mesh", "cc.Mesh"},                    {"N2cc4AABBE", "AABB", "cc.AABB"},
        {"N2cc3OBBE", "OBB", "cc.OBB"},                       {"N2cc3RayE", "Ray", "cc.Ray"},
    };
    for (const Names& n : names) {
        // Looking up an absent key with [] yields an empty string, so a missing entry fails the
        // comparison. The bone check below uses count instead, which asks without inserting the
        // key.
        EXPECT_EQ(cc::g_luaType[n.mangled], n.type);
        EXPECT_EQ(cc::g_typeCast[n.bare], n.type);
    }
    EXPECT_EQ(cc::g_luaType.count("N2cc6Bone3DE"), 0u);
}

// The module arrives with the optional modules, not with the core.
class TdModulePlaceTest : public corvid::test::LuaTest {
};

TEST_F(TdModulePlaceTest, RegisteredWithTheOptionalModules)
{
    // This fixture does not register the optional modules in its SetUp, which is what makes the
    // state before registration visible.
    EXPECT_EQ(eval("cc.Sprite3D"), "nil");
    EXPECT_EQ(eval("cc.AABB"), "nil");
    cc::lua_module_register(L);
    EXPECT_EQ(eval("type(cc.Sprite3D) .. type(cc.Mesh) .. type(cc.AABB) .. type(cc.Ray)"), "tabletabletabletable");
    // Its predecessor in the order, the skeleton module, is there too.
    EXPECT_EQ(eval("type(sp.SkeletonAnimation)"), "table");
}

TEST_F(TdBindingsTest, ErrorTexts)
{
    // The prefix gives a case its own sprite, mesh, skeleton and clip as locals, so cases share no
    // objects through globals and can run in any order.
    const std::string s = "local s = cc.Sprite3D:create(STRIP) local m = s:getMesh() local sk = s:getSkeleton() "
                          "local a = cc.Animation3D:create(STRIP, 'take1') ";
    // Two kinds of text are expected. Count messages carry the Lua name, the number given and a
    // number wanted; invalid-argument messages name the C function. Overloaded functions give the
    // count message for a wrong type too, as create({}) shows with 1 given and 1 wanted. The
    // wanted number is not the full choice: BillBoard:create says 2 yet accepts none to three.
    // Called with a dot, Sprite3D.create(STRIP) takes the path as the receiver and so counts 0.
    struct Case {
        std::string code;
        std::string text;
    } cases[] = {
        {"cc.Sprite3D:create()", countText(kOverloadCount, "cc.Sprite3D:create", 0, 1)},
        {"cc.Sprite3D:create(STRIP, PNG, 1)", countText(kOverloadCount, "cc.Sprite3D:create", 3, 1)},
        {"cc.Sprite3D:create({})", countText(kOverloadCount, "cc.Sprite3D:create", 1, 1)},
        {"cc.Sprite3D.create(STRIP)", countText(kOverloadCount, "cc.Sprite3D:create", 0, 1)},
        {s + "s:setCullFace('front')", invalidArgs("lua_cc_3d_Sprite3D_setCullFace")},
        {s + "s:setCullFace(1, 2)", countText(kMethodCount, "cc.Sprite3D:setCullFace", 2, 1)},
        {s + "s:setTexture({})", countText(kMethodCount, "cc.Sprite3D:setTexture", 1, 1)},
        {s + "s:setTexture()", countText(kMethodCount, "cc.Sprite3D:setTexture", 0, 1)},
        {s + "s:getMeshByIndex()", countText(kMethodCount, "cc.Sprite3D:getMeshByIndex", 0, 1)},
        {s + "s:getMeshByIndex({})", invalidArgs("lua_cc_3d_Sprite3D_getMeshByIndex")},
        {s + "s:setLightMask(true)", invalidArgs("lua_cc_3d_Sprite3D_setLightMask")},
        {s + "s:setBlendFunc(1)", countText(kMethodCount, "cc.Sprite3D:setBlendFunc", 1, 2)},
        {s + "s:getAABB(1)", countText(kMethodCount, "cc.Sprite3D:getAABB", 1, 0)},
        {s + "cc.Sprite3D.getMeshCount(cc.Node:create())", invalidArgs("lua_cc_3d_Sprite3D_getMeshCount")},
        {s + "m:setBlendFunc({src = 1, dst = 771})", invalidArgs("lua_cc_3d_Mesh_setBlendFunc")},
        {s + "m:setBlendFunc(1, 771)", countText(kMethodCount, "cc.Mesh:setBlendFunc", 2, 1)},
        {s + "m:setTexture(true)", countText(kMethodCount, "cc.Mesh:setTexture", 1, 1)},
        {s + "m:setVisible(1)", invalidArgs("lua_cc_3d_Mesh_setVisible")},
        {s + "sk:getBoneIndex('tip')", invalidArgs("lua_cc_3d_Skeleton3D_getBoneIndex")},
        {s + "sk:getBoneByName()", countText(kMethodCount, "cc.Skeleton3D:getBoneByName", 0, 1)},
        {"cc.Animation3D:create()", countText(kStaticCount, "cc.Animation3D:create", 0, 1)},
        {"cc.Animation3D:create({})", invalidArgs("lua_cc_3d_Animation3D_create")},
        {s + "cc.Animate3D:create()", countText(kOverloadCount, "cc.Animate3D:create", 0, 1)},
        {s + "cc.Animate3D:create(a, 1)", countText(kOverloadCount, "cc.Animate3D:create", 2, 1)},
        {s + "cc.Animate3D:create('take1')", countText(kOverloadCount, "cc.Animate3D:create", 1, 1)},
        {s + "cc.Animate3D:create(a, 'x', 1)", countText(kOverloadCount, "cc.Animate3D:create", 3, 1)},
        {"cc.Animate3D:getTransitionTime(1)", countText(kStaticCount, "cc.Animate3D:getTransitionTime", 1, 0)},
        {s + "cc.Animate3D:createWithFrames(a, 0)", countText(kStaticCount, "cc.Animate3D:createWithFrames", 2, 3)},
        {s + "cc.Animate3D:createWithFrames(a, 'x', 3)", invalidArgs("lua_cc_3d_Animate3D_createWithFrames")},
        {s + "a:getDuration(1)", countText(kMethodCount, "cc.Animation3D:getDuration", 1, 0)},
        {"cc.AttachNode:create()", countText(kStaticCount, "cc.AttachNode:create", 0, 1)},
        {"cc.AttachNode:create('tip')", invalidArgs("lua_cc_3d_AttachNode_create")},
        {"cc.BillBoard:create(PNG, {}, 0, 1)", countText(kOverloadCount, "cc.BillBoard:create", 4, 2)},
        {"cc.BillBoard:create(PNG, true)", countText(kOverloadCount, "cc.BillBoard:create", 2, 2)},
        {"cc.BillBoard:create({})", countText(kOverloadCount, "cc.BillBoard:create", 1, 2)},
        {"cc.BillBoard:createWithTexture()", countText(kStaticCount, "cc.BillBoard:createWithTexture", 0, 1)},
        {"cc.BillBoard:createWithTexture(PNG)", invalidArgs("lua_cc_3d_BillBoard_createWithTexture")},
        {"cc.BillBoard:create():setMode('x')", invalidArgs("lua_cc_3d_BillBoard_setMode")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.code), c.text) << c.code;
}

TEST_F(TdBindingsTest, SpritesAndTheirMeshes)
{
    EXPECT_EQ(eval("cc.Sprite3D:create('missing.c3b')"), "nil");
    // The number is taken as the file name "1", which does not exist, so the answer is nil and not
    // an error.
    EXPECT_EQ(eval("cc.Sprite3D:create(1)"), "nil");
    // New objects belong to the autorelease pool, so the script retains the sprite to keep the raw
    // C++ pointer fetched next valid, and lists it for TearDown.
    ASSERT_EQ(run("s = cc.Sprite3D:create(PAIR) tdKeep = {s} s:retain()"), "");
    auto* sprite = globalObject<cc::Sprite3D>("s");
    ASSERT_NE(sprite, nullptr);
    ASSERT_EQ(sprite->getMeshCount(), 2);
    EXPECT_EQ(eval("tolua.type(s) .. ' ' .. s:getMeshCount()"), "cc.Sprite3D 2");

    // Meshes by place and by name; outside the list, nil.
    EXPECT_EQ(eval("s:getMesh() == s:getMeshByIndex(0) and tolua.type(s:getMesh())"), "cc.Mesh");
    // The name is read from the model in C++ and handed to Lua, so the test does not depend on
    // what the fixture calls its second mesh.
    setGlobal("SECOND", sprite->getMeshByIndex(1)->getName());
    EXPECT_EQ(eval("s:getMeshByIndex(1):getName()"), sprite->getMeshByIndex(1)->getName());
    EXPECT_EQ(eval("s:getMeshByName(SECOND) == s:getMeshByIndex(1)"), "true");
    // 2 is the first index past the end, and the values around 1e12 do not fit in 32 bits; they
    // must give nil instead of wrapping round to a valid mesh.
    for (const char* index : {"2", "-1", "1e12", "-1e12"})
        EXPECT_EQ(eval(std::string("s:getMeshByIndex(") + index + ")"), "nil") << index;
    EXPECT_EQ(eval("s:getMeshByName('none')"), "nil");

    // Blending: new sprites blend {770, 771}; the sprite's setter reaches every
    // mesh; a setter argument that is no number changes nothing and raises nothing.
    EXPECT_EQ(eval("s:getBlendFunc().src .. ',' .. s:getBlendFunc().dst"), "770,771");
    ASSERT_EQ(run("s:setBlendFunc(1, 771)"), "");
    EXPECT_EQ(eval("s:getBlendFunc().src .. ',' .. s:getMeshByIndex(1):getBlendFunc().src"), "1,1");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(sprite->getMeshByIndex(i)->getBlendFunc().src, 1u);
        EXPECT_EQ(sprite->getMeshByIndex(i)->getBlendFunc().dst, 771u);
    }
    // select('#') counts results, so "0" shows that the setter returned nothing at all, which
    // tostring or a comparison with nil could not tell from a returned nil.
    EXPECT_EQ(eval("select('#', s:setBlendFunc('one', 0))"), "0");
    EXPECT_EQ(sprite->getBlendFunc().src, 1u);

    // Textures: a path goes through the texture cache, an object is used as it is.
    cc::TextureCache* cache = cc::Director::getInstance()->getTextureCache();
    ASSERT_EQ(run("s:setTexture(PNG)"), "");
    // The cache returns the texture it already holds for a path, so equal pointers prove that the
    // Lua setter loaded through the cache and made no second copy.
    cc::Texture2D* first = cache->addImage(fixture("images/png_rgb.png"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(sprite->getMeshByIndex(0)->getTexture(), first);
    EXPECT_EQ(sprite->getMeshByIndex(1)->getTexture(), first);
    // Setting one mesh must leave the other alone; the sprite's own setter is then called with the
    // same object to show that it reaches the first mesh as well.
    ASSERT_EQ(run("t = cc.Director:getInstance():getTextureCache():addImage(PNG2) s:getMeshByIndex(1):setTexture(t)"), "");
    EXPECT_EQ(eval("s:getMeshByIndex(1):getTexture() == t and s:getMesh():getTexture() ~= t"), "true");
    ASSERT_EQ(run("s:setTexture(t)"), "");
    EXPECT_EQ(eval("s:getMesh():getTexture() == t"), "true");
    ASSERT_EQ(run("s:getMesh():setTexture(PNG)"), "");
    EXPECT_EQ(sprite->getMeshByIndex(0)->getTexture(), first);
    // A texture path given at creation reaches every mesh.
    ASSERT_EQ(run("u = cc.Sprite3D:create(PAIR, PNG2) tdKeep[2] = u u:retain()"), "");
    EXPECT_EQ(eval("u:getMeshByIndex(0):getTexture() == t and u:getMeshByIndex(1):getTexture() == t"), "true");

    // Visibility, light mask (-1 sets every bit), culling.
    ASSERT_EQ(run("s:getMeshByIndex(1):setVisible(false)"), "");
    EXPECT_FALSE(sprite->getMeshByIndex(1)->isVisible());
    EXPECT_EQ(eval("s:getMeshByIndex(1):isVisible()"), "false");
    // Nil is accepted as false, while a number raises, as the error texts show. The mesh is hidden
    // already, so the check is that nil does not switch it on.
    ASSERT_EQ(run("s:getMeshByIndex(1):setVisible(nil)"), "");
    EXPECT_EQ(eval("s:getMeshByIndex(1):isVisible()"), "false");
    EXPECT_EQ(eval("s:getLightMask()"), "4294967295");
    struct Mask {
        const char* given;
        unsigned int stored;
    } masks[] = {{"5", 5u}, {"-1", 0xFFFFFFFFu}, {"-2", 0xFFFFFFFEu}, {"1e20", 0xFFFFFFFFu}, {"'12'", 12u}, {"0/0", 0u}};
    // Negative numbers wrap modulo 2^32, so -2 is stored as 0xFFFFFFFE. 1e20 has to come out as
    // all ones; plain wrapping could not give that, because 1e20 is a multiple of 2^20 and its low
    // 20 bits would be clear. A numeric string is converted, and NaN becomes 0.
    for (const Mask& m : masks) {
        ASSERT_EQ(run(std::string("s:setLightMask(") + m.given + ")"), "") << m.given;
        EXPECT_EQ(sprite->getLightMask(), m.stored) << m.given;
    }
    ASSERT_EQ(run("s:setCullFace(1028) s:setCullFaceEnabled(false) s:setCullFaceEnabled(true)"), "");

    // A model without meshes: getMesh gives nil.
    corvid::test::TempDir dir;
    // A valid file with empty lists must still load. The script joins the mesh count and two
    // lookups, so "0nilnil" means a sprite was made and both getters answered nil.
    corvid::test::writeFile(dir.file("empty.c3t"), R"({"version":"0.5","meshes":[],"materials":[],"nodes":[]})");
    setGlobal("EMPTY", dir.file("empty.c3t"));
    EXPECT_EQ(eval("(function() local e = cc.Sprite3D:create(EMPTY) "
                   "return e and (e:getMeshCount() .. tostring(e:getMesh()) .. tostring(e:getMeshByIndex(0))) end)()"),
              "0nilnil");
    // A model without bones: an empty skeleton, and no attach nodes.
    EXPECT_EQ(eval("cc.Sprite3D:create(OBJ):getSkeleton():getBoneCount()"), "0");
    EXPECT_EQ(eval("cc.Sprite3D:create(OBJ):getAttachNode('tip')"), "nil");
}

TEST_F(TdBindingsTest, BoneGettersTellFoundFromMissingAndAttachNodesFollowThem)
{
    // The skeleton is not retained separately: it belongs to the sprite and stays valid as long as
    // the sprite does.
    ASSERT_EQ(run("s = cc.Sprite3D:create(STRIP) tdKeep = {s} s:retain() sk = s:getSkeleton()"), "");
    auto* sprite = globalObject<cc::Sprite3D>("s");
    ASSERT_NE(sprite, nullptr);
    cc::Skeleton3D* skeleton = sprite->getSkeleton();
    ASSERT_NE(skeleton, nullptr);
    cc::Bone3D* tip = skeleton->getBoneByName("tip");
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(eval("tolua.type(sk)"), "cc.Skeleton3D");
    EXPECT_EQ(eval("sk:getBoneCount()"), std::to_string(skeleton->getBoneCount()));
    EXPECT_EQ(eval("sk:getRootCount()"), std::to_string(skeleton->getRootCount()));
    // Bone results have no Lua type: an existing bone answers with the name
    // or index passed in, so a script can tell it from a missing one (nil).
    const struct {
        const char* call;
        const char* result;
    } bones[] = {
        {"getBoneByName('tip')", "tip"}, {"getBoneByName('none')", "nil"}, {"getBoneByIndex(0)", "0"},
        {"getRootBone(0)", "0"},         {"getRootBone(-5)", "nil"},       {"getBoneByIndex(1e10)", "nil"},
    };
    // The call is made twice, once to count results and once to print them. "1nil" therefore means
    // an explicit nil was returned, and "1tip" that a single value came back.
    for (const auto& b : bones)
        EXPECT_EQ(eval(std::string("select('#', sk:") + b.call + ") .. tostring(sk:" + b.call + ")"), std::string("1") + b.result)
            << b.call;
    EXPECT_EQ(eval("type(sk:getBoneByName('tip'))"), "string");
    // The bone count itself is the first index out of range, so this catches a bounds check that
    // is off by one.
    EXPECT_EQ(eval("sk:getBoneByIndex(" + std::to_string(skeleton->getBoneCount()) + ")"), "nil");
    EXPECT_EQ(eval("sk:getBoneIndex(nil)"), "-1");
    ASSERT_EQ(run("sk:updateBoneMatrix()"), "");

    // Attach nodes: made once per bone, following it; gone with their bone name.
    ASSERT_EQ(run("a = s:getAttachNode('tip')"), "");
    // Asking twice for the same bone must give the same node, not a second child on top of the
    // first.
    EXPECT_EQ(eval("tolua.type(a) .. tostring(a == s:getAttachNode('tip'))"), "cc.AttachNodetrue");
    auto* attach = globalObject<cc::AttachNode>("a");
    ASSERT_NE(attach, nullptr);
    EXPECT_EQ(attach->getBone(), tip);
    EXPECT_EQ(attach->getParent(), sprite);
    EXPECT_EQ(eval("s:getAttachNode('none')"), "nil");
    // The count is taken while the attach node is a child. Removing 'tip' lowers it by one, and
    // the unknown name must not remove anything else. The node is then made again and removed with
    // the rest, which has to end at the same number.
    const ssize_t children = sprite->getChildrenCount();
    ASSERT_EQ(run("s:removeAttachNode('tip') s:removeAttachNode('none')"), "");
    EXPECT_EQ(sprite->getChildrenCount(), children - 1);
    ASSERT_EQ(run("s:getAttachNode('tip') s:removeAllAttachNode()"), "");
    EXPECT_EQ(sprite->getChildrenCount(), children - 1);

    // Made from nil: an attach node without a bone.
    ASSERT_EQ(run("free = cc.AttachNode:create(nil)"), "");
    auto* unbound = globalObject<cc::AttachNode>("free");
    ASSERT_NE(unbound, nullptr);
    EXPECT_EQ(unbound->getBone(), nullptr);
    EXPECT_EQ(eval("tolua.type(free)"), "cc.AttachNode");
}

// Clips played from Lua and the same clips played from C++ on a twin
// sprite: every bone of the two skeletons is posed alike at every step.
class TdAnimateTest : public TdBindingsTest {
protected:
    void SetUp() override
    {
        TdBindingsTest::SetUp();
        // A failed assertion in the base SetUp returns from that function only. Without this check
        // the code below would go on and use a missing context or Lua state.
        if (HasFatalFailure())
            return;
        ASSERT_EQ(run("s = cc.Sprite3D:create(STRIP) tdKeep = {s} s:retain() "
                      "take1 = cc.Animation3D:create(STRIP, 'take1')"),
                  "");
        sprite = globalObject<cc::Sprite3D>("s");
        ASSERT_NE(sprite, nullptr);
        twin = cc::Sprite3D::create(fixture("3d/strip_v05.c3b"));
        ASSERT_NE(twin, nullptr);
        // The twin has no owner on the Lua side, so C++ holds the reference and TearDown gives it
        // back.
        twin->retain();
        take1 = cc::Animation3D::create(fixture("3d/strip_v05.c3b"), "take1");
        ASSERT_NE(take1, nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs after a SetUp that stopped early, when there may be no twin. The
        // release comes before the base TearDown because the sprite's GL objects need the context
        // that is destroyed there.
        if (twin)
            twin->release();
        TdBindingsTest::TearDown();
    }

    // Runs the Lua action (global `act`) and the C++ one side by side and
    // compares the poses after each step.
    void playSideBySide(cc::Animate3D* native, int steps, float dt)
    {
        ASSERT_NE(native, nullptr);
        // Neither sprite is in a running scene, so their actions start out paused; without resume
        // the updates below would not advance them.
        ASSERT_EQ(run("s:runAction(act) s:resume()"), "");
        twin->runAction(native);
        twin->resume();
        cc::ActionManager* actions = cc::Director::getInstance()->getActionManager();
        // Kept as a copy. The getter returns a reference to the bone's own matrix, which would
        // change along with the pose and hide any movement.
        const cc::Mat4 rest = sprite->getSkeleton()->getBoneByName("tip")->getWorldMat();
        bool moved = false;
        for (int i = 0; i < steps; ++i) {
            SCOPED_TRACE(i);
            // The manager is stepped directly with a fixed dt. One update advances the actions of
            // both sprites by the same time, and no frame clock is involved.
            actions->update(dt);
            // The action sets the bones' poses; their world matrices are worked out here, so they
            // must be refreshed on both sides before they are compared.
            sprite->getSkeleton()->updateBoneMatrix();
            twin->getSkeleton()->updateBoneMatrix();
            cc::Skeleton3D* a = sprite->getSkeleton();
            cc::Skeleton3D* b = twin->getSkeleton();
            ASSERT_EQ(a->getBoneCount(), b->getBoneCount());
            for (ssize_t k = 0; k < a->getBoneCount(); ++k) {
                const cc::Mat4& ma = a->getBoneByIndex(unsigned(k))->getWorldMat();
                const cc::Mat4& mb = b->getBoneByIndex(unsigned(k))->getWorldMat();
                // Elements must match exactly, without tolerance: both sides run the same
                // arithmetic on the same input, so a difference means that Lua passed on other
                // arguments.
                for (int e = 0; e < 16; ++e)
                    ASSERT_EQ(ma.m[e], mb.m[e]) << "bone " << k << " element " << e;
            }
            // Two sprites that both stand still would agree as well. One step away from the rest
            // pose is enough, and the flag stays set if the clip later returns to rest.
            moved = moved || !(sprite->getSkeleton()->getBoneByName("tip")->getWorldMat() == rest);
        }
        EXPECT_TRUE(moved) << "the clip did not pose the tip";
        // Tests call this helper several times on the same pair, so leftover actions must not mix
        // with the next clip.
        sprite->stopAllActions();
        twin->stopAllActions();
    }

    // Borrowed pointer: the reference belongs to the script's retain and is dropped through
    // tdKeep, so nothing in this class releases it.
    cc::Sprite3D* sprite = nullptr;
    cc::Sprite3D* twin = nullptr;
    cc::Animation3D* take1 = nullptr;
};

TEST_F(TdAnimateTest, ClipsFromLuaPoseAsFromCpp)
{
    EXPECT_EQ(eval("math.abs(take1:getDuration() - 2) < 1e-6"), "true");
    // Loading the same file and clip name again gives the same object, so a clip's identity can be
    // relied on while it is in use.
    EXPECT_EQ(eval("take1 == cc.Animation3D:create(STRIP, 'take1')"), "true");
    EXPECT_EQ(eval("tolua.type(cc.Animation3D:create(STRIP))"), "cc.Animation3D");
    EXPECT_EQ(eval("cc.Animation3D:create(STRIP, 'none')"), "nil");
    // The value is a float in C++ and a double in Lua, where 0.1f differs from 0.1 by about
    // 1.5e-9, so an exact comparison would fail.
    EXPECT_EQ(eval("math.abs(cc.Animate3D:getTransitionTime() - 0.1) < 1e-7"), "true");

    // From 1 s for (at most) 5 s: the second half of the clip, in 1 s.
    ASSERT_EQ(run("act = cc.Animate3D:create(take1, 1, 5)"), "");
    EXPECT_EQ(eval("math.abs(act:getDuration() - 1) < 1e-6"), "true");
    // The clip is 2 s long, so a start at 1 s leaves 1 s however much is asked for. Twelve steps
    // of 0.1 s run past that, and the end of the action is compared too.
    playSideBySide(cc::Animate3D::create(take1, 1, 5), 12, 1.0f / 10);

    // Frames 10 to 40 at the default 30 a second; then at 60 a second.
    ASSERT_EQ(run("act = cc.Animate3D:createWithFrames(take1, 10, 40)"), "");
    EXPECT_EQ(eval("math.abs(act:getDuration() - 1) < 1e-6"), "true");
    // Thirty frames at 30 a second last 1 s. Steps of 1/7 s do not line up with the frames, so
    // poses between key positions are compared as well.
    playSideBySide(cc::Animate3D::createWithFrames(take1, 10, 40), 8, 1.0f / 7);
    ASSERT_EQ(run("act = cc.Animate3D:createWithFrames(take1, 0, 30, 60)"), "");
    // Here the fourth argument sets the rate: 30 frames at 60 a second take 0.5 s.
    EXPECT_EQ(eval("math.abs(act:getDuration() - 0.5) < 1e-6"), "true");
    playSideBySide(cc::Animate3D::createWithFrames(take1, 0, 30, 60.0f), 6, 1.0f / 10);

    // The whole clip backwards at double rate, at half weight.
    ASSERT_EQ(run("act = cc.Animate3D:create(take1) act:setSpeed(-2) act:setWeight(0.5)"), "");
    // Both values are exact in binary, so they print without rounding and can be compared as text.
    EXPECT_EQ(eval("act:getSpeed() .. ' ' .. act:getWeight()"), "-2 0.5");
    cc::Animate3D* back = cc::Animate3D::create(take1);
    back->setSpeed(-2);
    back->setWeight(0.5f);
    playSideBySide(back, 12, 1.0f / 12);

    // Factories that refuse their arguments give nil.
    for (const char* bad : {"create(nil)", "create(take1, -1, 1)", "create(take1, 2, 1)", "create(take1, 0.5, 0)",
                            "createWithFrames(take1, 10, 10)", "createWithFrames(take1, 0, 10, 0)",
                            "createWithFrames(nil, 0, 10)"})
        EXPECT_EQ(eval(std::string("cc.Animate3D:") + bad), "nil") << bad;
}

TEST_F(TdBindingsTest, BillBoardForms)
{
    // Wraps a creation in a function that answers with type and mode, or nil when nothing was
    // made, so a refused creation can be told from a script error.
    auto modeOf = [&](const std::string& create) { return eval("(function() local b = " + create +
                                                                " return b and (tolua.type(b) .. ' ' .. b:getMode()) end)()"); };
    EXPECT_EQ(modeOf("cc.BillBoard:create()"), "cc.BillBoard 0");
    EXPECT_EQ(modeOf("cc.BillBoard:create(PNG)"), "cc.BillBoard 0");
    EXPECT_EQ(modeOf("cc.BillBoard:create(PNG, 1)"), "cc.BillBoard 1");
    EXPECT_EQ(modeOf("cc.BillBoard:create(PNG, {x = 1, y = 2, width = 3, height = 4})"), "cc.BillBoard 0");
    EXPECT_EQ(modeOf("cc.BillBoard:create(PNG, {x = 1, y = 2, width = 3, height = 4}, 1)"), "cc.BillBoard 1");
    // A lone number is a file name first: "1" does not load.
    EXPECT_EQ(modeOf("cc.BillBoard:create(1)"), "nil");
    EXPECT_EQ(modeOf("cc.BillBoard:create('missing.png', 1)"), "nil");
    ASSERT_EQ(run("t = cc.Director:getInstance():getTextureCache():addImage(PNG)"), "");
    EXPECT_EQ(modeOf("cc.BillBoard:createWithTexture(t)"), "cc.BillBoard 0");
    EXPECT_EQ(modeOf("cc.BillBoard:createWithTexture(t, 1)"), "cc.BillBoard 1");
    // Without a texture a billboard is still made, unlike a file that fails to load, which gives
    // nil.
    EXPECT_EQ(modeOf("cc.BillBoard:createWithTexture(nil)"), "cc.BillBoard 0");

    ASSERT_EQ(run("b = cc.BillBoard:create(PNG, {x = 1, y = 2, width = 3, height = 4}, 1)"), "");
    auto* board = globalObject<cc::BillBoard>("b");
    ASSERT_NE(board, nullptr);
    // The Lua table has to arrive as a rectangle with its fields in place; the four values differ,
    // so a mix-up of position and size would show.
    EXPECT_EQ(board->getTextureRect().origin.x, 1.0f);
    EXPECT_EQ(board->getTextureRect().size.height, 4.0f);
    // Scripts know the modes only as numbers, so this pins 1 to the plane-oriented mode, and the
    // setter check below pins 0 to the point-oriented one.
    EXPECT_EQ(board->getMode(), cc::BillBoard::Mode::VIEW_PLANE_ORIENTED);
    ASSERT_EQ(run("b:setMode(0)"), "");
    EXPECT_EQ(board->getMode(), cc::BillBoard::Mode::VIEW_POINT_ORIENTED);
}

// Every function of every 3-D class, on live and on dead receivers, with
// hostile argument lists: each call returns or raises a Lua error.
TEST_F(TdBindingsTest, HostileCallsReturnOrRaise)
{
    // Functions are found through the class tables in the Lua registry, leaving out metamethods
    // and entries that start with a dot. The first pass uses live objects, the second the class
    // tables, which is how static functions are called. pcall catches Lua errors but not a crash,
    // so getting through the loop is itself the check. The parts are fetched again for tdDead
    // because the sweep may have removed the attach node, and s:release() then gives back the
    // script's own retain.
    const char* sweep = R"(
local anim = cc.Animation3D:create(STRIP, 'take1')
local s = cc.Sprite3D:create(STRIP)
s:retain()
local live = {
  ['cc.Sprite3D'] = s, ['cc.Mesh'] = s:getMesh(), ['cc.Skeleton3D'] = s:getSkeleton(),
  ['cc.Animation3D'] = anim, ['cc.Animate3D'] = cc.Animate3D:create(anim),
  ['cc.AttachNode'] = s:getAttachNode('tip'), ['cc.BillBoard'] = cc.BillBoard:create(PNG),
  ['cc.AABB'] = cc.AABB:new(), ['cc.OBB'] = cc.OBB:new(), ['cc.Ray'] = cc.Ray:new(),
}
local lists = {
  {}, {nil}, {0/0}, {1/0}, {-1e300}, {{}}, {'x'}, {true}, {anim}, {nil, nil}, {0/0, 0/0, 0/0},
  {1e300, -1e300, 1e300, -1e300}, {'tip', 2^31, -2^31 - 1}, {anim, 0/0, 0/0}, {anim, -2^31, 2^31 - 1, 1e-300},
  {anim, 1e300, 1e300}, {PNG, {x = 0/0, width = 1e300, height = -1}, 0/0}, {{}, {}, {}, {}, {}},
}
local calls, raised = 0, 0
local function sweep(kind, receiver)
  for name, fn in pairs(debug.getregistry()[kind]) do
    if type(name) == 'string' and name:sub(1, 1) ~= '_' and name:sub(1, 1) ~= '.' and type(fn) == 'function' then
      for _, args in ipairs(lists) do
        local ok = pcall(fn, receiver, unpack(args, 1, table.maxn(args)))
        calls = calls + 1
        if not ok then raised = raised + 1 end
      end
    end
  end
end
for kind, object in pairs(live) do sweep(kind, object) end
for kind, _ in pairs(live) do sweep(kind, cc[kind:sub(4)]) end
tdDead = {['cc.Sprite3D'] = s, ['cc.Mesh'] = s:getMesh(), ['cc.Skeleton3D'] = s:getSkeleton(),
          ['cc.AttachNode'] = s:getAttachNode('tip')}
s:release()
return calls .. ' ' .. raised
)";
    ASSERT_EQ(run(std::string("tdSweep = (function() ") + sweep + " end)()"), "");
    // "0 0" would mean that the loops found no functions to call and the sweep had tested nothing.
    EXPECT_NE(eval("tdSweep"), "0 0");
    // The pool holds the last reference to the sprite once the script has released its own.
    // Clearing it destroys the sprite with its meshes, skeleton and attach node, while the Lua
    // values in tdDead remain and must now report null.
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    // Dead receivers: every method raises.
    ASSERT_EQ(run("tdDeadCalls = 0 for kind, object in pairs(tdDead) do "
                  "  assert(tolua.isnull(object), kind) "
                  "  for name, fn in pairs(debug.getregistry()[kind]) do "
                  "    if name:sub(1, 1) ~= '_' and name:sub(1, 1) ~= '.' and name ~= 'create' and type(fn) == 'function' then "
                  "      assert(not pcall(fn, object), kind .. ':' .. name) tdDeadCalls = tdDeadCalls + 1 "
                  "    end end end"),
              "");
    // The exact number proves that no class was skipped. AttachNode adds none, since create is its
    // one function and is left out because it needs no live object. Adding a method to these
    // classes changes this count.
    EXPECT_EQ(eval("tdDeadCalls"), "30"); // 16 sprite, 7 mesh and 7 skeleton methods
}

} // namespace
