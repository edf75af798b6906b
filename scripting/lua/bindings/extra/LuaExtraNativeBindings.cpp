// cc.Native and cc.Network: static functions called on their class tables.
// Arguments are read without type checks (a text that is not a string or a
// number is null, a number that is not one is 0, a listener that is not a
// function is no listener) and any count is taken.
#include "lua/bindings/extra/LuaExtraModule.h"
#include "lua/LuaBinderKindsExtra.h"

#include "extra/HTTPRequest.h"
#include "extra/Native.h"
#include "extra/Network.h"

namespace cc {
namespace lua {
struct NativeClassTag {
};
struct NetworkClassTag {
};
} // namespace lua
} // namespace cc

CORVID_LUA_TYPE(cc::lua::NativeClassTag, "Native")
CORVID_LUA_TYPE(cc::lua::NetworkClassTag, "Network")

namespace cc {
namespace lua {

// A started request, pushed as the script HTTP request class.
struct StartedRequest {
    extra::HTTPRequest* request;
};
template <>
struct Push<StartedRequest> {
    static void push(lua_State* L, const StartedRequest& r) { object_to_luaval(L, "HTTPRequest", r.request); }
};

namespace {

using extra::Native;
using extra::Network;

void showActivityIndicator() { Native::showActivityIndicator(); }
void hideActivityIndicator() { Native::hideActivityIndicator(); }
void createAlert(NullText title, NullText message, NullText cancel) { Native::createAlert(title.text, message.text, cancel.text); }
int addAlertButton(NullText title) { return Native::addAlertButton(title.text); }
void showAlert(AnyFunction listener) { Native::showAlert(listener.handler); }
void cancelAlert() { Native::cancelAlert(); }
std::string getOpenUDID() { return Native::getOpenUDID(); }
void openURL(NullText url) { Native::openURL(url.text); }
std::string getInputText(NullText title, NullText message, NullText value)
{
    return Native::getInputText(title.text, message.text, value.text);
}
std::string getDeviceName() { return Native::getDeviceName(); }
void vibrate() { Native::vibrate(); }

const MethodRow kNativeRows[] = {
    row<SINGLE>("showActivityIndicator", AnyCount<S<showActivityIndicator>>{}),
    row<SINGLE>("hideActivityIndicator", AnyCount<S<hideActivityIndicator>>{}),
    row<SINGLE>("createAlert", AnyCount<S<createAlert>>{}),
    row<SINGLE>("addAlertButton", AnyCount<S<addAlertButton>>{}),
    row<SINGLE>("showAlert", AnyCount<S<showAlert>>{}),
    row<SINGLE>("cancelAlert", AnyCount<S<cancelAlert>>{}),
    row<SINGLE>("getOpenUDID", AnyCount<S<getOpenUDID>>{}),
    row<SINGLE>("openURL", AnyCount<S<openURL>>{}),
    row<SINGLE>("getInputText", AnyCount<S<getInputText>>{}),
    row<SINGLE>("getDeviceName", AnyCount<S<getDeviceName>>{}),
    row<SINGLE>("vibrate", AnyCount<S<vibrate>>{}),
};

bool isLocalWiFiAvailable() { return Network::isLocalWiFiAvailable(); }
bool isInternetConnectionAvailable() { return Network::isInternetConnectionAvailable(); }
bool isHostNameReachable(NullText host) { return Network::isHostNameReachable(host.text); }
int getInternetConnectionStatus() { return Network::getInternetConnectionStatus(); }

StartedRequest createHTTPRequest(AnyFunction listener, NullText url, OrZero<int> method)
{
    return StartedRequest{Network::createHTTPRequest(listener.handler, url.text, method)};
}

const MethodRow kNetworkRows[] = {
    row<SINGLE>("isLocalWiFiAvailable", AnyCount<S<isLocalWiFiAvailable>>{}),
    row<SINGLE>("isInternetConnectionAvailable", AnyCount<S<isInternetConnectionAvailable>>{}),
    row<SINGLE>("isHostNameReachable", AnyCount<S<isHostNameReachable>>{}),
    row<SINGLE>("getInternetConnectionStatus", AnyCount<S<getInternetConnectionStatus>>{}),
    row<SINGLE>("createHTTPRequest", AnyCount<S<createHTTPRequest>>{}),
};
} // namespace

void declareNativeClasses(std::vector<ClassDecl>& out) { out.push_back(declareClass<NativeClassTag>("", kNativeRows).withWord("")); }
void declareNetworkClasses(std::vector<ClassDecl>& out) { out.push_back(declareClass<NetworkClassTag>("", kNetworkRows).withWord("")); }

} // namespace lua
} // namespace cc
