#pragma once
// The textured rectangle of the scene graph. A sprite shows a rectangle of a
// texture, possibly a sprite-sheet frame stored rotated and trimmed, with
// horizontal and vertical flipping. On its own it draws itself with one quad
// command; as a descendant of a SpriteBatchNode it keeps its quad in the
// batch node's atlas instead (batch mode), and the batch node draws every
// sprite at once.

#include "2d/Node.h"
#include "2d/Protocols.h"
#include "math/Mat4.h"
#include "renderer/QuadCommand.h"
#include "renderer/VertexTypes.h"

#include <string>
#include <typeinfo>
#include <sys/types.h>

namespace cc {

class SpriteBatchNode;
class SpriteFrame;
class Texture2D;
class TextureAtlas;

class Sprite : public Node, public TextureProtocol {
public:
    // Atlas index of a sprite whose quad is in no atlas.
    static constexpr int INDEX_NOT_INITIALIZED = -1;

    static Sprite* create();
    static Sprite* create(const std::string& filename);
    // rect in points.
    static Sprite* create(const std::string& filename, const Rect& rect);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    static Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);

    Sprite() = default;
    ~Sprite() override;

    // ---- operations added by Sprite ----
    virtual SpriteBatchNode* getBatchNode() const { return _batchNode; }
    virtual void setBatchNode(SpriteBatchNode* spriteBatchNode);
    // The texture cache's texture for the file; the rect becomes the whole
    // texture.
    virtual void setTexture(const std::string& filename);
    // Null installs the shared white 2 x 2 texture. Ignored in batch mode.
    void setTexture(Texture2D* texture) override;
    Texture2D* getTexture() const override { return _texture; }
    virtual void setTextureRect(const Rect& rect);
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    virtual void setVertexRect(const Rect& rect) { _rect = rect; }
    virtual void setSpriteFrame(const std::string& spriteFrameName);
    virtual void setSpriteFrame(SpriteFrame* newFrame);
    virtual void setDisplayFrame(SpriteFrame* newFrame) { setSpriteFrame(newFrame); }
    virtual bool isFrameDisplayed(SpriteFrame* frame) const;
    // A new autoreleased frame describing what the sprite shows.
    virtual SpriteFrame* getSpriteFrame() const;
    virtual SpriteFrame* getDisplayFrame() const { return getSpriteFrame(); }
    virtual SpriteFrame* displayFrame() const { return getSpriteFrame(); }
    // Shows frame frameIndex of the cached animation.
    virtual void setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex);
    virtual bool isDirty() const { return _spriteDirty; }
    virtual void setDirty(bool dirty) { _spriteDirty = dirty; }
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName);
    virtual bool initWithFile(const std::string& filename);
    virtual bool initWithFile(const std::string& filename, const Rect& rect);

    virtual void setTextureCoords(Rect rect);
    virtual void updateBlendFunc();
    virtual void setReorderChildDirtyRecursively();
    virtual void setDirtyRecursively(bool value);

    // ---- Node operations ----
    std::string getDescription() const override;
    using Node::addChild;
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int zOrder) override;
    void sortAllChildren() override;
    using Node::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void updateTransform() override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }
    void updateColor() override;
    bool init() override;
    void ignoreAnchorPointForPosition(bool value) override { Node::ignoreAnchorPointForPosition(value); }

    void setLocalZOrder(int localZOrder) override;
    void setPosition(const Vec2& pos) override;
    void setPosition(float x, float y) override;
    void setPositionZ(float positionZ) override;
    void setRotation(float rotation) override;
    void setRotationSkewX(float rotationX) override;
    void setRotationSkewY(float rotationY) override;
    void setSkewX(float sx) override;
    void setSkewY(float sy) override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    void setAnchorPoint(const Vec2& anchor) override;
    void setVisible(bool visible) override;

    virtual void setFlippedX(bool flippedX);
    virtual void setFlippedY(bool flippedY);
    bool isFlippedX() const { return _flippedX; }
    bool isFlippedY() const { return _flippedY; }

    // ---- accessors ----
    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }
    const Vec2& getOffsetPosition() const { return _offsetPosition; }
    ssize_t getAtlasIndex() const { return _atlasIndex; }
    void setAtlasIndex(ssize_t atlasIndex) { _atlasIndex = atlasIndex; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setTextureAtlas(TextureAtlas* textureAtlas) { _textureAtlas = textureAtlas; }
    const V3F_C4B_T2F_Quad& getQuad() const { return _quad; }
    // Whether the last visibility test put the sprite on screen.
    bool isInsideBounds() const { return _insideBounds; }
    // The node-to-batch-node transform (batch mode).
    const Mat4& getTransformToBatch() const
    {
        if (_toBatchIsNodeToParent)
            return getNodeToParentTransform();
        return _spriteExtras ? _spriteExtras->transformToBatch : Mat4::IDENTITY;
    }

protected:
    // A sprite's draw reads only its own state and the renderer's.
    bool drawsAsPlainLeaf() const override { return typeid(*this) == typeid(Sprite); }
    PlainLeafDraw plainLeafDraw() const override { return &drawPlainLeaf; }
    static void drawPlainLeaf(Node* node, Renderer* renderer, const Mat4& transform, uint32_t flags);

    // Marks the sprite (and its sprite children) for a quad rewrite after a
    // transform change, once until the next update.
    void markDirtyRecursively()
    {
        if (!_spriteRecursiveDirty)
            markDirtyRecursivelyNow();
    }
    void markDirtyRecursivelyNow();
    // Writes the quad corners from the offset position and the rect size.
    void resetQuadPositions();

    // A batch node's pass over its children: each child that is a plain
    // sprite without children gets its quad rewritten inline, the others
    // through updateTransform. Every child of a batch node is a sprite.
    static void updateBatchChildren(const Vector<Node*>& children);
    // updateTransform of a direct child of a batch node that is a plain
    // sprite without children, less the tests that this makes needless.
    void updateAsBatchedLeaf();
    // Writes the quad's corners from a plane transform.
    void writeQuadCorners(const PlaneTransform& t);
    friend class SpriteBatchNode;

    // The sprite's own command, for a draw that does not join the renderer's
    // run of quads (a material that is never batched, another matrix than
    // the sprite's model-view): made on first use. Subclasses that draw
    // through a command every frame keep one of their own.
    QuadCommand& quadCommand() { return spriteExtras().quadCommand; }

    // Per-frame fields first, right after the node's own (and the texture
    // interface's table pointer). A self-drawn sprite's draw reads two lines
    // of them: the flags, texture, quad and blend function. A batch's pass
    // reads these and a third: the atlas, index, rect and offset. The dirty
    // marks are the node's _spriteDirty and _spriteRecursiveDirty, on the
    // line a move writes. A sprite is nine lines (576 bytes): the node's six
    // and these three. Checked when it compiles, in ~Sprite.
    bool _shouldBeHidden = false;
    bool _insideBounds = true;
    bool _rectRotated = false;
    bool _opacityModifyRGB = false;
    bool _flippedX = false;
    bool _flippedY = false;
    // The node-to-batch transform is the node-to-parent one (a direct child
    // of the batch node), and _transformToBatch is not kept.
    bool _toBatchIsNodeToParent = false;
    bool _batched = false; // _batchNode is set: the draw's test, on its own line
    Texture2D* _texture = nullptr;
    V3F_C4B_T2F_Quad _quad;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    SpriteBatchNode* _batchNode = nullptr;
    TextureAtlas* _textureAtlas = nullptr;
    ssize_t _atlasIndex = INDEX_NOT_INITIALIZED;
    Rect _rect;
    Vec2 _offsetPosition;
    Vec2 _unflippedOffsetPositionFromCenter;
    // What a plain sprite drawn from its visit does without: its own quad
    // command, and the node-to-batch transform of a sprite below another
    // in a batch node (identity until first written). Made on first use,
    // freed with the sprite.
    struct SpriteExtras {
        QuadCommand quadCommand;
        Mat4 transformToBatch;
    };
    SpriteExtras* _spriteExtras = nullptr;
    SpriteExtras& spriteExtras()
    {
        if (!_spriteExtras)
            _spriteExtras = new SpriteExtras;
        return *_spriteExtras;
    }
};

} // namespace cc
