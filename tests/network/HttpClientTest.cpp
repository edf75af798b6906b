// The HTTP client against a loopback server: methods, bodies and headers
// both ways, statuses and redirects, the safety rules (certificate checks,
// http/https only, redirect limit, CR/LF refusal, body cap), time-outs and
// delivery on the main thread.

#include "NetworkTestSupport.h"

#include "director/Director.h"
#include "network/HttpClient.h"
#include "network/TransferPolicy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace cc;
using namespace cc::network;
using corvid::test::fetch;
using corvid::test::pumpUntil;
using corvid::test::ServerProcess;

namespace {

// A copy of what the response held, taken inside the callback so that tests can look at it after
// the callback has returned. If no callback came, done stays false and code stays 0, which differs
// from the -1 of a request that got no status.
struct Result {
    bool done = false;
    bool succeed = false;
    long code = 0;
    std::string body;
    std::string header;
    std::string error;
    std::thread::id thread;
};

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.ok()); }
    // The client is a singleton whose settings, such as the size cap, read time-out and
    // certificate file, would otherwise carry over into the next test. The default CA file is kept
    // outside the client and has to be reset on its own.
    void TearDown() override
    {
        HttpClient::destroyInstance();
        TransferPolicy::setDefaultCAFile("");
    }

    // The caller owns the reference that comes from new; send() gives it up.
    static HttpRequest* makeRequest(HttpRequest::Type type, const std::string& url)
    {
        auto* request = new HttpRequest();
        request->setRequestType(type);
        request->setUrl(url);
        return request;
    }

    // Sends the request (taking the caller's reference) and runs the main
    // thread until its callback has run.
    Result send(HttpRequest* request, double timeout = 10)
    {
        Result r;
        // The lambda fills the local result by reference while pumpUntil below runs the scheduler
        // on this same thread, so no lock is needed.
        request->setResponseCallback([&r](HttpClient*, HttpResponse* response) {
            r.done = true;
            r.succeed = response->isSucceed();
            r.code = response->getResponseCode();
            // Copied by range and not as a C string, so zero bytes inside a body survive.
            r.body.assign(response->getResponseData()->begin(), response->getResponseData()->end());
            r.header.assign(response->getResponseHeader()->begin(), response->getResponseHeader()->end());
            r.error = response->getErrorBuffer();
            r.thread = std::this_thread::get_id();
        });
        HttpClient::getInstance()->sendOnNewThread(request);
        request->release();
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and do not
        // compile in a function that returns a Result.
        EXPECT_TRUE(pumpUntil([&] { return r.done; }, timeout));
        return r;
    }

    // Asks the server how often a path was requested. This goes through fetch() and not through
    // the client under test, so the client cannot distort the count.
    int hits(const std::string& path) { return std::atoi(fetch(server.url("/hits?path=" + path)).c_str()); }

    // The test framework builds a new fixture for each test, so each one gets a fresh server
    // process and the hit counts start over.
    ServerProcess server { "http_server.py" };
};

TEST_F(HttpClientTest, GetCarriesHeadersBothWaysAndAnswersOnTheMainThread)
{
    // The echo page describes the request it received as JSON, so the searches in the body show
    // what really arrived and not what the client meant to send.
    HttpRequest* request = makeRequest(HttpRequest::Type::GET, server.url("/echo?q=1"));
    request->setHeaders({ "X-Token: abc", "Accept: text/plain" });
    Result r = send(request);
    EXPECT_TRUE(r.succeed);
    EXPECT_EQ(200, r.code);
    EXPECT_NE(std::string::npos, r.body.find("\"method\": \"GET\""));
    // The server lists header names in lower case, hence "x-token" for the "X-Token" set above.
    EXPECT_NE(std::string::npos, r.body.find("\"x-token\": \"abc\""));
    EXPECT_NE(std::string::npos, r.body.find("\"path\": \"/echo?q=1\""));
    EXPECT_NE(std::string::npos, r.header.find("X-Reply: pong"));
    // Position 0: the header text begins with the status line, ahead of the header fields.
    EXPECT_EQ(0u, r.header.find("HTTP/1.1 200"));
    EXPECT_EQ(std::this_thread::get_id(), r.thread);
    EXPECT_STREQ("", r.error.c_str());
}

