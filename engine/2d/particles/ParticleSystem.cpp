/*
 * Runs a particle emitter from setup to removal. An init method allocates zeroed records, and a
 * property list may then fill the settings that initParticle randomises for each new record. Every
 * update emits first, then walks the live records, which sit packed at the front of the array,
 * moving each one and passing it to updateQuadWithParticle or removing it by swapping in the last.
 * Without a batch node a visible system ends the pass with postStep; with one, each record also
 * owns a quad slot in the batch's atlas, and that numbering must stay free of duplicates.
 */
#include "2d/particles/ParticleSystem.h"

#include "2d/particles/ParticleBatchNode.h"
#include "base/Base64.h"
#include "2d/SceneContext.h"
#include "base/Log.h"
#include "base/ZipUtils.h"
#include "math/Mat4.h"
#include "math/Vec3.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace cc {

namespace {

// Settings are kept in degrees; only the values fed to sin and cos are converted, once per
// particle at emission.
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;

// A value in [-1, 1] from the C library's generator, in single precision.
inline float randomMinus1To1()
{
    // A rand() of 0 gives -1 and 1073741824 gives 0. The largest 31-bit value rounds up to
    // 2147483648 as a float, so 1 can be reached as well.
    return 2.0f * (static_cast<float>(std::rand()) * (1.0f / 2147483648.0f)) - 1.0f;
}

inline float clamp01(float v)
{
    // The argument order matters for NaN: std::max(0, NaN) yields its first argument, so a NaN
    // becomes 0.
    return std::min(1.0f, std::max(0.0f, v));
}

const Value& lookup(const ValueMap& dict, const char* key)
{
    // Static, so the returned reference stays valid for a missing key; the caller then converts an
    // empty Value instead of having to test for presence.
    static const Value none;
    auto it = dict.find(key);
    return it == dict.end() ? none : it->second;
}

float readFloat(const ValueMap& dict, const char* key)
{
    return lookup(dict, key).asFloat();
}

int readInt(const ValueMap& dict, const char* key)
{
    return lookup(dict, key).asInt();
}

// A float truncated toward zero into an unsigned GL enum; values no enum can
// have (negative, too large, not a number) give 0.
uint32_t truncatedEnum(float v)
{
    // The negated comparison also catches NaN, which fails every ordering test. Both bounds are
    // needed because converting an out-of-range float to an unsigned integer is undefined
    // behaviour. For example, 1.9 gives 1 and -3 gives 0.
    if (!(v >= 0.0f) || v >= 4294967296.0f)
        return 0;
    return static_cast<uint32_t>(v);
}

// FNV-1a over the bytes, for a cache key of embedded image data.
uint64_t hashBytes(const unsigned char* data, size_t size)
{
    // Each byte is mixed in by xor and then a multiplication that wraps modulo 2^64, so the result
    // depends on byte order as well as content. Equal data gives an equal key on every load.
    uint64_t h = 1469598103934665603ULL;
    for (size_t i = 0; i < size; ++i) {
        h ^= data[i];
        h *= 1099511628211ULL;
    }
    return h;
}

} // namespace

ParticleSystem* ParticleSystem::create(const std::string& plistFile)
{
    // The lambda's result reports whether initialisation worked; create relies on it to hand back
    // null for a bad file.
    return createWith<ParticleSystem>([&](ParticleSystem* p) { return p->initWithFile(plistFile); });
}

ParticleSystem* ParticleSystem::createWithTotalParticles(int numberOfParticles)
{
    return createWith<ParticleSystem>(
        [&](ParticleSystem* p) { return p->initWithTotalParticles(numberOfParticles); });
}

ParticleSystem::ParticleSystem() = default;

ParticleSystem::~ParticleSystem()
{
    // The records come from calloc and realloc, so they must go back through free. The batch node
    // is not released because it was never retained.
    std::free(_particles);
    _particles = nullptr;
    if (_texture)
        _texture->release();
}

bool ParticleSystem::init()
{
    return initWithTotalParticles(150);
}

