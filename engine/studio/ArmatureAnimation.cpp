/*
 * Plays the movements of one animation data set by running a shared clock and one tween per moving
 * bone. play chooses a movement, settles its timing and hands each bone's tween its keyframes;
 * update advances the clock, then the tweens, and only then delivers the queued events, so
 * listeners do not run in the middle of a step. updateHandler reacts to the end of a pass by
 * changing the loop type, queueing movement events and starting the next entry of a movement list.
 * Animation data and an armature have to be set before play has an effect.
 */
#include "studio/ArmatureAnimation.h"

#include "base/Log.h"
#include "studio/Armature.h"
#include "studio/ArmatureDatas.h"
#include "studio/Bone.h"
#include "studio/DisplayManager.h"

#include <cmath>

namespace ccs {

ArmatureAnimation* ArmatureAnimation::create(Armature* armature)
{
    return cc::createWith<ArmatureAnimation>([armature](ArmatureAnimation* a) { return a->init(armature); });
}


ArmatureAnimation::ArmatureAnimation()
{
}

ArmatureAnimation::~ArmatureAnimation()
{
    *_liveCell = nullptr;
    if (_armatureHeld && _armature)
        _armature->release();
    // Each queued event owns one reference to its bone, taken in frameEvent. Events whose turn
    // never came give it back here.
    for (FrameEvent& event : _frameEventQueue)
        event.bone->release();
    _frameEventQueue.clear();
    _tweenList.clear();
    if (_animationData)
        _animationData->release();
    if (_userObject)
        _userObject->release();
}

bool ArmatureAnimation::init(Armature* armature)
{
    // An armature owns its animation, so retaining it from there would make a cycle; an animation
    // made apart from its armature keeps it alive instead. The new reference is taken before the
    // old one is dropped, so passing the same armature again cannot free it in between.
    const bool hold = armature && armature->getAnimation() != this;
    if (hold)
        armature->retain();
    if (_armatureHeld && _armature)
        _armature->release();
    _armature = armature;
    _armatureHeld = hold;
    _tweenList.clear();
    // Usually this always succeeds; an animation with no armature has no bones to move, so it is refused.
    return armature != nullptr;
}

void ArmatureAnimation::pause()
{
    for (Tween* tween : _tweenList)
        tween->pause();
    ProcessBase::pause();
}

void ArmatureAnimation::resume()
{
    for (Tween* tween : _tweenList)
        tween->resume();
    ProcessBase::resume();
}

void ArmatureAnimation::stop()
{
    for (Tween* tween : _tweenList)
        tween->stop();
    // With the list empty, resume finds no tweens to continue; play has to fill it again.
    _tweenList.clear();
    ProcessBase::stop();
}

void ArmatureAnimation::setSpeedScale(float speedScale)
{
    if (speedScale == _speedScale)
        return;
    _speedScale = speedScale;
    // With a speed of 0.5 and a movement scale of 3 the process scale is 1.5. Child armatures
    // receive that product as their own speed and multiply it by the scale of their own movement,
    // so nested speeds build up level by level.
    _processScale = _movementData ? _speedScale * _movementData->scale : _speedScale;
    if (!_armature)
        return;
    for (auto& entry : _armature->getBoneDic()) {
        Bone* bone = entry.second;
        if (Tween* tween = bone->getTween())
            tween->setProcessScale(_processScale);
        if (Armature* child = bone->getChildArmature())
            child->getAnimation()->setSpeedScale(_processScale);
    }
}

void ArmatureAnimation::play(const std::string& animationName, int durationTo, int loop)
{
    if (!_animationData) {
        cc::log("ArmatureAnimation::play: no animation data for \"%s\"", animationName.c_str());
        return;
    }
    MovementData* movementData = _animationData->getMovement(animationName);
    if (!movementData) {
        cc::log("ArmatureAnimation::play: no movement named \"%s\" in \"%s\"", animationName.c_str(),
                _animationData->name.c_str());
        return;
    }
    if (!_armature)
        return;

    _movementData = movementData;
    _rawDuration = _movementData->duration;
    _movementID = animationName;
    _processScale = _speedScale * _movementData->scale;

    // Three values fall back to the movement's own settings: durationTo at -1, loop at any
    // negative number, and a durationTween of 0, which becomes the movement's duration. A movement
    // of 20 frames with durationTween 0 thus plays over 20.
    if (durationTo == -1)
        durationTo = _movementData->durationTo;
    const int durationTween = _movementData->durationTween == 0 ? _rawDuration : _movementData->durationTween;
    const int tweenEasing = _movementData->tweenEasing;
    if (loop < 0)
        loop = _movementData->loop ? 1 : 0;

    // A direct play ends a running movement list. updateMovementList sets the flag again after its
    // own call.
    _onMovementList = false;
    ProcessBase::play(durationTo, durationTween, loop, tweenEasing);

    if (_rawDuration == 0) {
        _loopType = SINGLE_FRAME;
    } else {
        // Both types stand for the blend-in phase; updateHandler moves on to the playing phase
        // when that ends. A movement of duration 0 has no such phases and completes after one
        // pass, whatever loop says.
        _loopType = loop ? ANIMATION_TO_LOOP_FRONT : ANIMATION_NO_LOOP;
        _durationTween = durationTween;
    }

    _tweenList.clear();
    for (auto& entry : _armature->getBoneDic()) {
        Bone* bone = entry.second;
        MovementBoneData* movementBone = _movementData->getMovementBoneData(entry.first);
        Tween* tween = bone->getTween();
        if (movementBone && !movementBone->frames.empty()) {
            _tweenList.pushBack(tween);
            movementBone->duration = float(_movementData->duration);
            tween->play(movementBone, durationTo, durationTween, loop, tweenEasing);
            tween->setProcessScale(_processScale);
            if (Armature* child = bone->getChildArmature())
                child->getAnimation()->setSpeedScale(_processScale);
        } else if (!bone->isIgnoreMovementBoneData()) {
            // A bone the movement does not move is hidden.
            bone->getDisplayManager()->changeDisplayWithIndex(-1, false);
            tween->stop();
        }
    }

    // The first pose applies at once.
    _armature->update(0);
}

void ArmatureAnimation::playWithIndex(int animationIndex, int durationTo, int loop)
{
    if (!_animationData) {
        cc::log("ArmatureAnimation::playWithIndex: no animation data");
        return;
    }
    const std::vector<std::string>& names = _animationData->movementNames;
    if (animationIndex < 0 || size_t(animationIndex) >= names.size()) {
        cc::log("ArmatureAnimation::playWithIndex: index %d outside the %zu movements", animationIndex,
                names.size());
        return;
    }
    play(names[size_t(animationIndex)], durationTo, loop);
}

void ArmatureAnimation::playWithNames(const std::vector<std::string>& movementNames, int durationTo, bool loop)
{
    if (loop && movementNames.empty()) {
        cc::log("ArmatureAnimation::playWithNames: an empty list cannot loop");
        return;
    }
    _movementList.clear();
    _movementListLoop = loop;
    _movementListDurationTo = durationTo;
    // Must be set before updateMovementList, which does nothing without it. An empty list that
    // does not loop is accepted and leaves the current movement running.
    _onMovementList = true;
    _movementIndex = 0;
    _movementList = movementNames;
    updateMovementList();
}

void ArmatureAnimation::playWithIndexes(const std::vector<int>& movementIndexes, int durationTo, bool loop)
{
    if (!_animationData) {
        cc::log("ArmatureAnimation::playWithIndexes: no animation data");
        return;
    }
    const std::vector<std::string>& names = _animationData->movementNames;
    std::vector<std::string> list;
    list.reserve(movementIndexes.size());
    // Every index is checked before anything starts, so one bad index rejects the whole list and
    // the current movement goes on.
    for (int index : movementIndexes) {
        if (index < 0 || size_t(index) >= names.size()) {
            cc::log("ArmatureAnimation::playWithIndexes: index %d outside the %zu movements", index, names.size());
            return;
        }
        list.push_back(names[size_t(index)]);
    }
    playWithNames(list, durationTo, loop);
}

void ArmatureAnimation::gotoAndPlay(int frameIndex)
{
    // Valid frames run from 0 to duration - 1, so a movement of duration 0 accepts none.
    if (!_movementData || frameIndex < 0 || frameIndex >= _movementData->duration)
        return;

    // Keyframes jumped over raise no events.
    const bool ignoreFrameEvent = _ignoreFrameEvent;
    _ignoreFrameEvent = true;

    _isPlaying = true;
    _isComplete = _isPause = false;

    ProcessBase::gotoFrame(frameIndex);
    // A one-frame movement has no span to divide by: it stands at its start.
    _currentPercent =
        _movementData->duration > 1 ? float(_curFrameIndex) / float(_movementData->duration - 1) : 0.0f;
    // With a duration of 21 and _curFrameIndex at 5, the percentage is 5 / 20 = 0.25; if
    // _nextFrameIndex is 40, the clock then stands at frame 10.
    _currentFrame = float(_nextFrameIndex) * _currentPercent;

    for (Tween* tween : _tweenList)
        tween->gotoAndPlay(frameIndex);

    // The armature's update comes back into this animation and may run listeners that drop it, yet
    // a member is still written afterwards.
    cc::RefHold hold(this);
    if (_armature)
        _armature->update(0);
    _ignoreFrameEvent = ignoreFrameEvent;
}

void ArmatureAnimation::gotoAndPause(int frameIndex)
{
    gotoAndPlay(frameIndex);
    // Pausing has to come second, as gotoAndPlay clears the pause flag. For a frame out of range
    // the movement is simply paused where it stands.
    pause();
}

ssize_t ArmatureAnimation::getMovementCount() const
{
    return _animationData ? _animationData->getMovementCount() : 0;
}

std::string ArmatureAnimation::getCurrentMovementID() const
{
    if (_isComplete)
        return std::string();
    return _movementID;
}

void ArmatureAnimation::update(float dt)
{
    // A listener may re-initialise the armature, which drops this
    // animation: it lives until its update returns.
    cc::RefHold hold(this);

    // The clock goes first: updateHandler may start another movement and refill _tweenList, and
    // the loop below then steps the new tweens.
    ProcessBase::update(dt);
    for (ssize_t i = 0; i < _tweenList.size(); ++i)
        _tweenList.at(i)->update(dt);

    if (_armature && (!_frameEventQueue.empty() || !_movementEventQueue.empty())) {
        // A listener may remove the armature: it lives to the frame's end.
        _armature->retain();
        _armature->autorelease();
    }

    while (!_frameEventQueue.empty()) {
        FrameEvent event = std::move(_frameEventQueue.front());
        // Taken off the queue before the listener runs. A listener that calls play re-enters this
        // method through the armature's update(0), and that inner call empties the rest of the
        // queue; an event still in it would be delivered twice.
        _frameEventQueue.pop_front();
        _ignoreFrameEvent = true;
        if (_frameEventListener) {
            // A copy: the listener may replace itself.
            FrameListener listener = _frameEventListener;
            listener(event.bone, event.frameEventName, event.originFrameIndex, event.currentFrameIndex);
        }
        _ignoreFrameEvent = false;
        event.bone->release();
    }

    while (!_movementEventQueue.empty()) {
        MovementEvent event = std::move(_movementEventQueue.front());
        _movementEventQueue.pop_front();
        if (_movementEventListener) {
            MovementListener listener = _movementEventListener;
            listener(event.armature, event.movementType, event.movementID);
        }
    }
}

void ArmatureAnimation::updateHandler()
{
    if (_currentPercent < 1)
        return;
    switch (_loopType) {
    case SINGLE_FRAME:
    case ANIMATION_PLAY_ONCE:
        _currentPercent = 1;
        _isComplete = true;
        _isPlaying = false;
        // The event is queued with a copy of the finished movement's name before
        // updateMovementList can start the next one and change _movementID.
        movementEvent(_armature, COMPLETE, _movementID);
        updateMovementList();
        break;
    case ANIMATION_NO_LOOP:
        // The blend-in of a one-pass movement has ended.
        _loopType = ANIMATION_PLAY_ONCE;
        // The overshoot is carried into the movement. At 1.2 with a blend-in of 10 frames, 2
        // frames are left over; over a durationTween of 20 that is 0.1. If the overshoot covers
        // the whole movement, the value stays at 1 or more and START is not raised.
        _currentFrame = (_currentPercent - 1) * float(_nextFrameIndex);
        _currentPercent = _currentFrame / float(_durationTween);
        if (_currentPercent < 1) {
            _nextFrameIndex = _durationTween;
            movementEvent(_armature, START, _movementID);
        }
        break;
    case ANIMATION_TO_LOOP_FRONT:
        // The blend-in of a looping movement has ended.
        _loopType = ANIMATION_LOOP_FRONT;
        _currentPercent = std::fmod(_currentPercent, 1.0f);
        // A blend-in of 0 frames would make fmod divide by zero and give NaN. For the same reason
        // the next span is at least 1, since later loops divide by it in the default case.
        _currentFrame = _nextFrameIndex == 0 ? 0 : std::fmod(_currentFrame, float(_nextFrameIndex));
        _nextFrameIndex = _durationTween > 0 ? _durationTween : 1;
        movementEvent(_armature, START, _movementID);
        break;
    default:
        // Only the frame wraps, keeping the surplus: frame 43 of 40 becomes 3.
        _currentFrame = std::fmod(_currentFrame, float(_nextFrameIndex));
        movementEvent(_armature, LOOP_COMPLETE, _movementID);
        break;
    }
}

void ArmatureAnimation::updateMovementList()
{
    if (!_onMovementList || _movementList.empty())
        return;
    // A listener run by the play may rebuild the armature, dropping this
    // animation, before the list moves on.
    cc::RefHold hold(this);
    if (_movementListLoop) {
        // Played with loop 0 so that each entry reaches its COMPLETE, which is what calls this
        // method again. A looping list of three runs 0, 1, 2, 0; without looping the index stops
        // at 3 and further calls start nothing.
        play(_movementList[_movementIndex], _movementListDurationTo, 0);
        _movementIndex++;
        if (_movementIndex >= _movementList.size())
            _movementIndex = 0;
    } else if (_movementIndex < _movementList.size()) {
        play(_movementList[_movementIndex], _movementListDurationTo, 0);
        _movementIndex++;
    }
    _onMovementList = true;
}

void ArmatureAnimation::setAnimationData(AnimationData* data)
{
    if (data == _animationData)
        return;
    if (data)
        data->retain();
    if (_animationData)
        _animationData->release();
    _animationData = data;
}

void ArmatureAnimation::setUserObject(cc::Ref* userObject)
{
    if (userObject == _userObject)
        return;
    if (userObject)
        userObject->retain();
    if (_userObject)
        _userObject->release();
    _userObject = userObject;
}

void ArmatureAnimation::frameEvent(Bone* bone, const std::string& frameEventName, int originFrameIndex,
                                   int currentFrameIndex)
{
    // Events raised while no listener is set are dropped, not kept for a later one.
    if (!_frameEventListener || !bone)
        return;
    // Held while queued: a listener may remove bones before the event's turn.
    bone->retain();
    _frameEventQueue.push_back(FrameEvent{bone, frameEventName, originFrameIndex, currentFrameIndex});
}

void ArmatureAnimation::movementEvent(Armature* armature, MovementEventType movementType,
                                      const std::string& movementID)
{
    if (!_movementEventListener)
        return;
    // The armature is stored without a reference; update keeps it alive while events are
    // delivered.
    _movementEventQueue.push_back(MovementEvent{armature, movementType, movementID});
}

} // namespace ccs
