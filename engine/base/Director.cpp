/*
 * Runs the engine's frame loop and holds what a frame needs: scheduler, action manager, event
 * dispatcher, renderer, texture cache, scene stack and three matrix stacks. mainLoop runs the
 * queued controls, then either purges the director or calls drawScene, which measures the delta,
 * updates, switches to a pending scene, renders and swaps buffers. Scene calls such as pushScene
 * only edit the stack and set _nextScene; setNextScene makes the change in the next frame that is
 * not skipped. In the same way end() only raises a flag for mainLoop. setOpenGLView needs the
 * view's GL context to be current, because it queries and sets GL state at once.
 */
#include "base/Director.h"

#include "2d/ActionManager.h"
#include "2d/AnimationCache.h"
#include "2d/FontAtlasCache.h"
#include "2d/FontFNT.h"
#include "2d/FontFreeType.h"
#include "2d/LabelAtlas.h"
#include "2d/Scene.h"
#include "2d/SpriteFrameCache.h"
#include "2d/TransitionScene.h"
#include "base/AutoreleasePool.h"
#include "base/Configuration.h"
#include "base/Console.h"
#include "base/EventCustom.h"
#include "base/EventDispatcher.h"
#include "base/Scheduler.h"
#include "base/StatsImage.h"
#include "math/Vec4.h"
#include "platform/Application.h"
#include "platform/GLView.h"
#include "renderer/GLStateCache.h"
#include "base/Log.h"
#include "base/UserDefault.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

#include <GLES2/gl2.h>

#include <cfloat>
#include <cstdio>

namespace cc {

const char* Director::EVENT_PROJECTION_CHANGED = "director_projection_changed";
const char* Director::EVENT_AFTER_DRAW = "director_after_draw";
const char* Director::EVENT_AFTER_VISIT = "director_after_visit";
const char* Director::EVENT_AFTER_UPDATE = "director_after_update";

Director* Director::s_sharedDirector = nullptr;

namespace {

bool systemClock(struct timeval* now)
{
    return gettimeofday(now, nullptr) == 0;
}
} // namespace

Director* Director::createInstance()
{
    if (!s_sharedDirector) {
        s_sharedDirector = new (std::nothrow) Director();
        // The static pointer is set before init runs, so a createInstance call made from inside
        // init gets this object instead of building a second one.
        s_sharedDirector->init();
    }
    return s_sharedDirector;
}

// Tears down at once, unlike end(), which waits for the next mainLoop.
void Director::destroyInstance()
{
    if (s_sharedDirector)
        s_sharedDirector->purgeDirector();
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
    // Actions advance through the scheduler, so drawScene has no call of its own for them and they
    // stand still while the director is paused.
    _scheduler->scheduleUpdate(_actionManager, Scheduler::PRIORITY_SYSTEM, false);

    _eventDispatcher = new EventDispatcher();
    _eventAfterDraw = new EventCustom(EVENT_AFTER_DRAW);
    // The events are built once and sent again every frame; their user data is a bare pointer to
    // the director, which deletes them in its destructor.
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
    _console = new (std::nothrow) Console();
    return true;
}

// Runs when the last reference goes, normally from the release at the end of purgeDirector. By
// then the running scene and the labels are already gone and their pointers null, so those steps
// do nothing the second time.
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
    if (s_sharedDirector == this)
        s_sharedDirector = nullptr;
}

// An empty function puts the system clock back, so _clock can be called without a check. A clock
// returns false when it has no time to give.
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