bool ParticleSystem::validTotal(int n, const char* operation)
{
    // Both ends are inclusive: 0 and 65536 pass, -1 and 65537 are refused. The upper limit also
    // keeps the byte sizes computed from the count small.
    if (n < 0 || n > MAX_PARTICLES) {
        log("ParticleSystem: %s: %d particles is outside 0..%d", operation, n, MAX_PARTICLES);
        return false;
    }
    return true;
}

bool ParticleSystem::initWithTotalParticles(int numberOfParticles)
{
    if (!validTotal(numberOfParticles, "initWithTotalParticles"))
        return false;
    // Frees the records of an earlier initialisation, so calling this again does not leak. The
    // counters are cleared before the allocation so that a failure leaves a consistent empty
    // system.
    std::free(_particles);
    _particles = nullptr;
    _allocatedParticles = 0;
    _totalParticles = 0;
    _particleCount = 0;
    // At least one record so that a zero-sized system still has an array.
    _particles = static_cast<Particle*>(std::calloc(static_cast<size_t>(std::max(numberOfParticles, 1)),
                                                    sizeof(Particle)));
    if (!_particles) {
        log("ParticleSystem: not enough memory for %d particles", numberOfParticles);
        return false;
    }
    // For a total of 0 the capacity is recorded as 0 although one record exists, so a later growth
    // still goes through realloc.
    _totalParticles = numberOfParticles;
    _allocatedParticles = numberOfParticles;
    // calloc left every atlasIndex at 0; inside a batch each record needs a slot of its own.
    if (_batchNode)
        numberAtlasIndices(_totalParticles);

    // These defaults overwrite earlier settings, so callers must configure the emitter after this
    // call, as initWithDictionary does.
    _isActive = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    _emitterMode = Mode::GRAVITY;
    _isAutoRemoveOnFinish = false;
    _positionType = PositionType::WORLD_SPACE;
    return true;
}

void ParticleSystem::numberAtlasIndices(int count)
{
    // The second bound keeps a count larger than the capacity from writing past the records.
    for (int i = 0; i < count && i < _allocatedParticles; ++i)
        _particles[i].atlasIndex = static_cast<uint32_t>(i);
}

bool ParticleSystem::growParticles(int n)
{
    // Capacity never shrinks here; a smaller total just leaves spare records at the end.
    if (n <= _allocatedParticles)
        return true;
    // The result goes to a local first because a failed realloc leaves the old block valid and
    // still owned by _particles. On success the block may have moved, so pointers to records taken
    // earlier must not be used afterwards.
    auto* grown = static_cast<Particle*>(std::realloc(_particles, sizeof(Particle) * static_cast<size_t>(n)));
    if (!grown) {
        log("ParticleSystem: not enough memory for %d particles", n);
        return false;
    }
    // realloc leaves the added bytes undefined. Growing from 100 to 150 clears the 50 records
    // starting at index 100.
    std::memset(static_cast<void*>(grown + _allocatedParticles), 0,
                sizeof(Particle) * static_cast<size_t>(n - _allocatedParticles));
    _particles = grown;
    _allocatedParticles = n;
    return true;
}

bool ParticleSystem::resizeBatchBlock(int n)
{
    // Compares with the current total, so it has to run before _totalParticles is changed.
    if (!_batchNode || n == _totalParticles)
        return true;
    return _batchNode->resizeChildBlock(this, n);
}

// The plain base class only stores the total; a total above the records
// would then let emission write past them, so the records grow here.
void ParticleSystem::setTotalParticles(int totalParticles)
{
    if (!validTotal(totalParticles, "setTotalParticles"))
        return;
    // Records grow before the batch block does. If the block cannot be resized, the total stays as
    // it was and the larger array is merely spare capacity.
    if (!growParticles(totalParticles) || !resizeBatchBlock(totalParticles))
        return;
    _totalParticles = totalParticles;
    // Shrinking drops the live particles at the end: with 100 alive and a new total of 40, records
    // 40 to 99 are no longer updated.
    _particleCount = std::min(_particleCount, _totalParticles);
    // Earlier removals may have shuffled the slots, so a surviving record could hold one beyond a
    // smaller block. Renumbering the whole capacity gives record i slot i again.
    if (_batchNode)
        numberAtlasIndices(_allocatedParticles);
}

// ---- property lists ----

