/*
 * Configures a family of ready-made particle effects that share one built-in spot texture. Each
 * effect has two factories: create() goes through the virtual init(), which supplies that class's
 * DEFAULT_COUNT, and createWithTotalParticles() passes the caller's count; both end in the class's
 * initWithTotalParticles(). That method runs the quad system's own initialisation first, then
 * overwrites motion, colour, size and emission fields, and finally picks up the shared texture.
 * Placement comes from the window size read at that moment, so a later resize does not move an
 * existing emitter. A missing texture does not make an effect fail.
 */
#include "2d/particles/ParticleExamples.h"

#include "2d/SceneContext.h"
#include "base/Log.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

#include <new>

namespace cc {

namespace {

// 32 x 32 RGBA PNG: white, with a soft round spot of alpha that fades to 0
// about 13 pixels from the centre.
const unsigned char kSpotPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x20, 0x08, 0x06, 0x00, 0x00, 0x00, 0x73, 0x7a, 0x7a,
    0xf4, 0x00, 0x00, 0x01, 0xc0, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0xed, 0x97, 0x2d, 0x6f, 0xc2,
    0x50, 0x14, 0x86, 0xa1, 0x2d, 0x84, 0x8e, 0x84, 0x90, 0x85, 0x06, 0x57, 0x41, 0x10, 0x04, 0x43,
    0x90, 0x4b, 0x48, 0x48, 0x50, 0xb5, 0x08, 0x12, 0x04, 0x09, 0x12, 0x31, 0x89, 0xa8, 0x98, 0xc5,
    0xd6, 0xa0, 0x67, 0x50, 0x98, 0x29, 0x3c, 0x8e, 0x1f, 0x80, 0x9b, 0xc3, 0x21, 0xf7, 0x1b, 0xd8,
    0x7b, 0x93, 0x47, 0x91, 0x91, 0x75, 0x83, 0xac, 0x77, 0x09, 0xe2, 0x31, 0x27, 0xe7, 0xbc, 0xe7,
    0xe3, 0x7e, 0xf4, 0x36, 0x77, 0x3a, 0x9d, 0x72, 0x59, 0x92, 0xbb, 0x17, 0x70, 0x45, 0x70, 0xfe,
    0x8c, 0x3f, 0x29, 0xc0, 0x11, 0x9e, 0x28, 0x8a, 0x92, 0xf0, 0xa1, 0x84, 0xcd, 0xc3, 0xe7, 0xe6,
    0x05, 0x18, 0xd1, 0x82, 0x78, 0x10, 0x15, 0xf1, 0x28, 0x02, 0x51, 0x87, 0x00, 0x5b, 0x05, 0x9f,
    0x42, 0xda, 0x42, 0xd2, 0x24, 0x77, 0xe9, 0xb2, 0x4a, 0xb2, 0x50, 0x34, 0x45, 0x4b, 0xb4, 0xa1,
    0x85, 0x2d, 0xc4, 0xa7, 0x4a, 0x8c, 0x7b, 0x6d, 0x01, 0x66, 0xa4, 0x65, 0x51, 0x43, 0xdc, 0x24,
    0xea, 0x8a, 0x27, 0xd1, 0x17, 0x03, 0xe8, 0x63, 0xeb, 0xe2, 0x13, 0x12, 0x53, 0x46, 0xe3, 0x57,
    0x05, 0xb8, 0x08, 0x98, 0xf1, 0x36, 0x44, 0x47, 0xf4, 0x44, 0x24, 0x86, 0x62, 0x2c, 0x26, 0x30,
    0xc6, 0x16, 0xe1, 0xd3, 0x21, 0x26, 0x40, 0xc3, 0xfd, 0x69, 0x01, 0x0e, 0x23, 0xac, 0x21, 0xd4,
    0xa5, 0x53, 0x93, 0x64, 0x2a, 0x9e, 0xc5, 0x5c, 0xc4, 0x30, 0xc7, 0x36, 0xc5, 0x67, 0x40, 0x4c,
    0x03, 0x0d, 0xff, 0xd2, 0x9e, 0xb8, 0x54, 0x40, 0x81, 0x75, 0x0c, 0xe9, 0xc6, 0x08, 0x8e, 0xc4,
    0x8c, 0x84, 0x0b, 0x91, 0x88, 0x25, 0x24, 0xd8, 0x62, 0x7c, 0x46, 0xc4, 0x74, 0xd0, 0xa8, 0xa2,
    0x99, 0xaa, 0x00, 0x87, 0x9d, 0x5c, 0x67, 0x3d, 0x7b, 0x74, 0x65, 0x84, 0x5f, 0x48, 0xf6, 0x2a,
    0xd6, 0xe2, 0x0d, 0xd6, 0xd8, 0x12, 0x7c, 0x66, 0xc4, 0xf4, 0xd0, 0xa8, 0xa3, 0xe9, 0xa4, 0x29,
    0xc0, 0xe3, 0x38, 0x85, 0x8c, 0x31, 0x62, 0xb4, 0x31, 0x09, 0x56, 0x62, 0x23, 0xb6, 0x62, 0x07,
    0x5b, 0x6c, 0x2b, 0x7c, 0x62, 0x62, 0x22, 0x34, 0x42, 0x34, 0xbd, 0x34, 0x05, 0x14, 0x39, 0xd3,
    0x4d, 0x76, 0xf6, 0x90, 0xf5, 0x5d, 0xd0, 0xe5, 0x86, 0xa4, 0x7b, 0xf1, 0x0e, 0x7b, 0x6c, 0x1b,
    0x7c, 0x16, 0xc4, 0x0c, 0xd1, 0x68, 0xa2, 0x59, 0xfc, 0xae, 0x80, 0x3c, 0xb7, 0x5a, 0xc0, 0xe8,
    0xfa, 0xec, 0xf0, 0x39, 0x9d, 0xad, 0xe9, 0xd6, 0x24, 0x3c, 0x88, 0x23, 0x1c, 0xb0, 0x6d, 0xf1,
    0x49, 0x88, 0x19, 0xa3, 0xd1, 0x42, 0xb3, 0x74, 0x7e, 0x6d, 0x7f, 0x55, 0x80, 0xcf, 0x9a, 0xb5,
    0xd9, 0x48, 0x13, 0x46, 0xba, 0x64, 0xbd, 0x77, 0x74, 0x6d, 0x12, 0x7f, 0xc0, 0x11, 0xdb, 0x0e,
    0x9f, 0x25, 0x31, 0x13, 0x34, 0xda, 0x68, 0xfa, 0xff, 0xa2, 0x80, 0x4c, 0x97, 0x20, 0xf3, 0x4d,
    0x68, 0xc5, 0x31, 0xcc, 0xfc, 0x22, 0xca, 0xfc, 0x2a, 0xb6, 0xe2, 0x63, 0x94, 0xf9, 0xe7, 0xd8,
    0x8a, 0x07, 0x89, 0x15, 0x4f, 0x32, 0x2b, 0x1e, 0xa5, 0x56, 0x3c, 0xcb, 0xad, 0xf9, 0x31, 0xb9,
    0xff, 0x1b, 0xde, 0x9c, 0x4f, 0xe2, 0x0c, 0x89, 0x5d, 0x29, 0xfa, 0xda, 0x8c, 0x00, 0x00, 0x00,
    0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82,
};

} // namespace

