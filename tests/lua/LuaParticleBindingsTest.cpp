// The particle classes from Lua: particle systems, the quad systems, the
// ready-made effects and the particle batch. Their manifest, the exact texts
// of wrong calls, what the rows pass and keep, a property list written by
// plistlib against the same values given as a Lua table, seeded runs
// stepped from Lua against the independent simulation, systems drawn from
// Lua, and hostile calls on every function.
#include "LuaTestSupport.h"
#include "lua/LuaBinder.h"
#include "lua/tolua.h"

#include "2d/drawnodes/DrawNodeTestSupport.h"
#include "support/TestSupport.h"

#include "2d/particles/ParticleBatchNode.h"
#include "2d/particles/ParticleExamples.h"
#include "2d/particles/ParticleSystem.h"
#include "2d/particles/ParticleSystemQuad.h"
#include "renderer/TextureAtlas.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using namespace cc;

namespace {

// `still(count, colour)`: a quad system drawing `white` whose particles,
// emitted ten a second, stay on the emitter as 8 x 8 squares of one colour
// for 100 seconds.
const char* kPtcbStill = R"(
        function still(count, colour)
            local ps = cc.ParticleSystemQuad:createWithTotalParticles(count)
            ps:setTexture(white)
            ps:setDuration(-1)
            ps:setLife(100); ps:setLifeVar(0)
            ps:setEmissionRate(10)
            ps:setSpeed(0); ps:setSpeedVar(0); ps:setAngleVar(0); ps:setPosVar({x = 0, y = 0})
            ps:setGravity({x = 0, y = 0})
            ps:setStartSize(8); ps:setStartSizeVar(0); ps:setEndSize(-1)
            ps:setStartColor(colour); ps:setEndColor(colour)
            ps:setStartColorVar({r = 0, g = 0, b = 0, a = 0}); ps:setEndColorVar({r = 0, g = 0, b = 0, a = 0})
            ps:setStartSpin(0); ps:setStartSpinVar(0); ps:setEndSpin(0); ps:setEndSpinVar(0)
            return ps
        end
)";

// A Lua engine over a 64 x 64 Mesa surface behind a minimal GL view, the
// director in its 2-D projection (one point per pixel), and the bundle in a
// temporary folder. Globals for scripts: `white` (a 16 x 16 texture),
// `particles` (the folder of the particle property lists), `tables` (the
// same lists as Lua tables, written by make_tables.py) and `still`.
class PtcbTest : public corvid::test::LuaRenderTest {
protected:
    void SetUp() override
    {
        corvid::test::LuaRenderTest::SetUp();
        if (HasFatalFailure())
            return;

        std::vector<uint8_t> bytes(16 * 16 * 4, 255);
        auto* t = new Texture2D();
        ASSERT_TRUE(t->initWithData(bytes.data(), ssize_t(bytes.size()), Texture2D::PixelFormat::RGBA8888, 16, 16, Size(16, 16)));
        kept.push_back(t);
        object_to_luaval(L, "cc.Texture2D", t);
        lua_setglobal(L, "white");
        lua_pushstring(L, (corvid::test::fixture("particles") + "/").c_str());
        lua_setglobal(L, "particles");
        const std::string tables = corvid::test::readFile(corvid::test::fixture("lua/particles/tables.lua"));
        ASSERT_FALSE(tables.empty());
        ASSERT_EQ(run("tables = (function() " + tables + " end)()"), "");
        ASSERT_EQ(run(kPtcbStill), "");
    }

    // Pixels of the last frame that are not black.
    int lit() const
    {
        int n = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                n += px(x, y) != corvid::test::rgba(0, 0, 0) ? 1 : 0;
        return n;
    }
};