bool ParticleSystem::initWithFile(const std::string& plistFile)
{
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(plistFile);
    ValueMap dict = files->getValueMapFromFile(fullPath);
    // An unreadable file would usually give an empty, zero-capacity emitter;
    // it is refused instead so that a missing effect does not pass as loaded.
    if (dict.empty()) {
        log("ParticleSystem: cannot read particle file \"%s\"", plistFile.c_str());
        return false;
    }
    std::string dirname;
    const size_t slash = plistFile.rfind('/');
    // The trailing slash is kept so that a file name can be appended directly: "fx/fire.plist"
    // gives "fx/". A name without a slash leaves the directory empty.
    if (slash != std::string::npos)
        dirname = plistFile.substr(0, slash + 1);
    return initWithDictionary(dict, dirname);
}

bool ParticleSystem::initWithDictionary(const ValueMap& dictionary)
{
    // An empty directory means that the texture name is used exactly as the dictionary gives it.
    return initWithDictionary(dictionary, "");
}

bool ParticleSystem::initWithDictionary(const ValueMap& dict, const std::string& dirname)
{
    const int maxParticles = readInt(dict, "maxParticles");
    // Has to come first: it resets the blend function and mode that are read below, and sets the
    // total from which the emission rate is derived.
    if (!initWithTotalParticles(maxParticles))
        return false;

    // Read before the blend source and the radius values, because a non-empty name changes how
    // those numbers are converted.
    _configName = lookup(dict, "configName").asString();
    _angle = readFloat(dict, "angle");
    _angleVar = readFloat(dict, "angleVariance");
    _duration = readFloat(dict, "duration");
    // With a configuration name the source factor is read as a float and truncated; without one it
    // is read directly as an integer.
    _blendFunc.src = _configName.empty() ? static_cast<uint32_t>(readInt(dict, "blendFuncSource"))
                                         : truncatedEnum(readFloat(dict, "blendFuncSource"));
    _blendFunc.dst = static_cast<uint32_t>(readInt(dict, "blendFuncDestination"));

    _startColor = Color4F(readFloat(dict, "startColorRed"), readFloat(dict, "startColorGreen"),
                          readFloat(dict, "startColorBlue"), readFloat(dict, "startColorAlpha"));
    _startColorVar = Color4F(readFloat(dict, "startColorVarianceRed"), readFloat(dict, "startColorVarianceGreen"),
                             readFloat(dict, "startColorVarianceBlue"), readFloat(dict, "startColorVarianceAlpha"));
    _endColor = Color4F(readFloat(dict, "finishColorRed"), readFloat(dict, "finishColorGreen"),
                        readFloat(dict, "finishColorBlue"), readFloat(dict, "finishColorAlpha"));
    _endColorVar = Color4F(readFloat(dict, "finishColorVarianceRed"), readFloat(dict, "finishColorVarianceGreen"),
                           readFloat(dict, "finishColorVarianceBlue"), readFloat(dict, "finishColorVarianceAlpha"));

    _startSize = readFloat(dict, "startParticleSize");
    _startSizeVar = readFloat(dict, "startParticleSizeVariance");
    _endSize = readFloat(dict, "finishParticleSize");
    _endSizeVar = readFloat(dict, "finishParticleSizeVariance");

    // This moves the node itself. The spawn offset inside the node, _sourcePosition, is not
    // touched by the dictionary.
    setPosition(readFloat(dict, "sourcePositionx"), readFloat(dict, "sourcePositiony"));
    _posVar = Vec2(readFloat(dict, "sourcePositionVariancex"), readFloat(dict, "sourcePositionVariancey"));

    _startSpin = readFloat(dict, "rotationStart");
    _startSpinVar = readFloat(dict, "rotationStartVariance");
    _endSpin = readFloat(dict, "rotationEnd");
    _endSpinVar = readFloat(dict, "rotationEndVariance");

    const int emitterType = readInt(dict, "emitterType");
    // Only the settings of the chosen mode are read; those of the other mode keep their previous
    // values. An unknown type fails after the fields above have already changed.
    if (emitterType == 0) {
        _emitterMode = Mode::GRAVITY;
        _modeA.gravity = Vec2(readFloat(dict, "gravityx"), readFloat(dict, "gravityy"));
        _modeA.speed = readFloat(dict, "speed");
        _modeA.speedVar = readFloat(dict, "speedVariance");
        _modeA.radialAccel = readFloat(dict, "radialAcceleration");
        _modeA.radialAccelVar = readFloat(dict, "radialAccelVariance");
        _modeA.tangentialAccel = readFloat(dict, "tangentialAcceleration");
        _modeA.tangentialAccelVar = readFloat(dict, "tangentialAccelVariance");
        _modeA.rotationIsDir = lookup(dict, "rotationIsDir").asBool();
    } else if (emitterType == 1) {
        _emitterMode = Mode::RADIUS;
        // For files with a configuration name, the two radii and the rotation speed go through an
        // integer, which loses any fraction. Their variances are read as floats in both cases.
        const bool integral = !_configName.empty();
        auto intThenFloat = [&](const char* key) {
            return integral ? static_cast<float>(readInt(dict, key)) : readFloat(dict, key);
        };
        // The start radius comes from "maxRadius" and the end radius from "minRadius", so a file
        // normally describes particles moving inward.
        _modeB.startRadius = intThenFloat("maxRadius");
        _modeB.startRadiusVar = readFloat(dict, "maxRadiusVariance");
        _modeB.endRadius = intThenFloat("minRadius");
        _modeB.endRadiusVar = dict.count("minRadiusVariance") ? readFloat(dict, "minRadiusVariance") : 0.0f;
        _modeB.rotatePerSecond = intThenFloat("rotatePerSecond");
        _modeB.rotatePerSecondVar = readFloat(dict, "rotatePerSecondVariance");
    } else {
        log("ParticleSystem: unknown emitter type %d", emitterType);
        return false;
    }

    _life = readFloat(dict, "particleLifespan");
    _lifeVar = readFloat(dict, "particleLifespanVariance");
    // Chosen so that births balance deaths at full capacity: 150 particles living 3 seconds give
    // 50 per second. Later changes to the life or the total do not recompute it.
    _emissionRate = static_cast<float>(_totalParticles) / _life;

    // A system already attached to a batch node skips everything about its own texture, and the
    // flip flag too.
    if (!_batchNode) {
        _opacityModifyRGB = false;

        std::string textureName = lookup(dict, "textureFileName").asString();
        const size_t slash = textureName.rfind('/');
        if (slash != std::string::npos) {
            // The texture is looked for beside the particle file. With directory "fx/",
            // "img/a.png" becomes "fx/a.png", while "fx/a.png" already matches and stays.
            if (!dirname.empty() && textureName.compare(0, slash + 1, dirname) != 0)
                textureName = dirname + textureName.substr(slash + 1);
        } else if (!dirname.empty() && !textureName.empty()) {
            textureName = dirname + textureName;
        }

        Texture2D* texture = nullptr;
        TextureCache* cache = SceneContext::getInstance()->getTextureCache();
        if (!textureName.empty()) {
            FileUtils* files = FileUtils::getInstance();
            // A missing texture file is not yet an error, since embedded data may follow, so the
            // notification is silenced for this attempt and the earlier setting is put back
            // afterwards.
            const bool notify = files->isPopupNotify();
            files->setPopupNotify(false);
            texture = cache->addImage(textureName);
            files->setPopupNotify(notify);
        }
        if (texture) {
            setTexture(texture);
        } else {
            // Embedded data is used only when no texture came from the file name. If there is none
            // either, loading still succeeds and the system has no texture.
            const std::string data = lookup(dict, "textureImageData").asString();
            if (!data.empty()) {
                unsigned char* decoded = nullptr;
                const int decodedLength = base64Decode(reinterpret_cast<const unsigned char*>(data.data()),
                                                       static_cast<unsigned int>(data.size()), &decoded);
                // Every exit from here on must free the buffers obtained so far; free accepts
                // null, so one path covers both a missing buffer and an empty result.
                if (!decoded || decodedLength <= 0) {
                    std::free(decoded);
                    log("ParticleSystem: the embedded texture is not Base64");
                    return false;
                }
                unsigned char* inflated = nullptr;
                const ssize_t inflatedLength = ZipUtils::inflateMemory(decoded, decodedLength, &inflated);
                std::free(decoded);
                if (!inflated || inflatedLength <= 0) {
                    std::free(inflated);
                    log("ParticleSystem: the embedded texture does not inflate");
                    return false;
                }
                Image* image = new (std::nothrow) Image();
                const bool decodedImage = image && image->initWithImageData(inflated, inflatedLength);
                // Without a name the usual cache key is the empty name, shared by
                // every such file; the bytes' hash keeps unrelated images apart.
                const std::string key =
                    textureName.empty()
                        ? [&] {
                              // The prefix has 17 characters and the hash 16 hex digits, so 34
                              // bytes with the terminator fit the buffer.
                              char buf[48];
                              std::snprintf(buf, sizeof(buf), "/__particleImage_%016llx",
                                            static_cast<unsigned long long>(
                                                hashBytes(inflated, static_cast<size_t>(inflatedLength))));
                              return std::string(buf);
                          }()
                        : textureName;
                // Freed only now because the key is computed from these bytes.
                std::free(inflated);
                if (!decodedImage) {
                    if (image)
                        image->release();
                    log("ParticleSystem: the embedded texture is not an image");
                    return false;
                }
                texture = cache->addImageWithKey(image, key);
                // Gives up the reference obtained from new, whether or not the cache produced a
                // texture.
                image->release();
                if (!texture) {
                    log("ParticleSystem: the embedded texture cannot be made");
                    return false;
                }
                setTexture(texture);
            }
        }

        // A missing key means 1, which leaves motion unchanged; update multiplies by this value,
        // so -1 would mirror it.
        _yCoordFlipped = dict.count("yCoordFlipped") ? readInt(dict, "yCoordFlipped") : 1;
    }
    return true;
}

