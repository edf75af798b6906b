// The payment side against the payment test server and the store stand-in:
// request bodies, the two caches (read back by Python's plistlib), order
// numbers ("00000000", no reply), the store platform's purchases and
// restores on the stepped clock, and the facade's start with payment on.
#include "SdkTestSupport.h"
#include "SpPayServer.h"

#include "sdk/QZConfigStore.h"
#include "sdk/QZPay.h"
#include "sdk/QZPayApple.h"
#include "sdk/QZSdk.h"

#include "base/Configuration.h"
#include "base/Scheduler.h"
#include "director/Director.h"
#include "platform/HostPaths.h"
#include "linux/HostAlerts.h"
#include "linux/HostPaymentQueue.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace qz;
using corvid::test::LogCapture;
using corvid::test::writeFile;

namespace {

const char* const kSpAppId = "4711";
const char* const kSpAppKey = "k9Zq-secret-channel-key";

struct SpPayRecorder {
    std::vector<std::string> events;
    std::vector<QZError> errors;
    std::vector<cc::Value> products;
    std::vector<std::vector<std::string>> idLists;

    std::shared_ptr<QZSDKDelegate> make()
    {
        auto d = std::make_shared<QZSDKDelegate>();
        d->PayInitDidFinished = [this](const std::vector<std::string>& ids) {
            events.push_back("PayInitDidFinished");
            idLists.push_back(ids);
        };
        d->PayInitDidFailed = [this](const QZError& e) {
            events.push_back("PayInitDidFailed");
            errors.push_back(e);
        };
        d->paySuccessWithProduct = [this](const cc::Value& p) {
            events.push_back("paySuccessWithProduct");
            products.push_back(p);
        };
        d->payFailedWithProduct = [this](const cc::Value& p) {
            events.push_back("payFailedWithProduct");
            products.push_back(p);
        };
        return d;
    }
    std::string text(size_t i, const char* key) const
    {
        const cc::ValueMap& m = products.at(i).asValueMap();
        auto it = m.find(key);
        return it == m.end() ? "<none>" : it->second.asString();
    }
};

std::string spInitAnswer(const std::string& payInfo, int code, const std::string& codes)
{
    return R"({"kind": "json", "body": {"payInfo": )" + payInfo + R"(, "result": {"code": )" + std::to_string(code)
        + R"(}, "payCode": )" + codes + "}}";
}
std::string spOrderAnswer(const std::string& orderId, const std::string& payCode, int resultCode)
{
    return R"({"kind": "json", "body": {"result": {"orderId": ")" + orderId + R"(", "payCode": ")" + payCode
        + R"("}, "resultCode": )" + std::to_string(resultCode) + "}}";
}
const std::string kSpTwoCodes = R"([{"payCode": "com.example.gems"}, {"payCode": "com.example.coins"}])";

