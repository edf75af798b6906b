/*
 * Simulates a store: payments and restores become transactions that reach the observers through
 * the scheduler, while the unfinished ones and the purchase history are saved as JSON. Payments
 * and restores update and save those lists before their results are delivered, and
 * finishTransaction() takes an entry off the unfinished list. These operations call ensureLoaded()
 * first, so that a save does not overwrite a kept state nobody has read. Posted functions carry
 * the generation they were made in and do nothing once restart() has raised it.
 */
#include "linux/HostPaymentQueue.h"

#include "base/Log.h"
#include "base/RapidJson.h"
#include "platform/FileUtils.h"
#include "linux/HostMainThread.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace cc {

namespace {
// Posted functions look in this slot instead of calling getInstance(), so a late one finds it
// empty after restart() and does not create a queue.
std::unique_ptr<HostPaymentQueue>& instanceSlot()
{
    static std::unique_ptr<HostPaymentQueue> queue;
    return queue;
}

// Lives outside the queue because the count must outlast the instance that restart() destroys.
unsigned& generation()
{
    static unsigned g = 0;
    return g;
}

// Whole milliseconds turned into seconds: 1500 ms gives 1.5.
double now()
{
    using namespace std::chrono;
    return double(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count()) / 1000.0;
}

// Kept transactions are flat: a restored one keeps its original by
// identifier in the history.
void writeTransaction(rapidjson::Writer<rapidjson::StringBuffer>& w, const HostTransaction& t)
{
    w.StartObject();
    w.Key("id");
    w.String(t.identifier.c_str(), rapidjson::SizeType(t.identifier.size()));
    w.Key("product");
    w.String(t.productIdentifier.c_str(), rapidjson::SizeType(t.productIdentifier.size()));
    w.Key("quantity");
    w.Int(t.quantity);
    w.Key("date");
    w.Double(t.date);
    w.Key("state");
    w.Int(t.state);
    w.Key("errorCode");
    w.Int(t.errorCode);
    w.Key("errorText");
    w.String(t.errorText.c_str(), rapidjson::SizeType(t.errorText.size()));
    // The original is written in full as a nested object, which readTransaction() reads back the
    // same way.
    if (t.original) {
        w.Key("original");
        writeTransaction(w, *t.original);
    }
    w.EndObject();
}

bool readTransaction(const rapidjson::Value& v, HostTransaction& t, int depth)
{
    // List entries start at depth 0, so an entry may nest four originals; a fifth rejects it and
    // bounds the recursion.
    if (!v.IsObject() || depth > 4)
        return false;
    auto id = v.FindMember("id");
    auto product = v.FindMember("product");
    auto state = v.FindMember("state");
    if (id == v.MemberEnd() || !id->value.IsString() || product == v.MemberEnd() || !product->value.IsString() ||
        state == v.MemberEnd() || !state->value.IsInt())
        return false;
    t.identifier = id->value.GetString();
    t.productIdentifier = product->value.GetString();
    t.state = state->value.GetInt();
    // The state is later used as an enum value, so a number outside the known range rejects the
    // transaction.
    if (t.state < HostTransaction::PURCHASING || t.state > HostTransaction::DEFERRED)
        return false;
    // From here to the error text, a missing or mistyped field keeps its default; quantity, for
    // instance, stays 1.
    auto quantity = v.FindMember("quantity");
    if (quantity != v.MemberEnd() && quantity->value.IsInt())
        t.quantity = quantity->value.GetInt();
    auto date = v.FindMember("date");
    if (date != v.MemberEnd() && date->value.IsNumber() && std::isfinite(date->value.GetDouble()))
        t.date = date->value.GetDouble();
    auto code = v.FindMember("errorCode");
    if (code != v.MemberEnd() && code->value.IsInt())
        t.errorCode = code->value.GetInt();
    auto text = v.FindMember("errorText");
    if (text != v.MemberEnd() && text->value.IsString())
        t.errorText = text->value.GetString();
    auto original = v.FindMember("original");
    if (original != v.MemberEnd()) {
        auto o = std::make_shared<HostTransaction>();
        if (!readTransaction(original->value, *o, depth + 1))
            return false;
        t.original = o;
    }
    return true;
}

// A missing key counts as an empty list, but one bad entry fails the whole list. On failure `out`
// may hold the entries read so far, so callers must discard it.
bool readList(const rapidjson::Value& doc, const char* key, std::vector<HostTransactionPtr>& out)
{
    auto m = doc.FindMember(key);
    if (m == doc.MemberEnd())
        return true;
    if (!m->value.IsArray())
        return false;
    for (const auto& e : m->value.GetArray()) {
        auto t = std::make_shared<HostTransaction>();
        if (!readTransaction(e, *t, 0))
            return false;
        out.push_back(t);
    }
    return true;
}
} // namespace