TEST_F(HttpClientTest, BodiesOfPostPutAndDelete)
{
    // expectBody is a piece of the server's JSON, not the raw body. The PUT row gives an explicit
    // length of 7 so the zero byte between "bin" and "ary" stays in the string; the JSON shows it
    // as an escape.
    struct Case {
        HttpRequest::Type type;
        const char* method;
        std::string data;
        const char* expectBody;
    } cases[] = {
        { HttpRequest::Type::POST, "POST", "a=1&b=two", "\"body\": \"a=1&b=two\"" },
        { HttpRequest::Type::POST, "POST", "", "\"body\": \"\"" },
        { HttpRequest::Type::PUT, "PUT", std::string("bin\0ary", 7), "\"body\": \"bin\\u0000ary\"" },
        { HttpRequest::Type::DELETE, "DELETE", "", "\"body\": \"\"" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method + std::string(" ") + c.data);
        HttpRequest* request = makeRequest(c.type, server.url("/echo"));
        request->setRequestData(c.data.data(), c.data.size());
        if (c.type == HttpRequest::Type::POST)
            request->setHeaders({ "Content-Type: application/x-www-form-urlencoded" });
        Result r = send(request);
        EXPECT_TRUE(r.succeed) << r.error;
        EXPECT_NE(std::string::npos, r.body.find(std::string("\"method\": \"") + c.method + "\"")) << r.body;
        EXPECT_NE(std::string::npos, r.body.find(c.expectBody)) << r.body;
        // DELETE goes out without data here, so no length is expected of it. The empty POST is not
        // exempt: it has to announce a length of 0.
        if (c.type != HttpRequest::Type::DELETE) {
            EXPECT_NE(std::string::npos, r.body.find("\"content-length\": \"" + std::to_string(c.data.size()) + "\""))
                << r.body;
        }
    }
}

TEST_F(HttpClientTest, ErrorStatusKeepsTheCodeAndThePage)
{
    // A 404 is a finished transfer, so the code and page are kept and the error text stays empty,
    // yet it does not count as a success.
    Result r = send(makeRequest(HttpRequest::Type::GET, server.url("/status/404")));
    EXPECT_FALSE(r.succeed);
    EXPECT_EQ(404, r.code);
    EXPECT_EQ("status 404", r.body);
    EXPECT_STREQ("", r.error.c_str());
}

TEST_F(HttpClientTest, RedirectsAreFollowedWithinTheLimit)
{
    Result r = send(makeRequest(HttpRequest::Type::GET, server.url("/redirect/3")));
    EXPECT_TRUE(r.succeed);
    EXPECT_EQ(200, r.code);
    EXPECT_EQ("landed", r.body);
    // Every response of the chain leaves its header block.
    size_t blocks = 0;
    // Searching on from at + 1 steps past the match just counted.
    for (size_t at = r.header.find("HTTP/1.1 "); at != std::string::npos; at = r.header.find("HTTP/1.1 ", at + 1))
        ++blocks;
    // Three redirects and the final page give four blocks.
    EXPECT_EQ(4u, blocks);

    Result loop = send(makeRequest(HttpRequest::Type::GET, server.url("/loop")));
    EXPECT_FALSE(loop.succeed);
    // Running into the limit is a failed transfer and leaves an error text, unlike a plain error
    // status.
    EXPECT_NE("", loop.error);
    EXPECT_EQ(11, hits("/loop")); // the request and 10 redirects

    // POST does not follow: the 302 is the answer.
    Result post = send(makeRequest(HttpRequest::Type::POST, server.url("/redirect/1")));
    EXPECT_FALSE(post.succeed);
    EXPECT_EQ(302, post.code);
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsAreSpoken)
{
    // The first three targets reach the client as redirects from an allowed http page, the last
    // one is asked for directly. The scheme has to be checked in both places.
    const std::string targets[] = {
        server.url("/to?url=file:///etc/passwd"),
        server.url("/to?url=ftp://127.0.0.1:1/x"),
        server.url("/to?url=gopher://127.0.0.1:1/x"),
        "file:///etc/passwd",
    };
    for (const std::string& url : targets) {
        SCOPED_TRACE(url);
        Result r = send(makeRequest(HttpRequest::Type::GET, url));
        EXPECT_FALSE(r.succeed);
        // "root:" begins the usual first line of the password file, so finding it would mean that
        // the local file was read.
        EXPECT_EQ(std::string::npos, r.body.find("root:"));
        EXPECT_NE("", r.error);
    }
}

