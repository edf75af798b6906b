// Particle emitters: property lists written by plistlib (XML and binary)
// load every field and their embedded images; damaged files give a log line
// and no node; with a seeded generator the particles follow, step by step,
// an independent simulation (tests/fixtures/particles/sim.py); the emission
// rules at their edges; counts from code and scripts are checked.
#include "2d/SpriteTestSupport.h"

#include "2d/particles/ParticleSystem.h"
#include "2d/particles/ParticleSystemQuad.h"
#include "base/Value.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <sstream>

using namespace cc;
using corvid::test::fixture;
using corvid::test::LogCapture;

namespace {

class ParticleSystemTest : public corvid::test::SpriteRenderTest {
protected:
    ParticleSystemQuad* particleLoad(const std::string& name)
    {
        return keep(ParticleSystemQuad::create(fixture("particles/" + name)));
    }
    // A base-class emitter that lives forever at a fixed rate.
    ParticleSystem* bare(int total, float rate, float life)
    {
        ParticleSystem* p = keep(ParticleSystem::createWithTotalParticles(total));
        if (p) {
            p->setEmissionRate(rate);
            p->setLife(life);
            p->setDuration(ParticleSystem::DURATION_INFINITY);
        }
        return p;
    }
};

void particleExpectColor(const Color4F& c, float r, float g, float b, float a)
{
    EXPECT_FLOAT_EQ(c.r, r);
    EXPECT_FLOAT_EQ(c.g, g);
    EXPECT_FLOAT_EQ(c.b, b);
    EXPECT_FLOAT_EQ(c.a, a);
}

TEST_F(ParticleSystemTest, XmlAndBinaryListsLoadEveryField)
{
    for (const char* name : {"full.plist", "full.bplist"}) {
        SCOPED_TRACE(name);
        ParticleSystemQuad* p = particleLoad(name);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getTotalParticles(), 77);
        EXPECT_EQ(p->getConfigName(), "");
        EXPECT_FLOAT_EQ(p->getAngle(), 33.5f);
        EXPECT_FLOAT_EQ(p->getAngleVar(), 4.25f);
        EXPECT_FLOAT_EQ(p->getDuration(), 2.5f);
        EXPECT_EQ(p->getBlendFunc(), BlendFunc::ADDITIVE);
        particleExpectColor(p->getStartColor(), 0.11f, 0.12f, 0.13f, 0.14f);
        particleExpectColor(p->getStartColorVar(), 0.21f, 0.22f, 0.23f, 0.24f);
        particleExpectColor(p->getEndColor(), 0.31f, 0.32f, 0.33f, 0.34f);
        particleExpectColor(p->getEndColorVar(), 0.41f, 0.42f, 0.43f, 0.44f);
        EXPECT_FLOAT_EQ(p->getStartSize(), 12.5f);
        EXPECT_FLOAT_EQ(p->getStartSizeVar(), 1.5f);
        EXPECT_FLOAT_EQ(p->getEndSize(), 3.25f);
        EXPECT_FLOAT_EQ(p->getEndSizeVar(), 0.75f);
        // The source position moves the node; emission stays at its origin.
        EXPECT_EQ(p->getPosition(), Vec2(160.0f, 240.5f));
        EXPECT_EQ(p->getSourcePosition(), Vec2::ZERO);
        EXPECT_EQ(p->getPosVar(), Vec2(7.0f, 9.0f));
        EXPECT_FLOAT_EQ(p->getStartSpin(), 15.0f);
        EXPECT_FLOAT_EQ(p->getStartSpinVar(), 5.0f);
        EXPECT_FLOAT_EQ(p->getEndSpin(), 90.0f);
        EXPECT_FLOAT_EQ(p->getEndSpinVar(), 10.0f);
        EXPECT_EQ(p->getEmitterMode(), ParticleSystem::Mode::GRAVITY);
        EXPECT_EQ(p->getGravity(), Vec2(-3.5f, -98.0f));
        EXPECT_FLOAT_EQ(p->getSpeed(), 120.0f);
        EXPECT_FLOAT_EQ(p->getSpeedVar(), 30.0f);
        EXPECT_FLOAT_EQ(p->getRadialAccel(), -12.0f);
        EXPECT_FLOAT_EQ(p->getRadialAccelVar(), 2.0f);
        EXPECT_FLOAT_EQ(p->getTangentialAccel(), 8.0f);
        EXPECT_FLOAT_EQ(p->getTangentialAccelVar(), 1.0f);
        EXPECT_TRUE(p->getRotationIsDir());
        EXPECT_FLOAT_EQ(p->getLife(), 1.75f);
        EXPECT_FLOAT_EQ(p->getLifeVar(), 0.5f);
        // The file's own rate is ignored: maxParticles / lifespan.
        EXPECT_FLOAT_EQ(p->getEmissionRate(), 77.0f / 1.75f);
        EXPECT_EQ(p->getYCoordFlipped(), -1);
        ASSERT_NE(p->getTexture(), nullptr);
        EXPECT_EQ(p->getTexture()->getPixelsWide(), 8);
        EXPECT_EQ(p->getTexture()->getPixelsHigh(), 8);
        EXPECT_FALSE(p->isOpacityModifyRGB());
    }
}

