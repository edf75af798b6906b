#include "2d/transitions/TransitionScene.h"

#include "2d/actions/ActionCamera.h"
#include "2d/actions/ActionEase.h"
#include "2d/actions/ActionInstant.h"
#include "2d/actions/ActionInterval.h"
#include "2d/actions/ActionManager.h"
#include "2d/Layer.h"
#include "2d/SceneContext.h"
#include "base/EventDispatcher.h"
#include "base/Log.h"
#include "base/Scheduler.h"

#include <algorithm>
#include <vector>

namespace cc {

namespace {
// Tag of the colour layer of the fade transitions.
const int kSceneFade = int(0xFADEFADE);
} // namespace

// ---------------------------------------------------------------- TransitionScene

namespace {
// The transitions alive: few, and none in most frames.
std::vector<TransitionScene*>& liveTransitions()
{
    static std::vector<TransitionScene*>* live = new std::vector<TransitionScene*>();
    return *live;
}

bool isAtOrAbove(const Node* node, const Node* below)
{
    for (const Node* n = below; n; n = n->getParent())
        if (n == node)
            return true;
    return false;
}
} // namespace

bool TransitionScene::closesDrawCycle(const Node* parent, const Node* child)
{
    // A transition at or below the child would draw, through the scenes it
    // shows (and those of the transitions they are), the parent's tree.
    for (TransitionScene* transition : liveTransitions()) {
        if (!isAtOrAbove(child, transition))
            continue;
        std::vector<const Scene*> shown{transition->_outScene, transition->_inScene};
        for (size_t i = 0; i < shown.size() && i < 64; ++i) {
            const Scene* scene = shown[i];
            if (!scene)
                continue;
            if (isAtOrAbove(scene, parent))
                return true;
            if (auto* inner = dynamic_cast<const TransitionScene*>(scene)) {
                shown.push_back(inner->_outScene);
                shown.push_back(inner->_inScene);
            }
        }
    }
    return false;
}

size_t TransitionScene::getLiveCount()
{
    return liveTransitions().size();
}

TransitionScene::TransitionScene()
{
    liveTransitions().push_back(this);
    s_closesDrawCycle = &TransitionScene::closesDrawCycle;
}

TransitionScene::~TransitionScene()
{
    auto& live = liveTransitions();
    live.erase(std::find(live.begin(), live.end(), this));
    // No timer of a transition may outlive it (the hand-over above all).
    _scheduler->unscheduleAllForTarget(this);
    stopSceneActions();
    if (_shownSceneActions) {
        _scheduler->unscheduleUpdate(_shownSceneActions);
        _shownSceneActions->release();
    }
    if (_inScene)
        _inScene->release();
    if (_outScene)
        _outScene->release();
}

TransitionScene* TransitionScene::create(float t, Scene* scene)
{
    return createWith<TransitionScene>([&](TransitionScene* s) { return s->initWithDuration(t, scene); });
}

bool TransitionScene::initWithDuration(float t, Scene* scene)
{
    SceneContext* director = SceneContext::getInstance();
    Scene* out = director->getRunningScene();
    // Made while a transition plays or hands over: it goes from that one's
    // in scene, which the older transition hands over to at once when this
    // one comes in. Toward that same scene it goes nowhere (in and out scene
    // alike): the director takes it as a request for the scene itself.
    if (auto* playing = dynamic_cast<TransitionScene*>(out); playing && playing->getInScene())
        out = playing->getInScene();
    // A transition needs a scene to go to, other than the running one.
    if (!scene || scene == director->getRunningScene())
        return false;
    if (!Scene::init())
        return false;
    if (!out)
        out = Scene::create();
    if (!out)
        return false;
    _duration = t;
    _inScene = scene;
    _inScene->retain();
    _outScene = out;
    _outScene->retain();
    sceneOrder();
    return true;
}

void TransitionScene::runSceneAction(Node* node, Action* action)
{
    if (!node || !action)
        return;
    // A scene that does not run (an out scene that had exited before this
    // transition came in: another transition handing over, a scene pushed
    // under one) has its actions paused, and the transition would never
    // finish: the transition plays the action on it through an action
    // manager of its own, which no script reaches, so that the hand-over
    // does not hang on what a script stops. Any other node (one of the
    // transition's own, added after its action is given) runs it as usual.
    if ((node == _outScene || node == _inScene) && !node->isRunning() && isRunning()) {
        if (!_shownSceneActions) {
            _shownSceneActions = new ActionManager();
            _scheduler->scheduleUpdate(_shownSceneActions, Scheduler::PRIORITY_SYSTEM, false);
        }
        _shownSceneActions->addAction(action, node, false);
    } else {
        node->runAction(action);
    }
    _sceneActions.pushBack(action);
}

void TransitionScene::stopSceneActions()
{
    // Walk a copy: the list is emptied first, so a removal that ends up back
    // here finds nothing left to do.
    Vector<Action*> actions = _sceneActions;
    _sceneActions.clear();
    for (Action* action : actions) {
        Node* node = action->getOriginalTarget();
        if (node && node->getActionManager())
            node->getActionManager()->removeAction(action);
    }
    if (_shownSceneActions)
        _shownSceneActions->removeAllActions();
}

void TransitionScene::sceneOrder()
{
    _isInSceneOnTop = true;
}

void TransitionScene::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Scene::draw(renderer, transform, flags);
    if (_isInSceneOnTop) {
        _outScene->Node::visit(renderer, transform, flags);
        _inScene->Node::visit(renderer, transform, flags);
    } else {
        _inScene->Node::visit(renderer, transform, flags);
        _outScene->Node::visit(renderer, transform, flags);
    }
}

