#pragma once
// __String: the reference-counted string wrapper that older script bindings
// and readers still create.

#include "base/Clonable.h"
#include "base/Ref.h"

#include <cstddef>
#include <string>

namespace cc {

class __String : public Ref, public Clonable {
public:
    __String() = default;
    explicit __String(const char* str);
    explicit __String(const std::string& str);
    ~__String() override;

    // A new autoreleased object holding a copy of the text.
    static __String* create(const std::string& str);
    // The bytes as a C string (ending at the first zero byte); null for null
    // bytes.
    static __String* createWithData(const unsigned char* data, size_t nLen);
    // The whole file as text through the file utilities ("" when unreadable).
    static __String* createWithContentsOfFile(const std::string& filename);

    const char* getCString() const { return _string.c_str(); }
    int length() const { return static_cast<int>(_string.length()); }
    // strcmp of the text with str.
    int compare(const char* str) const;

    // 0 / false for the empty string; atoi, or the engine's atof for the
    // floating forms.
    int intValue() const;
    unsigned int uintValue() const;
    float floatValue() const;
    double doubleValue() const;
    // False for "", "0" and "false"; true for anything else.
    bool boolValue() const;

    // True when the object is a __String with the same bytes.
    virtual bool isEqual(const Ref* object);
    // An autoreleased copy.
    __String* clone() const override;

    std::string _string;
};

} // namespace cc
