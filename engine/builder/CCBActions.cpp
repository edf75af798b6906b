/*
 * Timeline actions that change a node or play a sound when their update runs. The instant ones act
 * in full on each update and ignore the time passed in. The three rotations measure the target's
 * current angle in startWithTarget and interpolate from it in update, so they must be started
 * before they are updated. The easing feeds its inner action only the times 0 or 1, which turns an
 * interpolation into a jump. Copies are built through the same create functions, from the
 * configured values and not from running state.
 */
#include "builder/CCBActions.h"

#include "2d/Node.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "audio/SimpleAudioEngine.h"

using namespace cc;

namespace ccb {

// CCBSetSpriteFrame

CCBSetSpriteFrame::~CCBSetSpriteFrame()
{
    // Balances the retain taken in initWithSpriteFrame.
    if (_spriteFrame)
        _spriteFrame->release();
}

CCBSetSpriteFrame* CCBSetSpriteFrame::create(SpriteFrame* spriteFrame)
{
    return createWith<CCBSetSpriteFrame>([&](CCBSetSpriteFrame* a) { return a->initWithSpriteFrame(spriteFrame); });
}

bool CCBSetSpriteFrame::initWithSpriteFrame(SpriteFrame* spriteFrame)
{
    // The new frame is retained before the old one is released: if both are the same object and
    // this action holds its last reference, the opposite order would destroy it.
    if (spriteFrame)
        spriteFrame->retain();
    if (_spriteFrame)
        _spriteFrame->release();
    _spriteFrame = spriteFrame;
    return true;
}

CCBSetSpriteFrame* CCBSetSpriteFrame::clone() const
{
    // The copy takes its own retain on the frame, so either action may be destroyed first.
    return create(_spriteFrame);
}

CCBSetSpriteFrame* CCBSetSpriteFrame::reverse() const
{
    // The frame shown before is not recorded, so the reverse sets the same frame again.
    return clone();
}

void CCBSetSpriteFrame::update(float)
{
    if (!_spriteFrame)
        return;
    // The cast also yields null for a null target, so one test covers both cases.
    if (auto* sprite = dynamic_cast<Sprite*>(_target))
        sprite->setSpriteFrame(_spriteFrame);
}

// CCBSoundEffect

CCBSoundEffect* CCBSoundEffect::actionWithSoundFile(const std::string& file, float pitch, float pan, float gain)
{
    return createWith<CCBSoundEffect>(
        [&](CCBSoundEffect* a) { return a->initWithSoundFile(file, pitch, pan, gain); });
}

bool CCBSoundEffect::initWithSoundFile(const std::string& file, float pitch, float pan, float gain)
{
    _soundFile = file;
    _pitch = pitch;
    _pan = pan;
    _gain = gain;
    return true;
}

CCBSoundEffect* CCBSoundEffect::clone() const
{
    return actionWithSoundFile(_soundFile, _pitch, _pan, _gain);
}

CCBSoundEffect* CCBSoundEffect::reverse() const
{
    return clone();
}

void CCBSoundEffect::update(float)
{
    // Documents rely on the effect playing unaltered: the keyframe's pitch,
    // pan and gain are not applied.
    if (auto* engine = SimpleAudio::SimpleAudioEngine::getInstance())
        engine->playEffect(_soundFile.c_str(), false, 1.0f, 0.0f, 1.0f);
}

// The three rotations share one shape: a getter and a setter of one angle.

CCBRotateTo* CCBRotateTo::create(float duration, float angle)
{
    return createWith<CCBRotateTo>([&](CCBRotateTo* a) { return a->initWithDuration(duration, angle); });
}

bool CCBRotateTo::initWithDuration(float duration, float angle)
{
    ActionInterval::initWithDuration(duration);
    _dstAngle = angle;
    return true;
}

CCBRotateTo* CCBRotateTo::clone() const
{
    // The start angle is left out because the copy measures its own when it is started.
    return create(_duration, _dstAngle);
}

CCBRotateTo* CCBRotateTo::reverse() const
{
    // The start angle is unknown until the action runs, so there is no angle to go back to;
    // callers must expect null.
    return nullptr;
}

void CCBRotateTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _startAngle = target ? target->getRotation() : 0.0f;
    _diffAngle = _dstAngle - _startAngle;
}

void CCBRotateTo::update(float time)
{
    // Computed from the fixed start and not accumulated, so time 1 lands on the destination. From
    // 30 to 90 the difference is 60, and time 0.25 sets 45.
    if (_target)
        _target->setRotation(_startAngle + _diffAngle * time);
}

CCBRotateXTo* CCBRotateXTo::create(float duration, float angle)
{
    return createWith<CCBRotateXTo>([&](CCBRotateXTo* a) { return a->initWithDuration(duration, angle); });
}

bool CCBRotateXTo::initWithDuration(float duration, float angle)
{
    ActionInterval::initWithDuration(duration);
    _dstAngle = angle;
    return true;
}

CCBRotateXTo* CCBRotateXTo::clone() const
{
    return create(_duration, _dstAngle);
}

CCBRotateXTo* CCBRotateXTo::reverse() const
{
    return nullptr;
}

void CCBRotateXTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _startAngle = target ? target->getRotationSkewX() : 0.0f;
    // Signed and unwrapped: from 300 to 20 gives -280, not 80.
    _diffAngle = _dstAngle - _startAngle;
}

void CCBRotateXTo::update(float time)
{
    if (_target)
        _target->setRotationSkewX(_startAngle + _diffAngle * time);
}

CCBRotateYTo* CCBRotateYTo::create(float duration, float angle)
{
    return createWith<CCBRotateYTo>([&](CCBRotateYTo* a) { return a->initWithDuration(duration, angle); });
}

bool CCBRotateYTo::initWithDuration(float duration, float angle)
{
    ActionInterval::initWithDuration(duration);
    _dstAngle = angle;
    return true;
}

CCBRotateYTo* CCBRotateYTo::clone() const
{
    return create(_duration, _dstAngle);
}

CCBRotateYTo* CCBRotateYTo::reverse() const
{
    return nullptr;
}

void CCBRotateYTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _startAngle = target ? target->getRotationSkewY() : 0.0f;
    _diffAngle = _dstAngle - _startAngle;
}

void CCBRotateYTo::update(float time)
{
    // Without a target the step is skipped.
    if (_target)
        _target->setRotationSkewY(_startAngle + _diffAngle * time);
}

// CCBEaseInstant

CCBEaseInstant* CCBEaseInstant::create(ActionInterval* action)
{
    return createWith<CCBEaseInstant>([&](CCBEaseInstant* a) { return a->initWithAction(action); });
}

CCBEaseInstant* CCBEaseInstant::clone() const
{
    // The copy gets a copy of the inner action: one inner action shared by
    // two running eases would follow whichever target started last.
    ActionInterval* inner = _inner ? _inner->clone() : nullptr;
    return inner ? create(inner) : nullptr;
}

CCBEaseInstant* CCBEaseInstant::reverse() const
{
    ActionInterval* reversed = _inner ? _inner->reverse() : nullptr;
    // An inner CCBRotateTo, for example, reverses to null, so the easing does too.
    return reversed ? create(reversed) : nullptr;
}

void CCBEaseInstant::update(float time)
{
    if (!_inner)
        return;
    // Time 0 already maps to 1: an inner rotation from 30 to 90 shows 90 at the first update,
    // while time -0.1 would put it back at 30.
    _inner->update(time < 0.0f ? 0.0f : 1.0f);
}

} // namespace ccb
