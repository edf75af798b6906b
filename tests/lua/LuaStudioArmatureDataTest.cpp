// The armature data records of the module `ccs` from Lua: every class with
// its base and functions, the texts of its rows, records built by a script
// and read back, the records of a real armature file, and hostile calls on
// every function.

#include "lua/LuaTestSupport.h"

#include "lua/LuaConversions.h"
#include "lua/bindings/studio/LuaStudioTypes.h"
#include "studio/FilesTestSupport.h"

#include "base/AutoreleasePool.h"
#include "studio/ArmatureDataManager.h"
#include "studio/ArmatureDatas.h"
#include "studio/DataReaderHelper.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// A row of the manifest that EveryClassWithItsBaseAndItsFunctionsInOrder compares with the
// declared classes. `functions` is one string with a single blank between names; the test joins
// the declared rows the same way and compares whole strings, so a swapped pair or an extra blank
// fails just as a missing name does.
struct LuaArmDataClass {
    const char* type;
    const char* base;
    const char* functions; // in their documented order
};

// The classes in the module's registration order (each base before the
// classes naming it).
const LuaArmDataClass kLuaArmDataManifest[] = {
    {"ccs.ContourData", "cc.Ref", "new init addVertex create"},
    {"ccs.DisplayData", "cc.Ref", "new copy changeDisplayToTexture create"},
    {"ccs.ArmatureDisplayData", "ccs.DisplayData", "new create"},
    {"ccs.MovementData", "cc.Ref", "new getMovementBoneData addMovementBoneData create"},
    {"ccs.BaseData", "cc.Ref", "new getColor setColor create"},
    {"ccs.FrameData", "ccs.BaseData", "new copy create"},
    {"ccs.BoneData", "ccs.BaseData", "new getDisplayData init addDisplayData create"},
    {"ccs.ParticleDisplayData", "ccs.DisplayData", "new create"},
    {"ccs.ArmatureData", "cc.Ref", "new addBoneData init getBoneData create"},
    {"ccs.MovementBoneData", "cc.Ref", "new init getFrameData addFrameData create"},
    {"ccs.SpriteDisplayData", "ccs.DisplayData", "new copy create"},
    {"ccs.TextureData", "cc.Ref", "new getContourData init addContourData create"},
    {"ccs.AnimationData", "cc.Ref", "new getMovement getMovementCount addMovement create"},
};

// Fixture for scripts that create records and look at them after the frame has ended. A record
// stays alive past luaArmEndFrame() when `keep` retained it or when a live record took it into a
// list; one left alone goes with the pool. The tests use both kinds on purpose, the second to get
// dead objects.
class LuaArmDataTest : public corvid::test::LuaTest {
protected:
    // The base set-up goes first because the module registration writes into the Lua state `L`
    // that the base class provides.
    void SetUp() override
    {
        LuaTest::SetUp();
        cc::lua_module_register(L); // the optional modules, as at launch
    }
    void TearDown() override
    {
        // Each call of `keep` retained its object once, so one release per entry balances it. It
        // has to run while the Lua state is still there, since the list lives in a Lua global. The
        // `if armKeep` lets tests through that never ran the helper chunk.
        run("if armKeep then for _, o in ipairs(armKeep) do o:release() end end armKeep = nil");
        // RecordsOfALoadedArmatureFile fills the shared manager; destroying it here keeps its
        // records from reaching the next test.
        ccs::ArmatureDataManager::destroyInstance();
        LuaTest::TearDown();
    }

    // Sets the Lua global `name` to the record, pushed as the engine's
    // reference type would be by any binding.
    void luaArmSetRecord(const char* name, cc::Ref* record)
    {
        // The type name passed is the base `cc.Ref`, not the record's class. The first test then
        // expects `tolua.type` to say for example `ccs.BoneData`, so the push has to find the real
        // class of the object by itself.
        cc::object_to_luaval(L, "cc.Ref", record);
        lua_setglobal(L, name);
    }

    // Ends the frame: records that nothing retained are destroyed.
    static void luaArmEndFrame() { cc::PoolManager::getInstance()->getCurrentPool()->clear(); }
};

// Builds the text a binding raises for arguments it cannot convert. The class is given without its
// module prefix: ("BoneData", "init") gives "invalid arguments in function
// 'lua_cc_studio_BoneData_init'". For an inherited function the class must be the one that
// declares it, so `bone:setColor('red')` is expected under BaseData.
std::string luaArmBinding(const char* cls, const char* fn)
{
    return std::string("invalid arguments in function 'lua_cc_studio_") + cls + "_" + fn + "'";
}

// Lua helpers: keep a record past the frame, and a record's colour as text.
const char* const kLuaArmHelpers = R"(
    armKeep = armKeep or {}
    function keep(o) o:retain(); armKeep[#armKeep + 1] = o; return o end
    function colour(o) local c = o:getColor() return c.a .. " " .. c.r .. " " .. c.g .. " " .. c.b end
)";

} // namespace