HostPaymentQueue::HostPaymentQueue() { _generation = generation(); }

void HostPaymentQueue::ensureLoaded()
{
    if (_loaded)
        return;
    // Set before reading, so an unreadable file is tried once and not again at each call.
    _loaded = true;
    std::string path = statePath();
    FileUtils* files = FileUtils::getInstance();
    if (files->isFileExist(path)) {
        Data data = files->getDataFromFile(path);
        std::string text(reinterpret_cast<const char*>(data.getBytes()), data.getSize());
        if (!loadState(text))
            log("store: %s is not a kept payment queue; starting empty", path.c_str());
    }
}

HostPaymentQueue* HostPaymentQueue::getInstance()
{
    auto& slot = instanceSlot();
    if (!slot)
        slot.reset(new HostPaymentQueue());
    return slot.get();
}

void HostPaymentQueue::restart()
{
    // Raising the count makes functions posted by the old queue fail their check even when a new
    // queue already fills the slot. Observers are plain pointers, so dropping the queue does not
    // delete them.
    ++generation();
    instanceSlot().reset();
}

std::string HostPaymentQueue::statePath() { return FileUtils::getInstance()->getWritablePath() + "payment-queue.json"; }

bool HostPaymentQueue::loadState(const std::string& json)
{
    rapidjson::Document doc;
    if (!parseJsonDocument(doc, json, nullptr, 16) || !doc.IsObject())
        return false;
    // Both lists are read into locals first, so a failure in the second leaves the queue as it
    // was.
    std::vector<HostTransactionPtr> unfinished, history;
    if (!readList(doc, "unfinished", unfinished) || !readList(doc, "history", history))
        return false;
    long long serial = 0;
    auto s = doc.FindMember("serial");
    if (s != doc.MemberEnd() && s->value.IsInt64())
        serial = s->value.GetInt64();
    _unfinished = std::move(unfinished);
    _history = std::move(history);
    // The serial never goes back: a queue at 5 that loads 3 stays at 5, and identifiers already
    // given out are not used again.
    _serial = std::max(_serial, serial);
    return true;
}

// The serial is saved beside the lists so that a later run continues the numbering.
std::string HostPaymentQueue::saveState() const
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    w.StartObject();
    w.Key("serial");
    w.Int64(_serial);
    w.Key("unfinished");
    w.StartArray();
    for (const auto& t : _unfinished)
        writeTransaction(w, *t);
    w.EndArray();
    w.Key("history");
    w.StartArray();
    for (const auto& t : _history)
        writeTransaction(w, *t);
    w.EndArray();
    w.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

void HostPaymentQueue::persist() const
{
    std::string text = saveState();
    FileUtils::getInstance()->createDirectory(FileUtils::getInstance()->getWritablePath());
    if (!FileUtils::writeFileAtomically(statePath(), text.data(), text.size()))
        log("store: the payment queue could not be kept in %s", statePath().c_str());
}

// The serial is raised before it is added, so a fresh queue starts with "1000000000001". The
// raised value reaches the file only at the next persist().
std::string HostPaymentQueue::newTransactionIdentifier() { return std::to_string(1000000000000LL + ++_serial); }

// The pointer leads into _catalogue and must not be kept across setCatalogue(). With duplicate
// identifiers the first product wins.
const HostProduct* HostPaymentQueue::product(const std::string& identifier) const
{
    for (const HostProduct& p : _catalogue)
        if (p.identifier == identifier)
            return &p;
    return nullptr;
}

