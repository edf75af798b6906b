/*
 * Plays a page curl as a grid action on one of two proxy nodes, each standing in for a scene,
 * while the other proxy shows its scene flat. The direction stored at initialisation decides the
 * draw order, which proxy curls and whether the action runs reversed. Entering points both proxies
 * at their scenes and starts the sequence whose callback finishes the transition; leaving takes
 * the scenes off them again.
 */
#include "2d/transitions/TransitionPageTurn.h"

#include "2d/actions/ActionGrid.h"
#include "2d/actions/ActionGrid3D.h"
#include "2d/actions/ActionInstant.h"
#include "2d/actions/ActionInterval.h"
#include "2d/drawnodes/NodeGrid.h"
#include "2d/SceneContext.h"

namespace cc {

namespace {
NodeGrid* pageTurnProxy()
{
    // The proxies are never added as children, so this reference keeps them alive until the
    // destructor releases it.
    NodeGrid* proxy = NodeGrid::create();
    if (proxy)
        proxy->retain();
    return proxy;
}
} // namespace

TransitionPageTurn* TransitionPageTurn::create(float t, Scene* scene, bool backwards)
{
    return createWith<TransitionPageTurn>(
        [&](TransitionPageTurn* s) { return s->initWithDuration(t, scene, backwards); });
}

TransitionPageTurn::TransitionPageTurn()
    : _inSceneProxy(pageTurnProxy())
    , _outSceneProxy(pageTurnProxy())
{
}

TransitionPageTurn::~TransitionPageTurn()
{
    // Goes first, because the queued finish callback holds a bare pointer to this object.
    stopSceneActions();
    if (_inSceneProxy)
        _inSceneProxy->release();
    if (_outSceneProxy)
        _outSceneProxy->release();
}

bool TransitionPageTurn::initWithDuration(float t, Scene* scene, bool backwards)
{
    // A second initialisation would take new scenes over the held ones.
    if (_inScene)
        return false;
    // Read by sceneOrder, which the base initialiser calls.
    _back = backwards;
    return TransitionScene::initWithDuration(t, scene);
}

void TransitionPageTurn::sceneOrder()
{
    _isInSceneOnTop = _back;
}

ActionInterval* TransitionPageTurn::actionWithSize(const Size& vector)
{
    ActionInterval* turn = PageTurn3D::create(_duration, vector);
    // Reversed in time, the curl starts with the page turned away and ends with it flat.
    if (_back && turn)
        return ReverseTime::create(turn);
    return turn;
}

void TransitionPageTurn::onEnter()
{
    TransitionScene::onEnter();
    if (isReplay())
        return;
    // Without proxies (or, below, a turn action) hand over at once, since no
    // action would ever call finish.
    if (!_inSceneProxy || !_outSceneProxy) {
        finish();
        return;
    }
    _inSceneProxy->setTarget(_inScene);
    _outSceneProxy->setTarget(_outScene);
    _inSceneProxy->onEnter();
    _outSceneProxy->onEnter();

    const Size win = SceneContext::getInstance()->getWinSize();
    // More cells along the longer side: 800 x 600 gives 16 x 12 and 600 x 800 gives 12 x 16, both
    // with cells of 50 x 50. A square window takes 12 x 16.
    ActionInterval* turn = actionWithSize(win.width > win.height ? Size(16, 12) : Size(12, 16));
    if (!turn) {
        finish();
        return;
    }
    auto* finishCall = CallFunc::create([this] { finish(); });
    if (!_back) {
        runSceneAction(_outSceneProxy, Sequence::create({turn, finishCall, StopGrid::create()}));
    } else {
        // Hidden until the action starts, so that it never shows unbent.
        _inSceneProxy->setVisible(false);
        runSceneAction(_inSceneProxy, Sequence::create({Show::create(), turn, finishCall, StopGrid::create()}));
    }
}

void TransitionPageTurn::onExit()
{
    // Entering with either proxy missing sets up neither, so there is nothing to undo then.
    if (_inSceneProxy && _outSceneProxy) {
        _outSceneProxy->setTarget(nullptr);
        _inSceneProxy->setTarget(nullptr);
        _outSceneProxy->onExit();
        _inSceneProxy->onExit();
    }
    TransitionScene::onExit();
}

void TransitionPageTurn::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Scene::draw(renderer, transform, flags);
    if (!_inSceneProxy || !_outSceneProxy)
        return;
    // The proxy visited last covers the other, so the curling page lies over the flat scene in
    // both directions.
    if (_isInSceneOnTop) {
        _outSceneProxy->visit(renderer, transform, flags);
        _inSceneProxy->visit(renderer, transform, flags);
    } else {
        _inSceneProxy->visit(renderer, transform, flags);
        _outSceneProxy->visit(renderer, transform, flags);
    }
}

} // namespace cc
