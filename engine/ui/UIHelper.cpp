#include "ui/UIHelper.h"

namespace cc::ui {

namespace {

// Byte length of the character that `lead` starts, or 0 when it starts none.
size_t utf8CharLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 0;
}

} // namespace

std::string Helper::getSubStringOfUTF8String(const std::string& str, std::string::size_type start,
                                             std::string::size_type length)
{
    if (length == 0)
        return "";
    // start + length saturates: a count reaching past the largest index means
    // to the end.
    const size_t endChar = length > std::string::npos - start ? std::string::npos : start + length;

    size_t begin = std::string::npos;
    size_t end = str.size();
    bool endFound = false;
    size_t index = 0;
    size_t offset = 0;
    // Every lead byte is checked, so a damaged string gives "" wherever the
    // damage lies. Offsets stay within the string: a character cut short by
    // the end of the string ends there.
    while (offset < str.size()) {
        if (index == start)
            begin = offset;
        if (index == endChar && !endFound) {
            end = offset;
            endFound = true;
        }
        const size_t n = utf8CharLength(static_cast<unsigned char>(str[offset]));
        if (n == 0)
            return "";
        offset = n > str.size() - offset ? str.size() : offset + n;
        ++index;
    }
    if (begin == std::string::npos)
        return "";
    return str.substr(begin, end - begin);
}

} // namespace cc::ui
