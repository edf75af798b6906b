// cc.Native and cc.Network: static functions called on their class tables.
// Arguments are read without type checks (a text that is not a string or a
// number is null, a number that is not one is 0, a listener that is not a
// function is no listener) and any count is taken.
#include "lua/bindings/extra/LuaExtraModule.h"
#include "lua/bindings/extra/LuaExtraKinds.h"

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
    row<SINGLE>("showActivityIndicator", Loose<showActivityIndicator>{}),
    row<SINGLE>("hideActivityIndicator", Loose<hideActivityIndicator>{}),
    row<SINGLE>("createAlert", Loose<createAlert>{}),
    row<SINGLE>("addAlertButton", Loose<addAlertButton>{}),
    row<SINGLE>("showAlert", Loose<showAlert>{}),
    row<SINGLE>("cancelAlert", Loose<cancelAlert>{}),
    row<SINGLE>("getOpenUDID", Loose<getOpenUDID>{}),
    row<SINGLE>("openURL", Loose<openURL>{}),
    row<SINGLE>("getInputText", Loose<getInputText>{}),
    row<SINGLE>("getDeviceName", Loose<getDeviceName>{}),
    row<SINGLE>("vibrate", Loose<vibrate>{}),
};

bool isLocalWiFiAvailable() { return Network::isLocalWiFiAvailable(); }
bool isInternetConnectionAvailable() { return Network::isInternetConnectionAvailable(); }
bool isHostNameReachable(NullText host) { return Network::isHostNameReachable(host.text); }
int getInternetConnectionStatus() { return Network::getInternetConnectionStatus(); }

const MethodRow kNetworkRows[] = {
    row<SINGLE>("isLocalWiFiAvailable", Loose<isLocalWiFiAvailable>{}),
    row<SINGLE>("isInternetConnectionAvailable", Loose<isInternetConnectionAvailable>{}),
    row<SINGLE>("isHostNameReachable", Loose<isHostNameReachable>{}),
    row<SINGLE>("getInternetConnectionStatus", Loose<getInternetConnectionStatus>{}),
};
} // namespace

void declareNativeClasses(std::vector<ClassDecl>& out) { out.push_back(declareClass<NativeClassTag>("", kNativeRows).withWord("")); }
void declareNetworkClasses(std::vector<ClassDecl>& out) { out.push_back(declareClass<NetworkClassTag>("", kNetworkRows).withWord("")); }

} // namespace lua
} // namespace cc