// Checks the classes from two sides: first the declarations returned by armatureDataClasses()
// against the manifest, then live objects, whether made in C++ or by `new` and `create` in Lua.
// The last part calls functions through subclasses to show that inheritance works in the running
// state.
TEST_F(LuaArmDataTest, EveryClassWithItsBaseAndItsFunctionsInOrder)
{
    std::map<std::string, const cc::lua::ClassDecl*> byType;
    // The declarations stay in a named local because `byType` stores the addresses of its
    // elements; they must outlive the loop that reads them.
    const std::vector<cc::lua::ClassDecl> decls = cc::studio_lua::armatureDataClasses();
    for (const cc::lua::ClassDecl& d : decls)
        byType[d.luaType] = &d;
    ASSERT_EQ(byType.size(), std::size(kLuaArmDataManifest)) << "a class declared twice or missing";
    for (size_t i = 0; i < std::size(kLuaArmDataManifest); ++i) {
        const LuaArmDataClass& want = kLuaArmDataManifest[i];
        auto it = byType.find(want.type);
        ASSERT_NE(it, byType.end()) << want.type;
        EXPECT_STREQ(it->second->base, want.base) << want.type;
        std::string rows;
        // Joins the row names with a blank before each name but the first. For ccs.ContourData the
        // rows new, init, addVertex and create become "new init addVertex create", which is the
        // form the manifest uses.
        for (size_t r = 0; r < it->second->rowCount; ++r)
            rows += (rows.empty() ? "" : " ") + std::string(it->second->rows[r].name);
        EXPECT_EQ(rows, want.functions) << want.type;
        EXPECT_TRUE(classIs(want.type, want.base, want.functions));
    }

    // Every record pushed by any binding arrives as its own class, and the
    // bare class names cast to it.
    cc::Ref* natives[] = {ccs::ContourData::create(),
                          ccs::DisplayData::create(),
                          ccs::ArmatureDisplayData::create(),
                          ccs::MovementData::create(),
                          ccs::BaseData::create(),
                          ccs::FrameData::create(),
                          ccs::BoneData::create(),
                          ccs::ParticleDisplayData::create(),
                          ccs::ArmatureData::create(),
                          ccs::MovementBoneData::create(),
                          ccs::SpriteDisplayData::create(),
                          ccs::TextureData::create(),
                          ccs::AnimationData::create()};
    // Record i is checked against manifest row i, so `natives` has to keep the manifest's order. A
    // class added to one list must be added at the same place in the other.
    for (size_t i = 0; i < std::size(natives); ++i) {
        // The full name has the four-character prefix "ccs.", and `substr(4)` below cuts it off:
        // "ccs.BoneData" becomes "BoneData". That bare name serves both as the cast target and as
        // the key in the `ccs` table.
        const std::string type = kLuaArmDataManifest[i].type;
        luaArmSetRecord("record", natives[i]);
        EXPECT_EQ(eval("tolua.type(record)"), type);
        EXPECT_EQ(eval("tolua.type(tolua.cast(record, '" + type.substr(4) + "'))"), type);
        EXPECT_EQ(eval("tolua.type(ccs." + type.substr(4) + ":new()) .. ' ' .. tolua.type(ccs." + type.substr(4)
                       + ":create())"),
                  type + " " + type);
    }

    // Subclasses reach their bases' functions; the static text function
    // needs no object.
    ASSERT_EQ(run(std::string(kLuaArmHelpers) + R"(
        local bone = ccs.BoneData:create()
        bone:setColor({r = 1, g = 2, b = 3, a = 4})
        local frame = ccs.FrameData:new()
        frame:setColor({r = 5, g = 6, b = 7, a = 8})
        particle = keep(ccs.ParticleDisplayData:create())
        particle:copy(ccs.SpriteDisplayData:new())
        inherited = colour(bone) .. " | " .. colour(frame) .. " | " ..
            ccs.SpriteDisplayData:changeDisplayToTexture("hero/arm.png") .. " " ..
            ccs.DisplayData:changeDisplayToTexture("a.b.png") .. " " .. ccs.DisplayData:changeDisplayToTexture("plain") ..
            " <" .. ccs.DisplayData:changeDisplayToTexture(nil) .. "> " .. ccs.DisplayData:changeDisplayToTexture(12.5)
    )"),
              "");
    // `colour` prints alpha first, so {r = 1, g = 2, b = 3, a = 4} reads "4 1 2 3". The text
    // function cuts from the last dot on: "a.b.png" gives "a.b", "plain" stays whole, and the
    // number 12.5 is taken as the text "12.5" and gives "12". Nil gives nothing between the angle
    // brackets.
    EXPECT_EQ(eval("inherited"), "4 1 2 3 | 8 5 6 7 | hero/arm a.b plain <> 12");
    auto* particle = globalObject<ccs::ParticleDisplayData>("particle");
    ASSERT_NE(particle, nullptr);
    // The particle display took the type of the sprite display it copied. This shows that `copy`,
    // which ParticleDisplayData does not list itself, reached the function of its base and worked
    // on the right object.
    EXPECT_EQ(particle->displayType, ccs::DISPLAY_SPRITE);
}

