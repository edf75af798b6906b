// Network throughput on loopback, against a small HTTP server that this
// program starts itself (sendfile from a temporary file, one thread per
// connection):
//  - one 100 MB file through the Downloader, beside the curl tool fetching
//    the same file into the same folder;
//  - 100 HTTP requests sent at once through HttpClient: time until every
//    callback has run, and the process's peak resident memory.

#include "director/Director.h"
#include "base/Scheduler.h"
#include "extension/Downloader.h"
#include "network/HttpClient.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Equals 104857600 bytes, a whole number of the 1 MiB blocks that the constructor writes. The file
// is therefore exactly as long as the Content-Length sent for it.
const size_t BIG_FILE_SIZE = 100u << 20;
// The concurrent benchmark compares each reply with this size and counts any other as a failure.
const size_t SMALL_BODY = 1024;

// Serves GET /big (the temporary file) and GET /small (1 KB), one request
// per connection.
class LoopbackServer {
public:
    // The big file is written and closed before the accept thread starts, so no request can see
    // part of it. That thread keeps using this object, which therefore has to stay alive.
    LoopbackServer()
    {
        char dir[] = "/tmp/corvid-net-bench-XXXXXX";
        _dir = mkdtemp(dir);
        _bigPath = _dir + "/big.bin";
        FILE* f = fopen(_bigPath.c_str(), "wb");
        std::string block(1 << 20, 'b');
        for (size_t i = 0; i < BIG_FILE_SIZE / block.size(); ++i)
            fwrite(block.data(), 1, block.size(), f);
        fclose(f);

        _listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        setsockopt(_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(_listener, (sockaddr*)&addr, sizeof(addr));
        socklen_t len = sizeof(addr);
        getsockname(_listener, (sockaddr*)&addr, &len);
        // Binding to port zero let the kernel choose, and getsockname filled in the choice that
        // url() hands out.
        _port = ntohs(addr.sin_port);
        listen(_listener, 512);
        std::thread([this] { acceptLoop(); }).detach();
    }

    std::string url(const char* path) const { return "http://127.0.0.1:" + std::to_string(_port) + path; }
    const std::string& dir() const { return _dir; }

private:
    void acceptLoop()
    {
        for (;;) {
            int c = accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                continue;
            // Each connection gets its own thread, so a long transfer of the big file does not
            // hold up the others.
            std::thread([this, c] { serve(c); }).detach();
        }
    }
    void serve(int c)
    {
        std::string request;
        char buf[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = recv(c, buf, sizeof(buf), 0);
            if (n <= 0) {
                close(c);
                return;
            }
            request.append(buf, (size_t)n);
        }
        // The trailing space is part of the nine characters compared, so a path such as /bigger
        // does not match. Any other request gets the small body.
        bool big = request.compare(0, 9, "GET /big ") == 0;
        size_t size = big ? BIG_FILE_SIZE : SMALL_BODY;
        std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size)
            + "\r\nConnection: close\r\n\r\n";
        send(c, head.data(), head.size(), MSG_NOSIGNAL);
        if (big) {
            int fd = open(_bigPath.c_str(), O_RDONLY | O_CLOEXEC);
            off_t offset = 0;
            // sendfile may send less than asked and advances offset by what it sent, so the loop
            // asks for the rest each time. A result of zero or an error, as when the client has
            // gone, ends it.
            while ((size_t)offset < size && sendfile(c, fd, &offset, size - (size_t)offset) > 0) {
            }
            close(fd);
        } else {
            std::string body(SMALL_BODY, 's');
            send(c, body.data(), body.size(), MSG_NOSIGNAL);
        }
        // Tells the client that the reply is complete, then waits for it to close. Closing
        // straight away with unread input could cut off data still on its way.
        shutdown(c, SHUT_WR);
        while (recv(c, buf, sizeof(buf), 0) > 0) {
        }
        close(c);
    }

    std::string _dir;
    std::string _bigPath;
    int _listener = -1;
    int _port = 0;
};

// Started by the first benchmark that needs it and then shared. It is not deleted, because its
// detached accept thread runs until the process ends.
LoopbackServer& server()
{
    static LoopbackServer* s = new LoopbackServer();
    return *s;
}

// Drives the scheduler from the calling thread until the condition holds. There is no time limit,
// so done must also become true when a transfer fails, as the downloader's error callback
// arranges.
void pump(const std::function<bool()>& done)
{
    cc::Scheduler* scheduler = cc::Director::getInstance()->getScheduler();
    while (!done()) {
        scheduler->update(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void BM_DownloaderBigFile(benchmark::State& state)
{
    auto downloader = std::make_shared<cc::extension::Downloader>();
    std::atomic<bool> done { false };
    bool failed = false;
    downloader->setSuccessCallback([&](const std::string&, const std::string&, const std::string&) { done = true; });
    downloader->setErrorCallback([&](const cc::extension::Downloader::Error&) {
        // Set before done, so that whoever sees done as true also finds the failure recorded.
        failed = true;
        done = true;
    });
    const std::string target = server().dir() + "/downloaded.bin";
    for (auto _ : state) {
        // Must be cleared before the download starts. Left true from the previous iteration, it
        // would end the pump at once and time nothing.
        done = false;
        downloader->startDownload(server().url("/big"), target, "big");
        pump([&] { return done.load(); });
    }
    if (failed)
        state.SkipWithError("download failed");
    // Bytes over all iterations, from which the library derives a throughput that can be compared
    // with the curl figure.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BIG_FILE_SIZE));
    unlink(target.c_str());
}
BENCHMARK(BM_DownloaderBigFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_CurlToolBigFile(benchmark::State& state)
{
    const std::string target = server().dir() + "/curl.bin";
    // The -s option keeps the progress meter out of the benchmark's output.
    const std::string command = "curl -s -o '" + target + "' '" + server().url("/big") + "'";
    // std::system waits for the command to finish, so the time includes starting a shell and the
    // curl process as well as the transfer.
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BIG_FILE_SIZE));
    unlink(target.c_str());
}
BENCHMARK(BM_CurlToolBigFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_HttpClient100Concurrent(benchmark::State& state)
{
    cc::network::HttpClient* client = cc::network::HttpClient::getInstance();
    // Adds up over all iterations, unlike answered, which starts again at zero in each one.
    int failures = 0;
    for (auto _ : state) {
        // The callbacks refer to this variable of the loop body, so the iteration must not end
        // before all 100 have run. The pump below waits for exactly that.
        int answered = 0;
        for (int i = 0; i < 100; ++i) {
            auto* request = new cc::network::HttpRequest();
            request->setRequestType(cc::network::HttpRequest::Type::GET);
            request->setUrl(server().url("/small"));
            request->setResponseCallback([&](cc::network::HttpClient*, cc::network::HttpResponse* response) {
                ++answered;
                // The comparison adds 1 or 0. The body's size is looked at only when the request
                // succeeded.
                failures += !response->isSucceed() || response->getResponseData()->size() != SMALL_BODY;
            });
            client->sendOnNewThread(request);
            request->release();
        }
        pump([&] { return answered == 100; });
    }
    if (failures)
        state.SkipWithError("requests failed");
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB, so 204800 becomes 200. It is the peak of the whole process so
    // far, including the server threads and any benchmark run earlier, but not the curl child
    // processes. Run this benchmark alone for a figure of its own.
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_HttpClient100Concurrent)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

} // namespace

BENCHMARK_MAIN();