class SpPay : public ::testing::Test {
protected:
    void SetUp() override
    {
        cc::HostPaths::setDataRoot(data.path());
        cc::HostPaths::setBundleRoot(bundle.path());
        cc::HostPaymentQueue::restart();
        cc::HostAlerts::getInstance()->reset();
        cc::HostAlerts::getInstance()->setAutoAnswer(false);
        QZPay::sharedPay()->reset();
        setServer("");
        // The store knows three products, in this order.
        cc::HostPaymentQueue::getInstance()->setCatalogue({
            { "com.example.coins", "Coins", "", "", 0.99 },
            { "com.example.gems", "Gems", "", "", 1.99 },
            { "com.example.map", "Map", "", "", 2.99 },
        });
    }
    void TearDown() override
    {
        QZSdk::setPayService(nullptr);
        QZSdk::sharedSdk()->reset();
        QZPay::sharedPay()->reset();
        cc::HostPaymentQueue::restart();
        cc::HostAlerts::getInstance()->reset();
        setServer("");
        cc::HostPaths::setDataRoot("");
        cc::HostPaths::setBundleRoot("");
    }
    static void setServer(const std::string& base)
    {
        cc::Configuration::getInstance()->setValue("sdk.server", base.empty() ? cc::Value() : cc::Value(base));
    }
    static void frames(int n, float dt = 1.0f / 60)
    {
        for (int i = 0; i < n; ++i)
            cc::Director::getInstance()->getScheduler()->update(dt);
    }
    static QZPay* pay() { return QZPay::sharedPay(); }
    QZPayApple* apple() { return dynamic_cast<QZPayApple*>(pay()->currePlatform()); }
    // Python's plistlib reads the cache as {key: expected}.
    ::testing::AssertionResult cacheHolds(const std::string& cache, const char* key, const std::string& expectedJson)
    {
        std::string expected = data.file("expected.json");
        writeFile(expected, expectedJson);
        std::string out;
        int rc = sdktest::runFixtureScript("check_cache.py", { cache, key, expected }, &out);
        if (rc == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << out;
    }
    // Starts payment with the cached product list (no server) and lets the
    // store answer.
    void startWithProducts(const std::vector<std::string>& ids)
    {
        cc::ValueVector list;
        for (const auto& id : ids)
            list.push_back(cc::Value(id));
        ASSERT_TRUE(QZConfigStore::writeDictionary(QZPay::productIdsPath(), "ProductIds", cc::Value(list)));
        ASSERT_TRUE(QZConfigStore::writeDictionary(QZPay::payParamPath(), "PayParam", cc::Value(cc::ValueMap { { "name", cc::Value("Apple") } })));
        pay()->setAppId(kSpAppId, listener, 200);
        ASSERT_NE(apple(), nullptr);
        frames(2);
    }
    static QZPayParams record(const std::string& payId, int32_t productId = 7)
    {
        QZPayParams p;
        p.productId = productId;
        p.payId = payId;
        p.orderId = "own-order";
        p.price = "6";
        return p;
    }

    corvid::test::TempDir data;
    corvid::test::TempDir bundle;
    SpPayRecorder rec;
    std::shared_ptr<QZSDKDelegate> listener = rec.make();
};

} // namespace

