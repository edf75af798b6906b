#pragma once
// The SDK's settings, kept with the engine's other settings (Configuration)
// under the "sdk." keys below and read at each use. None of them is ever
// written to the log; the keys appear there only masked (see mask).
//
//   sdk.server               "" : scheme, host and port of the SDK server
//                                  ("https://ads.example:8443"); empty sends
//                                  no request at all (the offline path)
//   sdk.app_id               "" : the application id the application shell
//                                  starts the SDK with
//   sdk.analytics.key        the analytics client's application key
//   sdk.analytics.server     the analytics server's address
//   sdk.timeout.show_ad      10 : seconds the show-ad check may block
//   sdk.timeout.config       60 : seconds for the configuration download
//   sdk.reply_limit          1 MiB : largest reply or cache file read
//   sdk.reload_delay         30 : seconds before an interstitial reload
//                                  that follows a reported load failure

#include <cstddef>
#include <string>

namespace qz {

class QZSettings {
public:
    static std::string server();
    static std::string applicationId();
    static std::string analyticsKey();
    static std::string analyticsServer();
    static double showAdTimeout();
    static double configTimeout();
    static size_t replyLimit();
    static double reloadDelay();

    // A secret as a log line may show it: its first two characters, then
    // one '*' per further character, at most eight ("ab********").
    static std::string mask(const std::string& secret);

    // The built-in values (the analytics key and address), for tests.
    static const char* const kDefaultAnalyticsKey;
    static const char* const kDefaultAnalyticsServer;
};

} // namespace qz
