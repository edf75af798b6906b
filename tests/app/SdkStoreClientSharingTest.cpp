// The SDK's store platform and the application's store client on one
// payment queue: while a client with a listener lives, the platform leaves
// it the transactions that are not the platform's own purchase (one credit,
// by the client); once the client is gone, a paid purchase it left waiting
// is credited by the platform at its next purchase.
#include "app/IOSiAP.h"

#include "extra/Store.h"

#include "sdk/QZConfigStore.h"
#include "sdk/QZPay.h"
#include "sdk/QZPayApple.h"
#include "sdk/QZSDKDelegate.h"

#include "base/Configuration.h"
#include "base/Scheduler.h"
#include "director/Director.h"
#include "platform/HostPaths.h"
#include "linux/HostAlerts.h"
#include "linux/HostPaymentQueue.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace cc;
using namespace cc::extra;

namespace {

// The client's listener: records "product event" and takes outcomes as told.
class SharingClientListener : public IOSiAPDelegate {
public:
    explicit SharingClientListener(std::vector<std::string>* seen, bool takes)
        : _seen(seen)
        , _takes(takes)
    {
    }
    void onRequestProductsFinish() override {}
    void onRequestProductsError(int) override {}
    bool onPaymentEvent(const std::string& identifier, int event, int) override
    {
        _seen->push_back(identifier + " " + std::to_string(event));
        return _takes;
    }
    bool onRestoreEvent(const std::string& identifier, int event, int) override
    {
        _seen->push_back(identifier + " " + std::to_string(event));
        return _takes;
    }

private:
    std::vector<std::string>* _seen;
    bool _takes;
};

// The scripts' store's transaction observer: records "product state".
class SharingScriptObserver : public StoreTransactionObserver {
public:
    explicit SharingScriptObserver(std::vector<std::string>* seen)
        : _seen(seen)
    {
    }
    void transactionCompleted(StorePaymentTransaction* t) override { _seen->push_back(t->getProductIdentifier() + " paid"); }
    void transactionFailed(StorePaymentTransaction* t) override { _seen->push_back(t->getProductIdentifier() + " failed"); }
    void transactionRestored(StorePaymentTransaction* t) override
    {
        _seen->push_back(t->getProductIdentifier() + " restored");
    }

private:
    std::vector<std::string>* _seen;
};

class SdkStoreClientSharing : public ::testing::Test {
protected:
    void SetUp() override
    {
        HostPaths::setDataRoot(data.path());
        HostPaths::setBundleRoot(bundle.path());
        Configuration::getInstance()->setValue("sdk.server", Value());
        HostAlerts::getInstance()->reset();
        HostAlerts::getInstance()->setAutoAnswer(false);
        qz::QZPay::sharedPay()->reset();
        newRun();
        listener->paySuccessWithProduct = [this](const Value& p) { sdkSaw.push_back("success " + payIdOf(p)); };
        listener->payFailedWithProduct = [this](const Value& p) { sdkSaw.push_back("failed " + payIdOf(p)); };
    }
    void TearDown() override
    {
        client.reset();
        StoreIOS::purgeSharedStore();
        qz::QZPay::sharedPay()->reset();
        HostPaymentQueue::restart();
        HostAlerts::getInstance()->reset();
        HostPaths::setDataRoot("");
        HostPaths::setBundleRoot("");
    }
    // A new run over the same data folder: the queue reads its kept state.
    static void newRun()
    {
        HostPaymentQueue::restart();
        HostPaymentQueue::getInstance()->setCatalogue({
            { "com.example.coins", "Coins", "", "", 0.99 },
            { "com.example.gems", "Gems", "", "", 1.99 },
        });
    }
    static std::string payIdOf(const Value& record)
    {
        auto it = record.asValueMap().find("payId");
        return it == record.asValueMap().end() ? "<none>" : it->second.asString();
    }
    static void frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Director::getInstance()->getScheduler()->update(1.0f / 60);
    }
    // The SDK's store platform, started with the two products.
    void startPlatform()
    {
        qz::QZPay::sharedPay()->reset();
        const ValueVector ids = { Value("com.example.coins"), Value("com.example.gems") };
        ASSERT_TRUE(qz::QZConfigStore::writeDictionary(qz::QZPay::productIdsPath(), "ProductIds", Value(ids)));
        ASSERT_TRUE(qz::QZConfigStore::writeDictionary(qz::QZPay::payParamPath(), "PayParam",
                                                       Value(ValueMap { { "name", Value("Apple") } })));
        qz::QZPay::sharedPay()->setAppId("4711", listener, 200);
        ASSERT_NE(dynamic_cast<qz::QZPayApple*>(qz::QZPay::sharedPay()->currePlatform()), nullptr);
        frames(2);
    }
    void startClient(bool takes)
    {
        client = std::make_unique<IOSiAP>();
        client->setDelegate(std::make_unique<SharingClientListener>(&clientSaw, takes));
        client->requestProducts({ "com.example.gems" });
        frames(2);
        ASSERT_TRUE(client->productsLoaded());
    }
    static qz::QZPayParams coins()
    {
        qz::QZPayParams p;
        p.productId = 7;
        p.payId = "com.example.coins";
        p.orderId = "own-order";
        return p;
    }

