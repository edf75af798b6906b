// The scripts' store over the host's payment queue: products requests,
// payments and their outcomes, updates held until the scripts listen,
// restores, and transactions kept across runs.
#include "extra/NativeScriptCalls.h"
#include "extra/Store.h"

#include "base/AutoreleasePool.h"
#include "base/Scheduler.h"
#include "director/Director.h"
#include "platform/FileUtils.h"
#include "platform/HostPaths.h"
#include "linux/HostPaymentQueue.h"
#include "linux/PlatformScript.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace cc;
using namespace cc::extra;

namespace {

// Stands in for the script engine. The hooks write each call into static lists, and the tests read
// the lists back to see what the store told the scripts. The lists outlive a test, so install()
// must run before each one. Handler numbers are plain integers picked by the tests, and a
// different number for each use is what keeps the answers apart.
struct SvcStoreScript {
    static std::vector<std::pair<int, ValueMap>>& calls()
    {
        static std::vector<std::pair<int, ValueMap>> c;
        return c;
    }
    static std::vector<int>& released()
    {
        static std::vector<int> r;
        return r;
    }
    static std::vector<void*>& destroyed()
    {
        static std::vector<void*> d;
        return d;
    }
    static void install()
    {
        // The lists are emptied before the hooks go in, so a test counts only its own calls.
        calls().clear();
        released().clear();
        destroyed().clear();
        ScriptCalls c;
        // The table is copied into the list, so it can be read long after the call that delivered
        // it.
        c.callWithTable = [](int handler, const ValueMap& table) { calls().emplace_back(handler, table); };
        c.release = [](int handler) { released().push_back(handler); };
        c.objectDestroyed = [](void* object) { destroyed().push_back(object); };
        setScriptCalls(c);
    }
    // The transactions handed to `listener`, as their tables.
    static std::vector<ValueMap> transactions(int listener)
    {
        // Walks the calls in delivery order and copies the tables out, so a result stays valid
        // while later calls are recorded. Since at() throws when the key is missing, a listener's
        // number must not double as a products callback.
        std::vector<ValueMap> out;
        for (const auto& c : calls())
            if (c.first == listener)
                out.push_back(c.second.at("transaction").asValueMap());
        return out;
    }
};

// Coins and map have no entry under "payments", and the tests see them purchased. The other three
// each get a different outcome: gems is cancelled, sword fails with code 0 and a text, shield is
// deferred.
const char* const kSvcStoreScript = R"X({
  "store": {
    "products": [
      {"id": "coins", "title": "Coins", "description": "100 coins", "price": 0.99, "priceLocale": "en_US@currency=USD"},
      {"id": "gems", "title": "Gems", "price": 4.99},
      {"id": "sword", "title": "Sword", "price": 1.5},
      {"id": "shield", "title": "Shield", "price": 2},
      {"id": "map", "title": "Map", "price": 3}
    ],
    "payments": {"gems": "cancelled", "sword": {"fail": {"code": 0, "text": "declined"}}, "shield": "deferred"}
  }
})X";

class SvcStoreTest : public ::testing::Test {
protected:
    // The data root is set before the queue restarts, because the queue takes its kept
    // transactions from that folder. A failed ASSERT here makes gtest skip the test body.
    void SetUp() override
    {
        HostPaths::setDataRoot(data.path());
        FileUtils::destroyInstance();
        Store::purgeSharedStore();
        HostPaymentQueue::restart();
        SvcStoreScript::install();
        std::string error;
        ASSERT_TRUE(PlatformScript::apply(kSvcStoreScript, error)) << error;
    }
    void TearDown() override
    {
        // The store is purged while the recording hooks are still set, since the purge itself
        // calls release and objectDestroyed. Only then are the hooks replaced by empty ones.
        Store::purgeSharedStore();
        HostPaymentQueue::restart();
        setScriptCalls(ScriptCalls{});
        PoolManager::getInstance()->getCurrentPool()->clear();
        Director::destroyInstance();
        FileUtils::destroyInstance();
        HostPaths::setDataRoot("");
    }
    void frames(int n = 3)
    {
        // Each round is one frame: the scheduler is stepped by 1/60 s, then the autorelease pool
        // is drained. Answers and payment outcomes arrive during these rounds, not inside the call
        // that asked for them.
        for (int i = 0; i < n; ++i) {
            Director::getInstance()->getScheduler()->update(1.0f / 60);
            PoolManager::getInstance()->getCurrentPool()->clear();
        }
    }
    // Loads the products and waits for the answer.
    void load(const std::vector<std::string>& ids, int callback = 50)
    {
        // One frame is enough for the answer. The default callback 50 differs from all listener
        // numbers, so transactions() never meets a products answer.
        Store::sharedStore()->loadProducts(ids, callback);
        frames(1);
    }
    // A new run: the store and the queue start again from the data folder.
    void restartRun()
    {
        // The store goes first because its purge cancels a pending request at the queue. The
        // recorded calls are not cleared here, so a test that counts afresh must do that itself.
        Store::purgeSharedStore();
        HostPaymentQueue::restart();
        std::string error;
        ASSERT_TRUE(PlatformScript::apply(kSvcStoreScript, error)) << error;
    }

