// The ready-made effects: their counts, rates, blending and presets, and
// the one default texture they share through the texture cache.
#include "2d/SpriteTestSupport.h"

#include "2d/particles/ParticleExamples.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

using namespace cc;

namespace {

class ParticleExamplesTest : public corvid::test::SpriteRenderTest {
};

TEST_F(ParticleExamplesTest, ReadyMadeEffectsShareTheDefaultTexture)
{
    // The rate is in particles per second, so fire's 250 particles at 250 / 3 per second take
    // three seconds to emit.
    struct Case {
        const char* name;
        // A lambda without captures converts to this plain function pointer, and the casts in the
        // table give every lambda the same return type, so effects of different classes fit one
        // array.
        ParticleSystemQuad* (*make)();
        int count;
        float rate;
        bool additive;
    };
    const Case cases[] = {
        {"fire", [] { return static_cast<ParticleSystemQuad*>(ParticleFire::create()); }, 250, 250 / 3.0f, true},
        {"fireworks", [] { return static_cast<ParticleSystemQuad*>(ParticleFireworks::create()); }, 1500,
         1500 / 3.5f, false},
        {"sun", [] { return static_cast<ParticleSystemQuad*>(ParticleSun::create()); }, 350, 350.0f, true},
        {"galaxy", [] { return static_cast<ParticleSystemQuad*>(ParticleGalaxy::create()); }, 200, 50.0f, true},
        {"flower", [] { return static_cast<ParticleSystemQuad*>(ParticleFlower::create()); }, 250, 62.5f, true},
        {"meteor", [] { return static_cast<ParticleSystemQuad*>(ParticleMeteor::create()); }, 150, 75.0f, true},
        {"spiral", [] { return static_cast<ParticleSystemQuad*>(ParticleSpiral::create()); }, 500, 500 / 12.0f,
         false},
        {"explosion", [] { return static_cast<ParticleSystemQuad*>(ParticleExplosion::create()); }, 700, 7000.0f,
         false},
        {"smoke", [] { return static_cast<ParticleSystemQuad*>(ParticleSmoke::create()); }, 200, 50.0f, false},
        {"snow", [] { return static_cast<ParticleSystemQuad*>(ParticleSnow::create()); }, 700, 10.0f, false},
        {"rain", [] { return static_cast<ParticleSystemQuad*>(ParticleRain::create()); }, 1000, 20.0f, false},
    };
    // Stays null until the first effect supplies its texture, which then becomes the reference for
    // the rest.
    Texture2D* shared = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSystemQuad* p = keep(c.make());
        // A null effect must end the test here, because the checks below dereference it.
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getTotalParticles(), c.count);
        // The tolerance scales with the rate, since values such as 250 / 3 are inexact in float:
        // about 0.07 for 7000, but 0.0001 for 10.
        EXPECT_NEAR(p->getEmissionRate(), c.rate, c.rate * 1e-5f);
        EXPECT_EQ(p->isBlendAdditive(), c.additive);
        EXPECT_EQ(p->getEmitterMode(), ParticleSystem::Mode::GRAVITY);
        ASSERT_NE(p->getTexture(), nullptr);
        if (!shared)
            shared = p->getTexture();
        // Compares pointers, so an equal copy of the image would fail. The first pass compares the
        // texture with itself; the later ones do the real checking.
        EXPECT_EQ(p->getTexture(), shared);
    }
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->getPixelsWide(), 32);
    EXPECT_EQ(shared->getPixelsHigh(), 32);
    // The cache must hand out the very object the effects use.
    EXPECT_EQ(Director::getInstance()->getTextureCache()->getTextureForKey(DEFAULT_PARTICLE_TEXTURE_KEY), shared);
}

TEST_F(ParticleExamplesTest, ReadyMadeEffectsKeepTheirPresets)
{
    ParticleFire* fire = keep(ParticleFire::create());
    EXPECT_EQ(fire->getPosition(), Vec2(32.0f, 60.0f));
    EXPECT_EQ(fire->getPosVar(), Vec2(40.0f, 20.0f));
    EXPECT_FLOAT_EQ(fire->getEndSize(), -1.0f);

    // The sun sets its additive blend before its texture: no premultiplied
    // colours.
    ParticleSun* sun = keep(ParticleSun::create());
    EXPECT_FALSE(sun->isOpacityModifyRGB());

    // A new total recomputes the rate as total / life for every effect.
    ParticleSnow* snow = keep(ParticleSnow::create());
    EXPECT_EQ(snow->getPosition(), Vec2(32.0f, 74.0f));
    // The total is the one snow already has, yet setting it must still replace the preset rate of
    // 10 with 700 / 45, about 15.6.
    snow->setTotalParticles(700);
    EXPECT_FLOAT_EQ(snow->getEmissionRate(), 700.0f / 45.0f);

    ParticleExplosion* boom = keep(ParticleExplosion::createWithTotalParticles(20));
    ASSERT_NE(boom, nullptr);
    // The two steps straddle the end of emission: still active at 0.05 s, stopped by 0.11 s.
    boom->update(0.05f);
    EXPECT_TRUE(boom->isActive());
    boom->update(0.06f);
    EXPECT_FALSE(boom->isActive());
    // Stopping emission leaves the living particles alone, and all 20 must have come out before it
    // stopped.
    EXPECT_EQ(boom->getParticleCount(), 20);
}

} // namespace