TEST_F(SpPay, ConfigurationRequestAndItsCaches)
{
    struct Case {
        const char* name;
        std::string answer;
        const char* payParam;   // expected "PayParam" (JSON)
        bool productIdsWritten; // else the old list stays
    };
    const Case cases[] = {
        { "id and key", spInitAnswer(std::string(R"({"appid": "ch-1", "appkey": ")") + kSpAppKey + R"(", "extra": 1})", 0, kSpTwoCodes),
          R"({"appid": "ch-1", "appkey": "k9Zq-secret-channel-key", "name": "Apple"})", true },
        { "no appid", spInitAnswer(R"({"appkey": "x"})", 0, kSpTwoCodes), R"({"name": "Apple"})", true },
        { "code not 0", spInitAnswer(R"({"appid": "ch-2"})", 3, kSpTwoCodes), R"({"appid": "ch-2", "name": "Apple"})", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pay()->reset();
        ASSERT_TRUE(QZConfigStore::writeDictionary(QZPay::productIdsPath(), "ProductIds", cc::Value(cc::ValueVector { cc::Value("old.id") })));
        sptest::SpPayServer server("{\"init\": " + c.answer + "}", kSpAppId);
        ASSERT_TRUE(server.ok());
        setServer(server.base());
        LogCapture log;
        pay()->setAppId(kSpAppId, listener, 200);

        auto reqs = server.requests(1);
        ASSERT_EQ(reqs.size(), 1u);
        EXPECT_EQ(reqs[0], R"(REQ init ok {"isPayCode":"1","payType":"141","qzAppId":"4711","qzChannelId":"200"})");
        EXPECT_EQ(pay()->qzChannelId(), "200");
        EXPECT_TRUE(cacheHolds(QZPay::payParamPath(), "PayParam", c.payParam));
        EXPECT_TRUE(cacheHolds(QZPay::productIdsPath(), "ProductIds",
                               c.productIdsWritten ? R"(["com.example.gems", "com.example.coins"])" : R"(["old.id"])"));
        // The platform of channel "Apple" exists and got the application id.
        ASSERT_NE(apple(), nullptr);
        EXPECT_EQ(apple()->appid, kSpAppId);
        for (const std::string& line : log.lines())
            EXPECT_EQ(line.find(kSpAppKey), std::string::npos) << line;
    }
}

TEST_F(SpPay, ConfigurationFailures)
{
    // Not JSON: PayInitDidFailed with the SDK's domain, caches untouched.
    {
        sptest::SpPayServer server(R"({"init": {"kind": "raw", "text": "<html>oops"}})", kSpAppId);
        ASSERT_TRUE(server.ok());
        setServer(server.base());
        LogCapture log;
        pay()->getPayconfig(200);
        EXPECT_TRUE(log.contains("== init pay error "));
        ASSERT_EQ(rec.errors.size(), 0u); // no listener set yet
        pay()->setDelegate(listener);
        pay()->getPayconfig(200);
        ASSERT_EQ(rec.errors.size(), 1u);
        EXPECT_EQ(rec.errors[0].domain, "== get init config fail");
        EXPECT_EQ(rec.errors[0].code, -1);
        cc::Value v;
        EXPECT_FALSE(QZConfigStore::readDictionary(QZPay::payParamPath(), &v));
    }
    // No server answers (a closed port): nobody is told, and the platform
    // starts from the caches of an earlier run.
    rec.events.clear();
    ASSERT_TRUE(QZConfigStore::writeDictionary(QZPay::payParamPath(), "PayParam", cc::Value(cc::ValueMap { { "name", cc::Value("Apple") } })));
    setServer("http://127.0.0.1:" + std::to_string(sdktest::unusedLoopbackPort()));
    pay()->reset();
    pay()->setAppId(kSpAppId, listener, 200);
    ASSERT_NE(apple(), nullptr);
    // No cached product list: -1 from the platform.
    ASSERT_EQ(rec.events, std::vector<std::string>({ "PayInitDidFailed" }));
    EXPECT_EQ(rec.errors.back().code, -1);

    // The other two starts: setDelegate:payType: gives the platform no
    // application id, setPayType:delegate: the stored one.
    pay()->setDelegateAndPayType(listener, 200);
    ASSERT_NE(apple(), nullptr);
    EXPECT_EQ(apple()->appid, "");
    pay()->setPayType(200, listener);
    ASSERT_NE(apple(), nullptr);
    EXPECT_EQ(apple()->appid, kSpAppId);

    // A channel without a platform in this system: purchases do nothing.
    pay()->reset();
    ASSERT_TRUE(QZConfigStore::writeDictionary(QZPay::payParamPath(), "PayParam", cc::Value(cc::ValueMap { { "name", cc::Value("XY") } })));
    pay()->setAppId(kSpAppId, listener, 201);
    EXPECT_EQ(pay()->qzChannelId(), "201");
    EXPECT_EQ(pay()->currePlatform(), nullptr);
    pay()->payWithProduct(record("com.example.coins"));
    pay()->restoreCompleted(cc::Value(cc::ValueMap()));
    frames(3);
    EXPECT_TRUE(cc::HostPaymentQueue::getInstance()->unfinished().empty());
}

TEST_F(SpPay, OrderNumbersAndWhatIsBought)
{
    startWithProducts({ "com.example.coins", "com.example.gems", "com.example.map" });
    ASSERT_EQ(rec.idLists.size(), 1u);
    // In the store's order.
    EXPECT_EQ(rec.idLists[0], std::vector<std::string>({ "com.example.coins", "com.example.gems", "com.example.map" }));
    rec.events.clear();
    rec.products.clear();

    sptest::SpPayServer server("{\"pay\": [" + spOrderAnswer("A-100", "com.example.gems", 0) + ", "
                                   + spOrderAnswer("A-101", "com.example.map", 1) + "]}",
                               kSpAppId);
    ASSERT_TRUE(server.ok());
    setServer(server.base());

    // 1. The reply's product and order number.
    QZPayParams first = record("com.example.coins", 12);
    first.callBackUrl = "https://cb.example/x?a=1";
    pay()->payWithProduct(first);
    frames(3);
    // 2. "resultCode" 1: "00000000", the reply's pay code still bought.
    pay()->payWithProduct(record("com.example.coins", 13));
    frames(3);
    // 3. No reply: the record's own product and order (not the previous
    // order's).
    setServer("http://127.0.0.1:" + std::to_string(sdktest::unusedLoopbackPort()));
    pay()->payWithProduct(record("com.example.coins", 14));
    frames(3);

    auto reqs = server.requests(2);
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0], R"(REQ pay ok {"callBackUrl":"https://cb.example/x?a=1","payType":"141","productId":"12","qzAppId":"4711","qzChannelId":"200"})");
    // A record without a callback URL sends the empty text.
    EXPECT_EQ(reqs[1], R"(REQ pay ok {"callBackUrl":"","payType":"141","productId":"13","qzAppId":"4711","qzChannelId":"200"})");

    ASSERT_EQ(rec.events, std::vector<std::string>(3, "paySuccessWithProduct"));
    EXPECT_EQ(rec.text(0, "payId"), "com.example.gems");
    EXPECT_EQ(rec.text(0, "orderId"), "A-100");
    EXPECT_EQ(rec.text(1, "payId"), "com.example.map");
    EXPECT_EQ(rec.text(1, "orderId"), "00000000");
    EXPECT_EQ(rec.text(2, "payId"), "com.example.coins");
    EXPECT_EQ(rec.text(2, "orderId"), "own-order");
    EXPECT_TRUE(pay()->orderId().empty());
    EXPECT_TRUE(pay()->pId().empty());

    // Every purchase was finished by the platform.
    std::vector<std::string> bought;
    for (const auto& t : cc::HostPaymentQueue::getInstance()->history())
        bought.push_back(t->productIdentifier);
    EXPECT_EQ(bought, std::vector<std::string>({ "com.example.gems", "com.example.map", "com.example.coins" }));
    EXPECT_TRUE(cc::HostPaymentQueue::getInstance()->unfinished().empty());
}

TEST_F(SpPay, StorePlatformPurchaseOutcomes)
{
    cc::HostPaymentQueue* queue = cc::HostPaymentQueue::getInstance();
    // Before any product is known: -3.
    ASSERT_TRUE(QZConfigStore::writeDictionary(QZPay::payParamPath(), "PayParam", cc::Value(cc::ValueMap { { "name", cc::Value("Apple") } })));
    queue->setProductsAnswer(cc::HostPaymentQueue::ProductsAnswer::UNANSWERED);
    startWithProducts({ "com.example.coins" });
    pay()->payWithProduct(record("com.example.coins"));
    ASSERT_EQ(rec.errors.size(), 1u);
    EXPECT_EQ(rec.errors[0].domain, "== Init billing list is nil. Can not buy.");
    EXPECT_EQ(rec.errors[0].code, -3);

    // The store knows none of the products: -2.
    rec = SpPayRecorder();
    listener = rec.make();
    pay()->reset();
    queue->setProductsAnswer(cc::HostPaymentQueue::ProductsAnswer::ANSWER);
    startWithProducts({ "com.example.unknown" });
    ASSERT_EQ(rec.errors.size(), 1u);
    EXPECT_EQ(rec.errors[0].domain, "== Init billing list is nil ");
    EXPECT_EQ(rec.errors[0].code, -2);

    // Known products: failures of a record without a product, or with one
    // the store does not know, are reported at once.
    rec = SpPayRecorder();
    listener = rec.make();
    pay()->reset();
    startWithProducts({ "com.example.coins", "com.example.gems" });
    rec.events.clear();
    pay()->payWithProduct(record(""));
    pay()->payWithProduct(record("com.example.map")); // not among the loaded products
    EXPECT_EQ(rec.events, std::vector<std::string>(2, "payFailedWithProduct"));
    EXPECT_EQ(rec.text(0, "orderId"), "own-order");
    EXPECT_TRUE(queue->unfinished().empty());

    // A store failure reports the record and finishes the transaction.
    rec.events.clear();
    rec.products.clear();
    queue->setPaymentOutcome("com.example.gems", cc::HostPaymentQueue::PaymentOutcome::CANCELLED);
    pay()->payWithProduct(record("com.example.gems"));
    frames(3);
    ASSERT_EQ(rec.events, std::vector<std::string>({ "payFailedWithProduct" }));
    EXPECT_EQ(rec.text(0, "payId"), "com.example.gems");
    EXPECT_TRUE(queue->unfinished().empty());

    // Deferred: logged, neither finished nor reported.
    rec.events.clear();
    queue->setPaymentOutcome("com.example.coins", cc::HostPaymentQueue::PaymentOutcome::DEFERRED);
    LogCapture log;
    pay()->payWithProduct(record("com.example.coins"));
    frames(3);
    EXPECT_TRUE(rec.events.empty());
    EXPECT_TRUE(log.contains("== com.example.coins 状态不确定"));
}

TEST_F(SpPay, OtherTransactionsAreReportedWithTheirOwnProductAndFinished)
{
    startWithProducts({ "com.example.coins", "com.example.gems" });
    rec.events.clear();
    cc::HostPaymentQueue* queue = cc::HostPaymentQueue::getInstance();

    // While the SDK's purchase of coins awaits approval, another purchase
    // path that nobody observes buys gems (paid) and a map (cancelled).
    queue->setPaymentOutcome("com.example.coins", cc::HostPaymentQueue::PaymentOutcome::DEFERRED);
    queue->setPaymentOutcome("com.example.map", cc::HostPaymentQueue::PaymentOutcome::CANCELLED);
    pay()->payWithProduct(record("com.example.coins"));
    frames(2);
    queue->addPayment("com.example.gems", 1);
    queue->addPayment("com.example.map", 1);
    frames(3);
    EXPECT_TRUE(queue->unfinished().empty());
    // The coins come through later, with the purchase's own record.
    queue->setPaymentOutcome("com.example.coins", cc::HostPaymentQueue::PaymentOutcome::PURCHASED);
    queue->addPayment("com.example.coins", 1);
    frames(3);
    ASSERT_EQ(rec.events.size(), 3u);
    std::map<std::string, size_t> byProduct;
    for (size_t i = 0; i < rec.products.size(); ++i)
        byProduct[rec.text(i, "payId")] = i;
    ASSERT_EQ(byProduct.size(), 3u);
    // The purchase's own record for coins; the others carry their own
    // product and store transaction, never this purchase's order.
    EXPECT_EQ(rec.events[byProduct["com.example.coins"]], "paySuccessWithProduct");
    EXPECT_EQ(rec.text(byProduct["com.example.coins"], "orderId"), "own-order");
    EXPECT_EQ(rec.events[byProduct["com.example.gems"]], "paySuccessWithProduct");
    EXPECT_EQ(rec.events[byProduct["com.example.map"]], "payFailedWithProduct");
    std::vector<std::string> transactionIds;
    for (const auto& t : queue->history())
        transactionIds.push_back(t->identifier);
    for (const char* other : { "com.example.gems", "com.example.map" }) {
        SCOPED_TRACE(other);
        EXPECT_EQ(rec.text(byProduct[other], "orderId"), "");
        EXPECT_EQ(rec.text(byProduct[other], "productId"), "0");
        EXPECT_FALSE(rec.text(byProduct[other], "channelOrderId").empty());
    }
    EXPECT_NE(std::find(transactionIds.begin(), transactionIds.end(), rec.text(byProduct["com.example.gems"], "channelOrderId")),
              transactionIds.end());
    EXPECT_TRUE(queue->unfinished().empty());

    // Nothing blocks the next purchase, and nothing is reported twice.
    rec.events.clear();
    rec.products.clear();
    pay()->payWithProduct(record("com.example.gems"));
    frames(3);
    ASSERT_EQ(rec.events, std::vector<std::string>({ "paySuccessWithProduct" }));
    EXPECT_EQ(rec.text(0, "orderId"), "own-order");
    EXPECT_EQ(cc::HostAlerts::getInstance()->shownAlert(), nullptr);
    EXPECT_TRUE(queue->unfinished().empty());
}

TEST_F(SpPay, APaidPurchaseAKilledRunLeftIsCreditedWhenPurchasesStart)
{
    // A run that was paid for gems and killed before finishing it: the
    // queue keeps the transaction for the next run.
    startWithProducts({ "com.example.coins", "com.example.gems" });
    cc::HostPaymentQueue::getInstance()->addPayment("com.example.gems", 1);
    frames(3);
    ASSERT_EQ(cc::HostPaymentQueue::getInstance()->unfinished().size(), 1u);
    const std::string leftId = cc::HostPaymentQueue::getInstance()->unfinished()[0]->identifier;

    cc::HostPaymentQueue::restart();
    cc::HostPaymentQueue* queue = cc::HostPaymentQueue::getInstance();
    queue->setCatalogue({ { "com.example.coins", "Coins", "", "", 0.99 }, { "com.example.gems", "Gems", "", "", 1.99 } });
    pay()->reset();
    rec = SpPayRecorder();
    listener = rec.make();
    startWithProducts({ "com.example.coins", "com.example.gems" });
    ASSERT_EQ(queue->unfinished().size(), 1u);
    ASSERT_EQ(queue->unfinished()[0]->state, cc::HostTransaction::PURCHASED);
    rec.events.clear();

    // The first purchase finds it at the head of the queue: it is credited
    // with its own product and finished, and the alert is still shown.
    pay()->payWithProduct(record("com.example.coins"));
    ASSERT_EQ(rec.events, std::vector<std::string>({ "paySuccessWithProduct" }));
    EXPECT_EQ(rec.text(0, "payId"), "com.example.gems");
    EXPECT_EQ(rec.text(0, "channelOrderId"), leftId);
    EXPECT_EQ(rec.text(0, "orderId"), "");
    EXPECT_TRUE(queue->unfinished().empty());
    const cc::HostAlerts::Alert* alert = cc::HostAlerts::getInstance()->shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title, "");
    EXPECT_EQ(alert->message, "您有支付未完成");
    EXPECT_EQ(alert->buttons, std::vector<std::string>({ "确定" }));
    frames(3);
    EXPECT_EQ(rec.events.size(), 1u);

    // The next purchase goes through.
    cc::HostAlerts::getInstance()->reset();
    rec.events.clear();
    rec.products.clear();
    pay()->payWithProduct(record("com.example.coins"));
    frames(3);
    ASSERT_EQ(rec.events, std::vector<std::string>({ "paySuccessWithProduct" }));
    EXPECT_EQ(rec.text(0, "payId"), "com.example.coins");
    EXPECT_EQ(rec.text(0, "orderId"), "own-order");
    EXPECT_EQ(cc::HostAlerts::getInstance()->shownAlert(), nullptr);
    EXPECT_TRUE(queue->unfinished().empty());
}

