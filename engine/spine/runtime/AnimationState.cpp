/*
 * Advances animations on tracks, poses a skeleton from them and reports what happened to
 * listeners. The host calls update, which moves the clocks and switches entries, and then apply,
 * which poses the skeleton and records lastTime; the next update uses that time to decide whether
 * a queued entry is due or a one-shot has finished. State changes only append to the pending
 * events and the disposal list. The public calls that change tracks finish in drain, which
 * delivers the events first and frees the entries afterwards.
 */
#include "spine/runtime/AnimationState.h"

#include "spine/runtime/Animation.h"
#include "spine/runtime/SkeletonData.h"

#include "base/Log.h"

#include <climits>
#include <cmath>

namespace spine {

// The pair is ordered: a mix set from A to B says nothing about B to A. Setting a pair again
// replaces its duration.
void AnimationStateData::setMix(const Animation* from, const Animation* to, float duration)
{
    if (from && to)
        _mixes[{from, to}] = duration;
}

bool AnimationStateData::setMixByName(const std::string& from, const std::string& to, float duration)
{
    const Animation* a = skeletonData.findAnimation(from);
    const Animation* b = skeletonData.findAnimation(to);
    if (!a || !b) {
        // When both names are unknown, only the first is logged.
        cc::log("Spine: Animation not found: %s", (a ? to : from).c_str());
        return false;
    }
    setMix(a, b, duration);
    return true;
}

float AnimationStateData::getMix(const Animation* from, const Animation* to) const
{
    auto it = _mixes.find({from, to});
    return it == _mixes.end() ? defaultMix : it->second;
}

// endTime starts as the animation's duration but is a field of its own; update and apply test it,
// not the duration. Inside the initializers, animation means the parameter, not the pointer
// member.
TrackEntry::TrackEntry(const Animation& animation, bool loop)
    : animation(&animation), loop(loop), endTime(animation.duration)
{
}

void disposeTrackEntry(TrackEntry* entry)
{
    delete entry;
}

AnimationState::AnimationState(AnimationStateData& data) : data(data) {}

AnimationState::~AnimationState()
{
    // No listener hears anything from here on.
    _pending.clear();
    for (TrackEntry* entry : _tracks) {
        if (!entry)
            continue;
        // One level is enough: setCurrent clears an entry's own _previous before that entry can
        // become another's _previous.
        if (entry->_previous)
            _disposed.push_back(entry->_previous);
        for (TrackEntry* next = entry->_next; next; next = next->_next)
            _disposed.push_back(next);
        _disposed.push_back(entry);
    }
    // Freeing waits until all links have been walked, so no _next is read from a freed entry.
    for (TrackEntry* entry : _disposed)
        disposer(entry);
}

bool AnimationState::validTrack(int trackIndex) const
{
    return trackIndex >= 0 && trackIndex < kMaxTracks;
}

// Fills any gap with null tracks, so loops over _tracks must skip nulls. The index must have
// passed validTrack.
TrackEntry* AnimationState::expandToIndex(int trackIndex)
{
    if (size_t(trackIndex) >= _tracks.size())
        _tracks.resize(size_t(trackIndex) + 1, nullptr);
    return _tracks[size_t(trackIndex)];
}

TrackEntry* AnimationState::getCurrent(int trackIndex) const
{
    if (trackIndex < 0 || size_t(trackIndex) >= _tracks.size())
        return nullptr;
    return _tracks[size_t(trackIndex)];
}

// Only parks the entry; drain frees it once the events that point to it are delivered. Null is
// accepted, so callers can pass an absent _previous.
void AnimationState::dispose(TrackEntry* entry)
{
    if (entry)
        _disposed.push_back(entry);
}

void AnimationState::disposeQueue(TrackEntry* first)
{
    while (first) {
        TrackEntry* next = first->_next;
        first->_next = nullptr;
        dispose(first);
        first = next;
    }
}

void AnimationState::queue(EventType type, int trackIndex, TrackEntry* entry, const Event* event, int loopCount)
{
    _pending.push_back({type, trackIndex, entry, event, loopCount});
}

void AnimationState::drain()
{
    // A listener that changes the state gets here again; returning leaves its events to the outer
    // loop, which keeps them in order.
    if (_draining)
        return;
    _draining = true;
    // Listeners may queue more; the index loop picks those up too.
    for (size_t i = 0; i < _pending.size(); ++i) {
        // Copied, because a listener can grow _pending and move its storage.
        const Pending p = _pending[i];
        if (p.entry->listener)
            p.entry->listener(this, p.entry, p.trackIndex, p.type, p.event, p.loopCount);
        if (listener)
            listener(this, p.entry, p.trackIndex, p.type, p.event, p.loopCount);
    }
    _pending.clear();
    std::vector<TrackEntry*> disposed;
    // Swapped out first, so an entry parked while the disposer runs cannot disturb this loop; it
    // waits for the next drain.
    disposed.swap(_disposed);
    for (TrackEntry* entry : disposed)
        disposer(entry);
    _draining = false;
}

void AnimationState::setCurrent(int trackIndex, TrackEntry* entry)
{
    // End of the old entry is queued before Start of the new one. Of the old entry and the one it
    // was fading from, at most one survives as the new _previous.
    TrackEntry* current = expandToIndex(trackIndex);
    if (current) {
        TrackEntry* previous = current->_previous;
        current->_previous = nullptr;
        // The queue now continues from the new entry.
        if (current->_next == entry)
            current->_next = nullptr;
        queue(EventType::End, trackIndex, current);
        entry->mixDuration = data.getMix(current->animation, entry->animation);
        if (entry->mixDuration > 0) {
            entry->mixTime = 0;
            // Mid-crossfade: mix from whichever of the two shows more.
            if (previous && current->mixDuration > 0 && current->mixTime / current->mixDuration < 0.5f) {
                // With mixTime 0.1 of 0.4 the current entry is only a quarter in, so the new one
                // fades from the older entry. The swap makes the dispose below drop the current
                // entry instead.
                entry->_previous = previous;
                previous = current;
            } else {
                entry->_previous = current;
            }
        } else {
            dispose(current);
        }
        dispose(previous);
    }
    _tracks[size_t(trackIndex)] = entry;
    queue(EventType::Start, trackIndex, entry);
}

void AnimationState::update(float delta)
{
    delta *= timeScale;
    for (size_t i = 0; i < _tracks.size(); ++i) {
        TrackEntry* current = _tracks[i];
        if (!current)
            continue;
        current->time += delta * current->timeScale;
        if (TrackEntry* previous = current->_previous) {
            const float previousDelta = delta * previous->timeScale;
            previous->time += previousDelta;
            // The fade advances with the outgoing entry's time scale, so a scale of 0 there
            // freezes it.
            current->mixTime += previousDelta;
        }
        if (TrackEntry* next = current->_next) {
            // Measured from the time last applied, so a freshly started entry at -1 has to be
            // applied before its follower can start. With delay 1 and lastTime 1.05, the follower
            // begins at 0.05 and no time is lost.
            next->time = current->lastTime - next->delay;
            if (next->time >= 0)
                setCurrent(int(i), next);
        } else if (!current->loop && current->lastTime >= current->endTime) {
            // A finished one-shot with nothing after it leaves the track.
            queue(EventType::End, int(i), current);
            _tracks[i] = nullptr;
            dispose(current->_previous);
            current->_previous = nullptr;
            dispose(current);
        }
    }
    // Listeners run only now, so they cannot change _tracks during the loop.
    drain();
}

void AnimationState::apply(Skeleton& skeleton)
{
    for (size_t i = 0; i < _tracks.size(); ++i) {
        TrackEntry* current = _tracks[i];
        if (!current)
            continue;
        _firedEvents.clear();
        float time = current->time;
        const float lastTime = current->lastTime;
        const float endTime = current->endTime;
        const bool loop = current->loop;
        if (!loop && time > endTime)
            time = endTime;

        if (TrackEntry* previous = current->_previous) {
            float previousTime = previous->time;
            if (!previous->loop && previousTime > previous->endTime)
                previousTime = previous->endTime;
            // The outgoing animation is applied first at full weight, giving the current one a
            // pose to blend over. Its null event list means an entry being mixed out fires no user
            // events.
            previous->animation->apply(skeleton, previousTime, previousTime, previous->loop, nullptr);
            // With mixTime 0.1, mixDuration 0.4 and mix 1, alpha is 0.25.
            float alpha = current->mixDuration > 0 ? current->mixTime / current->mixDuration * current->mix : 1.0f;
            if (alpha >= 1) {
                alpha = 1;
                dispose(previous);
                current->_previous = nullptr;
            }
            current->animation->apply(skeleton, lastTime, time, loop, &_firedEvents, alpha);
        } else {
            current->animation->apply(skeleton, lastTime, time, loop, &_firedEvents, current->mix);
        }

        for (const Event* event : _firedEvents)
            queue(EventType::Event, int(i), current, event);

        // A loop pass or the one-shot's end was crossed.
        bool complete;
        // Kept apart to avoid dividing by zero: a one-shot of zero length completes on its first
        // application, a loop of zero length does not complete.
        if (endTime <= 0)
            complete = !loop && lastTime < endTime && time >= endTime;
        else if (loop)
            // Passes finished now against before (one frame may span an end,
            // the first one included).
            complete = std::floor(double(time) / endTime) > (lastTime < 0 ? 0.0 : std::floor(double(lastTime) / endTime));
        else
            complete = lastTime < endTime && time >= endTime;
        if (complete) {
            // With endTime 2, a looping step from 1.9 to 4.1 queues a single Complete with count
            // 2. The clamp is needed because converting a double too large for int is undefined.
            const double loops = endTime > 0 ? double(time) / double(endTime) : 1.0;
            const int count = loops >= double(INT_MAX) ? INT_MAX : int(loops);
            queue(EventType::Complete, int(i), current, nullptr, count);
        }
        current->lastTime = current->time;
    }
    drain();
}

void AnimationState::clearTracks()
{
    for (size_t i = 0; i < _tracks.size(); ++i)
        removeTrack(int(i));
    // Listeners hear the ends after the tracks are gone; what they set then
    // stays.
    _tracks.clear();
    drain();
}

void AnimationState::clearTrack(int trackIndex)
{
    removeTrack(trackIndex);
    drain();
}

void AnimationState::removeTrack(int trackIndex)
{
    TrackEntry* current = getCurrent(trackIndex);
    if (!current)
        return;
    // Only the current entry gets an End. Its _previous had one when it was replaced, and queued
    // entries never started.
    queue(EventType::End, trackIndex, current);
    _tracks[size_t(trackIndex)] = nullptr;
    dispose(current->_previous);
    current->_previous = nullptr;
    disposeQueue(current->_next);
    current->_next = nullptr;
    dispose(current);
}

TrackEntry* AnimationState::setAnimation(int trackIndex, const Animation* animation, bool loop)
{
    if (!validTrack(trackIndex)) {
        cc::log("Spine: Track index out of range: %d", trackIndex);
        return nullptr;
    }
    if (!animation)
        return nullptr;
    // Drops the followers before the switch; otherwise they would stay linked to the outgoing
    // entry. They get no events, as they never started.
    if (TrackEntry* current = expandToIndex(trackIndex)) {
        disposeQueue(current->_next);
        current->_next = nullptr;
    }
    auto* entry = new TrackEntry(*animation, loop);
    setCurrent(trackIndex, entry);
    drain();
    return entry;
}

TrackEntry* AnimationState::addAnimation(int trackIndex, const Animation* animation, bool loop, float delay)
{
    if (!validTrack(trackIndex)) {
        cc::log("Spine: Track index out of range: %d", trackIndex);
        return nullptr;
    }
    if (!animation)
        return nullptr;
    auto* entry = new TrackEntry(*animation, loop);
    TrackEntry* last = expandToIndex(trackIndex);
    if (last) {
        while (last->_next)
            last = last->_next;
        last->_next = entry;
    }
    if (delay <= 0)
        delay = last ? delay + last->endTime - data.getMix(last->animation, animation) : 0;
    entry->delay = delay;
    // On an empty track there is nothing to wait for, so the entry starts at once even with a
    // positive delay.
    if (!last)
        setCurrent(trackIndex, entry);
    drain();
    return entry;
}

} // namespace spine
