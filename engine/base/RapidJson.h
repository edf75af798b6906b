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
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/writer.h>

#if defined(__clang__)
#pragma clang attribute pop
#endif
