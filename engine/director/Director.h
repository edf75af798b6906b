#pragma once
// The process-wide owner of the frame. Its bases hold what the layers below
// share (base/MainLoop.h: scheduler and event dispatcher; renderer/
// RenderContext.h: view, sizes, projection, matrix stacks, renderer, texture
// cache; 2d/SceneContext.h: scene stack and action manager); the director
// adds the clock, the frame itself, the statistics, the console and the
// process-wide caches it purges. Each display-link tick calls mainLoop, which
// draws one frame and then releases the objects of the current autorelease
// pool.

#include "2d/SceneContext.h"

#include <functional>
#include <mutex>
#include <vector>
#include <string>
#include <sys/time.h>

namespace cc {

class Console;
class EventCustom;
class GLView;
class LabelAtlas;

class Director : public SceneContext {
public:
    // Reads the wall clock; false when the clock fails. Tests install their
    // own to step frames by exact deltas.
    using Clock = std::function<bool(struct timeval* now)>;

    // Inline: nodes and the renderer ask for it for every node of a frame.
    static Director* getInstance() { return static_cast<Director*>(MainLoop::getInstance()); }
    // Purges the director at once (what the frame after `end` does), if one
    // exists. For teardown in hosts and tests.
    static void destroyInstance();

    ~Director() override;
    virtual bool init();

    // ---- frame ----
    // Both are refused, with a log line, while a frame is in progress (a
    // main-loop step, a draw, the end, an event being dispatched): a script
    // running inside a frame cannot run another frame inside it.
    void mainLoop() override;
    void drawScene();
    virtual void setAnimationInterval(double interval);
    void startAnimation() override;
    virtual void stopAnimation();
    bool isAnimationRunning() const { return !_invalid; }
    void pause();
    void resume();
    bool isPaused() const { return _paused; }
    float getDeltaTime() const { return _deltaTime; }
    bool isNextDeltaTimeZero() const { return _nextDeltaTimeZero; }
    void setNextDeltaTimeZero(bool nextDeltaTimeZero) { _nextDeltaTimeZero = nextDeltaTimeZero; }
    void setClock(Clock clock);
    void designSizeChanged(const Size& designSize) override;

    // Purges the director at the next tick.
    void end() override;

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

    // Reads the director's keys from the configuration.
    void setDefaultValues();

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
    // True while a frame is being drawn (from drawScene's start to its end).
    bool isDrawingScene() const { return _drawingScene > 0; }
    // True while a main-loop step, a draw, the end or an event dispatch is
    // in progress: mainLoop and drawScene are refused then.
    bool isFrameInProgress() const;

protected:
    friend class MainLoop; // makes the director on first use
    Director();
    static Director* createInstance();
    void purgeDirector();
    void calculateDeltaTime();
    // The frame itself (drawScene without its guard).
    void drawFrame();
    // Logs the refusal of a nested mainLoop or drawScene; true when refused.
    bool refuseNested(const char* what) const;
    void initMatrixStack();
    void initTextureCache();
    void destroyTextureCache();
    // Statistics: per frame before the flush, and after the swap.
    void showStats();
    void releaseStatsLabels();
    void calculateMPF();

    bool _purgeDirectorInNextLoop = false;
    EventCustom* _eventAfterDraw = nullptr;
    EventCustom* _eventAfterVisit = nullptr;
    EventCustom* _eventAfterUpdate = nullptr;
    float _deltaTime = 0.0f;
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
    struct timeval _lastUpdate = {0, 0};
    bool _nextDeltaTimeZero = false;
    Clock _clock;
    Console* _console = nullptr;
    std::mutex _controlMutex;
    std::vector<std::function<void()>> _controlQueue;
    int _drawingScene = 0;
    // A mainLoop step is running (its purge included: the director is gone
    // when that returns, and the count with it).
    int _stepDepth = 0;
    bool _purging = false;
    // True while the animation is stopped: ticks draw and release nothing.
    bool _invalid = false;
};

} // namespace cc
