#include "base/ConvertUTF.h"

#include <cstring>

namespace cc {

namespace {

constexpr UTF32 kReplacementChar = 0xFFFD;
constexpr UTF32 kMaxCodePoint = 0x10FFFF;
constexpr UTF32 kHighSurrogateFirst = 0xD800;
constexpr UTF32 kHighSurrogateLast = 0xDBFF;
constexpr UTF32 kLowSurrogateFirst = 0xDC00;
constexpr UTF32 kLowSurrogateLast = 0xDFFF;

// Continuation-byte count of every possible lead byte, from its high bits.
struct TrailingTable {
    signed char count[256];
};

constexpr TrailingTable makeTrailingTable()
{
    TrailingTable t{};
    for (int b = 0; b < 256; ++b) {
        if (b < 0xC0)
            t.count[b] = 0; // ASCII, or a continuation byte standing alone
        else if (b < 0xE0)
            t.count[b] = 1;
        else if (b < 0xF0)
            t.count[b] = 2;
        else if (b < 0xF8)
            t.count[b] = 3;
        else if (b < 0xFC)
            t.count[b] = 4;
        else
            t.count[b] = 5;
    }
    return t;
}

constexpr TrailingTable kTrailing = makeTrailingTable();

// The well-formed byte sequences: for each range of lead bytes, the length
// of the sequence and the range its second byte must fall in. Every later
// byte is a plain continuation byte (0x80-0xBF).
struct SequenceRow {
    UTF8 leadFirst, leadLast;
    UTF8 secondFirst, secondLast;
    int length;
};

constexpr SequenceRow kWellFormed[] = {
    {0x00, 0x7F, 0x00, 0x00, 1},
    {0xC2, 0xDF, 0x80, 0xBF, 2},
    {0xE0, 0xE0, 0xA0, 0xBF, 3}, // no overlong three-byte forms
    {0xE1, 0xEC, 0x80, 0xBF, 3},
    {0xED, 0xED, 0x80, 0x9F, 3}, // no encoded surrogates
    {0xEE, 0xEF, 0x80, 0xBF, 3},
    {0xF0, 0xF0, 0x90, 0xBF, 4}, // no overlong four-byte forms
    {0xF1, 0xF3, 0x80, 0xBF, 4},
    {0xF4, 0xF4, 0x80, 0x8F, 4}, // nothing above U+10FFFF
};

// Bits of the lead byte that carry the value, by sequence length.
constexpr UTF8 kLeadValueMask[5] = {0x00, 0x7F, 0x1F, 0x0F, 0x07};

// Marker bits of the lead byte written for a sequence of each length.
constexpr UTF8 kLeadMarker[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};

inline bool isContinuation(UTF8 b) { return b >= 0x80 && b <= 0xBF; }

// Value of a sequence already known to be well formed.
UTF32 decodeSequence(const UTF8* s, int length)
{
    UTF32 v = s[0] & kLeadValueMask[length];
    for (int i = 1; i < length; ++i)
        v = (v << 6) | (s[i] & 0x3Fu);
    return v;
}

} // namespace

int utf8TrailingBytes(UTF8 lead) { return kTrailing.count[lead]; }

bool isLegalUTF8(const UTF8* source, int length)
{
    if (!source || length < 1 || length > 4)
        return false;
    const UTF8 lead = source[0];
    for (const SequenceRow& row : kWellFormed) {
        if (lead < row.leadFirst || lead > row.leadLast)
            continue;
        if (row.length != length)
            return false;
        if (length == 1)
            return true;
        if (source[1] < row.secondFirst || source[1] > row.secondLast)
            return false;
        for (int i = 2; i < length; ++i) {
            if (!isContinuation(source[i]))
                return false;
        }
        return true;
    }
    return false; // 0x80-0xC1 and 0xF5-0xFF never start a character
}

ConversionResult ConvertUTF8toUTF16(const UTF8** sourceStart, const UTF8* sourceEnd,
                                    UTF16** targetStart, UTF16* targetEnd,
                                    ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF8* s = *sourceStart;
    UTF16* t = *targetStart;

    while (s < sourceEnd) {
        const int length = kTrailing.count[*s] + 1;
        if (sourceEnd - s < length) {
            result = sourceExhausted;
            break;
        }
        if (!isLegalUTF8(s, length)) {
            result = sourceIllegal;
            break;
        }
        UTF32 v = decodeSequence(s, length);
        if (t >= targetEnd) {
            result = targetExhausted;
            break;
        }
        // The well-formedness table already rules out surrogates and values
        // above U+10FFFF; the checks stay so the mode is honoured on its own.
        const bool surrogate = v >= kHighSurrogateFirst && v <= kLowSurrogateLast;
        if (surrogate || v > kMaxCodePoint) {
            if (flags == strictConversion) {
                result = sourceIllegal;
                break;
            }
            v = kReplacementChar;
        }
        if (v <= 0xFFFF) {
            *t++ = static_cast<UTF16>(v);
        } else {
            if (targetEnd - t < 2) {
                result = targetExhausted;
                break;
            }
            v -= 0x10000;
            *t++ = static_cast<UTF16>(kHighSurrogateFirst + (v >> 10));
            *t++ = static_cast<UTF16>(kLowSurrogateFirst + (v & 0x3FF));
        }
        s += length;
    }

    *sourceStart = s;
    *targetStart = t;
    return result;
}

ConversionResult ConvertUTF16toUTF8(const UTF16** sourceStart, const UTF16* sourceEnd,
                                    UTF8** targetStart, UTF8* targetEnd,
                                    ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF16* s = *sourceStart;
    UTF8* t = *targetStart;

    while (s < sourceEnd) {
        const UTF16* start = s;
        UTF32 v = *s++;
        if (v >= kHighSurrogateFirst && v <= kHighSurrogateLast) {
            if (s >= sourceEnd) {
                s = start;
                result = sourceExhausted;
                break;
            }
            const UTF32 low = *s;
            if (low >= kLowSurrogateFirst && low <= kLowSurrogateLast) {
                v = ((v - kHighSurrogateFirst) << 10) + (low - kLowSurrogateFirst) + 0x10000;
                ++s;
            } else if (flags == strictConversion) {
                s = start;
                result = sourceIllegal;
                break;
            }
        } else if (v >= kLowSurrogateFirst && v <= kLowSurrogateLast && flags == strictConversion) {
            s = start;
            result = sourceIllegal;
            break;
        }

        const int length = v < 0x80 ? 1 : v < 0x800 ? 2 : v < 0x10000 ? 3 : 4;
        if (targetEnd - t < length) {
            s = start;
            result = targetExhausted;
            break;
        }
        for (int i = length - 1; i > 0; --i) {
            t[i] = static_cast<UTF8>(0x80 | (v & 0x3F));
            v >>= 6;
        }
        t[0] = static_cast<UTF8>(v | kLeadMarker[length]);
        t += length;
    }

    *sourceStart = s;
    *targetStart = t;
    return result;
}

long getUTF8StringLength(const UTF8* utf8)
{
    if (!utf8)
        return 0;
    const UTF8* end = utf8 + std::strlen(reinterpret_cast<const char*>(utf8));
    long count = 0;
    for (const UTF8* p = utf8; p < end; ++count) {
        const int length = kTrailing.count[*p] + 1;
        // A partial count of broken text is of no use to anyone: all or 0.
        if (end - p < length || !isLegalUTF8(p, length))
            return 0;
        p += length;
    }
    return count;
}

} // namespace cc
