// cc.XMLHttpRequest from Lua: its registration and texts, the state kept
// by open and the header parser without a network, and real transfers
// against the network tests' loopback HTTP server (GET, bodies, header
// order, byte-array and JSON responses, 204, 404, a closed port, abort,
// refused sends and the reference a pending request holds on itself).

#include "LuaTestSupport.h"
#include "NetworkTestSupport.h"

#include "base/AutoreleasePool.h"
#include "lua/bindings/network/LuaNetworkModule.h"
#include "lua/bindings/network/LuaXMLHttpRequest.h"
#include "lua/tolua_fix.h"
#include "network/HttpRequest.h"
#include "network/HttpResponse.h"

#include <chrono>
#include <string>
#include <thread>

using corvid::test::closedPort;
using corvid::test::invalidArgs;
using corvid::test::fetch;
using corvid::test::pumpFor;
using corvid::test::pumpUntil;
using corvid::test::ServerProcess;
using cc::LuaMinXmlHttpRequest;
using cc::network::HttpRequest;

namespace {

// Every handler call is recorded in `calls` as "<argument count>:<first
// argument>".
const char* const kXhRecorder = R"(
calls = {}
function watch(x)
    x:registerScriptHandler(function(...)
        calls[#calls + 1] = select("#", ...) .. ":" .. tostring((...))
    end)
    return x
end
)";

class XhXhrTest : public corvid::test::LuaTest {
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        cc::registerLuaNetworkModule(L);
        ASSERT_EQ(run(kXhRecorder), "");
    }

