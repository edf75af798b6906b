/*
 * Answers reachability questions by asking the shared HostReachability object on each call,
 * keeping nothing itself. The yes-or-no questions count Wi-Fi and WWAN alike as reachable, while
 * getInternetConnectionStatus tells them apart.
 */
#include "extra/Network.h"

#include "linux/HostReachability.h"

namespace cc {
namespace extra {

namespace {
bool reachable(HostReachability::Status s)
{
    return s == HostReachability::REACHABLE_VIA_WIFI || s == HostReachability::REACHABLE_VIA_WWAN;
}
} // namespace

bool Network::isLocalWiFiAvailable() { return reachable(HostReachability::getInstance()->localWiFi()); }

bool Network::isInternetConnectionAvailable() { return reachable(HostReachability::getInstance()->internet()); }

bool Network::isHostNameReachable(const char* hostName)
{
    // A null name stops here, before HostReachability is asked.
    return hostName && reachable(HostReachability::getInstance()->host(hostName));
}

int Network::getInternetConnectionStatus()
{
    switch (HostReachability::getInstance()->internet()) {
    case HostReachability::REACHABLE_VIA_WIFI:
        return kCCNetworkStatusReachableViaWiFi;
    case HostReachability::REACHABLE_VIA_WWAN:
        return kCCNetworkStatusReachableViaWWAN;
    // A status other than the two above counts as not reachable.
    default:
        return kCCNetworkStatusNotReachable;
    }
}

} // namespace extra
} // namespace cc
