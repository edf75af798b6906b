#pragma once
// Receives the events of one asset updater, already converted.

#include "base/EventListenerCustom.h"

#include <functional>
#include <string>

namespace cc {
namespace extension {

class AssetsManagerEx;
class EventAssetsManagerEx;

class EventListenerAssetsManagerEx : public EventListenerCustom {
public:
    // Prefix of the updater's event name; the updater's address follows.
    static const std::string LISTENER_ID;

    // Autoreleased; null when the listener cannot be made.
    static EventListenerAssetsManagerEx* create(AssetsManagerEx* assetsManagerEx,
                                                const std::function<void(EventAssetsManagerEx*)>& callback);

    bool checkAvailable() override;
    EventListenerAssetsManagerEx* clone() override;

    // The event name of an updater.
    static std::string eventNameFor(const AssetsManagerEx* manager);

    EventListenerAssetsManagerEx();
    bool init(AssetsManagerEx* assetsManagerEx, const std::function<void(EventAssetsManagerEx*)>& callback);

protected:
    // The callback receives null for an event of another class sent under
    // the same name.
    std::function<void(EventAssetsManagerEx*)> _onAssetsManagerExEvent;
    AssetsManagerEx* _AssetsManagerEx = nullptr;
};

} // namespace extension
} // namespace cc
