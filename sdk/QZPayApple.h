#pragma once
// The store payment platform (channel "Apple", pay type 200): asks the
// store for the products the cached pay configuration lists, buys one
// product per purchase record and restores earlier purchases. It observes
// the payment queue from a purchase or restore until it has handled a
// transaction of its own, and reports to the listener.
//
// A transaction is this purchase's only when its product is the record's
// and it was not already waiting when the payment was added. Another paid
// or failed transaction (a leftover of another purchase path, or of a run
// killed before it finished one) is reported with a record of its own
// product and finished, unless a live store client of the application
// awaits it. A restore's 20-second check runs on the director's clock and
// acts only for the restore that set it. Main thread only.

#include "sdk/QZPayPlatformAdapter.h"

#include "linux/HostPaymentQueue.h"

#include <string>
#include <vector>

namespace cc {
class Scheduler;
}

namespace qz {

class QZPayApple : public QZPayPlatformAdapter, public cc::HostPaymentQueue::Observer {
public:
    static constexpr const char* kClassName = "QZPayApple";
    static constexpr float kRestoreCheckSeconds = 20;

    QZPayApple() = default;
    ~QZPayApple() override;

    void initial() override;
    void payWithProduct(const QZPayParams& product) override;
    void restoreCompleted(const cc::ValueMap& extra) override;

    // The products request's answer.
    void productsRequestDidReceiveResponse(const std::vector<cc::HostProduct>& products);
    void updatedTransactions(const std::vector<cc::HostTransactionPtr>& transactions) override;

    const std::vector<cc::HostProduct>& products() const { return _products; }
    const std::vector<std::string>& ids() const { return _ids; }
    bool isRestore() const { return _isRestore; }
    const cc::ValueMap& restoreExtra() const { return _restoreExtra; }
    bool restoreCheckPending() const { return _checkScheduler != nullptr; }

private:
    void observe();
    void stopObserving();
    void restoreTick(float dt);
    void cancelRestoreCheck();
    // True when another observer of the queue (a store client of the
    // application or of the scripts) awaits the transaction.
    bool awaitedElsewhere(const cc::HostTransaction& transaction) const;
    // Reports a paid or failed transaction that is not this purchase's with
    // a record of its own product and finishes it; false when it was left
    // to a client or is no longer waiting.
    bool settleOther(const cc::HostTransactionPtr& transaction);

    QZPayParams _product;
    std::vector<cc::HostProduct> _products;
    std::vector<std::string> _ids;
    cc::ValueMap _restoreExtra;
    bool _isRestore = false;
    std::string _payCode;
    std::string _pId;

    bool _observing = false;
    bool _purchasing = false; // a payment of this platform awaits its outcome
    // Transactions already waiting when that payment was added: never its own.
    std::vector<std::string> _waitingBefore;
    int _productsRequest = 0;
    // The one restore check that may act: the latest restore's.
    cc::Scheduler* _checkScheduler = nullptr;
    double _checkRemaining = 0;
};

} // namespace qz
