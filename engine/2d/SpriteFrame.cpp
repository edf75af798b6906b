/*
 * Describes a rectangle of a texture and converts its geometry between points and pixels with the
 * director's content scale factor. The initialisers end in setPixelValues, which stores the pixel
 * values and derives the point values from them; most setters convert whichever unit they are
 * given. The texture is either held with a reference or, when only a file name is known, fetched
 * from the texture cache on request.
 */
#include "2d/SpriteFrame.h"

#include "2d/SceneContext.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

#include <cstdio>

namespace cc {

namespace {

// Read afresh for each conversion, so values stored earlier keep the factor they were computed
// with.
float scale()
{
    return SceneContext::getInstance()->getContentScaleFactor();
}

Rect toPoints(const Rect& r)
{
    const float s = scale();
    return Rect(r.origin.x / s, r.origin.y / s, r.size.width / s, r.size.height / s);
}

Rect toPixels(const Rect& r)
{
    const float s = scale();
    return Rect(r.origin.x * s, r.origin.y * s, r.size.width * s, r.size.height * s);
}

} // namespace

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect)
{
    return createWith<SpriteFrame>([&](SpriteFrame* f) { return f->initWithTextureFilename(filename, rect); });
}

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect, bool rotated, const Vec2& offset,
                                 const Size& originalSize)
{
    return createWith<SpriteFrame>(
        [&](SpriteFrame* f) { return f->initWithTextureFilename(filename, rect, rotated, offset, originalSize); });
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect)
{
    return createWith<SpriteFrame>([&](SpriteFrame* f) { return f->initWithTexture(texture, rect); });
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                            const Size& originalSize)
{
    return createWith<SpriteFrame>(
        [&](SpriteFrame* f) { return f->initWithTexture(texture, rect, rotated, offset, originalSize); });
}

SpriteFrame::~SpriteFrame()
{
    if (_texture)
        _texture->release();
}

// Takes points, unlike the longer overload, which takes pixels. At a scale of 2, a rect at (10,
// 10) of 50 x 40 becomes (20, 20) of 100 x 80, and the original size is then 100 x 80 as well,
// meaning nothing was trimmed.
bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect)
{
    const Rect pixels = toPixels(rect);
    return initWithTexture(texture, pixels, false, Vec2::ZERO, pixels.size);
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rect)
{
    const Rect pixels = toPixels(rect);
    return initWithTextureFilename(filename, pixels, false, Vec2::ZERO, pixels.size);
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& originalSize)
{
    setTexture(texture);
    setPixelValues(rect, rotated, offset, originalSize);
    return true;
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rect, bool rotated,
                                          const Vec2& offset, const Size& originalSize)
{
    // Lets go of any texture held before, as getTexture would otherwise prefer it to the new file
    // name.
    setTexture(nullptr);
    _textureFilename = filename;
    setPixelValues(rect, rotated, offset, originalSize);
    return true;
}

// At a scale of 2, an offset of (6, -4) pixels is stored beside (3, -2) points.
void SpriteFrame::setPixelValues(const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize)
{
    const float s = scale();
    _rectInPixels = rect;
    _rect = toPoints(rect);
    _offsetInPixels = offset;
    _offset = Vec2(offset.x / s, offset.y / s);
    _originalSizeInPixels = originalSize;
    _originalSize = Size(originalSize.width / s, originalSize.height / s);
    _rotated = rotated;
}

std::string SpriteFrame::getDescription() const
{
    char buf[160];
    // Reads _texture directly, so describing a frame never loads its file; the name is then 0.
    // Very large values are cut off at the buffer's end.
    std::snprintf(buf, sizeof(buf), "<SpriteFrame | TextureName=%d, Rect = (%.2f,%.2f,%.2f,%.2f)>",
                  _texture ? int(_texture->getName()) : 0, _rect.origin.x, _rect.origin.y, _rect.size.width,
                  _rect.size.height);
    return buf;
}

void SpriteFrame::setRect(const Rect& rect)
{
    // The given value is stored untouched and only the other unit is computed, so the getter
    // returns exactly what was set.
    _rect = rect;
    _rectInPixels = toPixels(rect);
}

void SpriteFrame::setRectInPixels(const Rect& rectInPixels)
{
    _rectInPixels = rectInPixels;
    _rect = toPoints(rectInPixels);
}

void SpriteFrame::setOffset(const Vec2& offset)
{
    const float s = scale();
    _offset = offset;
    _offsetInPixels = Vec2(offset.x * s, offset.y * s);
}

void SpriteFrame::setOffsetInPixels(const Vec2& offsetInPixels)
{
    const float s = scale();
    _offsetInPixels = offsetInPixels;
    _offset = Vec2(offsetInPixels.x / s, offsetInPixels.y / s);
}

Texture2D* SpriteFrame::getTexture() const
{
    // A held texture wins over the file name.
    if (_texture)
        return _texture;
    if (!_textureFilename.empty()) {
        if (TextureCache* cache = SceneContext::getInstance()->getTextureCache())
            return cache->addImage(_textureFilename);
    }
    return nullptr;
}

void SpriteFrame::setTexture(Texture2D* texture)
{
    if (_texture == texture)
        return;
    // Retained before the old one is released, in case that release frees something the new
    // texture depends on. While _texture is set, the frame owns one reference, given back by the
    // destructor.
    if (texture)
        texture->retain();
    if (_texture)
        _texture->release();
    _texture = texture;
}

SpriteFrame* SpriteFrame::clone() const
{
    SpriteFrame* copy = new (std::nothrow) SpriteFrame();
    if (!copy)
        return nullptr;
    copy->initWithTextureFilename(_textureFilename, _rectInPixels, _rotated, _offsetInPixels,
                                  _originalSizeInPixels);
    // Must follow the initialiser, which clears the texture. The copy takes its own reference, or
    // stays without a texture and relies on the file name.
    copy->setTexture(_texture);
    copy->autorelease();
    return copy;
}

} // namespace cc