// A const pointer at namespace scope has internal linkage by default; the extern declaration in
// the included header is what makes this definition visible to other files. The key must stay
// distinct from the other keys in the texture cache, because the lookup below accepts whatever
// texture is stored under it.
const char* const DEFAULT_PARTICLE_TEXTURE_KEY = "/__firePngData";

// Looks in the cache first and decodes kSpotPng only on a miss, so effects created later reuse the
// same texture. A failure stores nothing under the key, so the next call tries the whole decode
// again, and logs again if the data still does not decode.
Texture2D* getDefaultParticleTexture()
{
    TextureCache* cache = SceneContext::getInstance()->getTextureCache();
    if (Texture2D* texture = cache->getTextureForKey(DEFAULT_PARTICLE_TEXTURE_KEY))
        return texture;
    // The nothrow form turns an allocation failure into a null result, which the callers treat as
    // "no texture", instead of an exception passing through their init.
    Image* image = new (std::nothrow) Image();
    if (!image)
        return nullptr;
    Texture2D* texture = nullptr;
    // sizeof gives the full byte count only because kSpotPng is an array visible here; behind a
    // plain pointer it would give the size of the pointer.
    if (image->initWithImageData(kSpotPng, sizeof(kSpotPng)))
        texture = cache->addImageWithKey(image, DEFAULT_PARTICLE_TEXTURE_KEY);
    else
        log("ParticleSystem: the built-in particle image does not decode");
    // Drops the reference taken by new, on the success path and the decode failure path alike. It
    // has to come after addImageWithKey, which still needs the image.
    image->release();
    return texture;
}

