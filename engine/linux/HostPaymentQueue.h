#pragma once
// The stand-in for the phone's store: a catalogue of products and a payment
// queue whose outcomes the platform script or a test decides. Answers
// arrive on the main thread a frame later, never inside the asking call.
//
// Every observer sees every transaction update. Unfinished transactions
// (and the purchase history that restores replay) are kept in the data
// folder, written atomically, so a purchase paid for but not finished
// reaches the first observer of a later run. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace cc {

struct HostProduct {
    std::string identifier;
    std::string title;
    std::string description;
    std::string priceLocale; // "en_US@currency=USD"
    double price = 0;
};

struct HostTransaction {
    // The phone's transaction states.
    enum State { PURCHASING = 0, PURCHASED = 1, FAILED = 2, RESTORED = 3, DEFERRED = 4 };

    std::string identifier;
    std::string productIdentifier;
    int quantity = 1;
    double date = 0; // seconds since 1970-01-01 00:00 UTC
    int state = PURCHASING;
    int errorCode = 0;        // for FAILED
    std::string errorText;    // for FAILED
    // The purchase a restored transaction restores.
    std::shared_ptr<const HostTransaction> original;
};
using HostTransactionPtr = std::shared_ptr<const HostTransaction>;

class HostPaymentQueue {
public:
    // The phone's error codes.
    static constexpr int ERROR_UNKNOWN = 0;
    static constexpr int ERROR_PAYMENT_CANCELLED = 2;
    static constexpr int ERROR_PAYMENT_NOT_ALLOWED = 4;

    class Observer {
    public:
        virtual ~Observer() = default;
        virtual void updatedTransactions(const std::vector<HostTransactionPtr>& transactions) = 0;
        // True when this observer credits and finishes the transaction
        // itself (a store client with a listener): another observer that
        // would settle transactions not its own leaves it to this one.
        virtual bool awaitsTransaction(const HostTransaction&) const { return false; }
    };

    // How the catalogue answers products requests.
    enum class ProductsAnswer {
        ANSWER,     // found products and invalid identifiers
        FAIL,       // the request fails with the set error
        UNANSWERED, // never answered (until cancelled)
    };
    // What happens to a payment of a product after "purchasing".
    enum class PaymentOutcome { PURCHASED, FAILED, CANCELLED, DEFERRED };

    using ProductsDone = std::function<void(const std::vector<HostProduct>& products, const std::vector<std::string>& invalid)>;
    using ProductsFailed = std::function<void(int code, const std::string& text)>;

    // Created on first use; the kept state is read from the data folder at
    // the first use of the queue (settings alone do not read it).
    static HostPaymentQueue* getInstance();
    // A new run: forgets the settings, the observers and every pending
    // answer, and reads the kept state again.
    static void restart();

    // ---- the platform side ----
    void addObserver(Observer* observer);
    void removeObserver(Observer* observer);
    // True when an observer other than `asking` awaits the transaction.
    bool awaitedByAnother(const HostTransaction& transaction, const Observer* asking) const;
    bool canMakePayments() const { return _canMakePayments; }
    // A products request; its id (> 0). Exactly one of the two callbacks
    // runs a frame later, unless the request is cancelled first or left
    // unanswered.
    int requestProducts(const std::vector<std::string>& identifiers, ProductsDone done, ProductsFailed failed);
    // Nothing more is reported for the request.
    void cancelRequest(int requestId);
    // A payment: "purchasing", then its outcome, each a frame apart.
    void addPayment(const std::string& productIdentifier, int quantity);
    // Restored transactions for every purchase of the history.
    void restoreCompletedTransactions();
    // Takes the transaction off the kept unfinished list.
    void finishTransaction(const std::string& transactionIdentifier);

    // ---- the test side ----
    void setCatalogue(const std::vector<HostProduct>& products) { _catalogue = products; }
    const std::vector<HostProduct>& catalogue() const { return _catalogue; }
    void setProductsAnswer(ProductsAnswer answer, int errorCode = 0, const std::string& errorText = "");
    void setPaymentOutcome(const std::string& productIdentifier, PaymentOutcome outcome, int errorCode = 0,
                           const std::string& errorText = "");
    void setCanMakePayments(bool allowed) { _canMakePayments = allowed; }
    // Requests neither answered nor cancelled yet.
    int pendingRequests() const { return int(_pending.size()); }
    const std::vector<HostTransactionPtr>& unfinished()
    {
        ensureLoaded();
        return _unfinished;
    }
    const std::vector<HostTransactionPtr>& history()
    {
        ensureLoaded();
        return _history;
    }
    int finishedCount() const { return _finished; }
    // The file that keeps the queue, in the data folder.
    static std::string statePath();

    // Reads and writes the kept state (exposed for the fuzz target): false,
    // with nothing changed, for text that is not a kept state.
    bool loadState(const std::string& json);
    std::string saveState() const;

private:
    HostPaymentQueue();
    void ensureLoaded();
    void deliver(const std::vector<HostTransactionPtr>& transactions);
    void persist() const;
    std::string newTransactionIdentifier();
    const HostProduct* product(const std::string& identifier) const;

    struct Outcome {
        PaymentOutcome outcome = PaymentOutcome::PURCHASED;
        int errorCode = 0;
        std::string errorText;
    };

    std::vector<Observer*> _observers;
    std::vector<HostProduct> _catalogue;
    ProductsAnswer _productsAnswer = ProductsAnswer::ANSWER;
    int _productsErrorCode = 0;
    std::string _productsErrorText;
    std::map<std::string, Outcome> _outcomes;
    bool _canMakePayments = true;
    std::map<int, std::pair<ProductsDone, ProductsFailed>> _pending;
    int _nextRequest = 1;
    std::vector<HostTransactionPtr> _unfinished;
    std::vector<HostTransactionPtr> _history;
    long long _serial = 0;
    int _finished = 0;
    // Bumped by restart(): answers posted before it are dropped.
    unsigned _generation = 0;
    bool _loaded = false;
};

} // namespace cc