TEST_F(SpPay, RestoresOnTheSteppedClock)
{
    startWithProducts({ "com.example.coins", "com.example.gems" });
    cc::HostPaymentQueue* queue = cc::HostPaymentQueue::getInstance();
    rec.events.clear();

    // Nothing to restore: one failure, 20 seconds later, with the caller's
    // map.
    pay()->restoreCompleted(cc::Value(cc::ValueMap { { "user", cc::Value("u1") } }));
    frames(199, 0.1f); // 19.9 s
    EXPECT_TRUE(rec.events.empty());
    frames(2, 0.1f);
    ASSERT_EQ(rec.events, std::vector<std::string>({ "payFailedWithProduct" }));
    EXPECT_EQ(rec.text(0, "productId"), "NO Restore Product");
    EXPECT_EQ(rec.text(0, "user"), "u1");
    frames(300, 0.1f);
    EXPECT_EQ(rec.events.size(), 1u);

    // A second restore 10 s into the first: the first's check stays silent,
    // the second's acts at its own 20 s.
    rec.events.clear();
    rec.products.clear();
    pay()->restoreCompleted(cc::Value(cc::ValueMap()));
    frames(100, 0.1f);
    pay()->restoreCompleted(cc::Value(cc::ValueMap()));
    frames(105, 0.1f); // 20.5 s after the first
    EXPECT_TRUE(rec.events.empty());
    frames(100, 0.1f);
    EXPECT_EQ(rec.events, std::vector<std::string>({ "payFailedWithProduct" }));

    // Two earlier purchases: two successes with the same map, naming the
    // last restored product; the check then stays silent.
    queue->addPayment("com.example.coins", 1);
    queue->addPayment("com.example.gems", 1);
    frames(3);
    for (const auto& t : std::vector<cc::HostTransactionPtr>(queue->unfinished()))
        queue->finishTransaction(t->identifier);
    rec.events.clear();
    rec.products.clear();
    pay()->restoreCompleted(cc::Value(cc::ValueMap { { "user", cc::Value("u2") } }));
    frames(3);
    ASSERT_EQ(rec.events, std::vector<std::string>(2, "paySuccessWithProduct"));
    EXPECT_EQ(rec.text(0, "productId"), "com.example.coins");
    EXPECT_EQ(rec.text(1, "productId"), "com.example.gems");
    EXPECT_EQ(rec.text(1, "user"), "u2");
    EXPECT_TRUE(apple()->isRestore());
    frames(250, 0.1f);
    EXPECT_EQ(rec.events.size(), 2u);

    // Restores reach the platform only with pay type 200.
    rec.events.clear();
    pay()->setPayType(201, listener);
    frames(2);
    rec.events.clear();
    pay()->restoreCompleted(cc::Value(cc::ValueMap()));
    frames(250, 0.1f);
    EXPECT_TRUE(rec.events.empty());
}

