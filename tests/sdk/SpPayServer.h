/*
 * Runs a Python payment server as a child process and reads its standard output through a pipe.
 * The constructor writes the scenario to a temporary file, forks, and waits for the line that
 * announces the port; check ok() before using base(). Later output lines are gathered by
 * requests(). The destructor kills the child and removes the file.
 */
#pragma once
// The payment test server (tests/fixtures/sdk/pay_server.py under
// /usr/bin/python3), started on 127.0.0.1 port 0 and killed when the object
// dies, even when the test fails. Header-only: the SDK and application
// tests both use it.

#include "support/TestSupport.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace sptest {

// Owns a process, a descriptor and a file, so it cannot be copied: a second owner would release
// them twice.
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
    // Bytes read from the pipe that do not yet form a returned line; they carry over between
    // calls.
    std::string _buffer;
    std::string _scenarioPath;
    std::vector<std::string> _lines;
};



inline SpPayServer::SpPayServer(const std::string& scenarioJson, const std::string& appid)
{
    char pattern[] = "/tmp/corvid-pay-scenario-XXXXXX";
    int sfd = mkstemp(pattern);
    if (sfd < 0)
        return;
    // Set before the write, so the destructor removes the file even if the constructor returns
    // early.
    _scenarioPath = pattern;
    ssize_t written = write(sfd, scenarioJson.data(), scenarioJson.size());
    close(sfd);
    if (written != (ssize_t)scenarioJson.size())
        return;
    int fds[2];
    // Close-on-exec keeps the pipe out of other programs started meanwhile; the dup2() copy on
    // descriptor 1 does not inherit the flag.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    std::vector<std::string> argv { "/usr/bin/python3", "-u", corvid::test::fixture("sdk/pay_server.py"), _scenarioPath,
                                    "--appid", appid };
    _pid = fork();
    if (_pid == 0) {
        // Covers a test process that dies without running the destructor.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> cargs;
        for (auto& a : argv)
            cargs.push_back(const_cast<char*>(a.c_str()));
        cargs.push_back(nullptr);
        execv(cargs[0], cargs.data());
        // Reached when execv() fails; _exit() skips the exit handlers copied from the parent.
        _exit(127);
    }
    // With this end open, the parent would never see end of file after the child died.
    close(fds[1]);
    _fd = fds[0];
    std::string line;
    if (_pid > 0 && readLine(&line, 10.0) && line.compare(0, 5, "PORT ") == 0)
        _port = std::atoi(line.c_str() + 5);
}

inline SpPayServer::~SpPayServer()
{
    // The check matters: kill() with -1 would signal every process it may.
    if (_pid > 0) {
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
    }
    if (_fd >= 0)
        close(_fd);
    if (!_scenarioPath.empty())
        unlink(_scenarioPath.c_str());
}

inline std::string SpPayServer::base() const
{
    return "http://127.0.0.1:" + std::to_string(_port);
}

inline bool SpPayServer::readLine(std::string* line, double timeout)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    for (;;) {
        size_t nl = _buffer.find('\n');
        if (nl != std::string::npos) {
            *line = _buffer.substr(0, nl);
            _buffer.erase(0, nl + 1);
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        struct pollfd p { _fd, POLLIN, 0 };
        // A timeout or an interrupted poll returns to the deadline check above.
        if (poll(&p, 1, (int)left.count()) <= 0)
            continue;
        char buf[4096];
        ssize_t n = read(_fd, buf, sizeof(buf));
        if (n <= 0)
            return false;
        _buffer.append(buf, (size_t)n);
    }
}

inline std::vector<std::string> SpPayServer::requests(size_t atLeast, double timeout)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    std::string line;
    for (;;) {
        double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        // Once enough lines are there, keeps collecting until 50 ms pass without a new one. If the
        // deadline comes first, the result may hold fewer than `atLeast`.
        if (_lines.size() >= atLeast)
            left = 0.05;
        if (left <= 0 || !readLine(&line, left))
            break;
        _lines.push_back(line);
    }
    return _lines;
}

} // namespace sptest
