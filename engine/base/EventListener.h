#pragma once
// The subscription object through which code receives one kind of event.

#include "base/Ref.h"

#include <functional>
#include <string>

namespace cc {

class Event;
class Node;

// A listener carries the subscriber's callbacks, the id that names the kind
// of event it wants (for custom events, the event name) and the flags and
// priority that the event dispatcher reads when ordering and filtering.
class EventListener : public Ref {
public:
    enum class Type {
        UNKNOWN = 0,
        TOUCH_ONE_BY_ONE = 1,
        TOUCH_ALL_AT_ONCE = 2,
        KEYBOARD = 3,
        MOUSE = 4,
        ACCELERATION = 5,
        FOCUS = 6,
        GAME_CONTROLLER = 7,
        CUSTOM = 8,
    };

    typedef std::string ListenerID;

    // Game-controller events have no listener kind; the id exists for the
    // dispatcher's mapping from event type to listener id.
    static const std::string CONTROLLER_LISTENER_ID;

    virtual ~EventListener();

    // True when the listener has what it needs to be registered. The base
    // body (true when the on-event callback is set) may be called by kinds.
    virtual bool checkAvailable() = 0;
    // A new, autoreleased, unregistered listener of the same kind.
    virtual EventListener* clone() = 0;

    // A disabled listener stays registered but every dispatch skips it.
    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }

    // Used by the event dispatcher.
    Type getType() const { return _type; }
    const ListenerID& getListenerID() const { return _listenerID; }
    void setRegistered(bool registered) { _isRegistered = registered; }
    bool isRegistered() const { return _isRegistered; }
    // 0 means ordered by the scene graph.
    void setFixedPriority(int fixedPriority) { _fixedPriority = fixedPriority; }
    int getFixedPriority() const { return _fixedPriority; }
    void setAssociatedNode(Node* node) { _node = node; }
    Node* getAssociatedNode() const { return _node; }
    void setPaused(bool paused) { _paused = paused; }
    bool isPaused() const { return _paused; }

    // The single entry point through which the dispatcher calls every
    // non-touch listener.
    const std::function<void(Event*)>& getOnEventCallback() const { return _onEvent; }

protected:
    EventListener();

    // Always true: stores type, id and callback; unregistered, paused, enabled.
    bool init(Type type, const ListenerID& listenerID, const std::function<void(Event*)>& callback);

    std::function<void(Event*)> _onEvent;
    Type _type;
    ListenerID _listenerID;
    bool _isRegistered;
    int _fixedPriority;
    Node* _node;
    bool _paused;
    bool _isEnabled;

    friend class EventDispatcher;
};

} // namespace cc
