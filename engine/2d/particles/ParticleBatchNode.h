#pragma once
// Draws the particles of several particle systems that share one texture
// with a single batch command. Every child is a particle system owning a
// contiguous block of quads in the atlas (its total particles long, from its
// atlas index); the blocks lie end to end in child order, which is local z
// then order of arrival. Children write their quads straight into their
// blocks during their own updates; the batch node never visits them.
//
// Children and indices are checked: only particle systems are accepted, a
// child whose block the atlas cannot hold (an atlas stops at
// TextureAtlas::MAX_QUADS quads) is refused with a log line, and indices
// outside the atlas or the child list change nothing.

#include "2d/Node.h"
#include "2d/Protocols.h"
#include "renderer/BatchCommand.h"
#include "renderer/VertexTypes.h"

#include <string>
#include <sys/types.h>

namespace cc {

class ParticleSystem;
class Texture2D;
class TextureAtlas;

class ParticleBatchNode : public Node, public TextureProtocol {
public:
    static constexpr int DEFAULT_CAPACITY = 500;

    static ParticleBatchNode* createWithTexture(Texture2D* tex, int capacity = DEFAULT_CAPACITY);
    static ParticleBatchNode* create(const std::string& fileImage, int capacity = DEFAULT_CAPACITY);

    ParticleBatchNode() = default;
    ~ParticleBatchNode() override;

    // False (with a log line) only when the atlas cannot be made (a
    // capacity outside 0..TextureAtlas::MAX_QUADS, or no memory). A missing
    // texture is allowed: the batch then draws nothing.
    bool initWithTexture(Texture2D* tex, int capacity);
    bool initWithFile(const std::string& fileImage, int capacity);

    using Node::addChild;
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    // Opens room for the system's block at the index; false when the atlas
    // cannot hold it or the index is outside the quads in use.
    bool insertChild(ParticleSystem* system, int index);
    void removeChild(Node* child, bool cleanup = true) override;
    void removeChildAtIndex(int index, bool doCleanup);
    void removeAllChildrenWithCleanup(bool doCleanup) override;
    void reorderChild(Node* child, int zOrder) override;

    // Makes atlas quad `particleIndex` cover no area.
    void disableParticle(int particleIndex);

    // ---- TextureProtocol ----
    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setTextureAtlas(TextureAtlas* atlas);

    // For the child systems: the start of the child's block, or null when
    // the block does not lie inside the atlas; the quad of one of its
    // particles, or null when outside the block.
    V3F_C4B_T2F_Quad* blockQuads(const ParticleSystem* system);
    V3F_C4B_T2F_Quad* quadForParticle(const ParticleSystem* system, uint32_t particleIndex);
    // Resizes a child's block to n quads (the later blocks move); false,
    // with nothing changed, when the atlas cannot hold it.
    bool resizeChildBlock(ParticleSystem* system, int n);

    using Node::visit;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    std::string getDescription() const override;

protected:
    void addChildCommon(ParticleSystem* child, int zOrder, int tag, const std::string& name, bool setTag);
    // Grows the atlas so that it holds `needed` quads; false (atlas as it
    // was, as far as memory allows) when it cannot.
    bool ensureCapacity(ssize_t needed);
    // Gives each child atlasIndex = the sum of the blocks before it; the
    // child `resized` counts as `resizedTotal` quads.
    void updateAllAtlasIndexes(const ParticleSystem* resized = nullptr, int resizedTotal = 0);

    TextureAtlas* _textureAtlas = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    BatchCommand _batchCommand;
};

} // namespace cc