    int calls() { return std::stoi(eval("#calls")); }
    bool waitForCalls(int n) { return pumpUntil([&] { return calls() >= n; }); }
    void endFrame() { cc::PoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(XhXhrTest, RegistersTheClassWithItsPropertiesAndTexts)
{
    EXPECT_TRUE(classIs("cc.XMLHttpRequest", "cc.Ref",
                        "new open send abort setRequestHeader getAllResponseHeaders getResponseHeader "
                        "registerScriptHandler unregisterScriptHandler"));
    auto keys = [&](const char* table) {
        return eval(std::string("(function() local t = {} for k in pairs(debug.getregistry()['cc.XMLHttpRequest']['") + table +
                    "']) do t[#t + 1] = k end table.sort(t) return table.concat(t, ' ') end)()");
    };
    EXPECT_EQ(keys(".get"), "readyState response responseText responseType status statusText timeout withCredentials");
    EXPECT_EQ(keys(".set"), "responseType timeout withCredentials");
    EXPECT_EQ(eval("tolua.type(cc.XMLHttpRequest:new())"), "cc.XMLHttpRequest");

    ASSERT_EQ(run("x = cc.XMLHttpRequest:new(); node = cc.Node:create()"), "");
    const std::string fn = " function of XMLHttpRequest wrong number of arguments: ";
    const struct {
        const char* code;
        std::string text;
    } cases[] = {
        {"cc.XMLHttpRequest:new(1)", "XMLHttpRequest has wrong number of arguments: 1, was expecting 0 \n"},
        {"x:open('GET')", "'open'" + fn + "1, was expecting 2\n"},
        {"x:open()", "'open'" + fn + "0, was expecting 2\n"},
        {"x:setRequestHeader('a')", "'setRequestHeader'" + fn + "1, was expecting 2\n"},
        {"x:setRequestHeader('a', 'b', 'c')", "'setRequestHeader'" + fn + "3, was expecting 2\n"},
        {"x:getAllResponseHeaders(1)", "'getAllResponseHeaders'" + fn + "1, was expecting 0\n"},
        {"x:getResponseHeader()", "'getResponseHeader'" + fn + "0, was expecting 1\n"},
        {"x:registerScriptHandler()", "'registerScriptHandler'" + fn + "0, was expecting 1\n"},
        {"x:unregisterScriptHandler(1)", "'unregisterScriptHandler'" + fn + "1, was expecting 0\n"},
        // Header texts that would end the line early are refused.
        {"x:setRequestHeader('X-A', 'b\\r\\nX-Evil: 1')", invalidArgs("lua_cc_XMLHttpRequest_setRequestHeader")},
        {"x:setRequestHeader('X-A\\n', 'b')", invalidArgs("lua_cc_XMLHttpRequest_setRequestHeader")},
        {"x:setRequestHeader('X-A', 'b\\0c')", invalidArgs("lua_cc_XMLHttpRequest_setRequestHeader")},
        // Receivers are checked.
        {"cc.XMLHttpRequest.open(nil, 'GET', 'u')", invalidArgs("lua_cc_XMLHttpRequest_open")},
        {"cc.XMLHttpRequest.send(node)", invalidArgs("lua_cc_XMLHttpRequest_send")},
        {"cc.XMLHttpRequest.abort(42)", invalidArgs("lua_cc_XMLHttpRequest_abort")},
        {"local get = debug.getregistry()['cc.XMLHttpRequest']['.get'].status; get(node)",
         "invalid 'self' in accessing variable 'status'"},
        // The setters count the value given (tolua calls them with one).
        {"debug.getregistry()['cc.XMLHttpRequest']['.set'].timeout(x)", "'setTimeout'" + fn + "0, was expecting 1\n"},
        {"debug.getregistry()['cc.XMLHttpRequest']['.set'].responseType(x, 1, 2)",
         "'setResponseType'" + fn + "2, was expecting 1\n"},
        {"debug.getregistry()['cc.XMLHttpRequest']['.set'].withCredentials(x, 1, 2, 3)",
         "'setWithCredentials'" + fn + "3, was expecting 1\n"},
    };
    for (const auto& c : cases)
        expectError(c.code, c.text);
    // Nothing refused was stored, and the calls that never raise do not.
    EXPECT_EQ(run("x:abort(1); x:abort(); x:open(nil, {}); x:setRequestHeader(1, 2)"), "");
}

TEST_F(XhXhrTest, OpenAndPropertiesKeepTheScriptsValues)
{
    ASSERT_EQ(run("x = cc.XMLHttpRequest:new()"), "");
    auto* x = globalObject<LuaMinXmlHttpRequest>("x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(eval("x.readyState .. x.status .. '[' .. x.statusText .. ']' .. x.responseType .. x.timeout"), "00[]00");
    EXPECT_EQ(eval("x.withCredentials"), "true");
    EXPECT_EQ(eval("x.responseText"), "");

    // The method picks the request type exactly; the URL rule for JSON.
    const struct {
        const char* method;
        const char* url;
        HttpRequest::Type type;
        const char* responseType;
    } opens[] = {
        {"GET", "http://h/data.json", HttpRequest::Type::GET, "4"},
        {"get", "x.json", HttpRequest::Type::GET, "4"},
        {"post", "http://h/a", HttpRequest::Type::POST, "1"},
        {"PUT", "http://h/a", HttpRequest::Type::PUT, "1"},
        {"delete", "http://h/a", HttpRequest::Type::DELETE, "1"},
        {"Post", "http://h/a", HttpRequest::Type::UNKNOWN, "1"},
        {"PATCH", "http://h/a", HttpRequest::Type::UNKNOWN, "1"},
        {"GET", ".json", HttpRequest::Type::GET, "1"}, // five characters only
        {"GET", "a.JSON", HttpRequest::Type::GET, "1"},
    };
    for (const auto& o : opens) {
        ASSERT_EQ(run(std::string("x.responseType = 1; x:open('") + o.method + "', '" + o.url + "')"), "");
        ASSERT_NE(x->getHttpRequest(), nullptr);
        EXPECT_EQ(x->getHttpRequest()->getRequestType(), o.type) << o.method;
        EXPECT_EQ(x->getHttpRequest()->getUrl(), o.url);
        EXPECT_EQ(eval("x.responseType"), o.responseType) << o.url;
        EXPECT_EQ(eval("x.readyState"), "1");
    }
    // A type set after open stands; the async flag is the third argument's
    // truth, true when absent; further arguments are ignored.
    ASSERT_EQ(run("x:open('GET', 'a.json'); x.responseType = 1"), "");
    EXPECT_EQ(eval("x.responseType"), "1");
    EXPECT_TRUE(x->isAsync());
    ASSERT_EQ(run("x:open('GET', 'u', false, 'extra', {})"), "");
    EXPECT_FALSE(x->isAsync());
    ASSERT_EQ(run("x:open(1, 2)"), "");
    EXPECT_EQ(x->getMethod(), "1");
    EXPECT_EQ(x->getUrl(), "2");

    // Assignments: numbers truncate, other values make 0; withCredentials
    // takes the value's truth; timeout wraps as an unsigned 32-bit number.
    const struct {
        const char* assignment;
        const char* read;
        const char* value;
    } sets[] = {
        {"x.responseType = 2.9", "x.responseType", "2"},
        {"x.responseType = -1.5", "x.responseType", "-1"},
        {"x.responseType = 'abc'", "x.responseType", "0"},
        {"x.responseType = 0/0", "x.responseType", "0"},
        {"x.responseType = 1e300", "x.responseType", "-1"},
        {"x.withCredentials = 0", "x.withCredentials", "true"},
        {"x.withCredentials = nil", "x.withCredentials", "false"},
        {"x.withCredentials = 'yes'", "x.withCredentials", "true"},
        {"x.timeout = 30.7", "x.timeout", "30"},
        {"x.timeout = -1", "x.timeout", "4294967295"},
        {"x.timeout = 'soon'", "x.timeout", "0"},
    };
    for (const auto& s : sets) {
        ASSERT_EQ(run(s.assignment), "") << s.assignment;
        EXPECT_EQ(eval(s.read), s.value) << s.assignment;
    }
    // Before completion: text gives "", byte arrays and JSON give nil.
    const std::pair<const char*, const char*> before[] = {{"0", "''"}, {"1", "nil"}, {"4", "nil"}, {"3", "''"}};
    for (const auto& b : before)
        EXPECT_EQ(eval(std::string("(function() x.responseType = ") + b.first + " return x.response == " + b.second + " end)()"), "true")
            << b.first;
}

TEST_F(XhXhrTest, HeaderLinesAreParsedAsReceived)
{
    LuaMinXmlHttpRequest x;
    const struct {
        const char* line;
        const char* statusText;
    } statusLines[] = {
        {"HTTP/1.1 200 OK\r", "200 OK\r"},
        {"HTTP/1.1 204 No Content", "204 No"},
        {"  HTTP/1.0   301   Moved  ", "301 Moved"},
        {"HTTP/2", " "},
        {"xHTTPx 1 2 HTTP 3 4", "3 4"}, // every word holding HTTP; the scan skips the two taken
        {"HTTP HTTP a", "HTTP a"},
        {"http/1.1 500 Bad", "HTTP a"}, // lower case: unchanged
    };
    for (const auto& s : statusLines) {
        x._parseHeaderLine(s.line);
        EXPECT_EQ(x.getStatusText(), s.statusText) << s.line;
    }
    x._parseHeaderLine("Content-Type: text/html\r");
    x._parseHeaderLine("X-Time: 12:30\r");
    x._parseHeaderLine("X-Time: later");
    x._parseHeaderLine(":no name");
    x._parseHeaderLine("");
    x._parseHeaderLine("\r");
    ASSERT_NE(x.findResponseHeader("Content-Type"), nullptr);
    EXPECT_EQ(*x.findResponseHeader("Content-Type"), " text/html\r");
    EXPECT_EQ(x.findResponseHeader("content-type"), nullptr);
    EXPECT_EQ(x.getAllResponseHeaders(), ": no name\nContent-Type:  text/html\r\nX-Time:  later\n");
}

// A stored header comes back as one string; a name not stored gives no
// value at all, not even nil.
TEST_F(XhXhrTest, ResponseHeaderLookupGivesTheValueOrNoValue)
{
    ASSERT_EQ(run("x = cc.XMLHttpRequest:new()"), "");
    auto* x = globalObject<LuaMinXmlHttpRequest>("x");
    ASSERT_NE(x, nullptr);
    x->_parseHeaderLine("Content-Type: text/html\r");
    x->_parseHeaderLine("5: five");
    const struct {
        const char* call;
        const char* result;
    } lookups[] = {
        {"select('#', x:getResponseHeader('Content-Type')) .. x:getResponseHeader('Content-Type')", "1 text/html\r"},
        {"select('#', x:getResponseHeader(5)) .. x:getResponseHeader(5)", "1 five"},
        {"select('#', x:getResponseHeader('content-type'))", "0"},
        {"select('#', x:getResponseHeader(nil))", "0"},
        {"select('#', x:getResponseHeader({}))", "0"},
    };
    for (const auto& l : lookups)
        EXPECT_EQ(eval(l.call), l.result) << l.call;
}

TEST_F(XhXhrTest, ResponsesAreStoredByOutcome)
{
    // Completions made by hand: the client's response records as a
    // transfer would fill them.
    auto respond = [](LuaMinXmlHttpRequest& x, bool ok, long code, const std::string& header, const std::string& body) {
        auto* request = new HttpRequest();
        auto* response = new cc::network::HttpResponse(request);
        response->setSucceed(ok);
        response->setResponseCode(code);
        response->setResponseHeader(std::vector<char>(header.begin(), header.end()));
        response->setResponseData(std::vector<char>(body.begin(), body.end()));
        x.storeResponse(response);
        response->release();
        request->release();
    };
    const std::string header = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n";
    {
        LuaMinXmlHttpRequest x;
        x.open("GET", "u", true);
        respond(x, true, 200, header, std::string("A\0B", 3));
        EXPECT_EQ(x.getReadyState(), 4);
        EXPECT_EQ(x.getStatus(), 200);
        EXPECT_EQ(x.getStatusText(), "200 OK\r");
        EXPECT_EQ(x.getBody(), std::string("A\0B", 3));
        EXPECT_FALSE(x.hasError());
    }
    {
        // 201 to 299: headers and status text, status 0, no body.
        LuaMinXmlHttpRequest x;
        x.open("GET", "u", true);
        respond(x, true, 201, "HTTP/1.1 201 Created\r\nLocation: /n\r\n", "made");
        EXPECT_EQ(x.getReadyState(), 1);
        EXPECT_EQ(x.getStatus(), 0);
        EXPECT_EQ(x.getStatusText(), "201 Created\r");
        EXPECT_EQ(x.getBody(), "");
        ASSERT_NE(x.findResponseHeader("Location"), nullptr);
    }
    {
        // A failure with a code stores nothing; without one (0, or the
        // client's -1) it sets the error flag.
        LuaMinXmlHttpRequest x;
        x.open("GET", "u", true);
        respond(x, false, 404, "HTTP/1.1 404 Not Found\r\nA: b\r\n", "gone");
        EXPECT_EQ(x.getStatusText(), "");
        EXPECT_EQ(x.getAllResponseHeaders(), "");
        EXPECT_FALSE(x.hasError());
        for (long code : {0L, -1L}) {
            respond(x, false, code, "", "");
            EXPECT_TRUE(x.hasError()) << code;
            EXPECT_EQ(x.getStatus(), 0);
            EXPECT_EQ(x.getReadyState(), 1);
        }
    }
}

TEST_F(XhXhrTest, TheRequestRecordOfAnUnsentObjectIsReleased)
{
    ASSERT_EQ(run("x = cc.XMLHttpRequest:new(); x:open('GET', 'http://127.0.0.1:1/')"), "");
    HttpRequest* record = globalObject<LuaMinXmlHttpRequest>("x")->getHttpRequest();
    ASSERT_NE(record, nullptr);
    record->retain();
    EXPECT_EQ(record->getReferenceCount(), 2u);
    // Lua owns nothing: the end of the frame destroys the object.
    EXPECT_EQ(eval("tolua.takeownership(x)"), "false");
    endFrame();
    EXPECT_EQ(eval("tolua.isnull(x)"), "true");
    EXPECT_EQ(record->getReferenceCount(), 1u);
    record->release();
    // The dead object refuses every call and property.
    expectError("x:open('GET', 'u')", "invalid 'self' in function 'lua_cc_XMLHttpRequest_open' (the object is dead: its last reference was released)");
    expectError("x:send()", "invalid 'self' in function 'lua_cc_XMLHttpRequest_send' (the object is dead: its last reference was released)");
    EXPECT_NE(run("local s = x.status").find("invalid 'self' in accessing variable 'status'"), std::string::npos);
}

TEST_F(XhXhrTest, HandlersAreReplacedAndReleasedWithTheirObject)
{
    auto held = [&] {
        return std::stoi(eval("(function() local n = 0 for _ in pairs(debug.getregistry()['" TOLUA_REFID_FUNCTION_MAPPING
                              "'] or {}) do n = n + 1 end return n end)()"));
    };
    const int before = held();
    ASSERT_EQ(run("x = cc.XMLHttpRequest:new(); x:registerScriptHandler(function() end)"), "");
    EXPECT_EQ(held(), before + 1);
    // A second handler replaces the first; a value that is no function
    // leaves none.
    ASSERT_EQ(run("x:registerScriptHandler(function() end)"), "");
    EXPECT_EQ(held(), before + 1);
    ASSERT_EQ(run("x:registerScriptHandler(42)"), "");
    EXPECT_EQ(held(), before);
    ASSERT_EQ(run("x:registerScriptHandler(print); x:unregisterScriptHandler(); x:unregisterScriptHandler()"), "");
    EXPECT_EQ(held(), before);
    // Destroyed with its object.
    ASSERT_EQ(run("x:registerScriptHandler(function() end)"), "");
    EXPECT_EQ(held(), before + 1);
    endFrame();
    EXPECT_EQ(held(), before);
}

class XhXhrServerTest : public XhXhrTest {
protected:
    void SetUp() override
    {
        XhXhrTest::SetUp();
        ASSERT_TRUE(server.ok());
        setGlobal("base", server.url(""));
    }
    std::string hits(const std::string& path) { return fetch(server.url("/hits?path=" + path)); }

    ServerProcess server { "http_server.py" };
};

TEST_F(XhXhrServerTest, GetStoresStatusHeadersAndBodyAndCallsTheHandlerOnceOnTheMainThread)
{
    ASSERT_EQ(run("x = watch(cc.XMLHttpRequest:new()); x:open('GET', base .. '/echo');"
                  "x:setRequestHeader('B', '1'); x:setRequestHeader('a', '2');"
                  "x:setRequestHeader('Accept', 'a'); x:setRequestHeader('Accept', 'b'); x:send()"),
              "");
    // The sent object holds itself: the end of the frame keeps it (this
    // test keeps it past its completion too).
    auto* x = globalObject<LuaMinXmlHttpRequest>("x");
    ASSERT_NE(x, nullptr);
    x->retain();
    endFrame();
    EXPECT_EQ(x->getReferenceCount(), 2u);
    // The transfer finishes on its own thread; the handler waits for the
    // main thread's queue: waiting without running it calls nothing.
    for (int i = 0; i < 500 && hits("/echo") != "1"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(hits("/echo"), "1");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(calls(), 0);
    ASSERT_TRUE(waitForCalls(1));
    pumpFor(0.2);
    EXPECT_EQ(eval("table.concat(calls, '|')"), "1:");

    EXPECT_EQ(eval("x.readyState .. ' ' .. x.status"), "4 200");
    EXPECT_EQ(eval("x.statusText"), "200 OK\r");
    EXPECT_EQ(eval("x:getResponseHeader('Content-Type')"), " application/json\r");
    EXPECT_EQ(eval("select('#', x:getResponseHeader('content-type'))"), "0");
    EXPECT_NE(eval("x:getAllResponseHeaders()").find("Content-Type:  application/json\r\n"), std::string::npos);
    EXPECT_NE(eval("x:getAllResponseHeaders()").find("X-Reply:  pong\r\n"), std::string::npos);
    const std::string body = eval("x.responseText");
    EXPECT_EQ(eval("x.response == x.responseText"), "true");
    EXPECT_NE(body.find("\"method\": \"GET\""), std::string::npos) << body;
    // One line per name, the values of a repeated name joined by ",", the
    // lines sorted bytewise by name.
    size_t accept = body.find("\"accept\": \"a,b\"");
    size_t upperB = body.find("\"b\": \"1\"");
    size_t lowerA = body.find("\"a\": \"2\"");
    ASSERT_NE(accept, std::string::npos) << body;
    ASSERT_NE(upperB, std::string::npos) << body;
    ASSERT_NE(lowerA, std::string::npos) << body;
    EXPECT_LT(accept, upperB);
    EXPECT_LT(upperB, lowerA);

    // The handler stays registered: the object opens and sends again.
    ASSERT_EQ(run("x:open('GET', base .. '/status/200'); x:send()"), "");
    ASSERT_TRUE(waitForCalls(2));
    EXPECT_EQ(eval("x.responseText"), "status 200");
    // Unregistered, no call.
    ASSERT_EQ(run("x:unregisterScriptHandler(); x:open('GET', base .. '/status/200'); x:send()"), "");
    EXPECT_EQ(x->getReferenceCount(), 2u) << "held by this test and by the transfer";
    ASSERT_TRUE(pumpUntil([&] { return x->getReferenceCount() == 1; })) << "completed";
    EXPECT_EQ(hits("/status/200"), "2");
    EXPECT_EQ(calls(), 2);
    x->release();
}

TEST_F(XhXhrServerTest, BodiesGoOutOnlyWithPostAndPut)
{
    const struct {
        const char* method;
        const char* body;
        const char* sentMethod; // null: never sent
        const char* sentBody;
    } cases[] = {
        {"POST", "'a\\0b'", "POST", "a\\u0000b"},
        {"post", "42", "POST", "42"},
        {"PUT", "'put me'", "PUT", "put me"},
        {"GET", "'dropped'", "GET", ""},
        {"POST", "''", "POST", ""},
        {"POST", "'x', 'too many'", "POST", ""},
        {"Post", "'mixed case'", nullptr, nullptr},
    };
    int expectedCalls = 0;
    for (const auto& c : cases) {
        ASSERT_EQ(run(std::string("x = watch(cc.XMLHttpRequest:new()); x:open('") + c.method + "', base .. '/echo'); x:send(" + c.body + ")"),
                  "");
        ASSERT_TRUE(waitForCalls(++expectedCalls)) << c.method << " " << c.body;
        if (!c.sentMethod) {
            EXPECT_EQ(eval("x.status .. ' ' .. x.readyState .. ' [' .. x.statusText .. ']'"), "0 1 []");
            continue;
        }
        const std::string echo = eval("x.responseText");
        EXPECT_NE(echo.find(std::string("\"method\": \"") + c.sentMethod + "\""), std::string::npos) << echo;
        EXPECT_NE(echo.find(std::string("\"body\": \"") + c.sentBody + "\""), std::string::npos) << echo;
    }
    // The mixed-case method never reached the server.
    EXPECT_EQ(hits("/echo"), std::to_string(expectedCalls - 1));
}

TEST_F(XhXhrServerTest, ResponseTypesAndFailedTransfers)
{
    // Byte arrays: the body's bytes as numbers.
    ASSERT_EQ(run("b = watch(cc.XMLHttpRequest:new()); b.responseType = 1; b:open('GET', base .. '/status/200'); b:send()"), "");
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_EQ(eval("#b.response .. ':' .. table.concat(b.response, ',')"), "10:115,116,97,116,117,115,32,50,48,48");
    // A URL ending in .json reads as JSON text.
    ASSERT_EQ(run("j = watch(cc.XMLHttpRequest:new()); j:open('GET', base .. '/echo?as=.json'); j:send()"), "");
    ASSERT_TRUE(waitForCalls(2));
    EXPECT_EQ(eval("j.responseType"), "4");
    EXPECT_EQ(eval("type(j.response) == 'string' and j.response == j.responseText and #j.response > 10"), "true");

    const struct {
        std::string url;
        const char* statusText;
    } failures[] = {
        {"/status/204", "204 No"}, // succeeded, but not 200
        {"/status/404", ""},       // failed with a code: nothing stored
        {"http://127.0.0.1:" + std::to_string(closedPort()) + "/", ""},
    };
    int n = 2;
    for (const auto& f : failures) {
        std::string url = f.url[0] == '/' ? "base .. '" + f.url + "'" : "'" + f.url + "'";
        ASSERT_EQ(run("f = watch(cc.XMLHttpRequest:new()); f.responseType = 1; f:open('GET', " + url + "); f:send()"), "");
        ASSERT_TRUE(waitForCalls(++n)) << f.url;
        pumpFor(0.1);
        EXPECT_EQ(calls(), n) << "one call for " << f.url;
        EXPECT_EQ(eval("calls[#calls]"), "1:");
        EXPECT_EQ(eval("f.status .. ' ' .. f.readyState"), "0 1") << f.url;
        EXPECT_EQ(eval("f.statusText"), f.statusText) << f.url;
        EXPECT_EQ(eval("f.response"), "nil") << f.url;
        EXPECT_EQ(eval("f.responseText"), "") << f.url;
    }
}

TEST_F(XhXhrServerTest, AbortAndRefusedSendsGiveTheirReferenceBack)
{
    ASSERT_EQ(run("x = watch(cc.XMLHttpRequest:new()); x:open('GET', base .. '/status/200')"), "");
    auto* x = globalObject<LuaMinXmlHttpRequest>("x");
    ASSERT_NE(x, nullptr);
    x->retain();
    // A second send while the first is pending is refused.
    ASSERT_EQ(run("x:send(); x:send()"), "");
    EXPECT_EQ(x->getReferenceCount(), 3u);
    ASSERT_TRUE(waitForCalls(1));
    pumpFor(0.3);
    EXPECT_EQ(calls(), 1);
    EXPECT_EQ(hits("/status/200"), "1");
    EXPECT_EQ(x->getReferenceCount(), 2u);

    // Aborted: the completion only gives the reference back.
    ASSERT_EQ(run("x:open('GET', base .. '/status/200'); x:send(); x:abort()"), "");
    EXPECT_EQ(eval("x.readyState"), "0");
    ASSERT_TRUE(pumpUntil([&] { return x->getReferenceCount() == 2; }));
    pumpFor(0.1);
    EXPECT_EQ(calls(), 1);
    EXPECT_EQ(eval("x.readyState"), "0");

    // Aborted, opened and sent again at once: the first completion does
    // not pass for the second one's.
    ASSERT_EQ(run("x:open('GET', base .. '/status/404'); x:send(); x:abort(); x:open('GET', base .. '/echo'); x:send()"), "");
    ASSERT_TRUE(pumpUntil([&] { return x->getReferenceCount() == 2; }));
    EXPECT_EQ(calls(), 2);
    EXPECT_EQ(eval("x.status"), "200");
    EXPECT_NE(eval("x.responseText").find("\"path\": \"/echo\""), std::string::npos);
    x->release();

    // Nothing refers to a pending request but itself: it survives the
    // collector and the end of the frame, and completes.
    ASSERT_EQ(run("do local y = cc.XMLHttpRequest:new(); y:open('GET', base .. '/status/200');"
                  " y:registerScriptHandler(function() late = y.status end); y:send() end; collectgarbage()"),
              "");
    endFrame();
    ASSERT_TRUE(pumpUntil([&] { return eval("late") == "200"; }));
}

} // namespace
