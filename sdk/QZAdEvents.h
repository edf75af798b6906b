#pragma once
// The outcome codes adapters report to their managers. The banner order
// (shown 2, clicked 3, dismissed 4, leave 5) differs from the full-screen
// order (dismissed 2, leave 3, shown 4, clicked 5); both are fixed.

#include <cstdint>

namespace qz {

enum QZBannerAdEvent : int32_t {
    BannerAdReceived = 0,
    BannerAdFailed = 1,
    BannerAdShown = 2,
    BannerAdClicked = 3,
    BannerAdDismissed = 4,
    BannerAdWillLeaveApplication = 5,
    BannerAdModalShown = 6,
    BannerAdModalDismissed = 7,
};

enum QZFullScreenAdEvent : int32_t {
    AdLoaded = 0,
    AdLoadFailed = 1,
    AdDismissed = 2,
    AdWillLeaveApplication = 3,
    AdShown = 4,
    AdClicked = 5,
    AdRewardCompleted = 6, // video only
};

} // namespace qz
