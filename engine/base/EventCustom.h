#pragma once
// A named event; listeners subscribe to it by its name.

#include "base/Event.h"

#include <string>

namespace cc {

class EventCustom : public Event {
public:
    explicit EventCustom(const std::string& eventName);

    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }

    const std::string& getEventName() const { return _eventName; }

    // A text payload that scripts set and read; the engine only carries it.
    void setDataString(const std::string& data) { _dataString = data; }
    const std::string& getDataString() const { return _dataString; }

protected:
    void* _userData;
    std::string _eventName;
    std::string _dataString;
};

} // namespace cc
