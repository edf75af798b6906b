#pragma once
// The particle emitter node: a fixed-capacity array of particle records,
// emission at a set rate while active, and the per-frame motion of every
// live particle in one of two modes (gravity: velocity plus radial,
// tangential and constant acceleration; radius: circling the emitter at a
// changing distance). Each live particle is handed with its draw position
// to updateQuadWithParticle, which the quad subclass turns into a quad;
// this class never draws by itself.
//
// Randomised values are base + variance × R with R in [-1, 1] drawn from the
// C library's rand(), so std::srand makes a run repeatable. Angles are in
// degrees; -1 stands for an endless duration and for an end size or end
// radius equal to the start one.
//
// Counts are checked: a total outside 0..MAX_PARTICLES is refused with a log
// line, and growing the total reallocates the records, so emission never
// writes past them.

#include "2d/Node.h"
#include "2d/Protocols.h"
#include "base/Types.h"
#include "base/Value.h"
#include "math/Vec2.h"

#include <cstdint>
#include <string>

namespace cc {

class ParticleBatchNode;
class Texture2D;

// One particle, plain data (copied with a byte copy).
struct Particle {
    Vec2 position;      // relative to the emitter, node coordinates
    Vec2 startPosition; // emitter reference point at emission
    Color4F color;
    Color4F colorDelta; // per second
    float size = 0.0f;
    float sizeDelta = 0.0f;
    float rotation = 0.0f; // degrees
    float rotationDelta = 0.0f;
    float remainingLife = 0.0f;
    uint32_t atlasIndex = 0; // quad slot inside the system's block of a batch atlas

    // gravity mode
    Vec2 direction; // points per second
    float radialAccel = 0.0f;
    float tangentialAccel = 0.0f;

    // radius mode
    float angle = 0.0f; // radians
    float angularSpeed = 0.0f;
    float radius = 0.0f;
    float radiusDelta = 0.0f;
};

class ParticleSystem : public Node, public TextureProtocol {
public:
    enum class Mode { GRAVITY = 0, RADIUS = 1 };
    enum class PositionType { WORLD_SPACE = 0, PARENT_SPACE = 1, NODE_SPACE = 2 };

    // Sentinels (all -1).
    static constexpr float DURATION_INFINITY = -1.0f;
    static constexpr float START_SIZE_EQUAL_TO_END_SIZE = -1.0f;
    static constexpr float START_RADIUS_EQUAL_TO_END_RADIUS = -1.0f;

    // Largest total a system accepts, from code, scripts or files.
    static constexpr int MAX_PARTICLES = 65536;

    // Null (with a log line) when the file cannot be read or is not a valid
    // particle file.
    static ParticleSystem* create(const std::string& plistFile);
    static ParticleSystem* createWithTotalParticles(int numberOfParticles);

    ParticleSystem();
    ~ParticleSystem() override;

    bool init() override;
    virtual bool initWithTotalParticles(int numberOfParticles);
    bool initWithFile(const std::string& plistFile);
    bool initWithDictionary(const ValueMap& dictionary);
    bool initWithDictionary(const ValueMap& dictionary, const std::string& dirname);

    // ---- simulation ----
    bool addParticle();
    bool isFull() const { return _particleCount == _totalParticles; }
    void stopSystem();
    void resetSystem();
    void update(float dt) override;
    virtual void updateWithNoTime() { update(0.0f); }
    // Called after each update's pass over the particles (own drawing only).
    virtual void postStep() {}
    // Writes the particle's quad at its draw position.
    virtual void updateQuadWithParticle(Particle* particle, const Vec2& newPosition);

    // The live particles are records 0 .. getParticleCount() - 1.
    const Particle* getParticles() const { return _particles; }
    int getAllocatedParticles() const { return _allocatedParticles; }

    // ---- properties ----
    virtual bool isAutoRemoveOnFinish() const { return _isAutoRemoveOnFinish; }
    virtual void setAutoRemoveOnFinish(bool var) { _isAutoRemoveOnFinish = var; }

