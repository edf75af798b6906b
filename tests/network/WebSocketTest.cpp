// The WebSocket client against python3-websockets on loopback (and a
// hand-written server that reports the frames it receives): echo of text
// and binary, fragmentation of long sends, closes from either side, failed
// connections, the message cap, certificate checks, URL parsing, and a
// delegate that deletes its socket.

#include "NetworkTestSupport.h"

#include "director/Director.h"
#include "base/Scheduler.h"
#include "network/TransferPolicy.h"
#include "network/WebSocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace cc::network;
using corvid::test::pumpFor;
using corvid::test::pumpUntil;
using corvid::test::ServerProcess;

namespace {

// Records every delegate call as text, with the frame it arrived in.
class Recorder : public WebSocket::Delegate {
public:
    void onOpen(WebSocket*) override { add("open"); }
    void onMessage(WebSocket*, const WebSocket::Payload& data) override
    {
        // The length is passed explicitly so that zero bytes inside the payload survive: the four
        // bytes 0, 1, 2, 255 become a string of size 4.
        std::string bytes(data.bytes, (size_t)data.len);
        if (!data.isBinary)
            terminated.push_back(data.bytes[data.len] == '\0');
        // A text payload is also read one byte past its end, at index len, so text must arrive
        // with a terminator that len does not count. Binary payloads are not read there and add no
        // entry to terminated.
        messages.push_back(bytes);
        binary.push_back(data.isBinary);
        add("message");
    }
    void onClose(WebSocket* ws) override
    {
        // The event is recorded before the socket goes away. The recorder is a separate object, so
        // has("close") still works after the deletion.
        add("close");
        if (deleteOnClose)
            delete ws;
    }
    void onError(WebSocket*, const WebSocket::ErrorCode& code) override
    {
        // The numeric code becomes part of the event name: code 1 is recorded as "error1", which
        // the tests compare literally.
        add("error" + std::to_string((int)code));
    }
    void add(const std::string& e)
    {
        events.push_back(e);
        // Kept in step with events: frames[i] is the frame number that was current when events[i]
        // arrived.
        frames.push_back(frame);
    }
    bool has(const std::string& e) const
    {
        for (const auto& x : events)
            if (x == e)
                return true;
        return false;
    }
    std::vector<std::string> events;
    std::vector<int> frames;
    std::vector<std::string> messages;
    std::vector<bool> binary;
    // Holds entries for text messages only, so its indexes do not line up with messages and binary
    // once a binary message has arrived.
    std::vector<bool> terminated;
    bool deleteOnClose = false;
    // Raised by the fixture's pump, not by the recorder. Events that arrive during a plain pumpFor
    // carry the last number pump gave.
    int frame = 0;
};

class WebSocketTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on against a
    // server that did not start.
    void SetUp() override { ASSERT_TRUE(server.ok()); }
    void TearDown() override { TransferPolicy::setDefaultCAFile(""); }

    // Pumps frame by frame, numbering them in the recorder.
    bool pump(Recorder& r, const std::function<bool()>& done, double timeout = 10)
    {
        // The number goes up before each check of the condition, and only in the recorder passed
        // in. A test with two recorders numbers just one of them at a time.
        return pumpUntil([&] {
            ++r.frame;
            return done();
        }, timeout);
    }

    // GoogleTest builds a new fixture for each test, so each one gets its own server process, and
    // lines reported to one test cannot satisfy a wait in another.
    ServerProcess server { "ws_server.py" };
};

