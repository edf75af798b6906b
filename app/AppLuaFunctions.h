#pragma once
// The application's global Lua functions: getPayList, onPay and Restored
// drive the store client, ShowAds shows the rewarded video, getVerson
// returns the application's version. Registered at launch, once the Lua
// engine exists.
//
// Settings (the engine's Configuration):
//   app.version   the version getVerson returns ("" when unset)

#include "lua/LuaHeaders.h"

#include <string>

namespace cc {

class IOSiAP;

// Adds the five functions to the globals. Returns 0.
int registerAppLuaFunctions(lua_State* L);

// The process's store client: made by the first getPayList or onPay.
IOSiAP* appStoreClient();
IOSiAP* createAppStoreClient();
// Tests: the process ends (the store client goes).
void resetAppStoreClient();

// Whether the internet is reachable ("有网络!" / "无网络!" in the log).
bool isNetworkReachable();
// The "app.version" setting; "" without one. Logged.
std::string getAppVersionString();

} // namespace cc
