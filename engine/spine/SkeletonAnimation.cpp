/*
 * Adds playback to the skeleton node by driving an AnimationState and passing its events to
 * listeners. Each update advances the base class's clock, then the state, poses the skeleton and
 * recomputes its world transforms. Events come back through two free callbacks: one finds the node
 * through the state's rendererObject for node-wide listeners, the other also carries the track
 * entry, whose own listeners hang on its rendererObject. Calls that can make the state run
 * listeners hold a reference to the node until they are done.
 */
#include "spine/SkeletonAnimation.h"

#include "spine/runtime/Animation.h"
#include "spine/runtime/Skeleton.h"
#include "spine/runtime/SkeletonData.h"

#include "base/Log.h"

namespace spine {

namespace {

// The per-entry listeners, hung on the entry's rendererObject.
struct TrackListeners {
    StartListener startListener;
    EndListener endListener;
    CompleteListener completeListener;
    EventListener eventListener;
};

// The cast relies on initialize having stored the node as a SkeletonAnimation pointer in the
// state's rendererObject.
void animationStateCallback(AnimationState* state, TrackEntry*, int trackIndex, EventType type, const Event* event,
                            int loopCount)
{
    static_cast<SkeletonAnimation*>(state->rendererObject)->onStateEvent(trackIndex, type, event, loopCount);
}

// Installed on an entry by listenersOf, so entries that never had a listener set do not come
// through here.
void trackEntryCallback(AnimationState* state, TrackEntry* entry, int trackIndex, EventType type, const Event* event,
                        int loopCount)
{
    static_cast<SkeletonAnimation*>(state->rendererObject)->onTrackEvent(entry, trackIndex, type, event, loopCount);
}

// The state's disposer. The listeners are deleted first, through their real type, because the
// entry is gone after disposeTrackEntry.
void releaseTrackEntry(TrackEntry* entry)
{
    delete static_cast<TrackListeners*>(entry->rendererObject);
    entry->rendererObject = nullptr;
    disposeTrackEntry(entry);
}

// Creates the listener block on first use and hooks the entry's callback at the same moment, so a
// block never exists without its callback. Later calls return the same block, which lets the four
// setters fill it one by one.
TrackListeners* listenersOf(TrackEntry* entry)
{
    if (!entry->rendererObject) {
        entry->rendererObject = new TrackListeners();
        entry->listener = trackEntryCallback;
    }
    return static_cast<TrackListeners*>(entry->rendererObject);
}

// Keeps the node alive while the state calls listeners: a listener may
// remove the node from its parent (its last owner). The node is let go
// after the call returns.
class KeepAlive {
public:
    explicit KeepAlive(cc::Ref* ref) : _ref(ref) { _ref->retain(); }
    ~KeepAlive() { _ref->release(); }
    // A copied guard would release the node twice for a single retain.
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;

private:
    cc::Ref* _ref;
};

} // namespace

SkeletonAnimation* SkeletonAnimation::createWithFile(const std::string& skeletonDataFile,
                                                     const std::string& atlasFile, float scale)
{
    return cc::createWith<SkeletonAnimation>(
        [&](SkeletonAnimation* n) { return n->initWithFile(skeletonDataFile, atlasFile, scale); });
}

SkeletonAnimation* SkeletonAnimation::createWithFile(const std::string& skeletonDataFile, Atlas* atlas, float scale)
{
    return cc::createWith<SkeletonAnimation>(
        [&](SkeletonAnimation* n) { return n->initWithFile(skeletonDataFile, atlas, scale); });
}

SkeletonAnimation* SkeletonAnimation::createWithData(SkeletonData* skeletonData, bool ownsSkeletonData)
{
    return cc::createWith<SkeletonAnimation>(
        [&](SkeletonAnimation* n) { return n->initWithData(skeletonData, ownsSkeletonData); });
}

SkeletonAnimation::SkeletonAnimation() = default;

// This body runs before the base destructor, so the state and its data go while the skeleton data
// they were built on still exists. A node whose init failed early has no state.
SkeletonAnimation::~SkeletonAnimation()
{
    if (_state) {
        // The address is taken first because it is reached through the state, which the next line
        // deletes.
        AnimationStateData* data = &_state->data;
        delete _state;
        if (_ownsAnimationStateData)
            delete data;
    }
}

// Called from initWithData once _skeletonData and _skeleton are set; the state data is built from
// the former.
void SkeletonAnimation::initialize()
{
    SkeletonRenderer::initialize();
    _state = new AnimationState(*new AnimationStateData(*_skeletonData));
    _state->rendererObject = this;
    _state->listener = animationStateCallback;
    // Needed because entries may carry a TrackListeners block, which releaseTrackEntry deletes.
    _state->disposer = releaseTrackEntry;
    _ownsAnimationStateData = true;
}

void SkeletonAnimation::update(float delta)
{
    if (!_state)
        return;
    // Held to the end of the function, so _state and _skeleton stay valid for the steps after a
    // listener has run.
    KeepAlive keep(this);
    // Gets the unscaled delta because the base applies _timeScale itself. With delta 0.1 and a
    // time scale of 2, the clock and the state both advance 0.2; scaling first would advance the
    // clock 0.4.
    SkeletonRenderer::update(delta);
    delta *= _timeScale;
    _state->update(delta);
    // Applying changes the bones' local pose, so the world transforms must be recomputed after it,
    // or drawing would use the previous pose.
    _state->apply(*_skeleton);
    _skeleton->updateWorldTransform();
}

// Also false before the node has been initialised, when there is no state.
bool SkeletonAnimation::setMix(const std::string& fromAnimation, const std::string& toAnimation, float duration)
{
    return _state && _state->data.setMixByName(fromAnimation, toAnimation, duration);
}

TrackEntry* SkeletonAnimation::setAnimation(int trackIndex, const std::string& name, bool loop)
{
    const Animation* animation = _skeletonData ? _skeletonData->findAnimation(name) : nullptr;
    if (!animation) {
        cc::log("Spine: Animation not found: %s", name.c_str());
        return nullptr;
    }
    // Reached only with a known animation, so a missing state returns null without a log line.
    if (!_state)
        return nullptr;
    // Changing a track can run listeners; the guard lasts until the return value has been
    // computed.
    KeepAlive keep(this);
    return _state->setAnimation(trackIndex, animation, loop);
}

TrackEntry* SkeletonAnimation::addAnimation(int trackIndex, const std::string& name, bool loop, float delay)
{
    const Animation* animation = _skeletonData ? _skeletonData->findAnimation(name) : nullptr;
    if (!animation) {
        cc::log("Spine: Animation not found: %s", name.c_str());
        return nullptr;
    }
    if (!_state)
        return nullptr;
    // Guards the node as in setAnimation.
    KeepAlive keep(this);
    return _state->addAnimation(trackIndex, animation, loop, delay);
}

TrackEntry* SkeletonAnimation::getCurrent(int trackIndex) const
{
    return _state ? _state->getCurrent(trackIndex) : nullptr;
}

void SkeletonAnimation::clearTracks()
{
    if (!_state)
        return;
    // Clearing can run end listeners, which may drop the node's last other reference.
    KeepAlive keep(this);
    _state->clearTracks();
}

void SkeletonAnimation::clearTrack(int trackIndex)
{
    if (!_state)
        return;
    KeepAlive keep(this);
    _state->clearTrack(trackIndex);
}

// A null entry is ignored, so the result of a failed setAnimation can be passed straight in. An
// empty listener switches the callback off, since onTrackEvent tests each one before calling it.
void SkeletonAnimation::setTrackStartListener(TrackEntry* entry, const StartListener& listener)
{
    if (entry)
        listenersOf(entry)->startListener = listener;
}

void SkeletonAnimation::setTrackEndListener(TrackEntry* entry, const EndListener& listener)
{
    if (entry)
        listenersOf(entry)->endListener = listener;
}

void SkeletonAnimation::setTrackCompleteListener(TrackEntry* entry, const CompleteListener& listener)
{
    if (entry)
        listenersOf(entry)->completeListener = listener;
}

void SkeletonAnimation::setTrackEventListener(TrackEntry* entry, const EventListener& listener)
{
    if (entry)
        listenersOf(entry)->eventListener = listener;
}

// Reached through animationStateCallback. Only Complete uses loopCount and only Event uses event;
// an unset listener is skipped.
void SkeletonAnimation::onStateEvent(int trackIndex, EventType type, const Event* event, int loopCount)
{
    switch (type) {
    case EventType::Start:
        if (_startListener) {
            // A copy: the listener may replace itself.
            auto listener = _startListener;
            listener(trackIndex);
        }
        break;
    case EventType::End:
        if (_endListener) {
            // A copy: the listener may replace itself.
            auto listener = _endListener;
            listener(trackIndex);
        }
        break;
    case EventType::Complete:
        if (_completeListener) {
            // A copy: the listener may replace itself.
            auto listener = _completeListener;
            listener(trackIndex, loopCount);
        }
        break;
    case EventType::Event:
        if (_eventListener) {
            // A copy: the listener may replace itself.
            auto listener = _eventListener;
            listener(trackIndex, event);
        }
        break;
    }
}

void SkeletonAnimation::onTrackEvent(TrackEntry* entry, int trackIndex, EventType type, const Event* event,
                                     int loopCount)
{
    // The block is looked up on every event, so a listener set after the entry started is heard
    // from the next event on.
    auto* listeners = entry ? static_cast<TrackListeners*>(entry->rendererObject) : nullptr;
    if (!listeners)
        return;
    switch (type) {
    case EventType::Start:
        if (listeners->startListener) {
            // A copy: the listener may replace itself.
            auto listener = listeners->startListener;
            listener(trackIndex);
        }
        break;
    case EventType::End:
        if (listeners->endListener) {
            // A copy: the listener may replace itself.
            auto listener = listeners->endListener;
            listener(trackIndex);
        }
        break;
    case EventType::Complete:
        if (listeners->completeListener) {
            // A copy: the listener may replace itself.
            auto listener = listeners->completeListener;
            listener(trackIndex, loopCount);
        }
        break;
    case EventType::Event:
        if (listeners->eventListener) {
            // A copy: the listener may replace itself.
            auto listener = listeners->eventListener;
            listener(trackIndex, event);
        }
        break;
    }
}

} // namespace spine
