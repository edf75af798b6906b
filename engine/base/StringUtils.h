#pragma once
// String helpers: UTF-8/UTF-16 conversion, the character classes and
// trimming that line breaking needs, the UTF-8 character count used for
// text-input limits, and printf-style formatting into a std::string.
// Every function is stateless and safe to call from any thread.

#include <cstddef>
#include <string>
#include <vector>

#include "base/ConvertUTF.h"

namespace cc {
namespace StringUtils {

// Longest result of format(), terminator included: longer results are cut
// to FORMAT_MAX_LENGTH - 1 bytes.
constexpr size_t FORMAT_MAX_LENGTH = 100 * 1024;

// printf-style formatting. Short results are formatted on the stack; only a
// result that does not fit there takes a heap buffer of its own size.
std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Strict conversion of the whole of `utf8`. An empty source gives an empty
// result. The result ends at the first U+0000. On failure (ill-formed or
// truncated input) returns false and leaves `outUtf16` as it was.
bool UTF8ToUTF16(const std::string& utf8, std::u16string& outUtf16);

// Strict conversion of the whole of `utf16`. A leading 0xFFFE means the
// source has the other byte order: it is byte-swapped first. A leading
// byte-order mark 0xFEFF is dropped. On failure (an unpaired surrogate)
// returns false and clears `outUtf8`.
bool UTF16ToUTF8(const std::u16string& utf16, std::string& outUtf8);

// Strict UTF-8 to UTF-16 conversion of `source` into the caller's buffer of
// `capacity` units. On success stores the number of units written in
// `*written` (when not null); otherwise returns the error and `*written` is
// the count converted before it.
ConversionResult convertUTF(const std::string& source, UTF16* target, size_t capacity,
                            size_t* written);

// The UTF-16 to UTF-8 direction with the byte-order handling described at
// UTF16ToUTF8 (which calls it): true and the text, or false and an empty
// `out`.
bool convertUTF16ToUTF8(const std::u16string& source, std::string& out);

// Characters in the UTF-8 text up to its first zero byte; 0 for an empty
// or ill-formed text.
long getCharacterCountInUTF8String(const std::string& utf8);

// U+0009-U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028,
// U+2029, U+202F, U+205F and U+3000.
bool isUnicodeSpace(char16_t ch);

// CJK ideographs, kana, hangul and their punctuation and compatibility
// blocks in the Basic Multilingual Plane (one unit; supplementary-plane
// characters are never reported).
bool isCJKUnicode(char16_t ch);

// Removes the run of trailing Unicode spaces.
void trimUTF16Vector(std::vector<char16_t>& str);

// Index of the last unit that differs from `c`, or -1 when there is none.
long getIndexOfLastNotChar16(const std::vector<char16_t>& str, char16_t c);

} // namespace StringUtils
} // namespace cc
