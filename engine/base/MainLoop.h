#pragma once
// The frame loop as the ground layer sees it. One object runs the frames of
// the process: the director (director/Director.h), made on first use. The
// layers below it reach it through its bases: this one (the scheduler, the
// event dispatcher, a frame per display-link tick), RenderContext in the
// renderer (view, sizes, projection, matrix stacks, renderer, texture cache)
// and SceneContext in 2d (the scene stack and the action manager). Each
// layer asks only for what it may know.

#include "base/Ref.h"
#include "math/Geometry.h"

namespace cc {

class EventDispatcher;
class Scheduler;

class MainLoop : public Ref {
public:
    // Custom events of each drawn frame: after the scheduler's update, after
    // the running scene's visit, and after the renderer's flush.
    static const char* EVENT_AFTER_UPDATE;
    static const char* EVENT_AFTER_VISIT;
    static const char* EVENT_AFTER_DRAW;

    // Inline: asked for many times a frame. The director defines the slow
    // path that makes it.
    static MainLoop* getInstance() { return s_instance ? s_instance : createInstance(); }

    // One display-link tick: a frame drawn (unless the animation stands
    // still) and the frame's autoreleased objects released.
    virtual void mainLoop() = 0;

    Scheduler* getScheduler() const { return _scheduler; }
    void setScheduler(Scheduler* scheduler);
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    void setEventDispatcher(EventDispatcher* dispatcher);

    // View coordinates (origin top left, y down) to GL coordinates, through
    // the current projection and model-view.
    virtual Vec2 convertToGL(const Vec2& uiPoint) const = 0;
    // The view's design size changed: the window size follows it, and the
    // drawing state (statistics labels, projection, viewport) is rebuilt.
    virtual void designSizeChanged(const Size& designSize) = 0;

    // The process-wide caches below the director tell it what they drop: on
    // a memory warning (what can be rebuilt) and at its end (everything). A
    // cache registers when it comes alive; hooks run in the order of their
    // first registration, a hook registered again runs once, and a hook
    // stays for the process, so it must do nothing while its cache is gone.
    enum class Purge { MEMORY_WARNING, END };
    static void addPurgeHook(Purge when, void (*hook)());

protected:
    static void runPurgeHooks(Purge when);
    MainLoop() = default;
    ~MainLoop() override;
    static MainLoop* createInstance();
    static MainLoop* s_instance;

    Scheduler* _scheduler = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
};

} // namespace cc
