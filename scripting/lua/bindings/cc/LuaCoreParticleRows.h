/*
 * Ties each particle class to the name it has in Lua, so that binding code can go from the C++
 * type to the script's class name.
 */
#pragma once
// Lua type names of the particle systems, their ready-made effects and the
// particle batch node.

#include "lua/bindings/cc/LuaCoreBindings.h"

namespace cc {
// Forward declarations are enough to name the types, which spares users of this header the
// particle headers.
class ParticleSystem;
class ParticleSystemQuad;
class ParticleBatchNode;
class ParticleFire;
class ParticleFireworks;
class ParticleSun;
class ParticleGalaxy;
class ParticleFlower;
class ParticleMeteor;
class ParticleSpiral;
class ParticleExplosion;
class ParticleSmoke;
class ParticleSnow;
class ParticleRain;
} // namespace cc

// The entries stand outside namespace cc, hence the qualified names. Each string has to match the
// base names passed to declareClass, such as "cc.ParticleSystemQuad" for the examples.
CORVID_LUA_TYPE(cc::ParticleSystem, "cc.ParticleSystem")
CORVID_LUA_TYPE(cc::ParticleSystemQuad, "cc.ParticleSystemQuad")
CORVID_LUA_TYPE(cc::ParticleBatchNode, "cc.ParticleBatchNode")
CORVID_LUA_TYPE(cc::ParticleFire, "cc.ParticleFire")
CORVID_LUA_TYPE(cc::ParticleFireworks, "cc.ParticleFireworks")
CORVID_LUA_TYPE(cc::ParticleSun, "cc.ParticleSun")
CORVID_LUA_TYPE(cc::ParticleGalaxy, "cc.ParticleGalaxy")
CORVID_LUA_TYPE(cc::ParticleFlower, "cc.ParticleFlower")
CORVID_LUA_TYPE(cc::ParticleMeteor, "cc.ParticleMeteor")
CORVID_LUA_TYPE(cc::ParticleSpiral, "cc.ParticleSpiral")
CORVID_LUA_TYPE(cc::ParticleExplosion, "cc.ParticleExplosion")
CORVID_LUA_TYPE(cc::ParticleSmoke, "cc.ParticleSmoke")
CORVID_LUA_TYPE(cc::ParticleSnow, "cc.ParticleSnow")
CORVID_LUA_TYPE(cc::ParticleRain, "cc.ParticleRain")