void HostPaymentQueue::addObserver(Observer* observer)
{
    ensureLoaded();
    // Adding the same observer twice has no effect, so it is not told of the pending transactions
    // again.
    if (!observer || std::find(_observers.begin(), _observers.end(), observer) != _observers.end())
        return;
    _observers.push_back(observer);
    if (_unfinished.empty())
        return;
    // The transactions left unfinished, by this run or an earlier one.
    std::vector<HostTransactionPtr> pending = _unfinished;
    unsigned g = _generation;
    postToNextFrame([observer, pending, g]() {
        HostPaymentQueue* q = instanceSlot().get();
        // The pointer is compared with the registered observers before it is used, so one removed
        // before the frame came is never called.
        if (!q || generation() != g || std::find(q->_observers.begin(), q->_observers.end(), observer) == q->_observers.end())
            return;
        observer->updatedTransactions(pending);
    });
}

void HostPaymentQueue::removeObserver(Observer* observer)
{
    _observers.erase(std::remove(_observers.begin(), _observers.end(), observer), _observers.end());
}

bool HostPaymentQueue::awaitedByAnother(const HostTransaction& transaction, const Observer* asking) const
{
    return std::any_of(_observers.begin(), _observers.end(),
                       [&](const Observer* o) { return o != asking && o->awaitsTransaction(transaction); });
}

void HostPaymentQueue::deliver(const std::vector<HostTransactionPtr>& transactions)
{
    unsigned g = _generation;
    postToNextFrame([transactions, g]() {
        // The observers are looked up at delivery, so one added after deliver() was called is told
        // as well.
        HostPaymentQueue* q = instanceSlot().get();
        if (!q || generation() != g)
            return;
        // An observer may remove itself (or another) while it is told.
        std::vector<Observer*> observers = q->_observers;
        for (Observer* o : observers)
            if (std::find(q->_observers.begin(), q->_observers.end(), o) != q->_observers.end())
                o->updatedTransactions(transactions);
    });
}

int HostPaymentQueue::requestProducts(const std::vector<std::string>& identifiers, ProductsDone done, ProductsFailed failed)
{
    // The entry is stored before the mode is checked, so an unanswered request still counts in
    // pendingRequests() until it is cancelled.
    int id = _nextRequest++;
    _pending[id] = {std::move(done), std::move(failed)};
    if (_productsAnswer == ProductsAnswer::UNANSWERED)
        return id;
    // The catalogue is searched now and the products are copied; a setCatalogue() call before the
    // answer does not change it.
    std::vector<HostProduct> found;
    std::vector<std::string> invalid;
    for (const std::string& name : identifiers) {
        if (const HostProduct* p = product(name))
            found.push_back(*p);
        else
            invalid.push_back(name);
    }
    bool fail = _productsAnswer == ProductsAnswer::FAIL;
    int code = _productsErrorCode;
    std::string text = _productsErrorText;
    unsigned g = _generation;
    postToNextFrame([id, found, invalid, fail, code, text, g]() {
        HostPaymentQueue* q = instanceSlot().get();
        if (!q || generation() != g)
            return;
        auto it = q->_pending.find(id);
        // A missing entry means the request was cancelled in the meantime.
        if (it == q->_pending.end())
            return;
        // The callbacks are moved out and the entry erased before either runs, so a callback may
        // start or cancel requests without disturbing the one being answered.
        auto callbacks = std::move(it->second);
        q->_pending.erase(it);
        if (fail) {
            if (callbacks.second)
                callbacks.second(code, text);
        } else if (callbacks.first) {
            callbacks.first(found, invalid);
        }
    });
    return id;
}

void HostPaymentQueue::cancelRequest(int requestId) { _pending.erase(requestId); }

void HostPaymentQueue::setProductsAnswer(ProductsAnswer answer, int errorCode, const std::string& errorText)
{
    _productsAnswer = answer;
    _productsErrorCode = errorCode;
    _productsErrorText = errorText;
}

void HostPaymentQueue::setPaymentOutcome(const std::string& productIdentifier, PaymentOutcome outcome, int errorCode,
                                         const std::string& errorText)
{
    _outcomes[productIdentifier] = Outcome{outcome, errorCode, errorText};
}

