// cc.XMLHttpRequest: the request object and its rows. Every function is a
// binder row; the properties read and write through the object's
// accessors.

#include "lua/bindings/network/LuaXMLHttpRequest.h"

#include "base/Log.h"
#include "base/ScriptSupport.h"
#include "lua/LuaBinder.h"
#include "lua/LuaBinderKindsExtra.h"
#include "lua/LuaBinderKindsProperties.h"
#include "lua/LuaEngine.h"
#include "lua/LuaStack.h"
#include "lua/ScriptHandlerMgr.h"
#include "network/HttpClient.h"
#include "network/HttpRequest.h"
#include "network/HttpResponse.h"
#include "network/TransferPolicy.h"

#include <cstring>
#include <new>
#include <vector>

namespace cc {

namespace {

using Type = network::HttpRequest::Type;
// Registration, lookup and removal all use this kind together with the object's address; both must
// match for the handler to be found.
constexpr auto kReadyStateHandler = ScriptHandlerMgr::HandlerType::HTTP_REQUEST_STATE;

// The request type of a method text: exact, case-sensitive names only.
Type requestTypeOf(const std::string& method)
{
    if (method == "get" || method == "GET")
        return Type::GET;
    if (method == "post" || method == "POST")
        return Type::POST;
    if (method == "put" || method == "PUT")
        return Type::PUT;
    if (method == "delete" || method == "DELETE")
        return Type::DELETE;
    // Mixed case such as "Get" ends here too; storeResponse then sees a failure with code -1.
    return Type::UNKNOWN;
}

// Must accept the same spellings as requestTypeOf. A body given with another method is dropped
// without an error.
bool carriesBody(const std::string& method) { return method == "post" || method == "POST" || method == "put" || method == "PUT"; }

bool endsWithJson(const std::string& url)
{
    static const char kSuffix[] = ".json";
    // sizeof counts the closing NUL: 6 - 1 = 5 characters to compare.
    const size_t n = sizeof kSuffix - 1;
    // The URL must be longer than the suffix, so ".json" alone does not match. Neither does
    // "a.json?x=1", since only the very end is compared.
    return url.size() > n && url.compare(url.size() - n, n, kSuffix) == 0;
}

} // namespace

// The allocation may give null; requestRecord tries again at the next open or send.
LuaMinXmlHttpRequest::LuaMinXmlHttpRequest()
    : _httpRequest(new (std::nothrow) network::HttpRequest())
{
}

LuaMinXmlHttpRequest::~LuaMinXmlHttpRequest()
{
    // The record of an object that never sent (or opened again after its
    // last send) is still ours.
    if (_httpRequest)
        _httpRequest->release();
}

// Makes a record only when none is held, and fills it from the stored method and URL, so a second
// send without an open repeats the same request. Returns null when the allocation fails.
network::HttpRequest* LuaMinXmlHttpRequest::requestRecord()
{
    if (!_httpRequest) {
        _httpRequest = new (std::nothrow) network::HttpRequest();
        if (_httpRequest) {
            _httpRequest->setRequestType(requestTypeOf(_method));
            _httpRequest->setUrl(_url);
        }
    }
    return _httpRequest;
}

void LuaMinXmlHttpRequest::open(const std::string& method, const std::string& url, bool async)
{
    _url = url;
    _method = method;
    _isAsync = async;
    // Only ever switches to JSON: a type set before is replaced for such a URL, while a later open
    // of another URL leaves the type as it stands.
    if (endsWithJson(url))
        _responseType = int32_t(ResponseType::JSON);
    if (network::HttpRequest* request = requestRecord()) {
        request->setRequestType(requestTypeOf(method));
        request->setUrl(url);
    }
    // _activeSend is left alone, so opening during a transfer does not free the object for a new
    // send; the completion or abort does.
    _readyState = OPENED;
    _status = 0;
    _isAborted = false;
}

bool LuaMinXmlHttpRequest::_addRequestHeader(const std::string& name, const std::string& value)
{
    // A line break or NUL would end the header line early and let the
    // script write headers (or a request) of its own choosing.
    if (!network::TransferPolicy::isSafeHeaderText(name) || !network::TransferPolicy::isSafeHeaderText(value))
        return false;
    // Names are compared exactly: "Accept" and "accept" stay two entries and go out as two lines.
    // The same name set to "a" and then "b" holds "a,b".
    auto found = _requestHeaders.find(name);
    if (found != _requestHeaders.end())
        found->second += "," + value;
    else
        _requestHeaders.emplace(name, value);
    return true;
}

void LuaMinXmlHttpRequest::_applyRequestHeaders()
{
    if (_requestHeaders.empty() || !_httpRequest)
        return;
    std::vector<std::string> lines;
    lines.reserve(_requestHeaders.size());
    for (const auto& h : _requestHeaders)
        lines.push_back(h.first + ": " + h.second);
    // The map is not emptied afterwards, so the headers go with later sends of this object too.
    _httpRequest->setHeaders(lines);
}

bool LuaMinXmlHttpRequest::send(const char* body, size_t size)
{
    if (_activeSend != 0) {
        // The URL is left out: it may carry credentials.
        cc::log("XMLHttpRequest: send refused, the earlier request is still pending");
        return false;
    }
    network::HttpRequest* request = requestRecord();
    if (!request)
        return false;
    // The body and the status are not reset here; they keep their last values until open or
    // storeResponse changes them.
    _responseHeaders.clear();
    _errorFlag = false;
    // The data must be set before _sendRequest, which hands the record over and forgets it.
    if (body && size > 0 && carriesBody(_method))
        request->setRequestData(body, size);
    _applyRequestHeaders();
    _sendRequest();
    return true;
}

void LuaMinXmlHttpRequest::_sendRequest()
{
    // Zero means that nothing is pending, so the counter skips it: after 4294967295 the first
    // increment wraps to 0 and the second gives 1.
    const uint32_t id = ++_sendCount ? _sendCount : ++_sendCount;
    _activeSend = id;
    network::HttpRequest* request = _httpRequest;
    // The lambda holds a plain pointer to this object, which the retain below keeps valid. The
    // number is copied, so the completion can be matched with the send that started it.
    request->setResponseCallback([this, id](network::HttpClient*, network::HttpResponse* response) { onResponse(response, id); });
    // Held until the completion, whatever the script does meanwhile.
    retain();
    network::HttpClient::getInstance()->sendOnNewThread(request);
    // The client holds the record from now on.
    request->release();
    // Our reference is gone, so the pointer must be cleared: the destructor would otherwise
    // release the record a second time.
    _httpRequest = nullptr;
}

void LuaMinXmlHttpRequest::abort()
{
    _isAborted = true;
    _readyState = UNSENT;
    // No send has number 0, so the late completion takes the release-only path in onResponse. A
    // new send is accepted at once, without waiting for the old transfer.
    _activeSend = 0;
}

// Each completion gives back exactly the one reference its send took. Example: send 1, abort, send
// 2; the completion of 1 finds 2 active and only releases, and that of 2 is stored and reported.
void LuaMinXmlHttpRequest::onResponse(network::HttpResponse* response, uint32_t sendId)
{
    if (sendId != _activeSend) {
        // Aborted, or superseded by a later send: only give the reference
        // back.
        release();
        return;
    }
    // Cleared before the handler runs, so the handler may send again on this object. That send
    // takes a reference of its own, apart from the one released below.
    _activeSend = 0;
    storeResponse(response);
    notifyHandler();
    // Must come last: this may be the final reference, and no member may be touched after it.
    release();
}

void LuaMinXmlHttpRequest::storeResponse(network::HttpResponse* response)
{
    if (!response)
        return;
    // Neither failure path moves the ready state to DONE. A failure with a code above 0 changes no
    // field at all, yet onResponse still calls the handler.
    if (!response->isSucceed()) {
        // No HTTP response at all. Code 0 alone would do, but our client
        // reports a request it never sent (an unknown method) as a failure
        // with code -1 rather than a success, so any code below 1 counts.
        if (response->getResponseCode() <= 0) {
            _errorFlag = true;
            _status = 0;
            _statusText.clear();
        }
        return;
    }
    // Lines end at line feeds; a carriage return before one stays.
    const std::vector<char>& bytes = *response->getResponseHeader();
    const std::string header(bytes.begin(), bytes.end());
    size_t start = 0;
    // With "A: 1\r\nB: 2\n" (11 characters) the lines start at 0 and 6. Because of <=, a last pass
    // at 11 yields an empty line, which _parseHeaderLine ignores.
    while (start <= header.size()) {
        size_t end = header.find('\n', start);
        if (end == std::string::npos)
            end = header.size();
        _parseHeaderLine(header.substr(start, end - start));
        start = end + 1;
    }
    // Only 200 completes the object. Another code, such as 204, leaves the ready state and the
    // body as they were and reads as status 0, though its headers and status text are kept.
    if (response->getResponseCode() == 200) {
        _readyState = DONE;
        _status = 200;
        const std::vector<char>& data = *response->getResponseData();
        _body.assign(data.data(), data.size());
    } else {
        _status = 0;
    }
}

void LuaMinXmlHttpRequest::_parseHeaderLine(const std::string& line)
{
    // Splits at the first colon, so "Date: 10:20" stores " 10:20" under "Date". A name received
    // twice keeps the later value.
    size_t colon = line.find(':');
    if (colon != std::string::npos) {
        _responseHeaders[line.substr(0, colon)] = line.substr(colon + 1);
        return;
    }
    std::vector<std::string> words;
    size_t i = 0;
    // Cuts the line at blanks; a run of blanks makes no empty word.
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ')
            ++j;
        if (j > i)
            words.push_back(line.substr(i, j - i));
        i = j;
    }
    // "HTTP/1.1 404 Not Found" gives "404 Not": words past the second are dropped. Missing words
    // count as empty, so a lone "HTTP/1.1" gives a single blank.
    for (size_t w = 0; w < words.size(); ++w) {
        if (words[w].find("HTTP") == std::string::npos)
            continue;
        const std::string code = w + 1 < words.size() ? words[w + 1] : "";
        const std::string text = w + 2 < words.size() ? words[w + 2] : "";
        _statusText = code + " " + text;
        w += 2;
    }
}

