#pragma once
// The stand-in for the phone's reachability service: the status of the
// local Wi-Fi, of the internet and of each host name, as the platform
// script or a test sets it. Nothing is probed. Unset, everything is
// reachable through Wi-Fi; a host without its own status has the
// internet's. Main thread only.

#include <map>
#include <string>

namespace cc {

class HostReachability {
public:
    // The phone's status numbers.
    enum Status { NOT_REACHABLE = 0, REACHABLE_VIA_WIFI = 1, REACHABLE_VIA_WWAN = 2 };

    static HostReachability* getInstance();
    void reset();

    Status localWiFi() const { return _localWiFi; }
    Status internet() const { return _internet; }
    Status host(const std::string& name) const;

    void setLocalWiFi(Status s) { _localWiFi = s; }
    void setInternet(Status s) { _internet = s; }
    void setHost(const std::string& name, Status s) { _hosts[name] = s; }

    // "none", "wifi" or "wwan"; false for any other text.
    static bool parseStatus(const std::string& text, Status& out);

private:
    Status _localWiFi = REACHABLE_VIA_WIFI;
    Status _internet = REACHABLE_VIA_WIFI;
    std::map<std::string, Status> _hosts;
};

} // namespace cc
