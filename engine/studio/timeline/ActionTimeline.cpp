/*
 * Drives a set of timelines from one clock. step adds scaled time, turns it into a frame number
 * and passes that to the timelines, while the gotoFrame family sets range, clock and play state
 * together and jumps there at once. startWithTarget must have bound the timelines to nodes before
 * a jump has an effect. Callbacks can run in the middle of a step or jump, so the loops and
 * listener calls hold references to what they are using.
 */
#include "studio/timeline/ActionTimeline.h"

#include "2d/Node.h"

#include <cmath>
#include <climits>
#include <new>
#include <vector>

namespace ccs {
namespace timeline {

// ---- ActionTimelineData ----

ActionTimelineData* ActionTimelineData::create(int actionTag)
{
    return cc::createWith<ActionTimelineData>([&](ActionTimelineData* data) { return data->init(actionTag); });
}

bool ActionTimelineData::init(int actionTag)
{
    _actionTag = actionTag;
    return true;
}

// ---- ActionTimeline ----

namespace {

// Whole frames in `time` seconds, truncated toward zero and saturated.
int framesIn(double time, float frameInterval)
{
    // At 60 frames a second, 0.51 s gives about 30.6 and so frame 30, and -0.01 s gives about -0.6
    // and so frame 0.
    double frames = time / double(frameInterval);
    // NaN fails both range tests below, and converting it to int is undefined, so it is caught
    // first.
    if (std::isnan(frames))
        return 0;
    if (frames >= double(INT_MAX))
        return INT_MAX;
    if (frames <= double(INT_MIN))
        return INT_MIN;
    return int(frames);
}

} // namespace

ActionTimeline* ActionTimeline::create()
{
    return cc::createWith<ActionTimeline>([](ActionTimeline* action) { return action->init(); });
}

ActionTimeline::ActionTimeline() = default;

ActionTimeline::~ActionTimeline()
{
    // Timelines a script still holds must not reach this action any more,
    // whether this action lists them or a script named it their owner.
    std::vector<Timeline*> owned;
    // The list is moved to a local first, so the walk is not disturbed if a timeline changes
    // _ownedTimelines while its owner is cleared.
    owned.swap(_ownedTimelines);
    for (Timeline* timeline : owned)
        timeline->setActionTimeline(nullptr);
}

void ActionTimeline::forgetTimeline(Timeline* timeline)
{
    // Searches from the newest entry and removes one match; a timeline that is not listed changes
    // nothing.
    for (size_t i = _ownedTimelines.size(); i-- > 0;) {
        if (_ownedTimelines[i] == timeline) {
            _ownedTimelines.erase(_ownedTimelines.begin() + ptrdiff_t(i));
            return;
        }
    }
}

bool ActionTimeline::init()
{
    return true;
}

void ActionTimeline::gotoFrameAndPlay(int startIndex)
{
    gotoFrameAndPlay(startIndex, true);
}

void ActionTimeline::gotoFrameAndPlay(int startIndex, bool loop)
{
    gotoFrameAndPlay(startIndex, _duration, loop);
}

void ActionTimeline::gotoFrameAndPlay(int startIndex, int endIndex, bool loop)
{
    gotoFrameAndPlay(startIndex, endIndex, startIndex, loop);
}

// The shorter overloads end here. With (10, 40, 20, true) the range is 10 to 40 and the clock
// starts at 20/60, about 0.333 s. resume comes before the jump, so a pause made by an event
// callback during the jump stays in force.
void ActionTimeline::gotoFrameAndPlay(int startIndex, int endIndex, int currentFrameIndex, bool loop)
{
    _startFrame = startIndex;
    _endFrame = endIndex;
    _currentFrame = currentFrameIndex;
    _loop = loop;
    _time = float(_currentFrame) * _frameInterval;
    resume();
    gotoFrame(_currentFrame);
}

void ActionTimeline::gotoFrameAndPause(int startIndex)
{
    // The end frame keeps its earlier value, so a later setCurrentFrame accepts frames from here
    // to that old end.
    _startFrame = _currentFrame = startIndex;
    _time = float(_currentFrame) * _frameInterval;
    pause();
    gotoFrame(_currentFrame);
}

void ActionTimeline::setCurrentFrame(int frameIndex)
{
    // Both ends are included. Before any goto call the range is 0 to 0, so only frame 0 is
    // accepted.
    if (frameIndex >= _startFrame && frameIndex <= _endFrame) {
        _currentFrame = frameIndex;
        _time = float(_currentFrame) * _frameInterval;
    }
}

ActionTimeline* ActionTimeline::clone() const
{
    ActionTimeline* action = ActionTimeline::create();
    if (!action)
        return nullptr;
    // Range, position, loop flag, callbacks and target are not copied; the caller sets them on the
    // copy.
    action->setDuration(_duration);
    action->setTimeSpeed(_timeSpeed);
    for (const auto& entry : _timelineMap) {
        for (Timeline* timeline : entry.second) {
            Timeline* copy = timeline->clone();
            if (copy)
                action->addTimeline(copy);
        }
    }
    return action;
}

void ActionTimeline::step(float delta)
{
    if (!_playing || _timelineMap.empty() || _duration == 0)
        return;

    // The callbacks below may stop or drop this action.
    cc::RefHold hold(this);
    _time += float(delta * _timeSpeed);
    _currentFrame = framesIn(_time, _frameInterval);

    stepToFrame(_currentFrame);

    // The test is strict, so the end frame itself still plays. With a range of 0 to 60, a clock at
    // 1.01 s is past the end: a looping action restarts at frame 0 and drops the extra 0.01 s, and
    // a non-looping one rests at 1.0 s.
    if (_time > float(_endFrame) * _frameInterval) {
        if (_lastFrameListener) {
            // A copy: the callback may replace or clear itself.
            std::function<void()> listener = _lastFrameListener;
            listener();
        }
        _playing = _loop;
        if (!_playing)
            _time = float(_endFrame) * _frameInterval;
        else
            gotoFrameAndPlay(_startFrame, _endFrame, _loop);
    }
}

void ActionTimeline::startWithTarget(cc::Node* target)
{
    cc::Action::startWithTarget(target);
    if (!target)
        return;
    setTag(target->getTag());

    // Depth first, a node before its children. An explicit stack: editor
    // trees may be deep.
    std::vector<cc::Node*> pending{target};
    while (!pending.empty()) {
        cc::Node* node = pending.back();
        pending.pop_back();
        auto* data = dynamic_cast<ActionTimelineData*>(node->getUserObject());
        if (data) {
            // If several nodes carry the same tag, each is set in turn and the last one visited is
            // the final call.
            auto found = _timelineMap.find(data->getActionTag());
            if (found != _timelineMap.end())
                for (Timeline* timeline : found->second)
                    timeline->setNode(node);
        }
        const auto& children = node->getChildren();
        // Pushed in reverse so that the first child is popped, and therefore visited, first.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.push_back(*it);
    }
}

void ActionTimeline::addTimeline(Timeline* timeline)
{
    if (!timeline)
        return;
    // The tag read here becomes the map key, so it must be set before adding and stay unchanged,
    // or removeTimeline will not find the timeline.
    cc::Vector<Timeline*>& tagged = _timelineMap[timeline->getActionTag()];
    if (tagged.contains(timeline))
        return;
    _timelineList.pushBack(timeline);
    tagged.pushBack(timeline);
    timeline->setActionTimeline(this);
}

void ActionTimeline::removeTimeline(Timeline* timeline)
{
    if (!timeline)
        return;
    auto found = _timelineMap.find(timeline->getActionTag());
    if (found == _timelineMap.end() || !found->second.contains(timeline))
        return;
    // Both erasures give up the action's references, and the owner check below still needs the
    // timeline alive.
    cc::RefHold hold(timeline);
    found->second.eraseObject(timeline);
    _timelineList.eraseObject(timeline);
    if (timeline->getActionTimeline() == this)
        timeline->setActionTimeline(nullptr);
}

void ActionTimeline::gotoFrame(int frameIndex)
{
    // Without a target the frame numbers set by the caller stay, but no timeline is touched.
    if (!_target)
        return;
    // By position, each timeline held: an event callback may add or remove
    // timelines.
    for (ssize_t i = 0; i < _timelineList.size(); ++i) {
        Timeline* timeline = _timelineList.at(i);
        cc::RefHold hold(timeline);
        timeline->gotoFrame(frameIndex);
    }
}

void ActionTimeline::stepToFrame(int frameIndex)
{
    for (ssize_t i = 0; i < _timelineList.size(); ++i) {
        Timeline* timeline = _timelineList.at(i);
        cc::RefHold hold(timeline);
        timeline->stepToFrame(frameIndex);
    }
}

void ActionTimeline::emitFrameEvent(Frame* frame)
{
    if (!_frameEventListener)
        return;
    // The callback may drop the keyframe or replace the listener, so both are kept alive for the
    // call.
    cc::RefHold hold(frame);
    std::function<void(Frame*)> listener = _frameEventListener;
    listener(frame);
}

} // namespace timeline
} // namespace ccs