void Director::mainLoop()
{
    // Controls first, in every state: a paused scheduler or a stopped
    // animation would otherwise never see the request that undoes it.
    std::vector<std::function<void()>> controls;
    {
        std::lock_guard<std::mutex> lock(_controlMutex);
        // The swap empties the queue under the lock, and the functions run after it is let go. A
        // control may therefore queue another one without deadlock; that one runs in the next
        // mainLoop.
        controls.swap(_controlQueue);
    }
    for (auto& fn : controls)
        fn();

    if (_purgeDirectorInNextLoop) {
        _purgeDirectorInNextLoop = false;
        // purgeDirector gives up the director's own reference and may destroy this object, so no
        // member may be touched between this call and the return.
        purgeDirector();
        return;
    }
    if (_invalid)
        return;
    drawScene();
    // Released even when the frame was skipped.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// Sets _deltaTime to the seconds since _lastUpdate and moves _lastUpdate forward. If the clock
// fails, _lastUpdate stays, so the next good reading covers the gap as well.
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
        // Seconds and microseconds are subtracted apart, and the second part may be negative: from
        // 10 s 900000 us to 11 s 100000 us gives 1 + (-0.8) = 0.2. Subtracting before the
        // conversion to float keeps precision that whole epoch seconds would lose.
        _deltaTime = float(now.tv_sec - _lastUpdate.tv_sec) + float(now.tv_usec - _lastUpdate.tv_usec) / 1000000.0f;
        // A clock set backwards gives a negative delta; it becomes zero, and drawScene then skips
        // that frame.
        if (!(_deltaTime > 0))
            _deltaTime = 0;
    }
    _lastUpdate = now;
}

void Director::drawScene()
{
    // A counter tied to the scope: it is lowered on the early return too, and it stays right if
    // drawScene is entered again from within a frame.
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

    if (_openGLView)
        _openGLView->pollEvents();

    // While paused, frames are still drawn and scenes still switched; only the scheduler and the
    // after-update event are left out.
    if (!_paused) {
        _scheduler->update(_deltaTime);
        _eventDispatcher->dispatchEvent(_eventAfterUpdate);
    }

    if (_openGLView)
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // The switch happens after the update and before the drawing.
    if (_nextScene)
        setNextScene();

    // The copy pushed here takes whatever the frame does to the top modelview matrix, and the pop
    // below brings the earlier one back.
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

    // The scene, the notification node and the statistics have all been visited by now, in that
    // order, so this one call covers them all.
    _renderer->render();

    _eventDispatcher->dispatchEvent(_eventAfterDraw);

    popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);

    // Skipped frames return earlier and are not counted.
    _totalFrames++;

    if (_openGLView)
        _openGLView->swapBuffers();

    // Comes after the buffer swap, so the time measured includes it.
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
    // A running average that takes a tenth of the new delta. Starting from 0.016, a frame of 0.033
    // s gives 0.0033 + 0.0144 = 0.0177, shown as about 56.5 frames a second. drawScene lets no
    // delta below FLT_EPSILON through, so the division that follows never meets zero.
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
    // The last counts shown, kept across calls so that a label's text is set only when its number
    // changes. They outlive the labels, which is why createStatsLabel carries the old texts over
    // when it rebuilds.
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

// Also clears the pointers, so a second call does nothing and showStats can see that the labels
// have to be built again.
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
    // The texts must be read before the labels are released. showStats would not write an
    // unchanged count again, so a fresh label would otherwise keep its placeholder.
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
    // The default pixel format is process-wide. It is changed only while the sheet and labels are
    // made, and both ways out from here put it back.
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
        // This is the reference that releaseStatsLabels later gives back.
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

    // Dividing by the scale factor matches the label scale above. With a factor of 2 the step is
    // 11, so frame rate, calls and vertices stand 0, 11 and 22 points above the visible origin.
    const int spacing = int(22.0f / _contentScaleFactor);
    const Vec2 origin = _openGLView ? getVisibleOrigin() : Vec2::ZERO;
    _drawnVerticesLabel->setPosition(Vec2(0, float(spacing * 2)) + origin);
    _drawnBatchesLabel->setPosition(Vec2(0, float(spacing)) + origin);
    _FPSLabel->setPosition(origin);
}

// calculateDeltaTime set _lastUpdate at the start of this frame, so the difference is the time
// spent in the frame, not the time between frames. The average starts at zero and climbs: a first
// frame of 0.010 s shows as 0.001.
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
    // _lastUpdate was just set, yet the first delta is forced to zero anyway, so time spent
    // between this call and the first frame is not counted as game time.
    _nextDeltaTimeZero = true;
}

void Director::stopAnimation()
{
    _invalid = true;
}

void Director::setAnimationInterval(double interval)
{
    _animationInterval = interval;
    // A running animation is restarted so that the application gets the new interval; the restart
    // also makes the next frame's delta zero. A stopped one only stores the value, and
    // startAnimation passes it on later.
    if (!_invalid) {
        stopAnimation();
        startAnimation();
    }
}