TEST_F(HttpClientTest, HeaderLinesWithLineBreaksAreRefusedUnsent)
{
    // CR LF, LF alone, CR alone inside the name, and a zero byte. The last one needs its length of
    // 8, since a plain C string would end at the zero.
    const std::string bad[] = {
        "X-A: b\r\nX-Injected: 1",
        "X-A: b\nX-Injected: 1",
        "X-A\r: b",
        std::string("X-A: b\0c", 8),
    };
    for (const std::string& line : bad) {
        HttpRequest* request = makeRequest(HttpRequest::Type::GET, server.url("/echo"));
        // The harmless line comes first to show that one bad line refuses the whole request and is
        // not just left out.
        request->setHeaders({ "X-Fine: yes", line });
        Result r = send(request);
        EXPECT_FALSE(r.succeed);
        EXPECT_EQ(-1, r.code);
        EXPECT_NE("", r.error);
    }
    // Counted after all four rounds: not one of them reached the server.
    EXPECT_EQ(0, hits("/echo"));
}

TEST_F(HttpClientTest, UnknownRequestTypeIsNotSentAndNotASuccess)
{
    // The callback must run even though nothing is sent, or the caller would wait forever. The
    // error text stays empty, so only succeed and the code of -1 tell the failure.
    Result r = send(makeRequest(HttpRequest::Type::UNKNOWN, server.url("/echo")));
    EXPECT_TRUE(r.done);
    EXPECT_FALSE(r.succeed);
    EXPECT_EQ(-1, r.code);
    EXPECT_EQ("", r.error);
    EXPECT_EQ(0, hits("/echo"));
}

TEST_F(HttpClientTest, BodiesAreCappedWithoutHoldingThemWhole)
{
    HttpClient* client = HttpClient::getInstance();
    client->setMaxResponseSize(1000);
    // A chunked answer does not announce its length, so the cap has to be applied while bytes
    // arrive. Exactly 1000 bytes still pass and 1001 do not.
    Result exact = send(makeRequest(HttpRequest::Type::GET, server.url("/big/1000?chunked=1")));
    EXPECT_TRUE(exact.succeed);
    EXPECT_EQ(1000u, exact.body.size());
    Result over = send(makeRequest(HttpRequest::Type::GET, server.url("/big/1001?chunked=1")));
    EXPECT_FALSE(over.succeed);
    EXPECT_LE(over.body.size(), 1000u);

    // 50 MB against the default cap: refused from its length, or cut off
    // at the cap when the length is not announced.
    client->setMaxResponseSize(HttpClient::DEFAULT_MAX_RESPONSE_SIZE);
    // The first round announces the length, the second does not. 52428800 is 50 * 1024 * 1024.
    for (const char* query : { "", "?chunked=1" }) {
        SCOPED_TRACE(query);
        Result big = send(makeRequest(HttpRequest::Type::GET, server.url(std::string("/big/52428800") + query)));
        EXPECT_FALSE(big.succeed);
        EXPECT_LE(big.body.size(), HttpClient::DEFAULT_MAX_RESPONSE_SIZE);
        EXPECT_NE("", big.error);
    }
}

