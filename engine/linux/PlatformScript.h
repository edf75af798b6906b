#pragma once
// The platform script of a whole-program run (`corvid --platform-script
// FILE`): a JSON object that sets what the stand-ins of the phone's
// services answer. Every member is optional:
//
//   {
//     "device": {"name": "Tester's phone"},
//     "reachability": {"localWiFi": "wifi", "internet": "wwan",
//                      "hosts": {"example.com": "none"}},
//     "alerts": [1, 0, "open"],            // the buttons clicked, in order
//     "analytics": {"config": {"key": "value"}},
//     "store": {
//       "canMakePayments": true,
//       "products": [{"id": "coins", "title": "Coins", "description": "100 coins",
//                     "price": 0.99, "priceLocale": "en_US@currency=USD"}],
//       "productsRequest": "answer" | "unanswered" | {"fail": {"code": 5, "text": "..."}},
//       "payments": {"coins": "purchased" | "cancelled" | "deferred"
//                             | {"fail": {"code": 0, "text": "..."}}}
//     }
//   }
//
// Statuses are "none", "wifi" or "wwan". A file that is not such an object
// is refused whole, with a reason, and nothing is set.

#include <string>

namespace cc {

class PlatformScript {
public:
    // Checks the text and, when it is a platform script, applies it to the
    // stand-ins. False with a one-line reason otherwise (nothing applied).
    static bool apply(const std::string& text, std::string& error);
    // The same for a file (read directly, so it may be applied before the
    // program's folders are set up).
    static bool applyFile(const std::string& path, std::string& error);
};

} // namespace cc
