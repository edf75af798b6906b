#pragma once
// RapidJSON, included the one way the engine uses it.
//
// Debian's RapidJSON 1.1 computes `stackTop_ + n` in its internal stack
// before the stack has any memory, a non-zero offset added to a null
// pointer, on every parse (even of "{}"). clang's UndefinedBehaviorSanitizer
// reports it as a pointer overflow; the result is only compared, never
// dereferenced, and GCC's sanitizer does not check it. Every function declared by the RapidJSON headers is therefore
// compiled without that one check (and only that one), under clang. Include
// RapidJSON only through this header, so that every translation unit sees
// the same definitions.

// The standard headers RapidJSON includes come first, outside the region
// below, so that the attribute only meets RapidJSON's own declarations.
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <inttypes.h>
#include <iterator>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("pointer-overflow"))), apply_to = function)
#endif

#include <rapidjson/document.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/writer.h>

#if defined(__clang__)
#pragma clang attribute pop
#endif

namespace cc {

// Deepest nesting of arrays and objects an editor document may have.
constexpr unsigned kJsonNestingLimit = 512;

// Parses an editor document (armatures, layouts, scenes, action lists, ...)
// into `doc`; every editor reader parses through here. The parser works
// from its own heap stack, not one call per nesting level, so a deep file
// cannot overflow the thread's stack, and a document nested deeper than
// `nestingLimit` is refused before anything can walk it. `text` need not
// end with a NUL. On failure `doc` is null, the result is false and
// `error`, when given, receives the reason and its byte offset.
bool parseJsonDocument(rapidjson::Document& doc, const char* text, size_t length, std::string* error = nullptr,
                       unsigned nestingLimit = kJsonNestingLimit);
inline bool parseJsonDocument(rapidjson::Document& doc, const std::string& text, std::string* error = nullptr,
                              unsigned nestingLimit = kJsonNestingLimit)
{
    return parseJsonDocument(doc, text.data(), text.size(), error, nestingLimit);
}

} // namespace cc