    corvid::test::TempDir data;
    corvid::test::TempDir bundle;
    std::shared_ptr<qz::QZSDKDelegate> listener = std::make_shared<qz::QZSDKDelegate>();
    std::vector<std::string> sdkSaw;
    std::vector<std::string> clientSaw;
    std::unique_ptr<IOSiAP> client;
};

} // namespace

TEST_F(SdkStoreClientSharing, TheClientsPurchasesAreLeftToIt)
{
    HostPaymentQueue* queue = HostPaymentQueue::getInstance();
    startPlatform();
    startClient(true);
    // The platform observes the queue for its coins, which await approval,
    // while the client buys gems.
    queue->setPaymentOutcome("com.example.coins", HostPaymentQueue::PaymentOutcome::DEFERRED);
    qz::QZPay::sharedPay()->payWithProduct(coins());
    frames(2);
    clientSaw.clear();
    client->paymentWithIdentifier("com.example.gems", 1);
    frames(3);
    // Credited once, by the client, which finished it.
    EXPECT_TRUE(sdkSaw.empty());
    EXPECT_EQ(clientSaw, std::vector<std::string>({ "com.example.gems 0", "com.example.gems 1", "com.example.gems 4" }));
    EXPECT_TRUE(queue->unfinished().empty());
    EXPECT_EQ(queue->finishedCount(), 1);
}

TEST_F(SdkStoreClientSharing, APurchaseTheClientKeepsIsTheClientsWhileItLives)
{
    // The client's scripts do not take a paid purchase: it stays unfinished
    // for the client's next launch, and the platform leaves it alone.
    startPlatform();
    startClient(false);
    client->paymentWithIdentifier("com.example.gems", 1);
    frames(3);
    ASSERT_EQ(HostPaymentQueue::getInstance()->unfinished().size(), 1u);

    qz::QZPay::sharedPay()->payWithProduct(coins());
    frames(3);
    EXPECT_TRUE(sdkSaw.empty());
    ASSERT_NE(HostAlerts::getInstance()->shownAlert(), nullptr);
    EXPECT_EQ(HostAlerts::getInstance()->shownAlert()->message, "您有支付未完成");
    EXPECT_EQ(HostPaymentQueue::getInstance()->unfinished().size(), 1u);

    // A later run without the client: the platform credits it and finishes
    // it at its first purchase.
    client.reset();
    newRun();
    startPlatform();
    qz::QZPay::sharedPay()->payWithProduct(coins());
    EXPECT_EQ(sdkSaw, std::vector<std::string>({ "success com.example.gems" }));
    EXPECT_TRUE(HostPaymentQueue::getInstance()->unfinished().empty());
}

// The scripts' store is such a client once the scripts observe its
// transactions: their purchase reaches them alone, for them to finish.
// Before that, it holds the queue's updates; one the platform credited and
// finished meanwhile is not handed to the scripts as well.
TEST_F(SdkStoreClientSharing, TheScriptsStoreIsAClientOnceItHasAnObserver)
{
    HostPaymentQueue* queue = HostPaymentQueue::getInstance();
    std::vector<std::string> scriptsSaw;
    SharingScriptObserver observer(&scriptsSaw);
    startPlatform();
    StoreIOS* store = StoreIOS::sharedStore();
    store->postInitWithTransactionObserver(&observer);
    queue->setPaymentOutcome("com.example.coins", HostPaymentQueue::PaymentOutcome::DEFERRED);
    qz::QZPay::sharedPay()->payWithProduct(coins());
    frames(2);
    store->purchase("com.example.gems");
    frames(3);
    EXPECT_TRUE(sdkSaw.empty());
    EXPECT_EQ(scriptsSaw, std::vector<std::string>({ "com.example.gems paid" }));
    ASSERT_EQ(queue->unfinished().size(), 1u);
    store->finishTransaction(queue->unfinished().front());
    EXPECT_TRUE(queue->unfinished().empty());

    // No observer yet: the platform, at its next purchase, credits the gems
    // bought meanwhile and finishes them; the scripts are not told again.
    scriptsSaw.clear();
    store->postInitWithTransactionObserver(nullptr);
    store->purchase("com.example.gems");
    frames(3);
    EXPECT_EQ(store->heldUpdates(), 1u);
    queue->setPaymentOutcome("com.example.coins", HostPaymentQueue::PaymentOutcome::PURCHASED);
    qz::QZPay::sharedPay()->payWithProduct(coins());
    frames(3);
    EXPECT_EQ(sdkSaw.front(), "success com.example.gems");
    store->postInitWithTransactionObserver(&observer);
    EXPECT_TRUE(scriptsSaw.empty());
}