void Director::pause()
{
    if (_paused)
        return;
    // Saved before the slower rate overwrites it. The check for _paused above matters here: a
    // second pause would save 0.25 as the rate to return to.
    _oldAnimationInterval = _animationInterval;
    // Four frames a second while paused.
    setAnimationInterval(1 / 4.0);
    _paused = true;
}

void Director::resume()
{
    if (!_paused)
        return;
    // Brings back the rate from before the pause, replacing any interval set in the meantime.
    setAnimationInterval(_oldAnimationInterval);
    _paused = false;
    _deltaTime = 0;
    // setAnimationInterval does this only when the animation is running; here it holds for a
    // stopped one too, so the length of the pause never reaches the scheduler.
    setNextDeltaTimeZero(true);
}

// ---- scene stack ----

void Director::runWithScene(Scene* scene)
{
    pushScene(scene);
    startAnimation();
}

void Director::pushScene(Scene* scene)
{
    // The scene below stays on the stack to be returned to, so the switch must exit it without
    // cleaning it up.
    _sendCleanupToScene = false;
    _scenesStack.pushBack(scene);
    _nextScene = scene;
}

void Director::replaceScene(Scene* scene)
{
    if (_runningScene == nullptr) {
        runWithScene(scene);
        return;
    }
    if (scene == _nextScene)
        return;
    // A scene that was still waiting for its switch loses its place here. setNextScene will never
    // see it, so its cleanup has to happen now.
    if (_nextScene) {
        if (_nextScene->isRunning())
            _nextScene->onExit();
        _nextScene->cleanup();
        _nextScene = nullptr;
    }
    // The top entry is replaced in place, so the stack keeps its depth.
    ssize_t index = _scenesStack.size() - 1;
    _sendCleanupToScene = true;
    _scenesStack.replace(index, scene);
    _nextScene = scene;
}

void Director::popScene()
{
    // The running scene is not destroyed by losing its stack entry, because _runningScene holds a
    // reference of its own until the switch.
    _scenesStack.popBack();
    if (_scenesStack.empty()) {
        end();
    } else {
        _sendCleanupToScene = true;
        _nextScene = _scenesStack.back();
    }
}

// The level is the number of scenes to keep. With A, B, C, D on the stack, D running and level 2,
// D is popped without an exit, C is cleaned up and popped, and B becomes the next scene. Level 0
// ends the director; a level at or above the stack's size changes nothing.
void Director::popToSceneStackLevel(int level)
{
    if (level == 0) {
        end();
        return;
    }
    if (level >= _scenesStack.size())
        return;

    // The running scene stays alive through _runningScene and is exited by
    // the switch.
    if (_scenesStack.back() == _runningScene)
        _scenesStack.popBack();

    while (_scenesStack.size() > level) {
        Scene* current = _scenesStack.back();
        if (current->isRunning())
            current->onExit();
        current->cleanup();
        _scenesStack.popBack();
    }
    _nextScene = _scenesStack.back();
    _sendCleanupToScene = true;
}

// Only raises the flag, so a scene may call this from its own callbacks without being destroyed
// while they run.
void Director::end()
{
    _purgeDirectorInNextLoop = true;
}

void Director::setNextScene()
{
    // Transition scenes enter and exit the scenes they swap themselves. A
    // transition hands over only to its own in scene: any other scene that
    // replaces it is entered here as usual.
    auto* runningTransition = dynamic_cast<TransitionScene*>(_runningScene);
    // Take A running, then a transition T whose in scene is B. On the switch to T, A is not exited
    // and T is entered. On the switch from T to B, T is exited, and B is not entered a second time
    // because T has done so.
    bool runningIsTransition = runningTransition && runningTransition->getInScene() == _nextScene;
    bool newIsTransition = dynamic_cast<TransitionScene*>(_nextScene) != nullptr;

    if (!newIsTransition) {
        if (_runningScene) {
            _runningScene->onExitTransitionDidStart();
            _runningScene->onExit();
        }
        // Cleanup follows the exit and happens only if the outgoing scene will not come back: the
        // flag is false after pushScene and true after replacing or popping.
        if (_sendCleanupToScene && _runningScene)
            _runningScene->cleanup();
    }
    if (_runningScene)
        _runningScene->release();
    _runningScene = _nextScene;
    // _runningScene owns this reference, apart from the one the scene stack holds.
    _nextScene->retain();
    _nextScene = nullptr;

    if (!runningIsTransition && _runningScene) {
        _runningScene->onEnter();
        _runningScene->onEnterTransitionDidFinish();
    }
}