    // gtest builds a new fixture for each test, so transactions kept by one test do not reach the
    // next.
    corvid::test::TempDir data;
};

TEST_F(SvcStoreTest, ProductsRequestAnswersOnceWithFoundAndInvalid)
{
    Store* store = Store::sharedStore();
    store->loadProducts({"coins", "nope"}, 50);
    // A second load while the first is pending is ignored.
    store->loadProducts({"gems"}, 51);
    // The refused load gives its handler back at once, while 50 stays held for the pending
    // request.
    EXPECT_EQ(std::vector<int>{51}, SvcStoreScript::released());
    EXPECT_TRUE(SvcStoreScript::calls().empty());
    // Three frames rather than one, so that a repeated answer would show up in the count below.
    frames();
    ASSERT_EQ(1u, SvcStoreScript::calls().size());
    // This reference and those taken from it point into calls(), which may reallocate when the
    // next answer is recorded. None of them may be used after the load further down.
    const ValueMap& answer = SvcStoreScript::calls()[0].second;
    EXPECT_EQ(50, SvcStoreScript::calls()[0].first);
    const ValueVector& products = answer.at("products").asValueVector();
    ASSERT_EQ(1u, products.size());
    const ValueMap& coins = products[0].asValueMap();
    EXPECT_EQ("coins", coins.at("productIdentifier").asString());
    EXPECT_EQ("Coins", coins.at("localizedTitle").asString());
    EXPECT_EQ("100 coins", coins.at("localizedDescription").asString());
    EXPECT_EQ("en_US@currency=USD", coins.at("priceLocale").asString());
    EXPECT_FLOAT_EQ(0.99f, coins.at("price").asFloat());
    EXPECT_EQ(std::vector<Value>{Value("nope")}, answer.at("invalidProductsId").asValueVector());
    EXPECT_FALSE(store->isLoading());
    EXPECT_TRUE(store->isProductLoaded("coins"));
    EXPECT_FALSE(store->isProductLoaded("nope"));
    EXPECT_FALSE(store->isProductLoaded(nullptr));

    // Only invalid identifiers: an empty products array.
    load({"x"}, 52);
    const ValueMap& none = SvcStoreScript::calls().back().second;
    EXPECT_TRUE(none.at("products").asValueVector().empty());
    EXPECT_EQ(1u, none.at("invalidProductsId").asValueVector().size());
}

TEST_F(SvcStoreTest, CancelAndFailureEndTheRequestOnce)
{
    // With the answer withheld, the request stays pending until the cancel ends it.
    HostPaymentQueue::getInstance()->setProductsAnswer(HostPaymentQueue::ProductsAnswer::UNANSWERED);
    Store* store = Store::sharedStore();
    store->cancelLoadProducts(); // nothing pending: nothing happens
    EXPECT_TRUE(SvcStoreScript::calls().empty());
    store->loadProducts({"coins"}, 60);
    store->cancelLoadProducts();
    // The cancel reports inside its own call, with no frame in between. The frames that follow
    // check that no second answer comes.
    ASSERT_EQ(1u, SvcStoreScript::calls().size());
    EXPECT_EQ(-1, SvcStoreScript::calls()[0].second.at("errorCode").asInt());
    EXPECT_EQ("CCStoreProductsRequestErrorCancelled", SvcStoreScript::calls()[0].second.at("errorString").asString());
    frames();
    EXPECT_EQ(1u, SvcStoreScript::calls().size());

    // The code and text given here must reach the scripts unchanged.
    HostPaymentQueue::getInstance()->setProductsAnswer(HostPaymentQueue::ProductsAnswer::FAIL, 5, "offline");
    load({"coins"}, 61);
    ASSERT_EQ(2u, SvcStoreScript::calls().size());
    EXPECT_EQ(5, SvcStoreScript::calls()[1].second.at("errorCode").asInt());
    EXPECT_EQ("offline", SvcStoreScript::calls()[1].second.at("errorString").asString());
    EXPECT_FALSE(store->isLoading());
}

