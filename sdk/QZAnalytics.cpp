/*
 * Remembers the last start's key and address and passes starts and events on to the host's
 * analytics recorder. event does not consult the started flag.
 */
#include "sdk/QZAnalytics.h"

#include "sdk/QZSettings.h"

#include "linux/HostAnalytics.h"

namespace qz {

QZAnalytics* QZAnalytics::shared()
{
    static QZAnalytics* instance = new QZAnalytics();
    return instance;
}

void QZAnalytics::startWithConfig(const std::string& appKey, const std::string& serverAddress)
{
    _key = appKey;
    _server = serverAddress;
    _started = true;
    // The record gets the masked key; the full one stays in _key for keyEquals.
    cc::HostAnalytics::getInstance()->record("QZAnalytics.start", { serverAddress, QZSettings::mask(appKey) });
}

void QZAnalytics::event(const std::string& name, int count)
{
    cc::HostAnalytics::getInstance()->record("QZAnalytics.event", { name, std::to_string(count) });
}

void QZAnalytics::reset()
{
    _started = false;
    _key.clear();
    _server.clear();
}

} // namespace qz