// Calls init() rather than the counted version, so the count comes from DEFAULT_COUNT in the class
// and a subclass override of init() would be respected only if the created type were that
// subclass.
ParticleFire* ParticleFire::create()
{
    return createWith<ParticleFire>([](ParticleFire* p) { return p->init(); });
}

ParticleFire* ParticleFire::createWithTotalParticles(int numberOfParticles)
{
    // The lambda captures the parameter by reference, which is valid only while this call runs;
    // createWith must use it at once and not keep it. The other counted factories rely on the same
    // rule.
    return createWith<ParticleFire>([&](ParticleFire* p) { return p->initWithTotalParticles(numberOfParticles); });
}

// A column of large spots rising from near the bottom of the window. At 60 units per second for 3
// seconds, a particle of base speed and life climbs about 180 units. Returns false only when the
// base initialisation fails.
bool ParticleFire::initWithTotalParticles(int numberOfParticles)
{
    // Must run before the assignments below: it sets up the particle storage and _totalParticles,
    // which the emission rate reads. On failure the effect's fields are left untouched.
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles))
        return false;
    _duration = -1.0f;
    // Selects the motion model that reads the _modeA fields; the values that follow have an effect
    // only in this mode.
    _emitterMode = Mode::GRAVITY;
    _modeA.gravity = Vec2(0.0f, 0.0f);
    _modeA.speed = 60.0f;
    _modeA.speedVar = 20.0f;
    _modeA.radialAccel = 0.0f;
    _modeA.radialAccelVar = 0.0f;
    // Angles are in degrees, with 90 pointing up and -90 pointing down, as the falling effects
    // further below use it.
    _angle = 90.0f;
    _angleVar = 10.0f;
    const Size& winSize = SceneContext::getInstance()->getWinSize();
    setPosition(Vec2(winSize.width / 2, 60.0f));
    _posVar = Vec2(40.0f, 20.0f);
    _life = 3.0f;
    _lifeVar = 0.25f;
    _startSize = 54.0f;
    _startSizeVar = 10.0f;
    // A marker value, not a real size: particles keep their own starting size for their whole
    // life, including the random part from _startSizeVar.
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    // Count divided by base life keeps the pool just about full: 250 particles / 3 s is about 83.3
    // per second, and 83.3 births per second living 3 s give 250 alive. The divisor repeats _life,
    // so change the two together.
    _emissionRate = static_cast<float>(_totalParticles) / 3.0f;
    _startColor = Color4F(0.76f, 0.25f, 0.12f, 1.0f);
    _startColorVar = Color4F(0.0f, 0.0f, 0.0f, 0.0f);
    // The end colour is opaque black. With additive blending black adds nothing to the picture, so
    // particles fade out through colour although alpha stays at 1.
    _endColor = Color4F(0.0f, 0.0f, 0.0f, 1.0f);
    _endColorVar = Color4F(0.0f, 0.0f, 0.0f, 0.0f);
    // On null the system keeps whatever texture it had, and init still succeeds; the same holds in
    // the other effects.
    if (Texture2D* texture = getDefaultParticleTexture())
        setTexture(texture);
    setBlendAdditive(true);
    return true;
}

ParticleFireworks* ParticleFireworks::create()
{
    return createWith<ParticleFireworks>([](ParticleFireworks* p) { return p->init(); });
}

ParticleFireworks* ParticleFireworks::createWithTotalParticles(int numberOfParticles)
{
    return createWith<ParticleFireworks>([&](ParticleFireworks* p) { return p->initWithTotalParticles(numberOfParticles); });
}