void HostPaymentQueue::addPayment(const std::string& productIdentifier, int quantity)
{
    ensureLoaded();
    auto purchasing = std::make_shared<HostTransaction>();
    purchasing->identifier = newTransactionIdentifier();
    purchasing->productIdentifier = productIdentifier;
    purchasing->quantity = quantity;
    purchasing->date = now();
    purchasing->state = HostTransaction::PURCHASING;

    // A separate copy with the same identifier and date: observers holding the "purchasing" object
    // do not see its state change under them.
    auto result = std::make_shared<HostTransaction>(*purchasing);
    // Without a set outcome, the default applies and the payment succeeds.
    Outcome outcome;
    auto it = _outcomes.find(productIdentifier);
    if (it != _outcomes.end())
        outcome = it->second;
    // These two checks override a set outcome, and the ban on payments comes before the catalogue
    // check.
    if (!_canMakePayments) {
        outcome = Outcome{PaymentOutcome::FAILED, ERROR_PAYMENT_NOT_ALLOWED, "Payments are not allowed on this device."};
    } else if (!product(productIdentifier)) {
        outcome = Outcome{PaymentOutcome::FAILED, 3, "The product is not in the catalogue."};
    }
    switch (outcome.outcome) {
    case PaymentOutcome::PURCHASED:
        result->state = HostTransaction::PURCHASED;
        break;
    case PaymentOutcome::FAILED:
        result->state = HostTransaction::FAILED;
        result->errorCode = outcome.errorCode;
        result->errorText = outcome.errorText;
        break;
    case PaymentOutcome::CANCELLED:
        // A cancellation has no state of its own; observers tell it from other failures by the
        // error code.
        result->state = HostTransaction::FAILED;
        result->errorCode = ERROR_PAYMENT_CANCELLED;
        result->errorText = outcome.errorText.empty() ? "Cannot connect to the store." : outcome.errorText;
        break;
    case PaymentOutcome::DEFERRED:
        result->state = HostTransaction::DEFERRED;
        break;
    }
    deliver({purchasing});
    // The outcome a frame after "purchasing": kept at once, so that a run
    // that ends in between still finds a paid purchase next time.
    if (result->state != HostTransaction::DEFERRED) {
        // Failures wait for finishTransaction() like purchases do, but only purchases enter the
        // history that restores replay. A deferred payment is neither kept nor saved.
        _unfinished.push_back(result);
        if (result->state == HostTransaction::PURCHASED)
            _history.push_back(result);
        persist();
    }
    unsigned g = _generation;
    // deliver() posts once more, so with "purchasing" told on the next frame, the result follows
    // on the one after.
    postToNextFrame([this, result, g]() {
        // `this` may be gone by now, so it is only compared until both checks pass. The generation
        // covers a new queue that happens to sit at the same address.
        if (instanceSlot().get() == this && generation() == g)
            deliver({result});
    });
}

void HostPaymentQueue::restoreCompletedTransactions()
{
    ensureLoaded();
    std::vector<HostTransactionPtr> restored;
    // The history itself is not changed, and each call makes new transactions: with two purchases,
    // calling twice adds four unfinished entries.
    for (const HostTransactionPtr& purchase : _history) {
        auto t = std::make_shared<HostTransaction>();
        t->identifier = newTransactionIdentifier();
        t->productIdentifier = purchase->productIdentifier;
        t->quantity = purchase->quantity;
        t->date = now();
        t->state = HostTransaction::RESTORED;
        t->original = purchase;
        restored.push_back(t);
        _unfinished.push_back(t);
    }
    // An empty history ends here, with nothing saved and no observer told.
    if (restored.empty())
        return;
    persist();
    deliver(restored);
}

void HostPaymentQueue::finishTransaction(const std::string& transactionIdentifier)
{
    ensureLoaded();
    auto it = std::find_if(_unfinished.begin(), _unfinished.end(),
                           [&](const HostTransactionPtr& t) { return t->identifier == transactionIdentifier; });
    // An unknown or already finished identifier changes no count and writes no file.
    if (it == _unfinished.end())
        return;
    // Only the unfinished list loses the entry; a purchase stays in the history and can still be
    // restored.
    _unfinished.erase(it);
    ++_finished;
    persist();
}

} // namespace cc
