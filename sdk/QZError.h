#pragma once
// The error the SDK hands its listeners: a domain text and a negative code,
// with no further information.

#include <string>

namespace qz {

struct QZError {
    std::string domain;
    int code = 0;
};

} // namespace qz