// ---- simulation ----

bool ParticleSystem::addParticle()
{
    // The equality test in isFull is enough because the live count is kept from exceeding the
    // total, both here and in setTotalParticles.
    if (isFull())
        return false;
    initParticle(&_particles[_particleCount]);
    ++_particleCount;
    return true;
}

void ParticleSystem::initParticle(Particle* p)
{
    // The clamp makes a large variance produce some particles with no life at all; update removes
    // those in its next pass.
    p->remainingLife = std::max(0.0f, _life + _lifeVar * randomMinus1To1());

    p->position.x = _sourcePosition.x + _posVar.x * randomMinus1To1();
    p->position.y = _sourcePosition.y + _posVar.y * randomMinus1To1();

    // Start and end colours are clamped before the rates are derived, so the interpolation runs
    // between two valid colours.
    Color4F start;
    start.r = clamp01(_startColor.r + _startColorVar.r * randomMinus1To1());
    start.g = clamp01(_startColor.g + _startColorVar.g * randomMinus1To1());
    start.b = clamp01(_startColor.b + _startColorVar.b * randomMinus1To1());
    start.a = clamp01(_startColor.a + _startColorVar.a * randomMinus1To1());
    Color4F end;
    end.r = clamp01(_endColor.r + _endColorVar.r * randomMinus1To1());
    end.g = clamp01(_endColor.g + _endColorVar.g * randomMinus1To1());
    end.b = clamp01(_endColor.b + _endColorVar.b * randomMinus1To1());
    end.a = clamp01(_endColor.a + _endColorVar.a * randomMinus1To1());
    const float life = p->remainingLife;
    p->color = start;
    // A channel going from 1 to 0 over 2 seconds changes by -0.5 per second. With a life of 0 the
    // divisions here and below give infinity or NaN, but update discards such a particle before
    // applying its rates.
    p->colorDelta.r = (end.r - start.r) / life;
    p->colorDelta.g = (end.g - start.g) / life;
    p->colorDelta.b = (end.b - start.b) / life;
    p->colorDelta.a = (end.a - start.a) / life;

    const float startSize = std::max(0.0f, _startSize + _startSizeVar * randomMinus1To1());
    p->size = startSize;
    // The sentinel is compared exactly, which works because -1 has an exact float representation.
    // In this case the end size variance is ignored and one random draw fewer is made.
    if (_endSize == START_SIZE_EQUAL_TO_END_SIZE) {
        p->sizeDelta = 0.0f;
    } else {
        const float endSize = std::max(0.0f, _endSize + _endSizeVar * randomMinus1To1());
        p->sizeDelta = (endSize - startSize) / life;
    }

    const float startSpin = _startSpin + _startSpinVar * randomMinus1To1();
    const float endSpin = _endSpin + _endSpinVar * randomMinus1To1();
    p->rotation = startSpin;
    p->rotationDelta = (endSpin - startSpin) / life;

    // Remembers where the emitter was, so that update can cancel its later movement. In node space
    // nothing is stored, because update does not read the field there.
    if (_positionType == PositionType::WORLD_SPACE)
        p->startPosition = convertToWorldSpace(Vec2::ZERO);
    else if (_positionType == PositionType::PARENT_SPACE)
        p->startPosition = _position;

    const float a = (_angle + _angleVar * randomMinus1To1()) * kDegreesToRadians;

    if (_emitterMode == Mode::GRAVITY) {
        const float speed = _modeA.speed + _modeA.speedVar * randomMinus1To1();
        // An angle of 90 degrees with speed 100 gives a direction of about (0, 100).
        p->direction = Vec2(std::cos(a) * speed, std::sin(a) * speed);
        p->radialAccel = _modeA.radialAccel + _modeA.radialAccelVar * randomMinus1To1();
        p->tangentialAccel = _modeA.tangentialAccel + _modeA.tangentialAccelVar * randomMinus1To1();
        // Replaces the random start spin with the direction of travel, sign reversed: a direction
        // of (0, 1) gives -90 degrees. It is set only at emission; afterwards rotationDelta still
        // turns the particle.
        if (_modeA.rotationIsDir)
            p->rotation = std::atan2(p->direction.y, p->direction.x) * -kRadiansToDegrees;
    } else {
        const float startRadius = _modeB.startRadius + _modeB.startRadiusVar * randomMinus1To1();
        const float endRadius = _modeB.endRadius + _modeB.endRadiusVar * randomMinus1To1();
        p->radius = startRadius;
        // The sentinel is tested on the configured radius, not on the randomised one. Otherwise,
        // going from 100 to 20 in 4 seconds gives -20 per second.
        p->radiusDelta = _modeB.endRadius == START_RADIUS_EQUAL_TO_END_RADIUS ? 0.0f : (endRadius - startRadius) / life;
        p->angle = a;
        p->angularSpeed = (_modeB.rotatePerSecond + _modeB.rotatePerSecondVar * randomMinus1To1()) * kDegreesToRadians;
    }
}