// Every getter of a particle system, as one text (the Lua function
// `describe`), so that two systems compare whole.
const char* kPtcbDescribe = R"(
    local numbers = {"getAngle", "getAngleVar", "getDuration", "getEmissionRate", "getLife", "getLifeVar", "getSpeed",
        "getSpeedVar", "getStartSize", "getStartSizeVar", "getEndSize", "getEndSizeVar", "getStartSpin", "getStartSpinVar",
        "getEndSpin", "getEndSpinVar", "getRadialAccel", "getRadialAccelVar", "getTangentialAccel", "getTangentialAccelVar",
        "getStartRadius", "getStartRadiusVar", "getEndRadius", "getEndRadiusVar", "getRotatePerSecond",
        "getRotatePerSecondVar", "getTotalParticles", "getAtlasIndex", "getEmitterMode", "getPositionType",
        "getParticleCount", "isAutoRemoveOnFinish", "isBlendAdditive", "isOpacityModifyRGB", "getRotationIsDir",
        "isActive", "isFull"}
    local points = {"getGravity", "getPosVar", "getSourcePosition"}
    local colours = {"getStartColor", "getStartColorVar", "getEndColor", "getEndColorVar"}
    function describe(ps)
        local out = {}
        for _, n in ipairs(numbers) do out[#out + 1] = n .. "=" .. string.format("%.9g", tonumber(ps[n](ps)) or (ps[n](ps) and 1 or 0)) end
        for _, n in ipairs(points) do
            local p = ps[n](ps)
            out[#out + 1] = n .. "=" .. string.format("%.9g,%.9g", p.x, p.y)
        end
        local x, y = ps:getPosition()
        out[#out + 1] = string.format("getPosition=%.9g,%.9g", x, y)
        for _, n in ipairs(colours) do
            local c = ps[n](ps)
            out[#out + 1] = n .. "=" .. string.format("%.9g,%.9g,%.9g,%.9g", c.r, c.g, c.b, c.a)
        end
        local t = ps:getTexture()
        out[#out + 1] = "texture=" .. (t and (t:getPixelsWide() .. "x" .. t:getPixelsHigh()) or "none")
        return table.concat(out, " ")
    end
)";

// The expected file of sim.py: "step N COUNT" then COUNT lines of x y size
// r g b a.
struct PtcbSimStep {
    int count = 0;
    std::vector<std::array<float, 7>> particles;
};

std::vector<PtcbSimStep> ptcbReadExpected(const std::string& path)
{
    std::istringstream in(corvid::test::readFile(path));
    std::vector<PtcbSimStep> steps;
    std::string word;
    while (in >> word) {
        EXPECT_EQ(word, "step");
        int n = 0;
        PtcbSimStep s;
        in >> n >> s.count;
        for (int i = 0; i < s.count; ++i) {
            std::array<float, 7> v{};
            for (float& f : v)
                in >> f;
            s.particles.push_back(v);
        }
        steps.push_back(s);
    }
    return steps;
}

} // namespace

// Every particle class with its base and exactly the functions it
// registers (the blend setters included).
TEST_F(PtcbTest, ManifestOfTheParticleClasses)
{
    const char* systemFunctions =
        "create createWithTotalParticles addParticle stopSystem resetSystem updateWithNoTime postStep isFull isActive "
        "getParticleCount setRotation setScale setScaleX setScaleY "
        "getAngle setAngle getAngleVar setAngleVar getDuration setDuration getEmissionRate setEmissionRate getLife setLife "
        "getLifeVar setLifeVar getSpeed setSpeed getSpeedVar setSpeedVar getStartSize setStartSize getStartSizeVar "
        "setStartSizeVar getEndSize setEndSize getEndSizeVar setEndSizeVar getStartSpin setStartSpin getStartSpinVar "
        "setStartSpinVar getEndSpin setEndSpin getEndSpinVar setEndSpinVar getRadialAccel setRadialAccel getRadialAccelVar "
        "setRadialAccelVar getTangentialAccel setTangentialAccel getTangentialAccelVar setTangentialAccelVar getStartRadius "
        "setStartRadius getStartRadiusVar setStartRadiusVar getEndRadius setEndRadius getEndRadiusVar setEndRadiusVar "
        "getRotatePerSecond setRotatePerSecond getRotatePerSecondVar setRotatePerSecondVar "
        "getTotalParticles setTotalParticles getAtlasIndex setAtlasIndex getEmitterMode setEmitterMode getPositionType "
        "setPositionType isAutoRemoveOnFinish setAutoRemoveOnFinish isBlendAdditive setBlendAdditive isOpacityModifyRGB "
        "setOpacityModifyRGB getRotationIsDir setRotationIsDir getGravity setGravity getPosVar setPosVar getSourcePosition "
        "setSourcePosition getStartColor setStartColor getStartColorVar setStartColorVar getEndColor setEndColor "
        "getEndColorVar setEndColorVar getTexture setTexture getBatchNode setBatchNode setBlendFunc";
    EXPECT_EQ(corvid::test::sortedWords(systemFunctions).size(), 101u);
    const struct {
        const char* type;
        const char* base;
        const char* functions;
        const std::type_info& cpp;
    } manifest[] = {
        {"cc.ParticleSystem", "cc.Node", systemFunctions, typeid(ParticleSystem)},
        {"cc.ParticleSystemQuad", "cc.ParticleSystem",
         "create createWithTotalParticles setDisplayFrame setTextureWithRect listenRendererRecreated", typeid(ParticleSystemQuad)},
        {"cc.ParticleBatchNode", "cc.Node",
         "create createWithTexture setTexture getTexture setTextureAtlas getTextureAtlas insertChild removeChildAtIndex "
         "removeAllChildrenWithCleanup disableParticle setBlendFunc",
         typeid(ParticleBatchNode)},
        {"cc.ParticleFire", "cc.ParticleSystemQuad", "create createWithTotalParticles", typeid(ParticleFire)},
        {"cc.ParticleFireworks", "cc.ParticleSystemQuad", "create createWithTotalParticles", typeid(ParticleFireworks)},
        {"cc.ParticleSun", "cc.ParticleSystemQuad", "create createWithTotalParticles", typeid(ParticleSun)},
        {"cc.ParticleGalaxy", "cc.ParticleSystemQuad", "create createWithTotalParticles", typeid(ParticleGalaxy)},
        {"cc.ParticleFlower", "cc.ParticleSystemQuad", "create createWithTotalParticles", typeid(ParticleFlower)},
        {"cc.ParticleMeteor", "cc.ParticleSystemQuad", "create createWithTotalParticles", typeid(ParticleMeteor)},
        {"cc.ParticleSpiral", "cc.ParticleSystemQuad", "create createWithTotalParticles", typeid(ParticleSpiral)},
        {"cc.ParticleExplosion", "cc.ParticleSystemQuad", "create createWithTotalParticles", typeid(ParticleExplosion)},
        {"cc.ParticleSmoke", "cc.ParticleSystemQuad", "create createWithTotalParticles", typeid(ParticleSmoke)},
        {"cc.ParticleSnow", "cc.ParticleSystemQuad", "create createWithTotalParticles", typeid(ParticleSnow)},
        {"cc.ParticleRain", "cc.ParticleSystemQuad", "create createWithTotalParticles", typeid(ParticleRain)},
    };
    for (const auto& entry : manifest) {
        EXPECT_TRUE(classIs(entry.type, entry.base, entry.functions));
        EXPECT_EQ(eval("tolua.type(" + std::string(entry.type) + ")"), "table") << entry.type;
        EXPECT_EQ(g_luaType[entry.cpp.name()], entry.type);
    }
}

// Wrong counts and arguments raise the texts of each row's form: the count
// texts of members, creators and overload sets, the argument text, and the
// blend setters' own.
TEST_F(PtcbTest, WrongCallsRaiseTheirTexts)
{
    ASSERT_EQ(run(R"(
        keep = {}
        local function live(o) o:retain(); keep[#keep + 1] = o; return o end
        ps = live(cc.ParticleSystemQuad:create())
        batch = live(cc.ParticleBatchNode:createWithTexture(white))
        node = live(cc.Node:create())
    )"),
              "");
    using corvid::test::countText;
    using corvid::test::invalidArgs;
    using corvid::test::kMethodCount;
    using corvid::test::kOverloadCount;
    using corvid::test::kStaticCount;
    const struct {
        std::string code;
        std::string text;
    } cases[] = {
        // cc.ParticleSystem: members of each kind, the node setters it
        // answers for, and its two creators.
        {"ps:stopSystem(1)", countText(kMethodCount, "cc.ParticleSystem:stopSystem", 1, 0)},
        {"ps:isFull(nil)", countText(kMethodCount, "cc.ParticleSystem:isFull", 1, 0)},
        {"ps:setLife()", countText(kMethodCount, "cc.ParticleSystem:setLife", 0, 1)},
        {"ps:setLife(1, 2)", countText(kMethodCount, "cc.ParticleSystem:setLife", 2, 1)},
        {"ps:setLife(true)", invalidArgs("lua_cc_ParticleSystem_setLife")},
        {"ps:setLife('many')", invalidArgs("lua_cc_ParticleSystem_setLife")},
        {"ps:setGravity(3)", invalidArgs("lua_cc_ParticleSystem_setGravity")},
        {"ps:setStartColor('red')", invalidArgs("lua_cc_ParticleSystem_setStartColor")},
        {"ps:setTotalParticles({})", invalidArgs("lua_cc_ParticleSystem_setTotalParticles")},
        {"ps:setTotalParticles(nil)", invalidArgs("lua_cc_ParticleSystem_setTotalParticles")},
        {"ps:setEmitterMode('radius')", invalidArgs("lua_cc_ParticleSystem_setEmitterMode")},
        {"ps:setBlendAdditive(1)", invalidArgs("lua_cc_ParticleSystem_setBlendAdditive")},
        {"ps:setTexture('white.png')", invalidArgs("lua_cc_ParticleSystem_setTexture")},
        {"ps:setTexture(node)", invalidArgs("lua_cc_ParticleSystem_setTexture")},
        {"ps:setBatchNode(node)", invalidArgs("lua_cc_ParticleSystem_setBatchNode")},
        {"ps:setScale(1, 2)", countText(kMethodCount, "cc.ParticleSystem:setScale", 2, 1)},
        {"ps:setRotation({})", invalidArgs("lua_cc_ParticleSystem_setRotation")},
        {"cc.ParticleSystem:create()", countText(kStaticCount, "cc.ParticleSystem:create", 0, 1)},
        {"cc.ParticleSystem:create({})", invalidArgs("lua_cc_ParticleSystem_create")},
        {"cc.ParticleSystem:createWithTotalParticles('x')", invalidArgs("lua_cc_ParticleSystem_createWithTotalParticles")},
        {"cc.ParticleSystem.createWithTotalParticles(5)", countText(kStaticCount, "cc.ParticleSystem:createWithTotalParticles", 0, 1)},
        // A receiver that is not a live particle system.
        {"cc.ParticleSystem.getLife(node)", invalidArgs("lua_cc_ParticleSystem_getLife")},
        {"cc.ParticleSystem.getLife(batch)", invalidArgs("lua_cc_ParticleSystem_getLife")},
        {"cc.ParticleSystem.setLife(nil, 1)", invalidArgs("lua_cc_ParticleSystem_setLife")},
        {"cc.ParticleSystem.getLife(cc.ParticleSystem)", invalidArgs("lua_cc_ParticleSystem_getLife")},
        // The blend setters.
        {"ps:setBlendFunc(1)", "'setBlendFunc' has wrong number of arguments: 1, was expecting 2\n"},
        {"ps:setBlendFunc(1, 2, 3)", "'setBlendFunc' has wrong number of arguments: 3, was expecting 2\n"},
        {"batch:setBlendFunc()", "'setBlendFunc' has wrong number of arguments: 0, was expecting 2\n"},
        {"cc.ParticleSystem.setBlendFunc(node, 1, 771)", "invalid 'self' in function 'setBlendFunc'"},
        // cc.ParticleSystemQuad: the overloaded creator.
        {"cc.ParticleSystemQuad:create(true)", countText(kOverloadCount, "cc.ParticleSystemQuad:create", 1, 1)},
        {"cc.ParticleSystemQuad:create(print)", countText(kOverloadCount, "cc.ParticleSystemQuad:create", 1, 1)},
        {"cc.ParticleSystemQuad:create('a', 'b')", countText(kOverloadCount, "cc.ParticleSystemQuad:create", 2, 1)},
        {"cc.ParticleSystemQuad.create()", "cc.ParticleSystemQuad:create must be called with a colon, not a dot"},
        {"cc.ParticleSystemQuad:createWithTotalParticles()", countText(kStaticCount, "cc.ParticleSystemQuad:createWithTotalParticles", 0, 1)},
        {"ps:setDisplayFrame(white)", invalidArgs("lua_cc_ParticleSystemQuad_setDisplayFrame")},
        {"ps:setDisplayFrame()", countText(kMethodCount, "cc.ParticleSystemQuad:setDisplayFrame", 0, 1)},
        {"ps:setTextureWithRect(white)", countText(kMethodCount, "cc.ParticleSystemQuad:setTextureWithRect", 1, 2)},
        {"ps:setTextureWithRect(white, 5)", invalidArgs("lua_cc_ParticleSystemQuad_setTextureWithRect")},
        {"ps:setTextureWithRect({}, {})", invalidArgs("lua_cc_ParticleSystemQuad_setTextureWithRect")},
        {"ps:listenRendererRecreated(node)", invalidArgs("lua_cc_ParticleSystemQuad_listenRendererRecreated")},
        {"ps:listenRendererRecreated()", countText(kMethodCount, "cc.ParticleSystemQuad:listenRendererRecreated", 0, 1)},
        {"cc.ParticleSystemQuad.setDisplayFrame(cc.ParticleSystem:createWithTotalParticles(3), nil)",
         invalidArgs("lua_cc_ParticleSystemQuad_setDisplayFrame")},
        // cc.ParticleBatchNode.
        {"cc.ParticleBatchNode:create()", countText(kStaticCount, "cc.ParticleBatchNode:create", 0, 1)},
        {"cc.ParticleBatchNode:create('a.png', 1, 2)", countText(kStaticCount, "cc.ParticleBatchNode:create", 3, 1)},
        {"cc.ParticleBatchNode:create({})", invalidArgs("lua_cc_ParticleBatchNode_create")},
        {"cc.ParticleBatchNode:create('a.png', 'many')", invalidArgs("lua_cc_ParticleBatchNode_create")},
        {"cc.ParticleBatchNode:createWithTexture('a.png')", invalidArgs("lua_cc_ParticleBatchNode_createWithTexture")},
        {"cc.ParticleBatchNode:createWithTexture(white, 1, 2)", countText(kStaticCount, "cc.ParticleBatchNode:createWithTexture", 3, 1)},
        {"batch:insertChild(nil, 0)", invalidArgs("lua_cc_ParticleBatchNode_insertChild")},
        {"batch:insertChild(node, 0)", invalidArgs("lua_cc_ParticleBatchNode_insertChild")},
        {"batch:insertChild(ps)", countText(kMethodCount, "cc.ParticleBatchNode:insertChild", 1, 2)},
        {"batch:removeChildAtIndex(0)", countText(kMethodCount, "cc.ParticleBatchNode:removeChildAtIndex", 1, 2)},
        {"batch:removeChildAtIndex(0, 1)", invalidArgs("lua_cc_ParticleBatchNode_removeChildAtIndex")},
        {"batch:removeAllChildrenWithCleanup('yes')", invalidArgs("lua_cc_ParticleBatchNode_removeAllChildrenWithCleanup")},
        {"batch:disableParticle()", countText(kMethodCount, "cc.ParticleBatchNode:disableParticle", 0, 1)},
        {"batch:setTextureAtlas(white)", invalidArgs("lua_cc_ParticleBatchNode_setTextureAtlas")},
        {"batch:getTextureAtlas(1)", countText(kMethodCount, "cc.ParticleBatchNode:getTextureAtlas", 1, 0)},
        {"cc.ParticleBatchNode.getTexture(ps)", invalidArgs("lua_cc_ParticleBatchNode_getTexture")},
        // The examples.
        {"cc.ParticleFire.create()", "cc.ParticleFire:create must be called with a colon, not a dot"},
        {"cc.ParticleFire:create(1)", countText(kStaticCount, "cc.ParticleFire:create", 1, 0)},
        {"cc.ParticleRain:createWithTotalParticles()", countText(kStaticCount, "cc.ParticleRain:createWithTotalParticles", 0, 1)},
        {"cc.ParticleSnow:createWithTotalParticles({})", invalidArgs("lua_cc_ParticleSnow_createWithTotalParticles")},
        {"cc.ParticleGalaxy:createWithTotalParticles(1, 2)", countText(kStaticCount, "cc.ParticleGalaxy:createWithTotalParticles", 2, 1)},
    };
    for (const auto& c : cases)
        expectError(c.code, c.text);
}

// Every property kept as the class table says: numbers (floats), integers
// cut toward zero, booleans with nil as false, points with missing keys as
// 0, colours as new tables each time; the node setters the system answers
// for; nil texture and the batch of a system outside any.
TEST_F(PtcbTest, RowsPassTheirArgumentsAndKeepTheirValues)
{
    ASSERT_EQ(run(R"(
        keep = {}
        local function live(o) o:retain(); keep[#keep + 1] = o; return o end
        ps = live(cc.ParticleSystemQuad:createWithTotalParticles(20))
        local names = {"Angle", "AngleVar", "Duration", "EmissionRate", "Life", "LifeVar", "Speed", "SpeedVar", "StartSize",
            "StartSizeVar", "EndSize", "EndSizeVar", "StartSpin", "StartSpinVar", "EndSpin", "EndSpinVar", "RadialAccel",
            "RadialAccelVar", "TangentialAccel", "TangentialAccelVar", "StartRadius", "StartRadiusVar", "EndRadius",
            "EndRadiusVar", "RotatePerSecond", "RotatePerSecondVar"}
        for i, n in ipairs(names) do ps["set" .. n](ps, i + 0.25) end
        numbers = {}
        for i, n in ipairs(names) do numbers[#numbers + 1] = (ps["get" .. n](ps) == i + 0.25) and "ok" or n end
        numbers = table.concat(numbers, " ")
    )"),
              "");
    std::string allOk;
    for (int i = 0; i < 26; ++i)
        allOk += i ? " ok" : "ok";
    EXPECT_EQ(eval("numbers"), allOk);
    auto* ps = globalObject<ParticleSystemQuad>("ps");
    ASSERT_NE(ps, nullptr);
    EXPECT_FLOAT_EQ(ps->getLife(), 5.25f);
    EXPECT_FLOAT_EQ(ps->getRotatePerSecondVar(), 26.25f);

    // Integers: cut toward zero, numeric text accepted.
    ASSERT_EQ(run("ps:setTotalParticles(12.9); ps:setAtlasIndex(-3.9); ps:setEmitterMode(1); ps:setPositionType('2')"), "");
    EXPECT_EQ(eval("ps:getTotalParticles() .. ' ' .. ps:getAtlasIndex() .. ' ' .. ps:getEmitterMode() .. ' ' .. ps:getPositionType()"),
              "12 -3 1 2");
    EXPECT_EQ(ps->getEmitterMode(), ParticleSystem::Mode::RADIUS);
    EXPECT_EQ(ps->getPositionType(), ParticleSystem::PositionType::NODE_SPACE);
    // A total the system refuses leaves it as it was.
    ASSERT_EQ(run("ps:setTotalParticles(-1); ps:setTotalParticles(2^40)"), "");
    EXPECT_EQ(ps->getTotalParticles(), 12);

    // Booleans: nil is false.
    ASSERT_EQ(run("ps:setAutoRemoveOnFinish(true); ps:setRotationIsDir(true); ps:setOpacityModifyRGB(true)"), "");
    EXPECT_EQ(eval("tostring(ps:isAutoRemoveOnFinish()) .. tostring(ps:getRotationIsDir()) .. tostring(ps:isOpacityModifyRGB())"),
              "truetruetrue");
    ASSERT_EQ(run("ps:setAutoRemoveOnFinish(nil); ps:setRotationIsDir(false); ps:setOpacityModifyRGB(nil)"), "");
    EXPECT_EQ(eval("tostring(ps:isAutoRemoveOnFinish()) .. tostring(ps:getRotationIsDir()) .. tostring(ps:isOpacityModifyRGB())"),
              "falsefalsefalse");
    ASSERT_EQ(run("ps:setBlendAdditive(true)"), "");
    EXPECT_EQ(eval("tostring(ps:isBlendAdditive())"), "true");
    EXPECT_TRUE(ps->getBlendFunc() == BlendFunc::ADDITIVE);
    ASSERT_EQ(run("ps:setBlendAdditive(nil)"), "");
    EXPECT_EQ(eval("tostring(ps:isBlendAdditive())"), "false");

    // Points: a missing key reads 0.
    const std::string vec = "(function(v) return v.x .. ' ' .. v.y end)";
    ASSERT_EQ(run("ps:setGravity({x = 3}); ps:setPosVar({y = -2.5}); ps:setSourcePosition({x = 1, y = 2})"), "");
    EXPECT_EQ(eval(vec + "(ps:getGravity()) .. ' ' .. " + vec + "(ps:getPosVar()) .. ' ' .. " + vec + "(ps:getSourcePosition())"),
              "3 0 0 -2.5 1 2");
    EXPECT_EQ(ps->getGravity(), Vec2(3, 0));

    // Colours: each getter gives a new table; changing it changes nothing.
    const std::string colour = "(function(c) return c.r .. ' ' .. c.g .. ' ' .. c.b .. ' ' .. c.a end)";
    ASSERT_EQ(run("ps:setStartColor({r = 1, g = 0.5, b = 0.25, a = 0.75}); ps:setStartColorVar({r = 0.5}); "
                  "ps:setEndColor({a = 1}); ps:setEndColorVar({g = 0.125})"),
              "");
    EXPECT_EQ(eval(colour + "(ps:getStartColor()) .. ' ' .. " + colour + "(ps:getStartColorVar()) .. ' ' .. " + colour +
                   "(ps:getEndColor()) .. ' ' .. " + colour + "(ps:getEndColorVar())"),
              "1 0.5 0.25 0.75 0.5 0 0 0 0 0 0 1 0 0.125 0 0");
    EXPECT_EQ(eval("(function() local c = ps:getStartColor(); c.r = 0; return ps:getStartColor() ~= c and ps:getStartColor().r end)()"),
              "1");

    // The node setters of the system.
    ASSERT_EQ(run("ps:setRotation(30); ps:setScaleX(2); ps:setScaleY(3)"), "");
    EXPECT_FLOAT_EQ(ps->getRotation(), 30.0f);
    EXPECT_FLOAT_EQ(ps->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(ps->getScaleY(), 3.0f);
    ASSERT_EQ(run("ps:setScale(0.5)"), "");
    EXPECT_FLOAT_EQ(ps->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(ps->getScaleY(), 0.5f);

    // Texture: kept, and nil takes it away; no batch outside a batch node.
    ASSERT_EQ(run("ps:setTexture(white)"), "");
    EXPECT_EQ(eval("ps:getTexture() == white"), "true");
    ASSERT_EQ(run("ps:setTexture(nil)"), "");
    EXPECT_EQ(eval("tostring(ps:getTexture()) .. ' ' .. tostring(ps:getBatchNode())"), "nil nil");
    EXPECT_EQ(ps->getTexture(), nullptr);

    // The blend setter: two numbers set it; other values change nothing.
    ASSERT_EQ(run("ps:setBlendFunc(1, 771)"), "");
    EXPECT_EQ(ps->getBlendFunc().src, 1u);
    EXPECT_EQ(ps->getBlendFunc().dst, 771u);
    ASSERT_EQ(run("ps:setBlendFunc('one', 0); ps:setBlendFunc(0, {})"), "");
    EXPECT_EQ(ps->getBlendFunc().src, 1u);
    EXPECT_EQ(ps->getBlendFunc().dst, 771u);

    // Emission and the actions without arguments.
    ASSERT_EQ(run("ps:resetSystem(); for i = 1, 5 do ps:addParticle() end"), "");
    EXPECT_EQ(eval("ps:getParticleCount() .. ' ' .. tostring(ps:isFull()) .. ' ' .. tostring(ps:isActive())"), "5 false true");
    ASSERT_EQ(run("ps:stopSystem()"), "");
    EXPECT_EQ(eval("tostring(ps:isActive())"), "false");
    ASSERT_EQ(run("ps:setLife(0); ps:setLifeVar(0); ps:resetSystem(); ps:updateWithNoTime(); ps:postStep()"), "");
    EXPECT_EQ(eval("ps:getParticleCount() .. ' ' .. tostring(ps:isActive())"), "0 true");
}

// The creators: the quad system's forms chosen by the argument (nothing,
// a file name, a number's text as a file name, a table), the base class's,
// the batch's capacity, and each example as its own class.
TEST_F(PtcbTest, CreatorsMakeTheirClassesFromEachForm)
{
    // A property list under a number's name in the bundle: create(7) is the
    // file form with "7".
    corvid::test::writeFile(bundle.file("7"), corvid::test::readFile(corvid::test::fixture("particles/full.plist")));
    ASSERT_EQ(run("keep = {}"), "");
    EXPECT_EQ(eval("tolua.type(cc.ParticleSystemQuad:create()) .. ' ' .. cc.ParticleSystemQuad:create():getTotalParticles()"),
              "cc.ParticleSystemQuad 150");
    EXPECT_EQ(eval("cc.ParticleSystemQuad:create(particles .. 'full.plist'):getTotalParticles()"), "77");
    EXPECT_EQ(eval("cc.ParticleSystemQuad:create(7):getTotalParticles()"), "77");
    EXPECT_EQ(eval("cc.ParticleSystemQuad:create({maxParticles = 9, emitterType = 1}):getEmitterMode()"), "1");
    EXPECT_EQ(eval("tolua.type(cc.ParticleSystemQuad:create({maxParticles = 9}))"), "cc.ParticleSystemQuad");
    // Files and tables the system refuses give nil, not an error.
    EXPECT_EQ(eval("cc.ParticleSystemQuad:create('missing.plist')"), "nil");
    EXPECT_EQ(eval("cc.ParticleSystemQuad:create(particles .. 'bad_emitter.plist')"), "nil");
    EXPECT_EQ(eval("cc.ParticleSystemQuad:create({maxParticles = -3})"), "nil");
    EXPECT_EQ(eval("cc.ParticleSystemQuad:create({emitterType = 5})"), "nil");
    EXPECT_EQ(eval("cc.ParticleSystemQuad:createWithTotalParticles(70000)"), "nil");
    EXPECT_EQ(eval("tolua.type(cc.ParticleSystemQuad:createWithTotalParticles(0))"), "cc.ParticleSystemQuad");

    // The base class: a system that does not draw, from a file or a count.
    EXPECT_EQ(eval("tolua.type(cc.ParticleSystem:create(particles .. 'radius.plist'))"), "cc.ParticleSystem");
    EXPECT_EQ(eval("cc.ParticleSystem:create(particles .. 'radius.plist'):getTotalParticles()"), "40");
    EXPECT_EQ(eval("cc.ParticleSystem:createWithTotalParticles(3):getTotalParticles()"), "3");
    EXPECT_EQ(eval("cc.ParticleSystem:createWithTotalParticles(-1)"), "nil");

    // The batch: capacity 500 unless given.
    ASSERT_EQ(run(R"(
        keep[1] = cc.ParticleBatchNode:create(particles .. 'dot.png'); keep[1]:retain()
        keep[2] = cc.ParticleBatchNode:create(particles .. 'dot.png', 100); keep[2]:retain()
        keep[3] = cc.ParticleBatchNode:createWithTexture(white); keep[3]:retain()
        keep[4] = cc.ParticleBatchNode:createWithTexture(white, 7); keep[4]:retain()
        keep[5] = cc.ParticleBatchNode:createWithTexture(nil, 3); keep[5]:retain()
    )"),
              "");
    const int capacities[] = {500, 100, 500, 7, 3};
    for (int i = 0; i < 5; ++i) {
        lua_getglobal(L, "keep");
        lua_rawgeti(L, -1, i + 1);
        auto* batch = static_cast<ParticleBatchNode*>(tolua_get_object(L, -1, nullptr));
        lua_settop(L, 0);
        ASSERT_NE(batch, nullptr) << i;
        EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), capacities[i]) << i;
    }
    EXPECT_EQ(eval("keep[1]:getTexture():getPixelsWide() .. ' ' .. tostring(keep[3]:getTexture() == white) .. ' ' .. "
                   "tostring(keep[5]:getTexture())"),
              "8 true nil");
    EXPECT_EQ(eval("cc.ParticleBatchNode:createWithTexture(white, -1)"), "nil");
    EXPECT_EQ(eval("cc.ParticleBatchNode:create('dot.png', 2^31)"), "nil");

    // The examples, each as its own class with its own default count.
    const struct {
        const char* type;
        int count;
    } examples[] = {{"cc.ParticleFire", 250},   {"cc.ParticleFireworks", 1500}, {"cc.ParticleSun", 350},
                    {"cc.ParticleGalaxy", 200}, {"cc.ParticleFlower", 250},     {"cc.ParticleMeteor", 150},
                    {"cc.ParticleSpiral", 500}, {"cc.ParticleExplosion", 700},  {"cc.ParticleSmoke", 200},
                    {"cc.ParticleSnow", 700},   {"cc.ParticleRain", 1000}};
    for (const auto& e : examples) {
        const std::string t = e.type;
        EXPECT_EQ(eval("tolua.type(" + t + ":create()) .. ' ' .. " + t + ":create():getTotalParticles() .. ' ' .. tostring(" + t +
                       ":create():getTexture() ~= nil)"),
                  t + " " + std::to_string(e.count) + " true");
        EXPECT_EQ(eval("tolua.type(" + t + ":createWithTotalParticles(12)) .. ' ' .. " + t + ":createWithTotalParticles(12):getTotalParticles()"),
                  t + " 12");
        EXPECT_EQ(eval(t + ":createWithTotalParticles(-5)"), "nil") << t;
    }
}

// A property list written by plistlib and the same values given as a Lua
// table make equal systems, property for property as read from Lua; the
// base class reads the file alike.
TEST_F(PtcbTest, PlistFileAndLuaTableGiveEqualSystems)
{
    ASSERT_EQ(run(kPtcbDescribe), "");
    for (const char* name : {"full", "radius", "sim_gravity", "sim_radius"}) {
        const std::string n = name;
        const std::string fromFile = eval("describe(cc.ParticleSystemQuad:create(particles .. '" + n + ".plist'))");
        const std::string fromTable = eval("describe(cc.ParticleSystemQuad:create(tables." + n + "))");
        EXPECT_NE(fromFile.rfind("ERROR:", 0), 0u) << fromFile;
        EXPECT_EQ(fromFile, fromTable) << name;
        EXPECT_EQ(eval("describe(cc.ParticleSystem:create(particles .. '" + n + ".plist'))"),
                  eval("describe(cc.ParticleSystemQuad:create(tables." + n + "))"))
            << name;
    }
    // The values really came from the lists (not from two empty systems).
    const std::string full = eval("describe(cc.ParticleSystemQuad:create(tables.full))");
    for (const char* part : {"getAngle=33.5 ", "getTotalParticles=77 ", "getRotationIsDir=1 ", "getDuration=2.5 ",
                             "getEmissionRate=44 ", "getPosition=160,240.5 ", "getGravity=-3.5,-98 ", "texture=8x8"})
        EXPECT_NE(full.find(part), std::string::npos) << part << " in " << full;
    const std::string radius = eval("describe(cc.ParticleSystemQuad:create(tables.radius))");
    for (const char* part : {"getEmitterMode=1 ", "getStartRadius=80 ", "getEndRadius=10 ", "getRotatePerSecond=45 ",
                             "getStartRadiusVar=6.5 ", "texture=8x8"})
        EXPECT_NE(radius.find(part), std::string::npos) << part << " in " << radius;
}

// Systems built from Lua tables and stepped from Lua with the generator
// seeded follow the independent simulation, step by step: the live count
// and each particle's position, size and colour.
TEST_F(PtcbTest, SeededStepsFromLuaFollowTheSimulation)
{
    for (const char* name : {"sim_gravity", "sim_radius"}) {
        SCOPED_TRACE(name);
        const std::vector<PtcbSimStep> expected =
            ptcbReadExpected(corvid::test::fixture(std::string("particles/") + name + ".expected"));
        ASSERT_EQ(expected.size(), 60u);
        ASSERT_EQ(run(std::string("keep = {cc.ParticleSystemQuad:create(tables.") + name + ")}; keep[1]:retain(); sim = keep[1]"), "");
        auto* p = globalObject<ParticleSystemQuad>("sim");
        ASSERT_NE(p, nullptr);
        std::srand(1234);
        int maxSeen = 0;
        for (size_t step = 0; step < expected.size(); ++step) {
            ASSERT_EQ(run("sim:update(1 / 60)"), "");
            ASSERT_EQ(eval("sim:getParticleCount()"), std::to_string(expected[step].count)) << "step " << step + 1;
            ASSERT_EQ(p->getParticleCount(), expected[step].count);
            maxSeen = std::max(maxSeen, p->getParticleCount());
            for (int i = 0; i < p->getParticleCount(); ++i) {
                const Particle& got = p->getParticles()[i];
                const auto& want = expected[step].particles[size_t(i)];
                const float got7[7] = {got.position.x, got.position.y, got.size, got.color.r, got.color.g, got.color.b, got.color.a};
                for (int k = 0; k < 7; ++k)
                    ASSERT_NEAR(got7[k], want[size_t(k)], 1e-3f + std::abs(want[size_t(k)]) * 1e-5f)
                        << "step " << step + 1 << " particle " << i << " value " << k;
            }
        }
        EXPECT_GT(maxSeen, expected.back().count / 2);
        ASSERT_EQ(run("sim:release(); keep = nil"), "");
    }
}

// Systems made and set up from Lua draw their particles where they are:
// alone, as a square on the node's position; inside a batch node, through
// the batch's atlas, each system in its own block (a disabled quad shows
// nothing, a removed system nothing at all).
TEST_F(PtcbTest, SystemsFromLuaDrawTheirParticlesAloneAndInABatch)
{
    ASSERT_EQ(run(R"(
        keep = {}
        function live(o) o:retain(); keep[#keep + 1] = o; return o end
        alone = live(still(1, {r = 1, g = 0, b = 0, a = 1}))
        alone:setPosition(20, 30)
        alone:update(0.25)
    )"),
              "");
    const uint32_t red = corvid::test::rgba(255, 0, 0), green = corvid::test::rgba(0, 255, 0);
    auto* alone = globalObject<ParticleSystemQuad>("alone");
    ASSERT_NE(alone, nullptr);
    ASSERT_EQ(alone->getParticleCount(), 1);
    frame(alone);
    EXPECT_EQ(lit(), 64);
    EXPECT_EQ(px(16, 26), red);
    EXPECT_EQ(px(23, 33), red);
    EXPECT_EQ(px(24, 34), corvid::test::rgba(0, 0, 0));

    // The texture taken away: nothing drawn.
    ASSERT_EQ(run("alone:setTexture(nil)"), "");
    frame(alone);
    EXPECT_EQ(lit(), 0);
    // Part of a texture: a sprite frame's or a rectangle's.
    ASSERT_EQ(run("alone:setDisplayFrame(cc.SpriteFrame:createWithTexture(white, {x = 0, y = 0, width = 4, height = 4}))"), "");
    EXPECT_EQ(alone->getTexture(), kept[0]);
    ASSERT_EQ(run("alone:setTextureWithRect(white, {x = 0, y = 0, width = 8, height = 8}); alone:update(0)"), "");
    frame(alone);
    EXPECT_EQ(lit(), 64);

    ASSERT_EQ(run(R"(
        batch = live(cc.ParticleBatchNode:createWithTexture(white))
        a = still(1, {r = 1, g = 0, b = 0, a = 1})
        b = still(1, {r = 0, g = 1, b = 0, a = 1})
        a:setPosition(16, 16)
        b:setPosition(48, 40)
        batch:addChild(a)
        batch:addChild(b)
        a:update(0.25)
        b:update(0.25)
        inBatch = tostring(a:getBatchNode() == batch) .. ' ' .. a:getAtlasIndex() .. ' ' .. b:getAtlasIndex()
    )"),
              "");
    EXPECT_EQ(eval("inBatch"), "true 0 1");
    auto* batch = globalObject<ParticleBatchNode>("batch");
    ASSERT_NE(batch, nullptr);
    frame(batch);
    EXPECT_EQ(lit(), 128);
    EXPECT_EQ(px(14, 14), red);
    EXPECT_EQ(px(46, 38), green);

    ASSERT_EQ(run("batch:disableParticle(b:getAtlasIndex())"), "");
    frame(batch);
    EXPECT_EQ(lit(), 64);
    EXPECT_EQ(px(46, 38), corvid::test::rgba(0, 0, 0));
    ASSERT_EQ(run("b:update(0)"), "");
    frame(batch);
    EXPECT_EQ(lit(), 128);

    // The batch's blend function and texture.
    ASSERT_EQ(run("batch:setBlendFunc(1, 1)"), "");
    EXPECT_EQ(batch->getBlendFunc().dst, 1u);
    EXPECT_EQ(eval("batch:getTexture() == white"), "true");

    // Removal by index, then of everything: the systems leave the batch.
    ASSERT_EQ(run("keepA = live(a); batch:removeChildAtIndex(0, true)"), "");
    EXPECT_EQ(eval("tostring(a:getBatchNode()) .. ' ' .. b:getAtlasIndex() .. ' ' .. batch:getChildrenCount()"), "nil 0 1");
    frame(batch);
    EXPECT_EQ(lit(), 64);
    EXPECT_EQ(px(46, 38), green);
    ASSERT_EQ(run("keepB = live(b); batch:removeAllChildrenWithCleanup(true)"), "");
    EXPECT_EQ(eval("tostring(b:getBatchNode()) .. ' ' .. batch:getChildrenCount()"), "nil 0");
    frame(batch);
    EXPECT_EQ(lit(), 0);
    // A system that left draws by itself again.
    ASSERT_EQ(run("b:setPosition(8, 8); b:update(0)"), "");
    frame(globalObject<Node>("b"));
    EXPECT_EQ(lit(), 64);

    // insertChild opens the system's block in the atlas.
    const ssize_t before = batch->getTextureAtlas()->getTotalQuads();
    ASSERT_EQ(run("batch:insertChild(cc.ParticleSystemQuad:createWithTotalParticles(5), 0)"), "");
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), before + 5);
    ASSERT_EQ(run("batch:insertChild(cc.ParticleSystemQuad:createWithTotalParticles(5), 999)"), "");
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), before + 5);
    // No atlas: the batch holds nothing and draws nothing.
    ASSERT_EQ(run("batch:setTextureAtlas(nil)"), "");
    EXPECT_EQ(batch->getTextureAtlas(), nullptr);
    EXPECT_EQ(eval("tostring(batch:getTextureAtlas()) .. ' ' .. tostring(batch:getTexture())"), "nil nil");
    frame(batch);
    EXPECT_EQ(lit(), 0);
}

// A script can clear a system's batch, or give back the batch it is a child
// of; a foreign batch is refused, so a system never keeps the pointer of a
// batch that dies without it.
TEST_F(PtcbTest, SetBatchNodeTakesOnlyTheBatchTheSystemIsIn)
{
    ASSERT_EQ(run(R"(
        keep = {}
        function live(o) o:retain(); keep[#keep + 1] = o; return o end
        ps = live(still(4, {r = 1, g = 1, b = 1, a = 1}))
        ps:setLife(0.1)
        foreign = cc.ParticleBatchNode:createWithTexture(white)
        ps:setBatchNode(foreign)
        refused = tostring(ps:getBatchNode())
    )"),
              "");
    EXPECT_EQ(eval("refused"), "nil");
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(eval("tolua.isnull(foreign)"), "true");
    // Particles live and die with the foreign batch gone.
    ASSERT_EQ(run("for i = 1, 4 do ps:addParticle() end; ps:update(0.05); ps:update(0.2)"), "");
    EXPECT_EQ(eval("ps:getParticleCount()"), "0");

    ASSERT_EQ(run(R"(
        batch = live(cc.ParticleBatchNode:createWithTexture(white))
        batch:addChild(ps)
        ps:setBatchNode(nil)
        cleared = tostring(ps:getBatchNode())
        ps:setBatchNode(batch)
        back = ps:getBatchNode() == batch
    )"),
              "");
    EXPECT_EQ(eval("cleared"), "nil");
    EXPECT_EQ(eval("back"), "true");
    ASSERT_EQ(run("ps:setLife(100); for i = 1, 4 do ps:addParticle() end; ps:update(0.05)"), "");
    auto* batch = globalObject<ParticleBatchNode>("batch");
    ASSERT_NE(batch, nullptr);
    frame(batch);
    EXPECT_GT(lit(), 0);
}

// A script may put a system's block anywhere, even at the end of the int
// range: a particle dying there, and the system moving in the batch's
// order, touch nothing outside the atlas and overflow nothing.
TEST_F(PtcbTest, AtlasIndexAtTheEndOfTheRangeOverflowsNothing)
{
    ASSERT_EQ(run(R"(
        keep = {}
        local function live(o) o:retain(); keep[#keep + 1] = o; return o end
        batch = live(cc.ParticleBatchNode:createWithTexture(white))
        a = cc.ParticleSystemQuad:createWithTotalParticles(3)
        b = cc.ParticleSystemQuad:createWithTotalParticles(3)
        batch:addChild(a)
        batch:addChild(b)
        a:setLife(0.1); a:setLifeVar(0)
        for i = 1, 3 do a:addParticle() end
        a:setAtlasIndex(2^31 - 1)
        a:update(1)
        dead = a:getParticleCount()
        a:setAtlasIndex(2^31 - 1)
        a:setLocalZOrder(5)
        order = a:getAtlasIndex() .. ' ' .. b:getAtlasIndex()
    )"),
              "");
    EXPECT_EQ(eval("dead"), "0");
    EXPECT_EQ(eval("order"), "3 0");
    frame(globalObject<Node>("batch"));
}

// Every function of the particle classes called with nil, wrong types,
// destroyed receivers and arguments, NaN, huge numbers and short tables, on
// live systems of each kind (alone, in a batch, an example, from a file,
// empty) and live batches: a Lua error or a return, never a crash; the
// systems and batches still step and draw afterwards.
TEST_F(PtcbTest, HostileCallsRaiseOrReturn)
{
    // A texture that dies with the frame's pool.
    std::vector<uint8_t> bytes(4 * 4 * 4, 255);
    auto* doomed = new Texture2D();
    ASSERT_TRUE(doomed->initWithData(bytes.data(), ssize_t(bytes.size()), Texture2D::PixelFormat::RGBA8888, 4, 4, Size(4, 4)));
    doomed->autorelease();
    object_to_luaval(L, "cc.Texture2D", doomed);
    lua_setglobal(L, "deadTexture");
    ASSERT_EQ(run(R"(
        keep = {}
        function live(o) o:retain(); keep[#keep + 1] = o; return o end
        deadEvent = cc.EventCustom:new("gone")
        event = live(cc.EventCustom:new("renderer recreated"))
        dead = cc.Node:create()
        deadPs = cc.ParticleSystemQuad:createWithTotalParticles(3)
        deadBatch = cc.ParticleBatchNode:createWithTexture(white)
        deadFrame = cc.SpriteFrame:createWithTexture(white, {x = 0, y = 0, width = 4, height = 4})
        node = live(cc.Node:create())
        frameOfWhite = live(cc.SpriteFrame:createWithTexture(white, {x = 0, y = 0, width = 4, height = 4}))
        batch = live(cc.ParticleBatchNode:createWithTexture(white, 10))
        bare = live(cc.ParticleBatchNode:createWithTexture(nil, 0))
        alone = live(still(6, {r = 1, g = 0, b = 0, a = 1}))
        alone:update(0.5)
        inBatch = live(still(6, {r = 0, g = 1, b = 0, a = 1}))
        batch:addChild(inBatch)
        inBatch:update(0.5)
        plainInBatch = live(cc.ParticleSystem:createWithTotalParticles(4))
        batch:addChild(plainInBatch)
        plain = live(cc.ParticleSystem:createWithTotalParticles(5))
        example = live(cc.ParticleGalaxy:createWithTotalParticles(30))
        example:update(0.3)
        fromFile = live(cc.ParticleSystemQuad:create(particles .. 'full.plist'))
        empty = live(cc.ParticleSystemQuad:createWithTotalParticles(0))
        local systems = {alone, inBatch, plainInBatch, plain, example, fromFile, empty}
        local quads = {alone, inBatch, example, fromFile, empty}
        instances = {
            ["cc.ParticleSystem"] = systems,
            ["cc.ParticleSystemQuad"] = quads,
            ["cc.ParticleBatchNode"] = {batch, bare},
        }
        for _, name in ipairs({"ParticleFire", "ParticleFireworks", "ParticleSun", "ParticleGalaxy", "ParticleFlower",
                               "ParticleMeteor", "ParticleSpiral", "ParticleExplosion", "ParticleSmoke", "ParticleSnow",
                               "ParticleRain"}) do
            instances["cc." .. name] = {example}
        end
    )"),
              "");
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(eval("tolua.isnull(dead) and tolua.isnull(deadPs) and tolua.isnull(deadBatch) and tolua.isnull(deadFrame) and "
                   "tolua.isnull(deadTexture) and tolua.isnull(deadEvent)"),
              "true");
    std::string error = run(R"(
        local values = {n = 25, nil, true, "text", 0/0, 1e300, -1e300, 2^31, -2^53, {}, {x = 0/0, y = 1e300, width = -1e300,
                        height = 2^31, r = 1e300, g = -1, b = 0/0, a = 2, maxParticles = 2^40, emitterType = 1}, print,
                        dead, deadPs, deadBatch, deadFrame, deadTexture, deadEvent, node, white, frameOfWhite, inBatch, batch, event, 1,
                        "../up.png"}
        local calls = 0
        local function hammer(f, self)
            for i = 1, values.n + 1 do
                for j = 1, values.n + 1, 3 do
                    pcall(f, self, values[i])
                    pcall(f, self, values[i], values[j])
                    pcall(f, self, values[j], values[i])
                    pcall(f, self, values[i], values[j], values[i])
                    calls = calls + 4
                end
            end
            pcall(f, self)
        end
        for className, live in pairs(instances) do
            local mt = debug.getregistry()[className]
            for name, f in pairs(mt) do
                if type(f) == "function" and not name:find("^__") then
                    for _, self in ipairs({5, "x", {}, dead, deadPs, deadBatch, deadTexture, cc.Node, node, white}) do
                        hammer(f, self)
                    end
                    for _, self in ipairs(live) do hammer(f, self) end
                    hammer(f, nil)
                    -- The class table, as a static function's argument 1.
                    hammer(f, mt)
                end
            end
        end
        __calls = calls
    )");
    EXPECT_EQ(error, "");
    EXPECT_GT(std::stoi(eval("__calls")), 10000);
    PoolManager::getInstance()->getCurrentPool()->clear();

    // Everything still steps and draws.
    ASSERT_EQ(run(R"(
        for _, ps in ipairs({alone, inBatch, plainInBatch, plain, example, fromFile, empty}) do
            ps:update(0.1); ps:updateWithNoTime(); ps:update(0.1)
        end
    )"),
              "");
    for (const char* name : {"batch", "bare", "alone", "example", "fromFile", "empty"}) {
        auto* n = globalObject<Node>(name);
        ASSERT_NE(n, nullptr) << name;
        frame(n);
    }
    ASSERT_EQ(run(R"(
        fresh = live(cc.ParticleBatchNode:createWithTexture(white))
        local ps = still(1, {r = 0, g = 0, b = 1, a = 1})
        ps:setPosition(32, 32)
        fresh:addChild(ps)
        ps:update(0.25)
    )"),
              "");
    frame(globalObject<Node>("fresh"));
    EXPECT_EQ(lit(), 64);
    EXPECT_EQ(px(30, 30), corvid::test::rgba(0, 0, 255));
}
