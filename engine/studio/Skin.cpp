/*
 * Keeps a bone's sprite placed in armature space and submits its quad for drawing. setSkinData
 * records the offset inside the bone, updateArmatureTransform joins it to the bone's matrix in the
 * node's cached transform, and updateTransform computes the quad corners from that cache. After
 * the bone moves, updateArmatureTransform therefore has to run before updateTransform, and both
 * before draw. The bone is a borrowed pointer unless holdBone has retained it.
 */
#include "studio/Skin.h"

#include "2d/SpriteFrameCache.h"
#include "math/AffineTransform.h"
#include "renderer/RenderContext.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "studio/Armature.h"
#include "studio/Bone.h"
#include "studio/DecorativeDisplay.h"
#include "studio/DisplayManager.h"

namespace ccs {

Skin* Skin::create()
{
    return cc::createWith<Skin>([](Skin* s) { return s->init(); });
}

Skin* Skin::createWithSpriteFrameName(const std::string& name)
{
    return cc::createWith<Skin>([&](Skin* s) { return s->initWithSpriteFrameName(name); });
}

Skin* Skin::create(const std::string& file)
{
    return cc::createWith<Skin>([&](Skin* s) { return s->initWithFile(file); });
}

Skin::Skin() = default;

Skin::~Skin()
{
    if (_heldBone)
        _heldBone->release();
}

bool Skin::initWithSpriteFrameName(const std::string& name)
{
    cc::SpriteFrame* frame = cc::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    // An uncached frame stops here, before the sprite's own initialisation; the name is stored
    // either way.
    const bool ok = frame && initWithSpriteFrame(frame);
    _displayName = name;
    return ok;
}

bool Skin::initWithFile(const std::string& file)
{
    const bool ok = cc::Sprite::initWithFile(file);
    _displayName = file;
    return ok;
}

void Skin::setSkinData(const BaseData& data)
{
    _skinData.copy(&data);
    setScaleX(data.scaleX);
    setScaleY(data.scaleY);
    // Radians to degrees; the node's y skew turns the other way.
    setRotationSkewX(data.skewX * 57.29578f);
    // A rotation is stored with opposite skews: skewX 0.5236 and skewY -0.5236 both become 30
    // degrees, which the node takes as a plain turn.
    setRotationSkewY(data.skewY * -57.29578f);
    setPosition(data.x, data.y);
    // Taken before the next call puts the bone's matrix into the same cache.
    _skinTransform = getNodeToParentTransform();
    updateArmatureTransform();
}

void Skin::setBone(Bone* bone)
{
    Bone* held = _heldBone;
    _heldBone = nullptr;
    _bone = bone;
    if (bone && bone->getArmature())
        _armature = bone->getArmature();
    // Released last, when no field refers to the old hold any more, because this may destroy the
    // bone.
    if (held)
        held->release();
}

void Skin::holdBone()
{
    // Also covers the case where both are null.
    if (_heldBone == _bone)
        return;
    Bone* held = _heldBone;
    _heldBone = nullptr;
    bool showsThis = false;
    if (_bone && _bone->getDisplayManager()) {
        for (DecorativeDisplay* display : _bone->getDisplayManager()->getDecorativeDisplayList())
            showsThis = showsThis || display->getDisplay() == this;
    }
    if (_bone && !showsThis) {
        // The new bone is retained before the old one is released below.
        _bone->retain();
        _heldBone = _bone;
    }
    if (held)
        held->release();
}

void Skin::updateArmatureTransform()
{
    // The cached node transform becomes the armature-space one: the node is
    // left clean, so getNodeToParentTransform returns it until a property
    // of the skin changes.
    _transform = _bone ? cc::TransformConcat(_bone->getNodeToArmatureTransform(), _skinTransform) : _skinTransform;
    _transformDirty = false;
    // The cached inverse belongs to the previous matrix.
    _inverseDirty = true;
    _transformUpdated = true;
}

void Skin::updateTransform()
{
    if (!_visible) {
        // Four equal corners cover no pixels, so a hidden skin still fills its place in the atlas
        // without showing.
        _quad.br.vertices = _quad.tl.vertices = _quad.tr.vertices = _quad.bl.vertices = cc::Vec3(0, 0, 0);
    } else {
        const float* m = getNodeToParentTransform().m;
        const float x1 = _offsetPosition.x;
        const float y1 = _offsetPosition.y;
        const float x2 = x1 + _rect.size.width;
        const float y2 = y1 + _rect.size.height;
        const float z = _positionZ;
        // With a scale of 2, a translation of (10, 20), no offset and a 30 x 40 rectangle, bottom
        // left lands on (10, 20) and top right on (70, 100).
        auto corner = [m, z](float px, float py) {
            return cc::Vec3(px * m[0] + py * m[4] + m[12], px * m[1] + py * m[5] + m[13], z);
        };
        _quad.bl.vertices = corner(x1, y1);
        _quad.br.vertices = corner(x2, y1);
        _quad.tl.vertices = corner(x1, y2);
        _quad.tr.vertices = corner(x2, y2);
    }
    // The index one past the last quad appends this one instead of overwriting another.
    if (_textureAtlas)
        _textureAtlas->updateQuad(&_quad, _textureAtlas->getTotalQuads());
}

void Skin::draw(cc::Renderer* renderer, const cc::Mat4& /*transform*/, uint32_t /*flags*/)
{
    // The quad is in armature space: the armature's visit put its own
    // model-view on the stack.
    const cc::Mat4& modelView = cc::RenderContext::getInstance()->getMatrix(cc::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    // The command keeps a pointer to _quad, so the skin must outlive the rendering of this frame.
    _quadCommand.init(_globalZOrder, _texture ? _texture->getName() : 0, _glProgramState, _blendFunc, &_quad, 1,
                      modelView);
    renderer->addCommand(&_quadCommand);
}

cc::Mat4 Skin::getNodeToWorldTransform() const
{
    Armature* armature = _bone ? _bone->getArmature() : nullptr;
    if (!armature)
        return cc::Sprite::getNodeToWorldTransform();
    // The skin's matrix is already relative to the armature, so the node's parent chain is left
    // out.
    return cc::TransformConcat(armature->getNodeToWorldTransform(), getNodeToParentTransform());
}

cc::Mat4 Skin::getNodeToWorldTransformAR() const
{
    cc::Mat4 display = getNodeToParentTransform();
    // An anchor of (10, 5) under a pure translation of (100, 50) moves the origin to (110, 55).
    const cc::Vec2 anchor = cc::PointApplyTransform(_anchorPointInPoints, display);
    display.m[12] = anchor.x;
    display.m[13] = anchor.y;
    Armature* armature = _bone ? _bone->getArmature() : nullptr;
    // Without an armature the result stays in the node's parent space.
    if (!armature)
        return display;
    return cc::TransformConcat(armature->getNodeToWorldTransform(), display);
}

} // namespace ccs
