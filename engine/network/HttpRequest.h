#pragma once
// One HTTP request: method, URL, body, header lines and where the response
// goes (a function, or a member function of a retained target).

#include "base/Ref.h"

#include <functional>
#include <string>
#include <vector>

namespace cc {
namespace network {

class HttpClient;
class HttpResponse;

typedef void (Ref::*SEL_HttpResponse)(HttpClient* client, HttpResponse* response);
#define httpresponse_selector(_SELECTOR) (cc::network::SEL_HttpResponse)(&_SELECTOR)

typedef std::function<void(HttpClient* client, HttpResponse* response)> ccHttpRequestCallback;

class HttpRequest : public Ref {
public:
    enum class Type {
        GET = 0,
        POST = 1,
        PUT = 2,
        DELETE = 3,
        UNKNOWN = 4,
    };

    HttpRequest() = default;
    ~HttpRequest() override;

    void setRequestType(Type type) { _requestType = type; }
    Type getRequestType() const { return _requestType; }

    void setUrl(const std::string& url) { _url = url; }
    const std::string& getUrl() const { return _url; }

    // Copies the bytes (null or 0 clears the body).
    void setRequestData(const char* buffer, size_t len);
    const std::vector<char>& getRequestDataVector() const { return _requestData; }
    char* getRequestData() { return _requestData.empty() ? nullptr : _requestData.data(); }
    ssize_t getRequestDataSize() const { return static_cast<ssize_t>(_requestData.size()); }

    void setTag(const std::string& tag) { _tag = tag; }
    const std::string& getTag() const { return _tag; }

    // The response goes to selector on target; the target is retained
    // until the request dies.
    void setResponseCallback(Ref* target, SEL_HttpResponse selector);
    // Takes precedence over the target and selector.
    void setResponseCallback(const ccHttpRequestCallback& callback) { _callback = callback; }
    Ref* getTarget() const { return _target; }
    SEL_HttpResponse getSelector() const { return _selector; }
    const ccHttpRequestCallback& getCallback() const { return _callback; }

    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }

    // Complete header lines ("Name: value"). A line holding CR, LF or NUL
    // makes the request fail without being sent.
    void setHeaders(const std::vector<std::string>& headers) { _headers = headers; }
    const std::vector<std::string>& getHeaders() const { return _headers; }

private:
    Type _requestType = Type::UNKNOWN;
    std::string _url;
    std::vector<char> _requestData;
    std::string _tag;
    Ref* _target = nullptr;
    SEL_HttpResponse _selector = nullptr;
    ccHttpRequestCallback _callback;
    void* _userData = nullptr;
    std::vector<std::string> _headers;
};

} // namespace network
} // namespace cc