TEST_F(HttpClientTest, TimeOutsEndStalledTransfers)
{
    HttpClient::getInstance()->setTimeoutForRead(1);
    auto start = std::chrono::steady_clock::now();
    Result r = send(makeRequest(HttpRequest::Type::GET, server.url("/stall")));
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(r.succeed);
    EXPECT_EQ(-1, r.code);
    // The first letter is left out so that both "Timed out" and "timed out" match.
    EXPECT_NE(std::string::npos, r.error.find("imed out")) << r.error;
    // Well above the read limit of 1 second but below the 10 seconds send() waits, so a limit that
    // has no effect cannot pass.
    EXPECT_LT(took, 5.0);
}

TEST_F(HttpClientTest, UnreachableServerFailsWithCurlText)
{
    Result r = send(makeRequest(HttpRequest::Type::GET,
        "http://127.0.0.1:" + std::to_string(corvid::test::closedPort()) + "/"));
    EXPECT_FALSE(r.succeed);
    EXPECT_EQ(-1, r.code);
    EXPECT_NE("", r.error);
}

TEST_F(HttpClientTest, SelfSignedServerIsRefusedUnlessItsCertificateIsTrusted)
{
    const auto& cert = corvid::test::testCertificate();
    // A second server next to the fixture's plain one, since this test needs one that speaks TLS.
    ServerProcess tls("http_server.py", { "--tls", cert.cert, cert.key });
    ASSERT_TRUE(tls.ok());
    Result refused = send(makeRequest(HttpRequest::Type::GET, tls.url("/echo", "https")));
    EXPECT_FALSE(refused.succeed);
    EXPECT_EQ(-1, refused.code);
    EXPECT_NE("", refused.error);

    // A self-signed certificate is its own issuer, so the same file serves as the CA file. The
    // setting stays on the client for the requests that follow.
    HttpClient::getInstance()->setSSLVerification(cert.cert);
    Result trusted = send(makeRequest(HttpRequest::Type::GET, tls.url("/echo", "https")));
    EXPECT_TRUE(trusted.succeed) << trusted.error;
    EXPECT_EQ(200, trusted.code);

    // The certificate names 127.0.0.1 and localhost: another name fails.
    Result wrongName = send(makeRequest(HttpRequest::Type::GET,
        "https://127.0.0.2:" + std::to_string(tls.port()) + "/echo"));
    EXPECT_FALSE(wrongName.succeed);
}

// A callback target for the selector form, which only counts its calls.
class Receiver : public Ref {
public:
    void onResponse(HttpClient*, HttpResponse*) { ++calls; }
    int calls = 0;
};

TEST_F(HttpClientTest, CallbackFunctionTakesPrecedenceOverTarget)
{
    HttpClient::getInstance()->sendOnNewThread(nullptr); // no effect

    auto* receiver = new Receiver();
    HttpRequest* request = makeRequest(HttpRequest::Type::GET, server.url("/echo"));
    // send() sets a callback function on the same request afterwards, so the request carries both
    // kinds and the target must stay uncalled.
    request->setResponseCallback(receiver, httpresponse_selector(Receiver::onResponse));
    Result r = send(request);
    EXPECT_TRUE(r.succeed);
    EXPECT_EQ(0, receiver->calls);

    HttpRequest* second = makeRequest(HttpRequest::Type::GET, server.url("/echo"));
    second->setResponseCallback(receiver, httpresponse_selector(Receiver::onResponse));
    // Sent by hand because send() would install its function and hide the target again.
    HttpClient::getInstance()->sendOnNewThread(second);
    second->release();
    EXPECT_TRUE(pumpUntil([&] { return receiver->calls == 1; }));
    // Only released once the callback has run, as the request was sent with this object as its
    // target.
    receiver->release();
}

} // namespace
