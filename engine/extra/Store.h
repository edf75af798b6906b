#pragma once
// The scripts' store: load product descriptions, buy, restore, finish, and
// hear of every transaction. Store is what the scripts talk to; StoreIOS
// talks to the platform's payment queue and answers Store through the two
// interfaces below. All on the main thread.

#include "base/Ref.h"
#include "base/Value.h"
#include "linux/HostPaymentQueue.h"

#include <map>
#include <string>
#include <vector>

namespace cc {
namespace extra {

class StoreProduct;
class StorePaymentTransaction;

class StoreTransactionObserver {
public:
    virtual ~StoreTransactionObserver() = default;
    virtual void transactionCompleted(StorePaymentTransaction* transaction) = 0;
    virtual void transactionFailed(StorePaymentTransaction* transaction) = 0;
    virtual void transactionRestored(StorePaymentTransaction* transaction) = 0;
};

class StoreProductsRequestDelegate {
public:
    virtual ~StoreProductsRequestDelegate() = default;
    virtual void requestProductsCompleted(const std::vector<StoreProduct*>& products,
                                          const std::vector<std::string>& invalidProductsId) = 0;
    virtual void requestProductsFailed(int errorCode, const char* errorString) = 0;
};

// Transaction states; their names in the scripts' tables follow.
enum {
    CCStorePaymentTransactionStateNull = 0,
    CCStorePaymentTransactionStatePurchasing = 1,
    CCStorePaymentTransactionStatePurchased = 2,
    CCStorePaymentTransactionStateFailed = 3,
    CCStorePaymentTransactionStateRestored = 4,
    CCStorePaymentTransactionStateCancelled = 5,
    CCStorePaymentTransactionStateMax = 6,
};
extern const char* const CCStorePaymentTransactionStateNames[CCStorePaymentTransactionStateMax];

class StoreProduct : public Ref {
public:
    // Null texts are kept as empty.
    static StoreProduct* create(const char* productIdentifier, const char* localizedTitle, const char* localizedDescription,
                                const char* priceLocale, float price);

    const std::string& getProductIdentifier() const { return _productIdentifier; }
    const std::string& getLocalizedTitle() const { return _localizedTitle; }
    const std::string& getLocalizedDescription() const { return _localizedDescription; }
    float getPrice() const { return _price; }
    const std::string& getPriceLocale() const { return _priceLocale; }

private:
    std::string _productIdentifier;
    std::string _localizedTitle;
    std::string _localizedDescription;
    float _price = 0;
    std::string _priceLocale;
};

// Holds the platform transaction for as long as its record lives.
class StorePaymentTransactionWrapper {
public:
    explicit StorePaymentTransactionWrapper(HostTransactionPtr transaction)
        : _transaction(std::move(transaction))
    {
    }
    const HostTransactionPtr& getTransaction() const { return _transaction; }

private:
    HostTransactionPtr _transaction;
};

class StorePaymentTransaction : public Ref {
public:
    // Takes `wrapper` (may be null); retains `original` (may be null).
    static StorePaymentTransaction* create(StorePaymentTransactionWrapper* wrapper, int state, const char* transactionIdentifier,
                                           const char* productIdentifier, int quantity, double dateTime, int errorCode,
                                           const char* errorString, StorePaymentTransaction* original);
    ~StorePaymentTransaction() override;

    StorePaymentTransactionWrapper* getTransactionWrapper() const { return _transactionWrapper; }
    int getTransactionState() const { return _transactionState; }
    const std::string& getTransactionIdentifier() const { return _transactionIdentifier; }
    const std::string& getProductIdentifier() const { return _productIdentifier; }
    int getQuantity() const { return _quantity; }
    double getDateTime() const { return _dateTime; }
    int getErrorCode() const { return _errorCode; }
    const std::string& getErrorString() const { return _errorString; }
    StorePaymentTransaction* getOriginalTransaction() const { return _originalTransaction; }

