/*
 * Simulates a movie with a clock: commands change a playback state and a position, and a scheduler
 * tick advances the position while playing. Commands do not call the player; they append event
 * numbers to a queue that update drains, so a handler runs from a tick. setURL must come first,
 * since without a movie the playback commands return at once. The stored frame and the keep-ratio
 * flag outlive a change of movie, while state, position and duration start afresh.
 */
#include "ui/platform/VideoPlayerView.h"

#include "base/Log.h"
#include "base/MainLoop.h"
#include "base/Scheduler.h"
#include "platform/FileUtils.h"
#include "ui/platform/Mp4Header.h"
#include "ui/platform/VideoPlayer.h"

#include <algorithm>

namespace cc::experimental::ui {

VideoPlayerView::VideoPlayerView(VideoPlayer* player) : _player(player)
{
    _scheduler = MainLoop::getInstance()->getScheduler();
    if (_scheduler) {
        // Held so that the destructor unschedules from this same scheduler; the lambda below
        // carries a bare this and must not run after it.
        _scheduler->retain();
        _scheduler->schedulePerFrame([this](float dt) { update(dt); }, this, 0, false);
    }
}

VideoPlayerView::~VideoPlayerView()
{
    tearDownMovie();
    if (_scheduler) {
        _scheduler->unscheduleUpdate(this);
        _scheduler->release();
    }
}

void VideoPlayerView::tearDownMovie()
{
    // The old movie stops without reporting: the player stopped listening.
    _hasMovie = false;
    _state = PlaybackState::STOPPED;
    _time = 0.0;
    _duration = -1.0;
    _readable = false;
    _fullScreen = false;
    _movieHidden = false;
    _movieFrame = Frame();
}

void VideoPlayerView::setFrame(int left, int top, int width, int height)
{
    _frame = Frame { left, top, width, height };
    if (_hasMovie)
        _movieFrame = _frame;
}

void VideoPlayerView::setURL(Source source, const std::string& url)
{
    tearDownMovie();
    // Set even when the file turns out missing or damaged, so that play still answers, with a
    // stopped event.
    _hasMovie = true;
    _source = source;
    _scalingMode = _keepRatio ? SCALING_ASPECT_FIT : SCALING_FILL;
    if (source == Source::URL) {
        // A stream: playable, of unknown length.
        _contentPath = url;
        _readable = true;
        return;
    }
    _contentPath = FileUtils::getInstance()->fullPathForFilename(url);
    if (_contentPath.empty()) {
        cc::log("VideoPlayer: cannot find the video file \"%s\"", url.c_str());
        return;
    }
    std::string error;
    double seconds = 0.0;
    if (!Mp4Header::readFileDuration(_contentPath, &seconds, &error)) {
        cc::log("VideoPlayer: cannot read the video \"%s\": %s", _contentPath.c_str(), error.c_str());
        return;
    }
    _duration = seconds;
    _readable = true;
}

void VideoPlayerView::changeState(PlaybackState state)
{
    if (state == _state)
        return;
    _state = state;
    // Mapped by name because the two enums number differently: STOPPED is 0 here, while event 0
    // means PLAYING.
    switch (state) {
    case PlaybackState::STOPPED: _queue.push_back(int(VideoPlayer::EventType::STOPPED)); break;
    case PlaybackState::PLAYING: _queue.push_back(int(VideoPlayer::EventType::PLAYING)); break;
    case PlaybackState::PAUSED: _queue.push_back(int(VideoPlayer::EventType::PAUSED)); break;
    }
}

void VideoPlayerView::play()
{
    if (!_hasMovie)
        return;
    _movieFrame = _frame;
    if (!_readable) {
        // The movie cannot start: it reports itself stopped.
        _state = PlaybackState::STOPPED;
        // The state of an unreadable movie is STOPPED already, so changeState would queue nothing;
        // pushing directly answers each play.
        _queue.push_back(int(VideoPlayer::EventType::STOPPED));
        return;
    }
    if (_state == PlaybackState::PLAYING)
        return;
    if (_duration >= 0.0 && _time >= _duration)
        _time = 0.0; // played to its end: from the start again
    changeState(PlaybackState::PLAYING);
}

void VideoPlayerView::pause()
{
    if (_hasMovie && _state == PlaybackState::PLAYING)
        changeState(PlaybackState::PAUSED);
}

void VideoPlayerView::stop()
{
    if (!_hasMovie)
        return;
    // Rewound even when already stopped: a movie that ran to its end goes back to 0 here without
    // an event.
    _time = 0.0;
    changeState(PlaybackState::STOPPED);
}

void VideoPlayerView::resume()
{
    if (_hasMovie && _state == PlaybackState::PAUSED)
        play();
}

void VideoPlayerView::seekTo(float seconds)
{
    if (!_hasMovie)
        return;
    double t = seconds == seconds ? double(seconds) : 0.0; // NaN goes to the start
    t = std::max(t, 0.0);
    // For a 10 second file 12.5 becomes 10 and -2 becomes 0. Neither the state nor the queue
    // changes here.
    if (_duration >= 0.0)
        t = std::min(t, _duration);
    _time = t;
}

void VideoPlayerView::setVisible(bool visible)
{
    if (_hasMovie)
        _movieHidden = !visible;
}

void VideoPlayerView::setKeepRatioEnabled(bool enabled)
{
    _keepRatio = enabled;
    if (_hasMovie)
        _scalingMode = enabled ? SCALING_ASPECT_FIT : SCALING_FILL;
}

void VideoPlayerView::setFullScreenEnabled(bool enabled)
{
    if (_hasMovie)
        _fullScreen = enabled;
}

bool VideoPlayerView::isFullScreenEnabled() const { return _hasMovie && _fullScreen; }

void VideoPlayerView::update(float dt)
{
    // A handler may release the player, and with it this view: both are held
    // until the tick is over.
    retain();
    VideoPlayer* player = _player;
    if (player)
        player->retain();

    if (_hasMovie && _state == PlaybackState::PLAYING) {
        // At 9.99 of 10 seconds a tick of 0.02 gives 10.01, held to 10; a later play sees the
        // position at the end and rewinds.
        _time += double(dt);
        if (_duration >= 0.0 && _time >= _duration) {
            _time = _duration;
            // Finished on its own: completed, then stopped without a report.
            if (_player)
                _queue.push_back(int(VideoPlayer::EventType::COMPLETED));
            _state = PlaybackState::STOPPED;
        }
    }
    // Only the events queued before this delivery: a handler's commands are
    // reported on the next tick.
    size_t due = _queue.size();
    while (due-- > 0 && !_queue.empty() && _player) {
        const int event = _queue.front();
        _queue.pop_front();
        _player->onPlayEvent(event);
    }

    // The player goes first: its destructor may detach and release this view, which the reference
    // taken above keeps alive. The last release may delete this object, so no member is touched
    // after it.
    if (player)
        player->release();
    release();
}

} // namespace cc::experimental::ui
