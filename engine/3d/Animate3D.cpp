/*
 * Plays a clip, or a segment of one, by turning the action's progress into a clip fraction,
 * evaluating each matched bone's curves there and handing the values to the bone with a weight.
 * Three static maps, shared by all actions and keyed by sprite, decide who fades. Starting on a
 * free sprite runs at full weight at once; starting on a taken one moves the earlier action to
 * fading out and this one to fading in. From then on each action advances its own weight in
 * update(), and the newcomer takes the running entry once its fade is complete.
 */
#include "3d/Animate3D.h"

#include "3d/Skeleton3D.h"
#include "3d/Sprite3D.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace cc {

Animate3D::SpriteMap& Animate3D::fadeInAnimates()
{
    // Never destroyed: actions released late in process exit still find it.
    static SpriteMap* map = new SpriteMap();
    return *map;
}

Animate3D::SpriteMap& Animate3D::fadeOutAnimates()
{
    static SpriteMap* map = new SpriteMap();
    return *map;
}

Animate3D::SpriteMap& Animate3D::runningAnimates()
{
    static SpriteMap* map = new SpriteMap();
    return *map;
}

namespace {
// Uses find() rather than operator[], so asking about an unknown sprite adds no null entry to the
// map.
Animate3D* lookUp(const std::unordered_map<Sprite3D*, Animate3D*>& map, Sprite3D* sprite)
{
    auto it = map.find(sprite);
    return it == map.end() ? nullptr : it->second;
}
} // namespace

Animate3D* Animate3D::getRunningAnimate(Sprite3D* sprite) { return lookUp(runningAnimates(), sprite); }
Animate3D* Animate3D::getFadingInAnimate(Sprite3D* sprite) { return lookUp(fadeInAnimates(), sprite); }
Animate3D* Animate3D::getFadingOutAnimate(Sprite3D* sprite) { return lookUp(fadeOutAnimates(), sprite); }

