/*
 * Starts the Python test servers as child processes and gives tests the means to wait for results.
 * A server object blocks in its constructor until the script has printed its port, which url()
 * then builds on; later output is read through the same pipe and buffer. pumpUntil drives the
 * scheduler, so callbacks queued for the main thread run only while a test pumps. The remaining
 * helpers use plain curl, md5sum and openssl, independent of the engine's own network code.
 */
#include "NetworkTestSupport.h"

#include "director/Director.h"
#include "base/Scheduler.h"
#include "support/TestSupport.h"

#include <curl/curl.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <memory>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace corvid::test {

ServerProcess::ServerProcess(const std::string& script, const std::vector<std::string>& args)
{
    int fds[2];
    // Close-on-exec keeps both ends out of other programs started later. The copy that dup2 makes
    // in the child does not carry the flag, so the script keeps its output.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    std::string path = std::string(CORVID_NETWORK_SERVERS) + "/" + script;
    // "-u" turns off output buffering; otherwise the port line could sit in Python's buffer, as a
    // pipe is not flushed line by line.
    std::vector<std::string> argv { "/usr/bin/python3", "-u", path };
    argv.insert(argv.end(), args.begin(), args.end());
    _pid = fork();
    if (_pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlive a killed test
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> cargs;
        for (auto& a : argv)
            cargs.push_back(const_cast<char*>(a.c_str()));
        cargs.push_back(nullptr);
        execv(cargs[0], cargs.data());
        // Reached only if execv fails. _exit skips the exit handlers and stream buffers copied
        // from the parent.
        _exit(127);
    }
    // While the parent held the write end, reading could never reach end of file after the child's
    // death.
    close(fds[1]);
    _fd = fds[0];
    std::string line;
    // "PORT 8080" gives 8080, read from behind the five-character prefix.
    if (_pid > 0 && readLine(&line, 10.0) && line.compare(0, 5, "PORT ") == 0)
        _port = std::atoi(line.c_str() + 5);
}

ServerProcess::~ServerProcess()
{
    if (_pid > 0) {
        kill(_pid, SIGKILL);
        // Collects the killed child so it does not remain as a zombie.
        waitpid(_pid, nullptr, 0);
    }
    if (_fd >= 0)
        close(_fd);
}

std::string ServerProcess::url(const std::string& path, const std::string& scheme) const
{
    return scheme + "://127.0.0.1:" + std::to_string(_port) + path;
}

bool ServerProcess::readLine(std::string* line, double timeout)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    for (;;) {
        // One read can bring several lines, so the buffer is searched first and the rest is kept
        // for the next call.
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
        // Covers both a time-out and a signal; the deadline check above decides whether to go on.
        if (poll(&p, 1, (int)left.count()) <= 0)
            continue;
        char buf[4096];
        ssize_t n = read(_fd, buf, sizeof(buf));
        if (n <= 0)
            return false;
        _buffer.append(buf, (size_t)n);
    }
}

bool ServerProcess::waitForLine(const std::string& prefix, std::string* line, double timeout)
{
    // One deadline for the whole search. Lines without the prefix are consumed and lost.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    std::string l;
    for (;;) {
        double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || !readLine(&l, left))
            return false;
        if (l.compare(0, prefix.size(), prefix) == 0) {
            if (line)
                *line = l;
            return true;
        }
    }
}

const Certificate& testCertificate()
{
    static TempDir* dir = new TempDir(); // lives for the process
    // Runs once, on first use; later calls share the same files.
    static Certificate made = [] {
        Certificate c { dir->file("cert.pem"), dir->file("key.pem") };
        run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
            " -subj /CN=localhost -addext subjectAltName=IP:127.0.0.1,DNS:localhost"
            " -keyout '" + c.key + "' -out '" + c.cert + "' >/dev/null 2>&1");
        return c;
    }();
    return made;
}

bool pumpUntil(const std::function<bool()>& done, double timeout)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    cc::Scheduler* scheduler = cc::Director::getInstance()->getScheduler();
    for (;;) {
        scheduler->update(1.0f / 60);
        // Checked before the deadline, so a result from the last update still counts.
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void pumpFor(double seconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The extra second keeps pumpUntil's own limit from striking first.
    pumpUntil([&] { return std::chrono::steady_clock::now() > deadline; }, seconds + 1);
}

namespace {
size_t appendTo(void* data, size_t size, size_t count, void* out)
{
    static_cast<std::string*>(out)->append(static_cast<char*>(data), size * count);
    // Curl aborts the transfer if the returned count differs from what it passed.
    return size * count;
}
} // namespace

std::string md5sum(const std::string& path)
{
    std::string out;
    if (FILE* p = popen(("md5sum '" + path + "'").c_str(), "r")) {
        char buf[128] = {};
        // The output starts with the 32 hex digits; the file name behind them is cut off.
        if (fgets(buf, sizeof(buf), p))
            out.assign(buf, 32);
        pclose(p);
    }
    return out;
}

int closedPort()
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    // Port 0 lets the system choose a free port, which getsockname reads back. Closing the socket
    // leaves nothing listening there.
    bind(s, (struct sockaddr*)&addr, sizeof(addr));
    getsockname(s, (struct sockaddr*)&addr, &len);
    ::close(s);
    return ntohs(addr.sin_port);
}

std::string fetch(const std::string& url)
{
    std::string out;
    CURL* c = curl_easy_init();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, appendTo);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &out);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 5L);
    // The result code is not looked at: a failed request returns whatever arrived, possibly
    // nothing.
    curl_easy_perform(c);
    curl_easy_cleanup(c);
    return out;
}

} // namespace corvid::test