TEST_F(LuaArmDataTest, ErrorTexts)
{
    // Eleven records are kept as receivers and arguments. `dead` and `deadDisplay` are left out of
    // `keep` on purpose, so that the end of the frame destroys them while the Lua variables still
    // refer to them.
    ASSERT_EQ(run(std::string(kLuaArmHelpers) + R"(
        bone = keep(ccs.BoneData:create()); arm = keep(ccs.ArmatureData:create()); base = keep(ccs.BaseData:create())
        disp = keep(ccs.DisplayData:create()); sprite = keep(ccs.SpriteDisplayData:create())
        frame = keep(ccs.FrameData:create()); mbd = keep(ccs.MovementBoneData:create())
        mov = keep(ccs.MovementData:create()); anim = keep(ccs.AnimationData:create())
        contour = keep(ccs.ContourData:create()); tex = keep(ccs.TextureData:create())
        dead = ccs.BoneData:create(); deadDisplay = ccs.SpriteDisplayData:create()
    )"),
              "");
    luaArmEndFrame();
    // Stops the test if the two records survived the frame. Otherwise the receiver cases below
    // would run against live objects and fail with misleading texts.
    ASSERT_EQ(eval("tolua.isnull(dead) and tolua.isnull(deadDisplay)"), "true");

    using corvid::test::countText;
    using corvid::test::kMethodCount;
    using corvid::test::kStaticCount;
    // A chunk of Lua and the whole error text it must raise. In the count texts the first number
    // is what was given, not counting the receiver. That is why
    // `ccs.DisplayData.changeDisplayToTexture('a.png')`, called with a dot, counts 0: the string
    // has taken the place of the class.
    struct Case {
        const char* code;
        std::string text;
    } cases[] = {
        // Counts: constructors and members end in a blank and a line feed,
        // the static functions in a line feed and a blank.
        {"ccs.BoneData:new(1)", countText(kMethodCount, "ccs.BoneData:new", 1, 0)},
        {"ccs.AnimationData.new()", "ccs.AnimationData:new must be called with a colon, not a dot"},
        {"bone:getColor(1)", countText(kMethodCount, "ccs.BaseData:getColor", 1, 0)},
        {"bone:setColor()", countText(kMethodCount, "ccs.BaseData:setColor", 0, 1)},
        {"bone:getDisplayData()", countText(kMethodCount, "ccs.BoneData:getDisplayData", 0, 1)},
        {"arm:init(true)", countText(kMethodCount, "ccs.ArmatureData:init", 1, 0)},
        {"contour:addVertex({}, {})", countText(kMethodCount, "ccs.ContourData:addVertex", 2, 1)},
        {"anim:getMovementCount(1)", countText(kMethodCount, "ccs.AnimationData:getMovementCount", 1, 0)},
        {"ccs.TextureData:create(1)", countText(kStaticCount, "ccs.TextureData:create", 1, 0)},
        {"ccs.DisplayData.create()", "ccs.DisplayData:create must be called with a colon, not a dot"},
        {"ccs.DisplayData:changeDisplayToTexture()",
         countText(kStaticCount, "ccs.DisplayData:changeDisplayToTexture", 0, 1)},
        {"ccs.DisplayData.changeDisplayToTexture('a.png')",
         countText(kStaticCount, "ccs.DisplayData:changeDisplayToTexture", 0, 1)},
        // Conversions: every function that names its binding.
        {"bone:setColor('red')", luaArmBinding("BaseData", "setColor")},
        {"disp:copy(bone)", luaArmBinding("DisplayData", "copy")},
        {"sprite:copy(5)", luaArmBinding("SpriteDisplayData", "copy")},
        {"frame:copy(disp)", luaArmBinding("FrameData", "copy")},
        {"ccs.DisplayData:changeDisplayToTexture({})", luaArmBinding("DisplayData", "changeDisplayToTexture")},
        {"bone:getDisplayData('first')", luaArmBinding("BoneData", "getDisplayData")},
        {"bone:addDisplayData(frame)", luaArmBinding("BoneData", "addDisplayData")},
        {"arm:addBoneData(base)", luaArmBinding("ArmatureData", "addBoneData")},
        {"arm:getBoneData({})", luaArmBinding("ArmatureData", "getBoneData")},
        {"mbd:getFrameData({})", luaArmBinding("MovementBoneData", "getFrameData")},
        {"mbd:addFrameData(base)", luaArmBinding("MovementBoneData", "addFrameData")},
        {"mov:getMovementBoneData(print)", luaArmBinding("MovementData", "getMovementBoneData")},
        {"mov:addMovementBoneData(mov)", luaArmBinding("MovementData", "addMovementBoneData")},
        {"anim:getMovement(true)", luaArmBinding("AnimationData", "getMovement")},
        {"anim:addMovement(anim)", luaArmBinding("AnimationData", "addMovement")},
        {"contour:addVertex(1)", luaArmBinding("ContourData", "addVertex")},
        {"tex:getContourData(nil)", luaArmBinding("TextureData", "getContourData")},
        {"tex:addContourData(tex)", luaArmBinding("TextureData", "addContourData")},
        // Receivers: nil, another class (a sibling under the same base
        // included), a class table and a destroyed record.
        {"ccs.BoneData.init(nil)", luaArmBinding("BoneData", "init")},
        {"ccs.BoneData.getDisplayData(frame, 0)", luaArmBinding("BoneData", "getDisplayData")},
        {"ccs.SpriteDisplayData.copy(disp, nil)", luaArmBinding("SpriteDisplayData", "copy")},
        {"ccs.ContourData.addVertex(ccs.ContourData, {x = 1, y = 2})", luaArmBinding("ContourData", "addVertex")},
        {"dead:getColor()", "invalid 'self' in function 'lua_cc_studio_BaseData_getColor' (the object is dead: its last reference was released)"},
        {"deadDisplay:copy(sprite)", "invalid 'self' in function 'lua_cc_studio_SpriteDisplayData_copy' (the object is dead: its last reference was released)"},
        {"ccs.AnimationData.getMovementCount(cc.Node:create())", luaArmBinding("AnimationData", "getMovementCount")},
    };
    // The cases share the receivers made above. Since a failing comparison does not stop the loop,
    // the code is printed with it to tell the cases apart.
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.code), c.text) << c.code;
}

