/*
 * Wraps a std::string in a reference-counted object and converts its text to numbers and booleans.
 * The factories and clone build their result through create, which hands it back autoreleased, so
 * a caller that keeps it must retain it. The number conversions and compare read the text as a C
 * string and stop at a zero byte, while isEqual and clone use the whole std::string.
 */
#include "platform/DeprecatedString.h"

#include "base/Utils.h"
#include "platform/FileUtils.h"

#include <cstdlib>
#include <cstring>

namespace cc {

__String::__String(const char* str) : _string(str ? str : "") {}

__String::__String(const std::string& str) : _string(str) {}

__String::~__String() = default;

__String* __String::create(const std::string& str)
{
    auto* ret = new __String(str);
    ret->autorelease();
    return ret;
}

__String* __String::createWithData(const unsigned char* data, size_t nLen)
{
    if (!data) {
        return nullptr;
    }
    // Zero-terminated copy, read back as a C string.
    std::string bytes(reinterpret_cast<const char*>(data), nLen);
    // Going through c_str() cuts the text at the first zero byte: the bytes 'a', 'b', 0, 'c' give
    // "ab".
    return create(std::string(bytes.c_str()));
}

__String* __String::createWithContentsOfFile(const std::string& filename)
{
    FileUtils* files = FileUtils::getInstance();
    return create(files ? files->getStringFromFile(filename) : std::string());
}

int __String::compare(const char* str) const
{
    return std::strcmp(getCString(), str ? str : "");
}

int __String::intValue() const
{
    return _string.empty() ? 0 : std::atoi(_string.c_str());
}

unsigned int __String::uintValue() const
{
    return _string.empty() ? 0 : static_cast<unsigned int>(std::atoi(_string.c_str()));
}

float __String::floatValue() const
{
    return _string.empty() ? 0.0f : static_cast<float>(utils::atof(_string.c_str()));
}

double __String::doubleValue() const
{
    return _string.empty() ? 0.0 : utils::atof(_string.c_str());
}

bool __String::boolValue() const
{
    return !(_string.empty() || _string == "0" || _string == "false");
}

bool __String::isEqual(const Ref* object)
{
    // The cast gives null for a null object or one of another type, so both count as unequal.
    const auto* other = dynamic_cast<const __String*>(object);
    return other && other->_string == _string;
}

__String* __String::clone() const
{
    return create(_string);
}

} // namespace cc