TEST_F(ParticleSystemTest, ConfigNameMakesRadiusKeysIntegers)
{
    ParticleSystemQuad* named = particleLoad("radius.plist");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->getEmitterMode(), ParticleSystem::Mode::RADIUS);
    EXPECT_FLOAT_EQ(named->getStartRadius(), 80.0f);
    EXPECT_FLOAT_EQ(named->getStartRadiusVar(), 6.5f);
    EXPECT_FLOAT_EQ(named->getEndRadius(), 10.0f);
    EXPECT_FLOAT_EQ(named->getEndRadiusVar(), 0.0f); // absent key
    EXPECT_FLOAT_EQ(named->getRotatePerSecond(), 45.0f);
    EXPECT_FLOAT_EQ(named->getRotatePerSecondVar(), 3.5f);
    EXPECT_FALSE(named->getRotationIsDir());
    EXPECT_EQ(named->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_EQ(named->getYCoordFlipped(), 1);
    // The zlib-wrapped image is cached under the texture name, resolved
    // against the file's own folder.
    const std::string key = fixture("particles/") + "embedded_radius.png";
    EXPECT_EQ(Director::getInstance()->getTextureCache()->getTextureForKey(key), named->getTexture());

    // The same dictionary without a config name reads the radii as floats.
    ValueMap dict = FileUtils::getInstance()->getValueMapFromFile(fixture("particles/radius.plist"));
    dict["configName"] = Value("");
    ParticleSystemQuad* plain = keep(ParticleSystemQuad::create(dict));
    ASSERT_NE(plain, nullptr);
    EXPECT_FLOAT_EQ(plain->getStartRadius(), 80.7f);
    EXPECT_FLOAT_EQ(plain->getEndRadius(), 10.9f);
    EXPECT_FLOAT_EQ(plain->getRotatePerSecond(), 45.6f);
    EXPECT_EQ(plain->getBlendFunc().src, 770u);
}

TEST_F(ParticleSystemTest, EmbeddedImagesWithoutNamesDoNotShareATexture)
{
    ParticleSystemQuad* stripes = particleLoad("full.plist");
    ParticleSystemQuad* stripesAgain = particleLoad("full.bplist");
    ParticleSystemQuad* dot = particleLoad("dot_embedded.plist");
    ASSERT_TRUE(stripes && stripesAgain && dot);
    EXPECT_EQ(stripes->getTexture(), stripesAgain->getTexture());
    EXPECT_NE(stripes->getTexture(), dot->getTexture());
    EXPECT_EQ(Director::getInstance()->getTextureCache()->getTextureForKey(""), nullptr);
}