    // gravity mode
    virtual const Vec2& getGravity() const { return _modeA.gravity; }
    virtual void setGravity(const Vec2& g) { _modeA.gravity = g; }
    virtual float getSpeed() const { return _modeA.speed; }
    virtual void setSpeed(float v) { _modeA.speed = v; }
    virtual float getSpeedVar() const { return _modeA.speedVar; }
    virtual void setSpeedVar(float v) { _modeA.speedVar = v; }
    virtual float getTangentialAccel() const { return _modeA.tangentialAccel; }
    virtual void setTangentialAccel(float v) { _modeA.tangentialAccel = v; }
    virtual float getTangentialAccelVar() const { return _modeA.tangentialAccelVar; }
    virtual void setTangentialAccelVar(float v) { _modeA.tangentialAccelVar = v; }
    virtual float getRadialAccel() const { return _modeA.radialAccel; }
    virtual void setRadialAccel(float v) { _modeA.radialAccel = v; }
    virtual float getRadialAccelVar() const { return _modeA.radialAccelVar; }
    virtual void setRadialAccelVar(float v) { _modeA.radialAccelVar = v; }
    virtual bool getRotationIsDir() const { return _modeA.rotationIsDir; }
    virtual void setRotationIsDir(bool v) { _modeA.rotationIsDir = v; }

    // radius mode
    virtual float getStartRadius() const { return _modeB.startRadius; }
    virtual void setStartRadius(float v) { _modeB.startRadius = v; }
    virtual float getStartRadiusVar() const { return _modeB.startRadiusVar; }
    virtual void setStartRadiusVar(float v) { _modeB.startRadiusVar = v; }
    virtual float getEndRadius() const { return _modeB.endRadius; }
    virtual void setEndRadius(float v) { _modeB.endRadius = v; }
    virtual float getEndRadiusVar() const { return _modeB.endRadiusVar; }
    virtual void setEndRadiusVar(float v) { _modeB.endRadiusVar = v; }
    virtual float getRotatePerSecond() const { return _modeB.rotatePerSecond; }
    virtual void setRotatePerSecond(float v) { _modeB.rotatePerSecond = v; }
    virtual float getRotatePerSecondVar() const { return _modeB.rotatePerSecondVar; }
    virtual void setRotatePerSecondVar(float v) { _modeB.rotatePerSecondVar = v; }

    virtual bool isActive() const { return _isActive; }
    virtual bool isBlendAdditive() const;
    virtual void setBlendAdditive(bool value);
    virtual ParticleBatchNode* getBatchNode() const { return _batchNode; }
    virtual void setBatchNode(ParticleBatchNode* batchNode);
    virtual int getTotalParticles() const { return _totalParticles; }
    // Grows the records when needed (live particles kept); a total outside
    // 0..MAX_PARTICLES, or one that memory or the batch node's atlas cannot
    // hold, is refused with a log line.
    virtual void setTotalParticles(int totalParticles);

    // ---- TextureProtocol ----
    Texture2D* getTexture() const override { return _texture; }
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    virtual void updateBlendFunc();

    // Shared by both modes.
    float getDuration() const { return _duration; }
    void setDuration(float v) { _duration = v; }
    const Vec2& getSourcePosition() const { return _sourcePosition; }
    void setSourcePosition(const Vec2& v) { _sourcePosition = v; }
    const Vec2& getPosVar() const { return _posVar; }
    void setPosVar(const Vec2& v) { _posVar = v; }
    float getLife() const { return _life; }
    void setLife(float v) { _life = v; }
    float getLifeVar() const { return _lifeVar; }
    void setLifeVar(float v) { _lifeVar = v; }
    float getAngle() const { return _angle; }
    void setAngle(float v) { _angle = v; }
    float getAngleVar() const { return _angleVar; }
    void setAngleVar(float v) { _angleVar = v; }
    Mode getEmitterMode() const { return _emitterMode; }
    void setEmitterMode(Mode mode) { _emitterMode = mode; }
    float getStartSize() const { return _startSize; }
    void setStartSize(float v) { _startSize = v; }
    float getStartSizeVar() const { return _startSizeVar; }
    void setStartSizeVar(float v) { _startSizeVar = v; }
    float getEndSize() const { return _endSize; }
    void setEndSize(float v) { _endSize = v; }
    float getEndSizeVar() const { return _endSizeVar; }
    void setEndSizeVar(float v) { _endSizeVar = v; }
    const Color4F& getStartColor() const { return _startColor; }
    void setStartColor(const Color4F& c) { _startColor = c; }
    const Color4F& getStartColorVar() const { return _startColorVar; }
    void setStartColorVar(const Color4F& c) { _startColorVar = c; }
    const Color4F& getEndColor() const { return _endColor; }
    void setEndColor(const Color4F& c) { _endColor = c; }
    const Color4F& getEndColorVar() const { return _endColorVar; }
    void setEndColorVar(const Color4F& c) { _endColorVar = c; }
    float getStartSpin() const { return _startSpin; }
    void setStartSpin(float v) { _startSpin = v; }
    float getStartSpinVar() const { return _startSpinVar; }
    void setStartSpinVar(float v) { _startSpinVar = v; }
    float getEndSpin() const { return _endSpin; }
    void setEndSpin(float v) { _endSpin = v; }
    float getEndSpinVar() const { return _endSpinVar; }
    void setEndSpinVar(float v) { _endSpinVar = v; }
    float getEmissionRate() const { return _emissionRate; }
    void setEmissionRate(float v) { _emissionRate = v; }
    PositionType getPositionType() const { return _positionType; }
    void setPositionType(PositionType type) { _positionType = type; }
    int getAtlasIndex() const { return _atlasIndex; }
    void setAtlasIndex(int index) { _atlasIndex = index; }
    int getParticleCount() const { return _particleCount; }
    float getElapsed() const { return _elapsed; }
    const std::string& getConfigName() const { return _configName; }
    int getYCoordFlipped() const { return _yCoordFlipped; }
    void setYCoordFlipped(int flipped) { _yCoordFlipped = flipped; }