// A fountain that rises and falls back under gravity. A particle shot straight up at 180 against
// -90 slows to a stop after 2 s, 180 units above the emitter, and at its base life of 3.5 s has
// dropped to about 79 units above it.
bool ParticleFireworks::initWithTotalParticles(int numberOfParticles)
{
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles))
        return false;
    _duration = -1.0f;
    _emitterMode = Mode::GRAVITY;
    _modeA.gravity = Vec2(0.0f, -90.0f);
    _modeA.speed = 180.0f;
    _modeA.speedVar = 50.0f;
    _modeA.radialAccel = 0.0f;
    _modeA.radialAccelVar = 0.0f;
    _angle = 90.0f;
    _angleVar = 20.0f;
    const Size& winSize = SceneContext::getInstance()->getWinSize();
    setPosition(Vec2(winSize.width / 2, winSize.height / 2));
    _life = 3.5f;
    _lifeVar = 1.0f;
    _startSize = 8.0f;
    _startSizeVar = 2.0f;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    // Uses the stored _totalParticles and the base life again: 1500 / 3.5 is about 429 per second.
    // A shorter _life without a new divisor would leave part of the pool idle.
    _emissionRate = static_cast<float>(_totalParticles) / 3.5f;
    _startColor = Color4F(0.5f, 0.5f, 0.5f, 1.0f);
    // A spread as large as the base value lets each colour channel start anywhere from 0 to 1,
    // which gives particles of mixed hues.
    _startColorVar = Color4F(0.5f, 0.5f, 0.5f, 0.1f);
    _endColor = Color4F(0.1f, 0.1f, 0.1f, 0.2f);
    _endColorVar = Color4F(0.1f, 0.1f, 0.1f, 0.2f);
    if (Texture2D* texture = getDefaultParticleTexture())
        setTexture(texture);
    setBlendAdditive(false);
    return true;
}

ParticleSun* ParticleSun::create()
{
    return createWith<ParticleSun>([](ParticleSun* p) { return p->init(); });
}

ParticleSun* ParticleSun::createWithTotalParticles(int numberOfParticles)
{
    return createWith<ParticleSun>([&](ParticleSun* p) { return p->initWithTotalParticles(numberOfParticles); });
}

// A compact glowing ball. At 20 units per second for 1 s a particle moves about 20 units, less
// than its own base size of 30, so the spots overlap heavily around the centre and additive
// blending brightens the middle.
bool ParticleSun::initWithTotalParticles(int numberOfParticles)
{
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles))
        return false;
    setBlendAdditive(true);
    _duration = -1.0f;
    _emitterMode = Mode::GRAVITY;
    _modeA.gravity = Vec2(0.0f, 0.0f);
    _modeA.speed = 20.0f;
    _modeA.speedVar = 5.0f;
    _modeA.radialAccel = 0.0f;
    _modeA.radialAccelVar = 0.0f;
    _angle = 90.0f;
    // A spread of 360 degrees covers the full circle, so the base angle of 90 no longer favours a
    // direction.
    _angleVar = 360.0f;
    const Size& winSize = SceneContext::getInstance()->getWinSize();
    setPosition(Vec2(winSize.width / 2, winSize.height / 2));
    _posVar = Vec2(0.0f, 0.0f);
    _life = 1.0f;
    _lifeVar = 0.5f;
    _startSize = 30.0f;
    _startSizeVar = 10.0f;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    // The divisor is the base life of 1 s, written out to keep the same form as the other effects:
    // 350 particles give 350 births per second.
    _emissionRate = static_cast<float>(_totalParticles) / 1.0f;
    _startColor = Color4F(0.76f, 0.25f, 0.12f, 1.0f);
    _startColorVar = Color4F(0.0f, 0.0f, 0.0f, 0.0f);
    _endColor = Color4F(0.0f, 0.0f, 0.0f, 1.0f);
    _endColorVar = Color4F(0.0f, 0.0f, 0.0f, 0.0f);
    if (Texture2D* texture = getDefaultParticleTexture())
        setTexture(texture);
    return true;
}

ParticleGalaxy* ParticleGalaxy::create()
{
    return createWith<ParticleGalaxy>([](ParticleGalaxy* p) { return p->init(); });
}

ParticleGalaxy* ParticleGalaxy::createWithTotalParticles(int numberOfParticles)
{
    return createWith<ParticleGalaxy>([&](ParticleGalaxy* p) { return p->initWithTotalParticles(numberOfParticles); });
}