TEST_F(WebSocketTest, EchoesTextAndBinaryAndOffersTheDefaultProtocol)
{
    Recorder r;
    WebSocket ws;
    ASSERT_TRUE(ws.init(r, server.url("/chat?room=1", "ws")));
    // init returning true means only that the attempt has begun. The outcome comes later as an
    // event, which is why a refused connection also passes its init check further down.
    EXPECT_EQ(WebSocket::State::CONNECTING, ws.getReadyState());
    ASSERT_TRUE(pump(r, [&] { return r.has("open"); }));
    EXPECT_EQ(WebSocket::State::OPEN, ws.getReadyState());
    std::string hello;
    ASSERT_TRUE(server.waitForLine("HELLO", &hello));
    // No protocol was passed to init, yet the server sees one in the handshake: the client fills
    // in the default itself.
    EXPECT_EQ("HELLO host=127.0.0.1 origin=http://127.0.0.1 protocol=default-protocol", hello);

    ws.sendText("hello");
    const unsigned char bin[] = { 0, 1, 2, 255 };
    ws.sendBinary(bin, sizeof(bin));
    std::string longText(5000, 'q');
    // A different last byte makes a lost or misplaced tail visible in the comparison; 5000 equal
    // letters would show only a wrong length.
    longText[4999] = 'z';
    ws.sendText(longText);
    ASSERT_TRUE(pump(r, [&] { return r.messages.size() == 3; }));
    EXPECT_EQ("hello", r.messages[0]);
    EXPECT_FALSE(r.binary[0]);
    // The explicit length 4 is needed because the literal begins with a zero byte; without it the
    // expected string would be empty.
    EXPECT_EQ(std::string("\0\1\2\xff", 4), r.messages[1]);
    EXPECT_TRUE(r.binary[1]);
    EXPECT_EQ(longText, r.messages[2]);
    EXPECT_EQ((std::vector<bool> { true, true }), r.terminated);
    // One event per frame.
    for (size_t i = 1; i < r.frames.size(); ++i)
        EXPECT_LT(r.frames[i - 1], r.frames[i]);
}

TEST_F(WebSocketTest, LongSendsGoOutAsFragmentsOfOneMessage)
{
    // This second server runs beside the fixture's own, which stays idle here. The test needs the
    // frames as they were sent, not an echo of the joined message.
    ServerProcess raw("ws_server.py", { "--raw" });
    ASSERT_TRUE(raw.ok());
    Recorder r;
    WebSocket ws;
    ASSERT_TRUE(ws.init(r, raw.url("/", "ws")));
    ASSERT_TRUE(pump(r, [&] { return r.has("open"); }));
    // Fragments carry at most 2048 bytes, so 5000 splits into 2048 + 2048 + 904.
    ws.sendText(std::string(5000, 'a'));
    for (int i = 0; i < 3; ++i)
        ws.sendText("0123456789");
    // The temporary string lives until the end of this statement, so its pointer is good only for
    // the duration of the call. 2049 is one byte over a full fragment and leaves a tail of length
    // 1.
    ws.sendBinary(reinterpret_cast<const unsigned char*>(std::string(2049, 'b').data()), 2049);

    // The first frame of a message carries its type, 1 for text or 2 for binary; continuations
    // carry 0, and fin=1 marks the last frame. Short texts between two long messages would show up
    // out of place if messages were interleaved.
    const char* expected[] = {
        "FRAME fin=0 op=1 len=2048", "FRAME fin=0 op=0 len=2048", "FRAME fin=1 op=0 len=904",
        "FRAME fin=1 op=1 len=10", "FRAME fin=1 op=1 len=10", "FRAME fin=1 op=1 len=10",
        "FRAME fin=0 op=2 len=2048", "FRAME fin=1 op=0 len=1",
    };
    for (const char* line : expected) {
        std::string got;
        // Each call has to hand over the next FRAME line, so the loop checks the order of the
        // frames as well as their content.
        ASSERT_TRUE(raw.waitForLine("FRAME", &got)) << "waiting for " << line;
        EXPECT_EQ(line, got);
    }
}

TEST_F(WebSocketTest, EachReceivedFrameIsOneMessage)
{
    Recorder r;
    WebSocket ws;
    ASSERT_TRUE(ws.init(r, server.url("/", "ws")));
    ASSERT_TRUE(pump(r, [&] { return r.has("open"); }));
    ws.sendText("cmd:split");
    // If the pieces were joined into "abcdef", the count would stop at 1 and this wait would run
    // into its ten second timeout.
    ASSERT_TRUE(pump(r, [&] { return r.messages.size() == 3; }));
    EXPECT_EQ((std::vector<std::string> { "ab", "cd", "ef" }), r.messages);
}

