/*
 * Lets a callback receive the events of one particular assets manager. The event name contains the
 * manager's address, which keeps the listeners of several managers apart, and init registers a
 * function with the base class that casts each event and passes it on.
 */
#include "extension/EventListenerAssetsManagerEx.h"

#include "extension/EventAssetsManagerEx.h"

#include <cstdio>

namespace cc {
namespace extension {

const std::string EventListenerAssetsManagerEx::LISTENER_ID = "__cc_assets_manager_";

EventListenerAssetsManagerEx::EventListenerAssetsManagerEx() = default;

std::string EventListenerAssetsManagerEx::eventNameFor(const AssetsManagerEx* manager)
{
    char address[32];
    // The text %p produces depends on the platform, so a sender's name must be formatted the same
    // way to match.
    std::snprintf(address, sizeof(address), "%p", (const void*)manager);
    return LISTENER_ID + address;
}

EventListenerAssetsManagerEx* EventListenerAssetsManagerEx::create(
    AssetsManagerEx* assetsManagerEx, const std::function<void(EventAssetsManagerEx*)>& callback)
{
    return createWith<EventListenerAssetsManagerEx>(
        [&](EventListenerAssetsManagerEx* l) { return l->init(assetsManagerEx, callback); });
}

bool EventListenerAssetsManagerEx::init(AssetsManagerEx* assetsManagerEx,
                                        const std::function<void(EventAssetsManagerEx*)>& callback)
{
    _AssetsManagerEx = assetsManagerEx;
    _onAssetsManagerExEvent = callback;
    // Another kind of EventCustom sent under this name fails the cast, and the callback then gets
    // a null pointer.
    auto forward = [this](EventCustom* event) {
        if (_onAssetsManagerExEvent)
            _onAssetsManagerExEvent(dynamic_cast<EventAssetsManagerEx*>(event));
    };
    return EventListenerCustom::init(eventNameFor(assetsManagerEx), forward);
}

bool EventListenerAssetsManagerEx::checkAvailable()
{
    // init does not test its arguments; a null manager or an empty callback is turned away here.
    return EventListenerCustom::checkAvailable() && _AssetsManagerEx != nullptr
        && static_cast<bool>(_onAssetsManagerExEvent);
}

EventListenerAssetsManagerEx* EventListenerAssetsManagerEx::clone()
{
    return create(_AssetsManagerEx, _onAssetsManagerExEvent);
}

} // namespace extension
} // namespace cc