// A swirling disc. Particles leave the centre in all directions at 60, while an inward pull of 80
// and a sideways push of 80 bend their paths; as the two are equally strong, the motion turns
// rather than just falling back.
bool ParticleGalaxy::initWithTotalParticles(int numberOfParticles)
{
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles))
        return false;
    _duration = -1.0f;
    _emitterMode = Mode::GRAVITY;
    _modeA.gravity = Vec2(0.0f, 0.0f);
    _modeA.speed = 60.0f;
    _modeA.speedVar = 10.0f;
    // Negative radial acceleration points back to the emitter; a positive value would throw the
    // particles outwards and open up the disc.
    _modeA.radialAccel = -80.0f;
    _modeA.radialAccelVar = 0.0f;
    _modeA.tangentialAccel = 80.0f;
    _modeA.tangentialAccelVar = 0.0f;
    _angle = 90.0f;
    _angleVar = 360.0f;
    const Size& winSize = SceneContext::getInstance()->getWinSize();
    setPosition(Vec2(winSize.width / 2, winSize.height / 2));
    _posVar = Vec2(0.0f, 0.0f);
    _life = 4.0f;
    _lifeVar = 1.0f;
    _startSize = 37.0f;
    _startSizeVar = 10.0f;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    // 200 particles / 4 s gives 50 births per second, matched to _life above.
    _emissionRate = static_cast<float>(_totalParticles) / 4.0f;
    _startColor = Color4F(0.12f, 0.25f, 0.76f, 1.0f);
    _startColorVar = Color4F(0.0f, 0.0f, 0.0f, 0.0f);
    _endColor = Color4F(0.0f, 0.0f, 0.0f, 1.0f);
    _endColorVar = Color4F(0.0f, 0.0f, 0.0f, 0.0f);
    if (Texture2D* texture = getDefaultParticleTexture())
        setTexture(texture);
    setBlendAdditive(true);
    return true;
}

ParticleFlower* ParticleFlower::create()
{
    return createWith<ParticleFlower>([](ParticleFlower* p) { return p->init(); });
}

ParticleFlower* ParticleFlower::createWithTotalParticles(int numberOfParticles)
{
    return createWith<ParticleFlower>([&](ParticleFlower* p) { return p->initWithTotalParticles(numberOfParticles); });
}

// Like the swirling disc, but the inward pull of 60 is four times the sideways push of 15, so
// particles go out and come back along narrow, slightly bent loops. From speed 80, the pull alone
// would stop the outward motion after about 1.3 s, some 53 units out.
bool ParticleFlower::initWithTotalParticles(int numberOfParticles)
{
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles))
        return false;
    _duration = -1.0f;
    _emitterMode = Mode::GRAVITY;
    _modeA.gravity = Vec2(0.0f, 0.0f);
    _modeA.speed = 80.0f;
    _modeA.speedVar = 10.0f;
    _modeA.radialAccel = -60.0f;
    _modeA.radialAccelVar = 0.0f;
    _modeA.tangentialAccel = 15.0f;
    _modeA.tangentialAccelVar = 0.0f;
    _angle = 90.0f;
    _angleVar = 360.0f;
    const Size& winSize = SceneContext::getInstance()->getWinSize();
    setPosition(Vec2(winSize.width / 2, winSize.height / 2));
    _posVar = Vec2(0.0f, 0.0f);
    _life = 4.0f;
    _lifeVar = 1.0f;
    _startSize = 30.0f;
    _startSizeVar = 10.0f;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    _emissionRate = static_cast<float>(_totalParticles) / 4.0f;
    _startColor = Color4F(0.5f, 0.5f, 0.5f, 1.0f);
    // Red, green and blue can each start anywhere from 0 to 1, so neighbouring particles differ in
    // hue before they darken to the black end colour.
    _startColorVar = Color4F(0.5f, 0.5f, 0.5f, 0.5f);
    _endColor = Color4F(0.0f, 0.0f, 0.0f, 1.0f);
    _endColorVar = Color4F(0.0f, 0.0f, 0.0f, 0.0f);
    if (Texture2D* texture = getDefaultParticleTexture())
        setTexture(texture);
    setBlendAdditive(true);
    return true;
}

ParticleMeteor* ParticleMeteor::create()
{
    return createWith<ParticleMeteor>([](ParticleMeteor* p) { return p->init(); });
}

ParticleMeteor* ParticleMeteor::createWithTotalParticles(int numberOfParticles)
{
    return createWith<ParticleMeteor>([&](ParticleMeteor* p) { return p->initWithTotalParticles(numberOfParticles); });
}

