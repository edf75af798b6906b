#include "extra/HTTPRequest.h"

#include "base/Log.h"
#include "base/Scheduler.h"
#include "base/ScriptSupport.h"
#include "director/Director.h"
#include "network/TransferPolicy.h"
#include "platform/FileUtils.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace cc {
namespace extra {

namespace {

constexpr size_t kBodyStep = 32768;
constexpr long kReceiveBuffer = 128 * 1024;

std::atomic<size_t> s_maxBody{HTTPRequest::DEFAULT_MAX_BODY_BYTES};
std::atomic<size_t> s_maxHeaders{HTTPRequest::DEFAULT_MAX_HEADER_BYTES};
std::atomic<HTTPRequest::ScriptEventCaller> s_scriptCaller{nullptr};

// The running workers, so that the process can abort and wait for them
// before it exits.
std::mutex s_workerMutex;
std::condition_variable s_workerDone;
int s_workers = 0;
std::atomic<bool> s_shuttingDown{false};

// One large body buffer kept from a request that died, for the next large
// download: fresh pages cost a fault each as the body arrives, reused ones
// do not. Only buffers of 1 MB up to kSpareLimit are kept.
constexpr size_t kSpareMinimum = size_t(1) << 20;
constexpr size_t kSpareLimit = size_t(64) << 20;
std::mutex s_spareMutex;
char* s_spare = nullptr;
size_t s_spareCapacity = 0;

// A buffer of at least `capacity` bytes holding the `length` bytes of
// `body`: the spare when it is large enough, else realloc'd.
char* growBody(char* body, size_t length, size_t capacity, size_t* granted)
{
    if (capacity >= kSpareMinimum) {
        std::lock_guard<std::mutex> lock(s_spareMutex);
        if (s_spare && s_spareCapacity >= capacity) {
            char* spare = s_spare;
            *granted = s_spareCapacity;
            s_spare = nullptr;
            s_spareCapacity = 0;
            if (length)
                std::memcpy(spare, body, length);
            std::free(body);
            return spare;
        }
    }
    char* grown = static_cast<char*>(std::realloc(body, capacity));
    if (grown)
        *granted = capacity;
    return grown;
}

void releaseBody(char* body, size_t capacity)
{
    if (body && capacity >= kSpareMinimum && capacity <= kSpareLimit) {
        std::lock_guard<std::mutex> lock(s_spareMutex);
        if (capacity > s_spareCapacity) {
            std::swap(body, s_spare);
            s_spareCapacity = capacity;
        }
    }
    std::free(body);
}

bool safeText(const std::string& text) { return network::TransferPolicy::isSafeHeaderText(text); }

Scheduler* scheduler() { return Director::getInstance()->getScheduler(); }

} // namespace

HTTPRequest* HTTPRequest::createWithUrl(HTTPRequestDelegate* delegate, const std::string& url, int method)
{
    auto* request = new HTTPRequest();
    request->init(delegate, 0, url, method);
    request->autorelease();
    return request;
}

HTTPRequest* HTTPRequest::createWithUrl(int listener, const std::string& url, int method)
{
    auto* request = new HTTPRequest();
    request->init(nullptr, listener, url, method);
    request->autorelease();
    return request;
}

bool HTTPRequest::init(HTTPRequestDelegate* delegate, int listener, const std::string& url, int method)
{
    _delegate = delegate;
    _listener = listener;
    _maxBody = s_maxBody.load();
    _maxHeaders = s_maxHeaders.load();
    network::TransferPolicy::globalInit();
    _curl = curl_easy_init();
    if (!_curl)
        return false;
    // Peer verification is usually off here; it stays on (the policy's
    // rules) so no script request trusts an impostor. Redirects followed.
    if (!network::TransferPolicy::apply(_curl, true)) {
        curl_easy_cleanup(_curl);
        _curl = nullptr;
        return false;
    }
    setRequestUrl(url);
    curl_easy_setopt(_curl, CURLOPT_USERAGENT, "libcurl");
    curl_easy_setopt(_curl, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(_curl, CURLOPT_TIMEOUT, 10L);
    if (method == METHOD_POST) {
        // A POST without data sends an empty body.
        curl_easy_setopt(_curl, CURLOPT_POST, 1L);
        curl_easy_setopt(_curl, CURLOPT_POSTFIELDSIZE, 0L);
        curl_easy_setopt(_curl, CURLOPT_COPYPOSTFIELDS, "");
    }
    return true;
}

HTTPRequest::~HTTPRequest()
{
    _state.store(STATE_CLEARED);
    if (_curl)
        curl_easy_cleanup(_curl);
    releaseBody(_body, _bodyCapacity);
    if (_listener != 0) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::peekScriptEngine())
            engine->removeScriptHandler(_listener);
    }
}

