// The web view stand-in: the navigation decision and the script bridge,
// file loads, http loads against the test's own loopback server, history,
// the frame, and handlers that drop the wrapper.

#include "ControlStage.h"

#include "ui/platform/WebViewWrapper.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using cc::experimental::ui::WebViewWrapper;
using corvid::test::ControlStage;

// A loopback HTTP server on its own thread: "/ok" answers 200 with a body,
// every other path 404.
class WebTestServer {
public:
    WebTestServer()
    {
        _fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        // The port in addr is still zero here, so bind lets the system pick a free one, and
        // getsockname writes the chosen number back into addr. If any of these calls fails, the
        // constructor returns with _port at 0 and no thread started, which the tests detect by
        // checking port().
        if (_fd < 0 || bind(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(_fd, 8) != 0 ||
            getsockname(_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        _port = ntohs(addr.sin_port);
        _thread = std::thread([this] { serve(); });
    }
    ~WebTestServer()
    {
        // The order matters: raise the flag, wait for the thread, then close the listening socket.
        // Closing it first would leave serve() polling a descriptor that is closed or already
        // reused. After a failed constructor the thread isn't joinable and _fd may be -1, hence
        // both checks.
        _stop = true;
        if (_thread.joinable())
            _thread.join();
        if (_fd >= 0)
            close(_fd);
    }
    std::string url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(_port) + path;
    }
    int port() const { return _port; }
    int requests() const { return _requests; }

private:
    void serve()
    {
        while (!_stop) {
            pollfd p { _fd, POLLIN, 0 };
            // The 50 ms limit bounds how long a raised _stop can go unnoticed while no client
            // connects. A timeout (0) and an error (-1) both go back to the loop condition.
            if (poll(&p, 1, 50) <= 0)
                continue;
            const int client = accept4(_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            std::string request;
            char buf[1024];
            // The blank line ending the headers may be split across two reads, so the search runs
            // over everything gathered so far. A client that closes early ends the loop too, and
            // what it sent is still counted and answered.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = read(client, buf, sizeof buf);
                if (n <= 0)
                    break;
                request.append(buf, size_t(n));
            }
            // Counted before the reply goes out, so a client that has seen its answer can rely on
            // requests() including it.
            ++_requests;
            // The trailing space marks the end of the path: "/ok?x" and "/okay" both get the 404.
            // A request shorter than eight characters simply compares unequal.
            const bool ok = request.compare(0, 8, "GET /ok ") == 0;
            const std::string body = ok ? std::string(4096, 'p') : "missing";
            const std::string reply = std::string(ok ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") +
                                      "\r\nContent-Length: " + std::to_string(body.size()) +
                                      "\r\nConnection: close\r\n\r\n" + body;
            size_t sent = 0;
            while (sent < reply.size()) {
                // write may accept only part of the reply, so sent tracks the position and the
                // loop continues from there.
                const ssize_t n = write(client, reply.data() + sent, reply.size() - sent);
                if (n <= 0)
                    break;
                sent += size_t(n);
            }
            close(client);
        }
    }

    int _fd = -1;
    int _port = 0;
    std::atomic<bool> _stop { false };
    std::atomic<int> _requests { 0 };
    std::thread _thread;
};

// A loopback port nothing listens on.
int webClosedPort()
{
    // Binding to port zero reserves a free port and getsockname reads its number. The socket never
    // listens and is closed before returning, so a connection to that port is refused.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

class WebViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failure here leaves web null, and TearDown still runs, which is why it tests the
        // pointer before releasing.
        ASSERT_TRUE(stage.open());
        web = new WebViewWrapper();
        // Each outcome becomes one line in log, in order of arrival, so tests can compare results
        // and their sequence together.
        web->didFinishLoading = [this](const std::string& url) { log.push_back("finish " + url); };
        web->didFailLoading = [this](const std::string& url) { log.push_back("fail " + url); };
    }
    void TearDown() override
    {
        if (web)
            web->release();
        stage.close();
    }
    // Frames until the log holds `count` lines (real time passes for the
    // loopback transfers); false after 10 s.
    bool framesUntil(size_t count)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (log.size() < count && std::chrono::steady_clock::now() < end) {
            stage.frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return log.size() >= count;
    }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i)
            stage.frame();
    }

    ControlStage stage;
    // Holds the reference that came with new; TearDown gives it back while the stage is still
    // open.
    WebViewWrapper* web = nullptr;
    std::vector<std::string> log;
    corvid::test::TempDir dir;
};

TEST_F(WebViewTest, HttpLoadsFinishOn2xxAndFailWithTheUrl)
{
    WebTestServer server;
    ASSERT_GT(server.port(), 0);
    const std::string closed = "http://127.0.0.1:" + std::to_string(webClosedPort()) + "/ok";
    const std::string urls[] = {server.url("/ok"), server.url("/nothing?q=1"), closed};
    const std::string want[] = {"finish " + urls[0], "fail " + urls[1], "fail " + urls[2]};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(urls[i]);
        web->loadUrl(urls[i]);
        EXPECT_TRUE(web->hasWebView());
        // Each load adds exactly one line, so after load i the log must hold i + 1 lines before
        // its last one is checked.
        ASSERT_TRUE(framesUntil(i + 1));
        EXPECT_EQ(log.back(), want[i]);
        EXPECT_FALSE(web->isLoading());
    }
    // Two, not three: the load of the closed port never reached this server.
    EXPECT_EQ(server.requests(), 2);
    // Only the finished page entered the history.
    EXPECT_EQ(web->getCurrentURL(), urls[0]);
    EXPECT_FALSE(web->canGoBack());
}