TEST_F(SpPay, FacadeStartsPaymentAndForwardsItsEvents)
{
    sptest::SpPayServer server("{\"init\": " + spInitAnswer(R"({"appid": "ch-9", "appkey": "kk-secret-value"})", 0, kSpTwoCodes) + "}",
                               kSpAppId);
    ASSERT_TRUE(server.ok());
    setServer(server.base());
    installPayService();
    QZSDKParam p;
    p.appid = kSpAppId;
    p.openAd = 0;
    p.openPay = 1;
    LogCapture log;
    QZSdk::sharedSdk()->setAppKey(p, 200, listener);
    EXPECT_EQ(QZSdk::sharedSdk()->channelID(), "200");
    frames(2);
    // Through the facade to the application's listener.
    ASSERT_EQ(rec.events, std::vector<std::string>({ "PayInitDidFinished" }));
    EXPECT_EQ(rec.idLists[0], std::vector<std::string>({ "com.example.gems", "com.example.coins" }));

    QZSdk::sharedSdk()->payWithProduct(record("com.example.gems").toValue());
    frames(3);
    ASSERT_EQ(rec.events.size(), 2u);
    EXPECT_EQ(rec.events[1], "paySuccessWithProduct");
    for (const std::string& line : log.lines())
        EXPECT_EQ(line.find("kk-secret-value"), std::string::npos) << line;
}

