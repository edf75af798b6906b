/*
 * Carries purchases and product lists between the payment queue and the scripts. An update enters
 * at StoreIOS::updatedTransactions, is wrapped in an autoreleased record by recordOf and goes
 * through hand to Store, which keeps it by identifier and sends the listener a table. It stays
 * there until finishTransaction settles it with the queue. For a product request, Store notes the
 * callback, StoreIOS asks the queue, and the answer returns through the delegate to
 * endProductsRequest. Both singletons are made on first use. StoreIOS holds plain pointers to
 * Store, so it must be destroyed first.
 */
#include "extra/Store.h"

#include "extra/NativeScriptCalls.h"

#include <algorithm>
#include <new>

namespace cc {
namespace extra {

// Indexed by the state enum, so the order must follow it: state 2, Purchased, reads "purchased".
const char* const CCStorePaymentTransactionStateNames[CCStorePaymentTransactionStateMax] = {
    "unknown", "purchasing", "purchased", "failed", "restored", "cancelled"};

// ---- records ----

StoreProduct* StoreProduct::create(const char* productIdentifier, const char* localizedTitle, const char* localizedDescription,
                                   const char* priceLocale, float price)
{
    auto* p = new (std::nothrow) StoreProduct();
    if (!p)
        return nullptr;
    p->_productIdentifier = productIdentifier ? productIdentifier : "";
    p->_localizedTitle = localizedTitle ? localizedTitle : "";
    p->_localizedDescription = localizedDescription ? localizedDescription : "";
    p->_priceLocale = priceLocale ? priceLocale : "";
    p->_price = price;
    // The caller owns no reference: to keep the record past the current pool it must retain it.
    p->autorelease();
    return p;
}

StorePaymentTransaction* StorePaymentTransaction::create(StorePaymentTransactionWrapper* wrapper, int state,
                                                         const char* transactionIdentifier, const char* productIdentifier,
                                                         int quantity, double dateTime, int errorCode, const char* errorString,
                                                         StorePaymentTransaction* original)
{
    auto* t = new (std::nothrow) StorePaymentTransaction();
    if (!t) {
        // The wrapper belongs to this call from the start, so it is freed even when no record can
        // be made.
        delete wrapper;
        return nullptr;
    }
    t->_transactionWrapper = wrapper;
    t->_transactionState = state;
    t->_transactionIdentifier = transactionIdentifier ? transactionIdentifier : "";
    t->_productIdentifier = productIdentifier ? productIdentifier : "";
    t->_quantity = quantity;
    t->_dateTime = dateTime;
    t->_errorCode = errorCode;
    t->_errorString = errorString ? errorString : "";
    t->_originalTransaction = original;
    // recordOf passes an autoreleased original; this retain keeps it as long as the record and is
    // paired with the release in the destructor.
    if (original)
        original->retain();
    t->autorelease();
    return t;
}

StorePaymentTransaction::~StorePaymentTransaction()
{
    delete _transactionWrapper;
    if (_originalTransaction)
        _originalTransaction->release();
}

// The date loses precision on its way to the scripts: around 1.7 billion, neighbouring floats lie
// 128 apart. Only getDateTime gives the full double.
ValueMap StorePaymentTransaction::toValueMap() const
{
    ValueMap t;
    // A state outside 0 to 5 falls back to entry 0, so a 6 gives "unknown" instead of reading past
    // the names.
    int state = _transactionState >= 0 && _transactionState < CCStorePaymentTransactionStateMax ? _transactionState : 0;
    t["state"] = Value(CCStorePaymentTransactionStateNames[state]);
    t["transactionIdentifier"] = Value(_transactionIdentifier);
    t["productIdentifier"] = Value(_productIdentifier);
    t["quantity"] = Value(_quantity);
    // The scripts have always had the date as a float.
    t["date"] = Value(float(_dateTime));
    t["errorCode"] = Value(_errorCode);
    t["errorString"] = Value(_errorString);
    // The recursion ends at a record with no original, whose table lacks this key.
    if (_originalTransaction)
        t["originalTransaction"] = Value(_originalTransaction->toValueMap());
    return t;
}

namespace {

// Turns a platform transaction, which must not be null, into an autoreleased record, building its
// original first. The outermost call has depth 0 and the deepest 8, so a record has at most eight
// originals beneath it. Error code and text are taken over for FAILED only; other states get 0 and
// an empty text.
StorePaymentTransaction* recordOf(const HostTransactionPtr& p, int depth = 0)
{
    int state = CCStorePaymentTransactionStateNull;
    int errorCode = 0;
    const char* errorText = "";
    switch (p->state) {
    case HostTransaction::PURCHASING:
        state = CCStorePaymentTransactionStatePurchasing;
        break;
    case HostTransaction::PURCHASED:
        state = CCStorePaymentTransactionStatePurchased;
        break;
    case HostTransaction::RESTORED:
        state = CCStorePaymentTransactionStateRestored;
        break;
    case HostTransaction::FAILED:
        errorCode = p->errorCode;
        errorText = p->errorText.c_str();
        // A cancelled payment gets its own state here, yet hand goes by the platform state and
        // still reports it through transactionFailed.
        state = errorCode == HostPaymentQueue::ERROR_PAYMENT_CANCELLED ? CCStorePaymentTransactionStateCancelled
                                                                       : CCStorePaymentTransactionStateFailed;
        break;
    // updatedTransactions filters the updates but not their originals, so an original can have a
    // state not listed here. It stays Null and reads "unknown".
    default:
        break;
    }
    // Earlier transactions usually nest without limit; eight levels are kept
    // so that a chain looping back on itself cannot recurse forever.
    StorePaymentTransaction* original = p->original && depth < 8 ? recordOf(p->original, depth + 1) : nullptr;
    return StorePaymentTransaction::create(new StorePaymentTransactionWrapper(p), state, p->identifier.c_str(),
                                           p->productIdentifier.c_str(), p->quantity, p->date, errorCode, errorText, original);
}

// Returned by reference so that sharedStore can fill the slot and the destructor can empty it.
StoreIOS*& storeIOSSlot()
{
    static StoreIOS* s = nullptr;
    return s;
}

Store*& storeSlot()
{
    static Store* s = nullptr;
    return s;
}

} // namespace

// ---- the platform side ----

StoreIOS* StoreIOS::sharedStore()
{
    if (!storeIOSSlot())
        storeIOSSlot() = new StoreIOS();
    return storeIOSSlot();
}

// Deleting an empty slot does nothing. The destructor empties the slot, so a later sharedStore
// makes a new object.
void StoreIOS::purgeSharedStore() { delete storeIOSSlot(); }

StoreIOS::StoreIOS() { HostPaymentQueue::getInstance()->addObserver(this); }

StoreIOS::~StoreIOS()
{
    HostPaymentQueue* queue = HostPaymentQueue::getInstance();
    queue->removeObserver(this);
    // A request still pending would answer into this object.
    if (_productRequest)
        queue->cancelRequest(_productRequest);
    if (storeIOSSlot() == this)
        storeIOSSlot() = nullptr;
}

void StoreIOS::postInitWithTransactionObserver(StoreTransactionObserver* observer)
{
    // Set before the held updates are handed over, because hand drops a record when there is no
    // observer. A null observer makes later updates collect in _held again.
    _transactionObserver = observer;
    if (!observer || _held.empty())
        return;
    std::vector<HostTransactionPtr> held;
    // The observer runs inside the loop and may come back here. With the list swapped out, such a
    // call finds _held empty and can neither disturb the loop nor hand an update over twice.
    held.swap(_held);
    for (const HostTransactionPtr& t : held) {
        // Asked again in each round, since handling one update may finish another. With t1 and t2
        // held and only t2 still unfinished, none_of is true for t1, which is skipped, and t2 is
        // handed over.
        const std::vector<HostTransactionPtr>& waiting = HostPaymentQueue::getInstance()->unfinished();
        const bool settled = std::none_of(waiting.begin(), waiting.end(), [&](const HostTransactionPtr& w) {
            return w->identifier == t->identifier;
        });
        if (!settled)
            hand(t);
    }
}

bool StoreIOS::canMakePurchases() const { return HostPaymentQueue::getInstance()->canMakePayments(); }

void StoreIOS::purchase(const std::string& productIdentifier) { HostPaymentQueue::getInstance()->addPayment(productIdentifier, 1); }

void StoreIOS::restore() { HostPaymentQueue::getInstance()->restoreCompletedTransactions(); }

void StoreIOS::finishTransaction(const HostTransactionPtr& transaction)
{
    if (transaction)
        HostPaymentQueue::getInstance()->finishTransaction(transaction->identifier);
}

void StoreIOS::requestProductData(const std::vector<std::string>& identifiers, StoreProductsRequestDelegate* delegate)
{
    // A nonzero _productRequest marks a request in progress. The second caller is refused at once
    // through its own delegate, and the first caller's delegate stays in place.
    if (_productRequest) {
        if (delegate)
            delegate->requestProductsFailed(-2, "CCStoreProductsRequestErrorPreviousRequestNotCompleted");
        return;
    }
    _productRequestDelegate = delegate;
    _productRequest = HostPaymentQueue::getInstance()->requestProducts(
        identifiers, [this](const std::vector<HostProduct>& products, const std::vector<std::string>& invalid) { productsReceived(products, invalid); },
        [this](int code, const std::string& text) { requestFailed(code, text); });
}

void StoreIOS::cancelRequestProductData()
{
    if (!_productRequest)
        return;
    HostPaymentQueue::getInstance()->cancelRequest(_productRequest);
    // Request and delegate are cleared before the delegate is told, so it finds nothing pending
    // and could start another request from inside the call. productsReceived and requestFailed
    // keep the same order.
    _productRequest = 0;
    StoreProductsRequestDelegate* delegate = _productRequestDelegate;
    _productRequestDelegate = nullptr;
    if (delegate)
        delegate->requestProductsFailed(-1, "CCStoreProductsRequestErrorCancelled");
}

bool StoreIOS::isProductLoaded(const std::string& productIdentifier) const
{
    return _loadedProducts.count(productIdentifier) != 0;
}

// The pointer leads into _loadedProducts: a later answer for the same identifier overwrites what
// it points to, and cleanCachedProducts leaves it dangling.
const HostProduct* StoreIOS::getProduct(const std::string& productIdentifier) const
{
    auto it = _loadedProducts.find(productIdentifier);
    return it == _loadedProducts.end() ? nullptr : &it->second;
}

void StoreIOS::productsReceived(const std::vector<HostProduct>& products, const std::vector<std::string>& invalid)
{
    std::vector<StoreProduct*> records;
    for (const HostProduct& p : products) {
        // Products add up over requests, and a repeated identifier takes the newest details.
        // Nothing is removed here, so isProductLoaded stays true for products of earlier requests.
        _loadedProducts[p.identifier] = p;
        // The records are only autoreleased, so a delegate must retain those it wants to keep. A
        // product whose record cannot be allocated is missing from the list but still counts as
        // loaded.
        if (StoreProduct* r = StoreProduct::create(p.identifier.c_str(), p.title.c_str(), p.description.c_str(),
                                                   p.priceLocale.c_str(), float(p.price)))
            records.push_back(r);
    }
    _productRequest = 0;
    StoreProductsRequestDelegate* delegate = _productRequestDelegate;
    _productRequestDelegate = nullptr;
    if (delegate)
        delegate->requestProductsCompleted(records, invalid);
}

void StoreIOS::requestFailed(int code, const std::string& text)
{
    _productRequest = 0;
    StoreProductsRequestDelegate* delegate = _productRequestDelegate;
    _productRequestDelegate = nullptr;
    if (delegate)
        delegate->requestProductsFailed(code, text.c_str());
}

void StoreIOS::updatedTransactions(const std::vector<HostTransactionPtr>& transactions)
{
    for (const HostTransactionPtr& t : transactions) {
        // Null entries and unsettled states such as PURCHASING are dropped, neither handed over
        // nor held.
        if (!t || (t->state != HostTransaction::PURCHASED && t->state != HostTransaction::FAILED &&
                   t->state != HostTransaction::RESTORED))
            continue;
        // Usually dropped while nobody observes; held here until the scripts
        // register their listener, as a paid purchase must not go uncredited.
        if (!_transactionObserver)
            _held.push_back(t);
        else
            hand(t);
    }
}

void StoreIOS::hand(const HostTransactionPtr& t)
{
    StorePaymentTransaction* record = recordOf(t);
    // The record is not retained here; unless the observer retains it, it goes with the
    // autorelease pool.
    if (!record || !_transactionObserver)
        return;
    switch (t->state) {
    case HostTransaction::RESTORED:
        _transactionObserver->transactionRestored(record);
        break;
    case HostTransaction::FAILED:
        _transactionObserver->transactionFailed(record);
        break;
    case HostTransaction::PURCHASED:
        _transactionObserver->transactionCompleted(record);
        break;
    default:
        break;
    }
}

// ---- the scripts' store ----

Store* Store::sharedStore()
{
    if (!storeSlot())
        storeSlot() = new Store();
    return storeSlot();
}

void Store::purgeSharedStore()
{
    StoreIOS::purgeSharedStore();
    Store* store = storeSlot();
    // Emptied before the delete, so sharedStore cannot return this store while its destructor is
    // calling the script hooks.
    storeSlot() = nullptr;
    delete store;
}

Store::~Store()
{
    // Scripts that still hold the store get a Lua error, not a freed object.
    scriptObjectDestroyed(this);
    releaseScriptHandler(_listener);
    _listener = 0;
    // A products request cancelled by the purge will not answer.
    releaseScriptHandler(_loadProductsCallback);
    _loadProductsCallback = 0;
    // Gives back the retain that passTransactionToLua took for each kept record. The queue is not
    // told, so this does not finish the transactions.
    for (auto& e : _transactions)
        e.second->release();
    _transactions.clear();
}

void Store::postInitWithTransactionListener(int listener)
{
    // Registering the same id again must not release it, or the store would go on calling a
    // released handler.
    if (_listener && _listener != listener)
        releaseScriptHandler(_listener);
    // Must be set before the next call, which may hand over held updates at once. Otherwise
    // passTransactionToLua would use the handler just released, or find 0 and tell nobody.
    _listener = listener;
    StoreIOS::sharedStore()->postInitWithTransactionObserver(this);
}

bool Store::canMakePurchases() { return StoreIOS::sharedStore()->canMakePurchases(); }

void Store::loadProducts(const std::vector<std::string>& productsId, int callback)
{
    if (_isLoadProductsLuaNotCompleted) {
        // Usually just ignored; the handler that will never be called is
        // released so that it does not leak.
        releaseScriptHandler(callback);
        return;
    }
    // Flag and callback are stored before the request, because StoreIOS can refuse it from inside
    // the call and endProductsRequest then needs both.
    _isLoadProductsLuaNotCompleted = true;
    _loadProductsCallback = callback;
    StoreIOS::sharedStore()->requestProductData(productsId, this);
}

// The callback still runs: a cancelled request comes back as requestProductsFailed with code -1.
// With no request pending nothing happens.
void Store::cancelLoadProducts() { StoreIOS::sharedStore()->cancelRequestProductData(); }

bool Store::isProductLoaded(const char* productId) { return productId && StoreIOS::sharedStore()->isProductLoaded(productId); }

// The product must have come back from an earlier loadProducts. True means only that the queue was
// asked; the outcome reaches the listener as a transaction.
bool Store::purchase(const char* productId)
{
    if (!productId || !StoreIOS::sharedStore()->isProductLoaded(productId))
        return false;
    StoreIOS::sharedStore()->purchase(productId);
    return true;
}

void Store::restore() { StoreIOS::sharedStore()->restore(); }

void Store::finishTransaction(StorePaymentTransaction* transaction)
{
    if (!transaction)
        return;
    std::string identifier = transaction->getTransactionIdentifier();
    // For a record without a wrapper the queue hears nothing, and only the kept entry below is
    // dropped.
    if (StorePaymentTransactionWrapper* w = transaction->getTransactionWrapper())
        StoreIOS::sharedStore()->finishTransaction(w->getTransaction());
    auto it = _transactions.find(identifier);
    if (it != _transactions.end()) {
        StorePaymentTransaction* kept = it->second;
        // Erased before the release, which may free the very record that was passed in. Nothing
        // may touch the transaction after that.
        _transactions.erase(it);
        kept->release();
    }
}

// Finds only records still kept in _transactions; an unknown or already finished identifier does
// nothing.
void Store::finishTransactionByIdentifier(const char* transactionIdentifier)
{
    if (!transactionIdentifier)
        return;
    auto it = _transactions.find(transactionIdentifier);
    if (it != _transactions.end())
        finishTransaction(it->second);
}

void Store::passTransactionToLua(StorePaymentTransaction* transaction)
{
    auto it = _transactions.find(transaction->getTransactionIdentifier());
    // Retained before the old record is released, so that passing the record already kept under
    // this identifier cannot free it.
    transaction->retain();
    if (it != _transactions.end()) {
        // A later update with the same identifier replaces the earlier record, so the map holds
        // one retain for each identifier.
        it->second->release();
        it->second = transaction;
    } else {
        _transactions[transaction->getTransactionIdentifier()] = transaction;
    }
    // With no listener the record is still kept and can be finished by its identifier.
    if (_listener) {
        ValueMap event;
        event["transaction"] = Value(transaction->toValueMap());
        callScriptHandler(_listener, event);
    }
}

void Store::transactionCompleted(StorePaymentTransaction* transaction) { passTransactionToLua(transaction); }
void Store::transactionFailed(StorePaymentTransaction* transaction) { passTransactionToLua(transaction); }
void Store::transactionRestored(StorePaymentTransaction* transaction) { passTransactionToLua(transaction); }

// Success, failure and cancellation all end here. The flag falls only after the callback returns,
// so a loadProducts made inside the callback is turned away and its handler released. If it were
// let in, the lines after the call would release and clear the new handler instead of the old one.
void Store::endProductsRequest(const ValueMap& table)
{
    callScriptHandler(_loadProductsCallback, table);
    releaseScriptHandler(_loadProductsCallback);
    _loadProductsCallback = 0;
    _isLoadProductsLuaNotCompleted = false;
}

void Store::requestProductsCompleted(const std::vector<StoreProduct*>& products, const std::vector<std::string>& invalidProductsId)
{
    ValueVector list;
    for (StoreProduct* p : products) {
        ValueMap product;
        product["productIdentifier"] = Value(p->getProductIdentifier());
        product["localizedTitle"] = Value(p->getLocalizedTitle());
        product["localizedDescription"] = Value(p->getLocalizedDescription());
        product["priceLocale"] = Value(p->getPriceLocale());
        product["price"] = Value(p->getPrice());
        list.push_back(Value(product));
    }
    ValueMap table;
    table["products"] = Value(list);
    // The key exists only when some identifiers were invalid, so scripts must test for it.
    if (!invalidProductsId.empty()) {
        ValueVector invalid;
        for (const std::string& id : invalidProductsId)
            invalid.push_back(Value(id));
        table["invalidProductsId"] = Value(invalid);
    }
    endProductsRequest(table);
}

// This table has no "products" key, which is how a script can tell failure from success.
void Store::requestProductsFailed(int errorCode, const char* errorString)
{
    ValueMap table;
    table["errorCode"] = Value(errorCode);
    table["errorString"] = Value(errorString ? errorString : "");
    endProductsRequest(table);
}

} // namespace extra
} // namespace cc
