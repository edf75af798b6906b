// cc.HTTPRequest: the scripts' HTTP request, and the calls of its Lua
// listener ({name = "progress", total, dltotal, request} per frame while
// it runs, then {name = "completed"/"cancelled"/"failed", request}).
#include "lua/bindings/extra/LuaExtraModule.h"
#include "lua/LuaBinderKindsExtra.h"

#include "extra/HTTPRequest.h"
#include "lua/LuaEngine.h"
#include "lua/LuaValue.h"

#include <cstring>

// Lets scripts build, start and inspect HTTP requests, and carries each request's events back to a
// Lua function. Creation hands the listener's handler number to the request, and small adapters
// turn Lua texts and numbers into the argument types its methods take. Events come back through
// callListener, which is installed as the class is declared. It uses the engine's shared Lua stack
// and clears it before and after each call.
CORVID_LUA_TYPE(cc::extra::HTTPRequest, "HTTPRequest")

namespace cc::lua {

namespace {

using extra::HTTPRequest;

// Builds the event table and runs the listener with it; the two byte counts are used for
// "progress" alone and ignored under other names.
void callListener(int listener, const char* name, HTTPRequest* request, double total, double dltotal)
{
    // Events can arrive when there is no engine or no stack, and are then dropped.
    LuaEngine* engine = LuaEngine::peekInstance();
    LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    if (!stack)
        return;
    LuaValueDict event;
    event["name"] = LuaValue::stringValue(name);
    event["request"] = LuaValue::ccobjectValue(request, "HTTPRequest");
    // Starting from an empty stack leaves the event table alone on it, as the field writes and the
    // call below expect.
    stack->clean();
    stack->pushLuaValueDict(event);
    // The byte counts go in as Lua numbers (doubles): an int is out of range from 2 GiB on.
    if (std::strcmp(name, "progress") == 0) {
        lua_State* L = stack->getLuaState();
        // The pushed number sits at -1 and the table at -2; lua_setfield pops the number, so the
        // table is on top again for the next field and for the call.
        lua_pushnumber(L, total);
        lua_setfield(L, -2, "total");
        lua_pushnumber(L, dltotal);
        lua_setfield(L, -2, "dltotal");
    }
    // The 1 is the argument count: the event table is the listener's sole argument.
    stack->executeFunctionByHandler(listener, 1);
    stack->clean();
}

// Copies by size rather than up to a terminator, so zero bytes inside a Lua string are kept.
std::string text(AnyText t) { return std::string(t.text.data, t.text.size); }

// A missing or non-numeric method reads as 0, the value scripts know as kCCHTTPRequestMethodGET,
// and a listener that is not a function becomes handler 0.
HTTPRequest* create(AnyFunction listener, AnyText url, OrZero<int> method)
{
    return HTTPRequest::createWithUrl(listener.handler, text(url), method);
}

void setRequestUrl(HTTPRequest* r, AnyText url) { r->setRequestUrl(text(url)); }
void addRequestHeader(HTTPRequest* r, AnyText line) { r->addRequestHeader(text(line)); }
void addPOSTValue(HTTPRequest* r, AnyText key, AnyText value) { r->addPOSTValue(text(key), text(value)); }
// Passes pointer and size straight on, so a binary body keeps its zero bytes.
void setPOSTData(HTTPRequest* r, AnyText data) { r->setPOSTData(data.text.data, data.text.size); }
void addFormFile(HTTPRequest* r, AnyText name, AnyText path, AnyText type) { r->addFormFile(text(name), text(path), text(type)); }
void addFormContents(HTTPRequest* r, AnyText name, AnyText value) { r->addFormContents(text(name), text(value)); }
void setCookieString(HTTPRequest* r, AnyText cookies) { r->setCookieString(text(cookies)); }
void setAcceptEncoding(HTTPRequest* r, OrZero<int> encoding) { r->setAcceptEncoding(encoding); }
void setTimeout(HTTPRequest* r, OrZero<int> seconds) { r->setTimeout(seconds); }
// Returned as a double, which holds whole byte counts exactly up to 2^53, far past the range of an
// int.
double getResponseDataLength(HTTPRequest* r) { return double(r->getResponseDataLength()); }
double saveResponseData(HTTPRequest* r, AnyText file) { return double(r->saveResponseData(text(file))); }

// Makes the row of a method called on a request. Any argument count is accepted, with missing ones
// read as empty values, so setTimeout() passes 0; the receiver is still checked and raises the
// invalid-self text.
template <class Form>
MethodRow requestRow(const char* name, Form form)
{
    return row<SINGLE>(name, AnyCount<Form>{form}).withSelf(text::INVALID_SELF);
}

// createWithUrl has no receiver and so uses a plain row. M binds a member directly, while F goes
// through an adapter above where arguments or results need converting.
const MethodRow kRequestRows[] = {
    row<SINGLE>("createWithUrl", AnyCount<S<create>>{}),
    requestRow("setRequestUrl", F<setRequestUrl>{}),
    requestRow("getRequestUrl", M<&HTTPRequest::getRequestUrl>{}),
    requestRow("addRequestHeader", F<addRequestHeader>{}),
    requestRow("addPOSTValue", F<addPOSTValue>{}),
    requestRow("setPOSTData", F<setPOSTData>{}),
    requestRow("addFormFile", F<addFormFile>{}),
    requestRow("addFormContents", F<addFormContents>{}),
    requestRow("setCookieString", F<setCookieString>{}),
    requestRow("getCookieString", M<&HTTPRequest::getCookieString>{}),
    requestRow("setAcceptEncoding", F<setAcceptEncoding>{}),
    requestRow("setTimeout", F<setTimeout>{}),
    requestRow("start", M<&HTTPRequest::start>{}),
    requestRow("cancel", M<&HTTPRequest::cancel>{}),
    requestRow("getState", M<&HTTPRequest::getState>{}),
    requestRow("getResponseStatusCode", M<&HTTPRequest::getResponseStatusCode>{}),
    requestRow("getResponseHeadersString", M<&HTTPRequest::getResponseHeadersString>{}),
    requestRow("getResponseString", M<&HTTPRequest::getResponseString>{}),
    requestRow("getResponseData", M<&HTTPRequest::getResponseData>{}),
    requestRow("getResponseDataLength", F<getResponseDataLength>{}),
    requestRow("saveResponseData", F<saveResponseData>{}),
    requestRow("getErrorCode", M<&HTTPRequest::getErrorCode>{}),
    requestRow("getErrorMessage", M<&HTTPRequest::getErrorMessage>{}),
};

} // namespace

void declareHttpRequestClasses(std::vector<ClassDecl>& out)
{
    // Set before the class is handed over for registration, so the caller is in place by the time
    // a script can create a request through it.
    HTTPRequest::setScriptEventCaller(&callListener);
    out.push_back(declareClass<HTTPRequest>("cc.Ref", kRequestRows));
}

} // namespace cc::lua