void ParticleSystem::stopSystem()
{
    // Ends emission only; particles already alive play out their remaining life in update.
    _isActive = false;
    _elapsed = _duration;
    // Drops the unspent emission time so that it does not carry over into a restart.
    _emitCounter = 0.0f;
}

void ParticleSystem::resetSystem()
{
    _isActive = true;
    _elapsed = 0.0f;
    // Lives are zeroed instead of clearing the count, so the next update removes each particle
    // through its normal path and a batch node gets its quads disabled.
    for (int i = 0; i < _particleCount; ++i)
        _particles[i].remainingLife = 0.0f;
}

void ParticleSystem::setLocalZOrder(int localZOrder)
{
    // The parent is checked too: a system that knows its batch node but is not currently its child
    // takes the ordinary Node path.
    if (_batchNode && _parent == _batchNode) {
        _batchNode->reorderChild(this, localZOrder);
        return;
    }
    Node::setLocalZOrder(localZOrder);
}

void ParticleSystem::onEnter()
{
    Node::onEnter();
    scheduleUpdateWithPriority(1);
}

void ParticleSystem::onExit()
{
    // Undoes onEnter in reverse order; particles do not advance while the node is off stage.
    unscheduleUpdate();
    Node::onExit();
}

// Deliberately empty: the base class has no quads, yet update can still run the whole simulation.
void ParticleSystem::updateQuadWithParticle(Particle*, const Vec2&)
{
}

