/*
 * Holds the process's script engine behind a lazily created manager and wraps node events in stack
 * records for it. Entry destructors and the static senders reach the engine through
 * peekScriptEngine, which never creates a manager, so an object dying during shutdown gets null
 * instead of bringing the manager back. The node event senders share one helper that fetches the
 * engine and logs its absence and another that builds and sends the record; they differ mainly in
 * how they treat the called-from-script flag.
 */
#include "base/ScriptSupport.h"

#include "base/Log.h"

#include <cstring>
#include <new>

namespace cc {

namespace {
ScriptEngineManager* s_scriptEngineManager = nullptr;

void copyName(char (&target)[64], const char* source)
{
    if (source) {
        // strncpy writes no terminator when the source fills the count, so the last byte is set by
        // hand: a 70-character name keeps its first 63 characters, with the zero at index 63.
        std::strncpy(target, source, sizeof(target) - 1);
        target[sizeof(target) - 1] = '\0';
    } else {
        target[0] = '\0';
    }
}
} // namespace

// ---- ScriptHandlerEntry ----

ScriptHandlerEntry* ScriptHandlerEntry::create(int handler)
{
    ScriptHandlerEntry* entry = new (std::nothrow) ScriptHandlerEntry(handler);
    if (entry)
        entry->autorelease();
    return entry;
}

ScriptHandlerEntry::ScriptHandlerEntry(int handler)
    : _handler(handler)
{
    static int s_lastEntryId = 0;
    _entryId = ++s_lastEntryId;
}

ScriptHandlerEntry::~ScriptHandlerEntry()
{
    // Handler 0 stands for no function, so such an entry has nothing to give back to the engine.
    if (_handler != 0) {
        // Ids are only handed out by an engine, so one exists unless it was
        // torn down first; then there is nothing left to free.
        if (ScriptEngineProtocol* engine = ScriptEngineManager::peekScriptEngine())
            engine->removeScriptHandler(_handler);
        _handler = 0;
    }
}

// ---- CommonScriptData ----

CommonScriptData::CommonScriptData(int inHandler, const char* inName, Ref* inSource, const char* inClassName)
    : handler(inHandler)
    , eventSource(inSource)
{
    copyName(eventName, inName);
    copyName(eventSourceClassName, inClassName);
}

// ---- ScriptEngineManager ----

ScriptEngineManager::~ScriptEngineManager()
{
    removeScriptEngine();
}

ScriptEngineManager* ScriptEngineManager::getInstance()
{
    if (!s_scriptEngineManager)
        s_scriptEngineManager = new ScriptEngineManager();
    return s_scriptEngineManager;
}

void ScriptEngineManager::destroyInstance()
{
    if (s_scriptEngineManager) {
        // The engine goes first: objects released while it shuts down still
        // find the manager (and the engine pointer) consistent.
        s_scriptEngineManager->removeScriptEngine();
        // The destructor calls removeScriptEngine again, which does nothing once the engine
        // pointer is null.
        delete s_scriptEngineManager;
        s_scriptEngineManager = nullptr;
    }
}

ScriptEngineProtocol* ScriptEngineManager::peekScriptEngine()
{
    return s_scriptEngineManager ? s_scriptEngineManager->_scriptEngine : nullptr;
}

void ScriptEngineManager::removeScriptObjectByPointer(void* object)
{
    if (ScriptEngineProtocol* engine = peekScriptEngine())
        engine->removeScriptObjectByPointer(object);
}

void ScriptEngineManager::setScriptEngine(ScriptEngineProtocol* scriptEngine)
{
    // Setting the current engine again must change nothing; without this test it would be deleted
    // and its dangling pointer stored.
    if (_scriptEngine != scriptEngine) {
        removeScriptEngine();
        _scriptEngine = scriptEngine;
    }
}

void ScriptEngineManager::removeScriptEngine()
{
    if (_scriptEngine) {
        // Clear the pointer before deleting, so that objects the engine
        // releases from its destructor do not call back into it.
        ScriptEngineProtocol* engine = _scriptEngine;
        _scriptEngine = nullptr;
        delete engine;
    }
}

namespace {
ScriptEngineProtocol* engineForNodeEvent(int action)
{
    ScriptEngineProtocol* engine = ScriptEngineManager::peekScriptEngine();
    if (!engine)
        log("ScriptEngineManager: node event %d sent without a script engine", action);
    return engine;
}

int sendNodeEventTo(ScriptEngineProtocol* engine, Node* node, int action)
{
    // The record carries the address of the by-value parameter, so an engine reads the code
    // through an int pointer that is valid only until sendEvent returns.
    BasicScriptData data(node, &action);
    ScriptEvent event(kNodeEvent, &data);
    return engine->sendEvent(&event);
}
} // namespace

bool ScriptEngineManager::sendNodeEvent(Node* node, int action)
{
    ScriptEngineProtocol* engine = engineForNodeEvent(action);
    if (!engine)
        return false;
    // The flag is used up here: one call made from script suppresses one event, and the next is
    // sent unless the flag is set again.
    if (engine->isCalledFromScript()) {
        engine->setCalledFromScript(false);
        return false;
    }
    return sendNodeEventTo(engine, node, action) != 0;
}

bool ScriptEngineManager::sendNodeEventExtended(Node* node, int action)
{
    ScriptEngineProtocol* engine = engineForNodeEvent(action);
    if (!engine || engine->isCalledFromScript())
        return false;
    return sendNodeEventTo(engine, node, action) != 0;
}

void ScriptEngineManager::sendNodeEventToLua(Node* node, int action)
{
    if (ScriptEngineProtocol* engine = engineForNodeEvent(action))
        sendNodeEventTo(engine, node, action);
}

} // namespace cc
