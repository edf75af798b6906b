// cc.WebSocket from Lua against the python3-websockets echo server on
// loopback: handlers for open, message and close (never error), text and binary
// sends, argument errors, and sockets destroyed by Lua's collector.

#include "LuaTestSupport.h"
#include "NetworkTestSupport.h"

#include "lua/bindings/network/LuaWebSocket.h"

#include <string>

using corvid::test::pumpUntil;
using corvid::test::ServerProcess;

namespace {

// Records every handler call in the global `events` as "kind:argument";
// binary messages as their byte values joined with ",".
const char* const kWsRecorder = R"(
events = {}
function record(kind, value)
    if type(value) == "table" then
        value = "{" .. table.concat(value, ",") .. "}"
    end
    events[#events + 1] = kind .. ":" .. tostring(value)
end
function watch(ws)
    ws:registerScriptHandler(function(...) record("open", select("#", ...) == 1 and ... or "args?") end, 0)
    ws:registerScriptHandler(function(m) record("message", m) end, 1)
    ws:registerScriptHandler(function(...) record("close", select("#", ...) == 1 and ... or "args?") end, 2)
    ws:registerScriptHandler(function(...) record("error", select("#", ...) == 1 and ... or "args?") end, 3)
    return ws
end
)";

class LuaWebSocketTest : public corvid::test::LuaTest {
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        cc::registerLuaNetworkModule(L);
        ASSERT_EQ(run(kWsRecorder), "");
    }

    std::string events() { return eval("table.concat(events, '|')"); }
    bool waitForEvents(int count)
    {
        return pumpUntil([&] { return std::stoi(eval("#events")) >= count; });
    }
    std::string wsUrl() const { return "ws://127.0.0.1:" + std::to_string(server.port()) + "/"; }

    ServerProcess server { "ws_server.py" };
};

TEST_F(LuaWebSocketTest, EchoesTextAndBinaryThenServerCloses)
{
    ASSERT_TRUE(server.ok());
    ASSERT_EQ(run("ws = watch(cc.WebSocket:create('" + wsUrl() + "'))"), "");
    EXPECT_EQ(eval("ws:getReadyState()"), "0");
    ASSERT_TRUE(waitForEvents(1)) << events();
    EXPECT_EQ(events(), "open:");
    EXPECT_EQ(eval("ws:getReadyState()"), "1");
    std::string hello;
    ASSERT_TRUE(server.waitForLine("HELLO", &hello));
    EXPECT_NE(hello.find("protocol=default-protocol"), std::string::npos) << hello;

    // Text; a zero byte inside makes binary data of the full length; a
    // number is sent as its text; "" and nil send nothing.
    ASSERT_EQ(run("ws:sendString('hello'); ws:sendString('') ; ws:sendString(nil);"
                  "ws:sendString('\\0\\255'); ws:sendString('a\\0b'); ws:sendString(42)"),
              "");
    ASSERT_TRUE(waitForEvents(5)) << events();
    EXPECT_EQ(events(), "open:|message:hello|message:{0,255}|message:{97,0,98}|message:42");

    ASSERT_EQ(run("ws:sendString('cmd:close')"), "");
    ASSERT_TRUE(waitForEvents(6)) << events();
    EXPECT_EQ(events(), "open:|message:hello|message:{0,255}|message:{97,0,98}|message:42|close:");
    EXPECT_EQ(eval("ws:getReadyState()"), "3");
}

TEST_F(LuaWebSocketTest, ProtocolsAreOffered)
{
    ASSERT_TRUE(server.ok());
    // One connection at a time: each is closed before the next opens.
    ASSERT_EQ(run("a = watch(cc.WebSocket:createByAProtocol('" + wsUrl() + "', 'chat'))"), "");
    std::string hello;
    ASSERT_TRUE(server.waitForLine("HELLO", &hello));
    EXPECT_NE(hello.find("protocol=chat"), std::string::npos) << hello;
    ASSERT_TRUE(waitForEvents(1)) << events();
    ASSERT_EQ(run("a:close()"), "");
    // A nil array offers the default protocol.
    ASSERT_EQ(run("b = watch(cc.WebSocket:createByProtocolArray('" + wsUrl() + "', nil))"), "");
    ASSERT_TRUE(server.waitForLine("HELLO", &hello));
    EXPECT_NE(hello.find("protocol=default-protocol"), std::string::npos) << hello;
    ASSERT_TRUE(waitForEvents(3)) << events();
    EXPECT_EQ(events(), "open:|close:|open:");
    ASSERT_EQ(run("b:close()"), "");
}

// A failed connection reaches the script once, through the close handler
// and the ready state; the error handler is never called, so a game whose
// handlers both reconnect reconnects once.
TEST_F(LuaWebSocketTest, ClosedPortCallsOnlyTheCloseHandler)
{
    std::string url = "ws://127.0.0.1:" + std::to_string(corvid::test::closedPort()) + "/";
    ASSERT_EQ(run("ws = watch(cc.WebSocket:create('" + url + "'))"), "");
    ASSERT_TRUE(waitForEvents(1)) << events();
    corvid::test::pumpFor(0.3);
    EXPECT_EQ(events(), "close:");
    EXPECT_EQ(eval("ws:getReadyState()"), "3");
}

