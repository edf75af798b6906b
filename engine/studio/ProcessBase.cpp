#include "studio/ProcessBase.h"

#include <cmath>

namespace ccs {


int frameIndexOf(float frame)
{
    // Far outside any movement (a huge speed scale): clamped, so that the
    // conversion stays defined.
    if (!(frame > -2147483520.0f))
        return frame != frame ? 0 : -2147483647 - 1;
    if (frame >= 2147483520.0f)
        return 2147483647;
    return int(frame);
}

ProcessBase::ProcessBase() = default;

ProcessBase::~ProcessBase() = default;

void ProcessBase::play(int durationTo, int /*durationTween*/, int /*loop*/, int tweenEasing)
{
    _isComplete = false;
    _isPause = false;
    _isPlaying = true;
    _currentFrame = 0;
    // The first phase is the blend-in.
    _nextFrameIndex = durationTo;
    _tweenEasing = tweenEasing;
}

void ProcessBase::pause()
{
    _isPause = true;
    _isPlaying = false;
}

void ProcessBase::resume()
{
    _isPause = false;
    _isPlaying = true;
}

void ProcessBase::stop()
{
    _isComplete = true;
    _isPlaying = false;
}

void ProcessBase::update(float dt)
{
    if (_isComplete || _isPause)
        return;
    // A movement shorter than one frame never advances; a step of over a
    // second is a stall and is skipped.
    if (_rawDuration <= 0 || dt > 1)
        return;
    // A step that is not a number (NaN, an infinite time or speed scale)
    // would leave the clock at NaN for good.
    const float step = _processScale * (dt / _animationInterval);
    if (!std::isfinite(step))
        return;

    if (_nextFrameIndex <= 0) {
        _currentPercent = 1;
        _currentFrame = 0;
    } else {
        _currentFrame += step;
        _currentPercent = _currentFrame / float(_nextFrameIndex);
        _currentFrame = std::fmod(_currentFrame, float(_nextFrameIndex));
    }
    updateHandler();
}

int ProcessBase::getCurrentFrameIndex()
{
    _curFrameIndex = frameIndexOf(float(_rawDuration - 1) * _currentPercent);
    return _curFrameIndex;
}

void ProcessBase::gotoFrame(int frameIndex)
{
    if (_loopType == ANIMATION_NO_LOOP)
        _loopType = ANIMATION_PLAY_ONCE;
    else if (_loopType == ANIMATION_TO_LOOP_FRONT)
        _loopType = ANIMATION_LOOP_FRONT;
    _curFrameIndex = frameIndex;
    _nextFrameIndex = _durationTween;
}

} // namespace ccs
