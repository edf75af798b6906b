/*
 * Answers reachability questions from stored settings, with Wi-Fi as the starting status.
 */
#include "linux/HostReachability.h"

namespace cc {

HostReachability* HostReachability::getInstance()
{
    static HostReachability instance;
    return &instance;
}

void HostReachability::reset()
{
    _localWiFi = REACHABLE_VIA_WIFI;
    _internet = REACHABLE_VIA_WIFI;
    _hosts.clear();
}

HostReachability::Status HostReachability::host(const std::string& name) const
{
    auto it = _hosts.find(name);
    // The fallback is read at each call, so a host without its own entry follows later
    // setInternet() changes.
    return it == _hosts.end() ? _internet : it->second;
}

bool HostReachability::parseStatus(const std::string& text, Status& out)
{
    // Matching is exact, and `out` keeps its value when false is returned.
    if (text == "none")
        out = NOT_REACHABLE;
    else if (text == "wifi")
        out = REACHABLE_VIA_WIFI;
    else if (text == "wwan")
        out = REACHABLE_VIA_WWAN;
    else
        return false;
    return true;
}

} // namespace cc