TEST_F(WebViewTest, FileLoadsFinishWhenTheFileExists)
{
    corvid::test::writeFile(dir.file("a page.html"), "<p>a</p>");
    const std::string there = WebViewWrapper::fileURLFromPath(dir.file("a page.html"));
    EXPECT_EQ(there, "file://" + dir.path() + "/a%20page.html");
    // The way back drops the query and the fragment and turns %20 into a space again.
    EXPECT_EQ(WebViewWrapper::pathFromFileURL(there + "?x#y"), dir.file("a page.html"));

    web->loadFile(dir.file("a page.html"));
    EXPECT_TRUE(log.empty()); // nothing before the next ticks
    // A load takes two ticks, one to start and one to end, so two frames bring its result into the
    // log.
    frames(2);
    web->loadFile(dir.file("gone.html"));
    frames(2);
    web->loadUrl("file://localhost" + dir.path() + "/a%20page.html");
    frames(2);
    web->loadUrl("ftp://127.0.0.1/x"); // no loader
    frames(2);
    EXPECT_EQ(log, (std::vector<std::string> {"finish " + there, "fail file://" + dir.path() + "/gone.html",
                                              "finish file://localhost" + dir.path() + "/a%20page.html",
                                              "fail ftp://127.0.0.1/x"}));
}

TEST_F(WebViewTest, NavigationDecisionAndScriptBridge)
{
    corvid::test::writeFile(dir.file("a.html"), "a");
    corvid::test::writeFile(dir.file("b.html"), "b");
    const std::string a = WebViewWrapper::fileURLFromPath(dir.file("a.html"));
    const std::string b = WebViewWrapper::fileURLFromPath(dir.file("b.html"));
    std::vector<std::string> asked;
    web->shouldStartLoading = [&](const std::string& url) {
        asked.push_back(url);
        return url != b;
    };
    web->setJavascriptInterfaceScheme("corvid");
    web->loadUrl(a);
    frames(2);
    // A refusal is silent: the URL shows up in asked, but neither a finish nor a fail line
    // follows.
    web->loadUrl(b); // refused
    frames(2);
    EXPECT_EQ(log, (std::vector<std::string> {"finish " + a}));
    EXPECT_EQ(asked, (std::vector<std::string> {a, b}));

    // A bridge URL: the whole URL to the callback, no navigation, no filter.
    const std::string call = "corvid://share?text=hi&n=2#f";
    web->navigateFromPage(call); // without a callback: nothing at all
    frames(2);
    std::vector<std::string> bridged;
    web->onJsCallback = [&](const std::string& url) { bridged.push_back(url); };
    web->navigateFromPage(call);
    web->navigateFromPage("Corvid://other"); // the scheme compares exactly
    frames(3);
    EXPECT_EQ(bridged, (std::vector<std::string> {call}));
    EXPECT_EQ(asked.back(), "Corvid://other");
    EXPECT_EQ(asked.size(), 3u);
    // The failed navigation leaves the last finished page as the current one.
    EXPECT_EQ(web->getCurrentURL(), a);
    EXPECT_EQ(log.back(), "fail Corvid://other");
}

