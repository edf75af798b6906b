#pragma once
// The application's own store client, which the scripts' purchase functions
// drive: it asks the store for the products of the game's product table,
// buys one product, restores completed purchases and hands every outcome to
// its listener (IOSiAP_Bridge), which reports it to the scripts.
//
// It observes the payment queue from its creation on, so transactions an
// earlier run left unfinished reach it again. A purchased or restored
// transaction is finished only when the listener says the scripts took it;
// otherwise it stays for the next launch. While a client with a listener
// lives, the SDK's store platform leaves it the transactions that are not
// the platform's own purchase. Main thread only.

#include "linux/HostPaymentQueue.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cc {

// One product the store returned.
struct IOSProduct {
    std::string productIdentifier;
    bool isValid = true; // false when the response listed it as invalid
    int32_t index = 0;   // its position in the response that made the record
};

class IOSiAPDelegate {
public:
    virtual ~IOSiAPDelegate() = default;
    virtual void onRequestProductsFinish() = 0;
    virtual void onRequestProductsError(int code) = 0;
    // Events: 0 purchasing, 1 purchased, 2 failed, 3 restored, 4 removed
    // from the queue. True when the scripts took the outcome (a purchase or
    // restore is then finished).
    virtual bool onPaymentEvent(const std::string& identifier, int event, int quantity) = 0;
    virtual bool onRestoreEvent(const std::string& identifier, int event, int quantity) = 0;
};

class IOSiAP {
public:
    // The game's product table, in its order.
    static const std::vector<std::string>& productTable();

    // Starts observing the payment queue; the listener is an IOSiAP_Bridge.
    IOSiAP();
    ~IOSiAP();
    IOSiAP(const IOSiAP&) = delete;
    IOSiAP& operator=(const IOSiAP&) = delete;

    // One products request for the identifiers.
    void requestProducts(const std::vector<std::string>& identifiers);
    // The first record of the identifier (byte for byte), or null.
    IOSProduct* findProduct(const std::string& identifier);
    // Buys `quantity` of the record's product. Payments not allowed: an
    // alert only. No product list yet: payresult(false, "fail") and an
    // alert. The store product is found by the record's identifier.
    void paymentWithProduct(IOSProduct* record, int quantity);
    // The same for an identifier that may have no record: one that the
    // store did not return gives payresult(false, identifier) and the
    // failure alert.
    void paymentWithIdentifier(const std::string& identifier, int quantity);
    // Needs no store client: restored transactions reach whichever
    // client observes the queue.
    static void restorePurchases();

    bool productsLoaded() const { return _productsLoaded; }
    const std::vector<HostProduct>& storeProducts() const { return _storeProducts; }
    const std::vector<std::unique_ptr<IOSProduct>>& products() const { return _products; }
    IOSiAPDelegate* delegate() const { return _delegate.get(); }
    // Tests: replaces the listener.
    void setDelegate(std::unique_ptr<IOSiAPDelegate> delegate) { _delegate = std::move(delegate); }

    // ---- the store's callbacks ----
    void productsRequestDidReceiveResponse(const std::vector<HostProduct>& products, const std::vector<std::string>& invalid);
    void requestDidFinish();
    void requestDidFailWithError(int code, const std::string& text);
    void updatedTransactions(const std::vector<HostTransactionPtr>& transactions);
    void removedTransactions(const std::vector<HostTransactionPtr>& transactions);

private:
    class TransactionObserver;

    std::unique_ptr<IOSiAPDelegate> _delegate;
    bool _productsLoaded = false;
    std::vector<HostProduct> _storeProducts;
    std::unique_ptr<TransactionObserver> _transactionObserver;
    std::vector<std::unique_ptr<IOSProduct>> _products;
    std::vector<int> _requests; // products requests not answered yet
};

} // namespace cc
