#include "2d/transitions/TransitionGrid.h"

#include "2d/actions/ActionEase.h"
#include "2d/actions/ActionGrid.h"
#include "2d/actions/ActionInstant.h"
#include "2d/actions/ActionInterval.h"
#include "2d/actions/ActionTiledGrid.h"
#include "2d/drawnodes/NodeGrid.h"
#include "2d/SceneContext.h"

namespace cc {

namespace {

// Tiles nearly square: 12 rows, and as many columns as the window's aspect
// gives.
Size transitionTileGrid()
{
    const Size win = SceneContext::getInstance()->getWinSize();
    const float columns = 12 * (win.width / win.height);
    // A window without a height, or one too narrow or too wide for a grid,
    // gets no columns (no grid action can be made then); the check also keeps
    // the conversion to int defined.
    if (!(columns >= 0.0f && columns < 65536.0f))
        return Size(0, 12);
    return Size(float(int(columns)), 12);
}

// Not retaining the transition: its actions are taken out of the action
// manager when it exits or dies (TransitionScene::runSceneAction).
CallFunc* gridFinishCall(TransitionScene* transition)
{
    return CallFunc::create([transition] { transition->finish(); });
}

NodeGrid* makeProxy()
{
    NodeGrid* proxy = NodeGrid::create();
    if (proxy)
        proxy->retain();
    return proxy;
}

void dropProxy(NodeGrid*& proxy)
{
    if (proxy)
        proxy->release();
    proxy = nullptr;
}

// Enters the proxy around `scene` and runs (action, finish, StopGrid) on it.
void runOnProxy(TransitionScene* transition, NodeGrid* proxy, Scene* scene, ActionInterval* action)
{
    proxy->setTarget(scene);
    proxy->onEnter();
    transition->runSceneAction(proxy, Sequence::create({action, gridFinishCall(transition), StopGrid::create()}));
}

void leaveProxy(NodeGrid* proxy)
{
    proxy->setTarget(nullptr);
    proxy->onExit();
}

// The in scene and the proxy of the out scene, in the transition's order.
void drawWithOutProxy(Scene* in, NodeGrid* outProxy, bool inOnTop, Renderer* renderer, const Mat4& transform,
                      uint32_t flags)
{
    if (inOnTop) {
        outProxy->visit(renderer, transform, flags);
        in->Node::visit(renderer, transform, flags);
    } else {
        in->Node::visit(renderer, transform, flags);
        outProxy->visit(renderer, transform, flags);
    }
}

} // namespace

#define CC_GRID_TRANSITION_CREATE(NAME)                                                                       \
    NAME* NAME::create(float t, Scene* scene)                                                                 \
    {                                                                                                         \
        return createWith<NAME>([&](NAME* s) { return s->initWithDuration(t, scene); });                      \
    }

// ---------------------------------------------------------------- TurnOffTiles

CC_GRID_TRANSITION_CREATE(TransitionTurnOffTiles)

TransitionTurnOffTiles::TransitionTurnOffTiles()
    : _outSceneProxy(makeProxy())
{
}

TransitionTurnOffTiles::~TransitionTurnOffTiles()
{
    stopSceneActions();
    dropProxy(_outSceneProxy);
}

void TransitionTurnOffTiles::sceneOrder()
{
    _isInSceneOnTop = false;
}

ActionInterval* TransitionTurnOffTiles::easeActionWithAction(ActionInterval* action)
{
    return action;
}

void TransitionTurnOffTiles::onEnter()
{
    TransitionScene::onEnter();
    if (isReplay())
        return;
    if (!_outSceneProxy) {
        finish();
        return;
    }
    // Without a seed: the tiles go out in the same order every time.
    ActionInterval* turnOff = TurnOffTiles::create(_duration, transitionTileGrid());
    ActionInterval* eased = turnOff ? easeActionWithAction(turnOff) : nullptr;
    if (!eased) {
        // No tile grid for this window: nothing would ever finish.
        finish();
        return;
    }
    runOnProxy(this, _outSceneProxy, _outScene, eased);
}

void TransitionTurnOffTiles::onExit()
{
    if (_outSceneProxy)
        leaveProxy(_outSceneProxy);
    TransitionScene::onExit();
}

void TransitionTurnOffTiles::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Scene::draw(renderer, transform, flags);
    if (_outSceneProxy)
        drawWithOutProxy(_inScene, _outSceneProxy, _isInSceneOnTop, renderer, transform, flags);
}

