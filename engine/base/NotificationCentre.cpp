/*
 * Keeps a list of named script handlers and passes a posted name on to the script engine when some
 * observer carries it. The list owns its handler ids: removal and destruction go through
 * releaseHandler, which gives each id back to the engine. In both cases the list is changed before
 * any id is released.
 */
#include "base/NotificationCentre.h"

#include "base/ScriptSupport.h"

#include <new>

namespace cc {

namespace {
NotificationCentre* s_centre = nullptr;

void releaseHandler(int handler)
{
    if (!handler)
        return;
    // Peeked, so releasing handlers after the engine is gone does nothing.
    if (ScriptEngineProtocol* engine = ScriptEngineManager::peekScriptEngine())
        engine->removeScriptHandler(handler);
}
} // namespace

NotificationCentre* NotificationCentre::getInstance()
{
    if (!s_centre)
        s_centre = new (std::nothrow) NotificationCentre();
    return s_centre;
}

NotificationCentre* NotificationCentre::peekInstance() { return s_centre; }

void NotificationCentre::destroyInstance()
{
    NotificationCentre* centre = s_centre;
    // Cleared before the release, so that code run by the destructor cannot reach a half-destroyed
    // centre through peekInstance.
    s_centre = nullptr;
    if (centre)
        centre->release();
}

NotificationCentre::~NotificationCentre()
{
    if (s_centre == this)
        s_centre = nullptr;
    std::vector<Observer> observers;
    observers.swap(_observers);
    for (const Observer& o : observers)
        releaseHandler(o.handler);
}

bool NotificationCentre::addScriptObserver(const std::string& name, int handler)
{
    if (name.empty() || !handler) {
        releaseHandler(handler);
        return false;
    }
    _observers.push_back(Observer{name, handler});
    return true;
}

int NotificationCentre::removeScriptObservers(const std::string& name)
{
    // Taken out first: releasing a handler may run script code that reaches
    // this centre again.
    std::vector<int> removed;
    // With observers a:5, b:6, a:7, removing a leaves b:6, releases 5 and then 7, and returns 2.
    for (auto it = _observers.begin(); it != _observers.end();) {
        if (it->name == name) {
            removed.push_back(it->handler);
            it = _observers.erase(it);
        } else {
            ++it;
        }
    }
    for (int handler : removed)
        releaseHandler(handler);
    return int(removed.size());
}

int NotificationCentre::findObserverHandler(const std::string& name) const
{
    if (name.empty())
        return 0;
    for (const Observer& o : _observers)
        if (o.name == name)
            return o.handler;
    return 0;
}

int NotificationCentre::post(const std::string& name)
{
    ScriptEngineProtocol* engine = ScriptEngineManager::peekScriptEngine();
    // An empty name yields handler 0 here, so it never reaches the engine.
    if (!engine || !findObserverHandler(name))
        return 0;
    // The handler may drop the centre's last reference while it runs.
    RefHold hold(this);
    return engine->executeNotificationEvent(this, name.c_str());
}

} // namespace cc
