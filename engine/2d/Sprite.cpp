/*
 * Builds a textured, coloured quad from a rectangle of a texture and keeps it current in two
 * modes. Outside a batch the corners are in the sprite's own space and draw hands them to the
 * renderer with a matrix; under a batch node draw does nothing, and updateTransform writes corners
 * in batch space into the atlas slot _atlasIndex. The creators and init forms lead to the
 * initWithTexture that takes a rotation flag, which settles the texture before the rectangle
 * because texture coordinates are divided by the texture's size. Setters that move, turn, scale or
 * hide the sprite mark it dirty, and the batch pass rewrites only dirty sprites, parents before
 * children.
 */
#include "2d/Sprite.h"

#include "2d/Animation.h"
#include "2d/AnimationCache.h"
#include "2d/SpriteBatchNode.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "2d/SceneContext.h"
#include "base/Log.h"
#include "platform/Image.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdio>

namespace cc {

namespace {

// The shared default texture: 2 x 2 opaque white RGBA pixels.
const char* const kWhiteImageKey = "/cc_2x2_white_image";
const unsigned char kWhiteImage[16] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
};

// Children order: local z, then order of arrival.
bool childLess(Node* a, Node* b)
{
    // The tie-break is needed because std::sort is not stable: two children at z 0 with arrivals 3
    // and 7 could otherwise swap places from one sort to the next.
    return a->getLocalZOrder() < b->getLocalZOrder() ||
           (a->getLocalZOrder() == b->getLocalZOrder() && a->getOrderOfArrival() < b->getOrderOfArrival());
}

// Sprite rectangles are kept in points while texture sizes are in pixels. With a content scale
// factor of 2, (10, 20, 30, 40) becomes (20, 40, 60, 80).
Rect toPixels(const Rect& r)
{
    const float s = SceneContext::getInstance()->getContentScaleFactor();
    return Rect(r.origin.x * s, r.origin.y * s, r.size.width * s, r.size.height * s);
}

} // namespace

// ---- creation ----

Sprite* Sprite::create()
{
    return createWith<Sprite>([](Sprite* s) { return s->init(); });
}

Sprite* Sprite::create(const std::string& filename)
{
    return createWith<Sprite>([&](Sprite* s) { return s->initWithFile(filename); });
}

