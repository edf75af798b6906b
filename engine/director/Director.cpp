#include "director/Director.h"

#include "2d/actions/ActionManager.h"
#include "2d/text/FontFreeType.h"
#include "2d/text/LabelAtlas.h"
#include "2d/Scene.h"
#include "2d/transitions/TransitionScene.h"
#include "base/AutoreleasePool.h"
#include "base/Configuration.h"
#include "director/Console.h"
#include "base/EventCustom.h"
#include "base/EventDispatcher.h"
#include "base/Scheduler.h"
#include "base/StatsImage.h"
#include "math/Vec4.h"
#include "platform/Application.h"
#include "platform/GLView.h"
#include "renderer/GLStateCache.h"
#include "base/Log.h"
#include "platform/UserDefault.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

#include <cfloat>
#include <cstdio>

namespace cc {

namespace {

bool systemClock(struct timeval* now)
{
    return gettimeofday(now, nullptr) == 0;
}
} // namespace

// The one implementation of the frame loop the layers below ask for.
MainLoop* MainLoop::createInstance()
{
    return Director::createInstance();
}

Director* Director::createInstance()
{
    if (!s_instance) {
        auto* director = new (std::nothrow) Director();
        s_instance = director;
        director->init();
    }
    return static_cast<Director*>(s_instance);
}

void Director::destroyInstance()
{
    if (s_instance)
        static_cast<Director*>(s_instance)->purgeDirector();
}

Director::Director()
{
    _scenesStack.reserve(15);
}

bool Director::init()
{
    setDefaultValues();
    _clock = systemClock;
    _runningScene = nullptr;
    _nextScene = nullptr;
    _notificationNode = nullptr;
    _totalFrames = 0;
    _paused = false;
    _purgeDirectorInNextLoop = false;
    _contentScaleFactor = 1.0f;

    _scheduler = new Scheduler();
    _actionManager = new ActionManager();
    _scheduler->scheduleUpdate(_actionManager, Scheduler::PRIORITY_SYSTEM, false);

    _eventDispatcher = new EventDispatcher();
    _eventAfterDraw = new EventCustom(EVENT_AFTER_DRAW);
    _eventAfterDraw->setUserData(this);
    _eventAfterVisit = new EventCustom(EVENT_AFTER_VISIT);
    _eventAfterVisit->setUserData(this);
    _eventAfterUpdate = new EventCustom(EVENT_AFTER_UPDATE);
    _eventAfterUpdate->setUserData(this);
    _eventProjectionChanged = new EventCustom(EVENT_PROJECTION_CHANGED);
    _eventProjectionChanged->setUserData(this);

    initTextureCache();
    initMatrixStack();
    _renderer = new (std::nothrow) Renderer();
    // Objects that died in a step wait while the renderer still holds
    // commands queued outside a frame (at launch, say).
    ReleaseSpan::setDrawingPending([] {
        auto* director = static_cast<Director*>(s_instance);
        return director && director->_renderer && director->_renderer->hasQueuedCommands();
    });
    _console = new (std::nothrow) Console();
    return true;
}

Director::~Director()
{
    releaseStatsLabels();
    if (_runningScene)
        _runningScene->release();
    if (_notificationNode)
        _notificationNode->release();
    if (_scheduler)
        _scheduler->release();
    if (_actionManager)
        _actionManager->release();
    delete _renderer;
    _renderer = nullptr;
    delete _console;
    _console = nullptr;
    delete _eventAfterUpdate;
    delete _eventAfterDraw;
    delete _eventAfterVisit;
    delete _eventProjectionChanged;
    if (_eventDispatcher)
        _eventDispatcher->release();
    Configuration::destroyInstance();
}

void Director::setClock(Clock clock)
{
    _clock = clock ? std::move(clock) : Clock(systemClock);
}

// ---- frame ----

void Director::queueControl(std::function<void()> fn)
{
    std::lock_guard<std::mutex> lock(_controlMutex);
    _controlQueue.push_back(std::move(fn));
}

bool Director::isFrameInProgress() const
{
    return _stepDepth > 0 || _drawingScene > 0 || _purging ||
        (_eventDispatcher && _eventDispatcher->getInDispatchCount() > 0);
}

bool Director::refuseNested(const char* what) const
{
    if (!isFrameInProgress())
        return false;
    log("Director: %s refused: a frame, the end or an event is in progress, and a frame cannot run inside it",
        what);
    return true;
}

void Director::mainLoop()
{
    if (refuseNested("mainLoop"))
        return;
    // Counted for the whole step; a purge frees the director with it.
    ++_stepDepth;
    // Whatever loses its last reference in this step dies when the step
    // ends (see ReleaseSpan).
    ReleaseSpan step;
    // Controls first, in every state: a paused scheduler or a stopped
    // animation would otherwise never see the request that undoes it.
    std::vector<std::function<void()>> controls;
    {
        std::lock_guard<std::mutex> lock(_controlMutex);
        controls.swap(_controlQueue);
    }
    for (auto& fn : controls)
        fn();

    if (_purgeDirectorInNextLoop) {
        _purgeDirectorInNextLoop = false;
        purgeDirector();
        return;
    }
    if (!_invalid) {
        drawFrame();
        // Released even when the frame was skipped.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    --_stepDepth;
}

void Director::calculateDeltaTime()
{
    struct timeval now;
    if (!_clock(&now)) {
        _deltaTime = 0;
        return;
    }
    if (_nextDeltaTimeZero) {
        _deltaTime = 0;
        _nextDeltaTimeZero = false;
    } else {
        _deltaTime = float(now.tv_sec - _lastUpdate.tv_sec) + float(now.tv_usec - _lastUpdate.tv_usec) / 1000000.0f;
        if (!(_deltaTime > 0))
            _deltaTime = 0;
    }
    _lastUpdate = now;
}

void Director::drawScene()
{
    if (refuseNested("drawScene"))
        return;
    drawFrame();
}

void Director::drawFrame()
{
    struct DrawingScene {
        int& depth;
        explicit DrawingScene(int& d) : depth(d) { ++depth; }
        ~DrawingScene() { --depth; }
    } drawing(_drawingScene);
    calculateDeltaTime();
    // The first frame after startAnimation or resume has a zero delta and is
    // skipped whole.
    if (_deltaTime < FLT_EPSILON)
        return;

    // Input is polled by the display link once a tick rather than here, so that a
    // stopped animation still hears the window.
    if (!_paused) {
        _scheduler->update(_deltaTime);
        _eventDispatcher->dispatchEvent(_eventAfterUpdate);
    }

    // Without a view there is no GL context to clear.
    if (_openGLView)
        clearFrame();

    // The switch happens after the update and before the drawing.
    if (_nextScene)
        setNextScene();

    pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);

    if (_runningScene) {
        _renderer->clearDrawStats();
        _runningScene->render(_renderer);
        _eventDispatcher->dispatchEvent(_eventAfterVisit);
    }

    if (_notificationNode)
        _notificationNode->visit(_renderer, Mat4::IDENTITY, 0);

    if (_displayStats)
        showStats();

    _renderer->render();

    _eventDispatcher->dispatchEvent(_eventAfterDraw);

    popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);

