#pragma once
// A widget that plays a video from a file or a URL in a movie view laid over
// the GL view. It keeps the source, forwards playback commands to the view,
// keeps the view's frame on its screen rectangle after each change of its
// transform, and reports the view's playback events to one callback.
// The view here is our stand-in (VideoPlayerView): states and times, no
// decoding.

#include "ui/Widget.h"

#include <functional>
#include <string>

namespace cc::experimental::ui {

class VideoPlayerView;

class VideoPlayer : public cc::ui::Widget {
public:
    enum class EventType : int {
        PLAYING = 0,
        PAUSED = 1,
        STOPPED = 2,
        COMPLETED = 3,
    };
    typedef std::function<void(Ref*, EventType)> ccVideoPlayerCallback;

    static VideoPlayer* create();
    // The object-factory creator.
    static Ref* createInstance();

    VideoPlayer();
    ~VideoPlayer() override;

    // ---- Node overrides ----
    void setVisible(bool visible) override;
    // Follows the widget's screen rectangle after a transform change.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // The movie's, not the node's: leaving the scene pauses the movie and
    // coming back resumes it.
    void resume() override;
    void pause() override;
    // Entering and leaving also resume and pause the node itself (its
    // actions, timers and listeners), which the two above leave alone.
    void onEnter() override;
    void onExit() override;

    // ---- the player ----
    // The file name and the URL share one field: the source last given.
    virtual void setFileName(const std::string& videoPath);
    virtual const std::string& getFileName() const { return _videoURL; }
    virtual void setURL(const std::string& videoURL);
    virtual const std::string& getURL() const { return _videoURL; }
    // Commands do nothing until a source is given.
    virtual void play();
    virtual void stop();
    virtual void seekTo(float sec);
    virtual bool isPlaying() const { return _isPlaying; }
    virtual void setKeepAspectRatioEnabled(bool enable);
    virtual bool isKeepAspectRatioEnabled() const { return _keepAspectRatioEnabled; }
    virtual void setFullScreenEnabled(bool enabled);
    virtual bool isFullScreenEnabled() const;
    // Replaces the callback.
    virtual void addEventListener(const ccVideoPlayerCallback& callback);
    // A playback event from the view: the playing flag, then the callback.
    virtual void onPlayEvent(int event);

    // The stand-in view, for tests and tools.
    VideoPlayerView* getVideoView() const { return _videoView; }

protected:
    Widget* createCloneInstance() override;
    void copyClassProperties(Widget* model) override;

    bool _isPlaying = false;
    bool _keepAspectRatioEnabled = false;
    std::string _videoURL;
    ccVideoPlayerCallback _eventCallback;
    VideoPlayerView* _videoView;
};

} // namespace cc::experimental::ui
