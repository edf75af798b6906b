#include "base/Utils.h"

#include <sys/time.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace cc {

const char* engineVersion()
{
    return "corvid 3.3";
}

namespace utils {

double gettime()
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return double(tv.tv_sec) + double(tv.tv_usec) / 1000000.0;
}

namespace {

// Keeps at most 7 characters after the first '.', as long as the cut falls
// inside the 255 characters that are looked at.
double cutAndParse(std::string text)
{
    auto dot = text.find('.');
    if (dot != std::string::npos && dot + 8 < text.size())
        text.resize(dot + 8);
    return std::atof(text.c_str());
}

} // namespace

double atof(const char* text)
{
    if (!text)
        return 0.0;
    std::string buf(text, strnlen(text, 255));

    // Split into sign, integer digits, fraction digits and exponent.
    size_t i = 0;
    while (i < buf.size() && std::isspace(static_cast<unsigned char>(buf[i])))
        ++i;
    std::string sign;
    if (i < buf.size() && (buf[i] == '+' || buf[i] == '-'))
        sign = buf[i++];
    size_t intStart = i;
    while (i < buf.size() && std::isdigit(static_cast<unsigned char>(buf[i])))
        ++i;
    std::string intDigits = buf.substr(intStart, i - intStart);
    std::string fracDigits;
    if (i < buf.size() && buf[i] == '.') {
        size_t fracStart = ++i;
        while (i < buf.size() && std::isdigit(static_cast<unsigned char>(buf[i])))
            ++i;
        fracDigits = buf.substr(fracStart, i - fracStart);
    }
    // No digits: nothing to cut; the C library's reader still names "inf" and "nan".
    if (intDigits.empty() && fracDigits.empty())
        return std::atof(buf.c_str());

    // No exponent: the plain textual cut.
    size_t e = i;
    if (e >= buf.size() || (buf[e] != 'e' && buf[e] != 'E'))
        return cutAndParse(buf);
    size_t j = e + 1;
    bool negExp = false;
    if (j < buf.size() && (buf[j] == '+' || buf[j] == '-'))
        negExp = buf[j++] == '-';
    size_t expStart = j;
    long exponent = 0;
    while (j < buf.size() && std::isdigit(static_cast<unsigned char>(buf[j]))) {
        if (exponent < 100000)
            exponent = exponent * 10 + (buf[j] - '0');
        ++j;
    }
    if (j == expStart) // "1.5e" is 1.5 followed by junk
        return cutAndParse(buf.substr(0, e));
    if (negExp)
        exponent = -exponent;
    if (exponent > 400 || exponent < -400) // overflow or underflow either way
        return std::atof(buf.c_str());

    // A plain textual cut would drop the exponent of "1.23456789e5"; move the point by
    // the exponent first, then apply the cut to the plain form.
    std::string digits = intDigits + fracDigits;
    long point = long(intDigits.size()) + exponent;
    if (point <= 0) {
        digits.insert(0, size_t(-point) + 1, '0');
        point = 1;
    } else if (point > long(digits.size())) {
        digits.append(size_t(point) - digits.size(), '0');
    }
    std::string plain = sign + digits.substr(0, size_t(point)) + "." + digits.substr(size_t(point));
    auto dot = plain.find('.');
    if (dot + 8 < plain.size())
        plain.resize(dot + 8);
    return std::strtod(plain.c_str(), nullptr);
}

} // namespace utils
} // namespace cc
