/*
 * Turns the progress of an armature movement into the pose of one bone. `play` prepares a blend
 * into the first keyframe; after that `updateHandler` moves from the blend to the keyframe phase
 * and asks `updateFrameData` which two keyframes surround the play head. `setBetween` stores the
 * start of that span in `_from` and its difference in `_between`, and `tweenNodeTo` combines the
 * two into `_tweenData`, which belongs to the bone. A bone has to be bound through `init` before
 * playing or stepping has any effect.
 */
#include "studio/Tween.h"

#include "2d/actions/TweenCurves.h"
#include "math/NumberRange.h"
#include "studio/Armature.h"
#include "studio/ArmatureAnimation.h"
#include "studio/ArmatureDatas.h"
#include "studio/Bone.h"
#include "studio/DisplayManager.h"
#include "studio/TransformUtils.h"

#include <cmath>

namespace ccs {

namespace {

// Easing type that leaves the tween data as it is for the step.
constexpr int kTweenEasingMax = 10000;

// The easing parameters when they hold as many values as the curve reads,
// else null (the curve's defaults): the custom curve reads eight, the
// elastic ones one.
const float* curveParams(int easingType, const FrameData* frame)
{
    int needed = 0;
    if (easingType == cc::TweenCurves::CUSTOM_EASING)
        needed = 8;
    else if (easingType >= cc::TweenCurves::ELASTIC_EASE_IN && easingType <= cc::TweenCurves::ELASTIC_EASE_IN_OUT)
        needed = 1;
    // Curves that read no parameters leave here too, as does an elastic curve whose keyframe has
    // an empty parameter list. The count is checked because the curve reads the array without
    // knowing its length.
    if (needed == 0 || !frame->easingParams || frame->easingParamCount < needed)
        return nullptr;
    return frame->easingParams;
}

} // namespace

Tween* Tween::create(Bone* bone)
{
    return cc::createWith<Tween>([bone](Tween* tween) { return tween->init(bone); });
}

Tween::Tween() = default;

Tween::~Tween()
{
    if (_from)
        _from->release();
    if (_between)
        _between->release();
    if (_movementBoneData)
        _movementBoneData->release();
    // Passing the tween's own bone satisfies the check in `unbindBone`, which then drops the tween
    // data and, if one was taken, the reference to the bone.
    unbindBone(_bone);
}

bool Tween::init(Bone* bone)
{
    if (!bone || !bone->getTweenData())
        return false;
    // `init` may run again on a tween already in use, in which case the two work frames are kept.
    if (!_from)
        _from = new FrameData();
    if (!_between)
        _between = new FrameData();

    // The new bone first: it may be the one held now.
    const bool hold = bone->getTween() != this;
    if (hold)
        bone->retain();
    // Retained before the old binding is dropped: when the same bone is bound again, `unbindBone`
    // releases this very object.
    bone->getTweenData()->retain();
    unbindBone(_bone);
    _bone = bone;
    _boneHeld = hold;
    _tweenData = bone->getTweenData();
    // -1 stands for no display until `play` takes the index of the first keyframe.
    _tweenData->displayIndex = -1;
    Armature* armature = _bone->getArmature();
    setAnimation(armature ? armature->getAnimation() : nullptr);
    return true;
}

// Ignored for a bone other than the bound one, so a late call about a former bone cannot cut the
// present binding.
void Tween::unbindBone(Bone* bone)
{
    if (!bone || bone != _bone)
        return;
    // The members are cleared before anything is released. Releasing the bone may destroy it and
    // lead back into this method, which then finds `_bone` null and returns.
    FrameData* tweenData = _tweenData;
    const bool held = _boneHeld;
    _bone = nullptr;
    _tweenData = nullptr;
    _boneHeld = false;
    if (tweenData)
        tweenData->release();
    if (held)
        bone->release();
}

void Tween::setMovementBoneData(MovementBoneData* data)
{
    if (data == _movementBoneData)
        return;
    // The new data is retained before the old is released, in case the old data held the last
    // other reference to it.
    if (data)
        data->retain();
    if (_movementBoneData)
        _movementBoneData->release();
    _movementBoneData = data;
}

void Tween::setAnimation(ArmatureAnimation* animation)
{
    _animation = animation;
    _animationCell = animation ? animation->liveCell() : nullptr;
}

ArmatureAnimation* Tween::getAnimation() const
{
    // `_animation` may point to a destroyed object, so it is handed out only while the cell is
    // live. Code here should go through this getter and not read the member.
    return isLive(_animationCell) ? _animation : nullptr;
}

void Tween::play(MovementBoneData* movementBoneData, int durationTo, int durationTween, int loop, int tweenEasing)
{
    // A tween made without a bone, or keyframes that are not there, give
    // nothing to play.
    if (!_bone || !_tweenData || !movementBoneData || movementBoneData->frames.empty())
        return;
    // The base call comes first because the lines below replace some of the state, such as the
    // loop type and, for several keyframes, `_durationTween`.
    ProcessBase::play(durationTo, durationTween, loop, tweenEasing);
    _loopType = loop ? ANIMATION_TO_LOOP_FRONT : ANIMATION_NO_LOOP;
    // With start and length both 0, a played time of 0 or more lies outside the current span,
    // which forces `updateFrameData` to search on its first call.
    _totalDuration = 0;
    _betweenDuration = 0;
    _fromIndex = _toIndex = 0;

    // Compared before `setMovementBoneData` overwrites the old pointer; the answer decides below
    // whether to blend.
    const bool differentMovement = movementBoneData != _movementBoneData;
    setMovementBoneData(movementBoneData);
    _rawDuration = int(_movementBoneData->duration);

    FrameData* nextKeyFrame = _movementBoneData->getFrameData(0);
    // With the first keyframe's display index on the tween data, a blend starting from it does not
    // look like a display appearing or vanishing, so `setBetween` computes a real difference.
    _tweenData->displayIndex = nextKeyFrame->displayIndex;

    // From the combined data version on, the tween data is an offset from
    // the bind pose, which the bone adds back.
    Armature* armature = _bone->getArmature();
    if (armature && armature->getArmatureData() &&
        armature->getArmatureData()->dataVersion >= DATA_VERSION_COMBINED && _bone->getBoneData()) {
        TransformUtils::subtractTransform(*_tweenData, *_bone->getBoneData());
        _tweenData->scaleX += 1;
        _tweenData->scaleY += 1;
    }

    if (_rawDuration == 0) {
        _loopType = SINGLE_FRAME;
        // Without blend time both ends are the same keyframe, so the pose is reached at once.
        // Otherwise the bone moves there from its current pose.
        if (durationTo == 0)
            setBetween(nextKeyFrame, nextKeyFrame);
        else
            setBetween(_tweenData, nextKeyFrame);
        // Clears the easing left by an earlier movement; had that been `kTweenEasingMax`,
        // `updateHandler` would not write the pose.
        _frameTweenEasing = cc::TweenCurves::LINEAR;
    } else if (_movementBoneData->frames.size() > 1) {
        // The movement scale comes from the file: the product is judged
        // before it becomes an int (NaN gives 0, values beyond int saturate).
        _durationTween = cc::truncateSaturated<int>(double(float(durationTween) * _movementBoneData->scale));
        // A looping movement with a delay starts partway through: a delay of 0.25 starts it at
        // 0.75 of its length. `updateFrameData` fills `_from` and `_between` for that point, and
        // the resulting pose is parked in `_between` as the target of the blend.
        if (loop && _movementBoneData->delay != 0) {
            // Blend from the current pose to the pose at the delayed start.
            setBetween(_tweenData, tweenNodeTo(updateFrameData(1 - _movementBoneData->delay), _between));
        } else if (!differentMovement || durationTo == 0) {
            // Replaying the same movement, or allowing no blend time, starts directly on the first
            // keyframe.
            setBetween(nextKeyFrame, nextKeyFrame);
        } else {
            setBetween(_tweenData, nextKeyFrame);
        }
    }
    // Writes the starting pose immediately, so the bone does not wait for the next step to show
    // it.
    tweenNodeTo(0);
}

void Tween::gotoAndPlay(int frameIndex)
{
    ProcessBase::gotoFrame(frameIndex);
    // Emptying the span makes the next step search again from keyframe 0, whichever way the head
    // has jumped.
    _totalDuration = 0;
    _betweenDuration = 0;
    _fromIndex = _toIndex = 0;
    _isPlaying = true;
    _isComplete = _isPause = false;
    // A one-frame movement has no span to divide by: it stands at its start.
    _currentPercent = _rawDuration > 1 ? float(_curFrameIndex) / (float(_rawDuration) - 1) : 0.0f;
    // With a raw duration of 11 and frame 5 the percent is 5 / 10 = 0.5; if the pass lasts 20
    // frames, the head stands at frame 10.
    _currentFrame = float(_nextFrameIndex) * _currentPercent;
}

void Tween::gotoAndPause(int frameIndex)
{
    gotoAndPlay(frameIndex);
    // Must follow `gotoAndPlay`, which sets the playing flag and clears the pause flag.
    pause();
}

void Tween::updateHandler()
{
    // Nothing to step without a bone (a tween made by `new`, or whose bone
    // is gone) or keyframes.
    if (!_bone || !_tweenData || !_movementBoneData || _movementBoneData->frames.empty())
        return;
    // What a full percent means depends on the phase. The blend-in types move on to their keyframe
    // phase, a single frame or a play-once pass completes, and a running loop wraps.
    if (_currentPercent >= 1) {
        switch (_loopType) {
        case SINGLE_FRAME:
        case ANIMATION_PLAY_ONCE:
            _currentPercent = 1;
            _isComplete = true;
            _isPlaying = false;
            break;
        case ANIMATION_NO_LOOP:
            _loopType = ANIMATION_PLAY_ONCE;
            // A movement without length ends with its blend, which also keeps the division below
            // from having a zero divisor.
            if (_durationTween <= 0) {
                _currentPercent = 1;
                _isComplete = true;
                _isPlaying = false;
                break;
            }
            // Carries the overshoot of the blend into the movement. At 1.1 of a 10-frame blend,
            // one frame is left over; in a 20-frame movement that is 0.05, and the head starts at
            // frame 1.
            _currentPercent = (_currentPercent - 1) * float(_nextFrameIndex) / float(_durationTween);
            if (_currentPercent >= 1) {
                _currentPercent = 1;
                _isComplete = true;
                _isPlaying = false;
                break;
            }
            _nextFrameIndex = _durationTween;
            _currentFrame = _currentPercent * float(_nextFrameIndex);
            _totalDuration = 0;
            _betweenDuration = 0;
            _fromIndex = _toIndex = 0;
            break;
        case ANIMATION_TO_LOOP_FRONT:
            _loopType = ANIMATION_LOOP_FRONT;
            // At least one frame, since the percent is computed by dividing by this value.
            _nextFrameIndex = _durationTween > 0 ? _durationTween : 1;
            if (_movementBoneData->delay != 0) {
                // With a delay of 0.25 and 20 frames the loop enters at frame 15, percent 0.75,
                // which is the pose that `play` blended towards.
                _currentFrame = (1 - _movementBoneData->delay) * float(_nextFrameIndex);
                _currentPercent = _currentFrame / float(_nextFrameIndex);
            } else {
                _currentPercent = 0;
                _currentFrame = 0;
            }
            _totalDuration = 0;
            _betweenDuration = 0;
            _fromIndex = _toIndex = 0;
            break;
        default:
            // Frame 23 of a 20-frame pass becomes 3. The percent is not wrapped here, so this step
            // still reaches `updateFrameData` with a value of 1 or more.
            _currentFrame = std::fmod(_currentFrame, float(_nextFrameIndex));
            break;
        }
    }

    // The blend-in eases out.
    if (_currentPercent < 1 && _loopType < ANIMATION_LOOP_FRONT)
        _currentPercent = float(std::sin(double(_currentPercent) * 1.5707963267948966));

    float percent = _currentPercent;
    // During the blend the percent applies directly to the span made by `play`; from the loop
    // phase on it must first be turned into a position between two keyframes. The test relies on
    // the order of the loop type values.
    if (_loopType >= ANIMATION_LOOP_FRONT)
        percent = updateFrameData(percent);

    // Tested after `updateFrameData`, which may just have taken this easing from a new keyframe.
    if (_frameTweenEasing != kTweenEasingMax)
        tweenNodeTo(percent);
}

float Tween::updateFrameData(float currentPercent)
{
    if (currentPercent > 1 && _movementBoneData->delay != 0)
        currentPercent = std::fmod(currentPercent, 1.0f);

    // Maps the percent onto the keyframes' own time, counted from 0: with a raw duration of 11, a
    // percent of 0.7 is time 7.
    const float playedTime = float(_rawDuration - 1) * currentPercent;

    // Outside the current span: find the one around the played time.
    if (playedTime < float(_totalDuration) || playedTime >= float(_totalDuration + _betweenDuration)) {
        const auto& frames = _movementBoneData->frames;
        const ssize_t length = frames.size();
        FrameData* from = nullptr;
        FrameData* to = nullptr;

        // Before the first keyframe the pose is held. Start and end are the same frame, so the
        // returned percent has no difference to scale.
        if (playedTime < float(frames.at(0)->frameIndex)) {
            from = to = frames.at(0);
            setBetween(from, to);
            return _currentPercent;
        }
        // The first step past the end goes on into the walk, so that the last keyframe is reached
        // and its event raised. Later steps find the flag set and just hold that keyframe.
        if (playedTime >= float(frames.at(length - 1)->frameIndex)) {
            if (_passLastFrame) {
                from = to = frames.at(length - 1);
                setBetween(from, to);
                return _currentPercent;
            }
            _passLastFrame = true;
        } else {
            _passLastFrame = false;
        }

        // Every keyframe stepped over raises its event.
        do {
            // Walks on from the end of the previous span and wraps to keyframe 0 after the last.
            // With keyframes at 0, 5 and 10 and the first span current, time 7 moves to the span 5
            // to 10 and stops there.
            _fromIndex = _toIndex;
            from = frames.at(_fromIndex);
            _totalDuration = from->frameIndex;
            _toIndex = _fromIndex + 1;
            if (_toIndex >= length)
                _toIndex = 0;
            to = frames.at(_toIndex);

            ArmatureAnimation* animation = from->event.empty() ? nullptr : getAnimation();
            if (animation && !animation->isIgnoreFrameEvent())
                animation->frameEvent(_bone, from->event, from->frameIndex, frameIndexOf(playedTime));

            // The span that starts at the last keyframe ends at the first, whose index is normally
            // lower, so the loop condition alone would keep walking once the end is passed. An
            // exact hit on a keyframe also stops here.
            if (playedTime == float(from->frameIndex) || (_passLastFrame && _fromIndex == length - 1))
                break;
        } while (playedTime < float(from->frameIndex) || playedTime >= float(to->frameIndex));

        _betweenDuration = to->frameIndex - from->frameIndex;
        _frameTweenEasing = from->tweenEasing;
        setBetween(from, to, false);
    }

    // Time 7 in the span 5 to 10 gives 0.4. A span without length gives 0 and avoids the division.
    currentPercent = _betweenDuration == 0 ? 0 : (playedTime - float(_totalDuration)) / float(_betweenDuration);

    // A keyframe's own easing wins; a linear one falls back to the easing passed to `play`.
    const int tweenType = _frameTweenEasing != cc::TweenCurves::LINEAR ? _frameTweenEasing : _tweenEasing;
    if (tweenType != cc::TweenCurves::LINEAR && tweenType != kTweenEasingMax && !_passLastFrame)
        currentPercent = cc::TweenCurves::tweenTo(currentPercent, tweenType, curveParams(tweenType, _from));
    return currentPercent;
}

void Tween::setBetween(FrameData* from, FrameData* to, bool limit)
{
    if (from->displayIndex < 0 && to->displayIndex >= 0) {
        // From no display to one: hold the target's values.
        _from->copy(to);
        _between->subtract(to, to, limit);
    } else if (to->displayIndex < 0 && from->displayIndex >= 0) {
        // Towards no display, the visible keyframe is held: its values are the start and the
        // difference is that of a frame with itself.
        _from->copy(from);
        _between->subtract(to, to, limit);
    } else {
        _from->copy(from);
        _between->subtract(from, to, limit);
    }

    // A keyframe that does not tween is taken as it stands.
    if (!from->tweened) {
        _tweenData->copy(from);
        // `play` passes the tween data in here as `from`, and with the flag left false it would
        // itself count as a keyframe that does not tween.
        _tweenData->tweened = true;
    }

    // The start keyframe's display, order and movement take effect when its span begins.
    arriveKeyFrame(from);
}

FrameData* Tween::tweenNodeTo(float percent, FrameData* node)
{
    if (!node)
        node = _tweenData;
    // A span whose start does not tween stays at its start values until the next one begins.
    if (!_from->tweened)
        percent = 0;

    // Start plus share of the difference: from 10 with a difference of 20, a percent of 0.25 gives
    // 15. `node` may be `_between` itself, which works because each field is read before it is
    // overwritten.
    node->x = _from->x + percent * _between->x;
    node->y = _from->y + percent * _between->y;
    node->scaleX = _from->scaleX + percent * _between->scaleX;
    node->scaleY = _from->scaleY + percent * _between->scaleY;
    node->skewX = _from->skewX + percent * _between->skewX;
    node->skewY = _from->skewY + percent * _between->skewY;

    _bone->setTransformDirty(true);

    if (_between->useColor)
        tweenColorTo(percent, node);
    return node;
}

// Channels are interpolated as floats and then truncated: from 255 with a difference of -55, a
// percent of 0.5 gives 227.5, stored as 227.
void Tween::tweenColorTo(float percent, FrameData* node)
{
    // Channels and easing come from the file: judged before the conversion.
    node->a = cc::truncateSaturated<int>(double(float(_from->a) + float(_between->a) * percent));
    node->r = cc::truncateSaturated<int>(double(float(_from->r) + float(_between->r) * percent));
    node->g = cc::truncateSaturated<int>(double(float(_from->g) + float(_between->g) * percent));
    node->b = cc::truncateSaturated<int>(double(float(_from->b) + float(_between->b) * percent));
    _bone->updateColor();
}

void Tween::arriveKeyFrame(FrameData* keyFrame)
{
    if (!keyFrame)
        return;
    // While a display change is forced, the keyframe does not replace the display, though its
    // order, blend function and child movement still apply.
    DisplayManager* displayManager = _bone->getDisplayManager();
    if (!displayManager->isForceChangeDisplay())
        displayManager->changeDisplayWithIndex(keyFrame->displayIndex, false);

    // Stored first, because `updateZOrder` is given no value and the tween data is where the
    // keyframe's order is left for the bone.
    _tweenData->zOrder = keyFrame->zOrder;
    _bone->updateZOrder();

    _bone->setBlendFunc(keyFrame->blendFunc);

    // A keyframe that names no movement leaves the child armature with whatever it is playing.
    Armature* childArmature = _bone->getChildArmature();
    if (childArmature && !keyFrame->movement.empty())
        childArmature->getAnimation()->play(keyFrame->movement);
}

} // namespace ccs