// The purge takes the store away while its products request is pending:
// the answer must not reach the freed store, and the callback is released.
TEST_F(SvcStoreTest, PurgeCancelsThePendingProductsRequest)
{
    Store* store = Store::sharedStore();
    store->loadProducts({"coins"}, 70);
    Store::purgeSharedStore();
    // The old pointer serves only as an address to compare, as the store behind it is gone.
    EXPECT_EQ(std::vector<void*>{store}, SvcStoreScript::destroyed());
    EXPECT_EQ(std::vector<int>{70}, SvcStoreScript::released());
    frames();
    EXPECT_TRUE(SvcStoreScript::calls().empty());
    EXPECT_EQ(0, HostPaymentQueue::getInstance()->pendingRequests());
    // The next store works.
    load({"coins"}, 71);
    EXPECT_EQ(71, SvcStoreScript::calls().back().first);
}

TEST_F(SvcStoreTest, PaymentOutcomesReachTheListener)
{
    Store* store = Store::sharedStore();
    store->postInitWithTransactionListener(80);
    // A product must have been loaded before it can be bought. The refusal is the return value
    // alone, with no transaction.
    EXPECT_FALSE(store->purchase("coins")) << "not loaded yet";
    load({"coins", "gems", "sword", "shield"});
    struct Case {
        const char* product;
        const char* state;
        int errorCode;
    };
    // Sword shows that the state, not the code, tells a failure: its scripted code is 0, the same
    // as for a successful purchase. A cancelled payment carries code 2.
    const Case cases[] = {{"coins", "purchased", 0}, {"gems", "cancelled", 2}, {"sword", "failed", 0}};
    for (const Case& c : cases) {
        // The count runs 0, 1, 2 over the three cases, so each pass checks just the update its own
        // payment added.
        size_t before = SvcStoreScript::transactions(80).size();
        ASSERT_TRUE(store->purchase(c.product));
        EXPECT_EQ(before, SvcStoreScript::transactions(80).size()) << "reported inside the asking call";
        frames();
        auto updates = SvcStoreScript::transactions(80);
        ASSERT_EQ(before + 1, updates.size()) << c.product;
        const ValueMap& t = updates.back();
        EXPECT_EQ(c.state, t.at("state").asString());
        EXPECT_EQ(c.product, t.at("productIdentifier").asString());
        EXPECT_EQ(1, t.at("quantity").asInt());
        EXPECT_EQ(c.errorCode, t.at("errorCode").asInt());
        EXPECT_EQ(Value::Type::FLOAT, t.at("date").getType());
        // The key is absent, not empty, unless the transaction is a restored one.
        EXPECT_EQ(0u, t.count("originalTransaction"));
    }
    EXPECT_EQ("declined", SvcStoreScript::transactions(80).back().at("errorString").asString());
    // Deferred: no update.
    ASSERT_TRUE(store->purchase("shield"));
    frames();
    EXPECT_EQ(3u, SvcStoreScript::transactions(80).size());
    // The cancelled and failed transactions count too, until they are finished. The deferred one
    // does not, so the count stays at 3.
    EXPECT_EQ(3u, store->transactionCount());

    // Finishing takes the transaction off the queue and out of the store.
    std::string id = SvcStoreScript::transactions(80)[0].at("transactionIdentifier").asString();
    store->finishTransactionByIdentifier("unknown");
    // An unknown identifier must leave the queue untouched. The known one then takes the store
    // from 3 transactions to 2.
    EXPECT_EQ(0, HostPaymentQueue::getInstance()->finishedCount());
    store->finishTransactionByIdentifier(id.c_str());
    EXPECT_EQ(2u, store->transactionCount());
    EXPECT_EQ(1, HostPaymentQueue::getInstance()->finishedCount());
    for (const auto& t : HostPaymentQueue::getInstance()->unfinished())
        EXPECT_NE(id, t->identifier);
}

