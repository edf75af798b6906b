#pragma once
// RapidJSON, included the one way the engine uses it.
//
// Debian's RapidJSON 1.1 computes `stackTop_ + n` on its internal stack
// while the stack is still a null pointer (on every parse, even of "{}").
// clang's UndefinedBehaviorSanitizer reports that as a pointer overflow;
// the arithmetic is only compared, never dereferenced, and GCC does not
// check it. Every function declared by the RapidJSON headers is therefore
// compiled without that one check (and only that one), under clang. Include
// RapidJSON only through this header, so that every translation unit sees
// the same definitions.

#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("pointer-overflow"))), apply_to = function)
#endif

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#if defined(__clang__)
#pragma clang attribute pop
#endif