TEST_F(ParticleSystemTest, TextureNamesFollowTheFilesFolder)
{
    // A texture file next to the property list, named with and without a
    // differing folder.
    corvid::test::TempDir dir;
    const std::string fx = dir.path() + "/fx/";
    ASSERT_EQ(corvid::test::run("mkdir -p '" + fx + "'"), 0);
    corvid::test::writeFile(fx + "dot.png", corvid::test::readFile(fixture("particles/dot.png")));
    ValueMap dict = FileUtils::getInstance()->getValueMapFromFile(fixture("particles/textured.plist"));
    for (const char* name : {"dot.png", "img/dot.png", "fx/dot.png"}) {
        SCOPED_TRACE(name);
        dict["textureFileName"] = Value(name);
        ParticleSystemQuad* p = new ParticleSystemQuad();
        kept.push_back(p);
        ASSERT_TRUE(p->initWithDictionary(dict, fx));
        ASSERT_NE(p->getTexture(), nullptr);
        EXPECT_EQ(p->getTexture(), Director::getInstance()->getTextureCache()->getTextureForKey(fx + "dot.png"));
    }
}

// A missing or unreadable file is refused too, rather than giving an empty
// emitter that stops at once.
TEST_F(ParticleSystemTest, DamagedFilesGiveALogLineAndNoNode)
{
    for (const char* name : {"bad_emitter.plist", "bad_max.plist", "bad_negative.plist", "bad_base64.plist",
                             "bad_inflate.plist", "bad_image.plist", "bad_truncated.bplist", "bad_text.plist",
                             "no_such_file.plist"}) {
        SCOPED_TRACE(name);
        LogCapture log;
        EXPECT_EQ(ParticleSystemQuad::create(fixture(std::string("particles/") + name)), nullptr);
        EXPECT_EQ(ParticleSystem::create(fixture(std::string("particles/") + name)), nullptr);
        EXPECT_FALSE(log.lines().empty());
    }
}

// The expected file: "step N COUNT" then COUNT lines of x y size r g b a.
struct ParticleSimStep {
    int count = 0;
    std::vector<std::array<float, 7>> particles;
};