TEST_F(SvcStoreTest, PaymentsDisallowedFail)
{
    HostPaymentQueue::getInstance()->setCanMakePayments(false);
    Store* store = Store::sharedStore();
    EXPECT_FALSE(store->canMakePurchases());
    store->postInitWithTransactionListener(81);
    load({"coins"});
    // The purchase is still accepted, because the product is loaded. The refusal arrives later as
    // a failed transaction.
    ASSERT_TRUE(store->purchase("coins"));
    frames();
    auto updates = SvcStoreScript::transactions(81);
    ASSERT_EQ(1u, updates.size());
    EXPECT_EQ("failed", updates[0].at("state").asString());
    EXPECT_EQ(HostPaymentQueue::ERROR_PAYMENT_NOT_ALLOWED, updates[0].at("errorCode").asInt());
}

// A purchase paid before the scripts registered their listener is held and
// handed over, in order, when they do.
TEST_F(SvcStoreTest, UpdatesBeforeTheListenerAreHeldInOrder)
{
    Store* store = Store::sharedStore();
    load({"coins", "gems"});
    store->purchase("coins");
    store->purchase("gems");
    frames();
    // A cancelled payment is held just like a paid one, so two payments give two held updates.
    EXPECT_EQ(2u, StoreIOS::sharedStore()->heldUpdates());
    EXPECT_TRUE(SvcStoreScript::transactions(90).empty());
    store->postInitWithTransactionListener(90);
    // No frame runs in between: the held updates are delivered inside the call that registers the
    // listener.
    auto updates = SvcStoreScript::transactions(90);
    ASSERT_EQ(2u, updates.size());
    EXPECT_EQ("purchased", updates[0].at("state").asString());
    EXPECT_EQ("coins", updates[0].at("productIdentifier").asString());
    EXPECT_EQ("cancelled", updates[1].at("state").asString());
    EXPECT_EQ(0u, StoreIOS::sharedStore()->heldUpdates());
}

TEST_F(SvcStoreTest, UnfinishedPurchaseReachesTheNextRun)
{
    Store* store = Store::sharedStore();
    store->postInitWithTransactionListener(100);
    load({"coins", "map"});
    store->purchase("coins");
    store->purchase("map");
    frames();
    ASSERT_EQ(2u, SvcStoreScript::transactions(100).size());
    // Index 1 is the map, bought second. Finishing it leaves coins as the only transaction for the
    // next run.
    std::string finished = SvcStoreScript::transactions(100)[1].at("transactionIdentifier").asString();
    store->finishTransactionByIdentifier(finished.c_str());

    restartRun();
    SvcStoreScript::calls().clear();
    // Nothing is loaded or bought in this run, so the update can only come from the kept
    // transactions.
    Store::sharedStore()->postInitWithTransactionListener(101);
    frames();
    auto updates = SvcStoreScript::transactions(101);
    ASSERT_EQ(1u, updates.size());
    EXPECT_EQ("coins", updates[0].at("productIdentifier").asString());
    EXPECT_EQ("purchased", updates[0].at("state").asString());

    // A damaged kept file: the queue starts empty rather than failing.
    restartRun();
    std::string path = HostPaymentQueue::statePath();
    // The text lacks its closing brace. Coins was never finished, so an empty list shows that the
    // damaged file was read in place of the old one.
    ASSERT_TRUE(FileUtils::writeFileAtomically(path, "{\"unfinished\": [{\"id\": 3}]", 27));
    EXPECT_TRUE(HostPaymentQueue::getInstance()->unfinished().empty());
}

