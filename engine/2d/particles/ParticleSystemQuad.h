#pragma once
// The particle system that draws: every live particle becomes one textured,
// coloured, optionally rotated square. Standing alone it keeps its own quad
// array (and GL buffers) and submits one quad command a frame; inside a
// ParticleBatchNode it writes its quads into the batch atlas's block instead
// and draws nothing itself. A system without a texture draws nothing.

#include "2d/particles/ParticleSystem.h"
#include "renderer/QuadCommand.h"
#include "renderer/VertexStream.h"
#include "renderer/VertexTypes.h"

#include <cstdint>
#include <string>

namespace cc {

class EventCustom;
class SpriteFrame;

class ParticleSystemQuad : public ParticleSystem {
public:
    static ParticleSystemQuad* create();
    static ParticleSystemQuad* create(const std::string& plistFile);
    static ParticleSystemQuad* create(const ValueMap& dictionary);
    static ParticleSystemQuad* createWithTotalParticles(int numberOfParticles);

    ParticleSystemQuad() = default;
    ~ParticleSystemQuad() override;

    bool initWithTotalParticles(int numberOfParticles) override;

    void setTexture(Texture2D* texture) override;
    // rect in points.
    void setTextureWithRect(Texture2D* texture, const Rect& rect);
    void setDisplayFrame(SpriteFrame* spriteFrame);

    void updateQuadWithParticle(Particle* particle, const Vec2& newPosition) override;
    void postStep() override;
    using Node::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void setTotalParticles(int totalParticles) override;
    void setBatchNode(ParticleBatchNode* batchNode) override;

    // Rebuilds the GL buffers after the GL context was recreated.
    void listenRendererRecreated(EventCustom* event);

    std::string getDescription() const override;

    // Own quads (null while in a batch node); getTotalParticles() of them.
    const V3F_C4B_T2F_Quad* getQuads() const { return _quads; }
    const uint16_t* getIndices() const { return _indices; }
    unsigned int getVertexBuffer() const { return _buffers.getVertexBuffer(); }
    // Quads written by the last update.
    int getParticleIdx() const { return _particleIdx; }

protected:
    void initTexCoordsWithRect(const Rect& rect);
    void updateTexCoords();
    bool allocMemory();
    void freeMemory();
    void initIndices();
    void setupBuffers();
    void releaseBuffers();

    V3F_C4B_T2F_Quad* _quads = nullptr;
    uint16_t* _indices = nullptr;
    // The GL copy of the quads, with the indices.
    VertexStream _buffers;
    // Quads held by the vertex buffer (its size when it was made).
    int _bufferQuads = 0;
    QuadCommand _quadCommand;
};

} // namespace cc
