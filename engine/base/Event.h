#pragma once
// The base record of every event handed to the event dispatcher.

#include "base/Ref.h"

#include <string>

namespace cc {

class Node;

// Events are built by their source (usually as a local object), dispatched
// synchronously, and may be read back afterwards. The dispatcher never
// retains an event.
class Event : public Ref {
public:
    enum class Type {
        TOUCH = 0,
        KEYBOARD = 1,
        ACCELERATION = 2,
        MOUSE = 3,
        FOCUS = 4,
        GAME_CONTROLLER = 5,
        CUSTOM = 6,
    };

    explicit Event(Type type);
    virtual ~Event();

    Type getType() const { return _type; }

    // Ends the dispatcher's walk after the listener that is running now.
    void stopPropagation() { _isStopped = true; }
    bool isStopped() const { return _isStopped; }

    // The node of the listener being called; null for fixed-priority listeners.
    Node* getCurrentTarget() const { return _currentTarget; }
    void setCurrentTarget(Node* target) { _currentTarget = target; }

    // A text answer that handlers may leave for whoever dispatched the event.
    void setResult(const std::string& result) { _result = result; }
    const std::string& getResult() const { return _result; }

protected:
    Type _type;
    bool _isStopped;
    Node* _currentTarget;
    std::string _result;
};

} // namespace cc