TEST_F(SvcStoreTest, RestoreCarriesTheOriginalPurchase)
{
    Store* store = Store::sharedStore();
    store->postInitWithTransactionListener(110);
    load({"coins"});
    store->purchase("coins");
    frames();
    // A copy, because the restore adds to calls() and the purchase is compared afterwards.
    ValueMap purchase = SvcStoreScript::transactions(110).at(0);
    // The purchase is finished first, so the restore has to bring back one that is no longer
    // waiting on the queue.
    store->finishTransactionByIdentifier(purchase.at("transactionIdentifier").asString().c_str());
    store->restore();
    frames();
    auto updates = SvcStoreScript::transactions(110);
    ASSERT_EQ(2u, updates.size());
    const ValueMap& restored = updates[1];
    EXPECT_EQ("restored", restored.at("state").asString());
    ASSERT_EQ(1u, restored.count("originalTransaction"));
    const ValueMap& original = restored.at("originalTransaction").asValueMap();
    EXPECT_EQ(purchase.at("transactionIdentifier").asString(), original.at("transactionIdentifier").asString());
    EXPECT_EQ("purchased", original.at("state").asString());
    // The restored transaction has an identifier of its own, and the purchase's identifier is
    // found only in the nested table.
    EXPECT_NE(purchase.at("transactionIdentifier").asString(), restored.at("transactionIdentifier").asString());
}

TEST_F(SvcStoreTest, EveryObserverSeesEveryTransaction)
{
    struct Observer : HostPaymentQueue::Observer {
        std::vector<int> states;
        void updatedTransactions(const std::vector<HostTransactionPtr>& ts) override
        {
            for (const auto& t : ts)
                states.push_back(t->state);
        }
    } other;
    HostPaymentQueue::getInstance()->addObserver(&other);
    Store* store = Store::sharedStore();
    store->postInitWithTransactionListener(120);
    load({"coins"});
    store->purchase("coins");
    frames();
    // The observer lives on this test's stack, so it must leave the queue before the test returns.
    HostPaymentQueue::getInstance()->removeObserver(&other);
    // The queue reports two states to its observers, but the scripts hear only of the second,
    // hence one transaction for listener 120.
    EXPECT_EQ((std::vector<int>{HostTransaction::PURCHASING, HostTransaction::PURCHASED}), other.states);
    EXPECT_EQ(1u, SvcStoreScript::transactions(120).size());
}

TEST_F(SvcStoreTest, DateIsASingleFloat)
{
    HostTransaction t;
    t.identifier = "1";
    t.productIdentifier = "coins";
    t.state = HostTransaction::PURCHASED;
    t.date = 1700000000.75;
    StorePaymentTransaction* record = StorePaymentTransaction::create(
        new StorePaymentTransactionWrapper(std::make_shared<HostTransaction>(t)), CCStorePaymentTransactionStatePurchased,
        "1", "coins", 1, t.date, 0, nullptr, nullptr);
    ValueMap table = record->toValueMap();
    // Floats near 1.7 billion lie 128 apart, so 1700000000.75 becomes 1700000000 and the fraction
    // is lost. The next check confirms that the table does not keep the double.
    EXPECT_EQ(float(1700000000.75), table.at("date").asFloat());
    EXPECT_NE(1700000000.75, double(table.at("date").asFloat()));
    // The record was created with null pointers at its end, yet the key is present and holds an
    // empty string, so scripts can read it without a check.
    EXPECT_EQ("", table.at("errorString").asString());
}

TEST(SvcPlatformScript, RefusedWholeWithAReason)
{
    struct Case {
        const char* text;
        const char* reason;
    };
    // Each reason is a piece of text the error must contain, such as the path of the offending
    // member. The second case puts a valid device beside a bad reachability, and the quoted "5" is
    // not accepted as an integer.
    const Case cases[] = {
        {"[1]", "not a JSON object"},
        {"{\"device\": {\"name\": \"Ada\"}, \"reachability\": {\"internet\": \"satellite\"}}", "reachability.internet"},
        {"{\"alerts\": [-2]}", "alerts"},
        {"{\"store\": {\"payments\": {\"coins\": \"stolen\"}}}", "store.payments.coins"},
        {"{\"store\": {\"productsRequest\": {\"fail\": {\"code\": \"5\"}}}}", "integer"},
        {"{\"stores\": {}}", "unknown member"},
        {"{\"device\": ", "not JSON"},
    };
    for (const Case& c : cases) {
        // A fresh string for each case, so an earlier message cannot satisfy a later check.
        std::string error;
        EXPECT_FALSE(PlatformScript::apply(c.text, error)) << c.text;
        EXPECT_NE(std::string::npos, error.find(c.reason)) << c.text << " gave " << error;
    }
}

} // namespace
