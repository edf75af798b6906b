// Editor JSON documents: the iterative parse with its nesting limit, then
// every value read through the accessors by member name and by index, as
// the editor readers do, on whatever the parse accepts.

#include "FuzzSupport.h"

#include "base/RapidJson.h"
#include "studio/DictionaryHelper.h"

#include <cstdlib>
#include <string>

namespace {

// Parses the input under the nesting limit and walks the accepted document recursively. Object
// members are read through every typed accessor whatever type they hold, so mismatched reads are
// exercised too. The root has depth 0 and a step into a child adds one; going past the limit
// aborts.
void jsonFuzzVisit(const rapidjson::Value& value, unsigned depth)
{
    if (depth > cc::kJsonNestingLimit)
        std::abort();
    ccs::DictionaryHelper* h = ccs::DictionaryHelper::getInstance();
    if (value.IsObject()) {
        for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it) {
            const char* key = it->name.GetString();
            h->getIntValue_json(value, key, 0);
            h->getFloatValue_json(value, key, 0);
            h->getBooleanValue_json(value, key, false);
            ccs::DictionaryHelper::toString(h->getStringValue_json(value, key));
            const int count = h->getArrayCount_json(value, key, 0);
            // Runs from one before the start to one past the end: a count of 2 tries -1, 0, 1 and
            // 2.
            for (int i = -1; i <= count; ++i) {
                h->getSubDictionary_json(value, key, i);
                h->getFloatValueFromArray_json(value, key, i, 0);
                h->getStringValueFromArray_json(value, key, i);
            }
            h->checkObjectExist_json(value, key);
            jsonFuzzVisit(h->getSubDictionary_json(value, key), depth + 1);
        }
    } else if (value.IsArray()) {
        const int count = int(value.Size());
        for (int i = -1; i <= count; ++i) {
            h->checkObjectExist_json(value, i);
            h->getIntValue_json(h->getSubDictionary_json(value, i), "x", 0);
        }
        // Unlike the probe above, the descent takes real elements only.
        for (int i = 0; i < count; ++i)
            jsonFuzzVisit(h->getSubDictionary_json(value, i), depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvid::fuzz::quietLog();
    rapidjson::Document doc;
    std::string error;
    // The size is passed along because the input has no terminating zero.
    if (!cc::parseJsonDocument(doc, reinterpret_cast<const char*>(data), size, &error))
        return 0;
    jsonFuzzVisit(doc, 0);
    return 0;
}