// A glowing head with a tail. The start speed of 15 is small beside the acceleration, which soon
// decides the direction: over the base life of 2 s it moves a particle by 200 * 2 * 2 / 2 = 400
// units left and 400 up, so the tail points to the upper left of the emitter.
bool ParticleMeteor::initWithTotalParticles(int numberOfParticles)
{
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles))
        return false;
    _duration = -1.0f;
    _emitterMode = Mode::GRAVITY;
    _modeA.gravity = Vec2(-200.0f, 200.0f);
    _modeA.speed = 15.0f;
    _modeA.speedVar = 5.0f;
    _modeA.radialAccel = 0.0f;
    _modeA.radialAccelVar = 0.0f;
    _modeA.tangentialAccel = 0.0f;
    _modeA.tangentialAccelVar = 0.0f;
    _angle = 90.0f;
    _angleVar = 360.0f;
    const Size& winSize = SceneContext::getInstance()->getWinSize();
    setPosition(Vec2(winSize.width / 2, winSize.height / 2));
    _posVar = Vec2(0.0f, 0.0f);
    _life = 2.0f;
    _lifeVar = 1.0f;
    _startSize = 60.0f;
    _startSizeVar = 10.0f;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    // 150 particles / 2 s gives 75 births per second; the divisor follows _life.
    _emissionRate = static_cast<float>(_totalParticles) / 2.0f;
    _startColor = Color4F(0.2f, 0.4f, 0.7f, 1.0f);
    _startColorVar = Color4F(0.0f, 0.0f, 0.2f, 0.1f);
    _endColor = Color4F(0.0f, 0.0f, 0.0f, 1.0f);
    _endColorVar = Color4F(0.0f, 0.0f, 0.0f, 0.0f);
    if (Texture2D* texture = getDefaultParticleTexture())
        setTexture(texture);
    setBlendAdditive(true);
    return true;
}

ParticleSpiral* ParticleSpiral::create()
{
    return createWith<ParticleSpiral>([](ParticleSpiral* p) { return p->init(); });
}

ParticleSpiral* ParticleSpiral::createWithTotalParticles(int numberOfParticles)
{
    return createWith<ParticleSpiral>([&](ParticleSpiral* p) { return p->initWithTotalParticles(numberOfParticles); });
}

// Motion, position, life and size have no random part, so particles follow one another along the
// same curve and draw it as a line. Only their colours differ. A nonzero spread in any of those
// fields would blur the line.
bool ParticleSpiral::initWithTotalParticles(int numberOfParticles)
{
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles))
        return false;
    _duration = -1.0f;
    _emitterMode = Mode::GRAVITY;
    _modeA.gravity = Vec2(0.0f, 0.0f);
    _modeA.speed = 150.0f;
    _modeA.speedVar = 0.0f;
    // The strong pull turns the particles round quickly: from speed 150 it would cancel the
    // outward motion after about 0.4 s, near 30 units from the centre, if it acted alone.
    _modeA.radialAccel = -380.0f;
    _modeA.radialAccelVar = 0.0f;
    _modeA.tangentialAccel = 45.0f;
    _modeA.tangentialAccelVar = 0.0f;
    _angle = 90.0f;
    _angleVar = 0.0f;
    const Size& winSize = SceneContext::getInstance()->getWinSize();
    setPosition(Vec2(winSize.width / 2, winSize.height / 2));
    _posVar = Vec2(0.0f, 0.0f);
    _life = 12.0f;
    _lifeVar = 0.0f;
    _startSize = 20.0f;
    _startSizeVar = 0.0f;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    // 500 / 12 is about 41.7 births per second, so consecutive particles are about 24 ms apart on
    // the curve.
    _emissionRate = static_cast<float>(_totalParticles) / 12.0f;
    _startColor = Color4F(0.5f, 0.5f, 0.5f, 1.0f);
    _startColorVar = Color4F(0.5f, 0.5f, 0.5f, 0.0f);
    _endColor = Color4F(0.5f, 0.5f, 0.5f, 1.0f);
    _endColorVar = Color4F(0.5f, 0.5f, 0.5f, 0.0f);
    if (Texture2D* texture = getDefaultParticleTexture())
        setTexture(texture);
    setBlendAdditive(false);
    return true;
}

ParticleExplosion* ParticleExplosion::create()
{
    return createWith<ParticleExplosion>([](ParticleExplosion* p) { return p->init(); });
}

ParticleExplosion* ParticleExplosion::createWithTotalParticles(int numberOfParticles)
{
    return createWith<ParticleExplosion>([&](ParticleExplosion* p) { return p->initWithTotalParticles(numberOfParticles); });
}