TEST_F(WebViewTest, HistoryFrameAndStrings)
{
    // Strings need a web view: a fresh wrapper loads nothing.
    web->loadHTMLString("<p>x</p>", "http://127.0.0.1:9/base");
    frames(3);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(web->hasWebView());
    EXPECT_FALSE(web->canGoBack());
    // A script makes the view and runs nothing.
    web->evaluateJS("location.href = 'about:x'");
    frames(2);
    EXPECT_TRUE(web->hasWebView());
    EXPECT_TRUE(log.empty());

    web->setFrame(10, 20, 300, 200);
    web->setFrame(10, 20, 300, 200);
    EXPECT_EQ(web->getFrameChanges(), 1); // the first frame and no second
    web->setFrame(10, 20, 300, 201);
    EXPECT_EQ(web->getFrameChanges(), 2);
    web->setVisible(false);
    EXPECT_TRUE(web->isHidden());

    web->loadHTMLString("<p>x</p>", "about:base");
    frames(2);
    EXPECT_EQ(web->getLoadedContent(), "<p>x</p>");
    EXPECT_EQ(web->getLoadedMIMEType(), "text/html");
    web->loadData("raw", "text/plain", "utf-8", "");
    frames(2);
    web->loadUrl("about:blank#2");
    frames(2);
    // The middle line belongs to the loadData page. The history is now about:base, about:blank,
    // about:blank#2, with the last one current.
    EXPECT_EQ(log, (std::vector<std::string> {"finish about:base", "finish about:blank",
                                              "finish about:blank#2"}));
    // Back twice, forward once, then a new page drops the forward entry.
    EXPECT_TRUE(web->canGoBack());
    web->goBack();
    frames(2);
    web->goBack();
    frames(2);
    EXPECT_EQ(web->getCurrentURL(), "about:base");
    EXPECT_FALSE(web->canGoBack());
    web->goForward();
    frames(2);
    EXPECT_EQ(web->getCurrentURL(), "about:blank");
    // One step forward from about:base lands on about:blank, with about:blank#2 still ahead.
    EXPECT_TRUE(web->canGoForward());
    // Loaded from the middle entry, this replaces about:blank#2, so the history becomes
    // about:base, about:blank, about:new.
    web->loadUrl("about:new");
    frames(2);
    EXPECT_FALSE(web->canGoForward());
    web->goBack();
    frames(2);
    EXPECT_EQ(web->getCurrentURL(), "about:blank");
    // Reloading reports another finish but keeps the position in the history.
    web->reload();
    frames(2);
    EXPECT_EQ(log.back(), "finish about:blank");
    EXPECT_EQ(web->getCurrentURL(), "about:blank");

    // A stopped load reports nothing; a load replaced by another neither.
    web->loadUrl("about:stopped");
    // One frame starts the load without finishing it, so stopLoading acts on a load that is under
    // way.
    frames(1);
    web->stopLoading();
    web->loadUrl("about:first");
    web->loadUrl("about:second");
    // Marks the end of the earlier lines, so the comparison sees just what the next three frames
    // add.
    const size_t before = log.size();
    frames(3);
    EXPECT_EQ(std::vector<std::string>(log.begin() + long(before), log.end()),
              (std::vector<std::string> {"finish about:second"}));
}

// A wrapper that records its destruction.
class WebKeepAliveWrapper : public WebViewWrapper {
public:
    // The flag belongs to the test and must outlive the wrapper, whose destructor writes to it.
    explicit WebKeepAliveWrapper(bool* destroyed) : _destroyed(destroyed) {}
    ~WebKeepAliveWrapper() override { *_destroyed = true; }

private:
    bool* _destroyed;
};

TEST_F(WebViewTest, HandlersMayDropTheWrapper)
{
    // Each callback in turn drops the last reference while more steps wait.
    for (const char* which : {"decide", "bridge", "finish", "fail"}) {
        SCOPED_TRACE(which);
        bool destroyed = false;
        bool destroyedInHandler = false;
        std::vector<std::string> seen;
        auto* wrapper = new WebKeepAliveWrapper(&destroyed);
        const std::string tail(64, 't'); // lives in the callback's heap copy
        const std::string kind = which;
        // The wrapper pointer and tail are captured by value, so each stored handler owns its own
        // copy of tail; the flags and seen are shared by reference.
        auto drop = [&, wrapper, tail](const std::string& url) {
            seen.push_back(url);
            // Clearing the slots includes the one now being called. The closure must survive that,
            // because tail is read from it afterwards.
            wrapper->shouldStartLoading = nullptr;
            wrapper->onJsCallback = nullptr;
            wrapper->didFinishLoading = nullptr;
            wrapper->didFailLoading = nullptr;
            wrapper->release();
            // Samples the flag right after the release. It must still be false, meaning the
            // wrapper stays alive until its handler has returned.
            destroyedInHandler = destroyed;
            seen.push_back(std::to_string(tail.size()));
        };
        if (kind == "decide")
            wrapper->shouldStartLoading = [drop](const std::string& url) {
                // Even though the answer allows the load, no further callback may follow, since
                // the wrapper was given up during the question.
                drop(url);
                return true;
            };
        else if (kind == "bridge")
            wrapper->onJsCallback = drop;
        else if (kind == "finish")
            wrapper->didFinishLoading = drop;
        else
            wrapper->didFailLoading = drop;
        wrapper->setJavascriptInterfaceScheme("js");
        wrapper->setFrame(0, 0, 10, 10);
        // The URL steers the load to the callback under test: "js" matches the bridge scheme,
        // "ftp" has no loader and fails, and "about:one" is put to the filter and then finishes.
        const std::string first = kind == "bridge" ? "js://go" : kind == "fail" ? "ftp://x/" : "about:one";
        wrapper->loadUrl(first);
        if (kind == "finish" || kind == "fail")
            stage.frame(); // the load starts; it ends on the next tick
        wrapper->loadUrl("about:two"); // waits behind the step that drops
        // Stops at the first frame after which the wrapper is gone; five frames are the limit, so
        // a leaked wrapper fails the check below instead of hanging.
        for (int i = 0; i < 5 && !destroyed; ++i)
            stage.frame();
        EXPECT_TRUE(destroyed);
        EXPECT_FALSE(destroyedInHandler);
        // Just one handler call is recorded: its URL, then the length of tail, 64. The waiting
        // "about:two" must not reach any handler.
        EXPECT_EQ(seen, (std::vector<std::string> {first, "64"}));
    }
}

} // namespace
