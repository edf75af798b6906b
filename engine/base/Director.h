#pragma once
// The process-wide owner of the frame: the running scene and the scene stack,
// the scheduler, action manager and event dispatcher, the matrix stacks and
// the clock. Each display-link tick calls mainLoop, which draws one frame and
// then releases the objects of the current autorelease pool.

#include "base/Ref.h"
#include "base/Vector.h"
#include "math/Geometry.h"
#include "math/Mat4.h"

#include <functional>
#include <mutex>
#include <vector>
#include <string>
#include <sys/time.h>

namespace cc {

class ActionManager;
class Console;
class EventCustom;
class EventDispatcher;
class GLView;
class LabelAtlas;
class Node;
class Renderer;
class Scene;
class Scheduler;
class TextureCache;

enum class MATRIX_STACK_TYPE {
    MATRIX_STACK_MODELVIEW = 0,
    MATRIX_STACK_PROJECTION = 1,
    MATRIX_STACK_TEXTURE = 2,
};

// A stack of matrices over one growing array: a visit pushes and pops one
// per node, which costs a 64-byte copy and, once the array has grown, no
// allocation.
class MatrixStack {
public:
    void push(const Mat4& m) { _items.push_back(m); }
    void pop() { _items.pop_back(); }
    Mat4& top() { return _items.back(); }
    const Mat4& top() const { return _items.back(); }
    size_t size() const { return _items.size(); }
    bool empty() const { return _items.empty(); }
    void clear() { _items.clear(); }

private:
    std::vector<Mat4> _items;
};

class Director : public Ref {
public:
    static const char* EVENT_PROJECTION_CHANGED;
    static const char* EVENT_AFTER_UPDATE;
    static const char* EVENT_AFTER_VISIT;
    static const char* EVENT_AFTER_DRAW;

    enum class Projection {
        _2D = 0,
        _3D = 1,
        CUSTOM = 2,
        DEFAULT = _3D,
    };

    // Reads the wall clock; false when the clock fails. Tests install their
    // own to step frames by exact deltas.
    using Clock = std::function<bool(struct timeval* now)>;

    // Inline: nodes and the renderer ask for it for every node of a frame.
    static Director* getInstance() { return s_sharedDirector ? s_sharedDirector : createInstance(); }
    // Purges the director at once (what the frame after `end` does), if one
    // exists. For teardown in hosts and tests.
    static void destroyInstance();

    ~Director() override;
    virtual bool init();

    // ---- frame ----
    virtual void mainLoop();
    void drawScene();
    virtual void setAnimationInterval(double interval);
    virtual void startAnimation();
    virtual void stopAnimation();
    double getAnimationInterval() const { return _animationInterval; }
    bool isAnimationRunning() const { return !_invalid; }
    void pause();
    void resume();
    bool isPaused() const { return _paused; }
    float getDeltaTime() const { return _deltaTime; }
    bool isNextDeltaTimeZero() const { return _nextDeltaTimeZero; }
    void setNextDeltaTimeZero(bool nextDeltaTimeZero) { _nextDeltaTimeZero = nextDeltaTimeZero; }
    unsigned int getTotalFrames() const { return _totalFrames; }
    void setClock(Clock clock);

    // ---- scene stack ----
    Scene* getRunningScene() const { return _runningScene; }
    // The scene that becomes the running one at the next frame, if any.
    Scene* getNextScene() const { return _nextScene; }
    void runWithScene(Scene* scene);
    void pushScene(Scene* scene);
    void replaceScene(Scene* scene);
    void popScene();
    void popToRootScene() { popToSceneStackLevel(1); }
    void popToSceneStackLevel(int level);
    void end();
    bool isSendCleanupToScene() const { return _sendCleanupToScene; }
    ssize_t getSceneStackSize() const { return _scenesStack.size(); }

    Node* getNotificationNode() const { return _notificationNode; }
    void setNotificationNode(Node* node);

    // ---- managers ----
    Scheduler* getScheduler() const { return _scheduler; }
    void setScheduler(Scheduler* scheduler);
    ActionManager* getActionManager() const { return _actionManager; }
    void setActionManager(ActionManager* actionManager);
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    void setEventDispatcher(EventDispatcher* dispatcher);
    Renderer* getRenderer() const { return _renderer; }
    GLView* getOpenGLView() const { return _openGLView; }
    TextureCache* getTextureCache() const { return _textureCache; }
    // Memory warning: drops what caches can rebuild.
    void purgeCachedData();
    // Takes the view (retained): the window size becomes its design size and
    // the event dispatcher is enabled.
    void setOpenGLView(GLView* openGLView);
    Console* getConsole() const { return _console; }

    // Runs fn on the main thread at the start of the next tick, whatever the
    // animation state: for controls (resume, start) that must work while the
    // scheduler stands still. Safe from any thread.
    void queueControl(std::function<void()> fn);