    // ---- Node ----
    // Inside a batch node the z-order also decides where the block lies.
    void setLocalZOrder(int localZOrder) override;
    void onEnter() override;
    void onExit() override;
    void setOpacityModifyRGB(bool opacityModifyRGB) override { _opacityModifyRGB = opacityModifyRGB; }
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }

protected:
    void initParticle(Particle* particle);
    // Number records i < count as atlasIndex = i.
    void numberAtlasIndices(int count);
    // Grows the particle records to n (zeroing the new ones); false when
    // memory runs out (nothing changes).
    bool growParticles(int n);
    // Asks the batch node (if any) to resize this system's block to n quads.
    bool resizeBatchBlock(int n);
    static bool validTotal(int n, const char* operation);

    bool _isAutoRemoveOnFinish = false;
    float _elapsed = 0.0f;

    struct ModeA {
        Vec2 gravity;
        float speed = 0.0f;
        float speedVar = 0.0f;
        float tangentialAccel = 0.0f;
        float tangentialAccelVar = 0.0f;
        float radialAccel = 0.0f;
        float radialAccelVar = 0.0f;
        bool rotationIsDir = false;
    } _modeA;

    struct ModeB {
        float startRadius = 0.0f;
        float startRadiusVar = 0.0f;
        float endRadius = 0.0f;
        float endRadiusVar = 0.0f;
        float rotatePerSecond = 0.0f;
        float rotatePerSecondVar = 0.0f;
    } _modeB;

    Particle* _particles = nullptr;
    std::string _configName;
    float _emitCounter = 0.0f;
    int _particleIdx = 0;
    ParticleBatchNode* _batchNode = nullptr; // not retained
    int _atlasIndex = 0;
    int _allocatedParticles = 0;
    bool _isActive = true;
    int _particleCount = 0;
    float _duration = 0.0f;
    Vec2 _sourcePosition;
    Vec2 _posVar;
    float _life = 0.0f;
    float _lifeVar = 0.0f;
    float _angle = 0.0f;
    float _angleVar = 0.0f;
    Mode _emitterMode = Mode::GRAVITY;
    float _startSize = 0.0f;
    float _startSizeVar = 0.0f;
    float _endSize = 0.0f;
    float _endSizeVar = 0.0f;
    Color4F _startColor;
    Color4F _startColorVar;
    Color4F _endColor;
    Color4F _endColorVar;
    float _startSpin = 0.0f;
    float _startSpinVar = 0.0f;
    float _endSpin = 0.0f;
    float _endSpinVar = 0.0f;
    float _emissionRate = 0.0f;
    int _totalParticles = 0;
    Texture2D* _texture = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    bool _opacityModifyRGB = false;
    int _yCoordFlipped = 1;
    PositionType _positionType = PositionType::WORLD_SPACE;
};

} // namespace cc