std::string LuaMinXmlHttpRequest::getAllResponseHeaders() const
{
    std::string all;
    // Values keep their leading blank, so a received "Server: x" comes out with two blanks after
    // the colon.
    for (const auto& h : _responseHeaders)
        all += h.first + ": " + h.second + "\n";
    return all;
}

// The pointer leads into the map and is good only until the next send clears the headers or the
// object goes away.
const std::string* LuaMinXmlHttpRequest::findResponseHeader(const std::string& name) const
{
    auto found = _responseHeaders.find(name);
    return found == _responseHeaders.end() ? nullptr : &found->second;
}

// The handler stays registered after the call, so one registration serves later sends as well.
// Without a handler or a script engine the completion is stored silently.
void LuaMinXmlHttpRequest::notifyHandler()
{
    int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(static_cast<void*>(this), kReadyStateHandler);
    ScriptEngineProtocol* engine = ScriptEngineManager::peekScriptEngine();
    if (!handler || !engine)
        return;
    CommonScriptData data(handler, "");
    ScriptEvent event(kCommonEvent, &data);
    engine->sendEvent(&event);
}

} // namespace cc

CORVID_LUA_TYPE(cc::LuaMinXmlHttpRequest, "cc.XMLHttpRequest")

namespace cc {

using namespace lua;

namespace {

using Xhr = LuaMinXmlHttpRequest;

// What `response` gives: nothing, the body as a string, or its bytes as an
// array of numbers.
struct XhrResponse {
    enum Kind { NONE, TEXT, BYTES } kind = NONE;
    // Borrowed from the request, not copied: push it before the request can change. Null for NONE.
    const std::string* body = nullptr;
};

} // namespace

namespace lua {
template <>
struct Push<XhrResponse> {
    static void push(lua_State* L, const XhrResponse& r)
    {
        if (r.kind == XhrResponse::NONE) {
            lua_pushnil(L);
        } else if (r.kind == XhrResponse::TEXT) {
            lua_pushlstring(L, r.body->data(), r.body->size());
        } else {
            const std::string& b = *r.body;
            // The size is only a preallocation hint; one too large for an int becomes 0. The loop
            // stops at the same limit because lua_rawseti takes an int index.
            lua_createtable(L, b.size() < size_t(INT32_MAX) ? int(b.size()) : 0, 0);
            for (size_t i = 0; i < b.size() && i < size_t(INT32_MAX); ++i) {
                // The cast keeps bytes in 0 to 255: 0xFF becomes 255, not -1.
                lua_pushinteger(L, lua_Integer(static_cast<unsigned char>(b[i])));
                // Lua arrays count from 1, so byte 0 goes to index 1. The call pops the number,
                // leaving the table on top again.
                lua_rawseti(L, -2, int(i + 1));
            }
        }
    }
};
} // namespace lua

namespace {

XhrResponse xhrResponse(Xhr* self)
{
    // ARRAY_BUFFER and JSON give nil until a completion with code 200, and again after an abort,
    // since that resets the ready state.
    const bool done = self->getReadyState() == Xhr::DONE && !self->hasError();
    switch (Xhr::ResponseType(self->getResponseType())) {
    case Xhr::ResponseType::ARRAY_BUFFER:
        return done ? XhrResponse{XhrResponse::BYTES, &self->getBody()} : XhrResponse{};
    case Xhr::ResponseType::JSON:
        // JSON is handed over as text; decoding is left to the script.
        return done ? XhrResponse{XhrResponse::TEXT, &self->getBody()} : XhrResponse{};
    // Other types, including numbers outside the enum, give the body in whatever state it is, so
    // an empty string before the first completion.
    default:
        return XhrResponse{XhrResponse::TEXT, &self->getBody()};
    }
}

void xhrSetResponseType(Xhr* self, OrZero<int32_t> type) { self->setResponseType(type); }
void xhrSetWithCredentials(Xhr* self, AnyBool value) { self->setWithCredentials(value); }
// Example: -1 is stored as 4294967295, and 4294967296 as 0.
void xhrSetTimeout(Xhr* self, OrZero<int64_t> seconds)
{
    // Converted as an unsigned 32-bit integer: wrapped, as C converts.
    self->setTimeout(uint32_t(uint64_t(int64_t(seconds))));
}

// Copies by length, so a NUL inside the text survives and _addRequestHeader can see and refuse it.
std::string textOf(const AnyText& t) { return std::string(t.text.data, t.text.size); }

void xhrOpen2(Xhr* self, AnyText method, AnyText url) { self->open(textOf(method), textOf(url), true); }
void xhrOpen3(Xhr* self, AnyText method, AnyText url, AnyBool async, Rest<AnyValue>)
{
    self->open(textOf(method), textOf(url), async);
}

// The result of send is not passed on: a script gets no return value telling it that a send was
// refused.
void xhrSend0(Xhr* self) { self->send(nullptr, 0); }
void xhrSend1(Xhr* self, AnyText body) { self->send(body.text.data, body.text.size); }
// With two or more arguments the request still goes out, but without a body.
void xhrSendIgnoringBody(Xhr* self, AnyValue, AnyValue, Rest<AnyValue>) { self->send(nullptr, 0); }

void xhrAbort(Xhr* self) { self->abort(); }
// An abort called with any argument does nothing; the pending transfer still completes normally.
void xhrAbortIgnored(Xhr*, AnyValue, Rest<AnyValue>) {}

// A header name or value holding CR, LF or NUL refuses the call.
Checked<> xhrSetRequestHeader(Xhr* self, AnyText name, AnyText value)
{
    if (!self->_addRequestHeader(textOf(name), textOf(value)))
        return refuse(2, "header text without CR, LF or NUL");
    return {};
}

std::string xhrGetAllResponseHeaders(Xhr* self) { return self->getAllResponseHeaders(); }

// The stored value, or no value at all (not even nil) for a name not
// stored. A name that is neither a string nor a number reads as "".
int xhrGetResponseHeader(lua_State* L, Xhr* self, int)
{
    size_t size = 0;
    // lua_isstring also accepts numbers, which lua_tolstring converts in place. For other types
    // the size stays 0, which matches the "".
    const char* name = lua_isstring(L, 2) ? lua_tolstring(L, 2, &size) : "";
    const std::string* value = self->findResponseHeader(std::string(name, size));
    if (!value)
        return 0;
    lua_pushlstring(L, value->data(), value->size());
    return 1;
}

void xhrRegisterScriptHandler(Xhr* self, AnyFunction handler)
{
    ScriptHandlerMgr::getInstance()->registerScriptHandler(static_cast<void*>(self), handler.handler, kReadyStateHandler);
}

void xhrUnregisterScriptHandler(Xhr* self)
{
    ScriptHandlerMgr::getInstance()->unregisterScriptHandler(static_cast<void*>(self), kReadyStateHandler);
}

// These three texts are named objects because accessorVar takes their addresses as template
// arguments, which requires static storage.
constexpr ErrorText kSetResponseTypeCount = customText("'setResponseType' function of XMLHttpRequest wrong number of arguments: %d, was expecting %d\n");
constexpr ErrorText kSetWithCredentialsCount = customText("'setWithCredentials' function of XMLHttpRequest wrong number of arguments: %d, was expecting %d\n");
constexpr ErrorText kSetTimeoutCount = customText("'setTimeout' function of XMLHttpRequest wrong number of arguments: %d, was expecting %d\n");

// The first three can be written, the others only read. `responseText` gives the stored body as it
// is, while `response` depends on the response type and the ready state.
const VarRow kXhrVars[] = {
    accessorVar<&Xhr::getResponseType, xhrSetResponseType, &kSetResponseTypeCount>("responseType"),
    accessorVar<&Xhr::getWithCredentials, xhrSetWithCredentials, &kSetWithCredentialsCount>("withCredentials"),
    accessorVar<&Xhr::getTimeout, xhrSetTimeout, &kSetTimeoutCount>("timeout"),
    getterVar<&Xhr::getReadyState>("readyState"),
    getterVar<&Xhr::getStatus>("status"),
    getterVar<&Xhr::getStatusText>("statusText"),
    getterVar<&Xhr::getBody>("responseText"),
    getterVar<xhrResponse>("response"),
};

constexpr ErrorText countText(const char* format) { return customText(format); }

// The number in a row is the argument count of its first function, and each further function takes
// one more: `send` runs xhrSend0 for none, xhrSend1 for one and xhrSendIgnoringBody for two or
// more.
const MethodRow kXhrRows[] = {
    row<SINGLE, 0>("new", New<Xhr>{}).named("XMLHttpRequest", "lua_cc_XMLHttpRequest_constructor"),
    row<DEFAULTS, 2>("open", F<xhrOpen2>{}, F<xhrOpen3>{})
        .withCount(countText("'open' function of XMLHttpRequest wrong number of arguments: %d, was expecting %d\n")),
    row<DEFAULTS, 0>("send", F<xhrSend0>{}, F<xhrSend1>{}, F<xhrSendIgnoringBody>{}),
    row<DEFAULTS, 0>("abort", F<xhrAbort>{}, F<xhrAbortIgnored>{}),
    row<SINGLE, 2>("setRequestHeader", F<xhrSetRequestHeader>{})
        .withCount(countText("'setRequestHeader' function of XMLHttpRequest wrong number of arguments: %d, was expecting %d\n")),
    row<SINGLE, 0>("getAllResponseHeaders", F<xhrGetAllResponseHeaders>{})
        .withCount(countText("'getAllResponseHeaders' function of XMLHttpRequest wrong number of arguments: %d, was expecting %d\n")),
    row<SINGLE, 1>("getResponseHeader", Raw<xhrGetResponseHeader, 1>{})
        .withCount(countText("'getResponseHeader' function of XMLHttpRequest wrong number of arguments: %d, was expecting %d\n")),
    row<SINGLE, 1>("registerScriptHandler", F<xhrRegisterScriptHandler>{})
        .withCount(countText("'registerScriptHandler' function of XMLHttpRequest wrong number of arguments: %d, was expecting %d\n")),
    row<SINGLE, 0>("unregisterScriptHandler", F<xhrUnregisterScriptHandler>{})
        .withCount(countText("'unregisterScriptHandler' function of XMLHttpRequest wrong number of arguments: %d, was expecting %d\n")),
};

} // namespace

int registerXMLHttpRequestBindings(lua_State* L)
{
    // Unlike cc.WebSocket, the class gets no collector here: its objects are Refs and live by
    // their reference count, which includes the one held by a pending send.
    registerModule(L, "cc", {declareClass<Xhr>("cc.Ref", kXhrRows).withVars(kXhrVars)});
    return 1;
}

} // namespace cc
