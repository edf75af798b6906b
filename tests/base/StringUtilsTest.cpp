/*
 * Checks conversion between UTF-8 and UTF-16, character counting and classes, trimming and
 * printf-style formatting. Hand-written tables come first and pin exact results at the limits of
 * each rule, for the string functions as well as for the cursor-based converters beneath them. Two
 * generators of nearly valid text then feed the last two tests: one compares the results with
 * Python's codecs, the other checks the functions against each other and against small reference
 * functions defined here. The generators use fixed seeds, so a failing input comes back on the
 * next run.
 */
#include "base/StringUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/Base64.h"
#include "base/ConvertUTF.h"
#include "support/TestSupport.h"

namespace su = cc::StringUtils;

namespace {

// Keeps failure messages readable when the text is not printable, and gives the line format
// exchanged with the Python script.
std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The unsigned type matters: a negative char would index before the digits. Byte 0xC3 gives
    // digits[12] and digits[3], so "c3".
    for (unsigned char b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

// Little-endian bytes of the units, the form python3 writes for utf-16-le.
std::string hex(const std::u16string& units)
{
    std::string bytes;
    for (char16_t u : units) {
        // Low byte first: unit 0x4E2D becomes "2d4e".
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    return hex(bytes);
}

// Reference answer for UTF-16: does every surrogate have its partner?
bool surrogatesPaired(const std::u16string& s)
{
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] >= 0xD800 && s[i] <= 0xDBFF) {
            // The length is tested before the next unit is read, so a high surrogate at the very
            // end is reported as unpaired without reading past the text.
            if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF)
                return false;
            // Steps over the partner, which would otherwise be taken for a lone low surrogate on
            // the next turn.
            ++i;
        } else if (s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

long codePoints(const std::u16string& s)
{
    // Counts every unit except low surrogates, so a pair counts once: 'h', 0xD83D, 0xDE00 gives 2.
    // This is right only for well-paired text, so it is called on output the converter accepted.
    long n = 0;
    for (char16_t u : s)
        n += (u >= 0xDC00 && u <= 0xDFFF) ? 0 : 1;
    return n;
}

// Random UTF-8-ish text: plain ASCII, well-formed characters of every
// length, and the bytes that sit on the edges of the well-formedness table.
std::string randomUtf8ish(std::mt19937& rng, size_t maxPieces)
{
    static const unsigned char edges[] = {0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                          0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED,
                                          0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xF7,
                                          0xF8, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF};
    std::string s;
    // Zero pieces are possible, so the result may be empty. A piece adds at most six bytes: a lead
    // and up to five trails.
    const size_t pieces = rng() % (maxPieces + 1);
    for (size_t p = 0; p < pieces; ++p) {
        // Five equally likely kinds. Value 3 has no case of its own and falls to the default, a
        // byte of any value.
        switch (rng() % 5) {
        case 0:
            // Gives 0x20 to 0x7E, the printable ASCII range.
            s.push_back(static_cast<char>(0x20 + rng() % 0x5F));
            break;
        case 4: {
            // A lead byte followed by bytes from the edges of the
            // continuation ranges: the near misses of the table.
            static const unsigned char leads[] = {0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xED, 0xEF,
                                                  0xF0, 0xF3, 0xF4, 0xF5, 0xF8, 0xFC};
            static const unsigned char trails[] = {0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0};
            s.push_back(static_cast<char>(leads[rng() % sizeof(leads)]));
            // Takes 0 to 5 trailing bytes whatever the lead asks for, so sequences come out too
            // short and too long as well as the right length.
            for (unsigned k = rng() % 6; k > 0; --k)
                s.push_back(static_cast<char>(trails[rng() % sizeof(trails)]));
            break;
        }
        case 1: {
            // A well-formed character (surrogate values excepted).
            uint32_t v = rng() % 0x110000;
            // Surrogate values have no well-formed UTF-8, so they are replaced by U+00E9.
            if (v >= 0xD800 && v <= 0xDFFF)
                v = 0xE9;
            std::u16string u;
            if (v > 0xFFFF) {
                // Splits the value into a surrogate pair. For 0x1F600 the offset is 0xF600: its
                // upper bits 0x3D give 0xD83D, its lower ten bits 0x200 give 0xDE00.
                u.push_back(static_cast<char16_t>(0xD800 + ((v - 0x10000) >> 10)));
                u.push_back(static_cast<char16_t>(0xDC00 + ((v - 0x10000) & 0x3FF)));
            } else {
                u.push_back(static_cast<char16_t>(v));
            }
            std::string b;
            // As a first unit, 0xFEFF and 0xFFFE are read as byte-order marks and would yield no
            // bytes. The converter under test only helps to build input here; the expected answers
            // come from elsewhere.
            if (v != 0xFEFF && v != 0xFFFE && su::UTF16ToUTF8(u, b))
                s += b;
            break;
        }
        case 2:
            s.push_back(static_cast<char>(edges[rng() % sizeof(edges)]));
            break;
        default:
            s.push_back(static_cast<char>(rng() & 0xFF));
            break;
        }
    }
    return s;
}

std::u16string randomUtf16ish(std::mt19937& rng, size_t maxLength)
{
    // The ends of the one-, two- and three-byte ranges in UTF-8, the borders of the surrogate
    // blocks, and both readings of the byte-order mark.
    static const char16_t edges[] = {0x0000, 0x007F, 0x0080, 0x07FF, 0x0800, 0xD7FF, 0xD800,
                                     0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFEFF, 0xFFFE, 0xFFFF};
    std::u16string s(rng() % (maxLength + 1), u'\0');
    for (char16_t& u : s) {
        switch (rng() % 3) {
        case 0:
            u = edges[rng() % (sizeof(edges) / sizeof(edges[0]))];
            break;
        case 1:
            // Covers 0xD800 to 0xDFFF. Spending a third of the units on surrogates makes both
            // proper pairs and broken ones common.
            u = static_cast<char16_t>(0xD800 + rng() % 0x800); // surrogates
            break;
        default:
            u = static_cast<char16_t>(rng() & 0xFFFF);
            break;
        }
    }
    return s;
}

} // namespace

// ---------------------------------------------------------------------------
// UTF-8 to UTF-16

TEST(StringUtilsUTF8, StrictnessTable)
{
    struct Case {
        const char* name;
        // A std::string and not a char pointer, so that the row with an embedded zero keeps all
        // five of its bytes.
        std::string bytes;
        bool ok;
        std::u16string units;
    };
    // Rows sit on both sides of each limit. E0 A0 80 is U+0800, the first value that needs three
    // bytes, while E0 9F BF would be U+07FF, which fits in two and is refused. Likewise F4 90 80
    // 80 would be 0x110000, one above the highest code point. Literals are split after some
    // escapes because a hex escape would swallow a following letter such as b.
    const Case cases[] = {
        {"ascii", "hello", true, u"hello"},
        {"latin", "h\xC3\xA9llo", true, u"h\u00E9llo"},
        {"smallest two-byte", "\xC2\x80", true, u"\u0080"},
        {"smallest three-byte", "\xE0\xA0\x80", true, u"\u0800"},
        {"last before surrogates", "\xED\x9F\xBF", true, u"\uD7FF"},
        {"first after surrogates", "\xEE\x80\x80", true, u"\uE000"},
        {"smallest four-byte", "\xF0\x90\x80\x80", true, u"\U00010000"},
        {"U+10FFFF", "\xF4\x8F\xBF\xBF", true, u"\U0010FFFF"},
        {"U+1F600", "\xF0\x9F\x98\x80", true, u"\U0001F600"},
        {"encoded U+0000 ends the text", std::string("ab\0cd", 5), true, u"ab"},
        {"overlong two-byte C0", "\xC0\xAF", false, u""},
        {"overlong two-byte C1", "\xC1\xBF", false, u""},
        {"overlong three-byte", "\xE0\x80\xAF", false, u""},
        {"overlong three-byte high", "\xE0\x9F\xBF", false, u""},
        {"overlong four-byte", "\xF0\x80\x80\xAF", false, u""},
        {"overlong four-byte high", "\xF0\x8F\xBF\xBF", false, u""},
        {"encoded high surrogate", "\xED\xA0\x80", false, u""},
        {"encoded low surrogate", "\xED\xBF\xBF", false, u""},
        {"encoded surrogate pair", "\xED\xA0\xBD\xED\xB8\x80", false, u""},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false, u""},
        {"lead F5", "\xF5\x80\x80\x80", false, u""},
        {"five-byte form", "\xF8\x88\x80\x80\x80", false, u""},
        {"six-byte form", "\xFC\x84\x80\x80\x80\x80", false, u""},
        {"lone continuation", "a\x80", false, u""},
        {"byte FF", "a\xFF" "b", false, u""},
        {"byte FE", "\xFE", false, u""},
        {"truncated two-byte at end", "h\xC3", false, u""},
        {"truncated three-byte at end", "\xE4\xB8", false, u""},
        {"truncated four-byte at end", "\xF0\x9F\x98", false, u""},
        {"truncated in the middle", "\xE4\xB8" "a", false, u""},
        {"missing continuation", "\xC3" "a", false, u""},
        {"extra continuation", "\xC3\xA9\xA9", false, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled beforehand, so that a failed conversion that still wrote to or cleared its output
        // would show.
        std::u16string out = u"untouched";
        EXPECT_EQ(su::UTF8ToUTF16(c.bytes, out), c.ok);
        if (c.ok)
            EXPECT_EQ(out, c.units);
        else
            EXPECT_EQ(out, u"untouched"); // the output is left as it was
    }
}

TEST(StringUtilsUTF8, EmptySourceGivesEmptyResult)
{
    // Empty input is a success, not a failure, so the old content must be replaced and not kept.
    std::u16string out = u"old";
    EXPECT_TRUE(su::UTF8ToUTF16("", out));
    EXPECT_TRUE(out.empty());
}

TEST(StringUtilsUTF8, LowLevelResultCodesAndCursors)
{
    struct Case {
        const char* name;
        std::string bytes;
        size_t capacity;
        cc::ConversionFlags flags;
        cc::ConversionResult result;
        // On an error the cursor rests on the first byte of the sequence that could not be
        // converted, so a caller can tell where it stopped.
        size_t consumed; // source bytes the cursor moved past
        size_t written;
    };
    // A sequence is converted whole or not at all. With two slots, 'a' takes one and the pair
    // needs two more, so the converter stops with one byte consumed and one unit written. A
    // sequence cut off by the end of input is reported as exhausted, even for a lead such as F8
    // that is not legal anyway.
    const Case cases[] = {
        {"ok", "h\xC3\xA9", 4, cc::strictConversion, cc::conversionOK, 3, 2},
        {"truncated", "h\xC3", 4, cc::strictConversion, cc::sourceExhausted, 1, 1},
        {"five-byte lead at end", "a\xF8\x88", 4, cc::strictConversion, cc::sourceExhausted, 1, 1},
        {"overlong", "ab\xC0\xAF", 4, cc::strictConversion, cc::sourceIllegal, 2, 2},
        {"surrogate, lenient too", "a\xED\xA0\x80", 4, cc::lenientConversion, cc::sourceIllegal, 1, 1},
        {"target full", "abc", 2, cc::strictConversion, cc::targetExhausted, 2, 2},
        {"no room for the pair", "a\xF0\x9F\x98\x80", 2, cc::strictConversion, cc::targetExhausted, 1, 1},
        {"room for the pair", "a\xF0\x9F\x98\x80", 3, cc::strictConversion, cc::conversionOK, 5, 3},
        {"empty", "", 0, cc::strictConversion, cc::conversionOK, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An exact-size heap buffer, so that a write past the end is caught.
        std::vector<cc::UTF16> target(c.capacity);
        const cc::UTF8* begin = reinterpret_cast<const cc::UTF8*>(c.bytes.data());
        const cc::UTF8* s = begin;
        cc::UTF16* t = target.data();
        // Both cursors are passed by address and moved by the call; the differences from the
        // starting pointers are checked next.
        EXPECT_EQ(cc::ConvertUTF8toUTF16(&s, begin + c.bytes.size(), &t, target.data() + target.size(),
                                         c.flags),
                  c.result);
        EXPECT_EQ(static_cast<size_t>(s - begin), c.consumed);
        EXPECT_EQ(static_cast<size_t>(t - target.data()), c.written);
    }

    // The buffer wrapper reports the same way.
    std::vector<cc::UTF16> buffer(1);
    // A starting value the call cannot produce, which proves that the count is set even when the
    // buffer is too small.
    size_t written = 99;
    EXPECT_EQ(su::convertUTF("ab", buffer.data(), buffer.size(), &written), cc::targetExhausted);
    EXPECT_EQ(written, 1u);
    EXPECT_EQ(buffer[0], u'a');
}

// The length given must be the one the lead byte calls for: it is neither a maximum nor the size
// of the text.
TEST(StringUtilsUTF8, IsLegalUTF8ChecksExactlyOneSequence)
{
    const auto legal = [](const std::string& s, int length) {
        return cc::isLegalUTF8(reinterpret_cast<const cc::UTF8*>(s.data()), length);
    };
    EXPECT_TRUE(legal("a", 1));
    EXPECT_TRUE(legal("\xC3\xA9", 2));
    EXPECT_TRUE(legal("\xE4\xB8\xAD", 3));
    EXPECT_TRUE(legal("\xF4\x8F\xBF\xBF", 4));
    EXPECT_FALSE(legal("\xC3\xA9", 1));       // length does not match the lead byte
    EXPECT_FALSE(legal("a\x80", 2));
    EXPECT_FALSE(legal("\xF8\x88\x80\x80\x80", 5));
    // A length of 4 does not help here: F8 is not a legal lead byte for any length.
    EXPECT_FALSE(legal("\xF8\x88\x80\x80", 4));
    EXPECT_FALSE(legal("a", 0));
    // Null is answered with false before a byte is read, although the length says 1.
    EXPECT_FALSE(cc::isLegalUTF8(nullptr, 1));
}

// ---------------------------------------------------------------------------
// UTF-16 to UTF-8

TEST(StringUtilsUTF16, ConversionTable)
{
    struct Case {
        const char* name;
        std::u16string units;
        bool ok;
        std::string bytes;
    };
    // A leading 0xFFFE means that the units after it are byte-swapped: 0x6800 becomes 0x0068,
    // 0xE900 becomes 0x00E9 and 0x2D4E becomes 0x4E2D, and the mark itself is not written.
    // Surrogates are judged after the swap, so 0x00DC is refused as 0xDC00.
    const Case cases[] = {
        {"empty", u"", true, ""},
        {"ascii", u"hello", true, "hello"},
        {"two and three bytes", u"h\u00E9\u4E2D", true, "h\xC3\xA9\xE4\xB8\xAD"},
        {"edges", u"\u007F\u0080\u07FF\u0800\uFFFF", true,
         "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
        {"U+1F600", u"\U0001F600", true, "\xF0\x9F\x98\x80"},
        {"U+10FFFF", u"\U0010FFFF", true, "\xF4\x8F\xBF\xBF"},
        {"zero unit kept", std::u16string(u"a\0b", 3), true, std::string("a\0b", 3)},
        {"byte-order mark skipped", u"\uFEFFhi", true, "hi"},
        {"only a byte-order mark", u"\uFEFF", true, ""},
        {"mark inside the text kept", u"a\uFEFF", true, "a\xEF\xBB\xBF"},
        {"swapped byte order", {0xFFFE, 0x6800, 0xE900, 0x2D4E}, true, "h\xC3\xA9\xE4\xB8\xAD"},
        {"swapped pair", {0xFFFE, 0x3DD8, 0x00DE}, true, "\xF0\x9F\x98\x80"},
        {"lone low surrogate", {0xDC00}, false, ""},
        {"lone high surrogate at end", {u'a', 0xD800}, false, ""},
        {"high surrogate then text", {0xD83D, u'a'}, false, ""},
        {"two high surrogates", {0xD83D, 0xD83D, 0xDE00}, false, ""},
        {"reversed pair", {0xDE00, 0xD83D}, false, ""},
        {"swapped lone surrogate", {0xFFFE, 0x00DC}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Failure behaves differently from the other direction: UTF8ToUTF16 leaves its output
        // alone, whereas here it ends up empty.
        std::string out = "previous";
        EXPECT_EQ(su::UTF16ToUTF8(c.units, out), c.ok);
        EXPECT_EQ(hex(out), hex(c.bytes)); // cleared on failure
        std::string out2 = "previous";
        // The second entry point has to give the same verdict and the same bytes.
        EXPECT_EQ(su::convertUTF16ToUTF8(c.units, out2), c.ok);
        EXPECT_EQ(out2, out);
    }
}

TEST(StringUtilsUTF16, LowLevelResultCodesAndCursors)
{
    struct Case {
        const char* name;
        std::u16string units;
        size_t capacity;
        cc::ConversionFlags flags;
        cc::ConversionResult result;
        size_t consumed;
        std::string bytes;
    };
    // Lenient mode writes an unpaired surrogate as three bytes, 0xD83D as ED A0 BD, but still
    // reports a high surrogate at the very end as exhausted, since its partner may yet follow.
    // Space is checked per character: with three bytes of room, 'a' leaves two, too few for the
    // three of U+4E2D.
    const Case cases[] = {
        {"high surrogate last", {u'a', 0xD83D}, 8, cc::strictConversion, cc::sourceExhausted, 1, "a"},
        {"high surrogate last, lenient", {0xD83D}, 8, cc::lenientConversion, cc::sourceExhausted, 0, ""},
        {"unpaired high", {u'a', 0xD83D, u'b'}, 8, cc::strictConversion, cc::sourceIllegal, 1, "a"},
        {"unpaired high, lenient", {u'a', 0xD83D, u'b'}, 8, cc::lenientConversion, cc::conversionOK, 3,
         "a\xED\xA0\xBD" "b"},
        {"lone low", {0xDC00}, 8, cc::strictConversion, cc::sourceIllegal, 0, ""},
        {"lone low, lenient", {0xDC00}, 8, cc::lenientConversion, cc::conversionOK, 1, "\xED\xB0\x80"},
        {"no room for three bytes", {u'a', 0x4E2D}, 3, cc::strictConversion, cc::targetExhausted, 1, "a"},
        {"no room for four bytes", {0xD83D, 0xDE00}, 3, cc::strictConversion, cc::targetExhausted, 0, ""},
        {"exact room", {0xD83D, 0xDE00}, 4, cc::strictConversion, cc::conversionOK, 2, "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<cc::UTF8> target(c.capacity);
        const cc::UTF16* begin = c.units.data();
        const cc::UTF16* s = begin;
        cc::UTF8* t = target.data();
        EXPECT_EQ(cc::ConvertUTF16toUTF8(&s, begin + c.units.size(), &t, target.data() + target.size(),
                                         c.flags),
                  c.result);
        EXPECT_EQ(static_cast<size_t>(s - begin), c.consumed);
        // Compares only the bytes before the cursor; the rest of the buffer is unused room.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(target.data()), static_cast<size_t>(t - target.data())),
                  c.bytes);
    }
}

TEST(StringUtilsUTF16, RoundTrips)
{
    const std::string texts[] = {
        "\xF0\x9F\x98\x80",                                   // U+1F600
        "Score: 100 \xC3\xA9t\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80!\n\t", // mixed
        "h\xC3\xA9llo",
        "\xEF\xBB\xBF" "after a UTF-8 mark",                  // U+FEFF not at the start of UTF-16
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(hex(text));
        std::u16string units;
        ASSERT_TRUE(su::UTF8ToUTF16(text, units));
        std::string back;
        ASSERT_TRUE(su::UTF16ToUTF8(units, back));
        // The mark is one unit in UTF-16 but three bytes in UTF-8, hence the substr(3).
        if (!units.empty() && units[0] == 0xFEFF)
            EXPECT_EQ(back, text.substr(3)); // a leading mark is dropped on the way back
        else
            EXPECT_EQ(back, text);
    }
    std::u16string units;
    ASSERT_TRUE(su::UTF8ToUTF16("\xF0\x9F\x98\x80", units));
    EXPECT_EQ(units, (std::u16string{0xD83D, 0xDE00}));
    // Converts into a string that still holds the previous pair. A size of 5 for these six bytes
    // shows that the result replaces the old content and is not appended.
    ASSERT_TRUE(su::UTF8ToUTF16("h\xC3\xA9llo", units));
    EXPECT_EQ(units.size(), 5u);
}

// ---------------------------------------------------------------------------
// Counting, character classes, trimming

TEST(StringUtilsCount, CharacterCountTable)
{
    struct Case {
        std::string text;
        long count;
    };
    // 0 stands for empty text and for malformed text alike, and one bad byte discards the whole
    // count, so "a\xFF" gives 0 and not 1. In the last row the bad byte lies behind a zero byte
    // and is not looked at.
    const Case cases[] = {
        {"a\xC3\xA9\xE4\xB8\xAD", 3},
        {"abc", 3},
        {"", 0},
        {"\xF0\x9F\x98\x80x", 2},
        {"a\xFF", 0},
        {"abc\xC3", 0},         // truncated at the end: 0, not 3
        {"\xE0\x80\xAF", 0},    // overlong
        {"\xED\xA0\x80", 0},    // surrogate
        {"\xF4\x90\x80\x80", 0},
        {"\xF8\x88\x80\x80\x80", 0},
        {std::string("ab\0\xFF", 4), 2}, // measured up to the first zero byte
    };
    for (const Case& c : cases)
        EXPECT_EQ(su::getCharacterCountInUTF8String(c.text), c.count) << hex(c.text);
    // Null counts as empty text.
    EXPECT_EQ(cc::getUTF8StringLength(nullptr), 0);
}

TEST(StringUtilsClasses, SpacesAndCJKAtTheirBoundaries)
{
    struct Case {
        char16_t unit;
        bool space;
        bool cjk;
    };
    // Rows come mostly in neighbours around a range's ends: 0x200A is a space and 0x200B is not,
    // 0x9FBF is CJK and 0x9FC0 is not. The two classes are not exclusive, as 0x3000 belongs to
    // both.
    const Case cases[] = {
        {0x0008, false, false}, {0x0009, true, false}, {0x000D, true, false}, {0x000E, false, false},
        {0x0020, true, false},  {0x0021, false, false}, {0x0085, true, false}, {0x00A0, true, false},
        {0x1680, true, false},  {0x1FFF, false, false}, {0x2000, true, false}, {0x200A, true, false},
        {0x200B, false, false}, {0x2028, true, false},  {0x2029, true, false}, {0x202F, true, false},
        {0x205F, true, false},  {0x2E7F, false, false}, {0x2E80, false, true}, {0x2FDF, false, true},
        {0x2FE0, false, false}, {0x2FEF, false, false}, {0x2FF0, false, true}, {0x3000, true, true},
        {0x30FF, false, true},  {0x3100, false, true},  {0x4DFF, false, true}, {0x4E00, false, true},
        {0x4E2D, false, true},  {0x9FBF, false, true},  {0x9FC0, false, false}, {0xABFF, false, false},
        {0xAC00, false, true},  {0xD7AF, false, true},  {0xD7B0, false, false}, {0xD83D, false, false},
        {0xF8FF, false, false}, {0xF900, false, true},  {0xFAFF, false, true}, {0xFB00, false, false},
        {0xFE2F, false, false}, {0xFE30, false, true},  {0xFE4F, false, true}, {0xFE50, false, false},
        {u'a', false, false},   {0xFEFF, false, false},
    };
    for (const Case& c : cases) {
        // The cast prints the unit as a number, in hex like the table.
        EXPECT_EQ(su::isUnicodeSpace(c.unit), c.space) << std::hex << unsigned(c.unit);
        EXPECT_EQ(su::isCJKUnicode(c.unit), c.cjk) << std::hex << unsigned(c.unit);
    }
}

TEST(StringUtilsTrim, TrimsOnlyTheTrailingRunOfSpaces)
{
    struct Case {
        std::vector<char16_t> in;
        std::vector<char16_t> out;
    };
    // The scan runs from the end and stops at the first unit that is not a space, so leading and
    // inner spaces stay. Text made of spaces alone becomes empty.
    const Case cases[] = {
        {{u'a', u'b', u' ', u' ', 0x3000}, {u'a', u'b'}},
        {{u' ', u' ', u'a', u'b'}, {u' ', u' ', u'a', u'b'}},
        {{u'a', u' ', u'b', u'\n', 0x00A0, u'\t'}, {u'a', u' ', u'b'}},
        {{u' ', 0x2028, 0x3000}, {}},
        {{}, {}},
        {{u'a', 0x200B}, {u'a', 0x200B}}, // a zero-width space is not a space here
    };
    for (const Case& c : cases) {
        // Trimming works in place, so it needs a copy of the constant row.
        std::vector<char16_t> v = c.in;
        su::trimUTF16Vector(v);
        EXPECT_EQ(v, c.out);
    }
}

TEST(StringUtilsTrim, IndexOfLastNotChar)
{
    // Looks from the end for a unit that differs from the given one. Index 2 holds 'b' and is
    // passed over, index 1 holds 'a' and is the answer. If nothing differs, or the vector is
    // empty, the answer is -1.
    EXPECT_EQ(su::getIndexOfLastNotChar16({u'a', u'a', u'b'}, u'b'), 1);
    EXPECT_EQ(su::getIndexOfLastNotChar16({u'b', u'b', u'b'}, u'b'), -1);
    EXPECT_EQ(su::getIndexOfLastNotChar16({}, u'b'), -1);
    EXPECT_EQ(su::getIndexOfLastNotChar16({u'a', u'b', u'b'}, u'b'), 0);
    EXPECT_EQ(su::getIndexOfLastNotChar16({u'b', u'a', u'c'}, u'b'), 2);
}

// ---------------------------------------------------------------------------
// format

TEST(StringUtilsFormat, FormatsShortAndLongResults)
{
    EXPECT_EQ(su::format("%d-%s-%.2f", 42, "x", 1.5), "42-x-1.50");
    EXPECT_EQ(su::format("%s", ""), "");
    EXPECT_EQ(su::format("plain"), "plain");

    // Results around and beyond the stack buffer come out whole.
    for (size_t n : {1022u, 1023u, 1024u, 1025u, 5000u, 102397u}) {
        // The brackets add two, so the results are 1024 to 1027, 5002 and 102399 bytes long. The
        // last is the longest that comes back uncut.
        const std::string big(n, 'q');
        const std::string s = su::format("<%s>", big.c_str());
        ASSERT_EQ(s.size(), n + 2) << n;
        // Checking both ends and the middle shows that no byte was lost, doubled or shifted when
        // the result outgrew the first buffer.
        EXPECT_EQ(s.front(), '<');
        EXPECT_EQ(s.back(), '>');
        EXPECT_EQ(s.substr(1, n), big);
    }
}

TEST(StringUtilsFormat, LongResultIsCutTo102399Bytes)
{
    std::string big(150000, 'z');
    // Markers at every thousandth place make the text depend on position, so a shifted or repeated
    // stretch would not pass the comparison.
    for (size_t i = 0; i < big.size(); i += 1000)
        big[i] = 'A';
    const std::string s = su::format("%s tail", big.c_str());
    ASSERT_EQ(s.size(), 102399u);
    EXPECT_EQ(s, big.substr(0, 102399));

    // One byte over the limit loses exactly that byte. The temporary string lives until the end of
    // the full expression, so its pointer stays valid during the call.
    const std::string exact = su::format("%s", std::string(102400, 'y').c_str());
    EXPECT_EQ(exact.size(), 102399u);
}

// ---------------------------------------------------------------------------
// Checks against an independent decoder: python3's strict UTF-8 and
// UTF-16-LE codecs, on random text built around the edges of the
// well-formedness table.

TEST(StringUtilsOracle, AgreesWithPythonCodecs)
{
    std::mt19937 rng(2024);
    std::vector<std::string> utf8;
    std::vector<std::u16string> utf16;
    for (int i = 0; i < 3000; ++i) {
        std::string s = randomUtf8ish(rng, 8);
        // Python decodes a zero byte like any other, while the function here stops at it, so the
        // two could not be compared.
        s.erase(std::remove(s.begin(), s.end(), '\0'), s.end()); // U+0000 ends our result
        // Empty text would break the count check further down: its count is 0, as for malformed
        // text, although Python accepts it.
        if (s.empty())
            s = "x";
        utf8.push_back(s);

        std::u16string u = randomUtf16ish(rng, 6);
        // After the insertion a mark stands inside the text, where both sides keep it.
        if (u.empty() || u[0] == 0xFEFF || u[0] == 0xFFFE)
            u.insert(u.begin(), u'x'); // the python codec keeps marks; ours drops them
        utf16.push_back(u);
    }

    corvid::test::TempDir dir;
    {
        // One input per line in hex. The order of lines is the only link between an input and its
        // answer.
        std::ostringstream a, b;
        for (const auto& s : utf8)
            a << hex(s) << '\n';
        for (const auto& u : utf16)
            b << hex(u) << '\n';
        corvid::test::writeFile(dir.file("utf8.txt"), a.str());
        corvid::test::writeFile(dir.file("utf16.txt"), b.str());
    }
    // The script reads each line as bytes, decodes it strictly and writes the other encoding in
    // hex. A line that cannot be decoded yields '-', which no hex text contains, so a refusal
    // cannot be mistaken for a result.
    corvid::test::writeFile(dir.file("oracle.py"),
                            "import sys\n"
                            "def run(src, dst, frm, to):\n"
                            "    out = []\n"
                            "    for line in open(src):\n"
                            "        data = bytes.fromhex(line.strip())\n"
                            "        try:\n"
                            "            out.append(data.decode(frm).encode(to).hex())\n"
                            "        except UnicodeError:\n"
                            "            out.append('-')\n"
                            "    open(dst, 'w').write('\\n'.join(out) + '\\n')\n"
                            "run(sys.argv[1], sys.argv[2], 'utf-8', 'utf-16-le')\n"
                            "run(sys.argv[3], sys.argv[4], 'utf-16-le', 'utf-8')\n");
    // The quotes keep paths with spaces in one piece. Without a successful run there are no
    // answers to compare, so the test stops here.
    ASSERT_EQ(corvid::test::run("python3 '" + dir.file("oracle.py") + "' '" + dir.file("utf8.txt") + "' '"
                                + dir.file("utf8.out") + "' '" + dir.file("utf16.txt") + "' '"
                                + dir.file("utf16.out") + "'"),
              0);

    std::istringstream a(corvid::test::readFile(dir.file("utf8.out")));
    std::istringstream b(corvid::test::readFile(dir.file("utf16.out")));
    int accepted = 0, rejected = 0;
    for (const std::string& s : utf8) {
        std::string expected;
        // Stops at once if the answers run out, since the remaining comparisons would be
        // meaningless.
        ASSERT_TRUE(std::getline(a, expected));
        std::u16string units;
        const bool ok = su::UTF8ToUTF16(s, units);
        // One comparison covers both the verdict and the converted units.
        EXPECT_EQ(ok ? hex(units) : "-", expected) << "utf-8 " << hex(s);
        // Ties the counting function to the same verdict: as no input is empty, a count above 0
        // must mean well-formed text.
        EXPECT_EQ(su::getCharacterCountInUTF8String(s) > 0, expected != "-") << hex(s);
        (ok ? accepted : rejected)++;
    }
    for (const std::u16string& u : utf16) {
        std::string expected;
        ASSERT_TRUE(std::getline(b, expected));
        std::string bytes;
        const bool ok = su::UTF16ToUTF8(u, bytes);
        EXPECT_EQ(ok ? hex(bytes) : "-", expected) << "utf-16 " << hex(u);
    }
    // Both kinds of input really were exercised.
    EXPECT_GT(accepted, 300);
    // Guards the generators: if a change to them made nearly all input valid, or nearly all
    // invalid, the comparison above would prove little.
    EXPECT_GT(rejected, 300);
}

// ---------------------------------------------------------------------------
// Deterministic fuzz loop: random bytes and units through every entry point.
// Run under AddressSanitizer and UBSan to show there is no out-of-bounds
// access; the checks tie the functions' answers to each other.

TEST(StringUtilsFuzz, RandomInputIsHandledCleanly)
{
    std::mt19937 rng(77);
    for (int round = 0; round < 20000; ++round) {
        // Bytes, exactly sized on the heap.
        std::string s = (round % 2) ? randomUtf8ish(rng, 12) : std::string(rng() % 16, '\0');
        // Even rounds use up to 15 bytes of any value. Odd rounds use the shaped text, which
        // reaches deeper because purely random bytes are soon refused.
        if (round % 2 == 0) {
            for (char& c : s)
                c = static_cast<char>(rng() & 0xFF);
        }
        // Conversion ends at the first zero byte, so for such input the count and the round trip
        // say nothing about the bytes behind it.
        const bool hasZero = s.find('\0') != std::string::npos;

        std::u16string units = u"keep";
        const bool ok = su::UTF8ToUTF16(s, units);
        const long count = su::getCharacterCountInUTF8String(s);
        if (!ok) {
            EXPECT_EQ(units, u"keep");
        }
        // Empty text is left out because it converts successfully with a count of 0.
        if (!hasZero && !s.empty()) {
            EXPECT_EQ(ok, count > 0) << hex(s);
            if (ok) {
                EXPECT_EQ(count, codePoints(units)) << hex(s);
                std::string back;
                EXPECT_TRUE(su::UTF16ToUTF8(units, back));
                // Indexing is fine, as nonempty text without zero bytes that was accepted has at
                // least one unit. A leading mark is skipped because the way back drops it.
                if (units[0] != 0xFEFF) {
                    EXPECT_EQ(back, s) << hex(s);
                }
            }
        }

        // The low-level converter with a random, exactly sized target.
        {
            // The size runs from 0 to one more than the number of bytes. UTF-16 never needs more
            // units than UTF-8 needs bytes, so both too little and ample room occur.
            std::vector<cc::UTF16> target(rng() % (s.size() + 2));
            const cc::UTF8* src = reinterpret_cast<const cc::UTF8*>(s.data());
            cc::UTF16* t = target.data();
            cc::ConvertUTF8toUTF16(&src, src + s.size(), &t, target.data() + target.size(),
                                   (round % 3) ? cc::strictConversion : cc::lenientConversion);
            // The result code is ignored here, as any is possible; what counts is that the cursor
            // stays within the target.
            EXPECT_LE(t, target.data() + target.size());
        }

        // The same bytes as Base64 text (every fourth round: errors are
        // logged, and the log goes to standard output).
        if (round % 4 == 0) {
            // Starts as null, so the free below is harmless if the decoder allocates nothing.
            // Otherwise the buffer belongs to the caller.
            unsigned char* decoded = nullptr;
            const int n = cc::base64Decode(reinterpret_cast<const unsigned char*>(s.data()),
                                           static_cast<unsigned int>(s.size()), &decoded);
            // The cast also catches a negative length, which would turn into a huge number and
            // break the limit.
            EXPECT_LE(static_cast<unsigned int>(n),
                      cc::base64DecodedMaxLength(static_cast<unsigned int>(s.size())));
            free(decoded);
        }

        // Random UTF-16, through the string function and the low-level
        // converter with a random, exactly sized target.
        const std::u16string u = randomUtf16ish(rng, 10);
        std::string bytes = "keep";
        const bool ok16 = su::UTF16ToUTF8(u, bytes);
        // Repeats the converter's treatment of byte-order marks independently, to learn which
        // units it should have judged.
        std::u16string plain = u;
        // Swapping every unit also turns the mark 0xFFFE into 0xFEFF, which the next step then
        // removes. The order of the two steps therefore matters.
        if (!plain.empty() && plain[0] == 0xFFFE)
            for (char16_t& c : plain)
                c = static_cast<char16_t>((c >> 8) | (c << 8));
        if (!plain.empty() && plain[0] == 0xFEFF)
            plain.erase(0, 1);
        EXPECT_EQ(ok16, surrogatesPaired(plain)) << hex(u);
        if (ok16) {
            std::u16string back;
            EXPECT_TRUE(su::UTF8ToUTF16(bytes, back));
            // A zero unit is kept on the way to UTF-8 but ends the text on the way back, so such
            // strings cannot be compared whole.
            if (plain.find(u'\0') == std::u16string::npos) {
                EXPECT_EQ(back, plain) << hex(u);
            }
        } else {
            EXPECT_TRUE(bytes.empty());
        }
        {
            // One unit needs at most three bytes, and a pair needs four for two units, so 3 * size
            // is always enough. Sizes from 0 to one above that cover both a full target and spare
            // room.
            std::vector<cc::UTF8> target(rng() % (3 * u.size() + 2));
            const cc::UTF16* src = u.data();
            cc::UTF8* t = target.data();
            cc::ConvertUTF16toUTF8(&src, src + u.size(), &t, target.data() + target.size(),
                                   (round % 3) ? cc::strictConversion : cc::lenientConversion);
            EXPECT_LE(t, target.data() + target.size());
        }
    }
}