void Director::initTextureCache()
{
    _textureCache = new (std::nothrow) TextureCache();
}

void Director::destroyTextureCache()
{
    if (_textureCache) {
        // The cache is told to finish before its reference is dropped. The pointer is then
        // cleared, since createStatsLabel and purgeCachedData test it for null.
        _textureCache->waitForQuit();
        _textureCache->release();
        _textureCache = nullptr;
    }
}

void Director::purgeCachedData()
{
    FontFNT::purgeCachedData();
    FontAtlasCache::purgeCachedData();
    if (_openGLView && _textureCache) {
        // Frames go before textures, so that a texture kept only by an unused frame can be removed
        // in the same pass.
        SpriteFrameCache::getInstance()->removeUnusedSpriteFrames();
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
        Configuration::GLReader reader;
        reader.getString = [](unsigned int name) { return glGetString(name); };
        reader.getIntegerv = [](unsigned int name, int* value) { glGetIntegerv(name, value); };
        Configuration::setGLReader(reader);
        // The limits and extensions can only be read with the context current, so they are
        // gathered here, before any texture or label is made for the view.
        Configuration::getInstance()->gatherGPUInfo();
        // Queries of values the driver lacks leave an error flag behind.
        while (glGetError() != GL_NO_ERROR) {
        }
        openGLView->retain();
    }
    if (_openGLView)
        _openGLView->release();
    _openGLView = openGLView;
    if (!_openGLView)
        return;
    // Must come before the calls below: setGLDefaultValues reaches setProjection, which builds its
    // matrices and viewport from this size.
    _winSizeInPoints = _openGLView->getDesignResolutionSize();
    createStatsLabel();
    setGLDefaultValues();
    if (_renderer)
        _renderer->initGLView();
    // purgeDirector turns the dispatcher off; attaching a view turns it on.
    _eventDispatcher->setEnabled(true);
}

void Director::setViewport()
{
    if (_openGLView)
        _openGLView->setViewPortInPoints(0, 0, _winSizeInPoints.width, _winSizeInPoints.height);
}

void Director::setAlphaBlending(bool on)
{
    // This blending expects colours already multiplied by their alpha. Half-transparent red is
    // stored as (0.5, 0, 0, 0.5), and over white it gives (1, 0.5, 0.5).
    if (on)
        GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    else
        GL::blendFunc(GL_ONE, GL_ZERO);
}

