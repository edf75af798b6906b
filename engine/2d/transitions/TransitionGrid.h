#pragma once
// Transitions that break the out scene's picture into tiles with the tiled
// grid effects: TransitionTurnOffTiles, TransitionSplitCols/Rows and
// TransitionFadeTR/BL/Up/Down. A scene is no grid node, so each transition
// draws a scene through a proxy NodeGrid that targets it and runs the grid
// action on the proxy; the sequence ends with finish and StopGrid.

#include "2d/transitions/TransitionScene.h"

namespace cc {

class NodeGrid;

// The out scene's tiles go out one by one, in the same order every time,
// uncovering the in scene drawn under them.
class TransitionTurnOffTiles : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionTurnOffTiles* create(float t, Scene* scene);

    TransitionTurnOffTiles();
    ~TransitionTurnOffTiles() override;

    void onEnter() override;
    void onExit() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using TransitionScene::draw;

    // The action itself.
    ActionInterval* easeActionWithAction(ActionInterval* action) override;

    // The out scene on top.
    void sceneOrder() override;

protected:
    NodeGrid* _outSceneProxy = nullptr;
};

// The out scene splits into three columns that move apart; at half time
// the in scene's columns come together.
class TransitionSplitCols : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionSplitCols* create(float t, Scene* scene);

    TransitionSplitCols();
    ~TransitionSplitCols() override;

    // The split over half the duration.
    virtual ActionInterval* action();
    // Rate-3 ease in and out around the whole.
    ActionInterval* easeActionWithAction(ActionInterval* action) override;

    void onEnter() override;
    void onExit() override;
    // Only the proxy is drawn.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using TransitionScene::draw;

    // Points the proxy at the in scene (at half time).
    void retargetToInScene();

protected:
    NodeGrid* _gridProxy = nullptr;
};

// The same with three rows.
class TransitionSplitRows : public TransitionSplitCols {
public:
    static TransitionSplitRows* create(float t, Scene* scene);
    ActionInterval* action() override;
};

// The out scene's tiles shrink away from the top-right corner over the
// whole duration; the subclasses fade from the bottom-left, upwards and
// downwards.
class TransitionFadeTR : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionFadeTR* create(float t, Scene* scene);

    TransitionFadeTR();
    ~TransitionFadeTR() override;

    virtual ActionInterval* actionWithSize(const Size& size);
    // The action itself.
    ActionInterval* easeActionWithAction(ActionInterval* action) override;

    void onEnter() override;
    void onExit() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using TransitionScene::draw;

    // The out scene on top.
    void sceneOrder() override;

protected:
    NodeGrid* _outSceneProxy = nullptr;
};

class TransitionFadeBL : public TransitionFadeTR {
public:
    static TransitionFadeBL* create(float t, Scene* scene);
    ActionInterval* actionWithSize(const Size& size) override;
};

class TransitionFadeUp : public TransitionFadeTR {
public:
    static TransitionFadeUp* create(float t, Scene* scene);
    ActionInterval* actionWithSize(const Size& size) override;
};

class TransitionFadeDown : public TransitionFadeTR {
public:
    static TransitionFadeDown* create(float t, Scene* scene);
    ActionInterval* actionWithSize(const Size& size) override;
};

} // namespace cc
