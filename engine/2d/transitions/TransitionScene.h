#pragma once
// Transition scenes: a scene the director runs between the scene that was
// running (out scene) and the one that follows (in scene). The director
// leaves the enter/exit notifications of the swapped scenes to the
// transition, which hands over to the in scene when its actions finish.
//
// This file holds the base classes (TransitionScene, TransitionSceneOriented,
// TransitionEaseScene) and the families built from node actions alone:
// TransitionRotoZoom, TransitionJumpZoom, TransitionMoveInL/R/T/B,
// TransitionSlideInL/R/T/B, TransitionShrinkGrow, TransitionFlipX/Y/Angular,
// TransitionZoomFlipX/Y/Angular and TransitionFade.

#include "2d/Scene.h"
#include "base/Types.h"
#include "base/Vector.h"

namespace cc {

class ActionInterval;
class ActionManager;

class TransitionScene : public Scene {
public:
    // Which way the flip transitions turn.
    enum class Orientation {
        LEFT_OVER = 0,
        RIGHT_OVER = 1,
        UP_OVER = 0,
        DOWN_OVER = 1,
    };

    // Null when the in scene is null or is the scene already running.
    static TransitionScene* create(float t, Scene* scene);

    TransitionScene();
    ~TransitionScene() override;

    bool initWithDuration(float t, Scene* scene);

    // Runs once: a transition entered again (a script pushing it a second
    // time) touches neither scene and hands over at once.
    void onEnter() override;
    // Hands the in scene over when the director goes on to it, or when the
    // transition was handed over on the director's stack (pushed over): the
    // in scene then has its transition finished and leaves like any scene
    // pushed over. A transition replaced or popped by any other scene makes
    // its in scene leave again. A transition that has exited hands over no
    // more.
    void onExit() override;
    // Cleans up those of its two scenes that the director no longer holds.
    void cleanup() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Scene::draw;

    // Draws the in scene over the out scene (true) or under it.
    virtual void sceneOrder();

    // Resets both scenes (in shown, out hidden) and schedules the hand-over
    // for the next scheduler tick. Both do nothing while the transition is
    // not running.
    void finish();
    void hideOutShowIn();

    // The director replaced this transition on its stack by the in scene
    // (it was pushed over before it finished): it will not run again.
    void markHandedOver() { _handedOver = true; }
    bool isHandedOver() const { return _handedOver; }

    Scene* getInScene() const { return _inScene; }
    Scene* getOutScene() const { return _outScene; }
    float getDuration() const { return _duration; }

    // Whether adding `child` below `parent` would put a transition below a
    // scene it shows (which would then draw itself without end).
    static bool closesDrawCycle(const Node* parent, const Node* child);
    // How many transitions are alive (what scripts keep included).
    static size_t getLiveCount();

    // Runs one of the transition's own actions on a node (a scene or a layer
    // of the transition). These actions are taken out of the action manager
    // when the transition exits or dies, so none of them can call back into
    // a transition that is gone.
    void runSceneAction(Node* node, Action* action);

protected:
    void switchToInScene(float dt);
    void stopSceneActions();
    // What finish leaves: the in scene shown, the out scene hidden, both at
    // the origin, unscaled, unturned.
    void resetScenes();
    // Whether this entry is a second run (see onEnter); families start
    // nothing then.
    bool isReplay() const { return _replay; }

