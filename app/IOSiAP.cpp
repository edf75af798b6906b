#include "app/IOSiAP.h"

#include "app/IOSiAP_Bridge.h"

#include "base/Log.h"

#include <algorithm>
#include <cstdio>

namespace cc {

// The payment queue's observer for the store client (not owning it). It
// also tells the queue's other observers (the SDK's store platform) that
// the client, having a listener, takes every transaction it is handed, so
// they leave them to it.
class IOSiAP::TransactionObserver : public HostPaymentQueue::Observer {
public:
    explicit TransactionObserver(IOSiAP* iosiap)
        : iosiap(iosiap)
    {
    }
    void updatedTransactions(const std::vector<HostTransactionPtr>& transactions) override
    {
        iosiap->updatedTransactions(transactions);
    }
    bool awaitsTransaction(const HostTransaction&) const override { return iosiap->delegate() != nullptr; }
    IOSiAP* iosiap;
};

const std::vector<std::string>& IOSiAP::productTable()
{
    static const std::vector<std::string> table = {
        "com.mivo.velmorandisko.10000zs",   "com.mivo.velmorandisko.1800zs",    "com.mivo.velmorandisko.250zs",
        "com.mivo.velmorandisko.4500zs",    "com.mivo.velmorandisko.750zs",     "com.mivo.velmorandisko.vipczdlb",
        "com.mivo.velmorandisko.jcxdlb",    "com.mivo.velmorandisko.cldlb",     "com.mivo.velmorandisko.wobtenu",
        "com.mivo.velmorandisko.cjhhdlb",   "com.mivo.velmorandisko.55jintiao", "com.mivo.velmorandisko.21jintiao",
        "com.mivo.velmorandisko.120jintiao", "com.mivo.velmorandisko.410jintiao",
    };
    return table;
}

IOSiAP::IOSiAP()
    : _delegate(new IOSiAP_Bridge())
    , _transactionObserver(new TransactionObserver(this))
{
    HostPaymentQueue::getInstance()->addObserver(_transactionObserver.get());
}

IOSiAP::~IOSiAP()
{
    HostPaymentQueue* queue = HostPaymentQueue::getInstance();
    queue->removeObserver(_transactionObserver.get());
    for (int id : _requests)
        queue->cancelRequest(id);
}

void IOSiAP::requestProducts(const std::vector<std::string>& identifiers)
{
    log("请求产品列表 共请求%lu个商品:", (unsigned long)identifiers.size());
    for (const std::string& id : identifiers)
        log("产品id:%s", id.c_str());
    auto request = std::make_shared<int>(0);
    *request = HostPaymentQueue::getInstance()->requestProducts(
        identifiers,
        [this, request](const std::vector<HostProduct>& products, const std::vector<std::string>& invalid) {
            _requests.erase(std::remove(_requests.begin(), _requests.end(), *request), _requests.end());
            productsRequestDidReceiveResponse(products, invalid);
            requestDidFinish();
        },
        [this, request](int code, const std::string& text) {
            _requests.erase(std::remove(_requests.begin(), _requests.end(), *request), _requests.end());
            requestDidFailWithError(code, text);
        });
    _requests.push_back(*request);
}

void IOSiAP::productsRequestDidReceiveResponse(const std::vector<HostProduct>& products, const std::vector<std::string>& invalid)
{
    // Each response usually replaces the store products, even an empty one;
    // an empty later response keeps those an earlier one brought, so that
    // the records already listed still find their products.
    if (!products.empty())
        _storeProducts = products;
    log("请求结果如下：");
    log("合法产品数量：%d", int(products.size()));
    log("非法产品数量：%d", int(invalid.size()));
    if (products.empty()) {
        showStoreAlert("提示", "获取商品列表失败");
        return;
    }
    for (size_t i = 0; i < products.size(); ++i) {
        log("产品index ＝ %d", int(i));
        auto record = std::make_unique<IOSProduct>();
        record->productIdentifier = products[i].identifier;
        record->index = int32_t(i);
        for (const std::string& bad : invalid) {
            log("invalidIdentifier:%s", bad.c_str());
            if (bad == record->productIdentifier) {
                record->isValid = false;
                break;
            }
        }
        _products.push_back(std::move(record));
    }
    _productsLoaded = true;
}

void IOSiAP::requestDidFinish()
{
    if (_delegate)
        _delegate->onRequestProductsFinish();
}

void IOSiAP::requestDidFailWithError(int code, const std::string& text)
{
    log("%s", text.c_str());
    if (_delegate)
        _delegate->onRequestProductsError(code);
}

IOSProduct* IOSiAP::findProduct(const std::string& identifier)
{
    for (const auto& p : _products) {
        printf("iosProduct->productIdentifier=====%s", p->productIdentifier.c_str());
        if (p->productIdentifier == identifier)
            return p.get();
    }
    return nullptr;
}

void IOSiAP::paymentWithProduct(IOSProduct* record, int quantity)
{
    paymentWithIdentifier(record ? record->productIdentifier : std::string(), quantity);
}

void IOSiAP::paymentWithIdentifier(const std::string& identifier, int quantity)
{
    HostPaymentQueue* queue = HostPaymentQueue::getInstance();
    if (!queue->canMakePayments()) {
        showStoreAlert("Alert", "您没允许应用程序内购买");
        return;
    }
    if (!_productsLoaded) {
        callLuaPayResult(false, "fail");
        showStoreAlert("提示", "网络状态不稳定");
        return;
    }
    // Usually the record's position is looked up in the latest response,
    // which after a second response can name another product; by identifier
    // it is the product of the latest response that holds it.
    const HostProduct* product = nullptr;
    for (const HostProduct& p : _storeProducts) {
        if (p.identifier == identifier) {
            product = &p;
            break;
        }
    }
    if (!product) {
        log("store: no product \"%s\" among those the store returned", identifier.c_str());
        callLuaPayResult(false, identifier);
        showStoreAlert("提示", "购买商品失败");
        return;
    }
    queue->addPayment(product->identifier, quantity);
}

void IOSiAP::restorePurchases()
{
    log("内购恢复");
    HostPaymentQueue::getInstance()->restoreCompletedTransactions();
}

void IOSiAP::updatedTransactions(const std::vector<HostTransactionPtr>& transactions)
{
    for (const HostTransactionPtr& t : transactions) {
        const std::string& identifier = t->productIdentifier;
        int event = t->state;
        log("产品id:%s", identifier.c_str());
        if (event == HostTransaction::DEFERRED) {
            // Waiting for someone's approval: nothing to report yet; the
            // store sends the outcome later.
            log("store: %s deferred", identifier.c_str());
            continue;
        }
        if (!_delegate)
            continue;
        bool taken = event == HostTransaction::RESTORED ? _delegate->onRestoreEvent(identifier, event, t->quantity)
                                                        : _delegate->onPaymentEvent(identifier, event, t->quantity);
        if (event == HostTransaction::PURCHASING)
            continue;
        // Usually every purchase and restore is finished at once; one the
        // scripts did not take stays unfinished here, so the store hands it
        // over again at the next launch. A failure owes nothing and is finished.
        if (event != HostTransaction::FAILED && !taken) {
            log("store: %s kept unfinished for the next launch", identifier.c_str());
            continue;
        }
        HostPaymentQueue::getInstance()->finishTransaction(t->identifier);
        removedTransactions({ t });
    }
}

void IOSiAP::removedTransactions(const std::vector<HostTransactionPtr>& transactions)
{
    for (const HostTransactionPtr& t : transactions) {
        log("44444产品id:%s", t->productIdentifier.c_str());
        if (_delegate)
            _delegate->onPaymentEvent(t->productIdentifier, 4, t->quantity);
    }
}

} // namespace cc
