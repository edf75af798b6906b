// 100 concurrent requests from Lua through cc.XMLHttpRequest (each with its
// handler reading status and body), beside 100 concurrent requests made
// from C++ straight through the HTTP client, interleaved within each
// iteration. Both wait for every completion on the main thread, the
// frames pumped as a game's loop would. The server is this program's: a
// thread per connection answering 1 KiB bodies.

#include "app/LuaModules.h"
#include "base/AutoreleasePool.h"
#include "base/Scheduler.h"
#include "base/ScriptSupport.h"
#include "director/Director.h"
#include "lua/LuaEngine.h"
#include "lua/bindings/network/LuaNetworkModule.h"
#include "network/HttpClient.h"
#include "network/HttpRequest.h"
#include "network/HttpResponse.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Sets the size of both batches and is the count that each wait loop compares with, so the two
// timings cover the same amount of work.
const int kRequests = 100;
// The Lua handler compares against a literal 1024. The two must change together, or no Lua reply
// counts as good and the run is reported as failed.
const size_t kBodyBytes = 1024;

// The constructor does the whole start-up, then an accept loop with no exit runs on a detached
// thread that uses this object. The object must therefore outlive that thread, which is why the
// benchmark allocates it once and does not delete it.
class SmallServer {
public:
    SmallServer()
    {
        _listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        setsockopt(_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(_listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        socklen_t len = sizeof(addr);
        // The port was left at zero, so the kernel picked a free one at bind. It is read back here
        // because url() needs the real number.
        getsockname(_listener, reinterpret_cast<sockaddr*>(&addr), &len);
        _port = ntohs(addr.sin_port);
        // A batch can open 100 connections almost at once. The backlog leaves room for them while
        // the accept thread catches up.
        listen(_listener, 256);
        std::thread([this] {
            for (;;) {
                int c = accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0)
                    std::thread([c] { serve(c); }).detach();
            }
        }).detach();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/item"; }

private:
    static void serve(int c)
    {
        std::string request;
        char buf[4096];
        // The headers may arrive in several pieces, so reading goes on until the blank line. A GET
        // has no body, so nothing after that is waited for.
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = recv(c, buf, sizeof(buf), 0);
            if (n <= 0) {
                close(c);
                return;
            }
            request.append(buf, size_t(n));
        }
        std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(kBodyBytes) +
                            "\r\nConnection: close\r\n\r\n" + std::string(kBodyBytes, 'r');
        // With MSG_NOSIGNAL a client that has gone gives an error return here instead of a
        // SIGPIPE, which would end the whole benchmark.
        send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
        // Only the sending side is closed, then input is drained until the client closes. Closing
        // at once with unread input could reset the connection and lose the end of the reply.
        shutdown(c, SHUT_WR);
        while (recv(c, buf, sizeof(buf), 0) > 0) {
        }
        close(c);
    }

    int _listener = -1;
    int _port = 0;
};

double msSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

lua_State* luaState()
{
    // The lambda runs on the first call alone, so the modules are registered and the script is
    // loaded once. Later calls return the same state.
    static lua_State* L = [] {
        cc::addLuaBindingModules();
        cc::LuaEngine* engine = cc::LuaEngine::getInstance();
        cc::ScriptEngineManager::getInstance()->setScriptEngine(engine);
        lua_State* state = engine->getLuaStack()->getLuaState();
        cc::registerLuaNetworkModule(state);
        // The counters are Lua globals so that luaInt can read them between frames. Each call
        // resets them, which works because the previous batch was waited for to its last handler.
        // Every pass of the loop has its own x, so a handler reads its own request.
        luaL_dostring(state, "function batch(url, n)\n"
                             "  done, good = 0, 0\n"
                             "  for i = 1, n do\n"
                             "    local x = cc.XMLHttpRequest:new()\n"
                             "    x:open('GET', url)\n"
                             "    x:registerScriptHandler(function()\n"
                             "      done = done + 1\n"
                             "      if x.status == 200 and #x.responseText == 1024 then good = good + 1 end\n"
                             "    end)\n"
                             "    x:send()\n"
                             "  end\n"
                             "end");
        return state;
    }();
    return L;
}

// The pop undoes the push of lua_getglobal. Without it each poll from pumpUntil would leave one
// more value on the Lua stack.
int luaInt(lua_State* L, const char* name)
{
    lua_getglobal(L, name);
    int v = int(lua_tointeger(L, -1));
    lua_pop(L, 1);
    return v;
}

// The condition is tested before each frame, so a batch that is already complete costs just the
// final one. The sleep leaves the processor to the network and server threads, and it also means
// that a completion can be noticed some 200 microseconds late.
template <class Done>
void pumpUntil(Done done)
{
    cc::Scheduler* scheduler = cc::Director::getInstance()->getScheduler();
    while (!done()) {
        scheduler->update(1.0f / 60);
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // One more frame lets the finished requests go.
    scheduler->update(1.0f / 60);
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
}

bool luaBatch(lua_State* L, const std::string& url)
{
    lua_getglobal(L, "batch");
    lua_pushstring(L, url.c_str());
    lua_pushinteger(L, kRequests);
    lua_call(L, 2, 0);
    pumpUntil([&] { return luaInt(L, "done") >= kRequests; });
    return luaInt(L, "good") == kRequests;
}

bool clientBatch(const std::string& url)
{
    // The callbacks hold references to these two locals. The function must not return until every
    // callback has run, which the wait for kRequests completions ensures.
    int done = 0, good = 0;
    for (int i = 0; i < kRequests; ++i) {
        auto* request = new cc::network::HttpRequest();
        request->setRequestType(cc::network::HttpRequest::Type::GET);
        request->setUrl(url);
        request->setResponseCallback([&done, &good](cc::network::HttpClient*, cc::network::HttpResponse* response) {
            ++done;
            if (response->getResponseCode() == 200 && response->getResponseData()->size() == kBodyBytes)
                ++good;
        });
        cc::network::HttpClient::getInstance()->sendOnNewThread(request);
        // Gives up the reference that came with new, now that the request has been handed to the
        // client.
        request->release();
    }
    pumpUntil([&] { return done >= kRequests; });
    return good == kRequests;
}

void BM_XMLHttpRequestBesideHttpClient(benchmark::State& state)
{
    static SmallServer* server = new SmallServer();
    lua_State* L = luaState();
    double luaMs = 0, clientMs = 0;
    bool failed = false;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        failed |= !luaBatch(L, server->url());
        luaMs += msSince(t0);
        // The clock restarts here so that the Lua time does not count towards the C++ batch.
        // Running both in each iteration exposes them to much the same machine load.
        t0 = std::chrono::steady_clock::now();
        failed |= !clientBatch(server->url());
        clientMs += msSince(t0);
    }
    if (failed)
        state.SkipWithError("a request failed");
    double n = double(state.iterations());
    state.counters["lua_batch_ms"] = luaMs / n;
    state.counters["client_batch_ms"] = clientMs / n;
    // Time of the Lua batch relative to the C++ one (1 = as fast).
    state.counters["lua_vs_client"] = luaMs / clientMs;
}
// Real time is used because the main thread sleeps through much of the wait, so its own processor
// time would leave out most of a batch.
BENCHMARK(BM_XMLHttpRequestBesideHttpClient)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace

BENCHMARK_MAIN();