TEST_F(SpPay, RecordsAndBodies)
{
    QZPayParams p = record("com.example.coins", -3);
    p.productName = "Coins";
    EXPECT_EQ(p.description(), "{\n   productId:-3\n   price:6\n   productName:Coins\n   extension:\n   payId:com.example.coins\n"
                               "   productDesc:\n   callBackUrl:\n   orderid:own-order\n   channelOrderId:\n}");
    QZPayParams back = QZPayParams::fromValue(p.toValue());
    EXPECT_EQ(back.description(), p.description());
    // Loose values: a numeric price becomes its text, other kinds nothing.
    cc::Value loose(cc::ValueMap { { "productId", cc::Value("42abc") }, { "price", cc::Value(2.5) },
                                   { "payId", cc::Value(cc::ValueVector()) } });
    QZPayParams l = QZPayParams::fromValue(loose);
    EXPECT_EQ(l.productId, 42);
    EXPECT_EQ(l.price, "2.5");
    EXPECT_EQ(l.payId, "");
    EXPECT_EQ(QZPayParams::fromValue(cc::Value("x")).productId, 0);

    QZPayChannelParam c = QZPayChannelParam::initWithDic(cc::Value(cc::ValueMap { { "name", cc::Value("Apple") }, { "appid", cc::Value("a") }, { "appkey", cc::Value("abcdef") } }));
    EXPECT_EQ(c.description(), "name:Apple  appid:a appkey:ab**** curreClass:QZPayApple");
    EXPECT_EQ(QZPayChannelParam::initWithDic(cc::Value(cc::ValueMap { { "name", cc::Value("PP") } })).curreClass, nullptr);

    // Escaped texts stay one JSON member per line.
    EXPECT_EQ(QZPay::orderBody("a\"b", "200", 5, "x\ny"),
              "{\n  \"qzAppId\" : \"a\\\"b\",\n  \"qzChannelId\" : \"200\",\n  \"payType\" : \"141\",\n  \"productId\" : \"5\",\n"
              "  \"callBackUrl\" : \"x\\ny\"\n}");
    QZPay::OrderReply o;
    EXPECT_FALSE(QZPay::readOrderReply("nope", &o));
    ASSERT_TRUE(QZPay::readOrderReply(R"({"result": [1], "resultCode": "2"})", &o));
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.payCode, "");
}
