// A 50 MB loopback download through the scripts' HTTP request (created and
// listened to from Lua, the main loop pumping frames as the game's would)
// beside the curl tool fetching the same bytes, interleaved within each
// iteration. The server is this program's: sendfile from a temporary file,
// one thread per connection. Both sides discard the body (the request keeps
// it in memory, curl writes it to /dev/null).

#include "app/LuaModules.h"
#include "base/AutoreleasePool.h"
#include "base/Scheduler.h"
#include "base/ScriptSupport.h"
#include "director/Director.h"
#include "lua/LuaBinder.h"
#include "lua/LuaEngine.h"
#include "lua/bindings/extra/LuaExtraModule.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Serves a temporary file over loopback and times two clients fetching it, one driven through Lua
// and the other a curl process. The server's threads do blocking socket work, while the
// benchmark's own thread pumps the scheduler until a Lua callback sets the global got. C++ and the
// script share just such globals: fetch resets them, the callback fills them and luaGlobal reads
// them back. Each iteration runs both downloads in turn, and one failure marks the whole benchmark
// as failed.
const size_t kDownloadBytes = 50u << 20;

// Its detached threads use this object for as long as the process runs, so an instance must never
// be destroyed; the benchmark keeps it in a static pointer for that reason.
class DownloadServer {
public:
    DownloadServer()
    {
        // A writable array, because mkdtemp replaces the X characters in place.
        char dir[] = "/tmp/corvid-http-bench-XXXXXX";
        _dir = mkdtemp(dir);
        _path = _dir + "/big.bin";
        FILE* f = fopen(_path.c_str(), "wb");
        std::string block(1 << 20, 'h');
        // 50 blocks of 1 MiB. The size must stay a multiple of the block, or the file would be
        // shorter than the Content-Length sent.
        for (size_t i = 0; i < kDownloadBytes / block.size(); ++i)
            fwrite(block.data(), 1, block.size(), f);
        fclose(f);
        _listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        setsockopt(_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port is still 0, so the system picks a free one; getsockname then reads it back for
        // url.
        bind(_listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        socklen_t len = sizeof(addr);
        getsockname(_listener, reinterpret_cast<sockaddr*>(&addr), &len);
        _port = ntohs(addr.sin_port);
        listen(_listener, 64);
        std::thread([this] {
            for (;;) {
                // Close-on-exec matters because std::system starts child processes, which would
                // otherwise inherit the socket and hold the connection open.
                int c = accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0)
                    std::thread([this, c] { serve(c); }).detach();
            }
        }).detach();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/big"; }

private:
    // Answers one connection and closes it. The request is read up to its blank line but not
    // interpreted, so any path gets the same file.
    void serve(int c)
    {
        std::string request;
        char buf[4096];
        // Searches all the text gathered so far, so a terminator split between two reads is still
        // found.
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = recv(c, buf, sizeof(buf), 0);
            if (n <= 0) {
                close(c);
                return;
            }
            request.append(buf, size_t(n));
        }
        std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kDownloadBytes) + "\r\nConnection: close\r\n\r\n";
        send(c, head.data(), head.size(), MSG_NOSIGNAL);
        int fd = open(_path.c_str(), O_RDONLY | O_CLOEXEC);
        off_t offset = 0;
        // sendfile may send less than asked and advances offset by what it sent, so the loop
        // carries on from there until the file is done or a call fails.
        while (size_t(offset) < kDownloadBytes && sendfile(c, fd, &offset, kDownloadBytes - size_t(offset)) > 0) {
        }
        close(fd);
        // Signals the end of the body, then waits for the client to close. Closing with unread
        // input could reset the connection and cost the client the tail of the data.
        shutdown(c, SHUT_WR);
        while (recv(c, buf, sizeof(buf), 0) > 0) {
        }
        close(c);
    }

    std::string _dir;
    std::string _path;
    int _listener = -1;
    int _port = 0;
};

double msSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

