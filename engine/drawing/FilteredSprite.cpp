/*
 * Draws sprites through filters, either live or baked step by step. A single-filter sprite takes
 * over the filter's program state and is then drawn like a plain sprite. A chain sprite keeps
 * references to its source and render target, and a pass index that is -1 while idle. Setting its
 * filter list makes a target and puts the index at 0; later updates draw passes through temporary
 * single-filter sprites, and a last step turns the target into the sprite's own texture. The
 * source has to be set before the filters, because the target takes its size from it.
 */
#include "drawing/FilteredSprite.h"

#include "drawing/FilterSupport.h"

#include "2d/drawnodes/RenderTexture.h"
#include "2d/SceneContext.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "platform/Image.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

#include <new>

namespace cc::extension {

// The pixels go out to an image and back up into a separate texture, so a chain pass can sample
// the previous picture while it draws into the same target.
Texture2D* detail::textureFromTarget(RenderTexture* target)
{
    if (!target)
        return nullptr;
    Image* image = target->newImage(true);
    if (!image)
        return nullptr;
    Texture2D* texture = new (std::nothrow) Texture2D();
    const bool ok = texture && texture->initWithImage(image);
    // Released before the result is checked, so the success and failure paths both drop the image.
    image->release();
    if (!ok) {
        if (texture)
            texture->release();
        return nullptr;
    }
    // Hands the reference from new to the autorelease pool; a caller that needs the texture for
    // longer must retain it.
    texture->autorelease();
    return texture;
}

namespace {

// A new autoreleased sprite of class T when `init` succeeds, else null.
template <class T, class Init>
T* createWith(Init&& init)
{
    T* sprite = new (std::nothrow) T();
    if (!sprite)
        return nullptr;
    if (!init(sprite)) {
        // The sprite is not in the autorelease pool yet, so the reference from new has to be
        // dropped here.
        sprite->release();
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

} // namespace

// ---- FilteredSprite ----

FilteredSprite::FilteredSprite() = default;
FilteredSprite::~FilteredSprite() = default;

Filter* FilteredSprite::getFilter(unsigned int index)
{
    return index < _filters.size() ? _filters.at(index) : nullptr;
}

void FilteredSprite::setFilters(const Vector<Filter*>& filters)
{
    _filters = filters;
    // Dispatches to the subclass: a chain starts again from pass 0. The result is dropped, so a
    // caller can't learn here whether a chain started.
    applyFilters();
}

void FilteredSprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    // A sprite made without an initialiser has no quad or program to draw.
    if (!_spriteInitialized || !_glProgramState)
        return;
    Sprite::draw(renderer, transform, flags);
}

bool FilteredSprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    const bool result = Sprite::initWithTexture(texture, rect, rotated);
    // Set on success and not reset on failure, so a failed later call leaves draw enabled if an
    // earlier one succeeded.
    if (result)
        _spriteInitialized = true;
    return result;
}

// ---- FilteredSpriteWithOne ----

FilteredSpriteWithOne::FilteredSpriteWithOne() = default;

FilteredSpriteWithOne* FilteredSpriteWithOne::create()
{
    return createWith<FilteredSpriteWithOne>([](FilteredSpriteWithOne* s) { return s->init(); });
}

FilteredSpriteWithOne* FilteredSpriteWithOne::create(const std::string& filename)
{
    return createWith<FilteredSpriteWithOne>([&](FilteredSpriteWithOne* s) { return s->initWithFile(filename); });
}

FilteredSpriteWithOne* FilteredSpriteWithOne::create(const std::string& filename, const Rect& rect)
{
    return createWith<FilteredSpriteWithOne>(
        [&](FilteredSpriteWithOne* s) { return s->initWithFile(filename, rect); });
}

FilteredSpriteWithOne* FilteredSpriteWithOne::createWithTexture(Texture2D* texture)
{
    return createWith<FilteredSpriteWithOne>([&](FilteredSpriteWithOne* s) { return s->initWithTexture(texture); });
}

FilteredSpriteWithOne* FilteredSpriteWithOne::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    return createWith<FilteredSpriteWithOne>(
        [&](FilteredSpriteWithOne* s) { return s->initWithTexture(texture, rect, rotated); });
}

FilteredSpriteWithOne* FilteredSpriteWithOne::createWithSpriteFrame(SpriteFrame* spriteFrame)
{
    // Also catches a failed name lookup, since createWithSpriteFrameName passes its result
    // straight in.
    if (!spriteFrame)
        return nullptr;
    return createWith<FilteredSpriteWithOne>([&](FilteredSpriteWithOne* s) {
        s->initWithSpriteFrame(spriteFrame);
        return true;
    });
}

