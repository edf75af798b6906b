#pragma once
// The action that plays an editor timeline on a node tree: it owns every
// timeline of the tree, grouped by action tag, binds each to the descendant
// of its target that carries the tag (through an ActionTimelineData user
// object), turns elapsed time into frame numbers at a fixed 60 frames a
// second, steps the timelines, loops or stops at the end frame, and reports
// event keyframes and the last frame to callbacks.

#include "2d/actions/Action.h"
#include "base/Ref.h"
#include "base/Vector.h"
#include "studio/timeline/Timeline.h"

#include <functional>
#include <map>
#include <vector>

namespace ccs {
namespace timeline {

// The user object through which a node carries its action tag.
class ActionTimelineData : public cc::Ref {
public:
    static ActionTimelineData* create(int actionTag);

    ActionTimelineData() = default;

    virtual void setActionTag(int actionTag) { _actionTag = actionTag; }
    virtual int getActionTag() const { return _actionTag; }
    virtual bool init(int actionTag);

protected:
    int _actionTag = 0;
};

class ActionTimeline : public cc::Action {
public:
    static ActionTimeline* create();

    ActionTimeline();
    ~ActionTimeline() override;

    // A new, idle action (autoreleased) with this one's duration, speed and
    // a copy of each timeline, listed by ascending action tag.
    ActionTimeline* clone() const override;
    ActionTimeline* reverse() const override { return nullptr; }
    // Never done: a finished action stays attached and can be restarted.
    bool isDone() const override { return false; }
    // Takes the target's tag and binds the timelines to the target and its
    // descendants.
    void startWithTarget(cc::Node* target) override;
    void step(float delta) override;

    virtual bool init();

    // Plays from `startIndex` to the duration, looping.
    virtual void gotoFrameAndPlay(int startIndex);
    virtual void gotoFrameAndPlay(int startIndex, bool loop);
    virtual void gotoFrameAndPlay(int startIndex, int endIndex, bool loop);
    virtual void gotoFrameAndPlay(int startIndex, int endIndex, int currentFrameIndex, bool loop);
    virtual void gotoFrameAndPause(int startIndex);

    virtual void pause() { _playing = false; }
    virtual void resume() { _playing = true; }
    virtual bool isPlaying() const { return _playing; }

    virtual void setTimeSpeed(float speed) { _timeSpeed = speed; }
    virtual float getTimeSpeed() const { return _timeSpeed; }

    virtual void setDuration(int duration) { _duration = duration; }
    virtual int getDuration() const { return _duration; }

    virtual int getStartFrame() const { return _startFrame; }
    virtual int getEndFrame() const { return _endFrame; }

    // Ignored outside the start and end frames; the nodes change at the next
    // step.
    virtual void setCurrentFrame(int frameIndex);
    virtual int getCurrentFrame() const { return _currentFrame; }

    // Adding the same timeline twice changes nothing.
    virtual void addTimeline(Timeline* timeline);
    virtual void removeTimeline(Timeline* timeline);
    virtual const cc::Vector<Timeline*>& getTimelines() const { return _timelineList; }

    void setFrameEventCallFunc(std::function<void(Frame*)> listener) { _frameEventListener = std::move(listener); }
    void clearFrameEventCallFunc() { _frameEventListener = nullptr; }
    void setLastFrameCallFunc(std::function<void()> listener) { _lastFrameListener = std::move(listener); }
    void clearLastFrameCallFunc() { _lastFrameListener = nullptr; }

    // Calls the frame-event callback with the keyframe, when one is set.
    virtual void emitFrameEvent(Frame* frame);

    // Seconds since frame 0; for inspection.
    double getTime() const { return _time; }
    bool isLoop() const { return _loop; }

    // Jumps every timeline to the frame (only while the action has a target).
    virtual void gotoFrame(int frameIndex);
    // Steps every timeline forward to the frame.
    virtual void stepToFrame(int frameIndex);

protected:
    std::map<int, cc::Vector<Timeline*>> _timelineMap;
    cc::Vector<Timeline*> _timelineList;

    int _duration = 0;
    double _time = 0.0;
    float _timeSpeed = 1.0f;
    float _frameInterval = 1.0f / 60.0f;
    bool _playing = false;
    int _currentFrame = 0;
    int _startFrame = 0;
    int _endFrame = 0;
    bool _loop = false;

    std::function<void(Frame*)> _frameEventListener;
    std::function<void()> _lastFrameListener;

private:
    friend class Timeline;
    // The timelines whose owner is this action (not retained).
    void rememberTimeline(Timeline* timeline) { _ownedTimelines.push_back(timeline); }
    void forgetTimeline(Timeline* timeline);
    std::vector<Timeline*> _ownedTimelines;
};

} // namespace timeline
} // namespace ccs
