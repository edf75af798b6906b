/*
 * Reads each SDK setting from the engine's Configuration at the moment of the call, so a changed
 * value counts from the next read. Text settings go through text() and durations through
 * seconds(), which swap an unusable value for the caller's fallback, while the size limit does its
 * own check. mask() stands apart and shortens a secret for display.
 */
#include "sdk/QZSettings.h"

#include "base/Configuration.h"

#include <cmath>

namespace qz {

const char* const QZSettings::kDefaultAnalyticsKey = "5b2f07d9e41c86a3f0d7b95e2c4a1f6803e9d7c2";
const char* const QZSettings::kDefaultAnalyticsServer = "http://127.0.0.1/qz/analytics";

namespace {

std::string text(const char* key, const char* fallback)
{
    const cc::Value& v = cc::Configuration::getInstance()->getValue(key);
    return v.getType() == cc::Value::Type::STRING ? v.asString() : std::string(fallback);
}

// Takes a duration stored as a number or as text. Both 0 and 86400 (one day) pass, so a stored 0
// is returned and not replaced.
double seconds(const char* key, double fallback)
{
    const cc::Value& v = cc::Configuration::getInstance()->getValue(key);
    switch (v.getType()) {
    case cc::Value::Type::INTEGER:
    case cc::Value::Type::FLOAT:
    case cc::Value::Type::DOUBLE:
    case cc::Value::Type::STRING: {
        double d = v.asDouble();
        // Negative, NaN or absurd values fall back to the default.
        return std::isfinite(d) && d >= 0 && d <= 86400 ? d : fallback;
    }
    default:
        return fallback;
    }
}

} // namespace

std::string QZSettings::server()
{
    return text("sdk.server", "");
}

std::string QZSettings::applicationId()
{
    return text("sdk.app_id", "");
}

std::string QZSettings::analyticsKey()
{
    return text("sdk.analytics.key", kDefaultAnalyticsKey);
}

std::string QZSettings::analyticsServer()
{
    return text("sdk.analytics.server", kDefaultAnalyticsServer);
}

double QZSettings::showAdTimeout()
{
    return seconds("sdk.timeout.show_ad", 10);
}

double QZSettings::configTimeout()
{
    return seconds("sdk.timeout.config", 60);
}

size_t QZSettings::replyLimit()
{
    const cc::Value& v = cc::Configuration::getInstance()->getValue("sdk.reply_limit");
    // Testing the sign before the cast keeps a negative limit from turning into a huge size_t.
    if (v.getType() == cc::Value::Type::INTEGER && v.asInt() > 0)
        return (size_t)v.asInt();
    return 1024 * 1024;
}

double QZSettings::reloadDelay()
{
    return seconds("sdk.reload_delay", 30);
}

std::string QZSettings::mask(const std::string& secret)
{
    if (secret.size() <= 2)
        return std::string(secret.size(), '*');
    // Cannot wrap, since sizes up to 2 have returned. Twelve characters leave 10, capped at 8.
    size_t stars = secret.size() - 2;
    return secret.substr(0, 2) + std::string(stars > 8 ? 8 : stars, '*');
}

} // namespace qz
