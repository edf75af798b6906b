#pragma once
// Typed reads of the editors' JSON documents: one call per value, with a
// default when the document, the member or the element is missing.
//
// Every accessor checks the JSON type of what it reads and the index it is
// given before it touches the value: a member of another kind than the one
// asked for, or an index past the end, gives the default (or the shared null
// value), never an out-of-bounds read. Pointers and references returned
// point into the document and live as long as it does.

#include "base/RapidJson.h"

#include <string>

namespace ccs {

class DictionaryHelper {
public:
    static DictionaryHelper* getInstance();
    static void destroyInstance();

    // The value null that every failed look-up returns.
    static const rapidjson::Value& nullValue();

    // The member `key` of the object `root`, or the shared null value.
    const rapidjson::Value& getSubDictionary_json(const rapidjson::Value& root, const char* key);
    // Element `idx` of the array member `key`, or the shared null value.
    const rapidjson::Value& getSubDictionary_json(const rapidjson::Value& root, const char* key, int idx);
    // Element `idx` of the array `root`, or the shared null value.
    const rapidjson::Value& getSubDictionary_json(const rapidjson::Value& root, int idx);
    const rapidjson::Value& getDictionaryFromArray_json(const rapidjson::Value& root, const char* key, int idx);

    // A number member as a 32-bit integer (fractions cut toward zero, values
    // beyond the range saturate); anything else gives `def`.
    int getIntValue_json(const rapidjson::Value& root, const char* key, int def = 0);
    // A number member (double or integer) as float; anything else gives `def`.
    float getFloatValue_json(const rapidjson::Value& root, const char* key, float def = 0.0f);
    // True exactly when the member is JSON true; `def` when it is missing or null.
    bool getBooleanValue_json(const rapidjson::Value& root, const char* key, bool def = false);
    // The text of a string member; anything else gives `def` (which may be null).
    const char* getStringValue_json(const rapidjson::Value& root, const char* key, const char* def = nullptr);
    // The element count of an array member; anything else gives `def`.
    int getArrayCount_json(const rapidjson::Value& root, const char* key, int def = 0);

    float getFloatValueFromArray_json(const rapidjson::Value& root, const char* key, int idx, float def = 0.0f);
    const char* getStringValueFromArray_json(const rapidjson::Value& root, const char* key, int idx,
                                             const char* def = nullptr);

    bool checkObjectExist_json(const rapidjson::Value& root);
    // True when `root` is an object with a member `key`, whatever its value.
    bool checkObjectExist_json(const rapidjson::Value& root, const char* key);
    // True when `root` is an array and 0 <= idx < its element count.
    bool checkObjectExist_json(const rapidjson::Value& root, int idx);

    // A text read for a std::string field: a missing text gives `def`, and a
    // null `def` the empty text, never a std::string built from null.
    static std::string toString(const char* text, const char* def = "");

private:
    DictionaryHelper() = default;
};

} // namespace ccs