void HTTPRequest::setRequestUrl(const std::string& url)
{
    if (!isIdle() || !_curl)
        return;
    _url = url;
    curl_easy_setopt(_curl, CURLOPT_URL, _url.c_str());
}

bool HTTPRequest::addRequestHeader(const std::string& line)
{
    if (!isIdle() || !safeText(line))
        return false;
    _requestHeaders.push_back(line);
    return true;
}

void HTTPRequest::addPOSTValue(const std::string& key, const std::string& value)
{
    if (isIdle())
        _postValues[key] = value;
}

void HTTPRequest::setPOSTData(const char* data, size_t length)
{
    if (!isIdle() || !_curl)
        return;
    _postValues.clear();
    if (length == 0 && data)
        length = std::strlen(data);
    if (length == 0)
        return;
    // The handle reads the bytes at transfer time: they stay in _postData
    // (followed by a zero byte) until the request dies.
    _postData.assign(data, length);
    curl_easy_setopt(_curl, CURLOPT_POST, 1L);
    curl_easy_setopt(_curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(length));
    curl_easy_setopt(_curl, CURLOPT_POSTFIELDS, _postData.c_str());
}

void HTTPRequest::addFormFile(const std::string& name, const std::string& filePath, const std::string& contentType)
{
    if (isIdle())
        _formParts.push_back({name, filePath, contentType.empty() ? "application/octet-stream" : contentType, true});
}

void HTTPRequest::addFormContents(const std::string& name, const std::string& value)
{
    if (isIdle())
        _formParts.push_back({name, value, "", false});
}

bool HTTPRequest::setCookieString(const std::string& cookies)
{
    if (!isIdle() || !_curl || !safeText(cookies))
        return false;
    curl_easy_setopt(_curl, CURLOPT_COOKIE, cookies.c_str());
    return true;
}

void HTTPRequest::setAcceptEncoding(int encoding)
{
    if (!isIdle() || !_curl)
        return;
    const char* name = encoding == ACCEPT_ENCODING_DEFLATE ? "deflate" : encoding == ACCEPT_ENCODING_GZIP ? "gzip" : "identity";
    curl_easy_setopt(_curl, CURLOPT_ACCEPT_ENCODING, name);
}

void HTTPRequest::setTimeout(int seconds)
{
    if (!isIdle() || !_curl)
        return;
    long s = seconds < 0 ? 0L : long(seconds);
    curl_easy_setopt(_curl, CURLOPT_CONNECTTIMEOUT, s);
    curl_easy_setopt(_curl, CURLOPT_TIMEOUT, s);
}