// The adders take live records only: nil, a destroyed record and a record
// of another class are refused and the lists stay as they were (a null
// entry would crash the armature's later walks). Index getters outside
// their lists and names not present give nil; the copies take nil and copy
// nothing.
TEST_F(LuaArmDataTest, AddersRefuseNilAndGettersGiveNilOutsideTheirLists)
{
    // Makes six owners of lists, plus a frame and a display for the nil copies, and keeps them.
    // The six records whose names begin with `dead` match the six adders one to one, so each adder
    // meets a destroyed object of exactly the class it accepts.
    ASSERT_EQ(run(std::string(kLuaArmHelpers) + R"(
        bone = keep(ccs.BoneData:create()); arm = keep(ccs.ArmatureData:create())
        mbd = keep(ccs.MovementBoneData:create()); mov = keep(ccs.MovementData:create())
        anim = keep(ccs.AnimationData:create()); tex = keep(ccs.TextureData:create())
        frame = keep(ccs.FrameData:create()); disp = keep(ccs.DisplayData:create())
        deadDisplay = ccs.SpriteDisplayData:create(); deadBone = ccs.BoneData:create(); deadFrame = ccs.FrameData:create()
        deadMbd = ccs.MovementBoneData:create(); deadMov = ccs.MovementData:create(); deadContour = ccs.ContourData:create()
    )"),
              "");
    luaArmEndFrame();
    // Each adder is tried with nil and with a destroyed record, and the two are told apart by
    // their texts: nil counts as an invalid argument, while a destroyed record is reported as
    // dead, with its position 1 in the argument list.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"bone:addDisplayData(nil)", luaArmBinding("BoneData", "addDisplayData")},
        {"bone:addDisplayData(deadDisplay)", corvid::test::deadArgument(1, "lua_cc_studio_BoneData_addDisplayData")},
        {"arm:addBoneData(nil)", luaArmBinding("ArmatureData", "addBoneData")},
        {"arm:addBoneData(deadBone)", corvid::test::deadArgument(1, "lua_cc_studio_ArmatureData_addBoneData")},
        {"mbd:addFrameData(nil)", luaArmBinding("MovementBoneData", "addFrameData")},
        {"mbd:addFrameData(deadFrame)", corvid::test::deadArgument(1, "lua_cc_studio_MovementBoneData_addFrameData")},
        {"mov:addMovementBoneData(nil)", luaArmBinding("MovementData", "addMovementBoneData")},
        {"mov:addMovementBoneData(deadMbd)", corvid::test::deadArgument(1, "lua_cc_studio_MovementData_addMovementBoneData")},
        {"anim:addMovement(nil)", luaArmBinding("AnimationData", "addMovement")},
        {"anim:addMovement(deadMov)", corvid::test::deadArgument(1, "lua_cc_studio_AnimationData_addMovement")},
        {"tex:addContourData(nil)", luaArmBinding("TextureData", "addContourData")},
        {"tex:addContourData(deadContour)", corvid::test::deadArgument(1, "lua_cc_studio_TextureData_addContourData")},
    };
    for (const auto& c : refused)
        EXPECT_EQ(errorOf(c.first), c.second) << c.first;
    auto* bone = globalObject<ccs::BoneData>("bone");
    auto* arm = globalObject<ccs::ArmatureData>("arm");
    auto* mbd = globalObject<ccs::MovementBoneData>("mbd");
    auto* mov = globalObject<ccs::MovementData>("mov");
    auto* anim = globalObject<ccs::AnimationData>("anim");
    auto* tex = globalObject<ccs::TextureData>("tex");
    ASSERT_TRUE(bone && arm && mbd && mov && anim && tex);
    // An error alone is not enough: an adder could raise after it had already appended. The lists
    // are therefore read from the C++ records, where a null entry would show in the size.
    EXPECT_TRUE(bone->displays.empty());
    EXPECT_TRUE(arm->bones.empty());
    EXPECT_TRUE(mbd->frames.empty());
    EXPECT_TRUE(mov->boneMovements.empty());
    // A movement is recorded in two places, the movements themselves and the list of their names,
    // so a refused one must leave no trace in either.
    EXPECT_TRUE(anim->movements.empty() && anim->movementNames.empty());
    EXPECT_TRUE(tex->contours.empty());

    // Each of the three lists gets one entry, which makes 0 the only valid index. The values tried
    // lie just outside it, beyond the range of a 32-bit int (2^31 is one more than its largest
    // value), or need converting first: the string "7", and 1.9, which is outside whether it is
    // cut to 1 or rounded to 2.
    ASSERT_EQ(run(R"(
        bone:addDisplayData(ccs.SpriteDisplayData:create())
        mbd:addFrameData(ccs.FrameData:create())
        tex:addContourData(ccs.ContourData:create())
        local out = {}
        for _, i in ipairs({-1, 1, 2^31, -2^31, 1e300, -1e300, "7", 1.9}) do
            out[#out + 1] = tostring(bone:getDisplayData(i)) .. tostring(mbd:getFrameData(i)) .. tostring(tex:getContourData(i))
        end
        outside = table.concat(out, " ")
        inside = tolua.type(bone:getDisplayData(0)) .. " " .. tolua.type(mbd:getFrameData(0)) .. " " ..
                 tolua.type(tex:getContourData(0))
        missing = tostring(arm:getBoneData("arm")) .. " " .. tostring(arm:getBoneData(nil)) .. " " ..
                  tostring(mov:getMovementBoneData("arm")) .. " " .. tostring(anim:getMovement("walk")) .. " " ..
                  anim:getMovementCount()
        frame:setColor({r = 9, g = 8, b = 7, a = 6})
        frame:copy(nil)
        disp:copy(nil)
        ccs.SpriteDisplayData:create():copy(nil)
        afterNilCopy = colour(frame)
    )"),
              "");
    // Eight indices with three getters each: eight groups of three nils, and no error from an
    // index that does not fit an int.
    EXPECT_EQ(eval("outside"),
              "nilnilnil nilnilnil nilnilnil nilnilnil "
              "nilnilnil nilnilnil nilnilnil nilnilnil");
    EXPECT_EQ(eval("inside"), "ccs.SpriteDisplayData ccs.FrameData ccs.ContourData");
    EXPECT_EQ(eval("missing"), "nil nil nil nil 0");
    // The colour set just before `frame:copy(nil)` is still there, alpha first, so copying nil
    // does not reset the record either.
    EXPECT_EQ(eval("afterNilCopy"), "6 9 8 7");
}