TEST_F(WebSocketTest, ServerCloseEndsWithOnClose)
{
    Recorder r;
    WebSocket ws;
    ASSERT_TRUE(ws.init(r, server.url("/", "ws")));
    ASSERT_TRUE(pump(r, [&] { return r.has("open"); }));
    ws.sendText("cmd:close");
    ASSERT_TRUE(pump(r, [&] { return r.has("close"); }));
    // Further frames after the close give a late or repeated event the chance to show up before
    // the list is compared.
    pumpFor(0.1);
    EXPECT_EQ((std::vector<std::string> { "open", "close" }), r.events);
    EXPECT_EQ(WebSocket::State::CLOSED, ws.getReadyState());
    ws.sendText("ignored"); // not open: dropped
    ws.close();             // already closed: no second onClose
    EXPECT_EQ(2u, r.events.size());
}

TEST_F(WebSocketTest, LocalCloseCompletesAtOnce)
{
    Recorder r;
    WebSocket ws;
    ASSERT_TRUE(ws.init(r, server.url("/", "ws")));
    ASSERT_TRUE(pump(r, [&] { return r.has("open"); }));
    ws.sendText("late"); // its echo is never delivered after the close
    auto start = std::chrono::steady_clock::now();
    ws.close();
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(took, 1.0);
    // No frame is pumped between close() and this check, so onClose must have run inside the call
    // itself.
    EXPECT_EQ((std::vector<std::string> { "open", "close" }), r.events);
    EXPECT_EQ(WebSocket::State::CLOSED, ws.getReadyState());
    // Finishing at once on the client side must not skip the closing handshake: the server still
    // has to see the close.
    EXPECT_TRUE(server.waitForLine("CLOSE"));
    pumpFor(0.1);
    EXPECT_EQ(2u, r.events.size());
}

TEST_F(WebSocketTest, ClosedPortGivesOneErrorThenOneClose)
{
    Recorder r;
    WebSocket ws;
    ASSERT_TRUE(ws.init(r, "ws://127.0.0.1:" + std::to_string(corvid::test::closedPort()) + "/"));
    ASSERT_TRUE(pump(r, [&] { return r.has("close"); }));
    pumpFor(0.1);
    ASSERT_EQ((std::vector<std::string> { "error1", "close" }), r.events);
    // The error and the close that follows it arrive in different frames, like any other two
    // events.
    EXPECT_LT(r.frames[0], r.frames[1]);
}

TEST_F(WebSocketTest, OversizedFrameClosesWith1009)
{
    Recorder r;
    WebSocket ws;
    // The cap is set before init, so it is in place before the first frame can arrive.
    ws.setMaxMessageSize(1000);
    ASSERT_TRUE(ws.init(r, server.url("/", "ws")));
    ASSERT_TRUE(pump(r, [&] { return r.has("open"); }));
    ws.sendText("cmd:big 1000"); // at the cap: delivered
    ASSERT_TRUE(pump(r, [&] { return r.messages.size() == 1; }));
    EXPECT_EQ(1000u, r.messages[0].size());
    ws.sendText("cmd:big 100000");
    ASSERT_TRUE(pump(r, [&] { return r.has("close"); }));
    // The oversized reply leaves no trace as a message, not even a truncated one; the only sign of
    // it is the close, with code 1009 sent to the server.
    EXPECT_EQ(1u, r.messages.size());
    std::string line;
    ASSERT_TRUE(server.waitForLine("CLOSE", &line));
    EXPECT_EQ("CLOSE 1009", line);
}

TEST_F(WebSocketTest, SecureSocketChecksTheCertificate)
{
    const auto& cert = corvid::test::testCertificate();
    ServerProcess tls("ws_server.py", { "--tls", cert.cert, cert.key });
    ASSERT_TRUE(tls.ok());

    Recorder refused;
    {
        WebSocket ws;
        // No authority file is given, so nothing vouches for the test certificate. The refusal
        // comes as events, not as a false result from init.
        ASSERT_TRUE(ws.init(refused, tls.url("/", "wss")));
        ASSERT_TRUE(pump(refused, [&] { return refused.has("close"); }));
    }
    EXPECT_EQ((std::vector<std::string> { "error1", "close" }), refused.events);

    // An unreadable authority file is a failed connection like any other.
    Recorder badCa;
    {
        WebSocket ws;
        ASSERT_TRUE(ws.init(badCa, tls.url("/", "wss"), nullptr, "/nonexistent/ca.pem"));
        ASSERT_TRUE(pump(badCa, [&] { return badCa.has("close"); }));
        pumpFor(0.05);
    }
    EXPECT_EQ((std::vector<std::string> { "error1", "close" }), badCa.events);

    Recorder trusted;
    WebSocket ws;
    // The server's own certificate is passed as the authority file, which is what lets the check
    // succeed this time.
    ASSERT_TRUE(ws.init(trusted, tls.url("/", "wss"), nullptr, cert.cert));
    // Waiting for either event lets a refused connection fail at the next assertion at once
    // instead of after the timeout.
    ASSERT_TRUE(pump(trusted, [&] { return trusted.has("open") || trusted.has("close"); }));
    ASSERT_TRUE(trusted.has("open"));
    ws.sendText("over tls");
    ASSERT_TRUE(pump(trusted, [&] { return trusted.messages.size() == 1; }));
    EXPECT_EQ("over tls", trusted.messages[0]);
}