void Director::setDepthTest(bool on)
{
    if (on) {
        glClearDepthf(1.0f);
        glEnable(GL_DEPTH_TEST);
        // At equal depth the later drawing wins, so nodes on the same plane still cover each other
        // in drawing order.
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
}

void Director::setGLDefaultValues()
{
    setAlphaBlending(true);
    setDepthTest(false);
    // Applies the stored projection again, now with the view's size, and so also sends the
    // projection-changed event.
    setProjection(_projection);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

Size Director::getVisibleSize() const
{
    return _openGLView ? _openGLView->getVisibleSize() : Size::ZERO;
}

Vec2 Director::getVisibleOrigin() const
{
    return _openGLView ? _openGLView->getVisibleOrigin() : Vec2::ZERO;
}

Vec2 Director::convertToGL(const Vec2& uiPoint) const
{
    // Without a view there is no design size to convert against.
    if (!_openGLView)
        return uiPoint;
    Mat4 transform;
    getProjectionModelviewMatrix(&transform);
    Mat4 inverse = transform.getInversed();
    // The depth at which the origin lands after projection. A screen point has no depth of its
    // own, so it is given this one before being taken back through the inverse.
    float zClip = transform.m[14] / transform.m[15];
    Size glSize = _openGLView->getDesignResolutionSize();
    // Maps the point to the range -1 to 1 and turns y over, as UI points count down from the top.
    // With a 960 x 640 design size, (0, 0) becomes (-1, 1) and (480, 320) becomes (0, 0).
    Vec4 clip(2.0f * uiPoint.x / glSize.width - 1.0f, 1.0f - 2.0f * uiPoint.y / glSize.height, zClip, 1.0f);
    Vec4 gl;
    inverse.transformVector(clip, &gl);
    // Under a perspective projection w is not 1, so the result has to be divided by it.
    return Vec2(gl.x / gl.w, gl.y / gl.w);
}

// The way back from convertToGL: the point is taken at z = 0, projected, divided by w, and turned
// over so that clip y = 1 becomes 0 at the top.
Vec2 Director::convertToUI(const Vec2& glPoint) const
{
    if (!_openGLView)
        return glPoint;
    Mat4 transform;
    getProjectionModelviewMatrix(&transform);
    Vec4 clip;
    transform.transformVector(Vec4(glPoint.x, glPoint.y, 0.0f, 1.0f), &clip);
    clip.x /= clip.w;
    clip.y /= clip.w;
    Size glSize = _openGLView->getDesignResolutionSize();
    return Vec2(glSize.width * (clip.x * 0.5f + 0.5f), glSize.height * (0.5f - clip.y * 0.5f));
}

void Director::setNotificationNode(Node* node)
{
    if (_notificationNode)
        _notificationNode->release();
    _notificationNode = node;
    if (node)
        node->retain();
}

// Order matters: updates and events stop first, then the scene leaves while the caches still
// exist, then caches and labels go, then the texture cache, and the view last.
void Director::purgeDirector()
{
    _scheduler->unscheduleAll();
    _eventDispatcher->setEnabled(false);

    if (_runningScene) {
        _runningScene->onExit();
        _runningScene->cleanup();
        _runningScene->release();
    }
    _runningScene = nullptr;
    _nextScene = nullptr;
    _scenesStack.clear();

    stopAnimation();

    // Process-wide caches and singletons.
    AnimationCache::destroyInstance();
    SpriteFrameCache::destroyInstance();
    GLProgramCache::destroyInstance();
    GLProgramStateCache::destroyInstance();
    FileUtils::destroyInstance();
    UserDefault::destroyInstance();
    GL::invalidateStateCache();

    releaseStatsLabels();
    FontFNT::purgeCachedData();
    FontFreeType::shutdownFreeType();

    destroyTextureCache();

    if (_openGLView) {
        // Stops the display link, detaches the surface, releases the view.
        _openGLView->end();
        _openGLView = nullptr;
    }
    // Gives up the reference the director was created with; if no one else holds one, the
    // destructor runs here.
    release();
}

// ---- managers ----

void Director::setScheduler(Scheduler* scheduler)
{
    if (_scheduler != scheduler) {
        if (scheduler)
            scheduler->retain();
        if (_scheduler)
            _scheduler->release();
        _scheduler = scheduler;
    }
}

// Swaps the reference only; the update that init scheduled for the first manager is not moved to
// the new one here.
void Director::setActionManager(ActionManager* actionManager)
{
    if (_actionManager != actionManager) {
        if (actionManager)
            actionManager->retain();
        if (_actionManager)
            _actionManager->release();
        _actionManager = actionManager;
    }
}

void Director::setEventDispatcher(EventDispatcher* dispatcher)
{
    if (_eventDispatcher != dispatcher) {
        if (dispatcher)
            dispatcher->retain();
        if (_eventDispatcher)
            _eventDispatcher->release();
        _eventDispatcher = dispatcher;
    }
}

// ---- matrix stacks ----

MatrixStack* Director::stackFor(MATRIX_STACK_TYPE type)
{
    switch (type) {
    case MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW:
        return &_modelViewMatrixStack;
    case MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION:
        return &_projectionMatrixStack;
    case MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE:
        return &_textureMatrixStack;
    }
    // Reached only for a value outside the enumeration; the callers below then do nothing, and
    // getMatrix falls back to the modelview stack.
    return nullptr;
}

const MatrixStack* Director::stackFor(MATRIX_STACK_TYPE type) const
{
    return const_cast<Director*>(this)->stackFor(type);
}

void Director::initMatrixStack()
{
    resetMatrixStack();
}

// Leaves one identity matrix on each stack. popMatrix never removes the last one, so top() is
// valid from init onward.
void Director::resetMatrixStack()
{
    for (auto* s : {&_modelViewMatrixStack, &_projectionMatrixStack, &_textureMatrixStack}) {
        s->clear();
        s->push(Mat4::IDENTITY);
    }
}

void Director::pushMatrix(MATRIX_STACK_TYPE type)
{
    if (auto* s = stackFor(type))
        s->push(s->top());
}

void Director::popMatrix(MATRIX_STACK_TYPE type)
{
    auto* s = stackFor(type);
    // Popping the last matrix is a caller error; keep the stack usable.
    if (s && s->size() > 1)
        s->pop();
}

void Director::loadIdentityMatrix(MATRIX_STACK_TYPE type)
{
    if (auto* s = stackFor(type))
        s->top() = Mat4::IDENTITY;
}

void Director::loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat)
{
    if (auto* s = stackFor(type))
        s->top() = mat;
}

// The new matrix goes on the right, so it acts on points first. With a move by 10 on top and a
// scale by 2 multiplied in, x = 1 becomes 2 and then 12.
void Director::multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& mat)
{
    if (auto* s = stackFor(type))
        s->top() = s->top() * mat;
}

