#pragma once
// A page-turn transition: the out scene curls away above the in scene, or,
// backwards, the in scene curls back in above the out scene. Each scene is
// drawn through a proxy NodeGrid that runs the page-turn grid effect.

#include "2d/transitions/TransitionScene.h"

namespace cc {

class NodeGrid;

class TransitionPageTurn : public TransitionScene {
public:
    static TransitionPageTurn* create(float t, Scene* scene, bool backwards);

    TransitionPageTurn();
    ~TransitionPageTurn() override;

    // False on a transition that is already initialised (it keeps its
    // scenes) and for the in scenes the base refuses.
    bool initWithDuration(float t, Scene* scene, bool backwards);
    // The page turn over the duration, reversed in time when backwards.
    ActionInterval* actionWithSize(const Size& vector);

    void onEnter() override;
    void onExit() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using TransitionScene::draw;

    // The in scene on top exactly when backwards.
    void sceneOrder() override;

    bool isBackwards() const { return _back; }

protected:
    NodeGrid* _inSceneProxy = nullptr;
    NodeGrid* _outSceneProxy = nullptr;
    bool _back = true;
};

} // namespace cc
