#pragma once
// Our stand-in for the phone's movie view under a VideoPlayer: it keeps the
// frame the player gives it, the movie's settings and a playback state that
// runs on the director's clock, without decoding anything. A file source is
// found through the file search paths and its duration read from its MP4 or
// QuickTime header; a URL source has no duration and never completes.
//
// State changes are queued as the player's events (0 playing, 1 paused,
// 2 stopped, 3 completed) and handed to the player on the next tick, so a
// handler may destroy the player. The view draws nothing and acts the same
// headless and in a window.

#include "base/Ref.h"

#include <deque>
#include <string>

namespace cc {
class Scheduler;
} // namespace cc

namespace cc::experimental::ui {

class VideoPlayer;

class VideoPlayerView : public Ref {
public:
    enum class Source : int {
        FILE = 0,
        URL = 1,
    };
    // The movie's playback states.
    enum class PlaybackState : int {
        STOPPED = 0,
        PLAYING = 1,
        PAUSED = 2,
    };
    // Scaling modes: letterboxed, or filling the frame.
    static constexpr int SCALING_ASPECT_FIT = 1;
    static constexpr int SCALING_FILL = 3;

    struct Frame {
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
    };

    // Ticks on the current director's scheduler from now on.
    explicit VideoPlayerView(VideoPlayer* player);
    ~VideoPlayerView() override;
    VideoPlayerView(const VideoPlayerView&) = delete;
    VideoPlayerView& operator=(const VideoPlayerView&) = delete;

    // The player's destructor: no event reaches it any more.
    void detach() { _player = nullptr; }

    // Screen points; a movie is laid out on them.
    void setFrame(int left, int top, int width, int height);
    // Replaces the movie with one of the source (stopped, at time 0).
    void setURL(Source source, const std::string& url);
    void play();
    void pause();
    void stop();
    // Plays again only from a pause.
    void resume();
    // Clamped to [0, duration] (to 0 and up for a URL).
    void seekTo(float seconds);
    void setVisible(bool visible);
    void setKeepRatioEnabled(bool enabled);
    void setFullScreenEnabled(bool enabled);
    // False without a movie.
    bool isFullScreenEnabled() const;

    // ---- what the view shows, for tests and tools ----
    bool hasMovie() const { return _hasMovie; }
    PlaybackState getPlaybackState() const { return _state; }
    // Seconds into the movie.
    double getCurrentTime() const { return _time; }
    // Seconds; negative when unknown (a URL, or a file whose header could not
    // be read).
    double getDuration() const { return _duration; }
    // False for a file that could not be found or whose header is damaged:
    // playing it stops at once.
    bool isReadable() const { return _readable; }
    // The resolved file path, or the URL.
    const std::string& getContentPath() const { return _contentPath; }
    Source getSource() const { return _source; }
    const Frame& getFrame() const { return _frame; }
    // The movie view's frame (follows the stored frame while a movie exists).
    const Frame& getMovieFrame() const { return _movieFrame; }
    bool isMovieHidden() const { return _movieHidden; }
    int getScalingMode() const { return _scalingMode; }
    bool isKeepRatioEnabled() const { return _keepRatio; }
    // Events queued for the next tick.
    size_t pendingEvents() const { return _queue.size(); }

private:
    void update(float dt);
    // Moves the movie to `state`, queueing the matching event on a change.
    void changeState(PlaybackState state);
    void tearDownMovie();

    VideoPlayer* _player; // not retained: the player owns the view
    Scheduler* _scheduler = nullptr;
    std::deque<int> _queue;

    Frame _frame;
    bool _keepRatio = false;

    bool _hasMovie = false;
    Source _source = Source::FILE;
    std::string _contentPath;
    bool _readable = false;
    double _duration = -1.0;
    double _time = 0.0;
    PlaybackState _state = PlaybackState::STOPPED;
    Frame _movieFrame;
    bool _movieHidden = false;
    bool _fullScreen = false;
    int _scalingMode = SCALING_FILL;
};

} // namespace cc::experimental::ui