void TransitionScene::resetScenes()
{
    _inScene->setVisible(true);
    _inScene->setPosition(0.0f, 0.0f);
    _inScene->setScale(1.0f);
    _inScene->setRotation(0.0f);
    _inScene->setAdditionalTransform(nullptr);

    _outScene->setVisible(false);
    _outScene->setPosition(0.0f, 0.0f);
    _outScene->setScale(1.0f);
    _outScene->setRotation(0.0f);
    _outScene->setAdditionalTransform(nullptr);
}

void TransitionScene::finish()
{
    // Only a running transition has scenes of its own to hand over: before
    // it runs its out scene is the running scene, and after it the out
    // scene may be a pushed scene waiting below. So a call at any other time
    // is ignored instead of resetting those scenes and handing over; so is
    // one after the director handed the transition over on its stack.
    if (!isRunning() || _handedOver || _replay)
        return;
    resetScenes();

    // Hand over at the next tick, outside the action that called finish.
    schedule(CC_SCHEDULE_SELECTOR(TransitionScene::switchToInScene), 0.0f);
}

void TransitionScene::switchToInScene(float)
{
    unschedule(CC_SCHEDULE_SELECTOR(TransitionScene::switchToInScene));
    SceneContext* director = SceneContext::getInstance();
    // A transition that another one has replaced (it goes on as that one's
    // out scene) has nothing left to hand over. Nor has one whose place a
    // scene request since the finish has decided (a push over it, a replace
    // or a pop): that request is carried out, and a push hands the
    // transition over on the stack as over a running one.
    if (director->getRunningScene() != this)
        return;
    if (Scene* next = director->getNextScene(); next && next != this)
        return;
    director->replaceScene(_inScene);
    _outScene->setVisible(true);
}

void TransitionScene::hideOutShowIn()
{
    // Ignored unless running, as finish is: the scenes are not this
    // transition's to show or hide before or after it runs.
    if (!isRunning())
        return;
    _inScene->setVisible(true);
    _outScene->setVisible(false);
}

void TransitionScene::onEnter()
{
    Scene::onEnter();
    _eventDispatcher->setEnabled(false);
    _replay = _entered;
    _entered = true;
    if (_replay) {
        // A transition runs once: entered again, it leaves both scenes as
        // they are (the out scene has exited, the in scene may run
        // elsewhere) and only hands over.
        schedule(CC_SCHEDULE_SELECTOR(TransitionScene::switchToInScene), 0.0f);
        return;
    }
    // The out scene has its exit transition start only while it runs: a
    // transition pushed under another scene in the frame it was requested
    // comes in over a scene that has already exited.
    _outScene->takeStep(LifeStep::ExitTransitionDidStart);
    _inScene->takeStep(LifeStep::Enter);
}

