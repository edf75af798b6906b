/*
 * Runs HTTP requests on detached worker threads and hands each response back on the main thread.
 * sendOnNewThread retains the request and the scheduler, copies the settings and starts a thread,
 * where performRequest makes one blocking libcurl transfer and fills the response. A function
 * queued on the scheduler then calls the receiver and drops the references. A worker uses its own
 * copy of the settings, so later setter calls do not affect a request already sent.
 */
#include "network/HttpClient.h"

#include "director/Director.h"
#include "base/Scheduler.h"
#include "network/TransferPolicy.h"

#include <curl/curl.h>

#include <cstring>
#include <new>
#include <thread>

namespace cc {
namespace network {

HttpClient* HttpClient::s_instance = nullptr;

namespace {

// Appends what libcurl delivers, up to a cap; returning less than offered
// makes libcurl end the transfer with a write error.
struct Sink {
    std::vector<char>* bytes;
    size_t cap;
    bool overflow = false;
};

size_t writeToSink(void* data, size_t size, size_t count, void* userdata)
{
    Sink* sink = static_cast<Sink*>(userdata);
    size_t n = size * count;
    // Subtracting from the cap avoids the overflow that size + n could have. With a cap of 10 and
    // 8 bytes held, a chunk of 3 is refused whole; the 8 bytes stay.
    if (n > sink->cap - sink->bytes->size()) {
        sink->overflow = true;
        return 0;
    }
    const char* p = static_cast<const char*>(data);
    sink->bytes->insert(sink->bytes->end(), p, p + n);
    return n;
}

// Owns an easy handle and its header list.
struct CurlHandle {
    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    ~CurlHandle()
    {
        // The handle goes first because it still points at the header list. Its cleanup is also
        // when libcurl writes the cookie jar.
        if (curl)
            curl_easy_cleanup(curl);
        if (headers)
            curl_slist_free_all(headers);
    }
};

} // namespace

HttpClient* HttpClient::getInstance()
{
    if (!s_instance) {
        TransferPolicy::globalInit();
        // Out of memory gives a null instance, and the next call tries again.
        s_instance = new (std::nothrow) HttpClient();
    }
    return s_instance;
}

void HttpClient::destroyInstance()
{
    // The destructor resets s_instance, so a later getInstance builds a new client. Deleting null
    // does nothing.
    delete s_instance;
}

HttpClient::~HttpClient()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void HttpClient::setSSLVerification(const std::string& caFile)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _caFile = caFile;
}

std::string HttpClient::getSSLVerification() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _caFile;
}

void HttpClient::enableCookies(const char* cookieFile)
{
    std::lock_guard<std::mutex> lock(_mutex);
    // A std::string must not be built from a null pointer, so null is replaced first.
    _cookieFile = cookieFile ? cookieFile : "";
}

std::string HttpClient::getCookieFilename() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _cookieFile;
}

HttpClient::Settings HttpClient::snapshotSettings() const
{
    Settings s;
    s.connectTimeout = _timeoutForConnect;
    s.readTimeout = _timeoutForRead;
    s.maxResponseSize = _maxResponseSize;
    // Keeps a setter on another thread from rewriting the strings while they are copied.
    std::lock_guard<std::mutex> lock(_mutex);
    s.caFile = _caFile;
    s.cookieFile = _cookieFile;
    return s;
}

void HttpClient::sendOnNewThread(HttpRequest* request)
{
    if (!request)
        return;
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    // Every count change happens here, on the main thread: the worker only
    // fills the response.
    request->retain();
    scheduler->retain();
    HttpResponse* response = new (std::nothrow) HttpResponse(request);
    // Undoes both retains. No thread is started, so the receiver is never called for this request.
    if (!response) {
        request->release();
        scheduler->release();
        return;
    }
    Settings settings = snapshotSettings();
    // The thread captures no pointer to the client, so the client may be destroyed while a
    // transfer is running.
    std::thread([response, request, scheduler, settings]() {
        performRequest(response, settings);
        scheduler->performFunctionInMainThread([response, request, scheduler]() {
            // Looked up only now: if the client was destroyed meanwhile, this creates a new one.
            HttpClient* client = HttpClient::getInstance();
            // A callback wins over a target and selector; with neither, the response is dropped.
            if (request->getCallback())
                request->getCallback()(client, response);
            else if (request->getTarget() && request->getSelector())
                (request->getTarget()->*request->getSelector())(client, response);
            // Released only after the receiver returns; a receiver that keeps the response must
            // retain it.
            response->release();
            request->release();
            scheduler->autorelease();
        });
    }).detach();
}