const Mat4& Director::getMatrix(MATRIX_STACK_TYPE type) const
{
    const auto* s = stackFor(type);
    return s ? s->top() : _modelViewMatrixStack.top();
}

void Director::getProjectionModelviewMatrix(Mat4* out) const
{
    if (out)
        *out = _projectionMatrixStack.top() * _modelViewMatrixStack.top();
}

void Director::setDefaultValues()
{
    Configuration* conf = Configuration::getInstance();

    // getValue may return the default it was given, here a temporary that dies at the end of the
    // statement. The result must be converted in the same expression, not kept as a reference.
    double fps = conf->getValue("engine.fps", Value(60)).asDouble();
    _oldAnimationInterval = _animationInterval = 1.0 / fps;

    _displayStats = conf->getValue("engine.display_fps", Value(false)).asBool();

    // An unknown name matches no branch and leaves _projection as it was; the pixel format below
    // is treated the same way.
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

void Director::setProjection(Projection projection)
{
    const Size& size = _winSizeInPoints;
    setViewport();
    switch (projection) {
    case Projection::_2D: {
        loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
        Mat4 orthoMatrix;
        // One unit is one point, with the origin at the lower left and room for z from -1024 to
        // 1024.
        Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1024, 1024, &orthoMatrix);
        multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, orthoMatrix);
        loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
        break;
    }
    case Projection::_3D: {
        float zeye = getZEye();
        Mat4 matrixPerspective, matrixLookup;
        loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
        // The far plane lies half a screen height behind z = 0. For a height of 640 the eye is at
        // about 553, the far plane at about 873, and nodes down to z = -320 are still drawn.
        Mat4::createPerspective(60, size.width / size.height, 10, zeye + size.height / 2, &matrixPerspective);
        multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, matrixPerspective);
        Vec3 eye(size.width / 2, size.height / 2, zeye), center(size.width / 2, size.height / 2, 0.0f), up(0.0f, 1.0f, 0.0f);
        Mat4::createLookAt(eye, center, up, &matrixLookup);
        multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, matrixLookup);
        loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
        break;
    }
    case Projection::CUSTOM:
        // Whoever chose it sets the stacks, for instance on the event below.
        break;
    }
    _projection = projection;
    GL::setProjectionMatrixDirty();
    // Sent last, so listeners see the finished matrices and the new _projection.
    _eventDispatcher->dispatchEvent(_eventProjectionChanged);
}

// With the 60 degree view in setProjection, this distance makes the plane z = 0 nearly fill the
// screen: for a height of 640 the eye stands at about 553, from where about 639 units are visible.
// 3D and 2D projections therefore show flat scenes at almost the same size.
float Director::getZEye() const
{
    return _winSizeInPoints.height / 1.1566f;
}

void Director::setContentScaleFactor(float scaleFactor)
{
    if (scaleFactor == _contentScaleFactor)
        return;
    // Stored before the rebuild, because createStatsLabel takes the label scale and spacing from
    // it.
    _contentScaleFactor = scaleFactor;
    if (_FPSLabel)
        createStatsLabel();
}

Size Director::getWinSizeInPixels() const
{
    return Size(_winSizeInPoints.width * _contentScaleFactor, _winSizeInPoints.height * _contentScaleFactor);
}

} // namespace cc