void TransitionScene::onExit()
{
    stopSceneActions();
    unschedule(CC_SCHEDULE_SELECTOR(TransitionScene::switchToInScene));
    Scene::onExit();
    _eventDispatcher->setEnabled(true);
    if (_replay)
        return;
    // Both scenes as finish leaves them, also when the transition stops
    // half-way (a scene popped back to comes back whole), and the out
    // scene shown again: the transition no longer draws it.
    resetScenes();
    _outScene->setVisible(true);
    _outScene->takeStep(LifeStep::Exit);
    if (!_inScene->isRunning())
        return;
    SceneContext* director = SceneContext::getInstance();
    // The director goes on to the in scene, or to a newer transition that
    // starts from it (this one then ends at once).
    Scene* next = director->getNextScene();
    auto* nextTransition = dynamic_cast<TransitionScene*>(next);
    const bool goesOn = next == _inScene || (nextTransition && nextTransition->getOutScene() == _inScene);
    // Handed over, the in scene has its transition finished even when it is
    // covered at once: it then leaves as a scene pushed over does. What its
    // handlers ask for comes at the next frame, as in a plain switch, and
    // only while it still runs then.
    if (goesOn || _handedOver) {
        SceneContext::RequestsWait wait(director, _inScene);
        _inScene->takeStep(LifeStep::EnterTransitionDidFinish);
    }
    if (!goesOn) {
        // Pushed over: it leaves as a covered scene does. Replaced or popped
        // before the hand-over: it will not run, and only exits.
        if (_handedOver)
            _inScene->takeStep(LifeStep::ExitTransitionDidStart);
        _inScene->takeStep(LifeStep::Exit);
    }
}

void TransitionScene::cleanup()
{
    Scene::cleanup();
    // Each of the two scenes is cleaned up here once the director no longer
    // holds it (nor another transition it holds): the out scene when the
    // transition replaced it rather than being pushed over it, the in scene
    // when the transition was replaced or popped before it handed over (in
    // the frame it was requested as well). Either would otherwise be freed
    // with its timers and actions left behind, or kept alive by them.
    // A second run touched neither scene: what they need was done by the
    // first.
    if (_replay)
        return;
    SceneContext* director = SceneContext::getInstance();
    if (!director->holdsScene(_outScene, this))
        _outScene->takeStep(LifeStep::Cleanup);
    if (_inScene != _outScene && !director->holdsScene(_inScene, this))
        _inScene->takeStep(LifeStep::Cleanup);
}

// ---------------------------------------------------------------- Oriented

TransitionSceneOriented* TransitionSceneOriented::create(float t, Scene* scene, Orientation orientation)
{
    return createWith<TransitionSceneOriented>(
        [&](TransitionSceneOriented* s) { return s->initWithDuration(t, scene, orientation); });
}

bool TransitionSceneOriented::initWithDuration(float t, Scene* scene, Orientation orientation)
{
    if (!TransitionScene::initWithDuration(t, scene))
        return false;
    _orientation = orientation;
    return true;
}

#define CC_TRANSITION_CREATE_IMPL(NAME)                                                                       \
    NAME* NAME::create(float t, Scene* scene)                                                                 \
    {                                                                                                         \
        return createWith<NAME>([&](NAME* s) { return s->initWithDuration(t, scene); });                      \
    }

namespace {
// Not retaining: a transition takes its actions out of the action manager
// when it exits or dies (runSceneAction), and holding it from an action on a
// scene it holds would keep both alive for good.
CallFunc* finishCall(TransitionScene* transition)
{
    return CallFunc::create([transition] { transition->finish(); });
}

CallFunc* hideOutShowInCall(TransitionScene* transition)
{
    return CallFunc::create([transition] { transition->hideOutShowIn(); });
}
} // namespace

// ---------------------------------------------------------------- RotoZoom

CC_TRANSITION_CREATE_IMPL(TransitionRotoZoom)

