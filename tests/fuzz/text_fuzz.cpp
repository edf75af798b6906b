// Base64 and the UTF-8/UTF-16 converters on arbitrary bytes: decoding never
// overruns, what decodes re-encodes to the same bytes, and a UTF-8 text that
// converts to UTF-16 converts back unchanged (up to its first U+0000).

#include "base/Base64.h"
#include "base/StringUtils.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    unsigned char* decoded = nullptr;
    int decodedLength = cc::base64Decode(data, unsigned(size), &decoded);
    if (decoded) {
        char* encoded = nullptr;
        int encodedLength = cc::base64Encode(decoded, unsigned(decodedLength), &encoded);
        if (encoded) {
            unsigned char* again = nullptr;
            int againLength = cc::base64Decode(reinterpret_cast<unsigned char*>(encoded),
                                               unsigned(encodedLength), &again);
            if (againLength != decodedLength || (again && std::memcmp(again, decoded, size_t(decodedLength)) != 0))
                std::abort();
            std::free(again);
            std::free(encoded);
        }
        std::free(decoded);
    }

    std::string utf8(reinterpret_cast<const char*>(data), size);
    std::u16string utf16;
    if (cc::StringUtils::UTF8ToUTF16(utf8, utf16)) {
        // The UTF-16 text ends at the first U+0000, and a leading U+FEFF or
        // U+FFFE is a byte-order mark to the way back: the rest returns.
        std::string expected = utf8.substr(0, utf8.find('\0'));
        const bool marked = !utf16.empty() && (utf16[0] == 0xFEFF || utf16[0] == 0xFFFE);
        std::string back;
        if (!marked && (!cc::StringUtils::UTF16ToUTF8(utf16, back) || back != expected))
            std::abort();
    }
    std::u16string raw(size / 2, u'\0');
    if (size >= 2)
        std::memcpy(&raw[0], data, raw.size() * 2);
    std::string out;
    cc::StringUtils::UTF16ToUTF8(raw, out);
    return 0;
}
