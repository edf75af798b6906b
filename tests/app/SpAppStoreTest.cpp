// The application's store purchase path and its Lua functions, run in the
// real Lua engine against the store stand-in: what payresult and repayresult
// receive, the alerts, the hostile calls, an empty later product list, and a
// purchase whose payresult is missing or raising left to the next run.
#include "app/AdGlue.h"
#include "app/AppLuaFunctions.h"
#include "app/IOSiAP.h"

#include "base/AutoreleasePool.h"
#include "base/Configuration.h"
#include "base/Scheduler.h"
#include "director/Director.h"
#include "lua/LuaEngine.h"
#include "lua/LuaHeaders.h"
#include "platform/FileUtils.h"
#include "platform/HostPaths.h"
#include "linux/HostAlerts.h"
#include "linux/HostPaymentQueue.h"
#include "linux/HostReachability.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace cc;

namespace {

const char* const kSpCoins = "com.mivo.velmorandisko.250zs";
const char* const kSpGems = "com.mivo.velmorandisko.55jintiao";
const char* const kSpVip = "com.mivo.velmorandisko.vipczdlb";

// The scripts' side: every call is printed as one "SP ..." line.
const char* const kSpScripts = R"(
function payresult(ok, id) release_print("SP payresult " .. tostring(ok) .. " " .. tostring(id)) end
function repayresult(ok, id) release_print("SP repayresult " .. tostring(ok) .. " " .. tostring(id)) end
)";

class SpAppStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        HostPaths::setDataRoot(data.path());
        HostPaths::setBundleRoot(bundle.path());
        FileUtils::destroyInstance();
        HostReachability::getInstance()->reset();
        HostAlerts::getInstance()->reset();
        HostAlerts::getInstance()->setAutoAnswer(false);
        Configuration::getInstance()->setValue("app.version", Value());
        newRun();
    }
    void TearDown() override
    {
        endRun();
        HostAlerts::getInstance()->reset();
        HostReachability::getInstance()->reset();
        Configuration::getInstance()->setValue("app.version", Value());
        FileUtils::destroyInstance();
        HostPaths::setDataRoot("");
        HostPaths::setBundleRoot("");
    }
    // A new process over the same data folder: the store stand-in reads its
    // kept queue again, a new Lua state gets the functions.
    void newRun(const char* scripts = kSpScripts)
    {
        HostPaymentQueue::restart();
        HostPaymentQueue::getInstance()->setCatalogue({
            { kSpCoins, "250", "", "", 0.99 },
            { kSpGems, "55", "", "", 4.99 },
            { kSpVip, "VIP", "", "", 9.99 },
        });
        LuaEngine* engine = LuaEngine::getInstance();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
        registerAppLuaFunctions(L);
        ASSERT_EQ(run(scripts), "");
    }
    void endRun()
    {
        resetAppStoreClient();
        HostPaymentQueue::restart();
        ScriptEngineManager::destroyInstance();
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    std::string run(const std::string& code)
    {
        std::string error;
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
            error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(non-string error)";
        lua_settop(L, 0);
        return error;
    }
    static void frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Director::getInstance()->getScheduler()->update(1.0f / 60);
    }
    // The "SP ..." lines and the alerts (title | message) since the last call.
    std::vector<std::string> said()
    {
        std::vector<std::string> out;
        for (const std::string& line : log->lines()) {
            size_t at = line.find("[LUA-print] SP ");
            if (at != std::string::npos)
                out.push_back(line.substr(at + 15));
        }
        log->clear();
        return out;
    }
    std::vector<std::string> alerts()
    {
        std::vector<std::string> out;
        const auto& all = HostAlerts::getInstance()->alerts();
        for (size_t i = alertsSeen; i < all.size(); ++i) {
            out.push_back(all[i].title + "|" + all[i].message);
            EXPECT_EQ(all[i].buttons, std::vector<std::string>({ "关闭" }));
        }
        alertsSeen = all.size();
        return out;
    }
    using Lines = std::vector<std::string>;

    corvid::test::TempDir data;
    corvid::test::TempDir bundle;
    std::unique_ptr<corvid::test::LogCapture> log = std::make_unique<corvid::test::LogCapture>();
    lua_State* L = nullptr;
    size_t alertsSeen = 0;
};

} // namespace