    // ---- matrix stacks ----
    void pushMatrix(MATRIX_STACK_TYPE type);
    void popMatrix(MATRIX_STACK_TYPE type);
    void loadIdentityMatrix(MATRIX_STACK_TYPE type);
    void loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat);
    void multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& mat);
    const Mat4& getMatrix(MATRIX_STACK_TYPE type) const;
    // A node's visit: the push and load of its model-view in one step, and
    // the pop after its children (never below the bottom matrix).
    void pushModelView(const Mat4& mat) { _modelViewMatrixStack.push(mat); }
    void popModelView()
    {
        if (_modelViewMatrixStack.size() > 1)
            _modelViewMatrixStack.pop();
    }
    void resetMatrixStack();
    void getProjectionModelviewMatrix(Mat4* out) const;

    // ---- projection ----
    void setProjection(Projection projection);
    Projection getProjection() const { return _projection; }
    // Distance of the 3-D eye from the z = 0 plane.
    float getZEye() const;
    // Reads the director's keys from the configuration.
    void setDefaultValues();

    // Viewport of the whole window, in points.
    void setViewport();
    void setAlphaBlending(bool on);
    void setDepthTest(bool on);
    void setGLDefaultValues();

    // View coordinates (origin top left, y down) to GL coordinates and back,
    // through the current projection and model-view; both need a GL view.
    Vec2 convertToGL(const Vec2& uiPoint) const;
    Vec2 convertToUI(const Vec2& glPoint) const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;

    // ---- sizes ----
    const Size& getWinSize() const { return _winSizeInPoints; }
    // The window size in points, normally the GL view's design resolution.
    void setWinSize(const Size& size) { _winSizeInPoints = size; }
    Size getWinSizeInPixels() const;
    float getContentScaleFactor() const { return _contentScaleFactor; }
    // Points to pixels; the statistics labels are rebuilt when it changes.
    void setContentScaleFactor(float scaleFactor);

    bool isDisplayStats() const { return _displayStats; }
    void setDisplayStats(bool displayStats) { _displayStats = displayStats; }
    // Smoothed frames per second and seconds of work per frame, kept while
    // statistics are displayed.
    float getFrameRate() const { return _frameRate; }
    float getSecondsPerFrame() const { return _secondsPerFrame; }
    // The frame-rate text of the statistics display, "%.1f / %.3f".
    const std::string& getStatsText() const { return _statsText; }
    // Builds (or rebuilds) the three statistics labels over the built-in
    // character sheet: while statistics are off and no labels exist it does
    // nothing, and the first frame that shows statistics builds them.
    void createStatsLabel();
    LabelAtlas* getFPSLabel() const { return _FPSLabel; }
    LabelAtlas* getDrawnBatchesLabel() const { return _drawnBatchesLabel; }
    LabelAtlas* getDrawnVerticesLabel() const { return _drawnVerticesLabel; }
    // True while a frame is being drawn (from drawScene's start to its end):
    // a frame cannot be drawn from inside another.
    bool isDrawingScene() const { return _drawingScene > 0; }

protected:
    Director();
    static Director* createInstance();
    static Director* s_sharedDirector;
    void purgeDirector();
    void setNextScene();
    void calculateDeltaTime();
    void initMatrixStack();
    void initTextureCache();
    void destroyTextureCache();
    // Statistics: per frame before the flush, and after the swap.
    void showStats();
    void releaseStatsLabels();
    void calculateMPF();
    MatrixStack* stackFor(MATRIX_STACK_TYPE type);
    const MatrixStack* stackFor(MATRIX_STACK_TYPE type) const;

    bool _purgeDirectorInNextLoop = false;
    MatrixStack _modelViewMatrixStack;
    MatrixStack _projectionMatrixStack;
    MatrixStack _textureMatrixStack;
    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    EventCustom* _eventProjectionChanged = nullptr;
    EventCustom* _eventAfterDraw = nullptr;
    EventCustom* _eventAfterVisit = nullptr;
    EventCustom* _eventAfterUpdate = nullptr;
    float _deltaTime = 0.0f;
    double _animationInterval = 1.0 / 60;
    double _oldAnimationInterval = 1.0 / 60;
    bool _displayStats = false;
    float _accumDt = 0.0f;
    float _frameRate = 0.0f;
    float _secondsPerFrame = 0.0f;
    std::string _statsText;
    LabelAtlas* _FPSLabel = nullptr;
    LabelAtlas* _drawnBatchesLabel = nullptr;
    LabelAtlas* _drawnVerticesLabel = nullptr;
    bool _paused = false;
    unsigned int _totalFrames = 0;
    Scene* _runningScene = nullptr;
    Scene* _nextScene = nullptr;
    bool _sendCleanupToScene = false;
    Vector<Scene*> _scenesStack;
    struct timeval _lastUpdate = {0, 0};
    bool _nextDeltaTimeZero = false;
    Projection _projection = Projection::DEFAULT;
    Size _winSizeInPoints;
    float _contentScaleFactor = 1.0f;
    Node* _notificationNode = nullptr;
    Renderer* _renderer = nullptr;
    Clock _clock;
    GLView* _openGLView = nullptr;
    TextureCache* _textureCache = nullptr;
    Console* _console = nullptr;
    std::mutex _controlMutex;
    std::vector<std::function<void()>> _controlQueue;
    int _drawingScene = 0;
    // True while the animation is stopped: ticks draw and release nothing.
    bool _invalid = false;
};

} // namespace cc
