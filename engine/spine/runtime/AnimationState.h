#pragma once
// Plays animations on numbered tracks: each track has a current entry, may
// crossfade from the entry it replaced (mix durations per pair of
// animations), and holds a queue of entries that follow after their delay.
// Listeners hear start, end, complete (with the loop count) and user events.
//
// Events are queued while the state changes and delivered after it is
// consistent again, in the order they happened; a listener may set, add or
// clear tracks (its own changes are delivered in the same pass). Entries
// that leave the state are disposed only after the pending events that name
// them have been delivered.

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace spine {

class Animation;
class AnimationState;
class Event;
class Skeleton;
class SkeletonData;
class TrackEntry;

// The numbering is part of the interface.
enum class EventType { Start = 0, End = 1, Complete = 2, Event = 3 };

// entry: the track entry the event concerns. event: the user event (type
// Event only). loopCount: completed loops (type Complete only).
using AnimationStateListener = void (*)(AnimationState* state, TrackEntry* entry, int trackIndex, EventType type,
                                        const Event* event, int loopCount);
using TrackEntryDisposer = void (*)(TrackEntry* entry);

// Mix durations between pairs of animations of one skeleton data.
class AnimationStateData {
public:
    explicit AnimationStateData(const SkeletonData& skeletonData) : skeletonData(skeletonData) {}

    void setMix(const Animation* from, const Animation* to, float duration);
    // False (with a log line) when either animation does not exist.
    bool setMixByName(const std::string& from, const std::string& to, float duration);
    // The pair's duration, else defaultMix.
    float getMix(const Animation* from, const Animation* to) const;

    const SkeletonData& skeletonData;
    float defaultMix = 0;

private:
    std::map<std::pair<const Animation*, const Animation*>, float> _mixes;
};

class TrackEntry {
public:
    TrackEntry(const Animation& animation, bool loop);

    const Animation* const animation;
    bool loop;
    float delay = 0;
    float time = 0;
    float lastTime = -1;
    float endTime;
    float timeScale = 1;
    float mixTime = 0;
    float mixDuration = 0;
    float mix = 1;
    // Called before the state's listener for this entry's events.
    AnimationStateListener listener = nullptr;
    // The host's per-entry record.
    void* rendererObject = nullptr;

private:
    friend class AnimationState;
    TrackEntry* _previous = nullptr; // being mixed out
    TrackEntry* _next = nullptr;     // queued after this one
};

// Frees an entry (the default disposer; a host's disposer calls it last).
void disposeTrackEntry(TrackEntry* entry);

class AnimationState {
public:
    // Tracks 0 .. kMaxTracks - 1.
    static constexpr int kMaxTracks = 256;

    // The data must outlive the state.
    explicit AnimationState(AnimationStateData& data);
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void update(float delta);
    void apply(Skeleton& skeleton);

    void clearTracks();
    void clearTrack(int trackIndex);
    // Null (with a log line) for a track index out of range.
    TrackEntry* setAnimation(int trackIndex, const Animation* animation, bool loop);
    // delay <= 0: after the last queued entry ends, less the mix duration,
    // plus delay.
    TrackEntry* addAnimation(int trackIndex, const Animation* animation, bool loop, float delay);
    // The track's current entry; null for an empty or invalid track.
    TrackEntry* getCurrent(int trackIndex) const;
    int getTrackCount() const { return int(_tracks.size()); }

    AnimationStateData& data;
    float timeScale = 1;
    AnimationStateListener listener = nullptr;
    void* rendererObject = nullptr;
    // Frees entries that leave the state (disposeTrackEntry by default).
    TrackEntryDisposer disposer = disposeTrackEntry;

private:
    struct Pending {
        EventType type;
        int trackIndex;
        TrackEntry* entry;
        const Event* event;
        int loopCount;
    };

    bool validTrack(int trackIndex) const;
    TrackEntry* expandToIndex(int trackIndex);
    void setCurrent(int trackIndex, TrackEntry* entry);
    // Ends and disposes the track's entries without reporting yet.
    void removeTrack(int trackIndex);
    void dispose(TrackEntry* entry);
    void disposeQueue(TrackEntry* first);
    void queue(EventType type, int trackIndex, TrackEntry* entry, const Event* event = nullptr, int loopCount = 0);
    void drain();

    std::vector<TrackEntry*> _tracks;
    std::vector<Pending> _pending;
    std::vector<TrackEntry*> _disposed;
    std::vector<const Event*> _firedEvents;
    bool _draining = false;
};

} // namespace spine
