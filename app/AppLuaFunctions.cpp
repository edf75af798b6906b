#include "app/AppLuaFunctions.h"

#include "app/AdGlue.h"
#include "app/IOSiAP.h"
#include "app/IOSiAP_Bridge.h"

#include "base/Configuration.h"
#include "base/Log.h"
#include "lua/LuaBinderKindsExtra.h"
#include "lua/tolua.h"
#include "linux/HostReachability.h"

#include <memory>

namespace cc {
namespace lua {

// A product identifier: a string, or a number as its text. Nil, an absent
// argument and every other value are refused (a Lua error), since there is
// nothing to look up.
struct ProductText {
    StringView text;
};
template <>
struct Arg<ProductText> {
    using Store = StringView;
    static bool read(lua_State* L, int lo, Store& out)
    {
        int type = lua_type(L, lo);
        if (type != LUA_TSTRING && type != LUA_TNUMBER)
            return false;
        out.data = lua_tolstring(L, lo, &out.size);
        return true;
    }
    static ProductText get(const Store& s) { return ProductText{s}; }
};
template <>
struct ArgName<ProductText> {
    static constexpr const char* value = "string";
};

} // namespace lua

namespace {

// Never destroyed at exit: the payment queue it observes may be gone by then.
std::unique_ptr<IOSiAP>& storeSlot()
{
    static auto* client = new std::unique_ptr<IOSiAP>();
    return *client;
}

void getPayList()
{
    IOSiAP* store = createAppStoreClient();
    if (isNetworkReachable())
        store->requestProducts(IOSiAP::productTable());
}

void onPay(lua::ProductText id)
{
    std::string identifier(id.text.data, id.text.size);
    if (!isNetworkReachable()) {
        reportPayFailure();
        return;
    }
    IOSiAP* store = createAppStoreClient();
    store->findProduct(identifier);
    store->paymentWithIdentifier(identifier, 1);
    // Asked for before the product list arrived: ask for it and report the
    // failure (a second time, after the store client's own report).
    if (!store->productsLoaded()) {
        store->requestProducts(IOSiAP::productTable());
        reportPayFailure();
    }
}

void Restored()
{
    if (isNetworkReachable())
        IOSiAP::restorePurchases();
}

void ShowAds(lua::OrZero<int32_t> n)
{
    showRewardVideoAd(n);
}

std::string getVerson()
{
    return getAppVersionString();
}

using namespace lua;

// No self; extra arguments are ignored. onPay without a text to look up is
// an argument error.
const MethodRow kAppFunctionRows[] = {
    row<SINGLE>("onPay", AnyCount<G<onPay>>{}).named("onPay", "onPay"),
    row<SINGLE>("getPayList", AnyCount<G<getPayList>>{}).named("getPayList", "getPayList"),
    row<SINGLE>("Restored", AnyCount<G<Restored>>{}).named("Restored", "Restored"),
    row<SINGLE>("ShowAds", AnyCount<G<ShowAds>>{}).named("ShowAds", "ShowAds"),
    row<SINGLE>("getVerson", AnyCount<G<getVerson>>{}).named("getVerson", "getVerson"),
};

} // namespace

int registerAppLuaFunctions(lua_State* L)
{
    const int top = lua_gettop(L);
    tolua_prepare_state(L);
    registerFunctions(L, "", kAppFunctionRows);
    lua_settop(L, top);
    return 0;
}

IOSiAP* appStoreClient()
{
    return storeSlot().get();
}

IOSiAP* createAppStoreClient()
{
    if (!storeSlot())
        storeSlot().reset(new IOSiAP());
    return storeSlot().get();
}

void resetAppStoreClient()
{
    storeSlot().reset();
}

bool isNetworkReachable()
{
    if (HostReachability::getInstance()->internet() != HostReachability::NOT_REACHABLE) {
        log("有网络!");
        return true;
    }
    log("无网络!");
    return false;
}

std::string getAppVersionString()
{
    const Value& v = Configuration::getInstance()->getValue("app.version");
    std::string version = v.getType() == Value::Type::STRING ? v.asString() : std::string();
    log("游戏版本:%s", version.c_str());
    return version;
}

} // namespace cc