lua_State* luaState()
{
    // Runs once; later calls return the same state, with fetch already defined in it.
    static lua_State* L = [] {
        cc::addLuaBindingModules();
        cc::LuaEngine* engine = cc::LuaEngine::getInstance();
        cc::ScriptEngineManager::getInstance()->setScriptEngine(engine);
        lua_State* state = engine->getLuaStack()->getLuaState();
        std::vector<cc::lua::ClassDecl> decls;
        cc::lua::declareHttpRequestClasses(decls);
        cc::lua::registerModule(state, "cc", decls);
        // fetch clears the globals before starting a request. Any event other than progress sets
        // got, so a failed download ends the wait too and is told apart by its name.
        luaL_dostring(state, "function fetch(url)\n"
                             "  got, length, progress = nil, 0, 0\n"
                             "  cc.HTTPRequest:createWithUrl(function(e)\n"
                             "    if e.name == 'progress' then progress = progress + 1 return end\n"
                             "    got, length = e.name, e.request:getResponseDataLength()\n"
                             "  end, url):start()\n"
                             "end");
        return state;
    }();
    return L;
}

// A nil global gives an empty string, which is how requestDownload sees that no end event has
// come. The text is copied before the pop, as Lua guarantees the pointer only while the value is
// on the stack.
std::string luaGlobal(lua_State* L, const char* name)
{
    lua_getglobal(L, name);
    std::string value = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return value;
}

// One download through cc.HTTPRequest, frames pumped until its end event.
bool requestDownload(lua_State* L, const std::string& url)
{
    lua_getglobal(L, "fetch");
    lua_pushstring(L, url.c_str());
    lua_call(L, 1, 0);
    cc::Scheduler* scheduler = cc::Director::getInstance()->getScheduler();
    while (luaGlobal(L, "got").empty()) {
        // Each round stands for one frame: the scheduler runs its callbacks and the pool frees
        // what they autoreleased. The short sleep avoids spinning, at the price of noticing the
        // end slightly late.
        scheduler->update(1.0f / 60);
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // A few more frames let the finished request go.
    for (int i = 0; i < 3; ++i) {
        scheduler->update(1.0f / 60);
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    // Lua's length is compared as text: 50 MiB reads 52428800 on both sides. A truncated body
    // therefore counts as a failure even if the event says completed.
    return luaGlobal(L, "got") == "completed" && luaGlobal(L, "length") == std::to_string(kDownloadBytes);
}

void BM_HTTPRequestBesideCurl(benchmark::State& state)
{
    static DownloadServer* server = new DownloadServer();
    lua_State* L = luaState();
    const std::string curl = "curl -s -o /dev/null '" + server->url() + "'";
    double requestMs = 0, curlMs = 0;
    bool failed = false;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        failed |= !requestDownload(L, server->url());
        requestMs += msSince(t0);
        t0 = std::chrono::steady_clock::now();
        // The time includes starting the shell and curl. A non-zero status from either counts as a
        // failure.
        failed |= std::system(curl.c_str()) != 0;
        curlMs += msSince(t0);
    }
    if (failed)
        state.SkipWithError("a download failed");
    double n = double(state.iterations());
    state.counters["request_ms"] = requestMs / n;
    state.counters["curl_ms"] = curlMs / n;
    // MiB divided by mean seconds: 50 at 100 ms gives 500.
    state.counters["request_MBps"] = double(kDownloadBytes >> 20) / (requestMs / n / 1000);
    state.counters["curl_MBps"] = double(kDownloadBytes >> 20) / (curlMs / n / 1000);
    // Speed of the request relative to curl's (1 = as fast).
    state.counters["speed_vs_curl"] = curlMs / requestMs;
}
// Real time is needed because much of the work happens in other threads and in the curl process,
// which this thread's CPU time leaves out. The reported time covers both downloads; the counters
// separate them.
BENCHMARK(BM_HTTPRequestBesideCurl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

} // namespace

BENCHMARK_MAIN();
