// cc.HTTPRequest against a loopback server: bodies, forms, cookies, gzip,
// failures, TLS, cancelling, the per-frame events of the Lua listener and
// the native delegate.

#include "LuaTestSupport.h"
#include "NetworkTestSupport.h"

#include "base/AutoreleasePool.h"
#include "base/Scheduler.h"
#include "extra/HTTPRequest.h"
#include "lua/LuaBinder.h"
#include "lua/bindings/extra/LuaExtraModule.h"
#include "network/TransferPolicy.h"

#include <chrono>
#include <filesystem>
#include <thread>

using cc::extra::HTTPRequest;
using corvid::test::ServerProcess;

namespace {

// One script serves both the fixture's plain HTTP server and the second server that the
// certificate test starts with TLS arguments.
const char* const kLxNetServer = "../../fixtures/extra/net/net_http_server.py";

// Records every listener event in `events` as "name" (progress events as
// "progress@<frame>"); the request's results are read on the end event.
const char* const kLxNetRecorder = R"(
events = {}
frame = 0
result = nil
function listener(e)
    if e.name == "progress" then
        events[#events + 1] = "progress@" .. frame
        last_total, last_dltotal = e.total, e.dltotal
        if on_progress then on_progress(e.request) end
        return
    end
    events[#events + 1] = e.name
    local r = e.request
    result = {
        state = r:getState(), status = r:getResponseStatusCode(), code = r:getErrorCode(),
        message = r:getErrorMessage(), text = r:getResponseString(), data = r:getResponseData(),
        length = r:getResponseDataLength(), headers = r:getResponseHeadersString(),
        cookies = r:getCookieString(),
    }
end
function ends()
    local n = 0
    for _, e in ipairs(events) do if e:sub(1, 8) ~= "progress" then n = n + 1 end end
    return n
end
)";

// Tests share one pattern: run() executes a Lua chunk that starts a request, frames are pumped
// until the recorder has seen an end event, and eval() reads the recorder's globals back as text.
// The chunk, the frames and the checks share one thread, so nothing in Lua changes between pumps.
class LxNetHttpTest : public corvid::test::LuaTest {
protected:
    void SetUp() override
    {
        // The base class goes first because registerModule below works on its Lua state L.
        LuaTest::SetUp();
        std::vector<cc::lua::ClassDecl> decls;
        cc::lua::declareCryptoClasses(decls);
        cc::lua::declareHttpRequestClasses(decls);
        cc::lua::declareNetworkClasses(decls);
        cc::lua::registerModule(L, "cc", decls);
        // run() returns the Lua error text and an empty string on success, so a broken recorder
        // stops the test here.
        ASSERT_EQ(run(kLxNetRecorder), "");
    }

    // The order matters: workers end and the last frames run while the Lua state still exists,
    // because a late event would call into it. The base class is torn down last. The wait's result
    // is ignored, so a stuck worker delays teardown by at most about 15 seconds.
    void TearDown() override
    {
        // Requests let go of themselves once their workers have ended.
        pumpUntil([] { return HTTPRequest::runningWorkers() == 0; });
        frames(2);
        // This setting and the limits below are static and would outlive the test: the certificate
        // test changes the first and the response cap test the second.
        cc::network::TransferPolicy::setDefaultCAFile("");
        HTTPRequest::setResponseLimits(HTTPRequest::DEFAULT_MAX_BODY_BYTES, HTTPRequest::DEFAULT_MAX_HEADER_BYTES);
        LuaTest::TearDown();
    }

    // One frame as the main loop runs it: the frame counter, the scheduler,
    // then the autorelease pool.
    void frame()
    {
        // Counting before the scheduler update gives events sent in that update the current
        // frame's number, so the first frame is 1.
        run("frame = frame + 1");
        cc::Director::getInstance()->getScheduler()->update(1.0f / 60);
        // Clearing the pool last lets an object autoreleased between frames survive the next
        // scheduler update. A script that needs its request after that must retain it.
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    // The condition is tested before the first frame, so one that already holds runs no frame.
    // Returns false once the timeout has passed with the condition still unmet.
    bool pumpUntil(const std::function<bool()>& done, double timeout = 15)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            frame();
            // The pause leaves the worker threads and the server time to make progress between
            // frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Calls the Lua ends(), which counts end events. It is satisfied by an event left from an
    // earlier request, so a test that starts another one must reset `events` first.
    bool waitForEnd() { return pumpUntil([&] { return eval("ends()") != "0"; }); }
    // Mostly used after an end event, so that a wrongly repeated one has time to arrive before the
    // events are checked.
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Unlike the Lua function of the same name, this joins the names of the end events with
    // commas. Comparing it with "completed" therefore also proves there was one end event: a
    // repeat would give "completed,completed".
    std::string ends() { return eval("table.concat((function() local t = {} for _, e in ipairs(events) do if e:sub(1, 8) ~= 'progress' then t[#t + 1] = e end end return t end)(), ',')"); }
    std::string url(const std::string& path) const { return server.url(path); }
    // Makes a single-quoted Lua literal, so it's becomes 'it\'s'. Only the quote is escaped: the
    // text must hold no backslash or line break, which Lua would read as an escape or an error.
    std::string lua(const std::string& text) const
    {
        std::string quoted = "'";
        for (char c : text)
            quoted += c == '\'' ? std::string("\\'") : std::string(1, c);
        return quoted + "'";
    }

    // The test framework builds a new fixture object for each test, so the server starts before
    // SetUp and is not shared between tests. Tests check ok() before they rely on it.
    ServerProcess server{kLxNetServer};
};

// The request bodies the server received, for each way of building one.
TEST_F(LxNetHttpTest, SendsTheBodyEachSetupBuilds)
{
    ASSERT_TRUE(server.ok());
    struct Case {
        const char* setup; // Lua on request `r`, created with `method`
        int method;
        const char* expect; // a substring of the echo
        const char* sent;   // the method the server saw
    };
    // Values go out sorted by key, each pair followed by "&", so adding b and then a gives
    // "a=1&b=2&". A second value for a key replaces the first. Values and raw data replace one
    // another, and either turns method 0 into a POST. Doubled backslashes leave the escapes to
    // Lua, which makes the real zero byte or line break.
    const Case cases[] = {
        {"", 0, R"("body": "", "headers")", "GET"},
        {"", 1, R"("body": "", "headers")", "POST"},
        {"r:addPOSTValue('b', '2'); r:addPOSTValue('a', '1')", 0, R"("body": "a=1&b=2&")", "POST"},
        {"r:addPOSTValue('k y', 'v&w=') r:addPOSTValue('k y', 'last')", 1, R"("body": "k%20y=last&")", "POST"},
        {"r:setPOSTData('a\\0b')", 0, R"("body": "a\u0000b")", "POST"},
        // Empty data changes nothing but drops the values added before.
        {"r:addPOSTValue('a', '1'); r:setPOSTData('')", 0, R"("body": "", "headers")", "GET"},
        {"r:setPOSTData('raw'); r:addPOSTValue('x', '1')", 0, R"("body": "x=1&")", "POST"},
        {"r:addRequestHeader('X-Test: one'); r:addRequestHeader('X-Bad: 1\\r\\nX-Injected: 2')", 0, R"("x-test": "one")", "GET"},
        {"r:setCookieString('a=1; b=2')", 0, R"("cookie": "a=1; b=2")", "GET"},
        {"r:setCookieString('a=1\\r\\nX-Injected: 2')", 0, R"("body": "", "headers")", "GET"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        // Events are reset for each case, or the previous end event would satisfy waitForEnd at
        // once. The Lua assert turns a refused start into error text that run() returns.
        ASSERT_EQ(run("events = {}; r = cc.HTTPRequest:createWithUrl(listener, " + lua(url("/echo")) + ", " +
                      std::to_string(c.method) + ")\n" + c.setup + "\nassert(r:start() == true)"),
                  "");
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(ends(), "completed");
        std::string echo = eval("result.text");
        EXPECT_NE(echo.find(c.expect), std::string::npos) << echo;
        // The echo gives header names in lower case. A header or cookie with a line break in it
        // must not reach the server as a second header.
        EXPECT_EQ(echo.find("x-injected"), std::string::npos) << echo;
        EXPECT_NE(echo.find(R"("user-agent": "libcurl")"), std::string::npos) << echo;
        EXPECT_NE(echo.find(std::string(R"("method": ")") + c.sent + "\""), std::string::npos) << echo;
    }
}

// cc.Network's shortcut hands back a request already under way.
TEST_F(LxNetHttpTest, NetworkShortcutStartsTheRequest)
{
    ASSERT_TRUE(server.ok());
    // A slow answer: the transfer is still under way when the state is read.
    ASSERT_EQ(run("events = {} r = cc.Network:createHTTPRequest(listener, " + lua(url("/slow/20000")) +
                  ", 0) state = r:getState() kind = tolua.type(r)"),
              "");
    EXPECT_EQ(eval("state"), "2"); // in progress
    EXPECT_EQ(eval("kind"), "HTTPRequest");
    ASSERT_TRUE(waitForEnd());
    // Progress events may come before it, so the last entry is checked rather than the whole list.
    EXPECT_EQ(eval("events[#events]"), "completed");
    EXPECT_EQ(eval("result.status"), "200");
}

// The server parses the form and echoes every part as JSON. The file name sent is the last path
// component, and a file added without a type goes out as application/octet-stream.
TEST_F(LxNetHttpTest, MultipartPartsReadByPythonsEmailParser)
{
    ASSERT_TRUE(server.ok());
    corvid::test::TempDir temp;
    const std::string& dir = temp.path();
    corvid::test::writeFile(dir + "/notes.txt", "line one\nline two\n");
    // The explicit length keeps the zero byte; built from the bare literal, the string would end
    // after its first byte.
    corvid::test::writeFile(dir + "/blob.bin", std::string("\x01\x00\x02", 3));
    ASSERT_EQ(run("r = cc.HTTPRequest:createWithUrl(listener, " + lua(url("/echo")) + ", 1)\n"
                  "r:addFormContents('note', 'hello form')\n"
                  "r:addFormFile('upload', " + lua(dir + "/notes.txt") + ", 'text/plain')\n"
                  "r:addFormFile('blob', " + lua(dir + "/blob.bin") + ")\n"
                  "r:start()"),
              "");
    ASSERT_TRUE(waitForEnd());
    std::string echo = eval("result.text");
    for (const char* part : {
             R"({"content": "hello form", "filename": null, "name": "note", "type": null})",
             R"({"content": "line one\nline two\n", "filename": "notes.txt", "name": "upload", "type": "text/plain"})",
             R"({"content": "\u0001\u0000\u0002", "filename": "blob.bin", "name": "blob", "type": "application/octet-stream"})",
         })
        EXPECT_NE(echo.find(part), std::string::npos) << part << "\n" << echo;
}

TEST_F(LxNetHttpTest, CookiesGzipAndBodiesWithZeroBytes)
{
    ASSERT_TRUE(server.ok());
    ASSERT_EQ(run("r = cc.HTTPRequest:createWithUrl(listener, " + lua(url("/cookie")) + ") r:start()"), "");
    ASSERT_TRUE(waitForEnd());
    std::string cookies = eval("result.cookies");
    // The cookie string has one line per cookie with tab-separated fields, name and value last.
    // Matching from the tab to the line end pins both exactly, and the count below rules out
    // further cookies.
    EXPECT_NE(cookies.find("\tflavour\toat\n"), std::string::npos) << cookies;
    EXPECT_NE(cookies.find("\tbatch\t7\n"), std::string::npos) << cookies;
    EXPECT_EQ(std::count(cookies.begin(), cookies.end(), '\n'), 2) << cookies;

    // gzip on the wire, plain text to the script.
    ASSERT_EQ(run("events = {} r = cc.HTTPRequest:createWithUrl(listener, " + lua(url("/gzip")) + ")"
                  "r:setAcceptEncoding(cc.kCCHTTPRequestAcceptEncodingGzip or 1) r:start()"),
              "");
    ASSERT_TRUE(waitForEnd());
    // The headers still name the encoding although the body has already been unpacked.
    EXPECT_NE(eval("result.headers").find("Content-Encoding: gzip\r\n"), std::string::npos);
    EXPECT_EQ(eval("result.text == string.rep('compressed hello ', 100)"), "true");

    // 100,000 bytes, the first zero byte at 73.
    ASSERT_EQ(run("events = {} r = cc.HTTPRequest:createWithUrl(listener, " + lua(url("/bytes/100000")) + ") r:start()"), "");
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(eval("result.length"), "100000");
    EXPECT_EQ(eval("#result.data"), "100000");
    // The text form ends at the first zero byte, while the data form and the length cover the
    // whole body.
    EXPECT_EQ(eval("#result.text"), "73");
    // Finds the first byte that differs from the served pattern, or returns 'same'. Lua counts
    // from 1, hence i - 1. At offset 73 the value is 73 * 7 + 1 = 512, which is 0 modulo 256: the
    // first zero byte.
    const char* const pattern = "(function() for i = 1, #result.data do if result.data:byte(i) ~= ((i - 1) * 7 + 1) % 256 then return i end end return 'same' end)()";
    EXPECT_EQ(eval(pattern), "same");

    // Large bodies, the second in the buffer the first left behind.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(run("events = {} cc.HTTPRequest:createWithUrl(listener, " + lua(url("/bytes/3000000")) + "):start()"), "");
        ASSERT_TRUE(waitForEnd());
        // Gives the finished request frames in which to be let go before the next round starts.
        frames(3);
        EXPECT_EQ(eval("result.length"), "3000000");
        EXPECT_EQ(eval(pattern), "same");
    }
}

// Each case fixes the end event together with the state, HTTP status and libcurl error code,
// because these vary independently: a 404 completes with code 0, and a timeout fails with status
// 200.
TEST_F(LxNetHttpTest, OutcomesOfFailedTransfers)
{
    ASSERT_TRUE(server.ok());
    struct Case {
        std::string url;
        const char* setup;
        const char* end;
        int state, status, code;
    };
    // With a refused connection there is no response, so the status stays 0 and libcurl reports 7.
    // The stalled answer has delivered its status line before the one-second limit ends it with
    // 28. The stall must stay last, as the check after the loop reads its result.
    const Case cases[] = {
        // Status codes of 400 and above are completed transfers.
        {url("/status/404"), "", "completed", 3, 404, 0},
        {"http://127.0.0.1:" + std::to_string(corvid::test::closedPort()) + "/", "", "failed", 5, 0, 7},
        {url("/stall"), "r:setTimeout(1)", "failed", 5, 200, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        ASSERT_EQ(run("events = {} r = cc.HTTPRequest:createWithUrl(listener, " + lua(c.url) + ")\n" + c.setup + "\nr:start()"), "");
        ASSERT_TRUE(waitForEnd());
        frames(3);
        EXPECT_EQ(ends(), c.end);
        EXPECT_EQ(eval("result.state"), std::to_string(c.state));
        EXPECT_EQ(eval("result.status"), std::to_string(c.status));
        EXPECT_EQ(eval("result.code"), std::to_string(c.code));
        // The message must be empty exactly when the error code is 0.
        EXPECT_EQ(eval("result.message == ''"), c.code == 0 ? "true" : "false");
    }
    EXPECT_EQ(eval("result.message"), "Timeout was reached");
}

TEST_F(LxNetHttpTest, SelfSignedCertificateRefusedThenAcceptedWithItsAuthority)
{
    const auto& cert = corvid::test::testCertificate();
    // A second server beside the fixture's own, given the test certificate and its key.
    ServerProcess tls{kLxNetServer, {"--tls", cert.cert, cert.key}};
    ASSERT_TRUE(tls.ok());
    std::string target = lua(tls.url("/status/200", "https"));
    ASSERT_EQ(run("r = cc.HTTPRequest:createWithUrl(listener, " + target + ") r:start()"), "");
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(ends(), "failed");
    // 60 is libcurl's code for a peer certificate that could not be verified.
    EXPECT_EQ(eval("result.code"), "60");

    // A self-signed certificate is its own authority, so naming it as the CA file is enough for
    // the same address to be accepted.
    cc::network::TransferPolicy::setDefaultCAFile(cert.cert);
    ASSERT_EQ(run("events = {} r = cc.HTTPRequest:createWithUrl(listener, " + target + ") r:start()"), "");
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(ends(), "completed");
    EXPECT_EQ(eval("result.text"), "status 200");
}

// A listener reads a transfer's results at its end event: the event goes
// out only once the worker's results are there to read, however a frame
// falls against the worker's last steps. Many transfers at once, polled by
// frames without a pause between them.
TEST_F(LxNetHttpTest, EveryEndEventFindsItsTransfersResults)
{
    ASSERT_TRUE(server.ok());
    // The listener reads the results inside the event and stores them as one line, such as
    // "completed 200 status 200". An event sent too early would show as a different line. It looks
    // up `seen` when called, so each round can swap in a new table.
    ASSERT_EQ(run("function check(e)\n"
                  "    if e.name ~= 'progress' then\n"
                  "        local r = e.request\n"
                  "        seen[#seen + 1] = e.name .. ' ' .. r:getResponseStatusCode() .. ' ' .. r:getResponseString() .. (r:getErrorCode() ~= 0 and (' error ' .. r:getErrorCode()) or '')\n"
                  "    end\n"
                  "end"),
              "");
    const int perRound = 4;
    for (int round = 0; round < 60; ++round) {
        ASSERT_EQ(run("seen = {} for i = 1, " + std::to_string(perRound) + " do cc.HTTPRequest:createWithUrl(check, " +
                      lua(url("/status/200")) + "):start() end"),
                  "");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // pumpUntil is not used here because it sleeps between frames; running them back to back
        // makes a frame more likely to fall among a worker's last steps.
        while (eval("#seen") != std::to_string(perRound) && std::chrono::steady_clock::now() < deadline)
            frame();
        ASSERT_EQ(eval("#seen"), std::to_string(perRound));
        EXPECT_EQ(eval("(function() for _, s in ipairs(seen) do if s ~= 'completed 200 status 200' then return s end end "
                       "return 'all' end)()"),
                  "all")
            << "round " << round;
    }
}

// One progress event in every frame while the transfer runs, then one end
// event; a cancel mid-transfer is reported once as "cancelled".
TEST_F(LxNetHttpTest, ProgressEveryFrameAndCancelReportedOnce)
{
    ASSERT_TRUE(server.ok());
    // The request is retained because it is queried after its end. The recorder updates
    // last_dltotal before it calls on_progress, so the cancel comes from inside a progress event,
    // once more than 20000 of the 200000 bytes have arrived.
    ASSERT_EQ(run("r = cc.HTTPRequest:createWithUrl(listener, " + lua(url("/slow/200000")) + ")\n"
                  "r:retain() r:start()\n"
                  "on_progress = function(req) if last_dltotal > 20000 then req:cancel() end end"),
              "");
    ASSERT_TRUE(waitForEnd());
    frames(20);
    EXPECT_EQ(ends(), "cancelled");
    // The total is the full body size, known while the transfer is still running.
    EXPECT_EQ(eval("last_total"), "200000");
    // Progress events came in consecutive frames, one each, from frame 1.
    EXPECT_EQ(eval("(function() for i, e in ipairs(events) do if e:sub(1, 8) == 'progress' and e ~= 'progress@' .. i then return e end end return 'ok' end)()"),
              "ok");
    // Without enough entries the check above could pass with hardly any progress events to look
    // at.
    EXPECT_GT(std::stoi(eval("#events")), 3);
    // The code and length below are read once no worker is running, so they can no longer change.
    pumpUntil([] { return HTTPRequest::runningWorkers() == 0; });
    EXPECT_EQ(eval("r:getState()"), "4");
    // 42 is libcurl's code for a transfer aborted by a callback.
    EXPECT_EQ(eval("r:getErrorCode()"), "42");
    EXPECT_LT(std::stoi(eval("r:getResponseDataLength()")), 200000);
    run("r:release()");
}

// start runs once, on an Idle request; setters after it change nothing.
TEST_F(LxNetHttpTest, StartOnceAndSettersIgnoredAfterStart)
{
    ASSERT_TRUE(server.ok());
    // All the late setters run in the same chunk as start, before any frame. Had the new address
    // taken effect, the request would not have reached the echo server.
    ASSERT_EQ(run("r = cc.HTTPRequest:createWithUrl(listener, " + lua(url("/echo")) + ") r:retain()\n"
                  "first = r:start() second = r:start()\n"
                  "r:setRequestUrl('http://127.0.0.1:1/') r:addRequestHeader('X-Late: 1') r:setTimeout(0)\n"
                  "url_after = r:getRequestUrl()"),
              "");
    EXPECT_EQ(eval("first"), "true");
    EXPECT_EQ(eval("second"), "false");
    EXPECT_EQ(eval("url_after"), url("/echo"));
    ASSERT_TRUE(waitForEnd());
    frames(3);
    EXPECT_EQ(ends(), "completed");
    EXPECT_EQ(eval("result.text").find("x-late"), std::string::npos);
    // A finished request does not become Idle again, so it cannot be started a second time.
    EXPECT_EQ(eval("r:start()"), "false");
    run("r:release()");

    // Cancelled before start: never started, never reported.
    ASSERT_EQ(run("events = {} c = cc.HTTPRequest:createWithUrl(listener, " + lua(url("/echo")) + ")"
                  "c:cancel() started = c:start() state = c:getState()"),
              "");
    // The request is not retained and goes with these frames, which is why its state was stored in
    // a global beforehand.
    frames(5);
    EXPECT_EQ(eval("started"), "false");
    EXPECT_EQ(eval("state"), "4");
    EXPECT_EQ(eval("#events"), "0");
}

TEST_F(LxNetHttpTest, ResponseCapFailsTheTransfer)
{
    ASSERT_TRUE(server.ok());
    // The body limit is 4096 bytes, so the 5000-byte answer exceeds it; the header limit of 1 MiB
    // is far from reached.
    HTTPRequest::setResponseLimits(4096, 1 << 20);
    ASSERT_EQ(run("r = cc.HTTPRequest:createWithUrl(listener, " + lua(url("/bytes/5000")) + ") r:start()"), "");
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(ends(), "failed");
    // 23 is libcurl's write error, reported when the receiving side does not accept the data.
    EXPECT_EQ(eval("result.code"), "23");
}

TEST_F(LxNetHttpTest, SaveResponseDataReplacesTheFileWhole)
{
    ASSERT_TRUE(server.ok());
    corvid::test::TempDir temp;
    const std::string& dir = temp.path();
    corvid::test::writeFile(dir + "/old.bin", "previous");
    ASSERT_EQ(run("r = cc.HTTPRequest:createWithUrl(listener, " + lua(url("/bytes/40000")) + ") r:retain() r:start()"), "");
    ASSERT_TRUE(waitForEnd());
    // The return value is the number of bytes written, and 0 on failure.
    EXPECT_EQ(eval("r:saveResponseData(" + lua(dir + "/old.bin") + ")"), "40000");
    std::string saved = corvid::test::readFile(dir + "/old.bin");
    ASSERT_EQ(saved.size(), 40000u);
    // Pushed with its length, as the content holds zero bytes. It is compared with the copy taken
    // at the end event and with what the request still holds after saving.
    lua_pushlstring(L, saved.data(), saved.size());
    lua_setglobal(L, "saved");
    EXPECT_EQ(eval("saved == result.data and r:getResponseData() == saved"), "true");
    EXPECT_EQ(static_cast<unsigned char>(saved[73]), 0u);
    // A target that cannot be replaced: nothing written, no file left over.
    EXPECT_EQ(eval("r:saveResponseData(" + lua(dir) + ")"), "0");
    EXPECT_EQ(eval("r:saveResponseData(" + lua(dir + "/missing/x.bin") + ")"), "0");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"old.bin"});
    run("r:release()");
}

// A script may drop its request right after start; the receiver is
// checked on every call.
TEST_F(LxNetHttpTest, DroppedRequestStillReportsAndDeadReceiversRaise)
{
    ASSERT_TRUE(server.ok());
    // No Lua variable holds the request, and the forced collection removes the script's handle.
    // The transfer must still run and report.
    ASSERT_EQ(run("cc.HTTPRequest:createWithUrl(listener, " + lua(url("/status/200")) + "):start() collectgarbage()"), "");
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(ends(), "completed");
    frames(3);
    // Not started: it lives to the end of its frame; later calls raise.
    ASSERT_EQ(run("unstarted = cc.HTTPRequest:createWithUrl(listener, 'http://127.0.0.1:1/')"), "");
    frames(1);
    EXPECT_NE(run("unstarted:getState()"), "");
    // A plain table and an object of another class must raise a Lua error, which run() returns as
    // text.
    EXPECT_NE(run("cc.HTTPRequest.getState({})"), "");
    EXPECT_NE(run("cc.HTTPRequest.start(cc.Node:create())"), "");
}

TEST_F(LxNetHttpTest, NativeDelegateHearsTheOutcomeOnce)
{
    ASSERT_TRUE(server.ok());
    // Requests get a plain pointer to this local object, so it has to outlive them; the test pumps
    // until no worker is left.
    struct Recorder : cc::extra::HTTPRequestDelegate {
        std::vector<std::string> calls;
        void requestFinished(HTTPRequest* r) override { calls.push_back("finished " + r->getResponseString()); }
        void requestFailed(HTTPRequest* r) override { calls.push_back("failed " + std::to_string(r->getErrorCode())); }
    } recorder;
    HTTPRequest::createWithUrl(&recorder, url("/status/201"))->start();
    HTTPRequest::createWithUrl(&recorder, "http://127.0.0.1:" + std::to_string(corvid::test::closedPort()) + "/")->start();
    auto* cancelled = HTTPRequest::createWithUrl(&recorder, url("/slow/100000"));
    cancelled->start();
    // No frame has run since creation, so the pointer is still valid. The cancel must add no
    // entry, hence two expected calls for three requests.
    cancelled->cancel();
    pumpUntil([&] { return recorder.calls.size() >= 2 && HTTPRequest::runningWorkers() == 0; });
    frames(3);
    // The two transfers end in no fixed order, so the calls are sorted before the comparison.
    std::sort(recorder.calls.begin(), recorder.calls.end());
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"failed 7", "finished status 201"}));
}

TEST_F(LxNetHttpTest, ShutdownAbortsRunningWorkers)
{
    ASSERT_TRUE(server.ok());
    // The body is large and slow enough for the transfer to be still running after the three
    // frames.
    ASSERT_EQ(run("cc.HTTPRequest:createWithUrl(listener, " + lua(url("/slow/10000000")) + "):start()"), "");
    frames(3);
    EXPECT_EQ(HTTPRequest::runningWorkers(), 1);
    auto t0 = std::chrono::steady_clock::now();
    HTTPRequest::shutdownWorkers();
    // No frame runs in between, so shutdownWorkers itself must wait for the workers to end. The
    // time limit below shows that it aborts them rather than letting the transfer finish.
    EXPECT_EQ(HTTPRequest::runningWorkers(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    // The end event still arrives through the frames pumped afterwards. The code is 42 as with a
    // cancel, but the event is "failed", because the script did not ask for the stop.
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(ends(), "failed");
    EXPECT_EQ(eval("result.code"), "42");
}

} // namespace
