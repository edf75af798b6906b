#pragma once
// The one typed reader for everything the SDK takes from outside: the SDK
// server's replies (JSON) and the caches stored from them (property lists).
// Both become engine values; every read then goes through the accessors
// here, which answer "no data" (null, 0) for a missing member or a member of
// another type, so an array or a scalar where an object belongs reads as
// absent, never as a crash.
//
// The integer rule (one for numbers and numeric texts everywhere in the
// SDK): a number is truncated toward zero and saturated; a text reads as
// optional leading blanks, an optional sign and the decimal digits that
// follow, stopping at the first other character, saturated; a boolean is
// 0 or 1; anything else is 0.

#include "base/Value.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace qz {

class QZValueReader {
public:
    // Deepest nesting of objects and arrays a reply may have.
    static constexpr unsigned kMaxDepth = 64;

    // Parses JSON text into *out: objects become maps, arrays vectors,
    // numbers INTEGER when they are integers within 32 bits and DOUBLE
    // otherwise; null members and null elements are dropped (a property
    // list cannot hold them). With allowScalars false the root must be an
    // object or an array. False (and *out NONE) when the text is not JSON.
    static bool parseJson(const char* text, size_t size, bool allowScalars, cc::Value* out);
    static bool parseJson(const std::string& text, bool allowScalars, cc::Value* out)
    {
        return parseJson(text.data(), text.size(), allowScalars, out);
    }

    // The value as an object or array; null for any other type.
    static const cc::ValueMap* object(const cc::Value& value);
    static const cc::ValueVector* array(const cc::Value& value);
    // A member of an object (null object allowed); null when absent.
    static const cc::Value* member(const cc::ValueMap* map, const std::string& key);
    static const cc::ValueMap* objectAt(const cc::ValueMap* map, const std::string& key);
    static const cc::ValueVector* arrayAt(const cc::ValueMap* map, const std::string& key);

    static bool isNumber(const cc::Value& value);
    static bool isText(const cc::Value& value);

    // The integer rule.
    static int64_t toInt64(const cc::Value& value);
    static int32_t toInt32(const cc::Value& value);
    static int64_t textToInt64(const std::string& text);
    // The member read by the integer rule; 0 when absent.
    static int32_t int32At(const cc::ValueMap* map, const std::string& key);

    // The text a value shows in a description: the text itself, a number in
    // its shortest form, "(null)" for none.
    static std::string describe(const cc::Value& value);
};

} // namespace qz
