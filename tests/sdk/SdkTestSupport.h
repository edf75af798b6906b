#pragma once
// Helpers for the SDK tests: the test SDK server (tests/fixtures/sdk/
// sdk_server.py under /usr/bin/python3, killed when the object dies, even
// when the test fails), a self-signed certificate made by openssl, and a
// pump that runs the director's scheduler until a condition holds.

#include <functional>
#include <string>
#include <vector>

namespace sdktest {

class SdkServer {
public:
    // scenarioJson: the scenario text (written to a temporary file).
    SdkServer(const std::string& scenarioJson, const std::string& appid, bool tls = false);
    ~SdkServer();
    SdkServer(const SdkServer&) = delete;
    SdkServer& operator=(const SdkServer&) = delete;

    bool ok() const { return _port > 0; }
    int port() const { return _port; }
    // "http://127.0.0.1:<port>" (https with TLS).
    std::string base() const;
    // Every request line printed so far ("REQ <rqType> ok" ...), waiting up
    // to `timeout` seconds for at least `atLeast` of them.
    std::vector<std::string> requests(size_t atLeast = 0, double timeout = 5.0);

private:
    bool readLine(std::string* line, double timeout);
    int _pid = -1;
    int _fd = -1;
    int _port = 0;
    bool _tls = false;
    std::string _buffer;
    std::string _scenarioPath;
    std::vector<std::string> _lines;
};

struct SdkCertificate {
    std::string cert;
    std::string key;
};
const SdkCertificate& sdkTestCertificate();

bool pumpSchedulerUntil(const std::function<bool()>& done, double timeout = 10.0);

// A loopback port nothing listens on.
int unusedLoopbackPort();

// Runs a Python script of tests/fixtures/sdk with /usr/bin/python3; its exit
// status, its output in *output.
int runFixtureScript(const std::string& script, const std::vector<std::string>& args, std::string* output = nullptr);

} // namespace sdktest