// ---------------------------------------------------------------- SplitCols / SplitRows

CC_GRID_TRANSITION_CREATE(TransitionSplitCols)
CC_GRID_TRANSITION_CREATE(TransitionSplitRows)

TransitionSplitCols::TransitionSplitCols()
    : _gridProxy(makeProxy())
{
}

TransitionSplitCols::~TransitionSplitCols()
{
    stopSceneActions();
    dropProxy(_gridProxy);
}

ActionInterval* TransitionSplitCols::action()
{
    return SplitCols::create(_duration / 2.0f, 3);
}

ActionInterval* TransitionSplitRows::action()
{
    return SplitRows::create(_duration / 2.0f, 3);
}

ActionInterval* TransitionSplitCols::easeActionWithAction(ActionInterval* action)
{
    return EaseInOut::create(action, 3.0f);
}

void TransitionSplitCols::retargetToInScene()
{
    if (_gridProxy)
        _gridProxy->setTarget(_inScene);
}

void TransitionSplitCols::onEnter()
{
    TransitionScene::onEnter();
    if (isReplay())
        return;
    ActionInterval* split = _gridProxy ? action() : nullptr;
    ActionInterval* back = split ? split->reverse() : nullptr;
    // Nothing to run: hand over at once, since no action would call finish.
    if (!split || !back) {
        finish();
        return;
    }
    auto* retarget = CallFunc::create([this] { retargetToInScene(); });
    ActionInterval* both = Sequence::create({split, retarget, back});
    ActionInterval* eased = easeActionWithAction(both);
    runOnProxy(this, _gridProxy, _outScene, eased ? eased : both);
}

void TransitionSplitCols::onExit()
{
    if (_gridProxy)
        leaveProxy(_gridProxy);
    TransitionScene::onExit();
}

void TransitionSplitCols::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Scene::draw(renderer, transform, flags);
    if (_gridProxy)
        _gridProxy->visit(renderer, transform, flags);
}

// ---------------------------------------------------------------- FadeTR family

CC_GRID_TRANSITION_CREATE(TransitionFadeTR)
CC_GRID_TRANSITION_CREATE(TransitionFadeBL)
CC_GRID_TRANSITION_CREATE(TransitionFadeUp)
CC_GRID_TRANSITION_CREATE(TransitionFadeDown)

TransitionFadeTR::TransitionFadeTR()
    : _outSceneProxy(makeProxy())
{
}

TransitionFadeTR::~TransitionFadeTR()
{
    stopSceneActions();
    dropProxy(_outSceneProxy);
}

void TransitionFadeTR::sceneOrder()
{
    _isInSceneOnTop = false;
}

ActionInterval* TransitionFadeTR::actionWithSize(const Size& size)
{
    return FadeOutTRTiles::create(_duration, size);
}

ActionInterval* TransitionFadeBL::actionWithSize(const Size& size)
{
    return FadeOutBLTiles::create(_duration, size);
}

ActionInterval* TransitionFadeUp::actionWithSize(const Size& size)
{
    return FadeOutUpTiles::create(_duration, size);
}

ActionInterval* TransitionFadeDown::actionWithSize(const Size& size)
{
    return FadeOutDownTiles::create(_duration, size);
}

ActionInterval* TransitionFadeTR::easeActionWithAction(ActionInterval* action)
{
    return action;
}

void TransitionFadeTR::onEnter()
{
    TransitionScene::onEnter();
    if (isReplay())
        return;
    ActionInterval* fade = _outSceneProxy ? actionWithSize(transitionTileGrid()) : nullptr;
    // No proxy or no tile grid for this window: hand over at once, since no
    // action would ever call finish.
    if (!fade) {
        finish();
        return;
    }
    runOnProxy(this, _outSceneProxy, _outScene, easeActionWithAction(fade));
}

void TransitionFadeTR::onExit()
{
    if (_outSceneProxy)
        leaveProxy(_outSceneProxy);
    TransitionScene::onExit();
}

void TransitionFadeTR::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Scene::draw(renderer, transform, flags);
    if (_outSceneProxy)
        drawWithOutProxy(_inScene, _outSceneProxy, _isInSceneOnTop, renderer, transform, flags);
}

#undef CC_GRID_TRANSITION_CREATE

} // namespace cc
