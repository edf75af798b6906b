/*
 * Store outcomes reach the scripts by one path: an event method picks a Lua global and a flag, and
 * callLuaGlobal runs it protected and restores the Lua stack. The resulting bool goes back to the
 * store client, which finishes a purchased or restored transaction only on true. Where an outcome
 * also raises an alert, the script call comes first.
 */
#include "app/IOSiAP_Bridge.h"

#include "base/AutoreleasePool.h"
#include "base/Log.h"
#include "lua/LuaBinder.h"
#include "lua/LuaEngine.h"
#include "lua/LuaHeaders.h"
#include "lua/LuaStack.h"
#include "linux/HostAlerts.h"

namespace cc {

bool callLuaGlobal(const char* name, bool flag, const std::string* text)
{
    LuaEngine* engine = LuaEngine::peekInstance();
    // With no engine, stack or state nobody can take the outcome, so the answer is false and a
    // purchase stays unfinished.
    if (!engine || !engine->getLuaStack())
        return false;
    lua_State* L = engine->getLuaStack()->getLuaState();
    if (!L)
        return false;
    const int top = lua_gettop(L);
    // Raw reads: neither a missing global nor a guarded _G can raise here,
    // outside any protected call.
    lua_pushstring(L, "__G__TRACKBACK__");
    lua_rawget(L, LUA_GLOBALSINDEX);
    // Zero tells lua_pcall to run without a handler. Otherwise this is an absolute index, still
    // right after the function and its arguments are pushed above it.
    int handler = 0;
    if (lua_isfunction(L, -1))
        handler = lua_gettop(L);
    else
        lua_pop(L, 1);
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, top);
        log("script call: the global '%s' is not a function; the result is kept", name);
        return false;
    }
    lua_pushboolean(L, flag);
    int nargs = 1;
    if (text) {
        lua_pushlstring(L, text->data(), text->size());
        nargs = 2;
    }
    int status;
    {
        // A call into scripts: what they drop dies after it.
        ReleaseSpan call;
        // No results are requested, so a script function's own return value is ignored: returning
        // false still counts as taken, and only an error does not.
        status = lua_pcall(L, nargs, 0, handler);
    }
    if (status != 0) {
        // The scripts' handler has reported it; without one the message is
        // all there is.
        if (!handler) {
            const char* message = lua_tostring(L, -1);
            log("script call: '%s' failed: %s", name, message ? message : "(no message)");
        }
    }
    // Drops the handler and, after an error, the message above it.
    lua_settop(L, top);
    return status == 0;
}

bool callLuaPayResult(bool status, const std::string& text)
{
    return callLuaGlobal("payresult", status, &text);
}

bool callLuaRepayResult(bool status, const std::string& text)
{
    return callLuaGlobal("repayresult", status, &text);
}

void showStoreAlert(const std::string& title, const std::string& message)
{
    HostAlerts* alerts = HostAlerts::getInstance();
    int id = alerts->create(title, message, "关闭");
    alerts->show(id, nullptr);
    alerts->release(id);
}

void reportPayFailure()
{
    callLuaPayResult(false, "fail");
    showStoreAlert("提示", "购买商品失败");
}

void IOSiAP_Bridge::onRequestProductsFinish()
{
    log("[IOSiAP_Bridge::onRequestProductsFinish]:==========");
}

void IOSiAP_Bridge::onRequestProductsError(int)
{
    showStoreAlert("提示", "获取商品列表失败");
}

bool IOSiAP_Bridge::onPaymentEvent(const std::string& identifier, int event, int quantity)
{
    log("[IOSiAP_Bridge::onPaymentEvent]:==========identifier = %s, event = %d, quantity = %d", identifier.c_str(), event,
        quantity);
    if (event == 2) {
        bool taken = callLuaPayResult(false, identifier);
        showStoreAlert("提示", "购买商品失败");
        return taken;
    }
    if (event == 1)
        return callLuaPayResult(true, identifier);
    // Events 0 and 4 end here; the client does not use the answer for either.
    return true;
}

bool IOSiAP_Bridge::onRestoreEvent(const std::string& identifier, int event, int quantity)
{
    log("[IOSiAP_Bridge::onPaymentEvent]:==========identifier = %s, event = %d, quantity = %d", identifier.c_str(), event,
        quantity);
    bool taken = callLuaRepayResult(true, identifier);
    // Three restored products give three repayresult calls but one alert.
    if (showRestoreAlert) {
        showRestoreAlert = false;
        showStoreAlert("提示", "内购恢复成功");
    }
    return taken;
}

} // namespace cc
