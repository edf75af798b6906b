#pragma once
// Draws all its descendant sprites, which share its texture, with one batch
// command. Every descendant keeps its quad in the batch node's texture atlas
// at its atlas index; the descendants list is ordered by that index, which
// is the drawing order. Sorting translates the node tree's order (local z,
// then order of arrival, negative z before the parent) into atlas order by
// swapping quads in place.
//
// The atlas grows by a third when full (29, 40, 54, 73, ...), up to the
// atlas's limit of TextureAtlas::MAX_QUADS quads; a sprite that cannot get a
// quad is refused with a log line and the batch stays as it was.

#include "2d/Node.h"
#include "2d/Protocols.h"
#include "renderer/BatchCommand.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace cc {

class Sprite;
class Texture2D;
class TextureAtlas;

class SpriteBatchNode : public Node, public TextureProtocol {
public:
    static constexpr int DEFAULT_CAPACITY = 29;

    static SpriteBatchNode* createWithTexture(Texture2D* tex, ssize_t capacity = DEFAULT_CAPACITY);
    // Null (and a log line) when the image cannot be loaded.
    static SpriteBatchNode* create(const std::string& fileImage, ssize_t capacity = DEFAULT_CAPACITY);

    SpriteBatchNode() = default;
    ~SpriteBatchNode() override;

    // A capacity of 0 means the default. False (with a log line) without a
    // texture or when the atlas cannot be made.
    bool initWithTexture(Texture2D* tex, ssize_t capacity = DEFAULT_CAPACITY);
    bool initWithFile(const std::string& fileImage, ssize_t capacity = DEFAULT_CAPACITY);
    bool init() override;

    // ---- TextureProtocol ----
    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    // Retains the new atlas, releases the old one.
    void setTextureAtlas(TextureAtlas* textureAtlas);
    const std::vector<Sprite*>& getDescendants() const { return _descendants; }

    // Resizes the atlas to the next capacity of the growth rule.
    void increaseAtlasCapacity();

    // ---- children ----
    using Node::addChild;
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int zOrder) override;
    void sortAllChildren() override;
    void removeChildAtIndex(ssize_t index, bool doCleanup);

    // Gives the sprite (and its sprite descendants) quads at the end of the
    // atlas. False, with nothing changed, when the atlas cannot hold them.
    bool appendChild(Sprite* sprite);
    // Removes the sprite's quad and those of its children; the sprite goes
    // back to drawing itself.
    void removeSpriteFromAtlas(Sprite* sprite);

    void reorderBatch(bool reorder) { _reorderChildDirty = reorder; }

    // Index queries over the sprites of the batch.
    // parent is a sprite of the batch or the batch node itself.
    ssize_t rebuildIndexInOrder(Node* parent, ssize_t index);
    ssize_t highestAtlasIndexInChild(Sprite* sprite);
    ssize_t lowestAtlasIndexInChild(Sprite* sprite);
    ssize_t atlasIndexForChild(Sprite* sprite, int z);

    // Building blocks for owners that keep the atlas order themselves (tile
    // layers): a quad for the sprite at index without making it a child, and
    // a child without a quad.
    void insertQuadFromSprite(Sprite* sprite, ssize_t index);
    SpriteBatchNode* addSpriteWithoutQuad(Sprite* child, int z, int tag);

    // ---- Node ----
    std::string getDescription() const override;
    using Node::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::visit;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    // Grows the atlas until it has room for `needed` more quads and
    // (optionally) an index; false with a log line when it cannot.
    bool reserveQuads(ssize_t needed, ssize_t index = -1);
    bool growAtlas();
    void appendSubtree(Sprite* sprite);
    void updateAtlasIndex(Sprite* sprite, ssize_t* curIndex);
    void placeSprite(Sprite* sprite, ssize_t* curIndex);
    void swap(ssize_t oldIndex, ssize_t newIndex);
    void updateBlendFunc();

    TextureAtlas* _textureAtlas = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    BatchCommand _batchCommand;
    std::vector<Sprite*> _descendants;
};

} // namespace cc
