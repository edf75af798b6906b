#pragma once
// The analytics client the SDK starts: configured with an application key
// and a server address, started, then given named events with a count. On
// this host it records into the analytics stand-in: "QZAnalytics.start"
// with the server address and the key masked, "QZAnalytics.event" with the
// name and the count. Main thread only.

#include <string>

namespace qz {

class QZAnalytics {
public:
    static QZAnalytics* shared();

    void startWithConfig(const std::string& appKey, const std::string& serverAddress);
    void event(const std::string& name, int count);

    bool started() const { return _started; }
    // The address of the last start; the key is kept but never shown.
    const std::string& serverAddress() const { return _server; }
    bool keyEquals(const std::string& key) const { return _key == key; }

    void reset();

private:
    bool _started = false;
    std::string _key;
    std::string _server;
};

} // namespace qz
