#pragma once
// Low-level conversion between UTF-8 and UTF-16.
//
// Well-formed UTF-8 is exactly the Unicode byte-sequence table: one to four
// bytes, no overlong forms, no encoded surrogates, nothing above U+10FFFF.
// The converters work on cursor/end pairs: on return the cursors stand past
// what was converted, or at the start of the character that stopped the
// conversion. They keep no state; their tables are constant, so any number
// of threads may call them at once.

#include <cstddef>
#include <cstdint>

namespace cc {

using UTF8 = unsigned char;
using UTF16 = char16_t;
using UTF32 = uint32_t;

enum ConversionResult {
    conversionOK = 0,    // everything converted
    sourceExhausted = 1, // the input ends inside a character
    targetExhausted = 2, // no room left in the output
    sourceIllegal = 3    // an ill-formed sequence
};

enum ConversionFlags {
    strictConversion = 0, // ill-formed input stops the conversion
    lenientConversion     // values that cannot be encoded become U+FFFD
                          // (UTF-8 side) or are passed through (UTF-16 side)
};

// Converts [*sourceStart, sourceEnd) into [*targetStart, targetEnd). A code
// point above U+FFFF takes two units (a surrogate pair). Ill-formed bytes
// always stop with sourceIllegal.
ConversionResult ConvertUTF8toUTF16(const UTF8** sourceStart, const UTF8* sourceEnd,
                                    UTF16** targetStart, UTF16* targetEnd,
                                    ConversionFlags flags);

// Converts [*sourceStart, sourceEnd) into [*targetStart, targetEnd). A high
// surrogate as the last unit gives sourceExhausted; an unpaired surrogate
// gives sourceIllegal in strict mode and is encoded as it stands in lenient
// mode. Each unit needs at most 3 bytes of output (a pair needs 4).
ConversionResult ConvertUTF16toUTF8(const UTF16** sourceStart, const UTF16* sourceEnd,
                                    UTF8** targetStart, UTF8* targetEnd,
                                    ConversionFlags flags);

// True when the `length` bytes at `source` form exactly one well-formed
// UTF-8 character. Lengths outside 1..4 are never legal. Reads only the
// `length` bytes given.
bool isLegalUTF8(const UTF8* source, int length);

// Number of characters in a NUL-terminated UTF-8 text, or 0 when the text
// is empty, null, or not well formed anywhere before its terminator.
long getUTF8StringLength(const UTF8* utf8);

// Number of bytes that follow a lead byte in its sequence, from the lead
// byte's high bits alone (0 for ASCII and for stray continuation bytes,
// 4 and 5 for the obsolete five- and six-byte forms).
int utf8TrailingBytes(UTF8 lead);

} // namespace cc
