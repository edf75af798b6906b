#pragma once
// The frame clock of armature animation: counts frames of a movement at 60
// frames per second of scaled time through a blend-in phase and then one or
// more passes, and calls updateHandler after every step. The armature's
// animation and every bone's tween are processes.

#include "base/Ref.h"

#include <memory>

namespace ccs {

// Values of the loop-type field.
enum LoopType {
    SINGLE_FRAME = -4,            // the movement has duration 0
    ANIMATION_NO_LOOP = -3,       // blending in, then one pass
    ANIMATION_TO_LOOP_FRONT = -2, // blending in, then looping from the front
    ANIMATION_TO_LOOP_BACK = -1,  // blending in, looping from the back (never set)
    ANIMATION_LOOP_FRONT = 0,
    ANIMATION_LOOP_BACK = 1,      // the initial value; handled like 0
    ANIMATION_PLAY_ONCE = 2,      // blended in, one pass; completes at the end
};

// A link from one object of the armature runtime to another it does not own
// (a tween's animation, a bone's parent bone) reads as null once that object
// is gone: the object keeps a cell holding its address and empties it when
// it dies; the holder of the link keeps the cell too. Main thread.
using LiveCell = std::shared_ptr<const void*>;
inline LiveCell makeLiveCell(const void* self) { return std::make_shared<const void*>(self); }
inline bool isLive(const LiveCell& cell) { return cell && *cell; }

// The integer part of a frame position, clamped to the int range (0 for
// NaN).
int frameIndexOf(float frame);

class ProcessBase : public cc::Ref {
public:
    ProcessBase();
    ~ProcessBase() override;

    // Starts a phase of durationTo frames (the blend-in); the subclasses use
    // durationTween and loop.
    virtual void play(int durationTo, int durationTween, int loop, int tweenEasing);
    virtual void pause();
    virtual void resume();
    virtual void stop();
    // Advances by dt seconds of scaled time and runs updateHandler. Does
    // nothing while complete or paused, for a movement shorter than one
    // frame, or for a step over one second (a stall).
    virtual void update(float dt);
    // The integer part of (raw duration - 1) x current percent, also stored.
    virtual int getCurrentFrameIndex();

    virtual void setProcessScale(float processScale) { _processScale = processScale; }
    virtual float getProcessScale() const { return _processScale; }
    virtual void setIsPause(bool pause) { _isPause = pause; }
    virtual bool isPause() const { return _isPause; }
    virtual void setIsComplete(bool complete) { _isComplete = complete; }
    virtual bool isComplete() const { return _isComplete; }
    virtual void setIsPlaying(bool playing) { _isPlaying = playing; }
    virtual bool isPlaying() const { return _isPlaying; }
    virtual float getCurrentPercent() const { return _currentPercent; }
    virtual int getRawDuration() const { return _rawDuration; }

    // Jumps to a frame; a jump ends any blend-in.
    virtual void gotoFrame(int frameIndex);
    virtual void updateHandler() {}

    // State for inspection.
    int getLoopType() const { return _loopType; }
    int getDurationTween() const { return _durationTween; }
    int getNextFrameIndex() const { return _nextFrameIndex; }
    float getCurrentFrame() const { return _currentFrame; }
    int getTweenEasing() const { return _tweenEasing; }

protected:
    float _processScale = 1.0f;
    bool _isPause = true;
    bool _isComplete = true;
    bool _isPlaying = false;
    float _currentPercent = 0.0f;
    int _rawDuration = 0;
    int _loopType = ANIMATION_LOOP_BACK;
    int _tweenEasing = 0;
    float _animationInterval = 1.0f / 60.0f; // seconds per frame
    int _durationTween = 0;
    float _currentFrame = 0.0f;
    int _curFrameIndex = 0;
    int _nextFrameIndex = 0;
};

} // namespace ccs
