#pragma once
// The stand-in for the analytics kit: each call is recorded with its
// arguments as texts, per-frame updates are counted, nothing is sent.
// Configuration parameters answer from the platform script or a test.
// Main thread only.

#include <map>
#include <string>
#include <vector>

namespace cc {

class HostAnalytics {
public:
    struct Call {
        std::string name;
        std::vector<std::string> args; // a null text is recorded as "(null)"
    };

    static HostAnalytics* getInstance();
    void reset();

    void record(const std::string& name, std::vector<std::string> args = {});
    void countUpdate() { ++_updates; }

    const std::vector<Call>& calls() const { return _calls; }
    // The calls of one name, in order.
    std::vector<Call> callsNamed(const std::string& name) const;
    long updates() const { return _updates; }

    void setConfigParam(const std::string& key, const std::string& value) { _config[key] = value; }
    // The parameter's value; false when it is not set.
    bool configParam(const std::string& key, std::string& value) const;

private:
    std::vector<Call> _calls;
    std::map<std::string, std::string> _config;
    long _updates = 0;
};

} // namespace cc