TEST_F(WebSocketTest, DelegateMayDeleteTheSocketInOnClose)
{
    Recorder r;
    r.deleteOnClose = true;
    // Must be on the heap, because the recorder deletes it in onClose. After the pump below, the
    // pointer is dangling and must not be used.
    auto* ws = new WebSocket();
    ASSERT_TRUE(ws->init(r, server.url("/", "ws")));
    ASSERT_TRUE(pump(r, [&] { return r.has("open"); }));
    ws->sendText("cmd:close");
    ASSERT_TRUE(pump(r, [&] { return r.has("close"); }));
    pumpFor(0.1);
    EXPECT_EQ((std::vector<std::string> { "open", "close" }), r.events);
}

// Two sockets whose worker contexts overlap in time, both deleted while
// open: every context and connection is released (checked by the leak
// sanitizer in the sanitizer build).
TEST_F(WebSocketTest, OverlappingSocketsReleaseEverything)
{
    Recorder first;
    Recorder second;
    auto* a = new WebSocket();
    ASSERT_TRUE(a->init(first, server.url("/", "ws")));
    ASSERT_TRUE(pump(first, [&] { return first.has("open"); }));
    auto* b = new WebSocket();
    ASSERT_TRUE(b->init(second, server.url("/", "ws")));
    ASSERT_TRUE(pump(second, [&] { return second.has("open"); }));
    a->sendText("one");
    b->sendText("two");
    // The condition reads both recorders, though only the second one has its frames numbered.
    ASSERT_TRUE(pump(second, [&] { return first.messages.size() == 1 && second.messages.size() == 1; }));
    EXPECT_EQ("one", first.messages[0]);
    EXPECT_EQ("two", second.messages[0]);
    delete a;
    delete b;
}

TEST(WebSocketUrlTest, PortComesFromTheHostPartOnly)
{
    struct Case {
        const char* url;
        bool ok;
        bool secure;
        const char* host;
        unsigned port;
        const char* path;
    } cases[] = {
        { "ws://host", true, false, "host", 80, "/" },
        { "ws://host:9000", true, false, "host", 9000, "/" },
        { "host/a/b", true, false, "host", 80, "/a/b" },
        // A secure URL without a port gets 443, not the plain 80 of ws.
        { "wss://server", true, true, "server", 443, "/" },
        { "wss://server:8080/chat?x=1", true, true, "server", 8080, "/chat?x=1" },
        { "ws://host/path?t=12:30", true, false, "host", 80, "/path?t=12:30" },
        { "wss://host/a:b", true, true, "host", 443, "/a:b" },
        // Ports that are no number 1..65535 are refused, not read as by atoi.
        { "ws://host:0/", false, false, "", 0, "" },
        { "ws://host:70000/", false, false, "", 0, "" },
        { "ws://host:12ab/", false, false, "", 0, "" },
        { "ws://:80/", false, false, "", 0, "" },
        { "ws://host/a\r\nX-Evil: 1", false, false, "", 0, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        bool secure = false;
        std::string host, path;
        unsigned port = 0;
        // A wrong verdict ends the whole test at this row, while the comparisons below let the
        // remaining rows run.
        ASSERT_EQ(c.ok, WebSocket::parseUrl(c.url, &secure, &host, &port, &path));
        if (!c.ok)
            continue;
        EXPECT_EQ(c.secure, secure);
        EXPECT_EQ(c.host, host);
        EXPECT_EQ(c.port, port);
        EXPECT_EQ(c.path, path);
    }
}

} // namespace