void ParticleSystem::update(float dt)
{
    if (_isActive && _emissionRate != 0.0f) {
        // This is seconds per particle. At 50 per second it is 0.02, so a step of 0.05 from an
        // empty counter emits two particles and carries 0.01 over to the next update.
        const float rate = 1.0f / _emissionRate;
        // Time is not collected while the system is full; otherwise a backlog would burst out as
        // soon as slots became free.
        if (_particleCount < _totalParticles) {
            _emitCounter += dt;
            while (_particleCount < _totalParticles && _emitCounter > rate) {
                addParticle();
                _emitCounter -= rate;
            }
        }
        _elapsed += dt;
        // The sentinel needs its own test, since -1 is less than any elapsed time and an endless
        // emitter would stop at once.
        if (_duration != DURATION_INFINITY && _duration < _elapsed)
            stopSystem();
    }

    _particleIdx = 0;

    Vec2 currentPosition = Vec2::ZERO;
    if (_positionType == PositionType::WORLD_SPACE)
        currentPosition = convertToWorldSpace(Vec2::ZERO);
    else if (_positionType == PositionType::PARENT_SPACE)
        currentPosition = _position;

    // The reference point in node space is the same for every particle.
    Mat4 worldToNode;
    Vec3 currentInNode;
    if (_positionType == PositionType::WORLD_SPACE) {
        worldToNode = getWorldToNodeTransform();
        worldToNode.transformVector(currentPosition.x, currentPosition.y, 0.0f, 1.0f, &currentInNode);
    }

    const float flip = static_cast<float>(_yCoordFlipped);

    // The index advances only past a survivor. After a removal the same index holds the record
    // swapped in, which has not been updated yet.
    while (_particleIdx < _particleCount) {
        Particle* p = &_particles[_particleIdx];
        // Particles emitted above are aged and moved by the full step as well.
        p->remainingLife -= dt;

        if (p->remainingLife > 0.0f) {
            if (_emitterMode == Mode::GRAVITY) {
                Vec2 radial;
                // A particle exactly at the origin has no outward direction; the test avoids
                // dividing by zero.
                if (p->position.x != 0.0f || p->position.y != 0.0f) {
                    const float inv = 1.0f / std::sqrt(p->position.x * p->position.x + p->position.y * p->position.y);
                    radial = Vec2(p->position.x * inv, p->position.y * inv);
                }
                // The unit radial vector turned by 90 degrees: (1, 0) gives (0, 1). It must be
                // taken before radial is scaled by its own acceleration.
                Vec2 tangential(-radial.y, radial.x);
                radial.x *= p->radialAccel;
                radial.y *= p->radialAccel;
                tangential.x *= p->tangentialAccel;
                tangential.y *= p->tangentialAccel;
                const float ax = radial.x + tangential.x + _modeA.gravity.x;
                const float ay = radial.y + tangential.y + _modeA.gravity.y;
                p->direction.x += ax * dt;
                p->direction.y += ay * dt;
                // Uses the velocity just updated, so acceleration acts within the same step. The
                // flip factor scales both axes here, but only y in radius mode.
                p->position.x += p->direction.x * dt * flip;
                p->position.y += p->direction.y * dt * flip;
            } else {
                p->angle += p->angularSpeed * dt;
                p->radius += p->radiusDelta * dt;
                // The position is rebuilt from angle and radius each time, so the random spawn
                // position has no effect in this mode. The minus signs put the particle opposite
                // its angle: angle 0 with radius 50 gives (-50, 0).
                p->position.x = -std::cos(p->angle) * p->radius;
                p->position.y = -std::sin(p->angle) * p->radius * flip;
            }

            p->color.r += p->colorDelta.r * dt;
            p->color.g += p->colorDelta.g * dt;
            p->color.b += p->colorDelta.b * dt;
            p->color.a += p->colorDelta.a * dt;
            // A size that reaches 0 stays there instead of turning negative.
            p->size = std::max(0.0f, p->size + p->sizeDelta * dt);
            p->rotation += p->rotationDelta * dt;

            Vec2 newPos;
            // Subtracts the emitter's movement since emission so that the particle stays behind.
            // Both points go through the inverse transform, which accounts for the node's rotation
            // and scale.
            if (_positionType == PositionType::WORLD_SPACE) {
                Vec3 start;
                worldToNode.transformVector(p->startPosition.x, p->startPosition.y, 0.0f, 1.0f, &start);
                newPos = Vec2(p->position.x - (currentInNode.x - start.x), p->position.y - (currentInNode.y - start.y));
            } else if (_positionType == PositionType::PARENT_SPACE) {
                // The same correction in parent coordinates: emitted at x = 100 with the emitter
                // now at 130, the particle is shifted by -30.
                newPos = Vec2(p->position.x - (currentPosition.x - p->startPosition.x),
                              p->position.y - (currentPosition.y - p->startPosition.y));
            } else {
                newPos = p->position;
            }
            // For a batched system the node's position is added to the draw position; its rotation
            // and scale are not applied here.
            if (_batchNode)
                newPos += _position;

            updateQuadWithParticle(p, newPos);
            ++_particleIdx;
        } else {
            // Saved before the copy below overwrites this record.
            const uint32_t freedIndex = p->atlasIndex;
            const int last = _particleCount - 1;
            // Skipped when the dead record is itself the last, since memcpy must not be given
            // overlapping memory.
            if (_particleIdx != last)
                std::memcpy(static_cast<void*>(p), &_particles[last], sizeof(Particle));
            if (_batchNode) {
                // The block may have been put anywhere in the int range:
                // a quad index past it is outside any atlas.
                const int64_t quad = int64_t(_atlasIndex) + int64_t(freedIndex);
                if (quad <= INT32_MAX)
                    _batchNode->disableParticle(static_cast<int>(quad));
                // The freed slot moves to the record that has just become spare, so no slot is
                // lost or doubled. With slots 0, 1, 2 and the first particle dying, the live
                // records hold 2 and 1 and the spare one holds 0.
                _particles[last].atlasIndex = freedIndex;
            }
            --_particleCount;
            if (_particleCount == 0 && _isAutoRemoveOnFinish) {
                unscheduleUpdate();
                if (_parent)
                    _parent->removeChild(this, true);
                // Leaves at once, because removal from the parent may have dropped the last
                // reference and destroyed this object; no member may be touched after it.
                return;
            }
        }
    }

    if (_visible && !_batchNode)
        postStep();
}