Sprite* Sprite::create(const std::string& filename, const Rect& rect)
{
    return createWith<Sprite>([&](Sprite* s) { return s->initWithFile(filename, rect); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture)
{
    return createWith<Sprite>([&](Sprite* s) { return s->initWithTexture(texture); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    return createWith<Sprite>([&](Sprite* s) { return s->initWithTexture(texture, rect, rotated); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame)
{
    // Refused here, before a sprite is allocated for nothing.
    if (!spriteFrame)
        return nullptr;
    return createWith<Sprite>([&](Sprite* s) { return s->initWithSpriteFrame(spriteFrame); });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& spriteFrameName)
{
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (!frame) {
        log("Sprite: no sprite frame named \"%s\"", spriteFrameName.c_str());
        return nullptr;
    }
    return createWithSpriteFrame(frame);
}

Sprite::~Sprite()
{
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    // The draw's fields on two cache lines (a sprite starts on one, as
    // nodes are line-aligned and fill whole lines).
    static_assert(sizeof(Node) % 64 == 0 && offsetof(Sprite, _insideBounds) / 64 == offsetof(Sprite, _texture) / 64 &&
                      (offsetof(Sprite, _blendFunc) + sizeof(BlendFunc) - 1) / 64 ==
                          offsetof(Sprite, _texture) / 64 + 1,
                  "a sprite's draw fields left their two cache lines");
    // The visit's prefetch takes the two draw lines with the node's last
    // three; the batch pass's third line ends the sprite.
    static_assert(offsetof(Sprite, _shouldBeHidden) == sizeof(Node) + sizeof(void*)
            && offsetof(Sprite, _blendFunc) + sizeof(BlendFunc) <= sizeof(Node) + 2 * 64
            && sizeof(Sprite) == sizeof(Node) + 3 * 64,
        "a sprite's lines moved: see Node::prefetchFrameState");
#pragma GCC diagnostic pop
#endif
    // The extras may never have been made, and delete accepts null. The texture reference returned
    // below is the one setTexture took.
    delete _spriteExtras;
    if (_texture)
        _texture->release();
}

bool Sprite::init()
{
    // The null texture makes setTexture fall back to the shared white one; the zero rectangle
    // leaves the sprite without extent until a texture rectangle or frame is set.
    return initWithTexture(nullptr, Rect::ZERO);
}

bool Sprite::initWithTexture(Texture2D* texture)
{
    // Stays empty for a null texture, so the sprite then gets the white default but no size.
    Rect rect;
    if (texture) {
        const Size size = texture->getContentSize();
        rect.size = size;
    }
    return initWithTexture(texture, rect);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect)
{
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithFile(const std::string& filename)
{
    if (filename.empty()) {
        log("Sprite: empty file name");
        return false;
    }
    // A failed load fails the init. That differs from setTexture with a file name, which carries
    // on with a null texture.
    Texture2D* texture = SceneContext::getInstance()->getTextureCache()->addImage(filename);
    if (!texture)
        return false;
    const Size size = texture->getContentSize();
    return initWithTexture(texture, Rect(0, 0, size.width, size.height));
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect)
{
    if (filename.empty()) {
        log("Sprite: empty file name");
        return false;
    }
    Texture2D* texture = SceneContext::getInstance()->getTextureCache()->addImage(filename);
    if (!texture)
        return false;
    return initWithTexture(texture, rect);
}

bool Sprite::initWithSpriteFrameName(const std::string& spriteFrameName)
{
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (!frame) {
        log("Sprite: no sprite frame named \"%s\"", spriteFrameName.c_str());
        return false;
    }
    return initWithSpriteFrame(frame);
}

bool Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame)
{
    if (!spriteFrame)
        return false;
    // Gives the sprite its texture and a first, unrotated quad. setSpriteFrame then applies what
    // this step lacks: the frame's offset, its rotation and its untrimmed size.
    const bool result = initWithTexture(spriteFrame->getTexture(), spriteFrame->getRect());
    setSpriteFrame(spriteFrame);
    return result;
}

// The init that the other forms end in. The order matters: batch state is cleared first, then the
// texture is set, then the rectangle, and the dirty flags are raised last.
bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    bool result = false;
    if (Node::init()) {
        // Cleared before the texture is set: with a batch node in place setTexture would keep the
        // old texture, and setTextureCoords would measure the atlas instead.
        _batchNode = nullptr;
        _batched = false;
        _spriteRecursiveDirty = false;
        setDirty(false);

        _opacityModifyRGB = true;
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        _flippedX = _flippedY = false;

        setAnchorPoint(Vec2(0.5f, 0.5f));

        _offsetPosition = Vec2::ZERO;
        _quad = V3F_C4B_T2F_Quad();
        // Full white at full opacity is the neutral tint; updateColor replaces it once a colour,
        // an opacity or the blend mode changes the result.
        const Color4B white(255, 255, 255, 255);
        _quad.bl.colors = white;
        _quad.br.colors = white;
        _quad.tl.colors = white;
        _quad.tr.colors = white;

        setGLProgramState(
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));

        // The texture comes first, since the call after it divides by the texture's pixel size.
        setTexture(texture);
        setTextureRect(rect, rotated, rect.size);
        setBatchNode(nullptr);
        result = true;
    }
    // setBatchNode(nullptr) has just cleared both flags. They are raised again so that the first
    // update inside a batch writes the quad instead of skipping it.
    _spriteRecursiveDirty = true;
    setDirty(true);
    return result;
}

// ---- texture ----

void Sprite::setTexture(const std::string& filename)
{
    // May be null when the load fails. The sprite then gets the white default texture (outside a
    // batch) and an empty rectangle, so nothing is shown in place of the missing image.
    Texture2D* texture = SceneContext::getInstance()->getTextureCache()->addImage(filename);
    setTexture(texture);
    Rect rect;
    if (texture)
        rect.size = texture->getContentSize();
    setTextureRect(rect);
}

void Sprite::setTexture(Texture2D* texture)
{
    if (!texture) {
        TextureCache* cache = SceneContext::getInstance()->getTextureCache();
        // Asked for by key first, so that sprites without a texture share one entry and the image
        // is built only when the cache does not have it.
        texture = cache->getTextureForKey(kWhiteImageKey);
        if (!texture) {
            Image* image = new (std::nothrow) Image();
            if (image) {
                if (image->initWithRawData(kWhiteImage, sizeof(kWhiteImage), 2, 2, 8))
                    texture = cache->addImage(image, kWhiteImageKey);
                // Returns the reference that came with new; from here on only the texture is used.
                image->release();
            }
        }
    }

    // A batched sprite is drawn with its atlas's texture, so its own is left alone there.
    // Otherwise the sprite holds one reference to _texture: the new one is retained, the old one
    // released, and the blend mode chosen again to fit the new texture.
    if (!_batchNode && _texture != texture) {
        if (texture)
            texture->retain();
        if (_texture)
            _texture->release();
        _texture = texture;
        updateBlendFunc();
    }
}

// Keeps the blend function and _opacityModifyRGB in step. Premultiplied blending adds the source
// colour unscaled, so updateColor must scale it by the opacity; the other mode scales while
// blending, and doing both would darken a translucent sprite twice.
void Sprite::updateBlendFunc()
{
    if (!_texture || !_texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    } else {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    }
}

void Sprite::setTextureRect(const Rect& rect)
{
    // No rotation and no trimmed margin: the content size equals the rectangle's size.
    setTextureRect(rect, false, rect.size);
}

void Sprite::setTextureRect(const Rect& rectIn, bool rotated, const Size& untrimmedSizeIn)
{
    // Callers pass our own members (flipping does); work on copies.
    const Rect rect = rectIn;
    const Size untrimmedSize = untrimmedSizeIn;

    // Stored before setTextureCoords runs, which reads it to choose the layout. The content size,
    // too, must be final before the offset is worked out below.
    _rectRotated = rotated;
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    setTextureCoords(rect);

    Vec2 relativeOffset = _unflippedOffsetPositionFromCenter;
    if (_flippedX)
        relativeOffset.x = -relativeOffset.x;
    if (_flippedY)
        relativeOffset.y = -relativeOffset.y;
    // Places the trimmed rectangle inside the untrimmed size. With a content width of 100, a
    // rectangle width of 60 and a frame offset of 5, x is 5 + 40 / 2 = 25. Flipped, it is -5 + 20
    // = 15, which is the margin that was on the right before (100 - 25 - 60).
    _offsetPosition.x = relativeOffset.x + (_contentSize.width - _rect.size.width) / 2;
    _offsetPosition.y = relativeOffset.y + (_contentSize.height - _rect.size.height) / 2;

    // Batched corners need the transform to batch space, so they are left to the next
    // updateTransform. Unbatched ones are in the sprite's own space and can be written now.
    if (_batchNode)
        setDirty(true);
    else
        resetQuadPositions();
}

// Writes the corners without any transform, for drawing with a matrix. An offset of (25, 0) and a
// 60 x 40 rectangle give corners from (25, 0) to (85, 40); z is 0 because the matrix brings in the
// sprite's position.
void Sprite::resetQuadPositions()
{
    const float x1 = _offsetPosition.x;
    const float y1 = _offsetPosition.y;
    const float x2 = x1 + _rect.size.width;
    const float y2 = y1 + _rect.size.height;
    _quad.bl.vertices = Vec3(x1, y1, 0);
    _quad.br.vertices = Vec3(x2, y1, 0);
    _quad.tl.vertices = Vec3(x1, y2, 0);
    _quad.tr.vertices = Vec3(x2, y2, 0);
}

void Sprite::setTextureCoords(Rect rect)
{
    rect = toPixels(rect);
    // The size to divide by is that of the texture really sampled: the atlas's in a batch, the
    // sprite's own otherwise. Without one the old coordinates stay.
    Texture2D* texture = _batchNode ? (_textureAtlas ? _textureAtlas->getTexture() : nullptr) : _texture;
    if (!texture)
        return;
    const float atlasWidth = static_cast<float>(texture->getPixelsWide());
    const float atlasHeight = static_cast<float>(texture->getPixelsHigh());
    // An empty texture has no coordinates to speak of.
    if (atlasWidth <= 0 || atlasHeight <= 0)
        return;

    float left, right, top, bottom;
    // A rotated frame lies on its side in the texture, so the sprite's width runs along the
    // texture's height. For a pixel rectangle at (10, 20), 30 wide and 40 high, in a 100 x 200
    // texture: left 0.1, right (10 + 40) / 100 = 0.5, top 0.1, bottom (20 + 30) / 200 = 0.25. For
    // the same reason a horizontal flip swaps top and bottom here, not left and right.
    if (_rectRotated) {
        left = rect.origin.x / atlasWidth;
        right = (rect.origin.x + rect.size.height) / atlasWidth;
        top = rect.origin.y / atlasHeight;
        bottom = (rect.origin.y + rect.size.width) / atlasHeight;
        if (_flippedX)
            std::swap(top, bottom);
        if (_flippedY)
            std::swap(left, right);
        _quad.bl.texCoords = Tex2F(left, top);
        _quad.br.texCoords = Tex2F(left, bottom);
        _quad.tl.texCoords = Tex2F(right, top);
        _quad.tr.texCoords = Tex2F(right, bottom);
    } else {
        // The same rectangle unrotated gives left 0.1, right 0.4, top 0.1 and bottom 0.3. Texture
        // rows count from the image's top while the node's y grows upward, hence the larger
        // coordinate goes to the lower corners.
        left = rect.origin.x / atlasWidth;
        right = (rect.origin.x + rect.size.width) / atlasWidth;
        top = rect.origin.y / atlasHeight;
        bottom = (rect.origin.y + rect.size.height) / atlasHeight;
        if (_flippedX)
            std::swap(left, right);
        if (_flippedY)
            std::swap(top, bottom);
        _quad.bl.texCoords = Tex2F(left, bottom);
        _quad.br.texCoords = Tex2F(right, bottom);
        _quad.tl.texCoords = Tex2F(left, top);
        _quad.tr.texCoords = Tex2F(right, top);
    }
}

// ---- frames ----

void Sprite::setSpriteFrame(const std::string& spriteFrameName)
{
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (!frame) {
        log("Sprite: no sprite frame named \"%s\"", spriteFrameName.c_str());
        return;
    }
    setSpriteFrame(frame);
}

void Sprite::setSpriteFrame(SpriteFrame* frame)
{
    if (!frame) {
        log("Sprite: setSpriteFrame with no frame");
        return;
    }
    // Stored first, as setTextureRect derives _offsetPosition from it.
    _unflippedOffsetPositionFromCenter = frame->getOffset();
    Texture2D* texture = frame->getTexture();
    // Switched before the rectangle is applied, so that the coordinates are measured against the
    // new frame's texture.
    if (texture != _texture)
        setTexture(texture);
    _rectRotated = frame->isRotated();
    setTextureRect(frame->getRect(), _rectRotated, frame->getOriginalSize());
}

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const
{
    if (!frame)
        return false;
    // Textures are compared by their GL name, not by pointer, and a missing one counts as name 0.
    // Rotation and original size take no part in the comparison.
    Texture2D* frameTexture = frame->getTexture();
    const unsigned int frameName = frameTexture ? frameTexture->getName() : 0;
    const unsigned int ownName = _texture ? _texture->getName() : 0;
    return frame->getRect().equals(_rect) && frameName == ownName &&
           frame->getOffset().equals(_unflippedOffsetPositionFromCenter);
}

// Builds a new frame from the sprite's present state rather than returning the one last set.
// Rectangle, offset and size go from points to pixels, so all three must be scaled alike.
SpriteFrame* Sprite::getSpriteFrame() const
{
    const float s = SceneContext::getInstance()->getContentScaleFactor();
    return SpriteFrame::createWithTexture(
        _texture, toPixels(_rect), _rectRotated,
        Vec2(_unflippedOffsetPositionFromCenter.x * s, _unflippedOffsetPositionFromCenter.y * s),
        Size(_contentSize.width * s, _contentSize.height * s));
}

void Sprite::setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex)
{
    Animation* animation = AnimationCache::getInstance()->getAnimation(animationName);
    if (!animation) {
        log("Sprite: no animation named \"%s\"", animationName.c_str());
        return;
    }
    const Vector<AnimationFrame*>& frames = animation->getFrames();
    // Valid indexes run from 0 to size - 1, so an animation without frames refuses every index. On
    // refusal the sprite keeps the frame it shows.
    if (frameIndex < 0 || frameIndex >= frames.size()) {
        log("Sprite: animation \"%s\" has no frame %ld", animationName.c_str(), static_cast<long>(frameIndex));
        return;
    }
    setSpriteFrame(frames.at(frameIndex)->getSpriteFrame());
}

// ---- batch mode ----

void Sprite::setBatchNode(SpriteBatchNode* spriteBatchNode)
{
    // Joining or leaving a batch changes the space the corners are in. Leaving forgets the atlas
    // slot and writes own-space corners at once; joining leaves the corners as they are until an
    // update of the dirty sprite.
    _batchNode = spriteBatchNode;
    // Must always mirror _batchNode, since draw tests only this flag.
    _batched = spriteBatchNode != nullptr;
    if (!_batchNode) {
        _atlasIndex = INDEX_NOT_INITIALIZED;
        setTextureAtlas(nullptr);
        _spriteRecursiveDirty = false;
        setDirty(false);
        resetQuadPositions();
    } else {
        // Extras are not created just to be reset; where they exist, a matrix from an earlier
        // batch must not live on.
        if (_spriteExtras)
            _spriteExtras->transformToBatch = Mat4::IDENTITY;
        // Decided afresh by the next update, when the parent is known.
        _toBatchIsNodeToParent = false;
        setTextureAtlas(_batchNode->getTextureAtlas());
    }
}

// Puts the rectangle's corners through the 2-D part of a matrix: x' = a * x + c * y + tx and y' =
// b * x + d * y + ty. A quarter turn (a 0, b 1, c -1, d 0) with translation (100, 50) sends (10,
// 0) to (100, 60).
[[gnu::always_inline]] inline void Sprite::writeQuadCorners(const PlaneTransform& t)
{
    const Size& size = _rect.size;
    const float x1 = _offsetPosition.x;
    const float y1 = _offsetPosition.y;
    const float x2 = x1 + size.width;
    const float y2 = y1 + size.height;
    // Taken from the sprite itself; the plane transform carries no z.
    const float z = _positionZ;
    auto corner = [&t, z](float x, float y) { return Vec3(x * t.a + y * t.c + t.tx, x * t.b + y * t.d + t.ty, z); };
    _quad.bl.vertices = corner(x1, y1);
    _quad.br.vertices = corner(x2, y1);
    _quad.tr.vertices = corner(x2, y2);
    _quad.tl.vertices = corner(x1, y2);
}

// Settles this sprite before its children, which read its _shouldBeHidden and its transform to
// batch space. updateAsBatchedLeaf is the short form of the same work, so a change to one belongs
// in both.
void Sprite::updateTransform()
{
    if (isDirty()) {
        Sprite* parentSprite = nullptr;
        // Stays null directly under the batch node, where there is no parent sprite to take hiding
        // or a transform from.
        if (_parent && _parent != _batchNode)
            parentSprite = dynamic_cast<Sprite*>(_parent);

        // All four corners fall on one point, so the quad keeps its atlas slot but covers nothing.
        // The flag passes the hiding on to child sprites, which may themselves be visible.
        if (!_visible || (parentSprite && parentSprite->_shouldBeHidden)) {
            _quad.br.vertices = _quad.tl.vertices = _quad.tr.vertices = _quad.bl.vertices = Vec3(0, 0, 0);
            _shouldBeHidden = true;
        } else {
            _shouldBeHidden = false;
            // A child of the batch node itself is in batch space already:
            // its node-to-parent transform is used as it stands, not copied.
            // A moved plain one's goes straight from its properties into the
            // corners, without writing the cached matrix.
            _toBatchIsNodeToParent = parentSprite == nullptr;
            PlaneTransform t;
            if (!parentSprite && _transformDirty && isPlainLeaf() && isPlain2D()) {
                t = planeTransform(false);
            } else {
                // The parent's matrix already includes its own ancestors up to the batch. With no
                // rotation or scale, a parent at (100, 50) and a child at (10, 5), both anchored
                // at their origin, put the child at (110, 55).
                if (parentSprite)
                    spriteExtras().transformToBatch = parentSprite->getTransformToBatch() * getNodeToParentTransform();
                const float* m = parentSprite ? _spriteExtras->transformToBatch.m : getNodeToParentTransform().m;
                // The matrix is stored by columns: 0 and 1 are the x axis, 4 and 5 the y axis, 12
                // and 13 the translation.
                t = {m[0], m[1], m[4], m[5], m[12], m[13]};
            }
            writeQuadCorners(t);
        }

        // Done for a hidden sprite too, otherwise the atlas would go on showing its old corners.
        if (_textureAtlas)
            _textureAtlas->updateQuad(&_quad, _atlasIndex);

        // Cleared only after the quad is written, so that the next pass can skip this sprite.
        _spriteRecursiveDirty = false;
        setDirty(false);
    }
    // Not tied to this sprite having been dirty: a child can have moved on its own.
    if (!_children.empty())
        Node::updateTransform();
}

// The exact class is Sprite (isDirty and setDirty are the sprite's own),
// there are no children to pass the update on to, and the parent is the
// batch node, not a sprite.
[[gnu::always_inline]] inline void Sprite::updateAsBatchedLeaf()
{
    if (!_spriteDirty)
        return;
    // Only the sprite's own visibility counts here, as the parent is the batch node and no parent
    // sprite can hide it.
    if (!_visible) {
        _quad.br.vertices = _quad.tl.vertices = _quad.tr.vertices = _quad.bl.vertices = Vec3(0, 0, 0);
        _shouldBeHidden = true;
    } else {
        _shouldBeHidden = false;
        _toBatchIsNodeToParent = true;
        PlaneTransform t;
        if (_transformDirty && isPlain2DByShape()) {
            t = planeTransform(false);
        } else {
            const float* m = getNodeToParentTransform().m;
            t = {m[0], m[1], m[4], m[5], m[12], m[13]};
        }
        writeQuadCorners(t);
    }
    if (_textureAtlas)
        _textureAtlas->updateQuad(&_quad, _atlasIndex);
    _spriteRecursiveDirty = false;
    _spriteDirty = false;
}

// Updates a batch node's direct children in list order. The prefetches are hints that change
// timing only, never the result.
void Sprite::updateBatchChildren(const Vector<Node*>& children)
{
    // Asks for the lines that the pass reads of a child some children
    // ahead: the node's first and last (the anchor's move, the move's) and
    // the sprite's three (flags and the quad's head, the quad's tail, atlas
    // and rect).
    constexpr ssize_t kAhead = 4;
    auto prefetch = [](const Sprite* s) {
#if defined(__GNUC__)
        __builtin_prefetch(&s->_anchorPointInPoints);
        __builtin_prefetch(&s->_children);
        __builtin_prefetch(&s->_shouldBeHidden);
        __builtin_prefetch(&s->_rect);
        __builtin_prefetch(&s->_quad.br);
#else
        (void)s;
#endif
    };
    auto update = [](Node* child) {
        // The casts here are unchecked when asserts are compiled out, so the list must hold
        // nothing but sprites.
        assert(dynamic_cast<Sprite*>(child));
        Sprite* sprite = static_cast<Sprite*>(child);
        // Childless sprites of exactly this class take the short path. Others go through the
        // virtual call, so a subclass's override is respected and children are reached.
        if (sprite->isPlainLeaf() && sprite->_children.empty())
            sprite->updateAsBatchedLeaf();
        else
            sprite->updateTransform();
    };
    // Null for an empty list, whose begin() must not be dereferenced; neither loop then runs. The
    // raw pointer holds only as long as no update adds or removes children of this list.
    Node* const* child = children.empty() ? nullptr : &*children.begin();
    const ssize_t count = children.size();
    ssize_t i = 0;
    // Stops where looking ahead would pass the end. With 10 children this loop updates 0 to 5
    // while asking for 4 to 9, and the next one finishes 6 to 9.
    for (; i + kAhead < count; ++i) {
        prefetch(static_cast<const Sprite*>(child[i + kAhead]));
        update(child[i]);
    }
    for (; i < count; ++i)
        update(child[i]);
}

void Sprite::setReorderChildDirtyRecursively()
{
    // Besides ending the recursion, this relies on a marked sprite having marked its ancestors.
    // sortAllChildren returns at a sprite without the mark, so a gap in the chain would leave a
    // subtree unsorted.
    if (_reorderChildDirty)
        return;
    _reorderChildDirty = true;
    Node* node = _parent;
    while (node && node != _batchNode) {
        // The call climbs on by itself, so later rounds of this loop mostly meet sprites already
        // marked; the loop is what carries the climb past a node that is not a sprite.
        if (Sprite* sprite = dynamic_cast<Sprite*>(node))
            sprite->setReorderChildDirtyRecursively();
        node = node->getParent();
    }
}

void Sprite::setDirtyRecursively(bool value)
{
    // The value applies to this sprite alone. Child sprites are marked true whatever it is,
    // because their batch corners depend on this one's transform.
    _spriteRecursiveDirty = value;
    setDirty(value);
    for (Node* child : _children) {
        if (Sprite* sprite = dynamic_cast<Sprite*>(child))
            sprite->setDirtyRecursively(true);
    }
}

void Sprite::markDirtyRecursivelyNow()
{
    _spriteRecursiveDirty = true;
    setDirty(true);
    // A childless sprite is done after the two flags; otherwise the whole subtree needs rewriting.
    if (!_children.empty())
        setDirtyRecursively(true);
}

// ---- children ----

void Sprite::addChild(Node* child, int zOrder, int tag)
{
    if (!checkNewChild(child, "Sprite::addChild"))
        return;
    // In a batch the child must be a sprite and must be accepted by the batch before it joins the
    // node tree. Each refusal returns early, so no child is in the tree without being in the
    // batch.
    if (_batchNode) {
        Sprite* sprite = dynamic_cast<Sprite*>(child);
        if (!sprite) {
            log("Sprite: a sprite in a batch node takes only sprites as children; child not added");
            return;
        }
        if (!_batchNode->appendChild(sprite))
            return;
        if (!_reorderChildDirty)
            setReorderChildDirtyRecursively();
    }
    Node::addChild(child, zOrder, tag);
}

void Sprite::addChild(Node* child, int zOrder, const std::string& name)
{
    if (!checkNewChild(child, "Sprite::addChild"))
        return;
    // The same steps as in the form with a tag; the two must stay alike.
    if (_batchNode) {
        Sprite* sprite = dynamic_cast<Sprite*>(child);
        if (!sprite) {
            log("Sprite: a sprite in a batch node takes only sprites as children; child not added");
            return;
        }
        if (!_batchNode->appendChild(sprite))
            return;
        if (!_reorderChildDirty)
            setReorderChildDirtyRecursively();
    }
    Node::addChild(child, zOrder, name);
}

// A child sprite leaves the batch whose list holds it, which is its own batch
// node: this sprite may have left that batch since (a label's letter does when
// its text changes), and the list must never outlive the child.
void Sprite::removeChild(Node* child, bool cleanup)
{
    // The batch lets go first, because Node::removeChild may release the last reference to the
    // child. A node that is not a child of this sprite is left in its batch.
    if (child && _children.contains(child)) {
        if (Sprite* sprite = dynamic_cast<Sprite*>(child)) {
            if (SpriteBatchNode* batch = sprite->getBatchNode())
                batch->removeSpriteFromAtlas(sprite);
        }
    }
    Node::removeChild(child, cleanup);
}

void Sprite::removeAllChildrenWithCleanup(bool cleanup)
{
    // As in removeChild, every sprite leaves its batch while the children are still alive.
    for (Node* child : _children) {
        if (Sprite* sprite = dynamic_cast<Sprite*>(child)) {
            if (SpriteBatchNode* batch = sprite->getBatchNode())
                batch->removeSpriteFromAtlas(sprite);
        }
    }
    Node::removeAllChildrenWithCleanup(cleanup);
}

void Sprite::reorderChild(Node* child, int zOrder)
{
    // With a sort already pending there is nothing more to mark; the new z is passed on to the
    // node either way.
    if (_batchNode && !_reorderChildDirty) {
        setReorderChildDirtyRecursively();
        _batchNode->reorderBatch(true);
    }
    Node::reorderChild(child, zOrder);
}

void Sprite::sortAllChildren()
{
    if (!_reorderChildDirty)
        return;
    std::sort(_children.begin(), _children.end(), childLess);
    // In a batch the drawing order is that of the whole subtree, so the children are sorted in the
    // same go. Each returns at once if its own mark is clear.
    if (_batchNode) {
        for (Node* child : _children)
            child->sortAllChildren();
    }
    _reorderChildDirty = false;
}

// ---- drawing ----

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    // In a batch node the quad lives in the batch's atlas, in batch space.
    if (_batched)
        return;
    // The result is kept in _insideBounds and reused in frames where the transform has not
    // changed.
    if (flags & VISIT_TRANSFORM_DIRTY)
        _insideBounds = renderer->checkVisibility(transform, _contentSize);
    if (!_insideBounds)
        return;
    const uint32_t textureID = _texture ? _texture->getName() : 0;
    // Drawn from its visit, the quad joins the renderer's run of quads of
    // its material (moved now, where the renderer would move it when
    // drawing); otherwise the sprite hands over its own matrix.
    // The sprite's own command is made only here.
    const bool ownMatrix = &transform == &_modelViewTransform;
    if (ownMatrix
        && renderer->addQuad(_globalZOrder, textureID, _glProgramState, _blendFunc, _quad, _modelViewTransform))
        return;
    // Reached when the matrix is not the sprite's own or addQuad declined the quad. The command
    // belongs to the sprite, not to this call, because the renderer uses it after draw has
    // returned.
    QuadCommand& command = quadCommand();
    if (ownMatrix)
        command.initReferencingModelView(
            _globalZOrder, textureID, _glProgramState, _blendFunc, &_quad, 1, &_modelViewTransform);
    else
        command.init(_globalZOrder, textureID, _glProgramState, _blendFunc, &_quad, 1, transform);
    renderer->addCommand(&command);
}

// The qualified call is bound at compile time and skips virtual dispatch, so a subclass's own draw
// would be passed over.
void Sprite::drawPlainLeaf(Node* node, Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    // Only for nodes of exactly this class (drawsAsPlainLeaf).
    static_cast<Sprite*>(node)->Sprite::draw(renderer, transform, flags);
}

void Sprite::setOpacityModifyRGB(bool modify)
{
    // The vertex colours depend on this flag, so a real change rebuilds them.
    if (_opacityModifyRGB != modify) {
        _opacityModifyRGB = modify;
        updateColor();
    }
}

// Writes the displayed colour and opacity to all four corners. When colour is scaled by opacity,
// red 100 at opacity 128 gives 100 * 128 / 255 = 50.2, cut to 50, while alpha stays 128.
void Sprite::updateColor()
{
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    if (_opacityModifyRGB) {
        const float factor = _displayedOpacity / 255.0f;
        color.r = static_cast<uint8_t>(color.r * factor);
        color.g = static_cast<uint8_t>(color.g * factor);
        color.b = static_cast<uint8_t>(color.b * factor);
    }
    _quad.bl.colors = color;
    _quad.br.colors = color;
    _quad.tl.colors = color;
    _quad.tr.colors = color;

    // Colour needs no transform, so a sprite with an atlas slot sends its quad at once. Without a
    // slot or an atlas the dirty mark leaves it to updateTransform.
    if (_batchNode) {
        if (_atlasIndex != INDEX_NOT_INITIALIZED && _textureAtlas)
            _textureAtlas->updateQuad(&_quad, _atlasIndex);
        else
            setDirty(true);
    }
}

// ---- transform setters ----

void Sprite::setLocalZOrder(int localZOrder)
{
    // An unchanged z needs no new sort of the batch.
    if (localZOrder == _localZOrder)
        return;
    Node::setLocalZOrder(localZOrder);
    // The node stores the new z before telling its parent, and a batch node
    // ignores a reorder to the z its child already has: reorder through the
    // node's own operation so that the batch sorts its atlas again.
    if (_batchNode && _parent == _batchNode)
        _batchNode->Node::reorderChild(this, localZOrder);
}

void Sprite::setPosition(const Vec2& pos)
{
    // The (x, y) form, as the node's does: it marks the quad for rewriting.
    setPosition(pos.x, pos.y);
}

void Sprite::setPosition(float x, float y)
{
    // The property changes first, then the mark is made. Batched corners have the transform worked
    // into them, so without the mark the atlas would keep the old place. The transform setters
    // below follow the same pattern.
    Node::setPosition(x, y);
    markDirtyRecursively();
}

void Sprite::setPositionZ(float positionZ)
{
    Node::setPositionZ(positionZ);
    markDirtyRecursively();
}

void Sprite::setRotation(float rotation)
{
    Node::setRotation(rotation);
    markDirtyRecursively();
}

void Sprite::setRotationSkewX(float rotationX)
{
    Node::setRotationSkewX(rotationX);
    markDirtyRecursively();
}

void Sprite::setRotationSkewY(float rotationY)
{
    Node::setRotationSkewY(rotationY);
    markDirtyRecursively();
}

void Sprite::setSkewX(float sx)
{
    Node::setSkewX(sx);
    markDirtyRecursively();
}

void Sprite::setSkewY(float sy)
{
    Node::setSkewY(sy);
    markDirtyRecursively();
}

void Sprite::setScaleX(float scaleX)
{
    Node::setScaleX(scaleX);
    markDirtyRecursively();
}

void Sprite::setScaleY(float scaleY)
{
    Node::setScaleY(scaleY);
    markDirtyRecursively();
}

void Sprite::setScale(float scale)
{
    Node::setScale(scale);
    markDirtyRecursively();
}

void Sprite::setScale(float scaleX, float scaleY)
{
    Node::setScale(scaleX, scaleY);
    markDirtyRecursively();
}

void Sprite::setAnchorPoint(const Vec2& anchor)
{
    Node::setAnchorPoint(anchor);
    markDirtyRecursively();
}

void Sprite::setVisible(bool visible)
{
    // The mark must reach the children too: updateTransform collapses a hidden sprite's quad, and
    // child sprites take over that hiding from their parent.
    Node::setVisible(visible);
    markDirtyRecursively();
}

void Sprite::setFlippedX(bool flippedX)
{
    // Applies the present rectangle again, which swaps the texture coordinates and mirrors the
    // offset of a trimmed frame. Setting the same value twice must not flip back, and does not, as
    // the coordinates are worked out anew from the rectangle.
    if (_flippedX != flippedX) {
        _flippedX = flippedX;
        setTextureRect(_rect, _rectRotated, _contentSize);
    }
}

void Sprite::setFlippedY(bool flippedY)
{
    // As for x, on the vertical axis.
    if (_flippedY != flippedY) {
        _flippedY = flippedY;
        setTextureRect(_rect, _rectRotated, _contentSize);
    }
}

std::string Sprite::getDescription() const
{
    unsigned int textureID = 0;
    // Names the texture really drawn with: the atlas's in a batch, the sprite's own otherwise, and
    // 0 when there is none.
    if (_batchNode) {
        if (_textureAtlas && _textureAtlas->getTexture())
            textureID = _textureAtlas->getTexture()->getName();
    } else if (_texture) {
        textureID = _texture->getName();
    }
    // Large enough: with two 32-bit numbers of 11 characters each, the text is 53 characters and a
    // terminator.
    char buf[96];
    std::snprintf(buf, sizeof(buf), "<Sprite | Tag = %d, TextureID = %d>", _tag, static_cast<int>(textureID));
    return buf;
}

} // namespace cc