// A single burst instead of a steady stream: emission stops after 0.1 s, and the particles then
// fly on and fade for their own, much longer life of about 5 s.
bool ParticleExplosion::initWithTotalParticles(int numberOfParticles)
{
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles))
        return false;
    // The only positive duration among these effects. The emission rate below divides by the same
    // 0.1, so change both together.
    _duration = 0.1f;
    _emitterMode = Mode::GRAVITY;
    _modeA.gravity = Vec2(0.0f, 0.0f);
    _modeA.speed = 70.0f;
    _modeA.speedVar = 40.0f;
    _modeA.radialAccel = 0.0f;
    _modeA.radialAccelVar = 0.0f;
    _modeA.tangentialAccel = 0.0f;
    _modeA.tangentialAccelVar = 0.0f;
    _angle = 90.0f;
    _angleVar = 360.0f;
    const Size& winSize = SceneContext::getInstance()->getWinSize();
    setPosition(Vec2(winSize.width / 2, winSize.height / 2));
    _posVar = Vec2(0.0f, 0.0f);
    _life = 5.0f;
    _lifeVar = 2.0f;
    _startSize = 15.0f;
    _startSizeVar = 10.0f;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    // Divides by the duration, not by the life, to send out the full pool within the burst: 700 /
    // 0.1 = 7000 per second, and over 0.1 s that makes 700.
    _emissionRate = static_cast<float>(_totalParticles) / 0.1f;
    _startColor = Color4F(0.7f, 0.1f, 0.2f, 1.0f);
    _startColorVar = Color4F(0.5f, 0.5f, 0.5f, 0.0f);
    // Alpha ends at 0 because this effect does not blend additively; black would show as dark
    // spots here instead of vanishing.
    _endColor = Color4F(0.5f, 0.5f, 0.5f, 0.0f);
    _endColorVar = Color4F(0.5f, 0.5f, 0.5f, 0.0f);
    if (Texture2D* texture = getDefaultParticleTexture())
        setTexture(texture);
    setBlendAdditive(false);
    return true;
}

ParticleSmoke* ParticleSmoke::create()
{
    return createWith<ParticleSmoke>([](ParticleSmoke* p) { return p->init(); });
}

ParticleSmoke* ParticleSmoke::createWithTotalParticles(int numberOfParticles)
{
    return createWith<ParticleSmoke>([&](ParticleSmoke* p) { return p->initWithTotalParticles(numberOfParticles); });
}

// A slow, narrow plume from the middle of the bottom edge. At 25 units per second for 4 s it rises
// about 100 units, and its large spots of base size 60 merge into one cloud.
bool ParticleSmoke::initWithTotalParticles(int numberOfParticles)
{
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles))
        return false;
    _duration = -1.0f;
    _emitterMode = Mode::GRAVITY;
    _modeA.gravity = Vec2(0.0f, 0.0f);
    _modeA.speed = 25.0f;
    _modeA.speedVar = 10.0f;
    _modeA.radialAccel = 0.0f;
    _modeA.radialAccelVar = 0.0f;
    _angle = 90.0f;
    _angleVar = 5.0f;
    const Size& winSize = SceneContext::getInstance()->getWinSize();
    setPosition(Vec2(winSize.width / 2, 0.0f));
    _posVar = Vec2(20.0f, 0.0f);
    _life = 4.0f;
    _lifeVar = 1.0f;
    _startSize = 60.0f;
    _startSizeVar = 10.0f;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    _emissionRate = static_cast<float>(_totalParticles) / 4.0f;
    _startColor = Color4F(0.8f, 0.8f, 0.8f, 1.0f);
    // The three channels vary by only 0.02 around 0.8, which keeps the tint close to neutral grey.
    _startColorVar = Color4F(0.02f, 0.02f, 0.02f, 0.0f);
    _endColor = Color4F(0.0f, 0.0f, 0.0f, 1.0f);
    _endColorVar = Color4F(0.0f, 0.0f, 0.0f, 0.0f);
    if (Texture2D* texture = getDefaultParticleTexture())
        setTexture(texture);
    setBlendAdditive(false);
    return true;
}

ParticleSnow* ParticleSnow::create()
{
    return createWith<ParticleSnow>([](ParticleSnow* p) { return p->init(); });
}

ParticleSnow* ParticleSnow::createWithTotalParticles(int numberOfParticles)
{
    return createWith<ParticleSnow>([&](ParticleSnow* p) { return p->initWithTotalParticles(numberOfParticles); });
}

