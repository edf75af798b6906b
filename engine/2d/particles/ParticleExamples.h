/*
 * Declares a set of effect classes with one common shape: a default particle count, two factories,
 * and two overridden initialisers. The init() without arguments forwards the class's own count to
 * initWithTotalParticles(), where the effect's look is set, so both factories lead to the same
 * setup code. The classes add no data of their own; they only give values to fields inherited from
 * the quad particle system, which can still be changed after creation.
 */
#pragma once
// Ready-made effects: quad particle systems configured in code (gravity
// mode), all drawing with one small soft white spot texture built into the
// program and shared through the texture cache under DEFAULT_TEXTURE_KEY.

#include "2d/particles/ParticleSystemQuad.h"

namespace cc {

// The shared spot texture (decoded and cached on first use); null when it
// cannot be made.
Texture2D* getDefaultParticleTexture();
// Key of that texture in the texture cache.
extern const char* const DEFAULT_PARTICLE_TEXTURE_KEY;

// A rising column; its emission rate follows the count, so a smaller count gives a thinner flame
// at the same height.
class ParticleFire : public ParticleSystemQuad {
public:
    static constexpr int DEFAULT_COUNT = 250;
    static ParticleFire* create();
    static ParticleFire* createWithTotalParticles(int numberOfParticles);
    // Overriding the virtual init() means that code which initialises through a base pointer also
    // gets this effect with its default count.
    bool init() override { return initWithTotalParticles(DEFAULT_COUNT); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

// A gravity fountain with the largest default count here, because its small spots of base size 8
// need numbers to fill the spray.
class ParticleFireworks : public ParticleSystemQuad {
public:
    static constexpr int DEFAULT_COUNT = 1500;
    static ParticleFireworks* create();
    static ParticleFireworks* createWithTotalParticles(int numberOfParticles);
    bool init() override { return initWithTotalParticles(DEFAULT_COUNT); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

// A glow that hardly spreads beyond the size of its spots.
class ParticleSun : public ParticleSystemQuad {
public:
    static constexpr int DEFAULT_COUNT = 350;
    static ParticleSun* create();
    static ParticleSun* createWithTotalParticles(int numberOfParticles);
    bool init() override { return initWithTotalParticles(DEFAULT_COUNT); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

// A disc bent by equal inward and sideways accelerations.
class ParticleGalaxy : public ParticleSystemQuad {
public:
    static constexpr int DEFAULT_COUNT = 200;
    static ParticleGalaxy* create();
    static ParticleGalaxy* createWithTotalParticles(int numberOfParticles);
    bool init() override { return initWithTotalParticles(DEFAULT_COUNT); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

// Loops out and back, as the inward pull far outweighs the sideways one.
class ParticleFlower : public ParticleSystemQuad {
public:
    static constexpr int DEFAULT_COUNT = 250;
    static ParticleFlower* create();
    static ParticleFlower* createWithTotalParticles(int numberOfParticles);
    bool init() override { return initWithTotalParticles(DEFAULT_COUNT); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

// A tail driven by diagonal gravity; turn the gravity vector to turn the tail.
class ParticleMeteor : public ParticleSystemQuad {
public:
    static constexpr int DEFAULT_COUNT = 150;
    static ParticleMeteor* create();
    static ParticleMeteor* createWithTotalParticles(int numberOfParticles);
    bool init() override { return initWithTotalParticles(DEFAULT_COUNT); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

// One curve traced by identical paths, so the count sets how closely the particles follow each
// other.
class ParticleSpiral : public ParticleSystemQuad {
public:
    static constexpr int DEFAULT_COUNT = 500;
    static ParticleSpiral* create();
    static ParticleSpiral* createWithTotalParticles(int numberOfParticles);
    bool init() override { return initWithTotalParticles(DEFAULT_COUNT); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

// A short burst that sends out its whole count once, so the count is the size of the blast.
class ParticleExplosion : public ParticleSystemQuad {
public:
    static constexpr int DEFAULT_COUNT = 700;
    static ParticleExplosion* create();
    static ParticleExplosion* createWithTotalParticles(int numberOfParticles);
    bool init() override { return initWithTotalParticles(DEFAULT_COUNT); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

// A narrow plume starting at the bottom edge of the window.
class ParticleSmoke : public ParticleSystemQuad {
public:
    static constexpr int DEFAULT_COUNT = 200;
    static ParticleSmoke* create();
    static ParticleSmoke* createWithTotalParticles(int numberOfParticles);
    bool init() override { return initWithTotalParticles(DEFAULT_COUNT); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

// Emits at a fixed rate; the count is only an upper limit, not a density setting.
class ParticleSnow : public ParticleSystemQuad {
public:
    static constexpr int DEFAULT_COUNT = 700;
    static ParticleSnow* create();
    static ParticleSnow* createWithTotalParticles(int numberOfParticles);
    bool init() override { return initWithTotalParticles(DEFAULT_COUNT); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

// Also emits at a fixed rate, with about 90 drops alive at a time, far below the default count.
class ParticleRain : public ParticleSystemQuad {
public:
    static constexpr int DEFAULT_COUNT = 1000;
    static ParticleRain* create();
    static ParticleRain* createWithTotalParticles(int numberOfParticles);
    bool init() override { return initWithTotalParticles(DEFAULT_COUNT); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

} // namespace cc
