#pragma once
// A bone's process: blends from the bone's pose to a movement's first
// keyframe, then walks the bone's keyframes, interpolating position, skew,
// scale and colour between the two around the play head into the bone's
// tween data, and applies what each keyframe reached carries (display,
// z-order, blend function, a child armature's movement, frame events).

#include "studio/ProcessBase.h"

namespace ccs {

class ArmatureAnimation;
class Bone;
class FrameData;
class MovementBoneData;

class Tween : public ProcessBase {
public:
    // Null for a null bone, or a bone without its parts.
    static Tween* create(Bone* bone);

    Tween();
    ~Tween() override;

    // False (and nothing changed) for a null bone or one without tween
    // data. A tween that is not the bone's own holds a reference to the
    // bone, so that it never outlives it.
    virtual bool init(Bone* bone);

    using ProcessBase::play;
    // Starts the bone's keyframes of a movement: blend-in over durationTo
    // frames from the bone's current pose, then passes of durationTween
    // frames (scaled by the keyframes' own scale). Nothing for null data, data
    // without keyframes, or a tween without a bone.
    virtual void play(MovementBoneData* movementBoneData, int durationTo, int durationTween, int loop,
                      int tweenEasing);
    virtual void gotoAndPlay(int frameIndex);
    virtual void gotoAndPause(int frameIndex);

    // Retained: data handed in from a script may otherwise go before the
    // tween's next step.
    virtual void setMovementBoneData(MovementBoneData* data);
    virtual const MovementBoneData* getMovementBoneData() const { return _movementBoneData; }

    // Not retained (the animation holds its tweens); once the animation is
    // destroyed the tween reads it as null.
    void setAnimation(ArmatureAnimation* animation);
    ArmatureAnimation* getAnimation() const;

    // The bone is going: the tween no longer touches it.
    void unbindBone(Bone* bone);
    Bone* getBone() const { return _bone; }

    // The current span, for inspection.
    int getFromIndex() const { return _fromIndex; }
    int getToIndex() const { return _toIndex; }
    int getFrameTweenEasing() const { return _frameTweenEasing; }

protected:
    void updateHandler() override;
    // Finds the span around the played time (raising the events of the
    // keyframes stepped over) and returns the eased percent within it.
    virtual float updateFrameData(float currentPercent);
    // Sets the span's start values and their differences to `to`, and
    // applies the start keyframe.
    virtual void setBetween(FrameData* from, FrameData* to, bool limit = true);
    // Writes from + percent x between into node (the tween data when null).
    virtual FrameData* tweenNodeTo(float percent, FrameData* node = nullptr);
    virtual void tweenColorTo(float percent, FrameData* node);
    virtual void arriveKeyFrame(FrameData* keyFrame);

    MovementBoneData* _movementBoneData = nullptr; // retained
    FrameData* _tweenData = nullptr;               // the bone's, retained
    FrameData* _from = nullptr;                    // owned
    FrameData* _between = nullptr;                 // owned
    Bone* _bone = nullptr;
    bool _boneHeld = false; // a reference to _bone is held (not the bone's own tween)
    int _frameTweenEasing = 0;
    int _betweenDuration = 0;
    int _totalDuration = 0;
    int _fromIndex = 0;
    int _toIndex = 0;
    ArmatureAnimation* _animation = nullptr;
    LiveCell _animationCell; // empties when _animation goes
    bool _passLastFrame = false;
};

} // namespace ccs