FilteredSpriteWithOne* FilteredSpriteWithOne::createWithSpriteFrameName(const std::string& spriteFrameName)
{
    return createWithSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName));
}

Filter* FilteredSpriteWithOne::getFilter(unsigned int)
{
    return _filters.empty() ? nullptr : _filters.at(0);
}

void FilteredSpriteWithOne::setFilter(Filter* filter)
{
    if (!filter) {
        clearFilter();
        return;
    }
    // Held across the clear: the list may be its only owner.
    filter->retain();
    // Clearing before the push keeps the list at one entry, the size that drawWithFilters tests
    // for.
    _filters.clear();
    _filters.pushBack(filter);
    filter->release();
    applyFilters();
}

void FilteredSpriteWithOne::setFilters(const Vector<Filter*>&) {}

void FilteredSpriteWithOne::clearFilter()
{
    _filters.clear();
    // Emptying the list alone would change nothing on screen, because the sprite holds the adopted
    // program state separately.
    setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
}

void FilteredSpriteWithOne::drawWithFilters()
{
    if (_filters.size() == 1)
        _filters.at(0)->draw();
}

bool FilteredSpriteWithOne::applyFilters()
{
    if (_filters.empty())
        return false;
    Filter* filter = _filters.at(0);
    // Called before the program state is read, so a state the filter sets up or changes in this
    // call is the one adopted.
    filter->initSprite(this);
    // Without a state the sprite keeps the program it has, and the method still returns true.
    if (GLProgramState* state = filter->getGLProgramState())
        setGLProgramState(state);
    return true;
}

// ---- FilteredSpriteWithMulti ----

FilteredSpriteWithMulti::FilteredSpriteWithMulti() = default;

// The four pointers hold references taken in the setters, applyFilters and update; each may be
// null if its step has not run.
FilteredSpriteWithMulti::~FilteredSpriteWithMulti()
{
    if (_sourceTexture)
        _sourceTexture->release();
    if (_sourceFrame)
        _sourceFrame->release();
    if (_passSprite)
        _passSprite->release();
    if (_renderTarget)
        _renderTarget->release();
}

FilteredSpriteWithMulti* FilteredSpriteWithMulti::create()
{
    return createWith<FilteredSpriteWithMulti>([](FilteredSpriteWithMulti* s) { return s->initChain(); });
}

bool FilteredSpriteWithMulti::initChain()
{
    if (!init())
        return false;
    _passIndex = -1;
    // The update stays scheduled between chains; while the index is -1 it returns at once.
    scheduleUpdate();
    return true;
}

FilteredSpriteWithMulti* FilteredSpriteWithMulti::create(const std::string& filename)
{
    Texture2D* texture = SceneContext::getInstance()->getTextureCache()->addImage(filename);
    if (!texture)
        return nullptr;
    const Size size = texture->getContentSize();
    return createWithTexture(texture, Rect(0, 0, size.width, size.height));
}

FilteredSpriteWithMulti* FilteredSpriteWithMulti::create(const std::string& filename, const Rect& rect)
{
    Texture2D* texture = SceneContext::getInstance()->getTextureCache()->addImage(filename);
    if (!texture)
        return nullptr;
    return createWithTexture(texture, rect);
}

FilteredSpriteWithMulti* FilteredSpriteWithMulti::createWithTexture(Texture2D* texture)
{
    // A null texture still gives a sprite, with an empty rect and no source. Its applyFilters
    // returns false until a source is set.
    Rect rect;
    if (texture)
        rect.size = texture->getContentSize();
    return createWithTexture(texture, rect);
}

FilteredSpriteWithMulti* FilteredSpriteWithMulti::createWithTexture(Texture2D* texture, const Rect& rect)
{
    FilteredSpriteWithMulti* sprite = create();
    if (sprite) {
        // This only records the source. The sprite is not initialised with it, so the picture
        // appears once a chain finishes or clearFilter is called.
        sprite->setTSTexture(texture);
        sprite->setTSRect(rect);
    }
    return sprite;
}

FilteredSpriteWithMulti* FilteredSpriteWithMulti::createWithSpriteFrame(SpriteFrame* spriteFrame)
{
    FilteredSpriteWithMulti* sprite = create();
    if (sprite)
        sprite->setTSFrame(spriteFrame);
    return sprite;
}

FilteredSpriteWithMulti* FilteredSpriteWithMulti::createWithSpriteFrameName(const std::string& spriteFrameName)
{
    return createWithSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName));
}

