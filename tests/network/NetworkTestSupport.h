#pragma once
// Loopback servers for the network tests, a self-signed certificate made by
// openssl, and a pump that runs main-thread work until a condition holds.

#include <functional>
#include <string>
#include <vector>

namespace corvid::test {

// A server script of tests/network/servers run by /usr/bin/python3 (which
// sees Debian's modules). It prints "PORT <n>" first; later lines can be
// awaited. The process is killed when the object dies.
class ServerProcess {
public:
    ServerProcess(const std::string& script, const std::vector<std::string>& args = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool ok() const { return _port > 0; }
    int port() const { return _port; }
    std::string url(const std::string& path, const std::string& scheme = "http") const;
    // Waits for the next output line starting with prefix (earlier lines
    // are skipped); false after timeout seconds.
    bool waitForLine(const std::string& prefix, std::string* line = nullptr, double timeout = 5.0);

private:
    bool readLine(std::string* line, double timeout);
    int _pid = -1;
    int _fd = -1;
    int _port = 0;
    std::string _buffer;
};

// A certificate for 127.0.0.1 and localhost with its key, made by openssl
// once per process in a temporary folder.
struct Certificate {
    std::string cert;
    std::string key;
};
const Certificate& testCertificate();

// Runs the director's scheduler (the main-thread queue and per-frame
// updates) until done() holds; false after timeout seconds.
bool pumpUntil(const std::function<bool()>& done, double timeout = 10.0);
// Runs the scheduler for that many seconds.
void pumpFor(double seconds);

// A loopback port nothing listens on (bound, then closed).
int closedPort();

// The MD5 of a file as md5sum prints it.
std::string md5sum(const std::string& path);

// Blocking GET of a loopback URL with libcurl, for reading server state.
std::string fetch(const std::string& url);

} // namespace corvid::test