TEST_F(SpAppStore, ProductListThenPurchasesAndFailures)
{
    HostPaymentQueue* queue = HostPaymentQueue::getInstance();
    queue->setPaymentOutcome(kSpGems, HostPaymentQueue::PaymentOutcome::CANCELLED);

    // Offline: the store client exists, nothing is asked.
    HostReachability::getInstance()->setInternet(HostReachability::NOT_REACHABLE);
    ASSERT_EQ(run("getPayList()"), "");
    ASSERT_NE(appStoreClient(), nullptr);
    EXPECT_EQ(queue->pendingRequests(), 0);
    EXPECT_TRUE(log->contains("无网络!"));

    // Online, twice: two requests for the 14 products.
    HostReachability::getInstance()->setInternet(HostReachability::REACHABLE_VIA_WWAN);
    log->clear();
    ASSERT_EQ(run("getPayList() getPayList()"), "");
    EXPECT_EQ(queue->pendingRequests(), 2);
    int asked = 0;
    for (const auto& line : log->lines())
        asked += line.find("请求产品列表 共请求14个商品:") != std::string::npos;
    EXPECT_EQ(asked, 2);
    frames(2);
    ASSERT_TRUE(appStoreClient()->productsLoaded());
    // Each response appended its products, in the table's order (250, vip, 55).
    ASSERT_EQ(appStoreClient()->products().size(), 6u);
    EXPECT_EQ(appStoreClient()->products()[0]->productIdentifier, kSpCoins);
    EXPECT_EQ(appStoreClient()->products()[2]->index, 2);

    // A purchase, a store failure, an identifier the store did not return,
    // and a number as the identifier.
    said();
    alerts();
    ASSERT_EQ(run(std::string("onPay('") + kSpCoins + "') onPay('" + kSpGems + "') onPay('com.example.other') onPay(250)"), "");
    EXPECT_EQ(said(), Lines({ "payresult false com.example.other", "payresult false 250" }));
    frames(3);
    EXPECT_EQ(said(), Lines({ std::string("payresult true ") + kSpCoins, std::string("payresult false ") + kSpGems }));
    EXPECT_EQ(alerts(), Lines({ "提示|购买商品失败", "提示|购买商品失败", "提示|购买商品失败" }));
    // Both transactions were finished; one purchase is in the history.
    EXPECT_TRUE(queue->unfinished().empty());
    ASSERT_EQ(queue->history().size(), 1u);
    EXPECT_EQ(queue->history()[0]->productIdentifier, kSpCoins);

    // A later empty product list keeps the products: purchases still work.
    queue->setCatalogue({});
    ASSERT_EQ(run("getPayList()"), "");
    frames(2);
    EXPECT_EQ(alerts(), Lines({ "提示|获取商品列表失败" }));
    EXPECT_EQ(appStoreClient()->storeProducts().size(), 3u);
    queue->setCatalogue({ { kSpVip, "VIP", "", "", 9.99 } });
    ASSERT_EQ(run(std::string("onPay('") + kSpVip + "')"), "");
    frames(3);
    EXPECT_EQ(said(), Lines({ std::string("payresult true ") + kSpVip }));

    // A later list in which the products stand elsewhere: the purchase
    // finds the store's product by its identifier (the older record's
    // position 2 does not exist in this list of one), and a product the
    // latest list lacks is not bought.
    queue->setCatalogue({ { kSpGems, "55", "", "", 4.99 } });
    queue->setPaymentOutcome(kSpGems, HostPaymentQueue::PaymentOutcome::PURCHASED);
    ASSERT_EQ(run("getPayList()"), "");
    frames(2);
    ASSERT_EQ(appStoreClient()->storeProducts().size(), 1u);
    EXPECT_EQ(appStoreClient()->findProduct(kSpGems)->index, 2);
    ASSERT_EQ(run(std::string("onPay('") + kSpGems + "') onPay('" + kSpCoins + "')"), "");
    frames(3);
    EXPECT_EQ(said(), Lines({ std::string("payresult false ") + kSpCoins, std::string("payresult true ") + kSpGems }));
    alerts();

    // A products request that fails: the same alert.
    queue->setProductsAnswer(HostPaymentQueue::ProductsAnswer::FAIL, 5, "offline");
    ASSERT_EQ(run("getPayList()"), "");
    frames(2);
    EXPECT_EQ(alerts(), Lines({ "提示|获取商品列表失败" }));
}

