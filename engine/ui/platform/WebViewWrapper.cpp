/*
 * Queues navigations and works them off on scheduler ticks in two stages. A load method appends a
 * NAVIGATE step; on a tick decide lets it pass or not, and startLoad makes it the current load
 * under a new serial number. The end comes back as a FINISHED or FAILED step, queued at once by
 * startLoad except for HTTP, where the response callback queues it, and endLoad then updates the
 * history and reports. An end whose serial is no longer the latest is ignored, which is how
 * replaced and stopped loads fall silent.
 */
#include "ui/platform/WebViewWrapper.h"

#include "base/MainLoop.h"
#include "base/Scheduler.h"
#include "network/HttpClient.h"
#include "network/HttpRequest.h"
#include "network/HttpResponse.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace cc::experimental::ui {

namespace {

std::string lower(std::string text)
{
    // The cast matters: std::tolower is undefined for negative values other than EOF, which bytes
    // above 127 become where char is signed.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Characters a file URL's path keeps as they are.
bool keptInPath(unsigned char c)
{
    // '%', '?' and '#' are not in the list and so get escaped; left bare, pathFromFileURL would
    // read them as an escape or as the end of the path.
    return std::isalnum(c) || std::strchr("-._~/!$&'()*+,;=:@", c) != nullptr;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

WebViewWrapper* WebViewWrapper::create()
{
    auto* wrapper = new WebViewWrapper();
    wrapper->autorelease();
    return wrapper;
}

Ref* WebViewWrapper::createInstance() { return create(); }

WebViewWrapper::WebViewWrapper() : _link(std::make_shared<Link>(Link { this }))
{
    _scheduler = MainLoop::getInstance()->getScheduler();
    if (_scheduler) {
        _scheduler->retain();
        _scheduler->schedulePerFrame([this](float dt) { update(dt); }, this, 0, false);
    }
}

WebViewWrapper::~WebViewWrapper()
{
    // Responses still in flight find no wrapper.
    _link->owner = nullptr;
    if (_scheduler) {
        _scheduler->unscheduleUpdate(this);
        _scheduler->release();
    }
}

std::string WebViewWrapper::schemeOf(const std::string& url)
{
    // Tells a scheme from a colon elsewhere: "about:blank" gives "about", while "/a:b" and "a/b:c"
    // give "" because a slash cannot stand in a scheme.
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
        return "";
    for (size_t i = 1; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return "";
    }
    return url.substr(0, colon);
}

std::string WebViewWrapper::fileURLFromPath(const std::string& absolutePath)
{
    static const char* hex = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : absolutePath) {
        if (keptInPath(c)) {
            url += char(c);
        } else {
            // One byte becomes two hex digits, high half first: a space, 0x20, becomes "%20".
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

std::string WebViewWrapper::pathFromFileURL(const std::string& url)
{
    // A match on "file" proves at least five characters, so comparing from position 5 stays in
    // range.
    if (lower(schemeOf(url)) != "file" || url.compare(5, 2, "//") != 0)
        return "";
    // file://host/path: only the local host.
    const size_t slash = url.find('/', 7);
    if (slash == std::string::npos)
        return "";
    const std::string host = lower(url.substr(7, slash - 7));
    if (!host.empty() && host != "localhost")
        return "";
    // Cut before decoding, so an escaped "%3F" still ends up as a '?' inside the path.
    const size_t end = url.find_first_of("?#", slash);
    const std::string encoded = url.substr(slash, end == std::string::npos ? std::string::npos : end - slash);
    std::string path;
    for (size_t i = 0; i < encoded.size(); ++i) {
        // A '%' without two hex digits after it is kept as it is. For "%41" the value is 4 * 16 +
        // 1 = 65, 'A', and the index skips both digits.
        if (encoded[i] == '%' && i + 2 < encoded.size() && hexValue(encoded[i + 1]) >= 0 &&
            hexValue(encoded[i + 2]) >= 0) {
            const char c = char(hexValue(encoded[i + 1]) * 16 + hexValue(encoded[i + 2]));
            // An escaped zero byte rejects the whole URL: c_str() in startLoad would end the path
            // there and test a different file.
            if (c == '\0')
                return "";
            path += c;
            i += 2;
        } else {
            path += encoded[i];
        }
    }
    return path;
}

void WebViewWrapper::setupWebView() { _hasWebView = true; }

void WebViewWrapper::setVisible(bool visible)
{
    if (_hasWebView)
        _hidden = !visible;
}

void WebViewWrapper::setFrame(float x, float y, float width, float height)
{
    setupWebView();
    const Rect frame(x, y, width, height);
    if (frame.equals(_frame))
        return;
    _frame = frame;
    ++_frameChanges;
}

void WebViewWrapper::request(Step step)
{
    // Step gives type no default, so it is set here for each navigation; the callers fill in only
    // the rest.
    step.type = StepType::NAVIGATE;
    _queue.push_back(std::move(step));
}

void WebViewWrapper::loadData(const std::string& data, const std::string& mimeType, const std::string&,
                              const std::string& baseURL)
{
    if (!_hasWebView)
        return;
    Step step;
    step.url = baseURL.empty() ? "about:blank" : baseURL;
    step.content = true;
    step.data = data;
    step.mimeType = mimeType;
    request(std::move(step));
}

void WebViewWrapper::loadHTMLString(const std::string& html, const std::string& baseURL)
{
    loadData(html, "text/html", "utf-8", baseURL);
}

void WebViewWrapper::loadUrl(const std::string& url)
{
    setupWebView();
    Step step;
    step.url = url;
    request(std::move(step));
}

void WebViewWrapper::loadFile(const std::string& filePath)
{
    setupWebView();
    std::string path = filePath;
    if (path.empty() || path[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd))
            path = std::string(cwd) + "/" + path;
    }
    Step step;
    step.url = fileURLFromPath(path);
    request(std::move(step));
}

void WebViewWrapper::navigateFromPage(const std::string& url)
{
    if (!_hasWebView)
        return;
    Step step;
    step.url = url;
    request(std::move(step));
}

void WebViewWrapper::stopLoading()
{
    _loading = false;
    ++_loadSerial; // a response of the stopped load ends nothing
}

void WebViewWrapper::reload()
{
    if (!_hasWebView || _historyIndex < 0)
        return;
    Step step;
    step.url = _history[size_t(_historyIndex)];
    step.kind = Kind::RELOAD;
    request(std::move(step));
}

void WebViewWrapper::goBack()
{
    if (!canGoBack())
        return;
    Step step;
    // Only the target is noted here. _historyIndex moves in endLoad once the page has loaded, so a
    // failure leaves the current entry in place.
    step.index = _historyIndex - 1;
    step.url = _history[size_t(step.index)];
    step.kind = Kind::HISTORY;
    request(std::move(step));
}

void WebViewWrapper::goForward()
{
    if (!canGoForward())
        return;
    Step step;
    step.index = _historyIndex + 1;
    step.url = _history[size_t(step.index)];
    step.kind = Kind::HISTORY;
    request(std::move(step));
}

bool WebViewWrapper::canGoBack() const { return _hasWebView && _historyIndex > 0; }

bool WebViewWrapper::canGoForward() const
{
    return _hasWebView && _historyIndex >= 0 && size_t(_historyIndex) + 1 < _history.size();
}

void WebViewWrapper::evaluateJS(const std::string&) { setupWebView(); }

void WebViewWrapper::setScalesPageToFit(bool scalesPageToFit)
{
    if (_hasWebView)
        _scalesPageToFit = scalesPageToFit;
}

std::string WebViewWrapper::getCurrentURL() const
{
    return _historyIndex >= 0 ? _history[size_t(_historyIndex)] : std::string();
}

void WebViewWrapper::update(float)
{
    if (_queue.empty())
        return;
    // A callback may drop the last reference to the wrapper: it is held for
    // the tick, and once dropped it reports nothing more.
    retain();
    // Counted up front so that steps queued while handling wait for the next tick: an about: URL
    // starts on one tick and finishes on the next.
    size_t due = _queue.size();
    while (due-- > 0 && !_queue.empty() && !droppedByCallback()) {
        Step step = std::move(_queue.front());
        _queue.pop_front();
        handle(step);
    }
    release();
}

void WebViewWrapper::handle(Step& step)
{
    if (step.type == StepType::NAVIGATE) {
        if (decide(step.url) && !droppedByCallback())
            startLoad(step);
        return;
    }
    endLoad(step);
}

bool WebViewWrapper::decide(const std::string& url)
{
    // The bridge scheme is tested before the filter, so shouldStartLoading is not asked about
    // bridge calls.
    const std::string scheme = schemeOf(url);
    if (!_jsScheme.empty() && scheme == _jsScheme) {
        // A bridge call: never a navigation. The callback runs from a copy,
        // so that it may replace itself.
        if (auto callback = onJsCallback)
            callback(url);
        return false;
    }
    // An empty URL skips the filter; it has no scheme, so startLoad fails it, and endLoad reports
    // nothing for want of a name.
    if (!shouldStartLoading || url.empty())
        return true;
    auto decision = shouldStartLoading;
    return decision(url);
}

void WebViewWrapper::startLoad(const Step& step)
{
    // A new load replaces the one in progress, which then reports nothing.
    _current = step;
    _loading = true;
    // Say load 5 waits on HTTP while a new one starts as 6: the late response carries 5 and
    // endLoad drops it.
    const uint64_t load = ++_loadSerial;
    Step end;
    end.url = step.url;
    end.load = load;

    const std::string scheme = lower(schemeOf(step.url));
    if (step.content || scheme == "about") {
        end.type = StepType::FINISHED;
    } else if (scheme == "file") {
        const std::string path = pathFromFileURL(step.url);
        struct stat info;
        end.type = !path.empty() && stat(path.c_str(), &info) == 0 ? StepType::FINISHED : StepType::FAILED;
    } else if (scheme == "http" || scheme == "https") {
        auto* http = new network::HttpRequest();
        http->setRequestType(network::HttpRequest::Type::GET);
        http->setUrl(step.url);
        // A weak link rather than this, because the response can arrive after the wrapper is gone;
        // the destructor also clears owner for a callback that has already locked the link.
        std::weak_ptr<Link> link = _link;
        const std::string url = step.url;
        http->setResponseCallback([link, load, url](network::HttpClient*, network::HttpResponse* response) {
            auto alive = link.lock();
            if (!alive || !alive->owner)
                return;
            const long code = response ? response->getResponseCode() : -1;
            Step done;
            done.type = response && response->isSucceed() && code >= 200 && code < 300 ? StepType::FINISHED
                                                                                       : StepType::FAILED;
            done.url = url;
            done.load = load;
            // The body is not kept.
            if (response)
                response->getResponseData()->clear();
            alive->owner->_queue.push_back(std::move(done));
        });
        network::HttpClient::getInstance()->sendOnNewThread(http);
        http->release();
        return;
    } else {
        end.type = StepType::FAILED; // no loader for this kind of URL
    }
    _queue.push_back(std::move(end));
}

void WebViewWrapper::endLoad(const Step& step)
{
    if (!_loading || step.load != _loadSerial)
        return; // replaced or stopped
    _loading = false;
    if (step.type == StepType::FAILED) {
        // Only a failure that names its URL is reported.
        if (!step.url.empty()) {
            if (auto callback = didFailLoading)
                callback(step.url);
        }
        return;
    }
    // _current belongs to this step, as the serials matched; the step itself carries no kind,
    // index or content.
    switch (_current.kind) {
    case Kind::NEW:
        // With entries A, B, C and index 1, finishing D cuts the list to A, B and appends: A, B, D
        // with index 2. From index -1 the list is emptied first.
        _history.resize(size_t(_historyIndex + 1));
        _history.push_back(step.url);
        _historyIndex = int(_history.size()) - 1;
        break;
    case Kind::RELOAD:
        break;
    // The index was taken when the request was queued and the list may have been cut since, so it
    // is checked again.
    case Kind::HISTORY:
        if (_current.index >= 0 && size_t(_current.index) < _history.size())
            _historyIndex = _current.index;
        break;
    }
    if (_current.content) {
        _content = _current.data;
        _mimeType = _current.mimeType;
    }
    // Called last, with history and content already settled, so a handler reading getCurrentURL
    // sees the new page.
    if (auto callback = didFinishLoading)
        callback(step.url);
}

} // namespace cc::experimental::ui
