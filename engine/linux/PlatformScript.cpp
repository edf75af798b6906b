/*
 * Turns a JSON script into answers for the device name, reachability, alerts, analytics and
 * payment queue, in two phases. The read functions check the script's members and gather the
 * values in one local Settings, stopping at the first problem with a reason in the error string.
 * Once the whole document has passed, apply hands the values to the singletons in a step that has
 * no failure path, so a refused script leaves them as they were. applyFile loads a file's bytes
 * and goes through the same path.
 */
#include "linux/PlatformScript.h"

#include "base/RapidJson.h"
#include "linux/HostAlerts.h"
#include "linux/HostAnalytics.h"
#include "linux/HostDevice.h"
#include "linux/HostPaymentQueue.h"
#include "linux/HostReachability.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <map>
#include <vector>

namespace cc {

namespace {

using Json = rapidjson::Value;

// Everything the script sets, read in full before any of it is applied.
struct Settings {
    // The has flags tell a member that was absent from one that was given a value equal to the
    // default, so apply leaves a service alone when the script does not mention it.
    bool hasName = false;
    std::string name;
    bool hasLocalWiFi = false, hasInternet = false;
    HostReachability::Status localWiFi = HostReachability::REACHABLE_VIA_WIFI;
    HostReachability::Status internet = HostReachability::REACHABLE_VIA_WIFI;
    // Hosts, config values and payments need no flag: an empty map makes apply's loop over it do
    // nothing.
    std::map<std::string, HostReachability::Status> hosts;
    // Set even for an empty array, so "alerts": [] still replaces the answers set before, with
    // none.
    bool hasAnswers = false;
    std::vector<int> answers;
    std::map<std::string, std::string> config;
    // One flag covers the whole store. The defaults below are therefore applied too when a store
    // object leaves some of its members out.
    bool hasStore = false;
    bool canMakePayments = true;
    std::vector<HostProduct> products;
    HostPaymentQueue::ProductsAnswer productsAnswer = HostPaymentQueue::ProductsAnswer::ANSWER;
    int productsCode = 0;
    std::string productsText;
    // The code and text are filled in for FAILED; the other outcomes carry 0 and an empty text.
    struct Payment {
        HostPaymentQueue::PaymentOutcome outcome;
        int code;
        std::string text;
    };
    std::map<std::string, Payment> payments;
};

// Stores the reason and returns false, so that a reader can refuse and leave in one statement.
bool fail(std::string& error, const std::string& reason)
{
    error = reason;
    return false;
}

// Reads one status word. The type is tested first because RapidJSON's GetString may only be called
// on a string; where is the path shown in the reason, such as "reachability.internet".
bool readStatus(const Json& v, const std::string& where, HostReachability::Status& out, std::string& error)
{
    if (!v.IsString() || !HostReachability::parseStatus(v.GetString(), out))
        return fail(error, where + ": expected \"none\", \"wifi\" or \"wwan\"");
    return true;
}

// Copies a string member into out. An absent optional member is a success that leaves out as it
// was, so the caller's initial value acts as the default. A member that is present with another
// type is refused, required or not.
bool readString(const Json& object, const char* key, std::string& out, bool required, const std::string& where, std::string& error)
{
    auto m = object.FindMember(key);
    if (m == object.MemberEnd()) {
        if (required)
            return fail(error, where + ": \"" + key + "\" is missing");
        return true;
    }
    if (!m->value.IsString())
        return fail(error, where + ": \"" + key + "\" is not a string");
    out.assign(m->value.GetString(), m->value.GetStringLength());
    return true;
}

// {"fail": {"code": N, "text": "..."}}
bool readFailure(const Json& v, const std::string& where, int& code, std::string& text, std::string& error)
{
    // FindMember needs an object, so callers test IsObject before coming here.
    auto f = v.FindMember("fail");
    // Exactly one member is accepted: {"fail": {...}, "x": 1} has a count of 2 and is refused.
    if (v.MemberCount() != 1 || f == v.MemberEnd() || !f->value.IsObject())
        return fail(error, where + ": expected {\"fail\": {\"code\": ..., \"text\": ...}}");
    auto c = f->value.FindMember("code");
    if (c == f->value.MemberEnd() || !c->value.IsInt())
        return fail(error, where + ": the failure's \"code\" must be an integer");
    code = c->value.GetInt();
    // The text is optional; without it the caller's string stays as it was, while the code has no
    // default.
    return readString(f->value, "text", text, false, where, error);
}

// Reads the device's name. An object without a name is accepted and changes nothing.
bool readDevice(const Json& v, Settings& s, std::string& error)
{
    if (!v.IsObject())
        return fail(error, "\"device\" is not an object");
    auto n = v.FindMember("name");
    if (n != v.MemberEnd()) {
        s.hasName = true;
        // The member is known to exist here, so the call can only fail on a value that is not a
        // string.
        if (!readString(v, "name", s.name, true, "device", error))
            return false;
    }
    return true;
}

// Walks the members instead of looking up known names, so that a misspelt one such as "localWifi"
// is reported and not silently dropped.
bool readReachability(const Json& v, Settings& s, std::string& error)
{
    if (!v.IsObject())
        return fail(error, "\"reachability\" is not an object");
    for (const auto& m : v.GetObject()) {
        std::string key(m.name.GetString(), m.name.GetStringLength());
        if (key == "localWiFi") {
            s.hasLocalWiFi = true;
            if (!readStatus(m.value, "reachability.localWiFi", s.localWiFi, error))
                return false;
        } else if (key == "internet") {
            s.hasInternet = true;
            if (!readStatus(m.value, "reachability.internet", s.internet, error))
                return false;
        } else if (key == "hosts") {
            if (!m.value.IsObject())
                return fail(error, "reachability.hosts is not an object");
            for (const auto& h : m.value.GetObject()) {
                std::string host(h.name.GetString(), h.name.GetStringLength());
                // The map entry is created before its status is parsed. That does no harm on
                // failure, since the whole Settings is then thrown away. A host named twice keeps
                // the later status.
                if (!readStatus(h.value, "reachability.hosts." + host, s.hosts[host], error))
                    return false;
            }
        } else {
            return fail(error, "reachability: unknown member \"" + key + "\"");
        }
    }
    return true;
}

// Turns the answers into button indices in script order: [1, 0, "open"] gives 1, 0 and LEAVE_OPEN.
// A negative index is refused, and so is 1.0, which RapidJSON holds as a double and not as an int.
bool readAlerts(const Json& v, Settings& s, std::string& error)
{
    if (!v.IsArray())
        return fail(error, "\"alerts\" is not an array");
    s.hasAnswers = true;
    for (const auto& a : v.GetArray()) {
        if (a.IsString() && std::string(a.GetString()) == "open")
            s.answers.push_back(HostAlerts::LEAVE_OPEN);
        else if (a.IsInt() && a.GetInt() >= 0)
            s.answers.push_back(a.GetInt());
        else
            return fail(error, "alerts: each answer is a button index (from 0) or \"open\"");
    }
    return true;
}

// Gathers the config strings. A missing config is fine, but a number or boolean in it is refused,
// not converted, so 5 has to be written as "5".
bool readAnalytics(const Json& v, Settings& s, std::string& error)
{
    if (!v.IsObject())
        return fail(error, "\"analytics\" is not an object");
    auto c = v.FindMember("config");
    if (c == v.MemberEnd())
        return true;
    if (!c->value.IsObject())
        return fail(error, "analytics.config is not an object");
    for (const auto& m : c->value.GetObject()) {
        if (!m.value.IsString())
            return fail(error, "analytics.config: values are strings");
        s.config[std::string(m.name.GetString(), m.name.GetStringLength())] =
            std::string(m.value.GetString(), m.value.GetStringLength());
    }
    return true;
}

// Reads the store's members in whatever order they come. Products and payments are not checked
// against each other, so a payment outcome may name a product that the list lacks.
bool readStore(const Json& v, Settings& s, std::string& error)
{
    if (!v.IsObject())
        return fail(error, "\"store\" is not an object");
    // Set before any member is read, so "store": {} counts as a setting: payments allowed, no
    // products, and product requests answered.
    s.hasStore = true;
    for (const auto& m : v.GetObject()) {
        std::string key(m.name.GetString(), m.name.GetStringLength());
        if (key == "canMakePayments") {
            if (!m.value.IsBool())
                return fail(error, "store.canMakePayments is not a boolean");
            s.canMakePayments = m.value.GetBool();
        } else if (key == "products") {
            if (!m.value.IsArray())
                return fail(error, "store.products is not an array");
            for (const auto& p : m.value.GetArray()) {
                if (!p.IsObject())
                    return fail(error, "store.products: each product is an object");
                HostProduct product;
                // The chain stops at the first bad member, whose reason is already in error. Only
                // the id is required; the other strings keep what HostProduct starts with.
                if (!readString(p, "id", product.identifier, true, "store.products", error) ||
                    !readString(p, "title", product.title, false, "store.products", error) ||
                    !readString(p, "description", product.description, false, "store.products", error) ||
                    !readString(p, "priceLocale", product.priceLocale, false, "store.products", error))
                    return false;
                auto price = p.FindMember("price");
                if (price != p.MemberEnd()) {
                    // IsNumber comes first because GetDouble may not be called on other types.
                    // Integers pass as well, so a price of 1 is read as 1.0.
                    if (!price->value.IsNumber() || !std::isfinite(price->value.GetDouble()))
                        return fail(error, "store.products: \"price\" is not a number");
                    product.price = price->value.GetDouble();
                }
                // Added once all its members have passed, so the catalogue keeps the script's
                // order. Repeated ids are not merged.
                s.products.push_back(product);
            }
        } else if (key == "productsRequest") {
            if (m.value.IsString() && std::string(m.value.GetString()) == "answer")
                s.productsAnswer = HostPaymentQueue::ProductsAnswer::ANSWER;
            else if (m.value.IsString() && std::string(m.value.GetString()) == "unanswered")
                s.productsAnswer = HostPaymentQueue::ProductsAnswer::UNANSWERED;
            else if (m.value.IsObject()) {
                // The code and text read next are passed on with FAIL; for the two plain words
                // they normally stay 0 and empty.
                s.productsAnswer = HostPaymentQueue::ProductsAnswer::FAIL;
                if (!readFailure(m.value, "store.productsRequest", s.productsCode, s.productsText, error))
                    return false;
            } else {
                return fail(error, "store.productsRequest: expected \"answer\", \"unanswered\" or {\"fail\": ...}");
            }
        } else if (key == "payments") {
            if (!m.value.IsObject())
                return fail(error, "store.payments is not an object");
            for (const auto& p : m.value.GetObject()) {
                std::string product(p.name.GetString(), p.name.GetStringLength());
                Settings::Payment pay{HostPaymentQueue::PaymentOutcome::PURCHASED, 0, ""};
                // A value that is not a string gives an empty word, which matches none of the
                // names below. An object then reaches the failure branch, while a number or an
                // unknown word reaches the refusal.
                std::string word = p.value.IsString() ? p.value.GetString() : "";
                if (word == "purchased")
                    pay.outcome = HostPaymentQueue::PaymentOutcome::PURCHASED;
                else if (word == "cancelled")
                    pay.outcome = HostPaymentQueue::PaymentOutcome::CANCELLED;
                else if (word == "deferred")
                    pay.outcome = HostPaymentQueue::PaymentOutcome::DEFERRED;
                else if (p.value.IsObject()) {
                    pay.outcome = HostPaymentQueue::PaymentOutcome::FAILED;
                    if (!readFailure(p.value, "store.payments." + product, pay.code, pay.text, error))
                        return false;
                } else {
                    return fail(error, "store.payments." + product +
                                           ": expected \"purchased\", \"cancelled\", \"deferred\" or {\"fail\": ...}");
                }
                // Assignment lets the later of two entries for the same product win.
                s.payments[product] = pay;
            }
        } else {
            return fail(error, "store: unknown member \"" + key + "\"");
        }
    }
    return true;
}

} // namespace

// Reads everything into Settings, then applies it. The first reader that fails ends the call, and
// its reason is the one reported.
bool PlatformScript::apply(const std::string& text, std::string& error)
{
    rapidjson::Document doc;
    std::string parseError;
    if (!parseJsonDocument(doc, text, &parseError, 32))
        return fail(error, "not JSON: " + parseError);
    if (!doc.IsObject())
        return fail(error, "the platform script is not a JSON object");
    Settings s;
    for (const auto& m : doc.GetObject()) {
        std::string key(m.name.GetString(), m.name.GetStringLength());
        bool ok = true;
        if (key == "device")
            ok = readDevice(m.value, s, error);
        else if (key == "reachability")
            ok = readReachability(m.value, s, error);
        else if (key == "alerts")
            ok = readAlerts(m.value, s, error);
        else if (key == "analytics")
            ok = readAnalytics(m.value, s, error);
        else if (key == "store")
            ok = readStore(m.value, s, error);
        else
            ok = fail(error, "unknown member \"" + key + "\"");
        // Leaving here comes before any singleton is touched; moving a setter into the loop above
        // would let a script that is refused later take effect in part.
        if (!ok)
            return false;
    }

    if (s.hasName)
        HostDevice::getInstance()->setName(s.name);
    HostReachability* reach = HostReachability::getInstance();
    if (s.hasLocalWiFi)
        reach->setLocalWiFi(s.localWiFi);
    if (s.hasInternet)
        reach->setInternet(s.internet);
    // Hosts are set one by one and nothing here clears those set by an earlier script. The same
    // goes for the config values below.
    for (const auto& h : s.hosts)
        reach->setHost(h.first, h.second);
    if (s.hasAnswers)
        HostAlerts::getInstance()->setAnswers(s.answers);
    for (const auto& c : s.config)
        HostAnalytics::getInstance()->setConfigParam(c.first, c.second);
    // The store's basic settings are passed on together, so members left out of the store object
    // go back to the defaults in Settings.
    if (s.hasStore) {
        HostPaymentQueue* queue = HostPaymentQueue::getInstance();
        queue->setCanMakePayments(s.canMakePayments);
        queue->setCatalogue(s.products);
        queue->setProductsAnswer(s.productsAnswer, s.productsCode, s.productsText);
        for (const auto& p : s.payments)
            queue->setPaymentOutcome(p.first, p.second.outcome, p.second.code, p.second.text);
    }
    return true;
}

// Loads the file and applies its text. The reasons made here name the path, those that come from
// apply do not.
bool PlatformScript::applyFile(const std::string& path, std::string& error)
{
    // Read before the data and bundle folders are set up: no FileUtils.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fail(error, "cannot read '" + path + "'");
    // The bytes are taken as they are. An empty file gives an empty text, which apply refuses as
    // not being JSON.
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return fail(error, "cannot read '" + path + "'");
    return apply(text.str(), error);
}

} // namespace cc
