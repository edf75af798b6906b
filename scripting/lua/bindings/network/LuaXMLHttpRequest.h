#pragma once
// cc.XMLHttpRequest for scripts: a browser-style request object over the
// engine's HTTP client. A script opens it with a method and a URL, may set
// request headers and a response type, registers one handler and sends it;
// the transfer runs on a worker thread and the object is completed on the
// main thread, where it stores the status, the response headers and the
// body and calls the handler with "".
//
// A sent object holds a reference on itself until its completion, so the
// end of the frame never destroys a pending request. A send while another
// is pending is refused; after `abort` the pending transfer runs on, and its
// completion only gives that reference back.

#include "base/Ref.h"
#include "lua/LuaHeaders.h"

#include <cstdint>
#include <map>
#include <string>

namespace cc {

namespace network {
class HttpRequest;
class HttpResponse;
} // namespace network

class LuaMinXmlHttpRequest : public Ref {
public:
    enum class ResponseType : int32_t {
        STRING = 0,
        ARRAY_BUFFER = 1,
        BLOB = 2,
        DOCUMENT = 3,
        JSON = 4,
    };
    enum ReadyState : int32_t {
        UNSENT = 0,
        OPENED = 1,
        DONE = 4,
    };

    LuaMinXmlHttpRequest();
    ~LuaMinXmlHttpRequest() override;

    // Stores the method and URL, chooses the request type from the method
    // ("get"/"GET" ... "delete"/"DELETE"; anything else is never sent) and
    // makes the response type JSON for a URL ending in ".json".
    void open(const std::string& method, const std::string& url, bool async);
    // A header line name: value; a repeated name joins the values with ",".
    // False (nothing stored) when the name or value holds CR, LF or NUL.
    bool _addRequestHeader(const std::string& name, const std::string& value);
    // Sends the request (with the body for POST and PUT when one is given).
    // False, and nothing sent, while an earlier send is pending.
    bool send(const char* body, size_t size);
    // Ready state 0; the pending transfer's completion is ignored.
    void abort();

    // The response headers in name order, each "name: value\n" (the value
    // as received, with its leading blank and trailing carriage return).
    std::string getAllResponseHeaders() const;
    // The stored value of a response header (exact name), or null.
    const std::string* findResponseHeader(const std::string& name) const;
    std::map<std::string, std::string> getResponseHeaders() const { return _responseHeaders; }

    // One line of the received header block: "name: value" is stored; a
    // line with a word holding "HTTP" sets the status text to the two words
    // after it.
    void _parseHeaderLine(const std::string& line);
    // Stores a finished transfer's outcome: status, headers and body for a
    // success; the error flag when no HTTP response arrived. Does not call
    // the handler.
    void storeResponse(network::HttpResponse* response);

    int32_t getReadyState() const { return _readyState; }
    int32_t getStatus() const { return _status; }
    const std::string& getStatusText() const { return _statusText; }
    int32_t getResponseType() const { return _responseType; }
    void setResponseType(int32_t type) { _responseType = type; }
    uint32_t getTimeout() const { return _timeout; }
    void setTimeout(uint32_t seconds) { _timeout = seconds; }
    bool getWithCredentials() const { return _withCredentials; }
    void setWithCredentials(bool value) { _withCredentials = value; }
    bool isAsync() const { return _isAsync; }
    bool hasError() const { return _errorFlag; }
    bool isAborted() const { return _isAborted; }
    // Whether a transfer this object still waits for is in flight.
    bool isPending() const { return _activeSend != 0; }
    const std::string& getMethod() const { return _method; }
    const std::string& getUrl() const { return _url; }
    // The response body (empty until a completion with code 200).
    const std::string& getBody() const { return _body; }
    // The request record this object fills in; null between a send and the
    // next open or send.
    network::HttpRequest* getHttpRequest() const { return _httpRequest; }

private:
    // The record for the next send, made when the last one went out.
    network::HttpRequest* requestRecord();
    void _applyRequestHeaders();
    void _sendRequest();
    void onResponse(network::HttpResponse* response, uint32_t sendId);
    void notifyHandler();

    std::string _url;
    std::string _method;
    std::string _body;
    int32_t _readyState = UNSENT;
    int32_t _status = 0;
    std::string _statusText;
    int32_t _responseType = 0;
    uint32_t _timeout = 0;
    bool _isAsync = false;
    network::HttpRequest* _httpRequest = nullptr;
    bool _withCredentials = true;
    std::map<std::string, std::string> _responseHeaders;
    std::map<std::string, std::string> _requestHeaders;
    bool _errorFlag = false;
    bool _isAborted = false;
    // Each send's number; the completion of any other than the active one
    // (aborted, or followed by an open and a new send) is ignored.
    uint32_t _sendCount = 0;
    uint32_t _activeSend = 0;
};

// Registers cc.XMLHttpRequest (base cc.Ref) with its properties and
// functions.
int registerXMLHttpRequestBindings(lua_State* L);

} // namespace cc
