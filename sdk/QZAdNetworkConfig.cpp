/*
 * Turns network objects from the server's reply into typed records and resolves their adapter
 * classes. The read helpers copy a member only when it has an accepted type and otherwise leave
 * the field at its default, so a malformed member does not discard the record. The numeric fields
 * keep their raw value and are converted on each call to typeValue or rateValue.
 */
#include "sdk/QZAdNetworkConfig.h"

#include "sdk/QZSettings.h"
#include "sdk/QZValueReader.h"

namespace qz {

namespace {

void readText(const cc::ValueMap& dic, const char* member, std::optional<std::string>& field)
{
    const cc::Value* v = QZValueReader::member(&dic, member);
    if (v && QZValueReader::isText(*v))
        field = v->asString();
}

// The value is stored as received, so a text such as "3" stays text until typeValue or rateValue
// converts it.
void readNumber(const cc::ValueMap& dic, const char* member, cc::Value& field)
{
    const cc::Value* v = QZValueReader::member(&dic, member);
    if (v && (QZValueReader::isText(*v) || QZValueReader::isNumber(*v)))
        field = *v;
}

void readObject(const cc::ValueMap& dic, const char* member, std::optional<cc::ValueMap>& field)
{
    if (const cc::ValueMap* map = QZValueReader::objectAt(&dic, member))
        field = *map;
}

std::string shown(const std::optional<std::string>& text)
{
    return text ? *text : std::string("(null)");
}

std::string shown(const QZAdapterClass* cls)
{
    return cls ? cls->name : std::string("(null)");
}

} // namespace

std::shared_ptr<QZAdNetworkConfig> QZAdNetworkConfig::initWithDic(const cc::ValueMap& dic)
{
    auto config = std::make_shared<QZAdNetworkConfig>();
    readObject(dic, "resultData", config->resultData);
    readObject(dic, "credentials", config->credentials);
    readText(dic, "name", config->name);
    readText(dic, "key", config->key);
    readNumber(dic, "type", config->type);
    readText(dic, "InstlID", config->InstlID);
    readText(dic, "bannerID", config->bannerID);
    readText(dic, "videoID", config->videoID);
    readNumber(dic, "rate", config->rate);
    // The type must be read before this point because it selects all three classes. They are
    // looked up once, so changing type later does not update them.
    int32_t type = config->typeValue();
    config->bannerClass = lookupAdapterClass(QZAdKind::BANNER, type);
    config->instlClass = lookupAdapterClass(QZAdKind::INSTL, type);
    config->videoClass = lookupAdapterClass(QZAdKind::VIDEO, type);
    return config;
}

std::vector<std::shared_ptr<QZAdNetworkConfig>> QZAdNetworkConfig::networkConfig(const cc::ValueVector* list)
{
    std::vector<std::shared_ptr<QZAdNetworkConfig>> out;
    if (!list)
        return out;
    // Positions in the result can differ from those in the list: an object, a number and an object
    // give two records, the second from the third element. An object with no known members still
    // gives a record.
    for (const cc::Value& element : *list) {
        if (const cc::ValueMap* dic = QZValueReader::object(element))
            out.push_back(initWithDic(*dic));
    }
    return out;
}

// Absent texts and classes print as "(null)". The key goes through QZSettings::mask, and
// credentials and resultData are left out; keep it so, as the text may end up in logs.
std::string QZAdNetworkConfig::description() const
{
    return "name:" + shown(name) + " type:" + QZValueReader::describe(type) + " rate:" + QZValueReader::describe(rate)
        + " bannerID:" + shown(bannerID) + " InstlID:" + shown(InstlID) + " videoID:" + shown(videoID)
        + " key:" + (key ? QZSettings::mask(*key) : std::string("(null)")) + " bannerClass:" + shown(bannerClass)
        + ",instlClass:" + shown(instlClass) + " videoClass:" + shown(videoClass);
}

int32_t QZAdNetworkConfig::typeValue() const
{
    return QZValueReader::toInt32(type);
}

int32_t QZAdNetworkConfig::rateValue() const
{
    return QZValueReader::toInt32(rate);
}

const QZAdapterClass* QZAdNetworkConfig::classFor(QZAdKind kind) const
{
    switch (kind) {
    case QZAdKind::BANNER:
        return bannerClass;
    case QZAdKind::INSTL:
        return instlClass;
    case QZAdKind::VIDEO:
        return videoClass;
    }
    // Reached only for a value outside the three kinds. Callers must expect null anyway, since a
    // class field can be null for a kind the network does not support.
    return nullptr;
}

} // namespace qz