// An armature and its animation built by a script, read back from Lua and
// checked in the engine's records.
TEST_F(LuaArmDataTest, RecordsBuiltFromLuaReadBack)
{
    // Just the roots `arm`, `anim` and `tex` are kept. What hangs below them is held by its
    // owner's list: the displays by the bone, the bone by the armature, the frames by the movement
    // bone data, and so on up. `lonely` has no owner.
    ASSERT_EQ(run(std::string(kLuaArmHelpers) + R"(
        arm = keep(ccs.ArmatureData:create())
        local bone = ccs.BoneData:create()
        bone:setColor({r = 10, g = 20, b = 30, a = 40})
        local sprite = ccs.SpriteDisplayData:new()
        bone:addDisplayData(sprite)
        bone:addDisplayData(ccs.ArmatureDisplayData:create())
        bone:addDisplayData(ccs.ParticleDisplayData:new())
        bone:addDisplayData(ccs.DisplayData:create())
        arm:addBoneData(bone)
        -- A bone added to nothing goes with the frame.
        lonely = ccs.BoneData:create()

        anim = keep(ccs.AnimationData:new())
        local mov = ccs.MovementData:create()
        local mbd = ccs.MovementBoneData:new()
        for i = 1, 3 do
            local f = ccs.FrameData:create()
            f:setColor({r = i, g = 2 * i, b = 3 * i, a = 255})
            mbd:addFrameData(f)
        end
        mov:addMovementBoneData(mbd)
        anim:addMovement(mov)

        tex = keep(ccs.TextureData:create())
        local contour = ccs.ContourData:create()
        contour:addVertex({x = 1, y = 2})
        contour:addVertex({x = -3.5})
        tex:addContourData(contour)
        tex:addContourData(ccs.ContourData:new())
    )"),
              "");
    // From here on the script's locals and the pool's references are gone. Whatever the next chunk
    // can still read was retained by the adders.
    luaArmEndFrame();
    // The loop over the displays runs from 0 to 4 although there are four, so its last step shows
    // the nil past the end. The frames are walked the other way, until the getter returns nil,
    // which is how a script can go through a list whose length it cannot ask for.
    ASSERT_EQ(run(R"(
        local b = arm:getBoneData("")
        local types = {}
        for i = 0, 4 do types[#types + 1] = tostring(b and b:getDisplayData(i) and tolua.type(b:getDisplayData(i))) end
        bones = tolua.type(b) .. " " .. colour(b) .. " | " .. table.concat(types, " ") .. " | " .. tostring(tolua.isnull(lonely))
        local m = anim:getMovement("")
        local mb = m:getMovementBoneData("")
        local frames = {}
        local i = 0
        while mb:getFrameData(i) do frames[#frames + 1] = colour(mb:getFrameData(i)); i = i + 1 end
        movements = anim:getMovementCount() .. " " .. tolua.type(m) .. " " .. tolua.type(mb) .. " | " ..
                    table.concat(frames, ", ")
        -- A sprite display's copy is reachable on what getDisplayData gives.
        b:getDisplayData(0):copy(b:getDisplayData(1))
        local f = ccs.FrameData:create()
        f:copy(mb:getFrameData(2))
        local g = ccs.FrameData:create()
        g:copy(b)
        copies = colour(f) .. " | " .. colour(g)
        contours = tolua.type(tex:getContourData(0)) .. " " .. tolua.type(tex:getContourData(1)) .. " " ..
                   tostring(tex:getContourData(2))
    )"),
              "");
    EXPECT_EQ(eval("bones"),
              "ccs.BoneData 40 10 20 30 | ccs.SpriteDisplayData "
              "ccs.ArmatureDisplayData ccs.ParticleDisplayData "
              "ccs.DisplayData nil | true");
    // Frame i was given r = i, g = 2i, b = 3i and a = 255. With alpha first the three frames read
    // "255 1 2 3", "255 2 4 6" and "255 3 6 9", in the order they were added.
    EXPECT_EQ(eval("movements"),
              "1 ccs.MovementData ccs.MovementBoneData | 255 "
              "1 2 3, 255 2 4 6, 255 3 6 9");
    // The first colour comes from frame index 2, the third frame. The second comes from a bone
    // handed to a frame's `copy`: the two classes share just BaseData, and its colour is what
    // crosses over.
    EXPECT_EQ(eval("copies"), "255 3 6 9 | 40 10 20 30");
    EXPECT_EQ(eval("contours"), "ccs.ContourData ccs.ContourData nil");

    // The engine's records hold what the script built.
    auto* arm = globalObject<ccs::ArmatureData>("arm");
    ASSERT_NE(arm, nullptr);
    ccs::BoneData* bone = arm->getBoneData("");
    ASSERT_NE(bone, nullptr);
    ASSERT_EQ(bone->displays.size(), 4);
    // Display 0 was created as a sprite display. The script then copied display 1 into it through
    // the object that getDisplayData returned, so the new type seen here proves that Lua works on
    // the record in the list.
    EXPECT_EQ(bone->displays.at(0)->displayType,
              ccs::DISPLAY_ARMATURE); // copied from the armature display
    EXPECT_EQ(bone->displays.at(2)->displayType, ccs::DISPLAY_PARTICLE);
    auto* tex = globalObject<ccs::TextureData>("tex");
    ASSERT_NE(tex, nullptr);
    ASSERT_EQ(tex->contours.size(), 2);
    // The second vertex was given as {x = -3.5} without a y, and the missing field is read as 0.
    const std::vector<cc::Vec2>& v = tex->contours.at(0)->vertices;
    ASSERT_EQ(v.size(), 2u);
    EXPECT_TRUE(v[0].equals(cc::Vec2(1, 2)) && v[1].equals(cc::Vec2(-3.5f, 0))) << v[1].x << " " << v[1].y;
}

// The records the engine read from the team's armature file, walked from
// Lua, against the records make_armature.py computed for that file.
TEST_F(LuaArmDataTest, RecordsOfALoadedArmatureFile)
{
    // Starts from an empty manager, so that the records compared below come from this one file.
    ccs::ArmatureDataManager::destroyInstance();
    ccs::DataReaderHelper::getInstance()->addDataFromFile(corvid::test::armatureFixture("hero.ExportJson"));
    ccs::ArmatureDataManager* manager = ccs::ArmatureDataManager::getInstance();
    ASSERT_NE(manager->getArmatureData("hero"), nullptr);
    luaArmSetRecord("hero", manager->getArmatureData("hero"));
    luaArmSetRecord("heroAnimation", manager->getAnimationData("hero"));

    const rapidjson::Value& want = corvid::test::expectedArmatureRecords()["json12"];
    // Indexed by the numeric display type of the expected records: 0 is a sprite, 1 an armature
    // and 2 a particle display. The order of the names must follow those numbers.
    const char* kinds[] = {"ccs.SpriteDisplayData", "ccs.ArmatureDisplayData", "ccs.ParticleDisplayData"};
    // Prints the four numbers in the order they are stored. The result is compared with the Lua
    // `colour`, so the expected records have to hold alpha first, then red, green and blue.
    auto colourOf = [](const rapidjson::Value& record) {
        const rapidjson::Value& c = record["color"];
        return std::to_string(c[0].GetInt()) + " " + std::to_string(c[1].GetInt()) + " " + std::to_string(c[2].GetInt())
            + " " + std::to_string(c[3].GetInt());
    };

    // Bones: colour and display kinds.
    std::string expected;
    std::string boneNames;
    // Builds two strings in step: the names the script is to look up, and the lines it should
    // produce. Because the script walks the same names in the same order, the comparison does not
    // depend on how the bones are stored.
    for (const auto& bone : want["armatures"]["hero"]["bones"].GetObject()) {
        boneNames += std::string(bone.name.GetString()) + " ";
        expected += std::string(bone.name.GetString()) + ": " + colourOf(bone.value) + ";";
        for (const auto& d : bone.value["displays"].GetArray())
            expected += std::string(" ") + kinds[d["type"].GetInt()];
        expected += "\n";
    }
    expected += "absent: nil\n";
    // The names travel as one string that the script splits at blanks, with "absent" as the last
    // one to try a bone that does not exist.
    setGlobal("boneNames", boneNames + "absent");
    ASSERT_EQ(run(std::string(kLuaArmHelpers) + R"(
        local out = {}
        for name in boneNames:gmatch("%S+") do
            local b = hero:getBoneData(name)
            if not b then
                out[#out + 1] = name .. ": nil\n"
            else
                local line = name .. ": " .. colour(b) .. ";"
                local i = 0
                while b:getDisplayData(i) do line = line .. " " .. tolua.type(b:getDisplayData(i)); i = i + 1 end
                out[#out + 1] = line .. "\n"
            end
        end
        bonesRead = table.concat(out)
    )"),
              "");
    EXPECT_EQ(eval("bonesRead"), expected);

    // Movements: per bone the keyframes' colours.
    expected = std::to_string(want["animations"]["hero"]["movements"].MemberCount()) + "\n";
    // A list of "movement/bone" paths separated by blanks. The script splits each at its first
    // slash, so a movement's name must hold neither a slash nor a blank.
    std::string walk;
    for (const auto& name : want["animations"]["hero"]["movementNames"].GetArray()) {
        const rapidjson::Value& movement = want["animations"]["hero"]["movements"][name.GetString()];
        for (const auto& bone : movement["bones"].GetObject()) {
            walk += std::string(name.GetString()) + "/" + bone.name.GetString() + " ";
            expected += std::string(name.GetString()) + "/" + bone.name.GetString() + ":";
            for (const auto& f : bone.value["frames"].GetArray())
                expected += " " + colourOf(f) + ",";
            expected += "\n";
        }
    }
    expected += "wave/absent: nil\nabsent: nil\n";
    // The extra path names an existing movement with a bone it lacks, so the nil comes from
    // getMovementBoneData and not from getMovement, which the script tries on its own at the end.
    setGlobal("walk", walk + "wave/absent");
    // The raw string needs its own delimiter here: the pattern passed to `path:match` ends in a
    // bracket followed by a quote, which would close a plain raw string in the middle of the
    // script. `colour` is still defined from the helpers run with the previous chunk.
    ASSERT_EQ(run(R"lua(
        local out = {heroAnimation:getMovementCount() .. "\n"}
        for path in walk:gmatch("%S+") do
            local movement, bone = path:match("([^/]+)/(.+)")
            local mb = heroAnimation:getMovement(movement):getMovementBoneData(bone)
            if not mb then
                out[#out + 1] = path .. ": nil\n"
            else
                local line = path .. ":"
                local i = 0
                while mb:getFrameData(i) do line = line .. " " .. colour(mb:getFrameData(i)) .. ","; i = i + 1 end
                out[#out + 1] = line .. "\n"
            end
        end
        out[#out + 1] = "absent: " .. tostring(heroAnimation:getMovement("absent")) .. "\n"
        movementsRead = table.concat(out)
    )lua"),
              "");
    EXPECT_EQ(eval("movementsRead"), expected);

    // Sub-textures: the number of contours.
    for (const auto& t : want["textures"].GetObject()) {
        ccs::TextureData* texture = manager->getTextureData(t.name.GetString());
        ASSERT_NE(texture, nullptr) << t.name.GetString();
        luaArmSetRecord("texture", texture);
        // Lua is given no function for the number of contours, so the script counts up until the
        // getter returns nil. A getter that never gave nil past the end would hang here.
        ASSERT_EQ(run("local n = 0 while texture:getContourData(n) do n = n + 1 "
                      "end contourCount = n"),
                  "");
        EXPECT_EQ(eval("contourCount"), std::to_string(t.value["contours"].Size())) << t.name.GetString();
    }
}

// Every function of every class, called with hostile receivers and
// arguments, raises a Lua error or returns; no list of a live record gains
// a null entry.
TEST_F(LuaArmDataTest, HostileCallsOnEveryFunction)
{
    // `live` and `dead` follow the order of `classNames`, so the same index means the same class
    // in both; BoneData is number 7, which the check at the end relies on. The dead ones come from
    // `new`, which like `create` leaves them to the pool.
    ASSERT_EQ(run(std::string(kLuaArmHelpers) + R"(
        live, dead = {}, {}
        classNames = {"ContourData", "DisplayData", "ArmatureDisplayData", "MovementData", "BaseData", "FrameData",
                      "BoneData", "ParticleDisplayData", "ArmatureData", "MovementBoneData", "SpriteDisplayData",
                      "TextureData", "AnimationData"}
        for _, name in ipairs(classNames) do
            live[#live + 1] = keep(ccs[name]:create())
            dead[#dead + 1] = ccs[name]:new()
        end
    )"),
              "");
    luaArmEndFrame();
    ASSERT_EQ(eval("tolua.isnull(dead[1]) and tolua.isnull(dead[13])"), "true");
    // The lists carry their length in `n` because they contain nil, where `#` is not reliable. 16
    // plain values, 13 dead and 13 live records make 42 values, and five more receivers make 47.
    // The second argument is picked by (i * 7) % n + 1, so value 1 is paired with value 8.
    std::string error = run(R"(
        local values = {n = 16, nil, true, "text", 0/0, 1e300, -1e300, 2^31, -1, -2^53, {}, {x = 0/0, y = 1e300},
                        {r = 300, g = -1, b = 0/0, a = 1e300}, print, ccs.BoneData, cc.Node:create(), "2"}
        for _, o in ipairs(dead) do values.n = values.n + 1; values[values.n] = o end
        for _, o in ipairs(live) do values.n = values.n + 1; values[values.n] = o end
        local receivers = {n = 5, nil, 5, "x", {}, cc.Node:create()}
        for i = 1, values.n do receivers.n = receivers.n + 1; receivers[receivers.n] = values[i] end
        local calls = 0
        for _, name in ipairs(classNames) do
            local mt = debug.getregistry()["ccs." .. name]
            for fname, f in pairs(mt) do
                if type(f) == "function" and not fname:find("^__") then
                    for r = 1, receivers.n do
                        local self = receivers[r]
                        pcall(f, self)
                        for i = 1, values.n + 1 do
                            pcall(f, self, values[i])
                            pcall(f, self, values[i], values[(i * 7) % values.n + 1])
                            calls = calls + 2
                        end
                    end
                end
            end
        end
        __calls = calls
    )");
    EXPECT_EQ(error, "");
    // Guards against a sweep that found no functions and passed for that reason. One function
    // accounts for 47 receivers times 43 values times 2 calls, or 4042, so at least three
    // functions must have been reached.
    EXPECT_GT(std::stoi(eval("__calls")), 10000);
    // The live records' lists hold live records only.
    auto* bone = static_cast<ccs::BoneData*>(nullptr);
    lua_getglobal(L, "live");
    // Entry 7 is the live BoneData. Its pointer stays good after the stack is cleared because
    // `keep` retained the record.
    lua_rawgeti(L, -1, 7);
    bone = static_cast<ccs::BoneData*>(tolua_get_object(L, -1, nullptr));
    lua_settop(L, 0);
    ASSERT_NE(bone, nullptr);
    // The sweep passed live displays to addDisplayData as well, so the list must have grown.
    // Without this check the loop over its entries could pass by having nothing to look at.
    EXPECT_FALSE(bone->displays.empty());
    for (ccs::DisplayData* d : bone->displays)
        EXPECT_NE(d, nullptr);
    // Ends the frame once more and then asks whether the kept records are still there. A call that
    // had released one of them too often would show up here.
    luaArmEndFrame();
    EXPECT_EQ(run("for _, o in ipairs(live) do assert(not tolua.isnull(o)) end"), "");
}