    // The scripts' table of the record (nested for its original).
    ValueMap toValueMap() const;

private:
    StorePaymentTransactionWrapper* _transactionWrapper = nullptr;
    int _transactionState = CCStorePaymentTransactionStateNull;
    std::string _transactionIdentifier;
    std::string _productIdentifier;
    int _quantity = 0;
    double _dateTime = 0;
    int _errorCode = 0;
    std::string _errorString;
    StorePaymentTransaction* _originalTransaction = nullptr;
};

// The platform side: the payment queue's observer from its creation to its
// end. Updates that arrive while no transaction observer is registered are
// held, in order, and handed to the observer when it registers, except
// those another observer finished meanwhile (they were credited there).
class StoreIOS : public HostPaymentQueue::Observer {
public:
    static StoreIOS* sharedStore();
    static void purgeSharedStore();

    void postInitWithTransactionObserver(StoreTransactionObserver* observer);
    bool canMakePurchases() const;
    void purchase(const std::string& productIdentifier);
    void restore();
    void finishTransaction(const HostTransactionPtr& transaction);
    void requestProductData(const std::vector<std::string>& identifiers, StoreProductsRequestDelegate* delegate);
    void cancelRequestProductData();
    bool isProductLoaded(const std::string& productIdentifier) const;
    const HostProduct* getProduct(const std::string& productIdentifier) const;
    void cleanCachedProducts() { _loadedProducts.clear(); }

    void updatedTransactions(const std::vector<HostTransactionPtr>& transactions) override;
    // With a transaction observer registered, the scripts credit and finish
    // every transaction they are handed: the queue's other observers leave
    // them to the scripts.
    bool awaitsTransaction(const HostTransaction&) const override { return _transactionObserver != nullptr; }

    // Held updates (tests).
    size_t heldUpdates() const { return _held.size(); }

private:
    StoreIOS();
    ~StoreIOS() override;
    void productsReceived(const std::vector<HostProduct>& products, const std::vector<std::string>& invalid);
    void requestFailed(int code, const std::string& text);
    void hand(const HostTransactionPtr& transaction);

    StoreTransactionObserver* _transactionObserver = nullptr;
    StoreProductsRequestDelegate* _productRequestDelegate = nullptr;
    std::map<std::string, HostProduct> _loadedProducts;
    int _productRequest = 0;
    std::vector<HostTransactionPtr> _held;
};

// The scripts' store. Not reference-counted: one lives between sharedStore
// and purgeSharedStore.
class Store : public StoreTransactionObserver, public StoreProductsRequestDelegate {
public:
    static Store* sharedStore();
    static void purgeSharedStore();

    void postInitWithTransactionListener(int listener);
    bool canMakePurchases();
    // The identifier table and the callback lie on the top of the Lua stack
    // (read by the binding, which passes the identifiers it found).
    void loadProducts(const std::vector<std::string>& productsId, int callback);
    void cancelLoadProducts();
    bool isProductLoaded(const char* productId);
    bool purchase(const char* productId);
    void restore();
    void finishTransaction(StorePaymentTransaction* transaction);
    void finishTransactionByIdentifier(const char* transactionIdentifier);

    bool isLoading() const { return _isLoadProductsLuaNotCompleted; }
    size_t transactionCount() const { return _transactions.size(); }

    void transactionCompleted(StorePaymentTransaction* transaction) override;
    void transactionFailed(StorePaymentTransaction* transaction) override;
    void transactionRestored(StorePaymentTransaction* transaction) override;
    void requestProductsCompleted(const std::vector<StoreProduct*>& products,
                                  const std::vector<std::string>& invalidProductsId) override;
    void requestProductsFailed(int errorCode, const char* errorString) override;

private:
    Store() = default;
    ~Store() override;
    void passTransactionToLua(StorePaymentTransaction* transaction);
    void endProductsRequest(const ValueMap& table);

    int _listener = 0;
    int _loadProductsCallback = 0;
    bool _isLoadProductsLuaNotCompleted = false;
    std::map<std::string, StorePaymentTransaction*> _transactions;
};

} // namespace extra
} // namespace cc
