// cc.Native, cc.Network and cc.Store from Lua, and the analytics globals:
// registration, loose argument reading, receivers checked, results on
// later frames.
#include "LuaTestSupport.h"

#include "extra/Native.h"
#include "extra/Store.h"
#include "lua/bindings/extra/LuaExtraModule.h"
#include "linux/HostAlerts.h"
#include "linux/HostAnalytics.h"
#include "linux/HostDevice.h"
#include "linux/HostPaymentQueue.h"
#include "linux/HostReachability.h"
#include "linux/PlatformScript.h"

using namespace cc;

namespace {

// Calls the native, network, store and analytics bindings from Lua and checks the results against
// the Host singletons, which record calls and supply prepared answers. A test first sets up a Host
// object, then runs a script that leaves its results in Lua globals, and then calls frames so that
// callbacks waiting on the scheduler can arrive. The singletons are shared by the whole process,
// so SetUp resets them before the bindings are registered and TearDown purges what a script may
// have left behind.
class LxSvcTest : public corvid::test::LuaTest {
protected:
    // FileUtils is destroyed after the data root changes, so the next instance is created with the
    // temporary folder already in place. The registrations need the Lua state L and therefore
    // follow the base class's SetUp.
    void SetUp() override
    {
        HostPaths::setDataRoot(data.path());
        FileUtils::destroyInstance();
        HostAlerts::getInstance()->reset();
        HostAnalytics::getInstance()->reset();
        HostDevice::getInstance()->reset();
        HostReachability::getInstance()->reset();
        HostPaymentQueue::restart();
        corvid::test::LuaTest::SetUp();
        registerPreloadedModules(L);
        registerExtraBindings(L);
        registerStoreBindings(L);
        register_umeng_lua_functions(L);
    }
    // The store and the alert code can still hold Lua functions as listeners, so both are purged
    // before the base class takes down its Lua side. FileUtils is destroyed again so that no
    // instance made for this test's folder reaches the next test.
    void TearDown() override
    {
        extra::Store::purgeSharedStore();
        extra::NativeIOS::purgeSharedInstance();
        HostPaymentQueue::restart();
        corvid::test::LuaTest::TearDown();
        FileUtils::destroyInstance();
        HostPaths::setDataRoot("");
    }
    // Advances the scheduler alone, by 1/60 second a step; nothing is drawn. Callbacks that the
    // bindings put off to a later frame run inside these updates, so a test can look at the state
    // just before and just after one.
    void frames(int n = 3)
    {
        for (int i = 0; i < n; ++i)
            Director::getInstance()->getScheduler()->update(1.0f / 60);
    }
    corvid::test::TempDir data;
};

TEST_F(LxSvcTest, ClassesAndConstants)
{
    EXPECT_TRUE(classIs("Native", "tolua_commonclass",
                        "addAlertButton cancelAlert createAlert getDeviceName getInputText getOpenUDID hideActivityIndicator "
                        "openURL showActivityIndicator showAlert vibrate"));
    EXPECT_TRUE(classIs("Network", "tolua_commonclass",
                        "createHTTPRequest getInternetConnectionStatus isHostNameReachable isInternetConnectionAvailable isLocalWiFiAvailable"));
    EXPECT_TRUE(classIs("Store", "tolua_commonclass",
                        "canMakePurchases cancelLoadProducts finishTransaction isProductLoaded loadProducts postInitWithTransactionListener "
                        "purchase purgeSharedStore restore sharedStore"));
    EXPECT_EQ("true", eval("cc.Native == cc.Native and cc.Network ~= nil and cc.Store ~= nil"));
    // POST is printed plus one, so the 2 in second place means that its value is 1. The rest are
    // printed as they are: GET 0, the encodings 0 to 2, the request states 0 to 5 and the network
    // statuses 0 to 2. Scripts may hold these as plain numbers, so a changed order would break
    // them.
    EXPECT_EQ("0 2 0 1 2 0 1 2 3 4 5 0 1 2",
              eval("table.concat({cc.kCCHTTPRequestMethodGET, cc.kCCHTTPRequestMethodPOST + 1, "
                   "cc.kCCHTTPRequestAcceptEncodingIdentity, cc.kCCHTTPRequestAcceptEncodingGzip, "
                   "cc.kCCHTTPRequestAcceptEncodingDeflate, cc.kCCHTTPRequestStateIdle, cc.kCCHTTPRequestStateCleared, "
                   "cc.kCCHTTPRequestStateInProgress, cc.kCCHTTPRequestStateCompleted, cc.kCCHTTPRequestStateCancelled, "
                   "cc.kCCHTTPRequestStateFailed, cc.kCCNetworkStatusNotReachable, cc.kCCNetworkStatusReachableViaWiFi, "
                   "cc.kCCNetworkStatusReachableViaWWAN}, ' ')"));
    // A launch run again on the same state leaves everything as it was.
    lua_settop(L, 0);
    registerExtraBindings(L);
    registerStoreBindings(L);
    // The stack was emptied just before the two registrations, so a top of 0 shows that neither
    // leaves a value behind.
    EXPECT_EQ(0, lua_gettop(L));
    EXPECT_EQ("true", eval("cc.Store.sharedStore ~= nil"));
    EXPECT_EQ("function", eval("type(package.preload.lsqlite3)"));
    EXPECT_EQ("function function function function function",
              eval("table.concat({type(package.preload.cjson), type(package.preload.zlib), type(package.preload.pack), "
                   "type(package.preload.lfs), type(package.preload.lsqlite3)}, ' ')"));
}

// The other classes of the extra module, as the scripts know them; they
// come with the HTTP and cryptography services (skipped where those are
// not part of this build yet).
TEST_F(LxSvcTest, HttpCryptoAndFileDataClasses)
{
    // Crypto stands for the whole group here: when it is absent the test is skipped before
    // HTTPRequest and HelperFunc are looked at.
    if (!classShape("Crypto").registered)
        GTEST_SKIP() << "cc.Crypto is not registered in this build";
    EXPECT_TRUE(classIs("Crypto", "tolua_commonclass",
                        "MD5 MD5File decodeBase64 decryptAES256 decryptXXTEA encodeBase64 encryptAES256 encryptXXTEA "
                        "getAES256KeyLength"));
    EXPECT_TRUE(classIs("HTTPRequest", "cc.Ref",
                        "addFormContents addFormFile addPOSTValue addRequestHeader cancel createWithUrl getCookieString "
                        "getErrorCode getErrorMessage getRequestUrl getResponseData getResponseDataLength "
                        "getResponseHeadersString getResponseStatusCode getResponseString getState saveResponseData "
                        "setAcceptEncoding setCookieString setPOSTData setRequestUrl setTimeout start"));
    // SetUp does not register HelperFunc, so the test does it before asking for the class.
    registerHelperFuncBindings(L);
    EXPECT_TRUE(classIs("HelperFunc", "tolua_commonclass", "getFileData"));
}

TEST_F(LxSvcTest, AnalyticsGlobalsAndHostileCalls)
{
    const char* names =
        "umeng_mobclickstart umeng_setLogEnabled umeng_setProxy umeng_setSessionIdleLimit umeng_setEncryptEnabled "
        "umeng_doNotCallItFromYourCode umeng_end umeng_mainloop umeng_event umeng_eventWithAttributesString "
        "umeng_beginLogPageView umeng_endLogPageView umeng_updateOnlineConfig umeng_getConfigParam umeng_profileSignIn "
        "umeng_profileSignOff umeng_setUserLevel umeng_startLevel umeng_finishLevel umeng_failLevel umeng_pay umeng_buy "
        "umeng_use umeng_bonus umeng_setLatency";
    // n counts the names in the list and f those that are functions in the global table. Both must
    // be 25, so a name dropped from the list is noticed as well as a missing function. A new
    // global has to be added to the list and to both numbers.
    EXPECT_EQ("25 25", eval(std::string("(function() local n, f = 0, 0; for name in ('") + names +
                            "'):gmatch('%S+') do n = n + 1; if type(_G[name]) == 'function' then f = f + 1 end end; "
                            "return n .. ' ' .. f end)()"));
    // Every function of the three classes and every analytics global, called
    // with values of every kind: a Lua error at most, never a crash.
    ASSERT_EQ("", run(std::string("NAMES = '") + names + "'"));
    // unpack(args, 1, 9) passes nine values each time, with nil for the absent ones. Each function
    // is tried with its class table as receiver, with the store object, and with the first odd
    // value in the receiver's place. pcall swallows the errors, so an empty result means that the
    // loop reached its end. purgeSharedStore is left out because it would invalidate store for the
    // calls that follow, and names starting with two underscores are metatable entries.
    ASSERT_EQ("", run(R"X(
        local hostile = {
            {}, {nil}, {1e308, -1e308, 0/0}, {{}, {}, {}, {}}, {function() end, "x", 3},
            {string.rep("\0", 1000), true, false}, {coroutine.create(function() end)},
            {cc.Store, cc.Native, cc.Network}, {1, 2, 3, 4, 5, 6, 7, 8, 9},
        }
        local store = cc.Store:sharedStore()
        for _, class in ipairs({cc.Native, cc.Network, cc.Store}) do
            for name, f in pairs(class) do
                if type(f) == "function" and name:sub(1, 2) ~= "__" and name ~= "purgeSharedStore" then
                    for _, args in ipairs(hostile) do
                        pcall(f, class, unpack(args, 1, 9))
                        pcall(f, store, unpack(args, 1, 9))
                        pcall(f, unpack(args, 1, 9))
                    end
                end
            end
        end
        for name in NAMES:gmatch('%S+') do
            for _, args in ipairs(hostile) do pcall(_G[name], unpack(args, 1, 9)) end
        end
    )X"));
    // Some of those calls may have queued work with odd listeners; these frames give it the chance
    // to run while the test is still watching.
    frames(3);
}

TEST_F(LxSvcTest, ChainedAlertFromLua)
{
    // Answers are button positions counted from 0, one for each alert in the order shown. The
    // first, 1, presses OK, which Lua sees as buttonIndex 2; the second, 0, presses the sole
    // button of the chained alert, which Lua sees as 1.
    HostAlerts::getInstance()->setAnswers({1, 0});
    ASSERT_EQ("", run(R"X(
        clicks = {}
        cc.Native:createAlert("Save?", 42, "Cancel")
        okIndex = cc.Native:addAlertButton("OK")
        cc.Native:showAlert(function(event)
            clicks[#clicks + 1] = event.action .. event.buttonIndex
            cc.Native:createAlert({}, nil)
            cc.Native:addAlertButton()
            cc.Native:showAlert(function(e) clicks[#clicks + 1] = "second" .. e.buttonIndex end)
        end)
    )X"));
    // addAlertButton returns a position counted from 0: Cancel holds 0, so OK gets 1. The event's
    // buttonIndex counts from 1, so the same button is 2 there.
    EXPECT_EQ("1", eval("okIndex"));
    const HostAlerts::Alert* first = HostAlerts::getInstance()->shownAlert();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ("42", first->message);
    // The click is delivered by the scheduler and not inside showAlert. The listener shows a
    // second alert during this frame, and that one has to wait for the next frame, so the log
    // holds a single entry here.
    frames(1);
    EXPECT_EQ("clicked2", eval("table.concat(clicks, ',')"));
    const HostAlerts::Alert* second = HostAlerts::getInstance()->shownAlert();
    ASSERT_NE(nullptr, second);
    // The loose arguments of the chained alert: a table as title reads as empty text, nil as the
    // cancel title gives no cancel button, and addAlertButton without a title falls back to
    // "Button".
    EXPECT_EQ("", second->title);
    EXPECT_FALSE(second->hasCancel);
    EXPECT_EQ(std::vector<std::string>{"Button"}, second->buttons);
    frames(1);
    EXPECT_EQ("clicked2,second1", eval("table.concat(clicks, ',')"));
    // A value that is not a function is no listener; nothing is called.
    EXPECT_EQ("", run("cc.Native:createAlert('t', 'm', 'c'); cc.Native:showAlert(12)"));
    frames(2);
    EXPECT_EQ("clicked2,second1", eval("table.concat(clicks, ',')"));
}

TEST_F(LxSvcTest, DeviceAndNetworkFromLua)
{
    // The mobile connection gives status 2, which counts as available. The local Wi-Fi answer is
    // separate and stays true, and a host set with setHost has its own answer, here false although
    // the internet is reachable.
    HostReachability::getInstance()->setInternet(HostReachability::REACHABLE_VIA_WWAN);
    HostReachability::getInstance()->setHost("down.example", HostReachability::NOT_REACHABLE);
    EXPECT_EQ("2 true false true", eval("cc.Network:getInternetConnectionStatus() .. ' ' .. "
                                        "tostring(cc.Network:isInternetConnectionAvailable()) .. ' ' .. "
                                        "tostring(cc.Network:isHostNameReachable('down.example')) .. ' ' .. "
                                        "tostring(cc.Network:isLocalWiFiAvailable())"));
    EXPECT_EQ("false", eval("cc.Network:isHostNameReachable()"));
    EXPECT_EQ("40", eval("#cc.Native:getOpenUDID()"));
    EXPECT_EQ("", eval("cc.Native:getInputText('a', 'b', 'c')"));
    // openURL(nil) is ignored without an error, while the number 80 is read as text and recorded.
    // Showing the indicator twice counts as one show, and a single hide takes it away, so shows
    // and hides need not be paired.
    EXPECT_EQ("", run("cc.Native:openURL(nil); cc.Native:openURL(80); cc.Native:vibrate(); "
                      "cc.Native:showActivityIndicator(); cc.Native:showActivityIndicator(); cc.Native:hideActivityIndicator()"));
    EXPECT_EQ(std::vector<std::string>{"80"}, HostDevice::getInstance()->openedURLs());
    EXPECT_EQ(1, HostDevice::getInstance()->vibrations());
    EXPECT_EQ(1, HostAlerts::getInstance()->indicatorShows());
    EXPECT_FALSE(HostAlerts::getInstance()->indicatorShown());
}

TEST_F(LxSvcTest, StoreReceiversAreCheckedAndOutcomesArriveLater)
{
    std::string error;
    // The script must be applied before the store is used: it defines the one known product and
    // decides that a payment for it ends as purchased.
    ASSERT_TRUE(PlatformScript::apply(R"X({"store": {"products": [{"id": "coins", "title": "Coins", "price": 0.99}],
                                          "payments": {"coins": "purchased"}}})X",
                                      error))
        << error;
    // The listener is installed before any purchase, so the transaction has somewhere to go, and
    // it finishes each transaction by its identifier. In the second product list "coins" is known,
    // 7 is read as the text "7" and comes back as an invalid id, and the empty table is dropped,
    // which gives products:1:7.
    ASSERT_EQ("", run(R"X(
        store = cc.Store:sharedStore()
        log = {}
        store:postInitWithTransactionListener(function(e)
            local t = e.transaction
            log[#log + 1] = t.state .. ":" .. t.productIdentifier .. ":" .. type(t.date)
            store:finishTransaction(t.transactionIdentifier)
        end)
        -- A third argument: the stack shape is wrong, nothing happens.
        store:loadProducts({"coins"}, function() log[#log + 1] = "wrong" end, 3)
        store:loadProducts({"coins", 7, {}}, function(r)
            log[#log + 1] = "products:" .. #r.products .. ":" .. table.concat(r.invalidProductsId, ",")
        end)
    )X"));
    // The callback must not run inside loadProducts; the log stays empty until a frame has passed.
    EXPECT_EQ("0", eval("#log"));
    frames(1);
    EXPECT_EQ("products:1:7", eval("table.concat(log, ' ')"));
    // The return value tells whether the purchase was accepted, not how it ended. Without a
    // product id it is false and no transaction follows, as the log three frames later shows.
    EXPECT_EQ("true false", eval("tostring(store:purchase('coins')) .. ' ' .. tostring(store:purchase())"));
    frames(3);
    EXPECT_EQ("products:1:7 purchased:coins:number", eval("table.concat(log, ' ')"));
    // Empty because the listener called finishTransaction; without that call the purchased
    // transaction would still be waiting in the queue.
    EXPECT_TRUE(HostPaymentQueue::getInstance()->unfinished().empty());

    // Receivers: the class table, another value, a purged store.
    EXPECT_NE("", run("cc.Store:canMakePurchases()"));
    EXPECT_NE("", run("cc.Store.purchase(42, 'coins')"));
    EXPECT_EQ("", run("cc.Store:purgeSharedStore()"));
    // The script still holds the old store object after the purge, and using it must raise an
    // error instead of reaching the destroyed store. The next line shows that sharedStore then
    // gives a working one.
    EXPECT_NE("", run("store:restore()"));
    EXPECT_EQ("true", eval("cc.Store:sharedStore():canMakePurchases()"));
}

TEST_F(LxSvcTest, AnalyticsForwardsMatchingCallsOnly)
{
    // Gives umeng_getConfigParam a known value to return in the script below.
    HostAnalytics::getInstance()->setConfigParam("bonus", "10");
    // The results table records both how many values a call returns and what they are: select("#")
    // tells no value from nil, and tostring is needed because table.concat cannot join a nil.
    ASSERT_EQ("", run(R"X(
        umeng_event("battle", {level = "3", hero = "knight", score = 10, [1] = "x", [2] = "y"})
        umeng_event("battle", true)
        umeng_event("battle", 5)
        umeng_event("battle", {a = "b"}, 4)
        umeng_event("opened")
        results = {
            select("#", umeng_setLogEnabled("yes")), umeng_setLogEnabled("yes"),
            select("#", umeng_setUserLevel()), tostring(umeng_setUserLevel()),
            select("#", umeng_setUserLevel(3)),
            select("#", umeng_getConfigParam(1, 2)), umeng_getConfigParam("bonus"),
            select("#", umeng_updateOnlineConfig()),
        }
        umeng_pay(1.5, 2, "sword", 1, 1.5)
        umeng_bonus(3, 1)
        umeng_setLatency(-1)
    )X"));
    // In order: setLogEnabled with text returns that text as its one value; setUserLevel without
    // arguments returns one nil, and with a number nothing; getConfigParam with two numbers
    // returns nothing, and with a known name its value, 10; updateOnlineConfig returns one value.
    EXPECT_EQ("1 yes 1 nil 0 0 10 1", eval("table.concat(results, ' ')"));
    auto calls = HostAnalytics::getInstance()->callsNamed("eventWithAttributesString");
    ASSERT_EQ(3u, calls.size());
    // Attributes are joined in key order as key,value pairs separated by a bar. Pairs are kept
    // when key and value are both strings, so score, whose value is a number, and the entries 1
    // and 2 are dropped.
    EXPECT_EQ((std::vector<std::string>{"battle", "hero,knight|level,3"}), calls[0].args);
    // A boolean as second argument still goes the attribute way, with an empty attribute text; the
    // number 5 is taken as a label instead and appears among the plain events below.
    EXPECT_EQ((std::vector<std::string>{"battle", ""}), calls[1].args);
    EXPECT_EQ((std::vector<std::string>{"battle", "a,b", "4"}), calls[2].args);
    auto events = HostAnalytics::getInstance()->callsNamed("event");
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ((std::vector<std::string>{"battle", "5"}), events[0].args);
    EXPECT_EQ((std::vector<std::string>{"opened", "(null)"}), events[1].args);
    // Three calls were made from Lua and the one with a number was forwarded. setLogEnabled was
    // called twice with text and forwarded neither time.
    EXPECT_EQ(1u, HostAnalytics::getInstance()->callsNamed("setUserLevel").size());
    EXPECT_EQ(0u, HostAnalytics::getInstance()->callsNamed("setLogEnabled").size());
    EXPECT_EQ(1u, HostAnalytics::getInstance()->callsNamed("updateOnlineConfig").size());
    EXPECT_EQ((std::vector<std::string>{"1.5", "2", "sword", "1", "1.5"}), HostAnalytics::getInstance()->callsNamed("pay")[0].args);
    // The latency of -1 is recorded as 0, so negative values are raised to zero on the way.
    EXPECT_EQ((std::vector<std::string>{"0"}), HostAnalytics::getInstance()->callsNamed("setLatency")[0].args);

    // Each start adds an update that runs every frame.
    ASSERT_EQ("", run("umeng_mobclickstart('key'); umeng_mobclickstart('key', 'store')"));
    // Two of these three frames count for each update, and two starts give two updates, so the
    // expected total is 2 x 2 = 4.
    frames(3);
    // A timer's first frame only starts its clock.
    EXPECT_EQ(4, HostAnalytics::getInstance()->updates());
    auto starts = HostAnalytics::getInstance()->callsNamed("startWithAppkey");
    ASSERT_EQ(2u, starts.size());
    // The channel left out of the first start is recorded as "(null)", as the missing label of the
    // "opened" event was.
    EXPECT_EQ((std::vector<std::string>{"key", "(null)"}), starts[0].args);
    EXPECT_EQ((std::vector<std::string>{"key", "store"}), starts[1].args);
}

} // namespace
