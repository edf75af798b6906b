#pragma once
// The safety rules every libcurl transfer of the engine follows: TLS peer
// and host verification always on (against the system's certificate
// authorities, or a CA file when one is set), only http and https, on the
// first request and on every redirect, at most 10 redirects, no signals.
// Transfers without a CA file would usually skip the certificate checks;
// here they never do, so no transfer trusts an impostor server.

#include <string>

typedef void CURL;

namespace cc {
namespace network {

class TransferPolicy {
public:
    static constexpr long MAX_REDIRECTS = 10;

    // Initialises libcurl once for the process (any thread; later calls
    // wait for the first).
    static void globalInit();

    // A CA file (PEM) used by every transfer that has none of its own;
    // "" goes back to the system's authorities.
    static void setDefaultCAFile(const std::string& path);
    static std::string getDefaultCAFile();

    // Applies the rules to an easy handle; caFile "" means the default.
    // followRedirects turns on following (within the limit). False when
    // libcurl refuses one of the options: the handle must not be used then.
    static bool apply(CURL* handle, bool followRedirects, const std::string& caFile = "");

    // True when the text holds neither CR nor LF nor NUL: safe to put into
    // a header line.
    static bool isSafeHeaderText(const std::string& text);
};

} // namespace network
} // namespace cc
