/*
 * Runs the Python side of the SDK tests and offers helpers for waiting on it. SdkServer writes a
 * scenario to a temporary file, starts the fixture server as a child process and reads its
 * standard output through a pipe: first the port, then one line per request. Other helpers create
 * a TLS certificate once per process, step the engine's scheduler until a condition holds, find a
 * free port and run a fixture script to completion.
 */
#include "SdkTestSupport.h"

#include "base/Scheduler.h"
#include "director/Director.h"
#include "support/TestSupport.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace sdktest {

namespace {
// Single quotes stop the shell from expanding anything. An embedded quote closes the string, adds
// an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string shellQuote(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}
} // namespace

SdkServer::SdkServer(const std::string& scenarioJson, const std::string& appid, bool tls)
    : _tls(tls)
{
    char pattern[] = "/tmp/corvid-sdk-scenario-XXXXXX";
    int sfd = mkstemp(pattern);
    if (sfd < 0)
        return;
    // Stored before the write, so the destructor removes the file even if a later step returns
    // early.
    _scenarioPath = pattern;
    ssize_t written = write(sfd, scenarioJson.data(), scenarioJson.size());
    close(sfd);
    if (written != (ssize_t)scenarioJson.size())
        return;
    int fds[2];
    // Close-on-exec keeps these descriptors out of other programs started later. The dup2 copy in
    // the child does not inherit the flag, so the server's standard output survives execv.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    // The -u switch turns off Python's output buffering. Otherwise the port line could sit in the
    // child while the constructor waits for it.
    std::vector<std::string> argv { "/usr/bin/python3", "-u", corvid::test::fixture("sdk/sdk_server.py"), _scenarioPath,
                                    "--appid", appid };
    if (tls) {
        const SdkCertificate& c = sdkTestCertificate();
        argv.insert(argv.end(), { "--tls", c.cert, c.key });
    }
    _pid = fork();
    if (_pid == 0) {
        // Has the kernel kill the server if the test process dies without running the destructor.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> cargs;
        for (auto& a : argv)
            cargs.push_back(const_cast<char*>(a.c_str()));
        cargs.push_back(nullptr);
        execv(cargs[0], cargs.data());
        // Reached only if execv fails. _exit skips the exit handlers and stdio buffers copied from
        // the parent.
        _exit(127);
    }
    // With the parent's write end closed, a server that exits early shows up as end of file
    // instead of using up the whole timeout.
    close(fds[1]);
    _fd = fds[0];
    std::string line;
    if (_pid > 0 && readLine(&line, 10.0) && line.compare(0, 5, "PORT ") == 0)
        _port = std::atoi(line.c_str() + 5);
}

SdkServer::~SdkServer()
{
    // The check matters beyond skipping work: kill with -1, the value of a failed fork, would
    // signal every process it may reach.
    if (_pid > 0) {
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
    }
    if (_fd >= 0)
        close(_fd);
    if (!_scenarioPath.empty())
        unlink(_scenarioPath.c_str());
}

std::string SdkServer::base() const
{
    return std::string(_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(_port);
}

// Bytes after the first newline stay in _buffer for the next call. On timeout or end of file an
// unfinished line also stays there and false is returned.
bool SdkServer::readLine(std::string* line, double timeout)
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
        // A timeout or an interrupted poll goes round again, and the deadline check above ends the
        // loop.
        if (poll(&p, 1, (int)left.count()) <= 0)
            continue;
        char buf[4096];
        ssize_t n = read(_fd, buf, sizeof(buf));
        if (n <= 0)
            return false;
        _buffer.append(buf, (size_t)n);
    }
}

// Lines accumulate over the server's lifetime, so atLeast counts from its start and not from the
// previous call. On timeout the result may be shorter than asked for.
std::vector<std::string> SdkServer::requests(size_t atLeast, double timeout)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    std::string line;
    for (;;) {
        double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        // Once enough lines are in, only what is already buffered is taken.
        if (_lines.size() >= atLeast)
            left = 0.05;
        // The 0.05 s wait starts afresh for each further line, so a burst is collected until a
        // short gap.
        if (left <= 0 || !readLine(&line, left))
            break;
        _lines.push_back(line);
    }
    return _lines;
}

const SdkCertificate& sdkTestCertificate()
{
    // Held by a pointer that is not deleted, so the files stay in place for servers started later.
    static corvid::test::TempDir* dir = new corvid::test::TempDir();
    static SdkCertificate made = [] {
        SdkCertificate c { dir->file("cert.pem"), dir->file("key.pem") };
        corvid::test::run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                          " -subj /CN=localhost -addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout "
                          + shellQuote(c.key) + " -out " + shellQuote(c.cert) + " >/dev/null 2>&1");
        return c;
    }();
    return made;
}

bool pumpSchedulerUntil(const std::function<bool()>& done, double timeout)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    cc::Scheduler* scheduler = cc::Director::getInstance()->getScheduler();
    for (;;) {
        // Each pass advances scheduler time by 1/60 s but sleeps about 1 ms, so timers can fire
        // well ahead of the wall clock. The timeout is in real seconds, and at least one update
        // runs even if it is 0.
        scheduler->update(1.0f / 60);
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int unusedLoopbackPort()
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    // The zeroed port asks the kernel to pick a free one, and getsockname reads it back. The port
    // is free again after the close, so another process may take it.
    bind(s, (struct sockaddr*)&addr, sizeof(addr));
    getsockname(s, (struct sockaddr*)&addr, &len);
    ::close(s);
    return ntohs(addr.sin_port);
}

int runFixtureScript(const std::string& script, const std::vector<std::string>& args, std::string* output)
{
    std::string cmd = "/usr/bin/python3 " + shellQuote(corvid::test::fixture("sdk/" + script));
    for (const std::string& a : args)
        cmd += " " + shellQuote(a);
    cmd += " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return -1;
    std::string out;
    char buf[4096];
    size_t n;
    // Reads to end of file before pclose, so a script with much output is not cut off or stuck on
    // a full pipe.
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
        out.append(buf, n);
    int status = pclose(p);
    if (output)
        *output = out;
    // A script ended by a signal has no exit code and gives -1, as does a failed popen.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace sdktest
