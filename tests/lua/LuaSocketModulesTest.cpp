// The network module's registration and LuaSocket from Lua: the twelve
// preloaded names and nothing more, nothing registered without a global
// table, `require "socket"` against a loopback echo server and
// `socket.http` against the network tests' HTTP server.

#include "LuaTestSupport.h"
#include "NetworkTestSupport.h"

#include "lua/bindings/network/LuaNetworkModule.h"
#include "lua/bindings/network/LuaSocketModules.h"

#include <string>

using corvid::test::ServerProcess;

namespace {

// The keys of a table global, sorted and joined by blanks.
const char* const kXhKeysOf = R"(
function keysOf(t)
    local keys = {}
    for k in pairs(t) do keys[#keys + 1] = tostring(k) end
    table.sort(keys)
    return table.concat(keys, " ")
end
function copyOf(t)
    local c = {}
    for k, v in pairs(t) do c[k] = v end
    return c
end
function added(before, after)
    local keys = {}
    for k in pairs(after) do if before[k] == nil then keys[#keys + 1] = k end end
    table.sort(keys)
    return table.concat(keys, " ")
end
)";

// The echo server of these tests: each line comes back as "echo:<line>".
const char* const kXhEchoServer = "../../fixtures/network/xh_tcp_echo.py";

// Fixture whose SetUp defines the Lua helpers keysOf, copyOf and added. The registration tests
// take a copy of package.preload first and then ask added for the names that are new.
class XhSocketTest : public corvid::test::LuaTest {
protected:
    // The base SetUp has to come first because run needs its Lua state. A failed assertion here is
    // fatal, so googletest does not run the test body without the helpers.
    void SetUp() override
    {
        LuaTest::SetUp();
        ASSERT_EQ(run(kXhKeysOf), "");
    }
};

TEST_F(XhSocketTest, RegistrationAddsExactlyTheTwelveSocketNamesAndRunsNone)
{
    // The snapshots must be copies: registration fills package.preload in place, so a second
    // reference to the same table would show no difference.
    ASSERT_EQ(run("preloadBefore = copyOf(package.preload); loadedBefore = copyOf(package.loaded)"), "");
    const int top = lua_gettop(L);
    EXPECT_EQ(cc::registerLuaNetworkModule(L), 1);
    EXPECT_EQ(lua_gettop(L), top);
    // The names come back sorted and joined by blanks, so one comparison catches both a missing
    // and an extra name.
    EXPECT_EQ(eval("added(preloadBefore, package.preload)"),
              "ltn12 mime mime.core socket socket.core socket.ftp socket.headers socket.http socket.mbox socket.smtp "
              "socket.tp socket.url");
    // An entry appears in package.loaded only when require runs an opener, so an empty difference
    // shows that registration ran none of them.
    EXPECT_EQ(eval("added(loadedBefore, package.loaded)"), "");
    EXPECT_EQ(eval("type(package.preload['socket.core']) .. type(package.preload.socket)"), "functionfunction");
    // The classes came with them.
    EXPECT_TRUE(classIs("cc.WebSocket", "tolua_commonclass",
                        ".collector create createByAProtocol createByProtocolArray getReadyState close sendString "
                        "registerScriptHandler unregisterScriptHandler"));
    EXPECT_EQ(classShape("cc.XMLHttpRequest").base, "cc.Ref");
    // The embedded texts are the installed ones.
    for (size_t i = 0; i < cc::kSocketLuaSourceCount; ++i) {
        const cc::EmbeddedLuaSource& s = cc::kSocketLuaSources[i];
        // The + 1 drops the chunk name's first character, which leaves a path relative to the
        // installed Lua folder.
        std::string path = std::string("/usr/share/lua/5.1/") + (s.chunkName + 1);
        // The string is built with an explicit size, so the comparison covers each byte, zeros
        // included.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.bytes), s.size), corvid::test::readFile(path)) << s.name;
    }
}

TEST_F(XhSocketTest, TheLaunchRegistersTheModuleWithTheOptionalOnes)
{
    // Checked first so that the later true results can only come from lua_module_register.
    EXPECT_FALSE(classShape("cc.XMLHttpRequest").registered);
    cc::lua_module_register(L);
    EXPECT_TRUE(classShape("cc.XMLHttpRequest").registered);
    EXPECT_TRUE(classShape("cc.WebSocket").registered);
    EXPECT_EQ(eval("type(package.preload['socket.http'])"), "function");
}

TEST_F(XhSocketTest, NothingIsRegisteredWithoutAGlobalTable)
{
    // _G is an ordinary field of the globals table in Lua 5.1. Overwriting it hides the table from
    // lookups by that name, while scripts still find their globals, savedG among them.
    ASSERT_EQ(run("preloadBefore = copyOf(package.preload); savedG = _G; _G = 42"), "");
    const int top = lua_gettop(L);
    // The return value is 1 here too, so it does not tell whether anything was registered.
    EXPECT_EQ(cc::registerLuaNetworkModule(L), 1);
    EXPECT_EQ(lua_gettop(L), top);
    ASSERT_EQ(run("_G = savedG"), "");
    EXPECT_EQ(eval("added(preloadBefore, package.preload)"), "");
    EXPECT_FALSE(classShape("cc.XMLHttpRequest").registered);
    EXPECT_FALSE(classShape("cc.WebSocket").registered);
}

TEST_F(XhSocketTest, RequireSocketTalksToALoopbackEchoServer)
{
    ServerProcess echo(kXhEchoServer);
    ASSERT_TRUE(echo.ok());
    cc::registerLuaNetworkModule(L);
    // The port arrives in Lua as text, hence the tonumber in the script. The script's five-second
    // timeout makes a silent server a failed check, not a hang.
    setGlobal("port", std::to_string(echo.port()));
    ASSERT_EQ(run(R"(
        socket = require "socket"
        local c = assert(socket.connect("127.0.0.1", tonumber(port)))
        c:settimeout(5)
        assert(c:send("hello\n"))
        first = c:receive("*l")
        assert(c:send("second line\n"))
        second = c:receive("*l")
        c:send("bye\n")
        closed = select(2, c:receive("*l"))
        c:close()
    )"),
              "");
    // receive("*l") strips the line end, so the reply compares without it. On a closed connection
    // it returns nil and a message, which select(2, ...) picks out for closed.
    EXPECT_EQ(eval("first"), "echo:hello");
    EXPECT_EQ(eval("second"), "echo:second line");
    EXPECT_EQ(eval("closed"), "closed");
    std::string line;
    EXPECT_TRUE(echo.waitForLine("LINE bye", &line));
    // The module and its core are loaded once, from the preloaded openers.
    EXPECT_EQ(eval("package.loaded.socket == socket and type(package.loaded['socket.core'])"), "table");
    EXPECT_EQ(eval("type(socket.gettime()) .. ' ' .. tostring(socket._VERSION ~= nil)"), "number true");
    // A closed port is an error value, not a Lua error.
    EXPECT_EQ(eval("select(2, socket.connect('127.0.0.1', " + std::to_string(corvid::test::closedPort()) + "))"),
              "connection refused");
}

TEST_F(XhSocketTest, SocketHttpFetchesAPageAndMimeEncodes)
{
    ServerProcess http("http_server.py");
    ASSERT_TRUE(http.ok());
    cc::registerLuaNetworkModule(L);
    setGlobal("url", http.url("/status/200"));
    setGlobal("missing", http.url("/status/404"));
    // The order matters at the end: the local url hides the global url that the request needed.
    // The parentheses around mime.b64 and ltn12.sink.table keep their first result only; the
    // sink's second result would otherwise reach pump.all as its step function.
    ASSERT_EQ(run(R"(
        local http = require "socket.http"
        http.TIMEOUT = 5
        body, code, headers = http.request(url)
        body404, code404 = http.request(missing)
        local mime = require "mime"
        b64 = (mime.b64("corvid"))
        local ltn12 = require "ltn12"
        local parts = {}
        ltn12.pump.all(ltn12.source.string("abc"), (ltn12.sink.table(parts)))
        pumped = table.concat(parts)
        local url = require "socket.url"
        host = url.parse("http://user@127.0.0.1:8080/a/b?q=1").port
    )"),
              "");
    EXPECT_EQ(eval("body"), "status 200");
    EXPECT_EQ(eval("code"), "200");
    // The body "status 200" is ten characters long, and header values are strings under lower-case
    // keys.
    EXPECT_EQ(eval("headers['content-length']"), "10");
    EXPECT_EQ(eval("body404 .. ' ' .. code404"), "status 404 404");
    EXPECT_EQ(eval("b64"), "Y29ydmlk");
    EXPECT_EQ(eval("pumped"), "abc");
    // The global called host holds the parsed port, not the host name.
    EXPECT_EQ(eval("host"), "8080");
}

} // namespace
