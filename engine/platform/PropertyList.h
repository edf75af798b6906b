#pragma once
// Property lists, XML and binary ("bplist00"), to and from Value.
//
// Reading maps plist objects to values: string -> STRING, true/false ->
// BOOLEAN, real -> DOUBLE (a 4-byte binary real -> FLOAT), integer ->
// INTEGER when it fits 32 bits and DOUBLE beyond (so large numbers keep
// their magnitude instead of wrapping), dict -> MAP, array -> VECTOR. Data,
// date, UID, set and null objects have no value form and are left out of
// their container (a key holding one is absent from the map).
//
// Damaged input (bad XML, unknown elements, offsets, counts or references
// out of range, reference cycles, nesting deeper than kMaxDepth, more work
// than the input size can account for) gives false, a NONE value and one
// log line; nothing is read outside the given bytes.
//
// Writing produces the XML form, keys sorted, with NONE, BYTE and
// INT_KEY_MAP values left out. FLOAT and DOUBLE are written as reals in
// their shortest exact text (a FLOAT therefore reads back as the DOUBLE of
// that text, whose asFloat() is the original float).

#include "base/Value.h"

#include <cstddef>
#include <string>

namespace cc {

class PropertyList {
public:
    enum class Format { XML, BINARY };

    // Containers nested deeper than this are refused.
    static constexpr int kMaxDepth = 512;

    // Parses either form (told apart by the "bplist" signature) into *out.
    // A root that has no value form (data, date) parses to NONE.
    static bool parse(const void* bytes, size_t size, Value* out, Format* format = nullptr);

    // The XML text of a value (normally a MAP or VECTOR root). False (and a
    // log line) when a key or string cannot be carried by XML: invalid
    // UTF-8, or control characters other than tab, line feed and carriage
    // return.
    static bool toXML(const Value& root, std::string* out);

    // toXML, then an atomic replace of the file (temporary file, sync,
    // rename). True only when the file was written.
    static bool writeXMLFile(const Value& root, const std::string& path);
};

} // namespace cc
