#pragma once
// The director as the 2-D layer sees it (see base/MainLoop.h): the running
// scene, the scene stack and its switches, the notification node and the
// action manager.

#include "base/Vector.h"
#include "renderer/RenderContext.h"

#include <vector>

namespace cc {

class ActionManager;
class Node;
class Scene;
class TransitionScene;

class SceneContext : public RenderContext {
public:
    static SceneContext* getInstance() { return static_cast<SceneContext*>(MainLoop::getInstance()); }

    // Scene requests (run, push, replace, pop...) made by the handlers of
    // the outgoing scene's exit in a switch are carried out at once, and the
    // switch goes on to the scene they leave next. Those made while the
    // director enters the incoming scene, retires scenes or ends wait until
    // that step is over, then are carried out in order on the stack as it
    // stands; during the end they are dropped.

    // Restarts the clock and the display link (the frame loop's own).
    virtual void startAnimation() = 0;
    // The director ends at the next tick.
    virtual void end() = 0;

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
    bool isSendCleanupToScene() const { return _sendCleanupToScene; }
    ssize_t getSceneStackSize() const { return _scenesStack.size(); }
    // Whether the scene is still the director's: on the stack, running,
    // about to run, or shown by a transition that is (other than `except`,
    // which is leaving).
    bool holdsScene(const Scene* scene, const Scene* except = nullptr) const;

    // While it lives, scene requests wait until the switch in progress is
    // over, also inside a step whose requests take effect at once: the
    // incoming scene's handlers at a transition's hand-over ask, as in a
    // plain switch, for the next frame's switch. What `owner`'s handlers ask
    // for then is carried out only if the owner still runs when the switch
    // is over: a later request of the switch that replaced, popped or
    // covered it wins, as it would over the owner's timer a frame later.
    class RequestsWait {
    public:
        RequestsWait(SceneContext* context, Scene* owner);
        ~RequestsWait();
        RequestsWait(const RequestsWait&) = delete;
        RequestsWait& operator=(const RequestsWait&) = delete;

    private:
        SceneContext* _context;
        int _switching;
        Scene* _owner;
    };

    Node* getNotificationNode() const { return _notificationNode; }
    void setNotificationNode(Node* node);

    ActionManager* getActionManager() const { return _actionManager; }
    void setActionManager(ActionManager* actionManager);

protected:
    SceneContext() = default;
    ~SceneContext() override;

    // A step that runs the handlers of scenes (a switch, a retirement, the
    // end): requests made meanwhile are queued, and carried out when the
    // outermost such step is over (dropped during the end).
    class SwitchScope {
    public:
        explicit SwitchScope(SceneContext* context) : _context(context) { ++context->_switching; }
        ~SwitchScope();
        SwitchScope(const SwitchScope&) = delete;
        SwitchScope& operator=(const SwitchScope&) = delete;

    private:
        SceneContext* _context;
    };
    // Inside a switch, lets requests be carried out at once (the outgoing
    // scene's exit): the switch then goes on with the scene they leave next.
    class DirectScope {
    public:
        explicit DirectScope(SceneContext* context);
        ~DirectScope();
        DirectScope(const DirectScope&) = delete;
        DirectScope& operator=(const DirectScope&) = delete;

    private:
        SceneContext* _context;
        int _switching;
    };
    struct SceneRequest {
        enum class Kind { RUN_WITH, PUSH, REPLACE, POP, POP_TO_LEVEL } kind;
        Scene* scene; // retained while queued; null for the pops
        int level;
        Scene* owner; // retained while queued; see RequestsWait
    };
    // The scene a request for `scene` goes to: a transition whose two scenes
    // are one (made while another transition played, toward its in scene)
    // stands for that scene.
    static Scene* destinationOf(Scene* scene);
    // True (and the request queued) while a switch is in progress.
    bool queueRequest(SceneRequest::Kind kind, Scene* scene, int level = 0);
    void runQueuedRequests();
    void carryOut(const SceneRequest& request);
    // Lets go of the queued requests without carrying them out.
    void dropQueuedRequests();
    // The next scene becomes the running one, entered and exited as the
    // switch requires.
    void setNextScene();
    // A running transition that leaves the running place while it is still
    // on the stack is replaced there by its in scene (or taken off when that
    // scene is on the stack already) and told it was handed over.
    void handOverOnStack(TransitionScene* transition);
    // Before the next scene enters: every other scene the director knows of
    // that still runs exits, and is cleaned up when the director no longer
    // holds it. Only the running scene (and, for a transition, the two
    // scenes it shows) runs after a switch.
    void settleScenes(Scene* old, Scene* next);
    // Exits (when running) and cleans up each scene that has left the stack,
    // unless the director still holds it.
    void retireScenes(const Vector<Scene*>& left);
    // The end: the running scene and then every scene on the stack, top
    // first, are exited where they run, cleaned up and let go.
    void releaseScenes();

    ActionManager* _actionManager = nullptr;
    Scene* _runningScene = nullptr;
    Scene* _nextScene = nullptr;
    bool _sendCleanupToScene = false;
    Vector<Scene*> _scenesStack;
    Node* _notificationNode = nullptr;
    int _switching = 0;
    int _direct = 0; // DirectScopes in progress
    bool _ending = false;
    // The scene whose handlers' requests wait (see RequestsWait), if any.
    Scene* _waitOwner = nullptr;
    std::vector<SceneRequest> _queuedRequests;
};

} // namespace cc