// Slow flakes over the full width of the window. They drift down at about 5 units per second with
// almost no gravity, and the small random radial and tangential accelerations make their paths
// differ.
bool ParticleSnow::initWithTotalParticles(int numberOfParticles)
{
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles))
        return false;
    _duration = -1.0f;
    _emitterMode = Mode::GRAVITY;
    _modeA.gravity = Vec2(0.0f, -1.0f);
    _modeA.speed = 5.0f;
    _modeA.speedVar = 1.0f;
    _modeA.radialAccel = 0.0f;
    _modeA.radialAccelVar = 1.0f;
    _modeA.tangentialAccel = 0.0f;
    _modeA.tangentialAccelVar = 1.0f;
    _angle = -90.0f;
    _angleVar = 5.0f;
    const Size& winSize = SceneContext::getInstance()->getWinSize();
    // Starts 10 units above the top edge. The largest flake is 10 + 5 = 15 wide, so it reaches 7.5
    // from its centre and is not seen popping into view.
    setPosition(Vec2(winSize.width / 2, winSize.height + 10.0f));
    // Half the width on either side of the centre covers the window: at a width of 480, x runs
    // from 0 to 480.
    _posVar = Vec2(winSize.width / 2, 0.0f);
    _life = 45.0f;
    _lifeVar = 15.0f;
    _startSize = 10.0f;
    _startSizeVar = 5.0f;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    // A fixed rate, not derived from the count, so a larger numberOfParticles does not make the
    // snow denser. At the base life of 45 s about 450 flakes are alive, and even if all lived 60 s
    // there would be 600, within the default 700.
    _emissionRate = 10.0f;
    _startColor = Color4F(1.0f, 1.0f, 1.0f, 1.0f);
    _startColorVar = Color4F(0.0f, 0.0f, 0.0f, 0.0f);
    _endColor = Color4F(1.0f, 1.0f, 1.0f, 0.0f);
    _endColorVar = Color4F(0.0f, 0.0f, 0.0f, 0.0f);
    if (Texture2D* texture = getDefaultParticleTexture())
        setTexture(texture);
    setBlendAdditive(false);
    return true;
}

ParticleRain* ParticleRain::create()
{
    return createWith<ParticleRain>([](ParticleRain* p) { return p->init(); });
}

ParticleRain* ParticleRain::createWithTotalParticles(int numberOfParticles)
{
    return createWith<ParticleRain>([&](ParticleRain* p) { return p->initWithTotalParticles(numberOfParticles); });
}

// Small, fast drops across the window width, starting at the top edge. At 130 units per second for
// 4.5 s, plus about 101 units from gravity, a drop falls some 686 units, so on much taller windows
// it ends before the bottom.
bool ParticleRain::initWithTotalParticles(int numberOfParticles)
{
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles))
        return false;
    _duration = -1.0f;
    _emitterMode = Mode::GRAVITY;
    // The sideways part slants the fall slightly: 10 * 4.5 * 4.5 / 2 is about 101 units to the
    // right over a drop's life.
    _modeA.gravity = Vec2(10.0f, -10.0f);
    _modeA.speed = 130.0f;
    _modeA.speedVar = 30.0f;
    _modeA.radialAccel = 0.0f;
    _modeA.radialAccelVar = 1.0f;
    _modeA.tangentialAccel = 0.0f;
    _modeA.tangentialAccelVar = 1.0f;
    _angle = -90.0f;
    _angleVar = 5.0f;
    const Size& winSize = SceneContext::getInstance()->getWinSize();
    setPosition(Vec2(winSize.width / 2, winSize.height));
    _posVar = Vec2(winSize.width / 2, 0.0f);
    _life = 4.5f;
    _lifeVar = 0.0f;
    _startSize = 4.0f;
    _startSizeVar = 2.0f;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    // Fixed like the snow rate: 20 per second living 4.5 s keep about 90 drops alive, whatever
    // count was asked for above that. Raise this value, not the count, for heavier rain.
    _emissionRate = 20.0f;
    _startColor = Color4F(0.7f, 0.8f, 1.0f, 1.0f);
    _startColorVar = Color4F(0.0f, 0.0f, 0.0f, 0.0f);
    _endColor = Color4F(0.7f, 0.8f, 1.0f, 0.5f);
    _endColorVar = Color4F(0.0f, 0.0f, 0.0f, 0.0f);
    if (Texture2D* texture = getDefaultParticleTexture())
        setTexture(texture);
    setBlendAdditive(false);
    return true;
}

} // namespace cc
