#pragma once
// A skeleton node that plays animations: the renderer plus an animation
// state with numbered tracks, mix durations per pair of animations, and
// listeners for start, end, complete and user events (node-wide, and per
// track entry).

#include "spine/SkeletonRenderer.h"
#include "spine/runtime/AnimationState.h"

#include <functional>

namespace spine {

class Event;

using StartListener = std::function<void(int trackIndex)>;
using EndListener = std::function<void(int trackIndex)>;
using CompleteListener = std::function<void(int trackIndex, int loopCount)>;
using EventListener = std::function<void(int trackIndex, const Event* event)>;

class SkeletonAnimation : public SkeletonRenderer {
public:
    static SkeletonAnimation* createWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                             float scale = 1);
    static SkeletonAnimation* createWithFile(const std::string& skeletonDataFile, Atlas* atlas, float scale = 1);
    static SkeletonAnimation* createWithData(SkeletonData* skeletonData, bool ownsSkeletonData = false);

    SkeletonAnimation();
    ~SkeletonAnimation() override;

    // The skeleton's clock, then the animation state, by delta x timeScale;
    // the state is applied and the world transform recomputed.
    void update(float delta) override;

    // False (with a log line) when either animation does not exist.
    bool setMix(const std::string& fromAnimation, const std::string& toAnimation, float duration);
    // Null with "Spine: Animation not found: <name>" when the skeleton has no
    // such animation, or (with a log line) when the track index is not 0 to
    // 255; the track is then left as it was.
    TrackEntry* setAnimation(int trackIndex, const std::string& name, bool loop);
    TrackEntry* addAnimation(int trackIndex, const std::string& name, bool loop, float delay = 0);
    TrackEntry* getCurrent(int trackIndex = 0) const;
    void clearTracks();
    void clearTrack(int trackIndex = 0);

    void setStartListener(const StartListener& listener) { _startListener = listener; }
    void setEndListener(const EndListener& listener) { _endListener = listener; }
    void setCompleteListener(const CompleteListener& listener) { _completeListener = listener; }
    void setEventListener(const EventListener& listener) { _eventListener = listener; }
    // Listeners of one track entry (heard before the node-wide ones).
    void setTrackStartListener(TrackEntry* entry, const StartListener& listener);
    void setTrackEndListener(TrackEntry* entry, const EndListener& listener);
    void setTrackCompleteListener(TrackEntry* entry, const CompleteListener& listener);
    void setTrackEventListener(TrackEntry* entry, const EventListener& listener);

    AnimationState* getState() const { return _state; }

    virtual void onStateEvent(int trackIndex, EventType type, const Event* event, int loopCount);
    virtual void onTrackEvent(TrackEntry* entry, int trackIndex, EventType type, const Event* event, int loopCount);

protected:
    void initialize() override;

    AnimationState* _state = nullptr;
    bool _ownsAnimationStateData = true;
    StartListener _startListener;
    EndListener _endListener;
    CompleteListener _completeListener;
    EventListener _eventListener;
};

} // namespace spine