void TransitionRotoZoom::onEnter()
{
    TransitionScene::onEnter();
    if (isReplay())
        return;
    _inScene->setScale(0.001f);
    _outScene->setScale(1.0f);
    _inScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    _outScene->setAnchorPoint(Vec2(0.5f, 0.5f));

    ActionInterval* rotozoom =
        Sequence::create({Spawn::create({ScaleBy::create(_duration / 2, 0.001f),
                                         RotateBy::create(_duration / 2, 360 * 2)}),
                          DelayTime::create(_duration / 2)});
    runSceneAction(_outScene, rotozoom);
    runSceneAction(_inScene, Sequence::create({rotozoom->reverse(), finishCall(this)}));
}

// ---------------------------------------------------------------- JumpZoom

CC_TRANSITION_CREATE_IMPL(TransitionJumpZoom)

void TransitionJumpZoom::onEnter()
{
    TransitionScene::onEnter();
    if (isReplay())
        return;
    const Size s = SceneContext::getInstance()->getWinSize();
    _inScene->setScale(0.5f);
    _inScene->setPosition(s.width, 0.0f);
    _inScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    _outScene->setAnchorPoint(Vec2(0.5f, 0.5f));

    ActionInterval* jump = JumpBy::create(_duration / 4, Vec2(-s.width, 0.0f), s.width / 4, 2);
    ActionInterval* scaleIn = ScaleTo::create(_duration / 4, 1.0f);
    ActionInterval* scaleOut = ScaleTo::create(_duration / 4, 0.5f);

    // Each scene gets a jump of its own instead of both sharing one object,
    // which would carry one scene's running state into the other's.
    runSceneAction(_outScene, Sequence::create({scaleOut, jump}));
    runSceneAction(_inScene, Sequence::create(
        {DelayTime::create(_duration / 2), Sequence::create({jump->clone(), scaleIn}), finishCall(this)}));
}

// ---------------------------------------------------------------- MoveIn

CC_TRANSITION_CREATE_IMPL(TransitionMoveInL)
CC_TRANSITION_CREATE_IMPL(TransitionMoveInR)
CC_TRANSITION_CREATE_IMPL(TransitionMoveInT)
CC_TRANSITION_CREATE_IMPL(TransitionMoveInB)

ActionInterval* TransitionMoveInL::action()
{
    return MoveTo::create(_duration, Vec2(0.0f, 0.0f));
}

ActionInterval* TransitionMoveInL::easeActionWithAction(ActionInterval* action)
{
    return EaseOut::create(action, 2.0f);
}

void TransitionMoveInL::onEnter()
{
    TransitionScene::onEnter();
    if (isReplay())
        return;
    initScenes();
    runSceneAction(_inScene, Sequence::create({easeActionWithAction(action()), finishCall(this)}));
}

void TransitionMoveInL::initScenes()
{
    _inScene->setPosition(-SceneContext::getInstance()->getWinSize().width, 0.0f);
}

void TransitionMoveInR::initScenes()
{
    _inScene->setPosition(SceneContext::getInstance()->getWinSize().width, 0.0f);
}

void TransitionMoveInT::initScenes()
{
    _inScene->setPosition(0.0f, SceneContext::getInstance()->getWinSize().height);
}

void TransitionMoveInB::initScenes()
{
    _inScene->setPosition(0.0f, -SceneContext::getInstance()->getWinSize().height);
}

// ---------------------------------------------------------------- SlideIn

namespace {
// Slides stop half a point short of the window size.
const float kAdjustFactor = 0.5f;
} // namespace

CC_TRANSITION_CREATE_IMPL(TransitionSlideInL)
CC_TRANSITION_CREATE_IMPL(TransitionSlideInR)
CC_TRANSITION_CREATE_IMPL(TransitionSlideInT)
CC_TRANSITION_CREATE_IMPL(TransitionSlideInB)

void TransitionSlideInL::onEnter()
{
    TransitionScene::onEnter();
    if (isReplay())
        return;
    initScenes();
    ActionInterval* in = action();
    ActionInterval* out = action();
    runSceneAction(_inScene, easeActionWithAction(in));
    runSceneAction(_outScene, Sequence::create({easeActionWithAction(out), finishCall(this)}));
}

ActionInterval* TransitionSlideInL::easeActionWithAction(ActionInterval* action)
{
    return EaseOut::create(action, 2.0f);
}

void TransitionSlideInL::sceneOrder()
{
    _isInSceneOnTop = false;
}

