/*
 * Sells and restores products through the host's payment queue and tells the listener how they
 * end. initial() turns the cached ids into a product list, which payWithProduct needs before it
 * can queue a payment; updatedTransactions then receives the states while the object observes the
 * queue. _purchasing, _pId and _waitingBefore decide whether a transaction is the current
 * purchase's or goes to settleOther. A restore runs beside this with a countdown that reports
 * failure if nothing was restored in time.
 */
#include "sdk/QZPayApple.h"

#include "sdk/QZConfigStore.h"
#include "sdk/QZPay.h"
#include "sdk/QZValueReader.h"

#include "base/Log.h"
#include "base/Scheduler.h"
#include "director/Director.h"
#include "linux/HostAlerts.h"

#include <algorithm>

namespace qz {

using cc::HostPaymentQueue;
using cc::HostTransaction;

namespace {

// Tells whether the transaction is still on the queue; a handler called earlier in the same loop
// may have finished it, and it must not be reported twice.
bool stillWaiting(const std::string& transactionIdentifier)
{
    const std::vector<cc::HostTransactionPtr>& waiting = HostPaymentQueue::getInstance()->unfinished();
    return std::any_of(waiting.begin(), waiting.end(),
                       [&](const cc::HostTransactionPtr& t) { return t->identifier == transactionIdentifier; });
}

} // namespace

bool QZPayApple::awaitedElsewhere(const HostTransaction& transaction) const
{
    return HostPaymentQueue::getInstance()->awaitedByAnother(transaction, this);
}

bool QZPayApple::settleOther(const cc::HostTransactionPtr& t)
{
    const char* id = t->productIdentifier.c_str();
    cc::log("== %s 不是本次购买", id);
    if (awaitedElsewhere(*t) || !stillWaiting(t->identifier))
        return false;
    QZPayParams record;
    record.payId = t->productIdentifier;
    record.channelOrderId = t->identifier;
    // Finished before the listener hears of it, so that a purchase the
    // listener starts from its handler does not find it waiting again.
    HostPaymentQueue::getInstance()->finishTransaction(t->identifier);
    if (t->state == HostTransaction::PURCHASED) {
        cc::log("== %s 已购买", id);
        if (auto d = delegate(); d && d->paySuccessWithProduct)
            d->paySuccessWithProduct(record.toValue());
    } else {
        cc::log("== %s 交易失败", id);
        if (auto d = delegate(); d && d->payFailedWithProduct)
            d->payFailedWithProduct(record.toValue());
    }
    return true;
}

QZPayApple::~QZPayApple()
{
    // Three callbacks hold a bare this: the frame tick, the products request and the queue
    // observer. Each is withdrawn here, or it would call a destroyed object.
    cancelRestoreCheck();
    if (_productsRequest)
        HostPaymentQueue::getInstance()->cancelRequest(_productsRequest);
    stopObserving();
}

void QZPayApple::observe()
{
    // Purchase and restore both call this; the flag keeps one addObserver for one removeObserver.
    if (_observing)
        return;
    _observing = true;
    HostPaymentQueue::getInstance()->addObserver(this);
}

void QZPayApple::stopObserving()
{
    if (!_observing)
        return;
    _observing = false;
    HostPaymentQueue::getInstance()->removeObserver(this);
}

void QZPayApple::initial()
{
    HostPaymentQueue* queue = HostPaymentQueue::getInstance();
    if (!queue->canMakePayments()) {
        cc::log("== 失败，用户禁止应用内付费购买.");
        return;
    }
    _ids.clear();
    cc::Value stored;
    if (QZConfigStore::readDictionary(QZPay::productIdsPath(), &stored)) {
        if (const cc::ValueVector* ids = QZValueReader::arrayAt(QZValueReader::object(stored), "ProductIds")) {
            for (const cc::Value& id : *ids) {
                if (QZValueReader::isText(id))
                    _ids.push_back(id.asString());
            }
        }
    }
    if (!_ids.empty()) {
        // One request at a time: an unanswered one is cancelled so that its late answer cannot
        // arrive beside the new one. 0 means none is running, and both callbacks set it back
        // before they report.
        if (_productsRequest)
            queue->cancelRequest(_productsRequest);
        _productsRequest = queue->requestProducts(
            _ids,
            [this](const std::vector<cc::HostProduct>& products, const std::vector<std::string>&) {
                _productsRequest = 0;
                productsRequestDidReceiveResponse(products);
            },
            [this](int code, const std::string& text) {
                // A failed request usually goes unreported; it counts as an
                // answer without products, so the listener hears of the failed init.
                _productsRequest = 0;
                cc::log("== products request failed: %d %s", code, text.c_str());
                productsRequestDidReceiveResponse({});
            });
        cc::log("== pay init...");
    } else {
        if (auto d = delegate(); d && d->PayInitDidFailed)
            d->PayInitDidFailed(QZError { "== get init config fail", -1 });
        cc::log("== pay init...");
    }
}

void QZPayApple::productsRequestDidReceiveResponse(const std::vector<cc::HostProduct>& products)
{
    if (!products.empty()) {
        _products = products;
        std::vector<std::string> ids;
        for (const cc::HostProduct& p : products)
            ids.push_back(p.identifier);
        if (auto d = delegate(); d && d->PayInitDidFinished) {
            d->PayInitDidFinished(ids);
            cc::log("== pay init success");
        }
    }
    // Tests the kept list, not the answer: an empty answer after an earlier good one leaves
    // _products usable and reports nothing, so -2 is sent only while no product was ever loaded.
    if (_products.empty()) {
        if (auto d = delegate(); d && d->PayInitDidFailed)
            d->PayInitDidFailed(QZError { "== Init billing list is nil ", -2 });
        cc::log("== pay init fail");
    }
}

void QZPayApple::payWithProduct(const QZPayParams& product)
{
    _product = product;
    _payCode = _pId = product.payId;
    HostPaymentQueue* queue = HostPaymentQueue::getInstance();
    const std::vector<cc::HostTransactionPtr>& waiting = queue->unfinished();
    // Only the first waiting transaction is tested, but if it is paid, the other paid ones are
    // settled with it. The purchase asked for is not queued in that case; it has to be started
    // again.
    if (!waiting.empty() && waiting.front()->state == HostTransaction::PURCHASED) {
        // Usually only the alert; a paid transaction that no observer takes
        // (one a killed run left, say) would then block every purchase for
        // good, so each waiting one is credited and finished first.
        std::vector<cc::HostTransactionPtr> paid;
        // Collected into a list of its own, because settleOther finishes transactions and may so
        // change waiting during a loop over it.
        for (const cc::HostTransactionPtr& t : waiting)
            if (t->state == HostTransaction::PURCHASED)
                paid.push_back(t);
        for (const cc::HostTransactionPtr& t : paid)
            settleOther(t);
        cc::HostAlerts* alerts = cc::HostAlerts::getInstance();
        int alert = alerts->create("", "您有支付未完成", "确定");
        alerts->show(alert, nullptr);
        alerts->release(alert);
        return;
    }
    if (_products.empty()) {
        cc::log("== 初始化失败");
        if (auto d = delegate(); d && d->PayInitDidFailed)
            d->PayInitDidFailed(QZError { "== Init billing list is nil. Can not buy.", -3 });
        return;
    }
    // Usually this is only logged; without a product to buy the purchase has
    // failed, and the listener hears it rather than waiting for an answer
    // that never comes.
    if (_pId.empty()) {
        cc::log("== 购买产品id不能为空");
        if (auto d = delegate(); d && d->payFailedWithProduct)
            d->payFailedWithProduct(_product.toValue());
        return;
    }
    const cc::HostProduct* chosen = nullptr;
    for (const cc::HostProduct& p : _products) {
        if (p.identifier == _pId)
            chosen = &p; // the last match
    }
    if (!chosen) {
        cc::log("== 购买产品不存在: %s", _pId.c_str());
        if (auto d = delegate(); d && d->payFailedWithProduct)
            d->payFailedWithProduct(_product.toValue());
        return;
    }
    // Taken before addPayment, so it holds only older transactions. If t1 for the same product is
    // waiting here and the payment creates t2, updatedTransactions sends t1 to settleOther and
    // takes t2 as the answer.
    _waitingBefore.clear();
    for (const cc::HostTransactionPtr& t : queue->unfinished())
        _waitingBefore.push_back(t->identifier);
    queue->addPayment(chosen->identifier, 1);
    // Raised before observe(), so an update that arrives as soon as the observer is attached finds
    // the purchase open.
    _purchasing = true;
    observe();
}

void QZPayApple::updatedTransactions(const std::vector<cc::HostTransactionPtr>& transactions)
{
    for (const cc::HostTransactionPtr& t : transactions) {
        const char* id = t->productIdentifier.c_str();
        cc::log("== %s 正在购买", id);
        bool handled = false;
        switch (t->state) {
        case HostTransaction::PURCHASING:
            break;
        case HostTransaction::PURCHASED:
        case HostTransaction::FAILED:
            // Usually any purchased or failed transaction is reported with this
            // purchase's record; another's is reported with its own product's.
            if (!_purchasing || t->productIdentifier != _pId
                || std::find(_waitingBefore.begin(), _waitingBefore.end(), t->identifier) != _waitingBefore.end()) {
                // handled stays false: settleOther has finished the transaction itself or left it
                // alone, and the observer stays for whatever this object still awaits.
                settleOther(t);
                break;
            }
            // One payment takes one result; with the flag down a later transaction for the same
            // product goes to settleOther.
            _purchasing = false;
            handled = true;
            if (t->state == HostTransaction::PURCHASED) {
                cc::log("== %s 已购买", id);
                if (auto d = delegate(); d && d->paySuccessWithProduct)
                    d->paySuccessWithProduct(_product.toValue());
            } else {
                cc::log("== %s 交易失败", id);
                if (auto d = delegate(); d && d->payFailedWithProduct)
                    d->payFailedWithProduct(_product.toValue());
            }
            break;
        case HostTransaction::RESTORED:
            // Tells restoreTick that something came back, so the countdown ends without a failure
            // report.
            _isRestore = true;
            handled = true;
            cc::log("== %s 交易恢复", id);
            _restoreExtra["productId"] = cc::Value(t->productIdentifier);
            if (auto d = delegate(); d && d->paySuccessWithProduct)
                d->paySuccessWithProduct(cc::Value(_restoreExtra));
            break;
        case HostTransaction::DEFERRED:
            cc::log("== %s 状态不确定", id);
            break;
        default:
            cc::log("== %s 交易异常", id);
            break;
        }
        // PURCHASING and DEFERRED are not handled and keep both the transaction and the observer
        // for a later update. stopObserving does nothing on a second handled entry, and the rest
        // of the batch is still worked through.
        if (handled) {
            HostPaymentQueue::getInstance()->finishTransaction(t->identifier);
            stopObserving();
        }
    }
}

void QZPayApple::restoreCompleted(const cc::ValueMap& extra)
{
    // Both fields are set before the queue is asked, so that updates find this restore's values
    // and not the last one's.
    _isRestore = false;
    _restoreExtra = extra;
    HostPaymentQueue::getInstance()->restoreCompletedTransactions();
    observe();
    // Each restore usually keeps its own check; the check of this restore
    // replaces any earlier one, whose map it would otherwise report.
    cancelRestoreCheck();
    _checkScheduler = cc::Director::getInstance()->getScheduler();
    // The reference keeps the scheduler alive while the check runs; either restoreTick or
    // cancelRestoreCheck gives it back, once.
    _checkScheduler->retain();
    _checkRemaining = kRestoreCheckSeconds;
    _checkScheduler->schedulePerFrame([this](float dt) { restoreTick(dt); }, this, 0, false);
}

void QZPayApple::restoreTick(float dt)
{
    if (!_checkScheduler)
        return;
    _checkRemaining -= dt;
    if (_checkRemaining > 0)
        return;
    cc::Scheduler* scheduler = _checkScheduler;
    // Cleared before the listener is called, so a new restore or the destructor run from its
    // handler finds nothing to cancel.
    _checkScheduler = nullptr;
    scheduler->unscheduleUpdate(this);
    // autorelease, not release: this runs inside the scheduler's own update, which must not lose
    // its last reference midway.
    scheduler->autorelease();
    if (_isRestore)
        return;
    _restoreExtra["productId"] = cc::Value("NO Restore Product");
    if (auto d = delegate(); d && d->payFailedWithProduct)
        d->payFailedWithProduct(cc::Value(_restoreExtra));
}

void QZPayApple::cancelRestoreCheck()
{
    if (!_checkScheduler)
        return;
    _checkScheduler->unscheduleUpdate(this);
    _checkScheduler->release();
    _checkScheduler = nullptr;
}

} // namespace qz