void FilteredSpriteWithMulti::setTSTexture(Texture2D* texture)
{
    // Retaining first matters when the same texture is set again and this sprite holds its last
    // reference: the count goes 1, 2, 1 instead of reaching 0.
    if (texture)
        texture->retain();
    if (_sourceTexture)
        _sourceTexture->release();
    _sourceTexture = texture;
}

// A frame counts only while no source texture is set: applyFilters, update and clearFilter all
// look at the texture first.
void FilteredSpriteWithMulti::setTSFrame(SpriteFrame* frame)
{
    if (frame)
        frame->retain();
    if (_sourceFrame)
        _sourceFrame->release();
    _sourceFrame = frame;
}

void FilteredSpriteWithMulti::setFilter(Filter*) {}

void FilteredSpriteWithMulti::clearFilter()
{
    // This is what cuts a running chain short: an index of 2 is no longer below the list size, now
    // 0, so the next update takes the finishing step.
    _filters.clear();
    if (_sourceTexture)
        initWithTexture(_sourceTexture, _sourceRect);
    else if (_sourceFrame)
        initWithSpriteFrame(_sourceFrame);
}

void FilteredSpriteWithMulti::drawWithFilters() {}

bool FilteredSpriteWithMulti::applyFilters()
{
    Size size;
    if (_sourceTexture)
        size = _sourceTexture->getContentSize();
    else if (_sourceFrame)
        size = _sourceFrame->getRect().size;
    else
        return false;
    // Made first: a size no target can have (0, or past the GPU's limit)
    // ends the chain and leaves the last target and picture as they were.
    RenderTexture* target = RenderTexture::create(int(size.width), int(size.height),
                                                  Texture2D::PixelFormat::RGBA8888, 0);
    if (!target) {
        _passIndex = -1;
        return false;
    }
    // The target must survive from frame to frame while the chain runs, so it needs a reference
    // beyond the autoreleased one.
    target->retain();
    if (_renderTarget)
        _renderTarget->release();
    _renderTarget = target;
    // Filters applied in the middle of a chain restart it from the source, in the new target.
    _passIndex = 0;
    return true;
}

// With two filters, the first update draws filter 0 and moves the index to 1, the second reads
// that back, draws filter 1 and moves it to 2. The third finds 2 not below 2, bakes the picture
// and sets -1.
void FilteredSpriteWithMulti::update(float)
{
    if (_passIndex < 0)
        return;
    if (!_renderTarget) {
        _passIndex = -1;
        return;
    }
    if (_passIndex < int(_filters.size())) {
        // Pass 0 draws the source; later passes the previous pass, read
        // back now, before this frame renders.
        FilteredSpriteWithOne* passSprite = nullptr;
        if (_passIndex == 0) {
            if (_sourceTexture)
                passSprite = FilteredSpriteWithOne::createWithTexture(_sourceTexture);
            else if (_sourceFrame)
                passSprite = FilteredSpriteWithOne::createWithSpriteFrame(_sourceFrame);
        } else if (Texture2D* previous = detail::textureFromTarget(_renderTarget)) {
            passSprite = FilteredSpriteWithOne::createWithTexture(previous);
        }
        // Nothing to draw (the source was taken away, or the read-back
        // failed): the chain ends with the picture as it was.
        if (!passSprite) {
            _passIndex = -1;
            return;
        }
        Filter* filter = _filters.at(size_t(_passIndex));
        // The visit below only queues draw commands that refer to this sprite, so it must stay
        // alive until the frame has rendered. The sprite of the previous pass has been rendered by
        // now and can go.
        passSprite->retain();
        if (_passSprite)
            _passSprite->release();
        _passSprite = passSprite;

        _renderTarget->begin();
        _passSprite->setFilter(filter);
        // Puts the bottom left corner on the target's origin. With a sprite's default centre
        // anchor, a 100 by 40 picture would start at (-50, -20) and be mostly cut off.
        _passSprite->setAnchorPoint(Vec2(0, 0));
        _passSprite->visit();
        _renderTarget->end();
        // The next pass has to wait for another update, because the target does not hold this
        // one's pixels until the queued commands run.
        ++_passIndex;
        return;
    }

    // The finishing step: the baked picture, drawn unfiltered.
    _passIndex = -1;
    // If the read-back fails the sprite keeps its old picture, but the chain has ended all the
    // same.
    if (Texture2D* baked = detail::textureFromTarget(_renderTarget))
        initWithTexture(baked);
    // The last pass has rendered, so its sprite is no longer needed. The target is kept until the
    // next chain replaces it or the sprite is destroyed.
    if (_passSprite) {
        _passSprite->release();
        _passSprite = nullptr;
    }
}

} // namespace cc::extension
