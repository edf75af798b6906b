/*
 * Passes a widget's commands down to a movie view and takes the view's playback events back up.
 * Playback commands go through only while the stored source string is non-empty, so a source must
 * be set first. The commands do not touch the playing flag: it changes when the view delivers an
 * event to onPlayEvent from its own tick. The view is owned here and points back without owning,
 * which is why destruction cuts that pointer first.
 */
#include "ui/platform/VideoPlayer.h"

#include "math/NumberRange.h"
#include "platform/GLView.h"
#include "renderer/RenderContext.h"
#include "ui/platform/VideoPlayerView.h"

namespace cc::experimental::ui {

VideoPlayer* VideoPlayer::create()
{
    return createWith<VideoPlayer>([](VideoPlayer* p) { return p->init(); });
}

Ref* VideoPlayer::createInstance() { return create(); }

VideoPlayer::VideoPlayer() : _videoView(new VideoPlayerView(this)) {}

VideoPlayer::~VideoPlayer()
{
    // Detached before the release because the view may outlive this object: during its own tick it
    // holds a reference to itself, and it must not call back into a destroyed player.
    _videoView->detach();
    _videoView->release();
}

void VideoPlayer::setFileName(const std::string& videoPath)
{
    _videoURL = videoPath;
    _videoView->setURL(VideoPlayerView::Source::FILE, videoPath);
}

void VideoPlayer::setURL(const std::string& videoURL)
{
    _videoURL = videoURL;
    _videoView->setURL(VideoPlayerView::Source::URL, videoURL);
}

void VideoPlayer::play()
{
    if (!_videoURL.empty())
        _videoView->play();
}

void VideoPlayer::pause()
{
    if (!_videoURL.empty())
        _videoView->pause();
}

void VideoPlayer::resume()
{
    if (!_videoURL.empty())
        _videoView->resume();
}

void VideoPlayer::onEnter()
{
    Widget::onEnter();
    // The qualified call reaches the node's own resume; an unqualified one would land in this
    // class's override, which speaks only to the movie.
    Widget::resume();
}

void VideoPlayer::onExit()
{
    Widget::onExit();
    Widget::pause();
}

void VideoPlayer::stop()
{
    if (!_videoURL.empty())
        _videoView->stop();
}

void VideoPlayer::seekTo(float sec)
{
    if (!_videoURL.empty())
        _videoView->seekTo(sec);
}

void VideoPlayer::setKeepAspectRatioEnabled(bool enable)
{
    if (_keepAspectRatioEnabled == enable)
        return;
    _keepAspectRatioEnabled = enable;
    _videoView->setKeepRatioEnabled(enable);
}

void VideoPlayer::setFullScreenEnabled(bool enabled) { _videoView->setFullScreenEnabled(enabled); }

bool VideoPlayer::isFullScreenEnabled() const { return _videoView->isFullScreenEnabled(); }

void VideoPlayer::addEventListener(const ccVideoPlayerCallback& callback) { _eventCallback = callback; }

void VideoPlayer::onPlayEvent(int event)
{
    // Set before the callback so that a handler asking isPlaying sees the new state; paused,
    // stopped and completed all clear it, and it is kept up to date even with no callback set.
    _isPlaying = event == int(EventType::PLAYING);
    if (!_eventCallback)
        return;
    // The handler may replace the callback or drop the last reference to the
    // player: it runs from a copy, with the player held.
    ccVideoPlayerCallback callback = _eventCallback;
    retain();
    callback(this, EventType(event));
    release();
}

void VideoPlayer::setVisible(bool visible)
{
    Widget::setVisible(visible);
    if (!_videoURL.empty())
        _videoView->setVisible(visible);
}

void VideoPlayer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Widget::draw(renderer, transform, flags);
    if (!(flags & VISIT_TRANSFORM_DIRTY))
        return;
    RenderContext* context = RenderContext::getInstance();
    GLView* view = context->getOpenGLView();
    if (!view)
        return;
    // The widget's two corners in world points, mapped to screen points.
    const Size frameSize = view->getFrameSize();
    const Size winSize = context->getWinSize();
    const float scale = view->getContentScaleFactor();
    const float kx = view->getScaleX();
    const float ky = view->getScaleY();
    const Vec2 bottomLeft = convertToWorldSpace(Vec2::ZERO);
    const Vec2 topRight = convertToWorldSpace(Vec2(_contentSize.width, _contentSize.height));
    // Positions and sizes may come from a file: judged before they become ints.
    const int left = truncateSaturated<int>((frameSize.width / 2 + kx * (bottomLeft.x - winSize.width / 2)) / scale);
    // Screen y grows downward, so the offset from the centre is subtracted and the upper corner
    // gives the top. With a frame height of 640, a window height of 320, ky 2, scale 1 and a
    // corner at y 200: 320 - 2 * (200 - 160) = 240.
    const int top = truncateSaturated<int>((frameSize.height / 2 - ky * (topRight.y - winSize.height / 2)) / scale);
    const int width = truncateSaturated<int>((topRight.x - bottomLeft.x) * kx / scale);
    const int height = truncateSaturated<int>((topRight.y - bottomLeft.y) * ky / scale);
    _videoView->setFrame(left, top, width, height);
}

cc::ui::Widget* VideoPlayer::createCloneInstance() { return VideoPlayer::create(); }

void VideoPlayer::copyClassProperties(Widget* widget)
{
    auto* model = dynamic_cast<VideoPlayer*>(widget);
    if (!model)
        return;
    // The clone keeps its own view and loads nothing into it.
    _isPlaying = model->_isPlaying;
    _videoURL = model->_videoURL;
    _keepAspectRatioEnabled = model->_keepAspectRatioEnabled;
    _eventCallback = model->_eventCallback;
}

} // namespace cc::experimental::ui