Animate3D* Animate3D::create(Animation3D* animation)
{
    // Written as a negated comparison so that a NaN duration is refused as well.
    if (!animation || !(animation->getDuration() > 0.0f))
        return nullptr;
    auto* action = new (std::nothrow) Animate3D();
    if (!action)
        return nullptr;
    if (!action->init(animation)) {
        // The destructor releases the clip that init() retained, so a failed init leaks no
        // reference.
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

Animate3D* Animate3D::create(Animation3D* animation, float fromTime, float duration)
{
    if (!animation)
        return nullptr;
    const float length = animation->getDuration();
    // The times are usually taken as given; a segment that is empty or starts
    // outside the clip is refused, as it would play nothing or run off it.
    if (!(length > 0.0f) || !(fromTime >= 0.0f) || !(fromTime < length) || !(duration > 0.0f))
        return nullptr;
    auto* action = new (std::nothrow) Animate3D();
    if (!action)
        return nullptr;
    if (!action->init(animation, fromTime, duration)) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

Animate3D* Animate3D::createWithFrames(Animation3D* animation, int startFrame, int endFrame, float frameRate)
{
    if (!(frameRate > 0.0f) || endFrame <= startFrame)
        return nullptr;
    const float perFrame = 1.0f / frameRate;
    // Frames 30 to 60 at 30 frames a second become fromTime 1 s and duration 1 s. A negative
    // startFrame gives a negative fromTime, which create() refuses.
    return create(animation, float(startFrame) * perFrame, float(endFrame - startFrame) * perFrame);
}

bool Animate3D::init(Animation3D* animation)
{
    _animation = animation;
    animation->retain();
    _start = 0.0f;
    _last = 1.0f;
    _originInterval = animation->getDuration();
    return initWithDuration(animation->getDuration());
}

bool Animate3D::init(Animation3D* animation, float fromTime, float duration)
{
    const float length = animation->getDuration();
    _animation = animation;
    animation->retain();
    // _start and _last are fractions of the whole clip, since the curves are evaluated by
    // fraction. For a 4 s clip played from 3 s for 2 s, only 1 s is left: _start is 0.75, _last is
    // 0.25 and the action lasts 1 s.
    _start = fromTime / length;
    const float played = std::min(length - fromTime, duration);
    _last = played / length;
    _originInterval = played;
    return initWithDuration(played);
}

void Animate3D::setSpeed(float speed)
{
    // The sign lives only in _playReverse, the flag reverse() flips, so setting a positive speed
    // on a reversed copy makes it play forward again.
    _absSpeed = std::fabs(speed);
    _playReverse = speed < 0.0f;
}

void Animate3D::setWeight(float weight)
{
    _weight = std::fabs(weight);
}

Animate3D* Animate3D::clone() const
{
    auto* copy = new (std::nothrow) Animate3D();
    if (!copy)
        return nullptr;
    // The copy shares the clip and takes its own reference, which its destructor gives back.
    // State, sprite and bone curves are not copied; they stay at their defaults until
    // startWithTarget() fills them in.
    copy->_animation = _animation;
    _animation->retain();
    copy->initWithDuration(getDuration());
    copy->_elapsed = _elapsed;
    copy->_absSpeed = _absSpeed;
    copy->_weight = _weight;
    copy->_start = _start;
    copy->_last = _last;
    copy->_playReverse = _playReverse;
    copy->_originInterval = _originInterval;
    copy->autorelease();
    return copy;
}

Animate3D* Animate3D::reverse() const
{
    Animate3D* copy = clone();
    if (copy)
        copy->_playReverse = !copy->_playReverse;
    return copy;
}

void Animate3D::eraseIfMine(SpriteMap& map)
{
    // Each map holds one action per sprite, so a later action may have taken the entry over; it
    // must not be erased on behalf of this one.
    auto it = map.find(_sprite);
    if (it != map.end() && it->second == this)
        map.erase(it);
}

void Animate3D::removeFromMaps()
{
    // Searches by action instead of by _sprite, so entries under an earlier sprite are found too.
    // erase() returns the next iterator, which keeps the loop valid after a removal.
    for (SpriteMap* map : {&fadeInAnimates(), &fadeOutAnimates(), &runningAnimates()})
        for (auto it = map->begin(); it != map->end();)
            it = it->second == this ? map->erase(it) : std::next(it);
}

void Animate3D::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // Entries left from an earlier start go first (the maps are usually left
    // as they are here), so the action is never listed under a sprite it no
    // longer runs on.
    removeFromMaps();
    _boneCurves.clear();
    _sprite = dynamic_cast<Sprite3D*>(target);
    Skeleton3D* skeleton = _sprite ? _sprite->getSkeleton() : nullptr;
    if (!skeleton) {
        // Not a skinned 3-D sprite: the action runs its time and animates nothing.
        _sprite = nullptr;
        return;
    }
    for (ssize_t i = 0; i < skeleton->getBoneCount(); ++i) {
        Bone3D* bone = skeleton->getBoneByIndex(unsigned(i));
        // Bones are matched to the clip by name; a bone the clip does not know gets no entry, and
        // update() leaves it alone.
        if (Animation3D::Curve* curve = _animation->getBoneCurveByName(bone->getName()))
            _boneCurves[bone] = curve;
    }

    SpriteMap& running = runningAnimates();
    auto it = running.find(_sprite);
    if (it == running.end()) {
        running[_sprite] = this;
        _state = Animate3DState::Running;
        // Replaces any weight set before the start, as the fade-in branch below does with 0.
        _weight = 1.0f;
        return;
    }
    if (it->second == this)
        return;

    Animate3D* previous = it->second;
    // A still-fading action replaced here stays in no map, and plays on silently.
    fadeOutAnimates()[_sprite] = previous;
    // The running map goes on naming the previous action until the newcomer's fade ends. Clearing
    // _lastTime makes its next update only record the time, so the fade counts from there.
    previous->_state = Animate3DState::FadeOut;
    previous->_accTransTime = 0.0f;
    previous->_weight = 1.0f;
    previous->_lastTime = 0.0f;

    fadeInAnimates()[_sprite] = this;
    _accTransTime = 0.0f;
    _state = Animate3DState::FadeIn;
    _weight = 0.0f;
    _lastTime = 0.0f;
}

void Animate3D::stop()
{
    if (_target)
        removeFromMaps();
    ActionInterval::stop();
}

void Animate3D::step(float dt)
{
    // Only the time step is scaled, not the duration. At speed 2 a 3 s action ends after 1.5 s of
    // frame time, and the 0.1 s cross-fade after 0.05 s.
    ActionInterval::step(dt * _absSpeed);
}

void Animate3D::update(float t)
{
    if (!_target || !_sprite)
        return;

    if (_state == Animate3DState::FadeOut && _lastTime > 0.0f) {
        // Progress is turned back into seconds of action time: with a 2 s duration, going from t =
        // 0.50 to 0.52 adds 0.04 s, which lowers the weight from 1 to 0.6. The fade-in branch
        // would rise from 0 to 0.4 on the same step.
        _accTransTime += (t - _lastTime) * getDuration();
        _weight = 1.0f - _accTransTime / _transTime;
        if (_weight <= 0.0f) {
            // The state stays FadeOut, so later updates come through here again; the clamp keeps
            // the weight at 0 while the action runs out its time.
            _accTransTime = _transTime;
            _weight = 0.0f;
            eraseIfMine(fadeOutAnimates());
        }
    } else if (_state == Animate3DState::FadeIn && _lastTime > 0.0f) {
        _accTransTime += (t - _lastTime) * getDuration();
        _weight = _accTransTime / _transTime;
        if (_weight >= 1.0f) {
            _accTransTime = _transTime;
            _weight = 1.0f;
            _state = Animate3DState::Running;
            eraseIfMine(fadeInAnimates());
            // Overwrites the entry of the action that was faded out, so the next start on this
            // sprite fades against this one.
            runningAnimates()[_sprite] = this;
        }
    }
    _lastTime = t;

    if (_weight <= 0.0f)
        return;
    // With _start 0.25 and _last 0.5, t = 0.25 samples the clip at 0.375 forward and at 0.625 in
    // reverse.
    const float time = _start + (_playReverse ? 1.0f - t : t) * _last;
    for (const auto& entry : _boneCurves) {
        const Animation3D::Curve* curve = entry.second;
        float translate[3];
        float rotate[4];
        float scale[3];
        // A pointer stays null when the clip has no curve for that channel, which tells the bone
        // apart from a real zero value.
        const float* t3 = nullptr;
        const float* r4 = nullptr;
        const float* s3 = nullptr;
        if (curve->translateCurve) {
            curve->translateCurve->evaluate(time, translate, AnimationCurveBase::EvaluateType::LINEAR);
            t3 = translate;
        }
        if (curve->rotCurve) {
            curve->rotCurve->evaluate(time, rotate, AnimationCurveBase::EvaluateType::QUAT_SLERP);
            r4 = rotate;
        }
        if (curve->scaleCurve) {
            curve->scaleCurve->evaluate(time, scale, AnimationCurveBase::EvaluateType::LINEAR);
            s3 = scale;
        }
        entry.first->setAnimationValue(t3, r4, s3, this, _weight);
    }
}

Animate3D::~Animate3D()
{
    // The maps hold plain pointers, so an action destroyed without stop() must still leave them,
    // or a later start would write to a dead object.
    removeFromMaps();
    if (_animation)
        _animation->release();
}

} // namespace cc
