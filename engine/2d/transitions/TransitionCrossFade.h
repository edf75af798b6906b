#pragma once
// Captures both scenes once into render textures and fades the picture of
// the out scene away over the picture of the in scene. Neither scene is
// drawn directly while it runs.

#include "2d/transitions/TransitionScene.h"

namespace cc {

class TransitionCrossFade : public TransitionScene {
public:
    // Tag of the layer holding the two pictures.
    static constexpr int FADE_LAYER_TAG = int(0xFADEFADE);

    static TransitionCrossFade* create(float t, Scene* scene);

    // Finishes at once when a picture cannot be captured.
    void onEnter() override;
    void onExit() override;
    // Draws nothing: only the picture layer (a child) shows.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using TransitionScene::draw;
};

} // namespace cc
