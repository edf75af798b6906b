#pragma once
// HTTP and HTTPS requests over libcurl. Each request runs on a thread of its
// own; its response reaches the request's callback on the main thread, at
// the end of a later scheduler update.
//
// Every transfer verifies the server's certificate and host name (against
// the system's authorities, or the CA file set here or in TransferPolicy),
// speaks only http and https (redirects included, at most 10), refuses
// header lines holding CR or LF, and caps the body it keeps: a larger body
// ends the transfer as a failure.

#include "network/HttpRequest.h"
#include "network/HttpResponse.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>

namespace cc {

class Scheduler;

namespace network {

class HttpClient {
public:
    static constexpr size_t DEFAULT_MAX_RESPONSE_SIZE = 16 * 1024 * 1024;
    static constexpr size_t MAX_HEADER_BYTES = 1024 * 1024;

    // The process-wide client, created on first use.
    static HttpClient* getInstance();
    // Deletes the client; requests in flight keep their own copy of the
    // settings.
    static void destroyInstance();

    virtual ~HttpClient();

    // Sends the request on a new, detached thread. The client holds the
    // request until its callback has run. A null request does nothing.
    void sendOnNewThread(HttpRequest* request);

    // Seconds; connect 30 and read (the whole transfer) 60 at creation.
    void setTimeoutForConnect(int value) { _timeoutForConnect = value; }
    int getTimeoutForConnect() const { return _timeoutForConnect; }
    void setTimeoutForRead(int value) { _timeoutForRead = value; }
    int getTimeoutForRead() const { return _timeoutForRead; }

    // A CA file (PEM) to verify servers against; "" uses the default.
    // Verification itself is never turned off.
    void setSSLVerification(const std::string& caFile);
    std::string getSSLVerification() const;
    // Reads and writes cookies in that file; "" turns cookies off.
    void enableCookies(const char* cookieFile);
    std::string getCookieFilename() const;

    // Largest body kept; a larger one fails the request.
    void setMaxResponseSize(size_t bytes) { _maxResponseSize = bytes; }
    size_t getMaxResponseSize() const { return _maxResponseSize; }

    // What one transfer needs, copied when it is sent.
    struct Settings {
        int connectTimeout = 30;
        int readTimeout = 60;
        std::string caFile;
        std::string cookieFile;
        size_t maxResponseSize = DEFAULT_MAX_RESPONSE_SIZE;
    };
    Settings snapshotSettings() const;

    // Runs the transfer of the response's request on the calling thread and
    // fills the response.
    static void performRequest(HttpResponse* response, const Settings& settings);

private:
    HttpClient() = default;

    std::atomic<int> _timeoutForConnect { 30 };
    std::atomic<int> _timeoutForRead { 60 };
    std::atomic<size_t> _maxResponseSize { DEFAULT_MAX_RESPONSE_SIZE };
    mutable std::mutex _mutex; // guards the two paths
    std::string _caFile;
    std::string _cookieFile;

    static HttpClient* s_instance;
};

} // namespace network
} // namespace cc