bool HTTPRequest::start()
{
    if (s_shuttingDown.load())
        return false;
    int idle = STATE_IDLE;
    if (!_state.compare_exchange_strong(idle, STATE_IN_PROGRESS))
        return false;
    // Only an Idle request gets here, so no worker touches the handle.
    if (!_curl) {
        _state.store(STATE_IDLE);
        return false;
    }
    _workerPhase.store(1);
    // Held until the worker has finished (released by the finish timer).
    retain();
    curl_easy_setopt(_curl, CURLOPT_HTTP_CONTENT_DECODING, 1L);
    // Larger reads than libcurl's 16 KB: fewer calls per megabyte.
    curl_easy_setopt(_curl, CURLOPT_BUFFERSIZE, kReceiveBuffer);
    curl_easy_setopt(_curl, CURLOPT_WRITEFUNCTION, &HTTPRequest::writeBody);
    curl_easy_setopt(_curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(_curl, CURLOPT_HEADERFUNCTION, &HTTPRequest::writeHeader);
    curl_easy_setopt(_curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(_curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(_curl, CURLOPT_XFERINFOFUNCTION, &HTTPRequest::progress);
    curl_easy_setopt(_curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(_curl, CURLOPT_COOKIEFILE, "");

    static std::once_flag exitHook;
    std::call_once(exitHook, [] { std::atexit(&HTTPRequest::shutdownWorkers); });
    {
        std::lock_guard<std::mutex> lock(s_workerMutex);
        ++s_workers;
    }
    try {
        std::thread([this] { work(); }).detach();
    } catch (const std::exception&) {
        // No thread: the transfer fails without running.
        {
            std::lock_guard<std::mutex> lock(s_workerMutex);
            --s_workers;
        }
        _errorCode = CURLE_FAILED_INIT;
        _errorMessage = curl_easy_strerror(CURLE_FAILED_INIT);
        _state.store(STATE_FAILED);
        _workerPhase.store(2);
    }
    scheduler()->scheduleUpdate(this, 0, false);
    return true;
}

void HTTPRequest::cancel()
{
    _delegate = nullptr;
    int s = STATE_IDLE;
    if (!_state.compare_exchange_strong(s, STATE_CANCELLED)) {
        s = STATE_IN_PROGRESS;
        _state.compare_exchange_strong(s, STATE_CANCELLED);
    }
}

void HTTPRequest::work()
{
    CURL* curl = _curl;
    if (!_postValues.empty()) {
        std::string body;
        for (const auto& kv : _postValues) {
            char* k = curl_easy_escape(curl, kv.first.data(), int(kv.first.size()));
            char* v = curl_easy_escape(curl, kv.second.data(), int(kv.second.size()));
            if (k)
                body += k;
            body += '=';
            if (v)
                body += v;
            body += '&';
            curl_free(k);
            curl_free(v);
        }
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body.c_str());
    }
    curl_slist* headers = nullptr;
    for (const std::string& line : _requestHeaders) {
        if (curl_slist* next = curl_slist_append(headers, line.c_str()))
            headers = next;
    }
    curl_mime* form = nullptr;
    if (!_formParts.empty()) {
        form = curl_mime_init(curl);
        for (const FormPart& p : _formParts) {
            curl_mimepart* part = curl_mime_addpart(form);
            curl_mime_name(part, p.name.c_str());
            if (p.isFile) {
                curl_mime_filedata(part, p.value.c_str());
                curl_mime_type(part, p.contentType.c_str());
            } else {
                curl_mime_data(part, p.value.data(), p.value.size());
            }
        }
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    CURLcode result = curl_easy_perform(curl);

    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    _statusCode = status;
    curl_slist* cookies = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_COOKIELIST, &cookies) == CURLE_OK && cookies) {
        std::string all;
        for (curl_slist* c = cookies; c; c = c->next) {
            all += c->data;
            all += '\n';
        }
        _cookies = all;
        curl_slist_free_all(cookies);
    }
    curl_easy_cleanup(curl);
    _curl = nullptr;
    curl_mime_free(form);
    curl_slist_free_all(headers);

    _errorCode = int(result);
    _errorMessage = result == CURLE_OK ? "" : curl_easy_strerror(result);
    // The state usually comes first and the phase after it; here the
    // results are published (phase 2, which the getters wait for)
    // before the state that makes the poll send the end event, so that a
    // listener reading them at that event finds them. A cancelled request
    // stays Cancelled, so the poll reports it as such whichever it sees first.
    _workerPhase.store(2);
    int running = STATE_IN_PROGRESS;
    _state.compare_exchange_strong(running, result == CURLE_OK ? STATE_COMPLETED : STATE_FAILED);
    {
        std::lock_guard<std::mutex> lock(s_workerMutex);
        --s_workers;
    }
    s_workerDone.notify_all();
}

size_t HTTPRequest::writeBody(char* data, size_t size, size_t count, void* self)
{
    auto* r = static_cast<HTTPRequest*>(self);
    size_t n = size * count;
    if (n > r->_maxBody || r->_bodyLength > r->_maxBody - n)
        return 0; // over the cap: the transfer fails with a write error
    size_t need = r->_bodyLength + n + 1;
    if (need > r->_bodyCapacity) {
        // Room for the announced length at once when it is known (and
        // within the cap); otherwise at least double, in whole steps.
        size_t capacity = std::max(need, r->_bodyCapacity * 2);
        curl_off_t announced = -1;
        if (r->_bodyLength == 0 && curl_easy_getinfo(r->_curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK
            && announced > 0 && uint64_t(announced) <= r->_maxBody)
            capacity = std::max(capacity, size_t(announced) + 1);
        capacity = (capacity + kBodyStep - 1) / kBodyStep * kBodyStep;
        size_t granted = 0;
        char* grown = growBody(r->_body, r->_bodyLength, capacity, &granted);
        if (!grown)
            return 0;
        r->_body = grown;
        r->_bodyCapacity = granted;
    }
    std::memcpy(r->_body + r->_bodyLength, data, n);
    r->_bodyLength += n;
    r->_body[r->_bodyLength] = 0;
    return n;
}

size_t HTTPRequest::writeHeader(char* data, size_t size, size_t count, void* self)
{
    auto* r = static_cast<HTTPRequest*>(self);
    size_t n = size * count;
    if (n > r->_maxHeaders || r->_responseHeaderBytes > r->_maxHeaders - n)
        return 0;
    r->_responseHeaderBytes += n;
    // The line ends at an embedded zero byte.
    r->_responseHeaders.emplace_back(data, strnlen(data, n));
    return n;
}

int HTTPRequest::progress(void* self, int64_t dlTotal, int64_t dlNow, int64_t ulTotal, int64_t ulNow)
{
    auto* r = static_cast<HTTPRequest*>(self);
    r->_dlTotal.store(double(dlTotal));
    r->_dlNow.store(double(dlNow));
    r->_ulTotal.store(double(ulTotal));
    r->_ulNow.store(double(ulNow));
    return r->_state.load() == STATE_CANCELLED || s_shuttingDown.load() ? 1 : 0;
}

void HTTPRequest::update(float)
{
    int state = _state.load();
    ScriptEventCaller caller = s_scriptCaller.load();
    if (state == STATE_IN_PROGRESS) {
        if (_listener != 0 && caller)
            // Passed as doubles: a 32-bit int, as usual, is out of range from 2 GiB on.
            caller(_listener, "progress", this, std::trunc(_dlTotal.load()), std::trunc(_dlNow.load()));
        return;
    }
    scheduler()->unscheduleAllForTarget(this);
    // The self-reference goes once the worker has finished: now, or from a
    // timer that waits for it (a cancelled transfer is still ending).
    const bool workerDone = _workerPhase.load() == 2;
    if (!workerDone)
        scheduler()->schedule(CC_SCHEDULE_SELECTOR(HTTPRequest::onWorkerFinishedCheck), this, 0, false);
    // Keeps the request alive through the calls below whatever they drop.
    retain();
    if (_delegate) {
        if (state == STATE_COMPLETED)
            _delegate->requestFinished(this);
        else
            _delegate->requestFailed(this);
    }
    if (_listener != 0 && caller) {
        const char* name = state == STATE_FAILED ? "failed"
            : state == STATE_CANCELLED           ? "cancelled"
            : state == STATE_COMPLETED           ? "completed"
                                                 : "unknown";
        caller(_listener, name, this, 0, 0);
    }
    autorelease();
    if (workerDone)
        autorelease();
}

void HTTPRequest::onWorkerFinishedCheck(float)
{
    if (_workerPhase.load() == 1)
        return;
    scheduler()->unscheduleAllForTarget(this);
    // Released by the frame's pool, after this timer has returned.
    autorelease();
}

int HTTPRequest::getResponseStatusCode() const { return _workerPhase.load() == 2 ? int(_statusCode) : 0; }

int HTTPRequest::getErrorCode() const { return _workerPhase.load() == 2 ? _errorCode : 0; }

std::string HTTPRequest::getErrorMessage() const { return _workerPhase.load() == 2 ? _errorMessage : std::string(); }

std::string HTTPRequest::getCookieString() const { return _workerPhase.load() == 2 ? _cookies : std::string(); }

std::string HTTPRequest::getResponseHeadersString() const
{
    std::string all;
    if (_workerPhase.load() != 2)
        return all;
    for (const std::string& line : _responseHeaders)
        all += line;
    return all;
}

std::string HTTPRequest::getResponseString() const
{
    if (_workerPhase.load() != 2 || _bodyLength == 0)
        return std::string();
    return std::string(_body, strnlen(_body, _bodyLength));
}

std::string HTTPRequest::getResponseData() const
{
    if (_workerPhase.load() != 2 || _bodyLength == 0)
        return std::string();
    return std::string(_body, _bodyLength);
}

size_t HTTPRequest::getResponseDataLength() const { return _workerPhase.load() == 2 ? _bodyLength : 0; }

size_t HTTPRequest::saveResponseData(const std::string& fileName) const
{
    if (fileName.empty() || fileName.find('\0') != std::string::npos || _workerPhase.load() == 1)
        return 0;
    size_t length = getResponseDataLength();
    if (!FileUtils::writeFileAtomically(fileName, length ? _body : "", length))
        return 0;
    return length;
}

void HTTPRequest::setResponseLimits(size_t maxBodyBytes, size_t maxHeaderBytes)
{
    s_maxBody.store(maxBodyBytes);
    s_maxHeaders.store(maxHeaderBytes);
}

void HTTPRequest::setScriptEventCaller(ScriptEventCaller caller) { s_scriptCaller.store(caller); }

void HTTPRequest::shutdownWorkers()
{
    s_shuttingDown.store(true);
    // Transfers notice the flag in their progress function; a worker stuck
    // in name resolution is given up on after a while.
    std::unique_lock<std::mutex> lock(s_workerMutex);
    s_workerDone.wait_for(lock, std::chrono::seconds(15), [] { return s_workers == 0; });
    s_shuttingDown.store(false);
}

int HTTPRequest::runningWorkers()
{
    std::lock_guard<std::mutex> lock(s_workerMutex);
    return s_workers;
}

} // namespace extra
} // namespace cc
