/*
 * Builds the frame lists that a sprite animation plays and keeps their timing. Sprite frames,
 * image files and textures are each wrapped in an AnimationFrame of one delay unit, while
 * ready-made frames bring their own units. As frames go in, the animation adds up their units, and
 * the duration is that total times the length of one unit. An AnimationFrame holds its own
 * reference on its sprite frame from setSpriteFrame until it is replaced or the frame is
 * destroyed.
 */
#include "2d/Animation.h"

#include "2d/SpriteFrame.h"
#include "2d/SceneContext.h"
#include "base/Log.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace cc {

// ---- AnimationFrame ----

AnimationFrame* AnimationFrame::create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo)
{
    return createWith<AnimationFrame>(
        [&](AnimationFrame* f) { return f->initWithSpriteFrame(spriteFrame, delayUnits, userInfo); });
}

AnimationFrame::~AnimationFrame()
{
    if (_spriteFrame)
        _spriteFrame->release();
}

bool AnimationFrame::initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo)
{
    setSpriteFrame(spriteFrame);
    _delayUnits = delayUnits;
    _userInfo = userInfo;
    return true;
}

void AnimationFrame::setSpriteFrame(SpriteFrame* frame)
{
    // Setting the same frame again leaves its reference count alone. Past this check the new frame
    // is retained before the old one is released, so a new frame that only the old one kept alive
    // survives the swap.
    if (frame == _spriteFrame)
        return;
    if (frame)
        frame->retain();
    if (_spriteFrame)
        _spriteFrame->release();
    _spriteFrame = frame;
}

AnimationFrame* AnimationFrame::clone() const
{
    AnimationFrame* frame = new (std::nothrow) AnimationFrame();
    if (!frame)
        return nullptr;
    // The clone retains the copied sprite frame through setSpriteFrame; a frame without a sprite
    // frame is cloned with null.
    frame->initWithSpriteFrame(_spriteFrame ? _spriteFrame->clone() : nullptr, _delayUnits, _userInfo);
    frame->autorelease();
    return frame;
}

// ---- Animation ----

Animation* Animation::create()
{
    return createWith<Animation>([](Animation* a) { return a->init(); });
}

Animation* Animation::createWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay, unsigned int loops)
{
    return createWith<Animation>([&](Animation* a) { return a->initWithSpriteFrames(frames, delay, loops); });
}

Animation* Animation::create(const Vector<AnimationFrame*>& arrayOfAnimationFrameNames, float delayPerUnit,
                             unsigned int loops)
{
    return createWith<Animation>(
        [&](Animation* a) { return a->initWithAnimationFrames(arrayOfAnimationFrameNames, delayPerUnit, loops); });
}

Animation::~Animation() = default;

bool Animation::init()
{
    _loops = 1;
    _delayPerUnit = 0.0f;
    return true;
}

bool Animation::initWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay, unsigned int loops)
{
    _delayPerUnit = delay;
    _loops = loops;
    for (SpriteFrame* spriteFrame : frames) {
        AnimationFrame* frame = AnimationFrame::create(spriteFrame, 1.0f, ValueMap());
        if (!frame)
            return false;
        _frames.pushBack(frame);
        _totalDelayUnits += 1.0f;
    }
    return true;
}

bool Animation::initWithAnimationFrames(const Vector<AnimationFrame*>& arrayOfAnimationFrameNames,
                                        float delayPerUnit, unsigned int loops)
{
    _delayPerUnit = delayPerUnit;
    _loops = loops;
    // setFrames replaces the list without touching the total, so the units are summed right after
    // it: frames of 1, 2 and 0.5 units add 3.5.
    setFrames(arrayOfAnimationFrameNames);
    for (AnimationFrame* frame : _frames)
        _totalDelayUnits += frame->getDelayUnits();
    return true;
}

void Animation::addSpriteFrame(SpriteFrame* spriteFrame)
{
    AnimationFrame* frame = AnimationFrame::create(spriteFrame, 1.0f, ValueMap());
    if (!frame)
        return;
    _frames.pushBack(frame);
    _totalDelayUnits += 1.0f;
}

void Animation::addSpriteFrameWithFile(const std::string& filename)
{
    Texture2D* texture = SceneContext::getInstance()->getTextureCache()->addImage(filename);
    if (!texture) {
        log("Animation: cannot load \"%s\"; no frame added", filename.c_str());
        return;
    }
    // The frame's rectangle starts at the texture's origin and spans its full content size, so the
    // whole image is shown.
    const Size size = texture->getContentSize();
    addSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0, 0, size.width, size.height)));
}

void Animation::addSpriteFrameWithTexture(Texture2D* texture, const Rect& rect)
{
    addSpriteFrame(SpriteFrame::createWithTexture(texture, rect));
}

float Animation::getDuration() const
{
    // Four frames of one unit at 0.25 per unit last 1 second. The loop count is not part of the
    // result.
    return _totalDelayUnits * _delayPerUnit;
}

Animation* Animation::clone() const
{
    Animation* copy = new (std::nothrow) Animation();
    if (!copy)
        return nullptr;
    // The copy gets the same AnimationFrame objects, so changing a frame through one animation
    // shows in the other. The unit total is summed afresh from those frames, and the restore flag
    // is set separately because the init call does not take it.
    copy->initWithAnimationFrames(_frames, _delayPerUnit, _loops);
    copy->setRestoreOriginalFrame(_restoreOriginalFrame);
    copy->autorelease();
    return copy;
}

} // namespace cc
