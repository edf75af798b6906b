#include "studio/DictionaryHelper.h"

#include <atomic>
#include <cmath>
#include <climits>

namespace ccs {

namespace {

std::atomic<DictionaryHelper*> s_instance{nullptr};

// The member `key` of an object, or null when `root` is not an object or
// has no such member. The first member of that name wins.
const rapidjson::Value* findMember(const rapidjson::Value& root, const char* key)
{
    if (!root.IsObject() || !key)
        return nullptr;
    auto it = root.FindMember(key);
    return it == root.MemberEnd() ? nullptr : &it->value;
}

// A member that holds a value other than null.
const rapidjson::Value* presentMember(const rapidjson::Value& root, const char* key)
{
    const rapidjson::Value* v = findMember(root, key);
    return v && !v->IsNull() ? v : nullptr;
}

// Callers keep idx below the count they read, but an index out of range
// (or a root that is not an array) gives null here instead of a read past the end.
const rapidjson::Value* element(const rapidjson::Value& array, int idx)
{
    if (!array.IsArray() || idx < 0 || rapidjson::SizeType(idx) >= array.Size())
        return nullptr;
    return &array[rapidjson::SizeType(idx)];
}

// A present element of the array member `key`.
const rapidjson::Value* presentElement(const rapidjson::Value& root, const char* key, int idx)
{
    const rapidjson::Value* array = presentMember(root, key);
    const rapidjson::Value* v = array ? element(*array, idx) : nullptr;
    return v && !v->IsNull() ? v : nullptr;
}

} // namespace

DictionaryHelper* DictionaryHelper::getInstance()
{
    // The loader thread and the main thread may both ask first: the first
    // object stored serves all, and a loser deletes its own.
    DictionaryHelper* helper = s_instance.load(std::memory_order_acquire);
    if (helper)
        return helper;
    DictionaryHelper* fresh = new DictionaryHelper();
    if (s_instance.compare_exchange_strong(helper, fresh, std::memory_order_acq_rel))
        return fresh;
    delete fresh;
    return helper;
}

void DictionaryHelper::destroyInstance()
{
    delete s_instance.exchange(nullptr, std::memory_order_acq_rel);
}

const rapidjson::Value& DictionaryHelper::nullValue()
{
    static const rapidjson::Value null;
    return null;
}

const rapidjson::Value& DictionaryHelper::getSubDictionary_json(const rapidjson::Value& root, const char* key)
{
    const rapidjson::Value* v = findMember(root, key);
    return v ? *v : nullValue();
}

const rapidjson::Value& DictionaryHelper::getSubDictionary_json(const rapidjson::Value& root, const char* key,
                                                                int idx)
{
    const rapidjson::Value* array = findMember(root, key);
    const rapidjson::Value* v = array ? element(*array, idx) : nullptr;
    return v ? *v : nullValue();
}

const rapidjson::Value& DictionaryHelper::getSubDictionary_json(const rapidjson::Value& root, int idx)
{
    const rapidjson::Value* v = element(root, idx);
    return v ? *v : nullValue();
}

const rapidjson::Value& DictionaryHelper::getDictionaryFromArray_json(const rapidjson::Value& root,
                                                                      const char* key, int idx)
{
    return getSubDictionary_json(root, key, idx);
}

int DictionaryHelper::getIntValue_json(const rapidjson::Value& root, const char* key, int def)
{
    const rapidjson::Value* v = presentMember(root, key);
    if (!v || !v->IsNumber())
        return def;
    if (v->IsInt())
        return v->GetInt();
    double d = v->GetDouble();
    if (std::isnan(d))
        return def;
    if (d >= double(INT_MAX))
        return INT_MAX;
    if (d <= double(INT_MIN))
        return INT_MIN;
    return int(d);
}

// A number of any kind converts; a member of another type gives the default
// instead of an unchecked numeric read of text or an object.
float DictionaryHelper::getFloatValue_json(const rapidjson::Value& root, const char* key, float def)
{
    const rapidjson::Value* v = presentMember(root, key);
    return v && v->IsNumber() ? float(v->GetDouble()) : def;
}

bool DictionaryHelper::getBooleanValue_json(const rapidjson::Value& root, const char* key, bool def)
{
    const rapidjson::Value* v = presentMember(root, key);
    return v ? v->IsTrue() : def;
}

const char* DictionaryHelper::getStringValue_json(const rapidjson::Value& root, const char* key, const char* def)
{
    const rapidjson::Value* v = presentMember(root, key);
    return v && v->IsString() ? v->GetString() : def;
}

int DictionaryHelper::getArrayCount_json(const rapidjson::Value& root, const char* key, int def)
{
    const rapidjson::Value* v = presentMember(root, key);
    return v && v->IsArray() ? int(v->Size()) : def;
}

float DictionaryHelper::getFloatValueFromArray_json(const rapidjson::Value& root, const char* key, int idx,
                                                    float def)
{
    const rapidjson::Value* v = presentElement(root, key, idx);
    return v && v->IsNumber() ? float(v->GetDouble()) : def;
}

const char* DictionaryHelper::getStringValueFromArray_json(const rapidjson::Value& root, const char* key, int idx,
                                                           const char* def)
{
    const rapidjson::Value* v = presentElement(root, key, idx);
    return v && v->IsString() ? v->GetString() : def;
}

bool DictionaryHelper::checkObjectExist_json(const rapidjson::Value& root)
{
    return !root.IsNull();
}

bool DictionaryHelper::checkObjectExist_json(const rapidjson::Value& root, const char* key)
{
    return findMember(root, key) != nullptr;
}

bool DictionaryHelper::checkObjectExist_json(const rapidjson::Value& root, int idx)
{
    return element(root, idx) != nullptr;
}

std::string DictionaryHelper::toString(const char* text, const char* def)
{
    if (text)
        return text;
    return def ? def : "";
}

} // namespace ccs
