#include "base/StringUtils.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <new>

namespace cc {
namespace StringUtils {

namespace {

// Results up to this many bytes (terminator included) never touch the heap
// for scratch space; label and log code format every frame.
constexpr size_t kFormatStackBuffer = 1024;

} // namespace

std::string format(const char* fmt, ...)
{
    if (!fmt)
        return std::string();

    va_list args;
    va_start(args, fmt);
    va_list again;
    va_copy(again, args);

    std::string result;
    char small[kFormatStackBuffer];
    const int n = vsnprintf(small, sizeof(small), fmt, args);
    if (n >= 0 && static_cast<size_t>(n) < sizeof(small)) {
        result.assign(small, static_cast<size_t>(n));
    } else if (n >= 0) {
        // Too long for the stack buffer: format again into a buffer of the
        // result's own size, cut at FORMAT_MAX_LENGTH - 1 bytes.
        const size_t length = std::min(static_cast<size_t>(n), FORMAT_MAX_LENGTH - 1);
        try {
            result.resize(length + 1);
            vsnprintf(&result[0], length + 1, fmt, again);
            result.resize(length);
        } catch (const std::bad_alloc&) {
            result.clear();
        }
    }
    // n < 0: an encoding error; the result stays empty.

    va_end(again);
    va_end(args);
    return result;
}

ConversionResult convertUTF(const std::string& source, UTF16* target, size_t capacity,
                            size_t* written)
{
    const UTF8* s = reinterpret_cast<const UTF8*>(source.data());
    UTF16* t = target;
    const ConversionResult result = ConvertUTF8toUTF16(&s, s + source.size(), &t,
                                                       target + capacity, strictConversion);
    if (written)
        *written = static_cast<size_t>(t - target);
    return result;
}

bool UTF8ToUTF16(const std::string& utf8, std::u16string& outUtf16)
{
    if (utf8.empty()) {
        outUtf16.clear();
        return true;
    }
    // UTF-8 never needs more UTF-16 units than it has bytes.
    std::u16string buffer(utf8.size(), u'\0');
    size_t written = 0;
    if (convertUTF(utf8, &buffer[0], buffer.size(), &written) != conversionOK)
        return false;

    // An encoded U+0000 ends the text, as it would for a C string.
    const size_t zero = buffer.find(u'\0');
    outUtf16.assign(buffer, 0, std::min(written, zero));
    return true;
}

bool convertUTF16ToUTF8(const std::u16string& source, std::string& out)
{
    out.clear();
    if (source.empty())
        return true;

    const char16_t* begin = source.data();
    const char16_t* end = begin + source.size();

    // A swapped byte-order mark: the whole text has the other byte order.
    std::u16string swapped;
    if (*begin == 0xFFFE) {
        swapped = source;
        for (char16_t& unit : swapped)
            unit = static_cast<char16_t>((unit >> 8) | (unit << 8));
        begin = swapped.data();
        end = begin + swapped.size();
    }
    if (*begin == 0xFEFF)
        ++begin;

    // A unit gives at most three bytes (a surrogate pair gives four).
    std::string buffer(static_cast<size_t>(end - begin) * 3, '\0');
    UTF8* first = reinterpret_cast<UTF8*>(&buffer[0]);
    UTF8* t = first;
    if (ConvertUTF16toUTF8(&begin, end, &t, first + buffer.size(), strictConversion)
        != conversionOK)
        return false;
    buffer.resize(static_cast<size_t>(t - first));
    out = std::move(buffer);
    return true;
}

bool UTF16ToUTF8(const std::u16string& utf16, std::string& outUtf8)
{
    return convertUTF16ToUTF8(utf16, outUtf8);
}

long getCharacterCountInUTF8String(const std::string& utf8)
{
    return getUTF8StringLength(reinterpret_cast<const UTF8*>(utf8.c_str()));
}

bool isUnicodeSpace(char16_t ch)
{
    return (ch >= 0x0009 && ch <= 0x000D) || ch == 0x0020 || ch == 0x0085 || ch == 0x00A0
        || ch == 0x1680 || (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029
        || ch == 0x202F || ch == 0x205F || ch == 0x3000;
}

bool isCJKUnicode(char16_t ch)
{
    return (ch >= 0x2E80 && ch <= 0x2FDF)    // radicals
        || (ch >= 0x2FF0 && ch <= 0x30FF)    // description characters, punctuation, kana
        || (ch >= 0x3100 && ch <= 0x31BF)    // bopomofo, hangul jamo, kanbun
        || (ch >= 0x31C0 && ch <= 0x4DFF)    // strokes, enclosed, extension A
        || (ch >= 0x4E00 && ch <= 0x9FBF)    // unified ideographs
        || (ch >= 0xAC00 && ch <= 0xD7AF)    // hangul syllables
        || (ch >= 0xF900 && ch <= 0xFAFF)    // compatibility ideographs
        || (ch >= 0xFE30 && ch <= 0xFE4F);   // compatibility forms
}

void trimUTF16Vector(std::vector<char16_t>& str)
{
    size_t keep = str.size();
    while (keep > 0 && isUnicodeSpace(str[keep - 1]))
        --keep;
    str.erase(str.begin() + static_cast<std::ptrdiff_t>(keep), str.end());
}

long getIndexOfLastNotChar16(const std::vector<char16_t>& str, char16_t c)
{
    for (size_t i = str.size(); i-- > 0;) {
        if (str[i] != c)
            return static_cast<long>(i);
    }
    return -1;
}

} // namespace StringUtils
} // namespace cc
