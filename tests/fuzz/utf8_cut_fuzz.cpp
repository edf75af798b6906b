// Cutting UTF-8 strings by characters (the UI helper that rich text and text
// fields call with text from outside). The first byte is the start
// character, the second the count (0xFF: to the end; 0xFE: the largest count
// short of it, so start + count wraps), the rest the string. A cut is a piece
// of the string, and two cuts meeting at a character join into the one cut
// to the end.

#include "FuzzSupport.h"

#include "ui/UIHelper.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvid::fuzz::quietLog();
    if (size < 2)
        return 0;
    const size_t start = data[0];
    const size_t count = data[1] == 0xFF ? std::string::npos : data[1] == 0xFE ? std::string::npos - 1 : data[1];
    const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);

    using cc::ui::Helper;
    const std::string cut = Helper::getSubStringOfUTF8String(text, start, count);
    if (cut.size() > text.size() || (!cut.empty() && text.find(cut) == std::string::npos))
        std::abort();
    const std::string tail = Helper::getSubStringOfUTF8String(text, start, std::string::npos);
    if (tail.size() > text.size() || text.compare(text.size() - tail.size(), tail.size(), tail) != 0)
        std::abort();
    if (count != std::string::npos && count != std::string::npos - 1 &&
        cut + Helper::getSubStringOfUTF8String(text, start + count, std::string::npos) != tail)
        std::abort();
    if (count == std::string::npos - 1 && cut != tail)
        std::abort(); // start + count saturates
    return 0;
}
