#pragma once
// Process-wide helper functions of the UI widgets: cutting UTF-8 strings by
// characters (rich text and text fields use it).

#include <string>

namespace cc::ui {

class Helper {
public:
    // The bytes of `length` characters of `str` from character number
    // `start`; std::string::npos (or any count reaching past the end) means
    // to the end of the string. The length of a character comes from its
    // first byte alone; a first byte that starts no character gives "", and
    // so does a start past the last character.
    static std::string getSubStringOfUTF8String(const std::string& str, std::string::size_type start,
                                                std::string::size_type length);
};

} // namespace cc::ui
