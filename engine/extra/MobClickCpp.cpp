/*
 * Turns analytics calls into a method name plus a list of text arguments and hands both to the
 * shared HostAnalytics object. The small helpers first give strings and doubles a fixed text form,
 * so overloads of one method share a name and differ only in their argument lists. The per-frame
 * update bypasses this path and is merely counted, while getConfigParam also reads a value back
 * from the host.
 */
#include "extra/MobClickCpp.h"

#include "linux/HostAnalytics.h"

#include <cstdio>
#include <string>
#include <vector>

namespace umeng {

namespace {
// A std::string must not be built from a null pointer, so null is written as "(null)". An empty
// string stays empty and can be told apart from an omitted argument.
std::string text(const char* s) { return s ? std::string(s) : std::string("(null)"); }
std::string number(double v)
{
    // Up to 14 significant digits without trailing zeros: 6.0 gives "6", 0.1 gives "0.1" and 1e15
    // gives "1e+15". The longest result, with sign, point and three-digit exponent, is 21
    // characters, so 32 bytes leave room for the terminator.
    char buffer[32];
    snprintf(buffer, sizeof buffer, "%.14g", v);
    return buffer;
}
// The list is taken by value so that it can be moved on; calls without arguments pass an empty
// one.
void record(const char* name, std::vector<std::string> args = {}) { cc::HostAnalytics::getInstance()->record(name, std::move(args)); }
} // namespace

void MobClickCpp::startWithAppkey(const char* appKey, const char* channelId) { record("startWithAppkey", {text(appKey), text(channelId)}); }
void MobClickCpp::setLogEnabled(bool value) { record("setLogEnabled", {value ? "true" : "false"}); }
void MobClickCpp::setProxy(const char* host, int port) { record("setProxy", {text(host), std::to_string(port)}); }
void MobClickCpp::setSessionIdleLimit(int seconds) { record("setSessionIdleLimit", {std::to_string(seconds)}); }
void MobClickCpp::setEncryptEnabled(bool value) { record("setEncryptEnabled", {value ? "true" : "false"}); }
void MobClickCpp::end() { record("end"); }
// Takes no record entry, which would otherwise add one per frame; the elapsed time is not used.
void MobClickCpp::update(float) { cc::HostAnalytics::getInstance()->countUpdate(); }

void MobClickCpp::event(const char* eventId, const char* label) { record("event", {text(eventId), text(label)}); }

void MobClickCpp::eventWithAttributesString(const char* eventId, const char* attributes)
{
    record("eventWithAttributesString", {text(eventId), text(attributes)});
}

void MobClickCpp::eventWithAttributesString(const char* eventId, const char* attributes, int counter)
{
    record("eventWithAttributesString", {text(eventId), text(attributes), std::to_string(counter)});
}

void MobClickCpp::beginLogPageView(const char* pageName) { record("beginLogPageView", {text(pageName)}); }
void MobClickCpp::endLogPageView(const char* pageName) { record("endLogPageView", {text(pageName)}); }

void MobClickCpp::updateOnlineConfig(MobClickOnlineConfigUpdateDelegate* delegate, void* userData)
{
    // Notes only whether each pointer was given, not its address, so the text is the same from run
    // to run.
    record("updateOnlineConfig", {delegate ? "delegate" : "(null)", userData ? "data" : "(null)"});
}

std::string MobClickCpp::getConfigParam(const char* key)
{
    // The query is recorded before the lookup, so a null key leaves an entry too, although it
    // skips the lookup and yields an empty string.
    record("getConfigParam", {text(key)});
    std::string value;
    if (key)
        cc::HostAnalytics::getInstance()->configParam(key, value);
    return value;
}

void MobClickCpp::profileSignIn(const char* puid, const char* provider) { record("profileSignIn", {text(puid), text(provider)}); }
void MobClickCpp::profileSignOff() { record("profileSignOff"); }
void MobClickCpp::setUserLevel(int level) { record("setUserLevel", {std::to_string(level)}); }
void MobClickCpp::startLevel(const char* level) { record("startLevel", {text(level)}); }
void MobClickCpp::finishLevel(const char* level) { record("finishLevel", {text(level)}); }
void MobClickCpp::failLevel(const char* level) { record("failLevel", {text(level)}); }

void MobClickCpp::pay(double cash, int source, double coin) { record("pay", {number(cash), std::to_string(source), number(coin)}); }

void MobClickCpp::pay(double cash, int source, const char* item, int amount, double price)
{
    // Five arguments under the name "pay", against three in the currency form: pay(6, 1, "gem", 2,
    // 3) gives "6", "1", "gem", "2", "3".
    record("pay", {number(cash), std::to_string(source), text(item), std::to_string(amount), number(price)});
}

void MobClickCpp::buy(const char* item, int amount, double price) { record("buy", {text(item), std::to_string(amount), number(price)}); }
void MobClickCpp::use(const char* item, int amount, double price) { record("use", {text(item), std::to_string(amount), number(price)}); }
void MobClickCpp::bonus(double coin, int source) { record("bonus", {number(coin), std::to_string(source)}); }

void MobClickCpp::bonus(const char* item, int amount, double price, int source)
{
    // The source comes last here, but second in the two-argument form.
    record("bonus", {text(item), std::to_string(amount), number(price), std::to_string(source)});
}

void MobClickCpp::setLatency(unsigned int latency) { record("setLatency", {std::to_string(latency)}); }

void MobClickCpp::applicationDidEnterBackground() { record("applicationDidEnterBackground"); }
void MobClickCpp::applicationWillEnterForeground() { record("applicationWillEnterForeground"); }

void MobClickCppDelegate::update(float dt) { MobClickCpp::update(dt); }

} // namespace umeng
