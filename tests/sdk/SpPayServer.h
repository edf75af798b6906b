#pragma once
// The payment test server (tests/fixtures/sdk/pay_server.py under
// /usr/bin/python3), started on 127.0.0.1 port 0 and killed when the object
// dies, even when the test fails.

#include <string>
#include <vector>

namespace sptest {

class SpPayServer {
public:
    SpPayServer(const std::string& scenarioJson, const std::string& appid);
    ~SpPayServer();
    SpPayServer(const SpPayServer&) = delete;
    SpPayServer& operator=(const SpPayServer&) = delete;

    bool ok() const { return _port > 0; }
    // "http://127.0.0.1:<port>".
    std::string base() const;
    // The request lines so far ("REQ pay ok {...}"), waiting up to `timeout`
    // seconds for at least `atLeast` of them.
    std::vector<std::string> requests(size_t atLeast = 0, double timeout = 5.0);

private:
    bool readLine(std::string* line, double timeout);
    int _pid = -1;
    int _fd = -1;
    int _port = 0;
    std::string _buffer;
    std::string _scenarioPath;
    std::vector<std::string> _lines;
};

} // namespace sptest
