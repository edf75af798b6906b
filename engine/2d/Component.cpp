/*
 * Supplies the base behaviour of a component: init accepts, and enter, exit and update become
 * script events when the engine found at construction was of the Javascript kind. That kind is
 * read once in the constructor, while sendComponentEvent looks the engine up again for each event.
 */
#include "2d/Component.h"

#include "base/ScriptSupport.h"

namespace cc {

Component* Component::create()
{
    return createWith<Component>([](Component* component) { return component->init(); });
}

Component::Component()
    : _owner(nullptr)
    , _enabled(true)
    , _scriptType(kScriptTypeNone)
{
    if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
        _scriptType = engine->getScriptType();
}

Component::~Component() = default;

void Component::setOwner(Node* owner)
{
    static unsigned long long s_serial = 0;
    _owner = owner;
    // Incremented before use, so the first call in the process yields 1 and a serial of 0 means
    // setOwner has not run on this component.
    _ownerSerial = ++s_serial;
}

bool Component::init()
{
    return true;
}

void Component::onEnter()
{
    if (_scriptType == kScriptTypeJavascript)
        sendComponentEvent(kComponentOnEnter);
}

void Component::onExit()
{
    if (_scriptType == kScriptTypeJavascript)
        sendComponentEvent(kComponentOnExit);
}

void Component::update(float delta)
{
    (void)delta;
    if (_scriptType == kScriptTypeJavascript)
        sendComponentEvent(kComponentOnUpdate);
}

bool Component::serialize(void* r)
{
    (void)r;
    return true;
}

void Component::sendComponentEvent(int action)
{
    ScriptEngineProtocol* engine = ScriptEngineManager::peekScriptEngine();
    // The engine that gave the script type may have been removed since.
    if (!engine)
        return;
    // The flag works once: if set, it swallows this one event and is cleared, so the next event
    // goes out again.
    if (engine->isCalledFromScript()) {
        engine->setCalledFromScript(false);
        return;
    }
    BasicScriptData data(this, &action);
    ScriptEvent event(kComponentEvent, &data);
    engine->sendEvent(&event);
}

} // namespace cc
