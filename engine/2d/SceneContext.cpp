#include "2d/SceneContext.h"

#include "2d/actions/ActionManager.h"
#include "2d/Camera.h"
#include "2d/Scene.h"
#include "2d/transitions/TransitionScene.h"
#include "renderer/Renderer.h"

#include <algorithm>

namespace cc {

SceneContext::~SceneContext()
{
    dropQueuedRequests();
}

SceneContext::SwitchScope::~SwitchScope()
{
    if (--_context->_switching == 0)
        _context->runQueuedRequests();
}

SceneContext::DirectScope::DirectScope(SceneContext* context) : _context(context), _switching(context->_switching)
{
    context->_switching = 0;
    ++context->_direct;
}

SceneContext::DirectScope::~DirectScope()
{
    // Whatever a retirement inside queued ran when it ended, at depth 0.
    _context->_switching = _switching;
    --_context->_direct;
}

SceneContext::RequestsWait::RequestsWait(SceneContext* context, Scene* owner)
    : _context(context), _switching(context->_switching), _owner(context->_waitOwner)
{
    ++context->_switching;
    context->_waitOwner = owner;
}

SceneContext::RequestsWait::~RequestsWait()
{
    // Inside a switch the queued requests run when it is over; outside any,
    // now.
    _context->_waitOwner = _owner;
    _context->_switching = _switching;
    if (_switching == 0 && _context->_direct == 0)
        _context->runQueuedRequests();
}

bool SceneContext::queueRequest(SceneRequest::Kind kind, Scene* scene, int level)
{
    if (_switching == 0)
        return false;
    if (_ending)
        return true;
    if (scene)
        scene->retain();
    if (_waitOwner)
        _waitOwner->retain();
    _queuedRequests.push_back({kind, scene, level, _waitOwner});
    return true;
}

void SceneContext::carryOut(const SceneRequest& request)
{
    switch (request.kind) {
    case SceneRequest::Kind::RUN_WITH:
        runWithScene(request.scene);
        break;
    case SceneRequest::Kind::PUSH:
        pushScene(request.scene);
        break;
    case SceneRequest::Kind::REPLACE:
        replaceScene(request.scene);
        break;
    case SceneRequest::Kind::POP:
        popScene();
        break;
    case SceneRequest::Kind::POP_TO_LEVEL:
        popToSceneStackLevel(request.level);
        break;
    }
}

void SceneContext::runQueuedRequests()
{
    // In the order they were made; what one of them runs (a retired scene's
    // handlers) queues behind the rest. Inside a switch whose requests take
    // effect at once (a retirement that the outgoing scene's handlers
    // caused), those of an in scene at its hand-over keep waiting for the
    // switch to be over: the outgoing scene's requests made after them win.
    std::vector<SceneRequest> waiting;
    while (!_queuedRequests.empty() && _switching == 0 && !_ending) {
        SceneRequest request = _queuedRequests.front();
        _queuedRequests.erase(_queuedRequests.begin());
        if (request.owner && _direct > 0) {
            waiting.push_back(request);
            continue;
        }
        // A scene that no longer runs asks for nothing.
        if (!request.owner || request.owner->isRunning())
            carryOut(request);
        if (request.scene)
            request.scene->release();
        if (request.owner)
            request.owner->release();
    }
    _queuedRequests.insert(_queuedRequests.begin(), waiting.begin(), waiting.end());
}

void SceneContext::dropQueuedRequests()
{
    std::vector<SceneRequest> dropped;
    dropped.swap(_queuedRequests);
    for (const SceneRequest& request : dropped) {
        if (request.scene)
            request.scene->release();
        if (request.owner)
            request.owner->release();
    }
}

Scene* SceneContext::destinationOf(Scene* scene)
{
    // A transition made while another played, toward the scene that one goes
    // to, shows that scene on both sides: asking for it asks for the scene.
    if (auto* transition = dynamic_cast<TransitionScene*>(scene);
        transition && transition->getInScene() == transition->getOutScene())
        return transition->getInScene();
    return scene;
}

void SceneContext::runWithScene(Scene* scene)
{
    scene = destinationOf(scene);
    if (queueRequest(SceneRequest::Kind::RUN_WITH, scene))
        return;
    pushScene(scene);
    startAnimation();
}

void SceneContext::pushScene(Scene* scene)
{
    scene = destinationOf(scene);
    if (queueRequest(SceneRequest::Kind::PUSH, scene))
        return;
    _sendCleanupToScene = false;
    _scenesStack.pushBack(scene);
    _nextScene = scene;
}

void SceneContext::replaceScene(Scene* scene)
{
    scene = destinationOf(scene);
    if (queueRequest(SceneRequest::Kind::REPLACE, scene))
        return;
    if (_runningScene == nullptr) {
        runWithScene(scene);
        return;
    }
    if (scene == _nextScene)
        return;
    _sendCleanupToScene = true;
    if (_scenesStack.empty()) {
        // The last scene was popped in this frame (the director ends at the
        // next tick): the scene goes on the empty stack.
        _scenesStack.pushBack(scene);
        _nextScene = scene;
        return;
    }
    // The old top (the pending scene, when there is one) leaves the stack.
    Vector<Scene*> left;
    left.pushBack(_scenesStack.back());
    if (_nextScene && _nextScene != _scenesStack.back())
        left.pushBack(_nextScene);
    _scenesStack.replace(_scenesStack.size() - 1, scene);
    _nextScene = scene;
    retireScenes(left);
}

void SceneContext::popScene()
{
    if (queueRequest(SceneRequest::Kind::POP, nullptr))
        return;
    if (_scenesStack.empty())
        return;
    Vector<Scene*> left;
    left.pushBack(_scenesStack.back());
    _scenesStack.popBack();
    if (_scenesStack.empty()) {
        // Nothing to go on to: the running scene stays until the end.
        _nextScene = nullptr;
        end();
    } else {
        _sendCleanupToScene = true;
        _nextScene = _scenesStack.back();
    }
    retireScenes(left);
}

void SceneContext::popToSceneStackLevel(int level)
{
    if (queueRequest(SceneRequest::Kind::POP_TO_LEVEL, nullptr, level))
        return;
    if (level == 0) {
        end();
        return;
    }
    if (level >= _scenesStack.size())
        return;

    // Top first. The running scene among them stays alive through
    // _runningScene and is exited and cleaned up by the switch.
    Vector<Scene*> left;
    while (_scenesStack.size() > level) {
        left.pushBack(_scenesStack.back());
        _scenesStack.popBack();
    }
    _nextScene = _scenesStack.back();
    _sendCleanupToScene = true;
    retireScenes(left);
}

void SceneContext::retireScenes(const Vector<Scene*>& left)
{
    // Called once the stack is in its new state, so that a script run by an
    // exit or a cleanup sees where the director goes; the list holds each
    // scene until its turn is over. The running scene, and scenes that a
    // transition still to run will show, are left to the switch and to
    // that transition.
    SwitchScope scope(this);
    for (Scene* scene : left) {
        if (holdsScene(scene))
            continue;
        scene->takeStep(Node::LifeStep::Exit);
        scene->takeStep(Node::LifeStep::Cleanup);
    }
}

void SceneContext::releaseScenes()
{
    // Nothing is switched to any more: requests made by the handlers of
    // the end are dropped.
    _ending = true;
    SwitchScope scope(this);
    dropQueuedRequests();
    _nextScene = nullptr;
    if (Scene* running = _runningScene) {
        // Exited and cleaned up once, as the running scene, and not again
        // as a member of the stack.
        _scenesStack.eraseObject(running);
        running->takeStep(Node::LifeStep::Exit);
        running->takeStep(Node::LifeStep::Cleanup);
        _runningScene = nullptr;
        running->release();
    }
    // The suspended scenes, top first: each leaves the stack before it is
    // cleaned up, so that a transition further down still holds the scenes
    // it shows until its own turn.
    while (!_scenesStack.empty()) {
        Vector<Scene*> left;
        left.pushBack(_scenesStack.back());
        _scenesStack.popBack();
        retireScenes(left);
    }
}

bool SceneContext::holdsScene(const Scene* scene, const Scene* except) const
{
    if (!scene)
        return false;
    if (scene != except && (scene == _runningScene || scene == _nextScene))
        return true;
    for (Scene* s : _scenesStack)
        if (s == scene)
            return true;
    // A transition holds the two scenes it shows while it is the director's
    // (running, next or on the stack), unless it is the one leaving.
    auto shows = [scene, except](const Scene* holder) {
        auto* transition = dynamic_cast<const TransitionScene*>(holder);
        return transition && holder != except &&
            (transition->getInScene() == scene || transition->getOutScene() == scene);
    };
    if (shows(_runningScene) || shows(_nextScene))
        return true;
    for (Scene* s : _scenesStack)
        if (shows(s))
            return true;
    return false;
}

void SceneContext::setNextScene()
{
    // Back to the scene that runs (pushed over and popped in one frame):
    // there is nothing to switch.
    if (_nextScene == _runningScene) {
        _nextScene = nullptr;
        return;
    }
    // Requests made by the handlers of the incoming scene's enter wait for
    // this switch to be over; those of the outgoing scene's exit take
    // effect in it (see below).
    SwitchScope scope(this);
    // Transition scenes enter and exit the scenes they swap themselves. A
    // transition hands over only to its own in scene: any other scene that
    // replaces it is entered here as usual. Likewise a transition exits
    // only the scene it was made over: a transition that comes back under
    // a popped scene leaves the popped one to the director.
    auto* runningTransition = dynamic_cast<TransitionScene*>(_runningScene);
    auto comesOver = [](Scene* next, Scene* running) {
        auto* transition = dynamic_cast<TransitionScene*>(next);
        return transition && transition->getOutScene() == running;
    };

    // A transition leaves the running place for good: pushed over (or
    // covered by a transition that shows it), it stays on the stack no
    // longer but is handed over, its in scene taking its place, so that a
    // pop returns to that scene instead of playing the transition again.
    if (runningTransition)
        handOverOnStack(runningTransition);

    Scene* old = _runningScene;
    if (old && !comesOver(_nextScene, old)) {
        // The outgoing scene's handlers may ask for other scenes: each
        // request is carried out at once, so the switch goes on to the scene
        // they leave next, and a pending scene they abandon is cleaned up
        // without being entered.
        DirectScope direct(this);
        old->takeStep(Node::LifeStep::ExitTransitionDidStart);
        old->takeStep(Node::LifeStep::Exit);
        // A scene that has left the director is cleaned up; one pushed over,
        // or one that a transition still to run will show, stays as it is.
        // Decided by what the director holds rather than by the last request
        // alone, which differs when requests collapse in one frame (a
        // replace then a push would free the replaced scene uncleaned, with
        // its timers left in the scheduler).
        if (!holdsScene(old, old))
            old->takeStep(Node::LifeStep::Cleanup);
    }
    // Those handlers emptied the stack (a pop of the last scene): the
    // director ends at the next tick, and nothing is entered meanwhile.
    if (!_nextScene)
        return;
    // The scene to enter: the one the handlers above left next, when they
    // asked for one.
    Scene* next = _nextScene;
    settleScenes(old, next);
    const bool runningIsTransition = runningTransition && runningTransition->getInScene() == next;
    next->retain();
    _runningScene = next;
    _nextScene = nullptr;
    if (old)
        old->release();
    if (_renderer)
        _renderer->setRunningSceneCamera(_runningScene->getDefaultCamera());

    // A scene a transition has entered (its own in scene, or one it handed
    // over to) is not entered again: each step is given only when due.
    if (!runningIsTransition || !_runningScene->isRunning()) {
        _runningScene->takeStep(Node::LifeStep::Enter);
        _runningScene->takeStep(Node::LifeStep::EnterTransitionDidFinish);
    }
}

void SceneContext::settleScenes(Scene* old, Scene* next)
{
    // From here on only the next scene runs and, when it is a transition,
    // the two scenes it shows. Any other scene the director knows of (the
    // outgoing one, the scenes a transition among them showed, the stack)
    // that still runs leaves now, before the next scene enters, as if it
    // had been switched away from: a scene that a handler replaced or
    // covered during a hand-over (its in scene asking for the next scene at
    // its enterTransitionFinish) would otherwise run on under the new one.
    // A transition that comes over another one keeps it, and what it shows
    // while it still runs (one the switch has exited shows a picture only).
    std::vector<const Scene*> stay{next};
    for (size_t i = 0; i < stay.size(); ++i)
        if (auto* transition = dynamic_cast<const TransitionScene*>(stay[i]); transition && (i == 0 || transition->isRunning()))
            for (const Scene* shown : {transition->getOutScene(), transition->getInScene()})
                if (shown && std::find(stay.begin(), stay.end(), shown) == stay.end())
                    stay.push_back(shown);
    auto stays = [&stay](const Scene* scene) { return std::find(stay.begin(), stay.end(), scene) != stay.end(); };
    Vector<Scene*> known;
    auto add = [&known](Scene* scene) {
        if (scene && !known.contains(scene))
            known.pushBack(scene);
    };
    add(old);
    for (Scene* scene : _scenesStack)
        add(scene);
    for (ssize_t i = 0; i < known.size(); ++i)
        if (auto* transition = dynamic_cast<TransitionScene*>(known.at(i))) {
            add(transition->getOutScene());
            add(transition->getInScene());
        }
    // `known` holds each scene until its turn is over.
    for (Scene* scene : known) {
        if (stays(scene) || !scene->isRunning() || scene->getParent())
            continue;
        scene->takeStep(Node::LifeStep::ExitTransitionDidStart);
        scene->takeStep(Node::LifeStep::Exit);
        if (!holdsScene(scene, old))
            scene->takeStep(Node::LifeStep::Cleanup);
    }
}

void SceneContext::handOverOnStack(TransitionScene* transition)
{
    Scene* in = transition->getInScene();
    ssize_t index = _scenesStack.getIndex(transition);
    if (index == -1 || !in)
        return;
    transition->markHandedOver();
    // The transition is held by _runningScene through the switch.
    if (_scenesStack.contains(in))
        _scenesStack.erase(index);
    else
        _scenesStack.replace(index, in);
}

void SceneContext::setNotificationNode(Node* node)
{
    if (_notificationNode)
        _notificationNode->release();
    _notificationNode = node;
    if (node)
        node->retain();
}

void SceneContext::setActionManager(ActionManager* actionManager)
{
    if (_actionManager != actionManager) {
        if (actionManager)
            actionManager->retain();
        if (_actionManager)
            _actionManager->release();
        _actionManager = actionManager;
    }
}

} // namespace cc