std::vector<ParticleSimStep> particleReadExpected(const std::string& path)
{
    std::istringstream in(corvid::test::readFile(path));
    std::vector<ParticleSimStep> steps;
    std::string word;
    while (in >> word) {
        EXPECT_EQ(word, "step");
        int n = 0;
        ParticleSimStep s;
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

TEST_F(ParticleSystemTest, SeededRunMatchesTheIndependentSimulation)
{
    for (const char* name : {"sim_gravity", "sim_radius"}) {
        SCOPED_TRACE(name);
        const std::vector<ParticleSimStep> expected =
            particleReadExpected(fixture(std::string("particles/") + name + ".expected"));
        ASSERT_EQ(expected.size(), 60u);
        ParticleSystemQuad* p = particleLoad(std::string(name) + ".plist");
        ASSERT_NE(p, nullptr);
        std::srand(1234);
        const float dt = 1.0f / 60.0f;
        int maxSeen = 0;
        for (size_t step = 0; step < expected.size(); ++step) {
            p->update(dt);
            ASSERT_EQ(p->getParticleCount(), expected[step].count) << "step " << step + 1;
            maxSeen = std::max(maxSeen, p->getParticleCount());
            for (int i = 0; i < p->getParticleCount(); ++i) {
                const Particle& got = p->getParticles()[i];
                const auto& want = expected[step].particles[size_t(i)];
                const float got7[7] = {got.position.x, got.position.y, got.size,   got.color.r,
                                       got.color.g,    got.color.b,    got.color.a};
                for (int k = 0; k < 7; ++k) {
                    ASSERT_NEAR(got7[k], want[size_t(k)], 1e-3f + std::abs(want[size_t(k)]) * 1e-5f)
                        << "step " << step + 1 << " particle " << i << " value " << k;
                }
            }
        }
        // Particles were born and died along the way.
        EXPECT_GT(maxSeen, expected.back().count / 2);
    }
}

// ---- emission rules ----

TEST_F(ParticleSystemTest, EmissionCountsWholeIntervalsAndStopsWhenFull)
{
    ParticleSystem* p = bare(5, 8.0f, 100.0f);
    ASSERT_NE(p, nullptr);
    p->update(0.5f); // 0.5 s holds four intervals of 0.125 s; the fourth is not passed yet
    EXPECT_EQ(p->getParticleCount(), 3);
    p->update(1.0f); // room for two more only
    EXPECT_EQ(p->getParticleCount(), 5);
    EXPECT_TRUE(p->isFull());
    p->resetSystem();
    EXPECT_FLOAT_EQ(p->getElapsed(), 0.0f);
    p->update(0.0f);
    EXPECT_EQ(p->getParticleCount(), 0);

    // Time spent full does not count: after the deaths, the next particle
    // comes once the leftover counter plus new time passes an interval.
    ParticleSystem* q = bare(2, 10.0f, 0.5f);
    q->update(0.25f); // two particles, 0.05 s left over
    EXPECT_EQ(q->getParticleCount(), 2);
    q->update(0.3f); // full while emitting, then both die
    EXPECT_EQ(q->getParticleCount(), 0);
    q->update(0.04f);
    EXPECT_EQ(q->getParticleCount(), 0);
    q->update(0.02f);
    EXPECT_EQ(q->getParticleCount(), 1);

    ParticleSystem* silent = bare(5, 0.0f, 1.0f);
    silent->update(3.0f);
    EXPECT_EQ(silent->getParticleCount(), 0);
    EXPECT_FLOAT_EQ(silent->getElapsed(), 0.0f);
}

TEST_F(ParticleSystemTest, DurationStopsEmissionButParticlesLiveOn)
{
    ParticleSystem* p = bare(50, 8.0f, 10.0f);
    p->setDuration(0.0f);
    p->update(0.5f);
    EXPECT_FALSE(p->isActive());
    EXPECT_FLOAT_EQ(p->getElapsed(), 0.0f);
    EXPECT_EQ(p->getParticleCount(), 3);
    p->update(0.5f);
    EXPECT_EQ(p->getParticleCount(), 3);
    p->resetSystem();
    EXPECT_TRUE(p->isActive());
}

TEST_F(ParticleSystemTest, ZeroLifeParticlesDieInTheirFirstUpdate)
{
    ParticleSystem* p = bare(10, 100.0f, 0.0f);
    p->update(0.05f);
    EXPECT_EQ(p->getParticleCount(), 0);
}

TEST_F(ParticleSystemTest, ParticleAtTheEmitterGetsNoRadialAcceleration)
{
    ParticleSystem* p = bare(1, 1000.0f, 10.0f);
    p->setRadialAccel(500.0f);
    p->setTangentialAccel(500.0f);
    p->setPositionType(ParticleSystem::PositionType::NODE_SPACE);
    p->update(0.01f);
    ASSERT_EQ(p->getParticleCount(), 1);
    EXPECT_EQ(p->getParticles()[0].position, Vec2::ZERO);
    EXPECT_EQ(p->getParticles()[0].direction, Vec2::ZERO);
}

TEST_F(ParticleSystemTest, RunningSystemIsUpdatedByTheScheduler)
{
    ParticleSystem* p = bare(10, 10.0f, 100.0f);
    p->onEnter();
    Director::getInstance()->getScheduler()->update(0.55f);
    EXPECT_EQ(p->getParticleCount(), 5);
    p->onExit();
    Director::getInstance()->getScheduler()->update(0.55f);
    EXPECT_EQ(p->getParticleCount(), 5);
}

TEST_F(ParticleSystemTest, PositionTypesDecideWhetherParticlesFollowTheEmitter)
{
    struct Case {
        ParticleSystem::PositionType type;
        float x; // quad centre after the node moved from 10 to 30
    };
    for (const Case& c : {Case{ParticleSystem::PositionType::WORLD_SPACE, -20.0f},
                          Case{ParticleSystem::PositionType::PARENT_SPACE, -20.0f},
                          Case{ParticleSystem::PositionType::NODE_SPACE, 0.0f}}) {
        SCOPED_TRACE(int(c.type));
        Node* parent = keep(Node::create());
        parent->setPosition(5.0f, 0.0f);
        ParticleSystemQuad* p = keep(ParticleSystemQuad::createWithTotalParticles(1));
        parent->addChild(p);
        p->setPositionType(c.type);
        p->setLife(10.0f);
        p->setEmissionRate(100.0f);
        p->setStartSize(2.0f);
        p->setPosition(10.0f, 0.0f);
        p->update(0.02f);
        p->setPosition(30.0f, 0.0f);
        p->update(0.0f);
        const V3F_C4B_T2F_Quad& q = p->getQuads()[0];
        EXPECT_NEAR((q.bl.vertices.x + q.br.vertices.x) / 2, c.x, 1e-4f);
    }
}

TEST_F(ParticleSystemTest, AutoRemoveTakesTheNodeOutWhenTheLastParticleDies)
{
    Node* parent = keep(Node::create());
    ParticleSystem* p = ParticleSystem::createWithTotalParticles(3);
    p->setEmissionRate(100.0f);
    p->setLife(0.1f);
    p->setDuration(0.02f);
    p->setAutoRemoveOnFinish(true);
    parent->addChild(p);
    p->update(0.05f);
    EXPECT_GT(p->getParticleCount(), 0);
    p->update(0.5f); // kills the last one: removed (and freed) inside update
    EXPECT_EQ(parent->getChildrenCount(), 0);
}

TEST_F(ParticleSystemTest, TotalsAreCheckedAndGrowingReallocates)
{
    LogCapture log;
    EXPECT_EQ(ParticleSystem::createWithTotalParticles(-1), nullptr);
    EXPECT_EQ(ParticleSystemQuad::createWithTotalParticles(ParticleSystem::MAX_PARTICLES + 1), nullptr);
    EXPECT_TRUE(log.contains("outside"));

    // A larger total on the base class must not let emission run past the
    // records (this used to write out of bounds).
    ParticleSystem* p = bare(2, 1000.0f, 100.0f);
    p->update(0.01f);
    const Vec2 first = p->getParticles()[0].position;
    p->setTotalParticles(50);
    EXPECT_EQ(p->getTotalParticles(), 50);
    EXPECT_GE(p->getAllocatedParticles(), 50);
    EXPECT_EQ(p->getParticles()[0].position, first); // live particles kept
    p->update(1.0f);
    EXPECT_EQ(p->getParticleCount(), 50);

    log.clear();
    p->setTotalParticles(-4);
    p->setTotalParticles(ParticleSystem::MAX_PARTICLES + 1);
    EXPECT_EQ(p->getTotalParticles(), 50);
    EXPECT_TRUE(log.contains("outside"));

    // Shrinking lowers the limit and the live count with it.
    p->setTotalParticles(10);
    EXPECT_EQ(p->getParticleCount(), 10);
}

TEST_F(ParticleSystemTest, QuadSystemResizeRecomputesRateAndErasesOnGrowth)
{
    ParticleSystemQuad* p = keep(ParticleSystemQuad::createWithTotalParticles(10));
    p->setLife(4.0f);
    p->setEmissionRate(1000.0f);
    p->setDuration(ParticleSystem::DURATION_INFINITY);
    p->update(0.5f);
    EXPECT_EQ(p->getParticleCount(), 10);
    p->setTotalParticles(100);
    EXPECT_EQ(p->getParticleCount(), 0);
    EXPECT_FLOAT_EQ(p->getEmissionRate(), 25.0f);
    p->update(1.0f); // 0.49 s left from filling the first ten, 1.49 s at 25 a second
    EXPECT_EQ(p->getParticleCount(), 37);
    p->setTotalParticles(20); // only lowers the limit and resets
    EXPECT_EQ(p->getAllocatedParticles(), 100);
    EXPECT_FLOAT_EQ(p->getEmissionRate(), 5.0f);
    p->update(0.0f);
    EXPECT_EQ(p->getParticleCount(), 0);
}

} // namespace
