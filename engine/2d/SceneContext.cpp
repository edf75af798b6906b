#include "2d/SceneContext.h"

#include "2d/actions/ActionManager.h"
#include "2d/Camera.h"
#include "2d/Scene.h"
#include "2d/transitions/TransitionScene.h"
#include "renderer/Renderer.h"

namespace cc {

void SceneContext::runWithScene(Scene* scene)
{
    pushScene(scene);
    startAnimation();
}

void SceneContext::pushScene(Scene* scene)
{
    _sendCleanupToScene = false;
    _scenesStack.pushBack(scene);
    _nextScene = scene;
}

void SceneContext::replaceScene(Scene* scene)
{
    if (_runningScene == nullptr) {
        runWithScene(scene);
        return;
    }
    if (scene == _nextScene)
        return;
    if (_nextScene) {
        if (_nextScene->isRunning())
            _nextScene->onExit();
        _nextScene->cleanup();
        _nextScene = nullptr;
    }
    ssize_t index = _scenesStack.size() - 1;
    _sendCleanupToScene = true;
    _scenesStack.replace(index, scene);
    _nextScene = scene;
}

void SceneContext::popScene()
{
    _scenesStack.popBack();
    if (_scenesStack.empty()) {
        end();
    } else {
        _sendCleanupToScene = true;
        _nextScene = _scenesStack.back();
    }
}

void SceneContext::popToSceneStackLevel(int level)
{
    if (level == 0) {
        end();
        return;
    }
    if (level >= _scenesStack.size())
        return;

    // The running scene stays alive through _runningScene and is exited by
    // the switch.
    if (_scenesStack.back() == _runningScene)
        _scenesStack.popBack();

    while (_scenesStack.size() > level) {
        Scene* current = _scenesStack.back();
        if (current->isRunning())
            current->onExit();
        current->cleanup();
        _scenesStack.popBack();
    }
    _nextScene = _scenesStack.back();
    _sendCleanupToScene = true;
}

bool SceneContext::holdsScene(const Scene* scene) const
{
    if (!scene)
        return false;
    if (scene == _runningScene || scene == _nextScene)
        return true;
    for (Scene* s : _scenesStack)
        if (s == scene)
            return true;
    return false;
}

void SceneContext::setNextScene()
{
    // Transition scenes enter and exit the scenes they swap themselves. A
    // transition hands over only to its own in scene: any other scene that
    // replaces it is entered here as usual. Likewise a transition exits
    // only the scene it was made over: a transition that comes back under
    // a popped scene leaves the popped one to the director.
    auto* runningTransition = dynamic_cast<TransitionScene*>(_runningScene);
    bool runningIsTransition = runningTransition && runningTransition->getInScene() == _nextScene;
    auto* newTransition = dynamic_cast<TransitionScene*>(_nextScene);
    bool newIsTransition = newTransition && newTransition->getOutScene() == _runningScene;

    if (!newIsTransition && _runningScene) {
        _runningScene->onExitTransitionDidStart();
        _runningScene->onExit();
        // A scene that has left the stack is cleaned up; one pushed over
        // stays as it is. Decided by the stack rather than by the last
        // request alone, which differs when requests collapse in one frame
        // (a replace then a push would free the replaced scene uncleaned,
        // with its timers left in the scheduler).
        if (!_scenesStack.contains(_runningScene))
            _runningScene->cleanup();
    }
    if (_runningScene)
        _runningScene->release();
    _runningScene = _nextScene;
    _nextScene->retain();
    _nextScene = nullptr;
    if (_renderer)
        _renderer->setRunningSceneCamera(_runningScene->getDefaultCamera());

    if (!runningIsTransition && _runningScene) {
        _runningScene->onEnter();
        _runningScene->onEnterTransitionDidFinish();
    }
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