void TransitionSlideInL::initScenes()
{
    const Size s = SceneContext::getInstance()->getWinSize();
    _inScene->setPosition(-(s.width - kAdjustFactor), 0.0f);
}

ActionInterval* TransitionSlideInL::action()
{
    const Size s = SceneContext::getInstance()->getWinSize();
    return MoveBy::create(_duration, Vec2(s.width - kAdjustFactor, 0.0f));
}

void TransitionSlideInR::sceneOrder()
{
    _isInSceneOnTop = true;
}

void TransitionSlideInR::initScenes()
{
    const Size s = SceneContext::getInstance()->getWinSize();
    _inScene->setPosition(s.width - kAdjustFactor, 0.0f);
}

ActionInterval* TransitionSlideInR::action()
{
    const Size s = SceneContext::getInstance()->getWinSize();
    return MoveBy::create(_duration, Vec2(-(s.width - kAdjustFactor), 0.0f));
}

void TransitionSlideInT::sceneOrder()
{
    _isInSceneOnTop = false;
}

void TransitionSlideInT::initScenes()
{
    const Size s = SceneContext::getInstance()->getWinSize();
    _inScene->setPosition(0.0f, s.height - kAdjustFactor);
}

ActionInterval* TransitionSlideInT::action()
{
    const Size s = SceneContext::getInstance()->getWinSize();
    return MoveBy::create(_duration, Vec2(0.0f, -(s.height - kAdjustFactor)));
}

void TransitionSlideInB::sceneOrder()
{
    _isInSceneOnTop = true;
}

void TransitionSlideInB::initScenes()
{
    const Size s = SceneContext::getInstance()->getWinSize();
    _inScene->setPosition(0.0f, -(s.height - kAdjustFactor));
}

ActionInterval* TransitionSlideInB::action()
{
    const Size s = SceneContext::getInstance()->getWinSize();
    return MoveBy::create(_duration, Vec2(0.0f, s.height - kAdjustFactor));
}

// ---------------------------------------------------------------- ShrinkGrow

CC_TRANSITION_CREATE_IMPL(TransitionShrinkGrow)

void TransitionShrinkGrow::onEnter()
{
    TransitionScene::onEnter();
    if (isReplay())
        return;
    _inScene->setScale(0.001f);
    _outScene->setScale(1.0f);
    _inScene->setAnchorPoint(Vec2(2 / 3.0f, 0.5f));
    _outScene->setAnchorPoint(Vec2(1 / 3.0f, 0.5f));

    ActionInterval* scaleOut = ScaleTo::create(_duration, 0.01f);
    ActionInterval* scaleIn = ScaleTo::create(_duration, 1.0f);
    runSceneAction(_inScene, easeActionWithAction(scaleIn));
    runSceneAction(_outScene, Sequence::create({easeActionWithAction(scaleOut), finishCall(this)}));
}

ActionInterval* TransitionShrinkGrow::easeActionWithAction(ActionInterval* action)
{
    return EaseOut::create(action, 2.0f);
}

// ---------------------------------------------------------------- Flips

namespace {

struct FlipAngles {
    float inAngleZ, inDeltaZ, outAngleZ, outDeltaZ;
};

FlipAngles flipAngles(bool firstRow)
{
    return firstRow ? FlipAngles{270.0f, 90.0f, 0.0f, 90.0f} : FlipAngles{90.0f, -90.0f, 0.0f, -90.0f};
}

enum class FlipKind { Plain, Zoom, ZoomAngular };

// Builds and runs the two sequences of a flip transition.
void runFlip(TransitionScene* transition, Scene* in, Scene* out, float d, bool firstRow, float inAngleX,
             float outAngleX, FlipKind kind)
{
    const FlipAngles a = flipAngles(firstRow);
    in->setVisible(false);
    auto camera = [d](float angleZ, float deltaZ, float angleX) {
        return OrbitCamera::create(d / 2, 1, 0, angleZ, deltaZ, angleX, 0);
    };
    FiniteTimeAction* inA;
    FiniteTimeAction* outA;
    if (kind == FlipKind::Plain) {
        inA = Sequence::create({DelayTime::create(d / 2), Show::create(), camera(a.inAngleZ, a.inDeltaZ, inAngleX),
                                finishCall(transition)});
        outA = Sequence::create({camera(a.outAngleZ, a.outDeltaZ, outAngleX), Hide::create(),
                                 DelayTime::create(d / 2)});
    } else {
        FiniteTimeAction* grow =
            Spawn::create({camera(a.inAngleZ, a.inDeltaZ, inAngleX), ScaleTo::create(d / 2, 1), Show::create()});
        if (kind == FlipKind::ZoomAngular)
            inA = Sequence::create({DelayTime::create(d / 2), grow, Show::create(), finishCall(transition)});
        else
            inA = Sequence::create({DelayTime::create(d / 2), grow, finishCall(transition)});
        outA = Sequence::create({Spawn::create({camera(a.outAngleZ, a.outDeltaZ, outAngleX), ScaleTo::create(d / 2, 0.5f)}),
                                 Hide::create(), DelayTime::create(d / 2)});
        in->setScale(0.5f);
    }
    transition->runSceneAction(in, inA);
    transition->runSceneAction(out, outA);
}

} // namespace