    _totalFrames++;

    if (_openGLView)
        _openGLView->swapBuffers();

    if (_displayStats)
        calculateMPF();
}

namespace {
// Smoothing state kept between frames for the whole process.
float s_prevDeltaTime = 0.016f;
float s_prevSecondsPerFrame = 0.0f;
} // namespace

void Director::showStats()
{
    _accumDt += _deltaTime;
    if (!_displayStats)
        return;
    float smoothed = _deltaTime * 0.1f + s_prevDeltaTime * 0.9f;
    s_prevDeltaTime = smoothed;
    _frameRate = 1.0f / smoothed;
    // The text is rewritten at most every 0.1 seconds of accumulated time.
    if (_accumDt > 0.1f) {
        char buf[64];
        snprintf(buf, sizeof(buf), "%.1f / %.3f", double(_frameRate), double(_secondsPerFrame));
        _statsText = buf;
        _accumDt = 0;
        if (_FPSLabel)
            _FPSLabel->setString(buf);
    }
    // The first frame shown with statistics (on a context) builds the labels.
    if ((!_FPSLabel || !_drawnBatchesLabel || !_drawnVerticesLabel) && _renderer && _renderer->isGLViewAssigned())
        createStatsLabel();
    if (!_FPSLabel || !_drawnBatchesLabel || !_drawnVerticesLabel)
        return;
    static unsigned long prevCalls = 0;
    static unsigned long prevVerts = 0;
    const unsigned long calls = (unsigned long)_renderer->getDrawnBatches();
    const unsigned long verts = (unsigned long)_renderer->getDrawnVertices();
    char buf[64];
    if (calls != prevCalls) {
        snprintf(buf, sizeof(buf), "GL calls:%6lu", calls);
        _drawnBatchesLabel->setString(buf);
        prevCalls = calls;
    }
    if (verts != prevVerts) {
        snprintf(buf, sizeof(buf), "GL verts:%6lu", verts);
        _drawnVerticesLabel->setString(buf);
        prevVerts = verts;
    }
    _drawnVerticesLabel->visit(_renderer, Mat4::IDENTITY, 0);
    _drawnBatchesLabel->visit(_renderer, Mat4::IDENTITY, 0);
    _FPSLabel->visit(_renderer, Mat4::IDENTITY, 0);
}