// ---- blending and texture ----

bool ParticleSystem::isBlendAdditive() const
{
    return _blendFunc == BlendFunc::ADDITIVE;
}

void ParticleSystem::setBlendAdditive(bool additive)
{
    // Turning additive blending off picks the variant that suits the texture's alpha; without a
    // texture the premultiplied one is used.
    if (additive)
        _blendFunc = BlendFunc::ADDITIVE;
    else if (_texture && !_texture->hasPremultipliedAlpha())
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    else
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
}

void ParticleSystem::setBlendFunc(const BlendFunc& blendFunc)
{
    if (_blendFunc == blendFunc)
        return;
    _blendFunc = blendFunc;
    // May replace the value just stored, so getBlendFunc can return something other than what was
    // passed in.
    updateBlendFunc();
}

void ParticleSystem::updateBlendFunc()
{
    // Alpha handling depends on the texture, so the decision waits until setTexture calls this
    // again.
    if (!_texture)
        return;
    _opacityModifyRGB = false;
    // Premultiplied blending is kept only for a texture whose colours are already multiplied by
    // alpha, and then opacity must scale RGB too. With other textures it becomes the
    // non-premultiplied variant. Other blend functions are left alone, with the flag off.
    if (_blendFunc == BlendFunc::ALPHA_PREMULTIPLIED) {
        if (_texture->hasPremultipliedAlpha())
            _opacityModifyRGB = true;
        else
            _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    }
}

void ParticleSystem::setTexture(Texture2D* texture)
{
    if (_texture == texture)
        return;
    // The new texture is retained before the old one is released, so it cannot disappear if the
    // old one held the last link to it. Null simply drops the current texture.
    if (texture)
        texture->retain();
    if (_texture)
        _texture->release();
    _texture = texture;
    updateBlendFunc();
}

void ParticleSystem::setBatchNode(ParticleBatchNode* batchNode)
{
    if (_batchNode == batchNode)
        return;
    _batchNode = batchNode;
    // Slots restart at record i = slot i for the new batch. On detaching, the old numbers stay,
    // since update uses them only with a batch node.
    if (batchNode)
        numberAtlasIndices(_totalParticles);
}

} // namespace cc