void HttpClient::performRequest(HttpResponse* response, const Settings& settings)
{
    TransferPolicy::globalInit();
    HttpRequest* request = response->getHttpRequest();
    // The early returns below leave this code in place.
    response->setResponseCode(-1);

    const HttpRequest::Type type = request->getRequestType();
    if (type != HttpRequest::Type::GET && type != HttpRequest::Type::POST
        && type != HttpRequest::Type::PUT && type != HttpRequest::Type::DELETE) {
        // Never sent, so never a success; no transfer ran, so no error text.
        response->setSucceed(false);
        return;
    }
    for (const std::string& line : request->getHeaders()) {
        // A line break inside a line would begin another header on the wire. One bad line refuses
        // the whole request before any handle is made.
        if (!TransferPolicy::isSafeHeaderText(line)) {
            response->setSucceed(false);
            response->setErrorBuffer("Header line holds CR, LF or NUL");
            return;
        }
    }

    char errorBuffer[CURL_ERROR_SIZE + 1];
    std::memset(errorBuffer, 0, sizeof(errorBuffer));
    // Both sinks subtract the current size from their cap as unsigned numbers, so the buffers must
    // start empty.
    response->getResponseData()->clear();
    response->getResponseHeader()->clear();
    Sink bodySink { response->getResponseData(), settings.maxResponseSize };
    Sink headerSink { response->getResponseHeader(), MAX_HEADER_BYTES };
    long code = -1;
    bool ok = false;
    {
        // The inner block destroys the handle before errorBuffer and the sinks, to which libcurl
        // holds pointers, and before the result is recorded.
        CurlHandle h;
        // POST and PUT, the types given a body below, pass false.
        const bool follow = type == HttpRequest::Type::GET || type == HttpRequest::Type::DELETE;
        ok = h.curl && TransferPolicy::apply(h.curl, follow, settings.caFile)
            && curl_easy_setopt(h.curl, CURLOPT_ERRORBUFFER, errorBuffer) == CURLE_OK
            && curl_easy_setopt(h.curl, CURLOPT_TIMEOUT, (long)settings.readTimeout) == CURLE_OK
            && curl_easy_setopt(h.curl, CURLOPT_CONNECTTIMEOUT, (long)settings.connectTimeout) == CURLE_OK
            && curl_easy_setopt(h.curl, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t)settings.maxResponseSize) == CURLE_OK;
        if (ok && !request->getHeaders().empty()) {
            for (const std::string& line : request->getHeaders()) {
                // On failure the append returns null and leaves the old list intact, so h.headers
                // keeps it for the destructor to free.
                curl_slist* next = curl_slist_append(h.headers, line.c_str());
                if (!next) {
                    ok = false;
                    break;
                }
                h.headers = next;
            }
            ok = ok && curl_easy_setopt(h.curl, CURLOPT_HTTPHEADER, h.headers) == CURLE_OK;
        }
        if (ok && !settings.cookieFile.empty()) {
            ok = curl_easy_setopt(h.curl, CURLOPT_COOKIEFILE, settings.cookieFile.c_str()) == CURLE_OK
                && curl_easy_setopt(h.curl, CURLOPT_COOKIEJAR, settings.cookieFile.c_str()) == CURLE_OK;
        }
        ok = ok && curl_easy_setopt(h.curl, CURLOPT_URL, request->getUrl().c_str()) == CURLE_OK
            && curl_easy_setopt(h.curl, CURLOPT_WRITEFUNCTION, writeToSink) == CURLE_OK
            && curl_easy_setopt(h.curl, CURLOPT_WRITEDATA, &bodySink) == CURLE_OK
            && curl_easy_setopt(h.curl, CURLOPT_HEADERFUNCTION, writeToSink) == CURLE_OK
            && curl_easy_setopt(h.curl, CURLOPT_HEADERDATA, &headerSink) == CURLE_OK;

        if (ok && type != HttpRequest::Type::GET) {
            // An empty body is sent as "" of size 0: without a pointer
            // libcurl would read the body from standard input.
            const std::vector<char>& data = request->getRequestDataVector();
            const char* fields = data.empty() ? "" : data.data();
            switch (type) {
            case HttpRequest::Type::POST:
                ok = curl_easy_setopt(h.curl, CURLOPT_POST, 1L) == CURLE_OK;
                break;
            // The body options below make libcurl prepare a POST; this replaces only the method
            // word.
            case HttpRequest::Type::PUT:
                ok = curl_easy_setopt(h.curl, CURLOPT_CUSTOMREQUEST, "PUT") == CURLE_OK;
                break;
            default:
                ok = curl_easy_setopt(h.curl, CURLOPT_CUSTOMREQUEST, "DELETE") == CURLE_OK;
                break;
            }
            if (ok && type != HttpRequest::Type::DELETE) {
                // libcurl does not copy this body, so the request's data must stay unchanged until
                // the transfer ends. The explicit size lets it contain zero bytes.
                ok = curl_easy_setopt(h.curl, CURLOPT_POSTFIELDS, fields) == CURLE_OK
                    && curl_easy_setopt(h.curl, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)data.size()) == CURLE_OK;
            }
        }
        if (ok) {
            // The status is read only after a completed transfer, so a failed connection or a full
            // sink leaves code at -1. A 204 succeeds; a 404 keeps its code but counts as failure.
            ok = curl_easy_perform(h.curl) == CURLE_OK
                && curl_easy_getinfo(h.curl, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK
                && code >= 200 && code <= 299;
        }
    }
    response->setResponseCode(code);
    response->setSucceed(ok);
    if (!ok) {
        // An overflow reaches libcurl only as a write error, so its text is replaced by one naming
        // the limit. The body is reported first if both overflowed.
        if (bodySink.overflow)
            std::snprintf(errorBuffer, sizeof(errorBuffer), "Response body exceeds %zu bytes", settings.maxResponseSize);
        else if (headerSink.overflow)
            std::snprintf(errorBuffer, sizeof(errorBuffer), "Response headers exceed %zu bytes", (size_t)MAX_HEADER_BYTES);
        response->setErrorBuffer(errorBuffer);
    }
}

} // namespace network
} // namespace cc