void Director::releaseStatsLabels()
{
    for (LabelAtlas** label : {&_FPSLabel, &_drawnBatchesLabel, &_drawnVerticesLabel}) {
        if (*label)
            (*label)->release();
        *label = nullptr;
    }
}

void Director::createStatsLabel()
{
    // Built when first shown: until then a game pays neither for the sheet's
    // texture nor for the default shaders that the labels' programs load.
    const bool rebuild = _FPSLabel && _drawnBatchesLabel && _drawnVerticesLabel;
    if (!rebuild && !_displayStats)
        return;
    std::string fpsText = "00.0", callsText = "000", vertsText = "00000";
    if (rebuild) {
        fpsText = _FPSLabel->getString();
        callsText = _drawnBatchesLabel->getString();
        vertsText = _drawnVerticesLabel->getString();
        releaseStatsLabels();
        if (_textureCache)
            _textureCache->removeTextureForKey("/cc_fps_images");
        FileUtils::getInstance()->purgeCachedEntries();
    }
    if (!_textureCache)
        return;
    const Texture2D::PixelFormat previous = Texture2D::getDefaultAlphaPixelFormat();
    Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);
    auto* image = new Image();
    if (!image->initWithImageData(kStatsImagePNG, ssize_t(kStatsImagePNGSize))) {
        image->release();
        Texture2D::setDefaultAlphaPixelFormat(previous);
        return;
    }
    Texture2D* texture = _textureCache->addImageWithKey(image, "/cc_fps_images");
    image->release();
    const float scale = 1.0f / _contentScaleFactor;
    auto make = [&](const std::string& text) {
        LabelAtlas* label = LabelAtlas::create();
        label->retain();
        label->setIgnoreContentScaleFactor(true);
        label->initWithString(text, texture, 12, 32, '.');
        label->setScale(scale);
        return label;
    };
    _FPSLabel = make(fpsText);
    _drawnBatchesLabel = make(callsText);
    _drawnVerticesLabel = make(vertsText);
    Texture2D::setDefaultAlphaPixelFormat(previous);

    const int spacing = int(22.0f / _contentScaleFactor);
    const Vec2 origin = _openGLView ? getVisibleOrigin() : Vec2::ZERO;
    _drawnVerticesLabel->setPosition(Vec2(0, float(spacing * 2)) + origin);
    _drawnBatchesLabel->setPosition(Vec2(0, float(spacing)) + origin);
    _FPSLabel->setPosition(origin);
}

void Director::calculateMPF()
{
    struct timeval now;
    if (!_clock(&now))
        return;
    float spf = float(now.tv_sec - _lastUpdate.tv_sec) + float(now.tv_usec - _lastUpdate.tv_usec) / 1000000.0f;
    _secondsPerFrame = spf * 0.1f + s_prevSecondsPerFrame * 0.9f;
    s_prevSecondsPerFrame = _secondsPerFrame;
}

void Director::startAnimation()
{
    _clock(&_lastUpdate);
    _invalid = false;
    // Sets the display-link rate; there is no application in some tests.
    if (Application* app = Application::getInstance())
        app->setAnimationInterval(_animationInterval);
    _nextDeltaTimeZero = true;
}

void Director::stopAnimation()
{
    _invalid = true;
}

void Director::setAnimationInterval(double interval)
{
    _animationInterval = interval;
    if (!_invalid) {
        stopAnimation();
        startAnimation();
    }
}

void Director::pause()
{
    if (_paused)
        return;
    _oldAnimationInterval = _animationInterval;
    // Four frames a second while paused.
    setAnimationInterval(1 / 4.0);
    _paused = true;
}

void Director::resume()
{
    if (!_paused)
        return;
    setAnimationInterval(_oldAnimationInterval);
    _paused = false;
    _deltaTime = 0;
    setNextDeltaTimeZero(true);
}

void Director::end()
{
    _purgeDirectorInNextLoop = true;
}

