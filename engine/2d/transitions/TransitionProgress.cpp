/*
 * Wipes between scenes by animating the percentage of a timer node that shows a still picture of
 * one of them. Entering asks setupRange for the scene and the range, captures that scene, then
 * asks makeProgressTimer for the node and runs the action on it. The wipe kinds override these
 * hooks and otherwise share the whole path, differing mainly in the shape they hand to
 * makeShapedTimer. Leaving stops the action before the timer is removed.
 */
#include "2d/transitions/TransitionProgress.h"

#include "2d/actions/ActionInstant.h"
#include "2d/actions/ActionInterval.h"
#include "2d/actions/ActionProgressTimer.h"
#include "2d/drawnodes/ProgressTimer.h"
#include "2d/drawnodes/RenderTexture.h"
#include "2d/Sprite.h"
#include "2d/SceneContext.h"
#include "base/Log.h"

namespace cc {

namespace {

// GL_DEPTH24_STENCIL8 (OES_packed_depth_stencil).
constexpr GLuint kProgressDepthStencil = 0x88F0;

// Filled by position in the makeProgressTimer overrides, so the field order matters. Values the
// chosen kind does not use are still passed but ignored.
struct TimerShape {
    ProgressTimer::Type type;
    // Radial kinds set the direction; bar kinds the midpoint and rate.
    bool radial;
    bool reverse;
    Vec2 midpoint;
    Vec2 rate;
    // Starting value; it matches _from of the kind's setupRange, so the picture is right even
    // before the action's first step.
    float percentage;
};

ProgressTimer* makeShapedTimer(RenderTexture* texture, const TimerShape& shape)
{
    ProgressTimer* timer = ProgressTimer::create(texture->getSprite());
    if (!timer)
        return nullptr;
    // OpenGL renders with the origin at the bottom left, so the captured picture would appear
    // upside down without the flip.
    if (Sprite* sprite = timer->getSprite())
        sprite->setFlippedY(true);
    timer->setType(shape.type);
    if (shape.radial) {
        timer->setReverseDirection(shape.reverse);
    } else {
        timer->setMidpoint(shape.midpoint);
        timer->setBarChangeRate(shape.rate);
    }
    timer->setPercentage(shape.percentage);
    const Size win = SceneContext::getInstance()->getWinSize();
    timer->setPosition(win.width / 2, win.height / 2);
    timer->setAnchorPoint(Vec2(0.5f, 0.5f));
    return timer;
}

} // namespace

#define CC_PROGRESS_CREATE(NAME)                                                                              \
    NAME* NAME::create(float t, Scene* scene)                                                                 \
    {                                                                                                         \
        return createWith<NAME>([&](NAME* s) { return s->initWithDuration(t, scene); });                      \
    }

CC_PROGRESS_CREATE(TransitionProgress)
CC_PROGRESS_CREATE(TransitionProgressRadialCCW)
CC_PROGRESS_CREATE(TransitionProgressRadialCW)
CC_PROGRESS_CREATE(TransitionProgressHorizontal)
CC_PROGRESS_CREATE(TransitionProgressVertical)
CC_PROGRESS_CREATE(TransitionProgressInOut)
CC_PROGRESS_CREATE(TransitionProgressOutIn)

#undef CC_PROGRESS_CREATE

void TransitionProgress::sceneOrder()
{
    _isInSceneOnTop = false;
}

void TransitionProgress::setupRange()
{
    _to = 0.0f;
    _from = 100.0f;
    _sceneToBeModified = _outScene;
}

ProgressTimer* TransitionProgress::makeProgressTimer(RenderTexture*)
{
    return nullptr;
}

void TransitionProgress::onEnter()
{
    TransitionScene::onEnter();
    if (isReplay())
        return;
    setupRange();

    const Size win = SceneContext::getInstance()->getWinSize();
    RenderTexture* texture = RenderTexture::create(int(win.width), int(win.height),
                                                   Texture2D::PixelFormat::RGBA8888, kProgressDepthStencil);
    if (!texture || !texture->getSprite() || !_sceneToBeModified) {
        log("TransitionProgress: no render texture for the scene's picture; finishing at once");
        finish();
        return;
    }
    texture->getSprite()->setAnchorPoint(Vec2(0.5f, 0.5f));
    texture->setPosition(win.width / 2, win.height / 2);
    texture->setAnchorPoint(Vec2(0.5f, 0.5f));

    // Cleared to opaque black: transparent parts of the scene show black.
    texture->beginWithClear(0, 0, 0, 1);
    // Captured before hideOutShowIn below, while the out scene can still be drawn.
    _sceneToBeModified->visit();
    texture->end();

    // The picture now stands in for the out scene, and as it shrinks it must uncover the in scene.
    // When the in scene was captured instead, the out scene has to stay as the background.
    if (_sceneToBeModified == _outScene)
        hideOutShowIn();

    ProgressTimer* timer = makeProgressTimer(texture);
    if (!timer) {
        // A plain TransitionProgress: nothing to wipe with.
        finish();
        return;
    }
    // Linear in time: with a duration of 2 seconds, a range of 100 to 0 stands at 50 after one
    // second.
    runSceneAction(timer, Sequence::create({ProgressFromTo::create(_duration, _from, _to),
                                            CallFunc::create([this] { finish(); })}));
    // No member keeps the timer; onExit finds it by this tag.
    addChild(timer, 2, PROGRESS_TIMER_TAG);
}

void TransitionProgress::onExit()
{
    // The timer goes with its actions; forget them first so that nothing
    // looks at it after it is freed.
    stopSceneActions();
    removeChildByTag(PROGRESS_TIMER_TAG, true);
    TransitionScene::onExit();
}

ProgressTimer* TransitionProgressRadialCCW::makeProgressTimer(RenderTexture* texture)
{
    // An unreversed radial timer fills clockwise, so as it drains from 100 to 0 its edge runs back
    // counter-clockwise.
    return makeShapedTimer(texture, {ProgressTimer::Type::RADIAL, true, false, Vec2::ZERO, Vec2::ZERO, 100});
}

ProgressTimer* TransitionProgressRadialCW::makeProgressTimer(RenderTexture* texture)
{
    return makeShapedTimer(texture, {ProgressTimer::Type::RADIAL, true, true, Vec2::ZERO, Vec2::ZERO, 100});
}

ProgressTimer* TransitionProgressHorizontal::makeProgressTimer(RenderTexture* texture)
{
    // Only the width changes, anchored at the right edge: at 25 percent the right quarter of the
    // out picture is left, so the in scene appears from the left.
    return makeShapedTimer(texture, {ProgressTimer::Type::BAR, false, false, Vec2(1, 0), Vec2(1, 0), 100});
}

ProgressTimer* TransitionProgressVertical::makeProgressTimer(RenderTexture* texture)
{
    // Only the height changes, anchored at the bottom: at 25 percent the bottom quarter is left.
    return makeShapedTimer(texture, {ProgressTimer::Type::BAR, false, false, Vec2(0, 0), Vec2(0, 1), 100});
}

ProgressTimer* TransitionProgressInOut::makeProgressTimer(RenderTexture* texture)
{
    // Width and height both follow the percentage around the centre: at 50 the picture is half as
    // wide and half as high, a quarter of the area.
    return makeShapedTimer(texture, {ProgressTimer::Type::BAR, false, false, Vec2(0.5f, 0.5f), Vec2(1, 1), 0});
}

void TransitionProgressInOut::sceneOrder()
{
    // The out scene must cover the live in scene, or there would be nothing for the growing
    // picture to wipe over.
    _isInSceneOnTop = false;
}

void TransitionProgressInOut::setupRange()
{
    _sceneToBeModified = _inScene;
    _from = 0.0f;
    _to = 100.0f;
}

ProgressTimer* TransitionProgressOutIn::makeProgressTimer(RenderTexture* texture)
{
    // Same centred shape as the in-out kind, but starting full and shrinking with the inherited
    // range.
    return makeShapedTimer(texture, {ProgressTimer::Type::BAR, false, false, Vec2(0.5f, 0.5f), Vec2(1, 1), 100});
}

} // namespace cc