    Scene* _inScene = nullptr;
    Scene* _outScene = nullptr;
    float _duration = 0.0f;
    bool _isInSceneOnTop = false;
    bool _entered = false;
    bool _replay = false;
    bool _handedOver = false;
    Vector<Action*> _sceneActions;
    // Plays the actions given to a shown scene that does not run (made on
    // first use).
    ActionManager* _shownSceneActions = nullptr;
};

class TransitionSceneOriented : public TransitionScene {
public:
    static TransitionSceneOriented* create(float t, Scene* scene, Orientation orientation);
    bool initWithDuration(float t, Scene* scene, Orientation orientation);

protected:
    Orientation _orientation = Orientation::LEFT_OVER;
};

// The action a transition actually runs in place of its main action.
class TransitionEaseScene {
public:
    virtual ~TransitionEaseScene() = default;
    virtual ActionInterval* easeActionWithAction(ActionInterval* action) = 0;
};

#define CC_TRANSITION_CREATE(NAME)                                                                            \
public:                                                                                                       \
    static NAME* create(float t, Scene* scene);

class TransitionRotoZoom : public TransitionScene {
    CC_TRANSITION_CREATE(TransitionRotoZoom)
    void onEnter() override;
};

class TransitionJumpZoom : public TransitionScene {
    CC_TRANSITION_CREATE(TransitionJumpZoom)
    void onEnter() override;
};

// The in scene moves in from the left over the still out scene.
class TransitionMoveInL : public TransitionScene, public TransitionEaseScene {
    CC_TRANSITION_CREATE(TransitionMoveInL)
    virtual ActionInterval* action();
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    void onEnter() override;

protected:
    virtual void initScenes();
};

class TransitionMoveInR : public TransitionMoveInL {
    CC_TRANSITION_CREATE(TransitionMoveInR)
protected:
    void initScenes() override;
};

class TransitionMoveInT : public TransitionMoveInL {
    CC_TRANSITION_CREATE(TransitionMoveInT)
protected:
    void initScenes() override;
};

class TransitionMoveInB : public TransitionMoveInL {
    CC_TRANSITION_CREATE(TransitionMoveInB)
protected:
    void initScenes() override;
};

// The in scene pushes the out scene away.
class TransitionSlideInL : public TransitionScene, public TransitionEaseScene {
    CC_TRANSITION_CREATE(TransitionSlideInL)
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    virtual ActionInterval* action();
    void onEnter() override;

protected:
    virtual void initScenes();
    void sceneOrder() override;
};

class TransitionSlideInR : public TransitionSlideInL {
    CC_TRANSITION_CREATE(TransitionSlideInR)
    ActionInterval* action() override;

protected:
    void initScenes() override;
    void sceneOrder() override;
};

class TransitionSlideInB : public TransitionSlideInL {
    CC_TRANSITION_CREATE(TransitionSlideInB)
    ActionInterval* action() override;

protected:
    void initScenes() override;
    void sceneOrder() override;
};

class TransitionSlideInT : public TransitionSlideInL {
    CC_TRANSITION_CREATE(TransitionSlideInT)
    ActionInterval* action() override;

protected:
    void initScenes() override;
    void sceneOrder() override;
};

class TransitionShrinkGrow : public TransitionScene, public TransitionEaseScene {
    CC_TRANSITION_CREATE(TransitionShrinkGrow)
    void onEnter() override;
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
};

#define CC_TRANSITION_FLIP(NAME)                                                                              \
    class NAME : public TransitionSceneOriented {                                                             \
    public:                                                                                                   \
        static NAME* create(float t, Scene* s, Orientation o);                                                \
        static NAME* create(float t, Scene* s);                                                               \
        void onEnter() override;                                                                              \
    };

// Turn the out scene away and the in scene in, like a card (camera actions).
CC_TRANSITION_FLIP(TransitionFlipX)
CC_TRANSITION_FLIP(TransitionFlipY)
CC_TRANSITION_FLIP(TransitionFlipAngular)
CC_TRANSITION_FLIP(TransitionZoomFlipX)
CC_TRANSITION_FLIP(TransitionZoomFlipY)
CC_TRANSITION_FLIP(TransitionZoomFlipAngular)

#undef CC_TRANSITION_FLIP

// Covers the screen with a colour that fades in, swaps the scenes under it
// and fades out again.
class TransitionFade : public TransitionScene {
public:
    static TransitionFade* create(float duration, Scene* scene, const Color3B& color);
    static TransitionFade* create(float duration, Scene* scene);
    bool initWithDuration(float t, Scene* scene, const Color3B& color);

    void onEnter() override;
    void onExit() override;

protected:
    Color4B _color;
};

#undef CC_TRANSITION_CREATE

} // namespace cc