#define CC_FLIP_IMPL(NAME, DEFAULT_ORIENTATION, FIRST_ROW_VALUE, IN_X, OUT_X, KIND)                           \
    NAME* NAME::create(float t, Scene* s, Orientation o)                                                      \
    {                                                                                                         \
        return createWith<NAME>([&](NAME* n) { return n->initWithDuration(t, s, o); });                       \
    }                                                                                                         \
    NAME* NAME::create(float t, Scene* s) { return create(t, s, Orientation(DEFAULT_ORIENTATION)); }          \
    void NAME::onEnter()                                                                                      \
    {                                                                                                         \
        TransitionScene::onEnter();                                                                           \
        if (isReplay())                                                                                       \
            return;                                                                                           \
        runFlip(this, _inScene, _outScene, _duration, int(_orientation) == (FIRST_ROW_VALUE), IN_X, OUT_X,    \
                KIND);                                                                                        \
    }

CC_FLIP_IMPL(TransitionFlipX, 1, 1, 0.0f, 0.0f, FlipKind::Plain)
CC_FLIP_IMPL(TransitionFlipY, 0, 0, 90.0f, 90.0f, FlipKind::Plain)
CC_FLIP_IMPL(TransitionFlipAngular, 1, 1, -45.0f, 45.0f, FlipKind::Plain)
CC_FLIP_IMPL(TransitionZoomFlipX, 1, 1, 0.0f, 0.0f, FlipKind::Zoom)
CC_FLIP_IMPL(TransitionZoomFlipY, 0, 0, 90.0f, 90.0f, FlipKind::Zoom)
CC_FLIP_IMPL(TransitionZoomFlipAngular, 1, 1, -45.0f, 45.0f, FlipKind::ZoomAngular)

// ---------------------------------------------------------------- Fade

TransitionFade* TransitionFade::create(float duration, Scene* scene, const Color3B& color)
{
    return createWith<TransitionFade>([&](TransitionFade* t) { return t->initWithDuration(duration, scene, color); });
}

TransitionFade* TransitionFade::create(float duration, Scene* scene)
{
    return create(duration, scene, Color3B(0, 0, 0));
}

bool TransitionFade::initWithDuration(float t, Scene* scene, const Color3B& color)
{
    if (!TransitionScene::initWithDuration(t, scene))
        return false;
    _color = Color4B(color.r, color.g, color.b, 0);
    return true;
}

void TransitionFade::onEnter()
{
    TransitionScene::onEnter();
    if (isReplay())
        return;
    LayerColor* layer = LayerColor::create(_color);
    _inScene->setVisible(false);
    if (layer)
        addChild(layer, 2, kSceneFade);
    Node* f = getChildByTag(kSceneFade);
    if (!f) {
        // Without its colour layer the fade has nothing to run: it ends at
        // once instead of never.
        log("TransitionFade: no colour layer; finishing at once");
        finish();
        return;
    }
    runSceneAction(f, Sequence::create({FadeIn::create(_duration / 2),
                                   hideOutShowInCall(this),
                                   FadeOut::create(_duration / 2), finishCall(this)}));
}

void TransitionFade::onExit()
{
    TransitionScene::onExit();
    removeChildByTag(kSceneFade, false);
}

} // namespace cc
