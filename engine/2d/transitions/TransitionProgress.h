#pragma once
// Transitions that wipe from one scene to the other like a progress bar
// filling or a clock hand sweeping. At enter, one scene is captured into a
// render texture; a ProgressTimer showing that picture sits over both scenes
// and its percentage runs from `from` to `to` over the duration.
// A plain TransitionProgress has no timer and finishes at once, as does any
// kind whose render texture cannot be made.

#include "2d/transitions/TransitionScene.h"

namespace cc {

class ProgressTimer;
class RenderTexture;

class TransitionProgress : public TransitionScene {
public:
    // Tag of the timer among the transition's children.
    static constexpr int PROGRESS_TIMER_TAG = 0xC001;

    static TransitionProgress* create(float t, Scene* scene);

    void onEnter() override;
    void onExit() override;

    // The in scene is drawn first, under the out scene.
    void sceneOrder() override;
    // The node that shows the captured picture; none here.
    virtual ProgressTimer* makeProgressTimer(RenderTexture* texture);
    // The scene captured and the percentage range: the out scene, 100 to 0.
    virtual void setupRange();

    float getFrom() const { return _from; }
    float getTo() const { return _to; }
    Scene* getSceneToBeModified() const { return _sceneToBeModified; }

protected:
    float _to = 0.0f;
    float _from = 0.0f;
    // One of the two scenes (not retained).
    Scene* _sceneToBeModified = nullptr;
};

class TransitionProgressRadialCCW : public TransitionProgress {
public:
    static TransitionProgressRadialCCW* create(float t, Scene* scene);
    ProgressTimer* makeProgressTimer(RenderTexture* texture) override;
};

class TransitionProgressRadialCW : public TransitionProgress {
public:
    static TransitionProgressRadialCW* create(float t, Scene* scene);
    ProgressTimer* makeProgressTimer(RenderTexture* texture) override;
};

class TransitionProgressHorizontal : public TransitionProgress {
public:
    static TransitionProgressHorizontal* create(float t, Scene* scene);
    ProgressTimer* makeProgressTimer(RenderTexture* texture) override;
};

class TransitionProgressVertical : public TransitionProgress {
public:
    static TransitionProgressVertical* create(float t, Scene* scene);
    ProgressTimer* makeProgressTimer(RenderTexture* texture) override;
};

// Captures the in scene and grows it from the centre over the out scene.
class TransitionProgressInOut : public TransitionProgress {
public:
    static TransitionProgressInOut* create(float t, Scene* scene);
    ProgressTimer* makeProgressTimer(RenderTexture* texture) override;
    void sceneOrder() override;
    void setupRange() override;
};

// Shrinks the captured out scene towards the centre.
class TransitionProgressOutIn : public TransitionProgress {
public:
    static TransitionProgressOutIn* create(float t, Scene* scene);
    ProgressTimer* makeProgressTimer(RenderTexture* texture) override;
};

} // namespace cc
