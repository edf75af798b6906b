#pragma once
// The application's listener. Every message is optional: an empty function
// is a message the listener does not answer, and the SDK skips it. The SDK
// holds its listener without owning it (a destroyed listener hears
// nothing). Messages arrive on the main thread.

#include "sdk/QZError.h"

#include "base/Value.h"

#include <functional>
#include <string>
#include <vector>

namespace qz {

struct QZSDKDelegate {
    std::function<void()> AdInitDidFinished;
    std::function<void(const QZError&)> AdItDidFailed;

    std::function<void()> bannerDidReceiveAdView;
    std::function<void(const QZError&)> bannerFailRequestAdView;
    std::function<void()> bannerDidPresentAd;
    std::function<void()> bannerDidDismissAd;
    std::function<void()> bannerApplicationWillEnterBackground;

    std::function<void()> interstitialDidLoadAd;
    std::function<void(const QZError&)> interstitialFailToLoadAd;
    std::function<void()> interstitialDidPresentScreen;
    std::function<void()> interstitialDidDismissScreen;
    std::function<void()> interstitialApplicationWillEnterBackground;

    std::function<void()> videoDidLoadAd;
    std::function<void(const QZError&)> videoFailToLoadAd;
    std::function<void()> videoDidPresentScreen;
    std::function<void()> videoDidDismissScreen;
    std::function<void()> videoApplicationWillEnterBackground;
    std::function<void()> videoRewardCompleted;

    std::function<std::string()> testDevices;
    std::function<bool()> isGPS;

    // Payment: the store product identifiers; an error; the purchase record
    // or the restore map (as values until the payment side has its records).
    std::function<void(const std::vector<std::string>&)> PayInitDidFinished;
    std::function<void(const QZError&)> PayInitDidFailed;
    std::function<void(const cc::Value&)> paySuccessWithProduct;
    std::function<void(const cc::Value&)> payFailedWithProduct;
    std::function<void()> loginDidFinished;
    std::function<void()> loginFailed;
};

} // namespace qz
