#pragma once
// The scripts' HTTP request: one HTTP or HTTPS transfer through a libcurl
// easy handle on a worker thread of its own. The main thread polls the
// request every frame; while the transfer runs it reports progress, and
// once it has ended it reports the outcome, once, to a native delegate or
// to a Lua listener.
//
// Transfers follow the engine's TransferPolicy (TLS verification on,
// http and https only). Setters act only while the request is Idle; a
// header line holding CR, LF or NUL is refused. The response body and the
// header lines are capped (setResponseLimits): a transfer that exceeds a
// cap fails with libcurl's write error.

#include "base/Ref.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

typedef void CURL;

namespace cc {
namespace extra {

class HTTPRequest;

// The native receiver of a request's outcome.
class HTTPRequestDelegate {
public:
    virtual ~HTTPRequestDelegate() = default;
    virtual void requestFinished(HTTPRequest* request) = 0;
    virtual void requestFailed(HTTPRequest* request) = 0;
};

class HTTPRequest : public Ref {
public:
    enum State : int {
        STATE_IDLE = 0,
        STATE_CLEARED = 1,
        STATE_IN_PROGRESS = 2,
        STATE_COMPLETED = 3,
        STATE_CANCELLED = 4,
        STATE_FAILED = 5,
    };
    enum Method : int { METHOD_GET = 0, METHOD_POST = 1 };
    enum AcceptEncoding : int { ACCEPT_ENCODING_IDENTITY = 0, ACCEPT_ENCODING_GZIP = 1, ACCEPT_ENCODING_DEFLATE = 2 };

    // Default caps of the response: 256 MB of body, 1 MB of header lines.
    static constexpr size_t DEFAULT_MAX_BODY_BYTES = size_t(256) << 20;
    static constexpr size_t DEFAULT_MAX_HEADER_BYTES = size_t(1) << 20;

    // Autoreleased requests in state Idle (method: 1 POST, anything else
    // GET). The native form reports to the delegate, the script form to the
    // Lua handler `listener` (0: none), whose id the request releases.
    static HTTPRequest* createWithUrl(HTTPRequestDelegate* delegate, const std::string& url, int method = METHOD_GET);
    static HTTPRequest* createWithUrl(int listener, const std::string& url, int method = METHOD_GET);

    ~HTTPRequest() override;

    // ---- setters: while Idle only (ignored afterwards) ----
    void setRequestUrl(const std::string& url);
    // A complete "Name: value" line; false (nothing added) for a line with
    // CR, LF or NUL, or after start.
    bool addRequestHeader(const std::string& line);
    void addPOSTValue(const std::string& key, const std::string& value);
    // Replaces the body by these bytes and drops the POST values; length 0
    // takes the zero-terminated length of `data` (null: nothing).
    void setPOSTData(const char* data, size_t length);
    void addFormFile(const std::string& name, const std::string& filePath, const std::string& contentType = "");
    void addFormContents(const std::string& name, const std::string& value);
    // The request's Cookie header value; false for text with CR, LF or NUL.
    bool setCookieString(const std::string& cookies);
    void setAcceptEncoding(int encoding);
    // Connect and whole-transfer time-out in seconds (10 by default).
    void setTimeout(int seconds);

    // ---- control ----
    // Starts the transfer of an Idle request: true. False, with nothing
    // done, for a request that was started, cancelled or cannot transfer.
    bool start();
    // Clears the delegate; an Idle or running request becomes Cancelled (a
    // running transfer is aborted; its outcome is reported as "cancelled").
    void cancel();

    // ---- getters: the response, meaningful after the outcome ----
    int getState() const { return _state.load(); }
    int getResponseStatusCode() const;
    int getErrorCode() const;
    std::string getRequestUrl() const { return _url; }
    std::string getErrorMessage() const;
    std::string getCookieString() const;
    // Every response header line as it arrived, joined without separator.
    std::string getResponseHeadersString() const;
    // The body up to its first zero byte.
    std::string getResponseString() const;
    // The body bytes with their exact length.
    std::string getResponseData() const;
    size_t getResponseDataLength() const;
    // Writes the body to the file (through a temporary file renamed into
    // place, so a failed write leaves an existing file as it was). The body
    // length, or 0 when nothing could be written.
    size_t saveResponseData(const std::string& fileName) const;

    // Progress as libcurl last reported it, in bytes.
    double getDownloadTotal() const { return _dlTotal.load(); }
    double getDownloaded() const { return _dlNow.load(); }

    // The per-frame poll (scheduled by start).
    virtual void update(float dt);

    // ---- settings and hooks ----
    // Caps of the response body and of all header lines together.
    static void setResponseLimits(size_t maxBodyBytes, size_t maxHeaderBytes);
    // How a script listener is called (set by the Lua bindings): `name` is
    // "progress" (with the totals), "completed", "cancelled", "failed" or
    // "unknown". The totals are byte counts as doubles (whole numbers), the
    // form Lua numbers take, so transfers of 2 GiB and more report right.
    using ScriptEventCaller = void (*)(int listener, const char* name, HTTPRequest* request, double total,
                                       double dltotal);
    static void setScriptEventCaller(ScriptEventCaller caller);
    // Aborts every running transfer and waits for its worker to end (run
    // at exit, so no worker outlives the process's clean-up).
    static void shutdownWorkers();
    // Workers still running.
    static int runningWorkers();

private:
    HTTPRequest() = default;
    bool init(HTTPRequestDelegate* delegate, int listener, const std::string& url, int method);
    bool isIdle() const { return _state.load() == STATE_IDLE; }
    void work();
    void onWorkerFinishedCheck(float dt);
    static size_t writeBody(char* data, size_t size, size_t count, void* self);
    static size_t writeHeader(char* data, size_t size, size_t count, void* self);
    static int progress(void* self, int64_t dlTotal, int64_t dlNow, int64_t ulTotal, int64_t ulNow);

    std::string _url;
    HTTPRequestDelegate* _delegate = nullptr;
    int _listener = 0;
    // 0 not started, 1 worker running, 2 worker finished.
    std::atomic<int> _workerPhase{0};
    CURL* _curl = nullptr;
    // Multipart parts (made into the handle's form by the worker).
    struct FormPart {
        std::string name;
        std::string value; // the contents, or the file path
        std::string contentType;
        bool isFile;
    };
    std::vector<FormPart> _formParts;
    std::atomic<int> _state{STATE_IDLE};
    int _errorCode = 0;
    std::string _errorMessage;
    std::map<std::string, std::string> _postValues;
    std::vector<std::string> _requestHeaders;
    std::string _postData; // kept alive for the handle's POST fields
    long _statusCode = 0;
    std::vector<std::string> _responseHeaders;
    size_t _responseHeaderBytes = 0;
    // The body, always followed by one zero byte (malloc'd: it grows with
    // realloc, which moves large blocks without copying them).
    char* _body = nullptr;
    size_t _bodyCapacity = 0;
    size_t _bodyLength = 0;
    std::string _cookies;
    std::atomic<double> _dlTotal{0}, _dlNow{0}, _ulTotal{0}, _ulNow{0};
    size_t _maxBody = DEFAULT_MAX_BODY_BYTES;
    size_t _maxHeaders = DEFAULT_MAX_HEADER_BYTES;
};

} // namespace extra
} // namespace cc
