#pragma once
// The scripts' reachability questions, and a shortcut that makes and starts
// a script HTTP request.

namespace cc {
namespace extra {

class HTTPRequest;

// Network status numbers.
enum {
    kCCNetworkStatusNotReachable = 0,
    kCCNetworkStatusReachableViaWiFi = 1,
    kCCNetworkStatusReachableViaWWAN = 2,
};

class Network {
public:
    static bool isLocalWiFiAvailable();
    static bool isInternetConnectionAvailable();
    // False for a null name.
    static bool isHostNameReachable(const char* hostName);
    static int getInternetConnectionStatus();
    // A request for the listener, already started.
    static HTTPRequest* createHTTPRequest(int listener, const char* url, int method);
};

} // namespace extra
} // namespace cc