TEST_F(SpAppStore, PurchaseBeforeTheListFailsTwiceAndAsksForIt)
{
    struct Case {
        const char* name;
        bool online;
        bool paymentsAllowed;
        Lines calls;
        Lines alerts;
        int requests;
    };
    const Case cases[] = {
        { "online", true, true, { "payresult false fail", "payresult false fail" }, { "提示|网络状态不稳定", "提示|购买商品失败" }, 1 },
        { "payments not allowed", true, false, { "payresult false fail" }, { "Alert|您没允许应用程序内购买", "提示|购买商品失败" }, 1 },
        { "offline", false, true, { "payresult false fail" }, { "提示|购买商品失败" }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        endRun();
        newRun();
        HostReachability::getInstance()->setInternet(c.online ? HostReachability::REACHABLE_VIA_WIFI : HostReachability::NOT_REACHABLE);
        HostPaymentQueue::getInstance()->setCanMakePayments(c.paymentsAllowed);
        HostPaymentQueue::getInstance()->setProductsAnswer(HostPaymentQueue::ProductsAnswer::UNANSWERED);
        said();
        alerts();
        ASSERT_EQ(run(std::string("onPay('") + kSpCoins + "')"), "");
        EXPECT_EQ(said(), c.calls);
        EXPECT_EQ(alerts(), c.alerts);
        EXPECT_EQ(HostPaymentQueue::getInstance()->pendingRequests(), c.requests);
        EXPECT_EQ(appStoreClient() != nullptr, c.online);
    }
}

TEST_F(SpAppStore, HostileCallsRaiseOrReturn)
{
    struct Case {
        const char* code;
        const char* error; // "" : no error
    };
    const Case cases[] = {
        { "onPay()", "invalid arguments in function 'onPay'" },
        { "onPay(nil)", "invalid arguments in function 'onPay'" },
        { "onPay({})", "invalid arguments in function 'onPay'" },
        { "onPay(print)", "invalid arguments in function 'onPay'" },
        { "onPay(0/0, 1, 2)", "" },
        { "onPay(string.rep('x', 100000))", "" },
        { "ShowAds('x') ShowAds(0/0) ShowAds(1e300) ShowAds(-1e300) ShowAds({}) ShowAds() ShowAds(1) ShowAds(2)", "" },
        { "getPayList(1, {}, nil) Restored('x')", "" },
        { "assert(getVerson(1, 2) == '')", "" },
    };
    HostPaymentQueue::getInstance()->setProductsAnswer(HostPaymentQueue::ProductsAnswer::UNANSWERED);
    for (const Case& c : cases) {
        std::string error = run(c.code);
        if (*c.error)
            EXPECT_NE(error.find(c.error), std::string::npos) << c.code << ": " << error;
        else
            EXPECT_EQ(error, "") << c.code;
    }
    // The globals are plain functions of the globals table.
    EXPECT_EQ(run("for _, n in ipairs({'onPay', 'getPayList', 'Restored', 'ShowAds', 'getVerson'}) do"
                  " assert(type(_G[n]) == 'function', n) end"),
              "");
}

TEST_F(SpAppStore, VersionComesFromTheSetting)
{
    EXPECT_EQ(run("assert(getVerson() == '')"), "");
    Configuration::getInstance()->setValue("app.version", Value("2.3.1 (b7)"));
    EXPECT_EQ(run("local v = getVerson() assert(v == '2.3.1 (b7)', tostring(v))"), "");
    EXPECT_TRUE(log->contains("游戏版本:2.3.1 (b7)"));
}

TEST_F(SpAppStore, RestoresCallRepayresultWithOneAlertPerProcess)
{
    HostPaymentQueue* queue = HostPaymentQueue::getInstance();
    for (const char* id : { kSpCoins, kSpGems, kSpVip })
        queue->addPayment(id, 1);
    frames(3);
    for (const auto& t : std::vector<HostTransactionPtr>(queue->unfinished()))
        queue->finishTransaction(t->identifier);
    ASSERT_EQ(run("getPayList()"), "");
    frames(2);
    said();
    alerts();

    ASSERT_EQ(run("Restored()"), "");
    frames(2);
    EXPECT_EQ(said(), Lines({ std::string("repayresult true ") + kSpCoins, std::string("repayresult true ") + kSpGems,
                               std::string("repayresult true ") + kSpVip }));
    EXPECT_EQ(alerts(), Lines({ "提示|内购恢复成功" }));
    EXPECT_TRUE(queue->unfinished().empty());
    // Again in the same run: the calls, no alert.
    ASSERT_EQ(run("Restored()"), "");
    frames(2);
    EXPECT_EQ(said().size(), 3u);
    EXPECT_TRUE(alerts().empty());
    // Offline: nothing.
    HostReachability::getInstance()->setInternet(HostReachability::NOT_REACHABLE);
    ASSERT_EQ(run("Restored()"), "");
    frames(2);
    EXPECT_TRUE(said().empty());
}

TEST_F(SpAppStore, PurchaseTheScriptsDidNotTakeIsDeliveredNextRun)
{
    struct Case {
        const char* name;
        const char* scripts;
    };
    const Case cases[] = {
        { "missing", "function repayresult() end" },
        { "raising", "function payresult(ok, id) error('payresult broke on ' .. id) end" },
        { "raising under a guarded _G", "function payresult() error('no') end"
                                        " setmetatable(_G, {__index = function(_, k) error('undefined global ' .. k) end})" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        endRun();
        HostAlerts::getInstance()->reset();
        alertsSeen = 0;
        // A fresh data folder per case: the queue is kept there.
        corvid::test::TempDir folder;
        HostPaths::setDataRoot(folder.path());
        FileUtils::destroyInstance();
        newRun(c.scripts);
        ASSERT_EQ(run("getPayList()"), "");
        frames(2);
        ASSERT_EQ(run(std::string("onPay('") + kSpGems + "')"), "");
        frames(3);
        // The process goes on; the paid purchase stays unfinished.
        ASSERT_EQ(HostPaymentQueue::getInstance()->unfinished().size(), 1u);
        EXPECT_EQ(HostPaymentQueue::getInstance()->unfinished()[0]->state, HostTransaction::PURCHASED);
        EXPECT_TRUE(log->contains("kept unfinished for the next launch"));

        // The next run, with a payresult that works: the purchase arrives
        // once the store client exists, and is finished.
        endRun();
        said();
        newRun();
        frames(2);
        EXPECT_TRUE(said().empty());
        ASSERT_EQ(run("getPayList()"), "");
        frames(2);
        EXPECT_EQ(said(), Lines({ std::string("payresult true ") + kSpGems }));
        EXPECT_TRUE(HostPaymentQueue::getInstance()->unfinished().empty());
        endRun();
        HostPaths::setDataRoot(data.path());
        FileUtils::destroyInstance();
        newRun();
    }
}

TEST_F(SpAppStore, DeferredAndPurchasingAreLeftUnfinished)
{
    HostPaymentQueue* queue = HostPaymentQueue::getInstance();
    queue->setPaymentOutcome(kSpVip, HostPaymentQueue::PaymentOutcome::DEFERRED);
    ASSERT_EQ(run("getPayList()"), "");
    frames(2);
    said();
    ASSERT_EQ(run(std::string("onPay('") + kSpVip + "')"), "");
    frames(1);
    // "Purchasing" reaches the listener as event 0 and nothing else.
    EXPECT_TRUE(log->contains(std::string("identifier = ") + kSpVip + ", event = 0, quantity = 1"));
    frames(3);
    EXPECT_TRUE(log->contains(std::string("store: ") + kSpVip + " deferred"));
    EXPECT_TRUE(said().empty());
    EXPECT_EQ(queue->finishedCount(), 0);
}
