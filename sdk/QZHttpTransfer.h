#pragma once
// The SDK's requests to its server: one HTTP POST with a body and a
// Content-Type, on libcurl under the engine's transfer rules (TLS
// verification on, http and https only). The reply body is capped: a
// larger one ends the transfer without data. Runs on the calling thread.

#include <cstddef>
#include <string>

namespace qz {

struct QZHttpResult {
    // True when the server answered (whatever its status); the body is then
    // the whole reply.
    bool hasData = false;
    long status = 0;
    std::string body;
    // Why there is no data (for the log).
    std::string error;
};

class QZHttpTransfer {
public:
    static QZHttpResult post(const std::string& url, const std::string& contentType, const std::string& body,
                             double timeoutSeconds, size_t maxReplyBytes);
};

} // namespace qz
