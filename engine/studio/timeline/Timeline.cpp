#include "studio/timeline/Timeline.h"

#include "2d/Node.h"
#include "studio/timeline/ActionTimeline.h"

#include <cstdint>
#include <new>

namespace ccs {
namespace timeline {

Timeline* Timeline::create()
{
    Timeline* timeline = new (std::nothrow) Timeline();
    if (timeline)
        timeline->autorelease();
    return timeline;
}

Timeline::~Timeline()
{
    // Keyframes a script still holds must not reach this timeline any more,
    // whether this list holds them or a script named this timeline their
    // owner.
    std::vector<Frame*> owned;
    owned.swap(_ownedFrames);
    for (Frame* frame : owned)
        frame->setTimeline(nullptr);
    if (_actionTimeline)
        _actionTimeline->forgetTimeline(this);
    if (_node)
        _node->release();
}

void Timeline::forgetFrame(Frame* frame)
{
    for (size_t i = _ownedFrames.size(); i-- > 0;) {
        if (_ownedFrames[i] == frame) {
            _ownedFrames.erase(_ownedFrames.begin() + ptrdiff_t(i));
            return;
        }
    }
}

void Timeline::setActionTimeline(ActionTimeline* action)
{
    if (action == _actionTimeline)
        return;
    if (_actionTimeline)
        _actionTimeline->forgetTimeline(this);
    _actionTimeline = action;
    if (action)
        action->rememberTimeline(this);
}

void Timeline::gotoFrame(int frameIndex)
{
    if (_frames.empty())
        return;
    cc::RefHold hold(this);
    bisectKeyFrame(unsigned(frameIndex));
    apply(unsigned(frameIndex));
}

void Timeline::stepToFrame(int frameIndex)
{
    if (_frames.empty())
        return;
    updateCurrentKeyFrame(unsigned(frameIndex));
    apply(unsigned(frameIndex));
}

void Timeline::addFrame(Frame* frame)
{
    if (!frame)
        return;
    _frames.pushBack(frame);
    frame->setTimeline(this);
}

void Timeline::insertFrame(Frame* frame, int index)
{
    if (!frame || index < 0)
        return;
    if (index >= _frames.size())
        _frames.pushBack(frame);
    else
        _frames.insert(index, frame);
    frame->setTimeline(this);
}

void Timeline::removeFrame(Frame* frame)
{
    ssize_t position = _frames.getIndex(frame);
    if (position < 0)
        return;
    cc::RefHold hold(frame);
    _frames.erase(position);
    if (frame->getTimeline() == this)
        frame->setTimeline(nullptr);

    // Keep the walk's positions on the same keyframes.
    int p = int(position);
    if (p < _fromIndex)
        --_fromIndex;
    if (p < _toIndex)
        --_toIndex;
    if (frame == _currentKeyFrame) {
        // No current keyframe until the next step or jump finds one; the
        // next step walks on from the keyframe before the removed one.
        _currentKeyFrame = nullptr;
        _betweenDuration = 0;
        _fromIndex = p > 0 ? p - 1 : 0;
        _toIndex = _fromIndex;
    }
    int n = int(_frames.size());
    if (_fromIndex >= n)
        _fromIndex = 0;
    if (_toIndex >= n)
        _toIndex = 0;
}

void Timeline::setNode(cc::Node* node)
{
    if (node != _node) {
        if (node)
            node->retain();
        if (_node)
            _node->release();
        _node = node;
    }
    for (Frame* frame : _frames)
        frame->setNode(node);
}

Timeline* Timeline::clone()
{
    Timeline* timeline = Timeline::create();
    if (!timeline)
        return nullptr;
    timeline->_actionTag = _actionTag;
    for (Frame* frame : _frames) {
        Frame* copy = frame->clone();
        if (copy)
            timeline->addFrame(copy);
    }
    return timeline;
}

void Timeline::apply(unsigned int frameIndex)
{
    if (!_currentKeyFrame)
        return;
    float percent = 0.0f;
    if (_betweenDuration != 0) {
        // The signed distance from the current keyframe, in frames.
        int64_t elapsed = int64_t(int(frameIndex)) - int64_t(int(_currentKeyFrameIndex));
        percent = float(elapsed) / float(_betweenDuration);
    }
    _currentKeyFrame->apply(percent);
}

void Timeline::enterKeyFrame(Frame* frame, Frame* next, unsigned int frameIndex)
{
    _currentKeyFrame = frame;
    // The keyframe may emit an event whose callback removes it.
    cc::RefHold hold(frame);
    frame->onEnter(next, frameIndex);
}

void Timeline::bisectKeyFrame(unsigned int frameIndex)
{
    int n = int(_frames.size());
    if (n == 0)
        return;
    auto indexAt = [this](int position) { return _frames.at(position)->getFrameIndex(); };

    bool mustEnter = false;
    if (frameIndex < indexAt(0)) {
        mustEnter = _currentKeyFrameIndex >= indexAt(0);
        _fromIndex = 0;
        _toIndex = n > 1 ? 1 : 0;
        _currentKeyFrameIndex = 0;
        _betweenDuration = int(indexAt(0));
        Frame* first = _frames.at(0);
        if (mustEnter || _currentKeyFrame != first)
            enterKeyFrame(first, first, frameIndex);
        return;
    }
    if (frameIndex >= indexAt(n - 1)) {
        _fromIndex = n - 1;
        _toIndex = 0;
        _currentKeyFrameIndex = indexAt(n - 1);
        _betweenDuration = 0;
        Frame* last = _frames.at(n - 1);
        if (_currentKeyFrame != last)
            enterKeyFrame(last, last, frameIndex);
        return;
    }

    // index(0) <= frameIndex < index(n - 1): find the pair around it.
    int target = 0;
    int low = 0;
    int high = n - 1;
    while (low <= high) {
        int mid = (low + high) / 2;
        if (indexAt(mid) <= frameIndex && mid + 1 < n && frameIndex < indexAt(mid + 1)) {
            target = mid;
            break;
        }
        if (indexAt(mid) > frameIndex)
            high = mid - 1;
        else
            low = mid + 1;
    }
    _fromIndex = target;
    _toIndex = n > 1 ? target + 1 : target;
    mustEnter = target == 0 && _currentKeyFrameIndex < indexAt(target);
    Frame* from = _frames.at(_fromIndex);
    Frame* to = _frames.at(_toIndex);
    _currentKeyFrameIndex = from->getFrameIndex();
    _betweenDuration = int(to->getFrameIndex() - from->getFrameIndex());
    if (mustEnter || _currentKeyFrame != from)
        enterKeyFrame(from, to, frameIndex);
}

void Timeline::updateCurrentKeyFrame(unsigned int frameIndex)
{
    int n = int(_frames.size());
    if (n == 0)
        return;

    // Still between the current keyframe and the next: nothing to do.
    int64_t current = int(_currentKeyFrameIndex);
    int64_t frame = int(frameIndex);
    if (current <= frame && frame < current + _betweenDuration)
        return;

    auto indexAt = [this](int position) { return _frames.at(position)->getFrameIndex(); };

    if (frameIndex < indexAt(0)) {
        Frame* first = _frames.at(0);
        _currentKeyFrameIndex = 0;
        _betweenDuration = int(indexAt(0));
        enterKeyFrame(first, first, frameIndex);
        return;
    }
    if (frameIndex >= indexAt(n - 1)) {
        if (int(_currentKeyFrameIndex) >= int(indexAt(n - 1)))
            return;
        frameIndex = indexAt(n - 1);
    }

    // Walk forward from the current pair. Event keyframes passed on the way
    // are entered; their callbacks may change the keyframes, in which case
    // the walk stops and the next step walks again.
    cc::RefHold hold(this);
    Frame* from = nullptr;
    Frame* to = nullptr;
    // Keyframes in ascending order end the walk within one lap; the bound
    // only guards against a list a script left out of order.
    for (int guard = 0; guard <= 2 * n + 1; ++guard) {
        if (_toIndex < 0 || _toIndex >= n)
            _toIndex = 0;
        _fromIndex = _toIndex;
        from = _frames.at(_fromIndex);
        _currentKeyFrameIndex = from->getFrameIndex();
        _toIndex = _fromIndex + 1 >= n ? 0 : _fromIndex + 1;
        to = _frames.at(_toIndex);
        unsigned int fromIndex = from->getFrameIndex();
        if (frameIndex == fromIndex || (fromIndex < frameIndex && frameIndex < to->getFrameIndex()))
            break;
        // Every event keyframe walked over is usually entered, but one ahead
        // of the frame is only walked over on the way round to the start of
        // the list: it has not been passed, so it stays silent.
        if (from->isEnterWhenPassed() && fromIndex < frameIndex) {
            cc::RefHold holdFrom(from);
            cc::RefHold holdTo(to);
            from->onEnter(to, fromIndex);
            if (int(_frames.size()) != n || _frames.at(_fromIndex) != from) {
                _betweenDuration = 0;
                return;
            }
        }
        from = nullptr;
    }
    if (!from)
        return;
    if (_fromIndex == n - 1)
        to = from;
    _betweenDuration = int(to->getFrameIndex() - from->getFrameIndex());
    enterKeyFrame(from, to, frameIndex);
}

} // namespace timeline
} // namespace ccs
