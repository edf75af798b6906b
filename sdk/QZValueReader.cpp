/*
 * Turns JSON text into engine values and reads them without trusting their types. parseJson checks
 * the text and its root, then fromJson copies the parsed tree, so the result doesn't depend on the
 * parser's document. The lookups pass null along, which lets calls be chained and tested once at
 * the end. The integer conversions meet in toInt64, and toInt32 narrows its result. No state is
 * kept between calls.
 */
#include "sdk/QZValueReader.h"

#include "base/RapidJson.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace qz {

namespace {

// Recurses once per nesting level; the depth limit parseJson hands to the parser bounds the stack
// used here.
cc::Value fromJson(const rapidjson::Value& v)
{
    switch (v.GetType()) {
    case rapidjson::kObjectType: {
        cc::ValueMap map;
        for (auto it = v.MemberBegin(); it != v.MemberEnd(); ++it) {
            if (it->value.IsNull())
                continue;
            // A repeated name overwrites the earlier value, but a repeated null is skipped above
            // and leaves it in place. The explicit length keeps text with embedded zero characters
            // whole.
            map[std::string(it->name.GetString(), it->name.GetStringLength())] = fromJson(it->value);
        }
        return cc::Value(std::move(map));
    }
    case rapidjson::kArrayType: {
        cc::ValueVector list;
        list.reserve(v.Size());
        for (auto it = v.Begin(); it != v.End(); ++it) {
            // Dropping a null shifts the later elements: [1,null,2] becomes a vector of two, with
            // 2 at index 1.
            if (!it->IsNull())
                list.push_back(fromJson(*it));
        }
        return cc::Value(std::move(list));
    }
    case rapidjson::kStringType:
        return cc::Value(std::string(v.GetString(), v.GetStringLength()));
    case rapidjson::kTrueType:
        return cc::Value(true);
    case rapidjson::kFalseType:
        return cc::Value(false);
    case rapidjson::kNumberType:
        if (v.IsInt())
            return cc::Value(v.GetInt());
        // Integers beyond 32 bits land here too: 3000000000 becomes a DOUBLE.
        return cc::Value(v.GetDouble());
    default:
        return cc::Value();
    }
}

int64_t saturateDouble(double d)
{
    if (std::isnan(d))
        return 0;
    // The literal rounds up to 2^63, the first double too large for int64_t. Converting such a
    // value is undefined behaviour, so both bounds and NaN are handled before the cast.
    if (d >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (d <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return (int64_t)d;
}

} // namespace

bool QZValueReader::parseJson(const char* text, size_t size, bool allowScalars, cc::Value* out)
{
    *out = cc::Value();
    rapidjson::Document doc;
    if (!cc::parseJsonDocument(doc, text, size, nullptr, kMaxDepth))
        return false;
    // With scalars allowed, a bare null succeeds and leaves *out NONE, so callers need the return
    // value to tell it from a failure.
    if (!allowScalars && !doc.IsObject() && !doc.IsArray())
        return false;
    *out = fromJson(doc);
    return true;
}

const cc::ValueMap* QZValueReader::object(const cc::Value& value)
{
    return value.getType() == cc::Value::Type::MAP ? &value.asValueMap() : nullptr;
}

const cc::ValueVector* QZValueReader::array(const cc::Value& value)
{
    return value.getType() == cc::Value::Type::VECTOR ? &value.asValueVector() : nullptr;
}

// The result points into the map and is valid only while that entry exists. A stored null value
// counts as absent.
const cc::Value* QZValueReader::member(const cc::ValueMap* map, const std::string& key)
{
    if (!map)
        return nullptr;
    auto it = map->find(key);
    if (it == map->end() || it->second.isNull())
        return nullptr;
    return &it->second;
}

const cc::ValueMap* QZValueReader::objectAt(const cc::ValueMap* map, const std::string& key)
{
    const cc::Value* v = member(map, key);
    return v ? object(*v) : nullptr;
}

const cc::ValueVector* QZValueReader::arrayAt(const cc::ValueMap* map, const std::string& key)
{
    const cc::Value* v = member(map, key);
    return v ? array(*v) : nullptr;
}

// Booleans and numeric texts are not numbers here, although toInt64 converts both.
bool QZValueReader::isNumber(const cc::Value& value)
{
    switch (value.getType()) {
    case cc::Value::Type::BYTE:
    case cc::Value::Type::INTEGER:
    case cc::Value::Type::FLOAT:
    case cc::Value::Type::DOUBLE:
        return true;
    default:
        return false;
    }
}

bool QZValueReader::isText(const cc::Value& value)
{
    return value.getType() == cc::Value::Type::STRING;
}

int64_t QZValueReader::textToInt64(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulated as a negative number, whose range holds the minimum.
    const int64_t min = std::numeric_limits<int64_t>::min();
    int64_t acc = 0;
    bool saturated = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        int digit = text[i] - '0';
        if (saturated)
            continue;
        // Tests whether acc * 10 - digit would fall below the minimum, without computing it. With
        // acc at -922337203685477580, digit 8 gives exactly the minimum and passes, while 9
        // saturates.
        if (acc < (min + digit) / 10) {
            saturated = true;
            continue;
        }
        acc = acc * 10 - digit;
    }
    if (saturated)
        return negative ? min : std::numeric_limits<int64_t>::max();
    if (negative)
        return acc;
    // The minimum has no positive counterpart, so negating it would overflow;
    // "9223372036854775808" therefore gives the maximum. Text without digits leaves acc at 0.
    return acc == min ? std::numeric_limits<int64_t>::max() : -acc;
}

int64_t QZValueReader::toInt64(const cc::Value& value)
{
    switch (value.getType()) {
    case cc::Value::Type::BYTE:
    case cc::Value::Type::INTEGER:
        return value.asInt();
    case cc::Value::Type::FLOAT:
    case cc::Value::Type::DOUBLE:
        return saturateDouble(value.asDouble());
    case cc::Value::Type::BOOLEAN:
        return value.asBool() ? 1 : 0;
    case cc::Value::Type::STRING:
        return textToInt64(value.asString());
    default:
        return 0;
    }
}

int32_t QZValueReader::toInt32(const cc::Value& value)
{
    // Going through 64 bits lets large values saturate instead of wrapping: 3000000000 gives
    // 2147483647.
    int64_t v = toInt64(value);
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return (int32_t)v;
}

int32_t QZValueReader::int32At(const cc::ValueMap* map, const std::string& key)
{
    const cc::Value* v = member(map, key);
    // A missing member and a stored 0 look the same; use member() where that matters.
    return v ? toInt32(*v) : 0;
}

std::string QZValueReader::describe(const cc::Value& value)
{
    switch (value.getType()) {
    case cc::Value::Type::NONE:
        return "(null)";
    case cc::Value::Type::STRING:
        return value.asString();
    case cc::Value::Type::BOOLEAN:
        return value.asBool() ? "1" : "0";
    case cc::Value::Type::BYTE:
    case cc::Value::Type::INTEGER:
        return std::to_string(value.asInt());
    case cc::Value::Type::FLOAT:
    case cc::Value::Type::DOUBLE: {
        char buf[32];
        std::snprintf(buf, sizeof(buf), "%.17g", value.asDouble());
        // The shortest text that reads back to the same number.
        for (int precision = 1; precision <= 17; ++precision) {
            char shorter[32];
            std::snprintf(shorter, sizeof(shorter), "%.*g", precision, value.asDouble());
            // 0.1 already matches at precision 1 and gives "0.1", where 17 digits would show
            // 0.10000000000000001.
            if (std::strtod(shorter, nullptr) == value.asDouble())
                return shorter;
        }
        // Reached by NaN, which never compares equal to itself.
        return buf;
    }
    default:
        return value.getDescription();
    }
}

} // namespace qz
