#include "2d/transitions/TransitionCrossFade.h"

#include "2d/actions/ActionInstant.h"
#include "2d/actions/ActionInterval.h"
#include "2d/Layer.h"
#include "2d/drawnodes/RenderTexture.h"
#include "2d/Sprite.h"
#include "2d/SceneContext.h"
#include "base/Log.h"

namespace cc {

namespace {

// GL_DEPTH24_STENCIL8 (OES_packed_depth_stencil).
constexpr GLuint kCrossFadeDepthStencil = 0x88F0;

// A window-sized picture of `scene`, centred; null when no render texture
// can be made.
RenderTexture* crossFadeCapture(Scene* scene)
{
    const Size win = SceneContext::getInstance()->getWinSize();
    RenderTexture* texture = RenderTexture::create(int(win.width), int(win.height),
                                                   Texture2D::PixelFormat::RGBA8888, kCrossFadeDepthStencil);
    if (!texture || !texture->getSprite())
        return nullptr;
    texture->getSprite()->setAnchorPoint(Vec2(0.5f, 0.5f));
    texture->setPosition(win.width / 2, win.height / 2);
    texture->setAnchorPoint(Vec2(0.5f, 0.5f));
    texture->begin();
    scene->visit();
    texture->end();
    return texture;
}

} // namespace

TransitionCrossFade* TransitionCrossFade::create(float t, Scene* scene)
{
    return createWith<TransitionCrossFade>([&](TransitionCrossFade* s) { return s->initWithDuration(t, scene); });
}

void TransitionCrossFade::draw(Renderer*, const Mat4&, uint32_t) {}

void TransitionCrossFade::onEnter()
{
    TransitionScene::onEnter();
    if (isReplay())
        return;
    LayerColor* layer = LayerColor::create(Color4B(0, 0, 0, 0));
    RenderTexture* in = crossFadeCapture(_inScene);
    RenderTexture* out = in ? crossFadeCapture(_outScene) : nullptr;
    if (!layer || !out) {
        log("TransitionCrossFade: no render texture for the scenes' pictures; finishing at once");
        finish();
        return;
    }
    // The in picture is added in full; the out picture blends over it with
    // its opacity, so the frame is out * a + in * (1 - a) for opacity a.
    in->getSprite()->setBlendFunc(BlendFunc{GL_ONE, GL_ONE});
    out->getSprite()->setBlendFunc(BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});
    layer->addChild(in);
    layer->addChild(out);
    in->getSprite()->setOpacity(255);
    out->getSprite()->setOpacity(255);
    runSceneAction(out->getSprite(), Sequence::create({FadeTo::create(_duration, 0),
                                                        CallFunc::create([this] { hideOutShowIn(); }),
                                                        CallFunc::create([this] { finish(); })}));
    addChild(layer, 2, FADE_LAYER_TAG);
}

void TransitionCrossFade::onExit()
{
    // The pictures go with the layer; forget their actions first.
    stopSceneActions();
    removeChildByTag(FADE_LAYER_TAG, false);
    TransitionScene::onExit();
}

} // namespace cc