void Director::initTextureCache()
{
    _textureCache = new (std::nothrow) TextureCache();
}

void Director::destroyTextureCache()
{
    if (_textureCache) {
        _textureCache->waitForQuit();
        _textureCache->release();
        _textureCache = nullptr;
    }
}

void Director::purgeCachedData()
{
    // Fonts, atlases and unused sprite frames first: the textures they
    // leave unused go next.
    runPurgeHooks(Purge::MEMORY_WARNING);
    if (_openGLView && _textureCache) {
        _textureCache->removeUnusedTextures();
        log("%s\n", _textureCache->getCachedTextureInfo().c_str());
    }
    FileUtils::getInstance()->purgeCachedEntries();
}

void Director::setOpenGLView(GLView* openGLView)
{
    if (_openGLView == openGLView)
        return;
    if (openGLView) {
        gatherGPUInfo();
        openGLView->retain();
    }
    if (_openGLView)
        _openGLView->release();
    _openGLView = openGLView;
    if (!_openGLView)
        return;
    _winSizeInPoints = _openGLView->getDesignResolutionSize();
    createStatsLabel();
    setGLDefaultValues();
    if (_renderer)
        _renderer->initGLView();
    _eventDispatcher->setEnabled(true);
}

void Director::purgeDirector()
{
    // Once: what the end runs cannot end the director again.
    if (_purging)
        return;
    _purging = true;
    // The end destroys as it goes, as outside the main loop: the director
    // itself must be gone, not waiting, when this returns.
    ReleaseSpan::Suspended destroyingNow;
    _scheduler->unscheduleAll();
    // Differs from the usual end: actions still held (of nodes removed without
    // cleanup, or never added) go too; each holds its node, which holds the
    // action manager, a cycle nothing else would release.
    if (_actionManager)
        _actionManager->removeAllActions();
    _eventDispatcher->setEnabled(false);

    // Every scene is cleaned up, suspended ones included.
    releaseScenes();
    // What the handlers of those exits and cleanups started (actions,
    // timers, updates) goes with the end too: an action holds its node,
    // which holds the action manager.
    _scheduler->unscheduleAll();
    if (_actionManager)
        _actionManager->removeAllActions();
    if (_renderer)
        _renderer->setRunningSceneCamera(nullptr);

    stopAnimation();

    // Process-wide caches (they registered their hooks), files, settings
    // and the GL state mirror.
    runPurgeHooks(Purge::END);
    FileUtils::destroyInstance();
    UserDefault::destroyInstance();
    GL::invalidateStateCache();

    releaseStatsLabels();
    FontFreeType::shutdownFreeType();

    destroyTextureCache();

    if (_openGLView) {
        // Stops the display link, detaches the surface, releases the view.
        _openGLView->end();
        _openGLView = nullptr;
    }
    release();
}

// ---- matrix stacks ----

void Director::initMatrixStack()
{
    resetMatrixStack();
}

void Director::setDefaultValues()
{
    Configuration* conf = Configuration::getInstance();

    double fps = conf->getValue("engine.fps", Value(60)).asDouble();
    _oldAnimationInterval = _animationInterval = 1.0 / fps;

    _displayStats = conf->getValue("engine.display_fps", Value(false)).asBool();

    std::string projection = conf->getValue("engine.gl.projection", Value("3d")).asString();
    if (projection == "3d")
        _projection = Projection::_3D;
    else if (projection == "2d")
        _projection = Projection::_2D;
    else if (projection == "custom")
        _projection = Projection::CUSTOM;

    std::string pixelFormat = conf->getValue("engine.texture.pixel_format_for_png", Value("rgba8888")).asString();
    if (pixelFormat == "rgba8888")
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA8888);
    else if (pixelFormat == "rgba4444")
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);
    else if (pixelFormat == "rgba5551")
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGB5A1);

    bool pvrAlphaPremultiplied = conf->getValue("engine.texture.pvrv2_has_alpha_premultiplied", Value(false)).asBool();
    Image::setPVRImagesHavePremultipliedAlpha(pvrAlphaPremultiplied);
}

void Director::designSizeChanged(const Size& designSize)
{
    setWinSize(designSize);
    createStatsLabel();
    setGLDefaultValues();
}

void Director::setContentScaleFactor(float scaleFactor)
{
    if (scaleFactor == _contentScaleFactor)
        return;
    _contentScaleFactor = scaleFactor;
    if (_FPSLabel)
        createStatsLabel();
}

} // namespace cc