TEST_F(LuaWebSocketTest, LocalCloseCallsTheCloseHandlerAtOnce)
{
    ASSERT_TRUE(server.ok());
    ASSERT_EQ(run("ws = watch(cc.WebSocket:create('" + wsUrl() + "'))"), "");
    ASSERT_TRUE(waitForEvents(1)) << events();
    ASSERT_EQ(run("ws:close()"), "");
    EXPECT_EQ(events(), "open:|close:");
    EXPECT_EQ(eval("ws:getReadyState()"), "3");
    EXPECT_TRUE(server.waitForLine("CLOSE"));
    // A second close does nothing.
    ASSERT_EQ(run("ws:close()"), "");
    EXPECT_EQ(events(), "open:|close:");
}

TEST_F(LuaWebSocketTest, HandlersAreReplacedAndUnregistered)
{
    ASSERT_TRUE(server.ok());
    ASSERT_EQ(run("ws = watch(cc.WebSocket:create('" + wsUrl() + "'))"), "");
    ASSERT_TRUE(waitForEvents(1)) << events();
    // The second message handler replaces the first.
    ASSERT_EQ(run("ws:registerScriptHandler(function(m) record('second', m) end, 1); ws:sendString('x')"), "");
    ASSERT_TRUE(waitForEvents(2)) << events();
    // Without a message handler the echo is dropped; the close that
    // follows it still arrives.
    ASSERT_EQ(run("ws:unregisterScriptHandler(1); ws:sendString('y'); ws:sendString('cmd:close')"), "");
    ASSERT_TRUE(waitForEvents(3)) << events();
    EXPECT_EQ(events(), "open:|second:x|close:");
}

TEST_F(LuaWebSocketTest, ArgumentErrorsUseTheBindingTexts)
{
    ASSERT_EQ(run("ws = cc.WebSocket:create('ws://127.0.0.1:1/')"), "");
    struct Case {
        const char* code;
        const char* error;
    };
    const Case cases[] = {
        { "cc.WebSocket:create('ws://h', 1)", "error in function 'create'.\n     argument #3 is 'number'; '[no object]' expected.\n" },
        { "cc.WebSocket.create('ws://h')", "error in function 'create'.\n     argument #1 is 'string'; 'cc.WebSocket' expected.\n" },
        { "cc.WebSocket:createByAProtocol('ws://h', {})", "error in function 'createByAProtocol'.\n     argument #3 is 'table'; 'string' expected.\n" },
        { "cc.WebSocket:createByProtocolArray('ws://h', 'p')", "error in function 'createByProtocolArray'.\n     argument #3 is 'string'; 'CCArray' expected.\n" },
        { "ws:getReadyState(1)", "error in function 'getReadyState'.\n     argument #2 is 'number'; '[no object]' expected.\n" },
        { "ws.close({})", "error in function 'close'.\n     argument #1 is 'table'; 'cc.WebSocket' expected.\n" },
        { "ws:sendString({})", "error in function 'sendString'.\n     argument #2 is 'table'; 'string' expected.\n" },
        { "ws:registerScriptHandler(1, 0)", "error in function 'registerScriptHandler'.\n     argument #2 is 'number'; '[not function]' expected.\n" },
        { "ws:unregisterScriptHandler('x')", "error in function 'unregisterScriptHandler'.\n     argument #2 is 'string'; 'number' expected.\n" },
    };
    // Lua puts the chunk's position before the binding's text.
    for (const Case& c : cases) {
        std::string error = run(c.code);
        size_t at = error.find("]:1: ");
        ASSERT_NE(at, std::string::npos) << c.code << ": " << error;
        EXPECT_EQ(error.substr(at + 5), c.error) << c.code;
    }
    // A nil self is accepted and does nothing.
    EXPECT_EQ(eval("cc.WebSocket.getReadyState(nil)"), "-1");
    EXPECT_EQ(run("cc.WebSocket.close(nil); cc.WebSocket.sendString(nil, 'x');"
                  "cc.WebSocket.registerScriptHandler(nil, print, 0); cc.WebSocket.unregisterScriptHandler(nil, 0)"),
              "");
}

TEST_F(LuaWebSocketTest, CollectingTheUserdataDestroysTheSocket)
{
    ASSERT_TRUE(server.ok());
    ASSERT_EQ(run("ws = watch(cc.WebSocket:create('" + wsUrl() + "'))"), "");
    ASSERT_TRUE(waitForEvents(1)) << events();
    // The handlers go first, so the close is not reported to Lua.
    ASSERT_EQ(run("ws = nil; collectgarbage(); collectgarbage()"), "");
    EXPECT_TRUE(server.waitForLine("CLOSE"));
    EXPECT_EQ(events(), "open:");
}

TEST_F(LuaWebSocketTest, CollectingInsideItsOwnHandlerIsSafe)
{
    ASSERT_TRUE(server.ok());
    // The message handler drops the last reference and collects the socket
    // while it is delivering that message.
    ASSERT_EQ(run("ws = watch(cc.WebSocket:create('" + wsUrl() + "'));"
                  "ws:registerScriptHandler(function(m) record('message', m); ws = nil; collectgarbage(); collectgarbage() end, 1);"
                  "ws:registerScriptHandler(function() record('open', ''); ws:sendString('bye') end, 0)"),
              "");
    ASSERT_TRUE(pumpUntil([&] { return eval("ws") == "nil"; })) << events();
    EXPECT_TRUE(server.waitForLine("CLOSE"));
    EXPECT_EQ(events(), "open:|message:bye");
    // A socket still open when the engine shuts down is destroyed with the
    // Lua state.
    ASSERT_EQ(run("other = watch(cc.WebSocket:create('" + wsUrl() + "'))"), "");
    ASSERT_TRUE(waitForEvents(3)) << events();
}

} // namespace
