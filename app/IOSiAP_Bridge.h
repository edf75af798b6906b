#pragma once
// The store client's listener: turns store outcomes into calls of the Lua
// globals `payresult` and `repayresult` and the alerts the player sees.
// Every call into Lua is protected: a missing or raising global is logged
// and reported as not taken, never the end of the process.

#include "app/IOSiAP.h"

#include <string>

namespace cc {

class IOSiAP_Bridge : public IOSiAPDelegate {
public:
    void onRequestProductsFinish() override;
    // The alert "提示" / "获取商品列表失败".
    void onRequestProductsError(int code) override;
    // 1: payresult(true, id); 2: payresult(false, id), then the failure
    // alert; others: the log line only.
    bool onPaymentEvent(const std::string& identifier, int event, int quantity) override;
    // repayresult(true, id); the restore alert on the first restored
    // transaction of the process.
    bool onRestoreEvent(const std::string& identifier, int event, int quantity) override;

    bool showRestoreAlert = true;
};

// Calls the Lua global with (status, text) in a protected call. True when
// the global was a function and returned without an error.
bool callLuaPayResult(bool status, const std::string& text);
bool callLuaRepayResult(bool status, const std::string& text);
// payresult(false, "fail"), then the alert "提示" / "购买商品失败".
void reportPayFailure();
// A platform alert with one button titled "关闭", shown and released.
void showStoreAlert(const std::string& title, const std::string& message);

// Calls the Lua global `name` of the script engine's state with a boolean
// and, when `text` is not null, a string, in a protected call under the
// scripts' __G__TRACKBACK__. The global is read raw, so a guarded globals
// table cannot raise either. True when the call ran without an error.
bool callLuaGlobal(const char* name, bool flag, const std::string* text);

} // namespace cc
