#pragma once
// Seam to the ad managers (filled by the managers' round): the banner view
// and the interstitial and video managers the facade requests, drives and
// listens to, and their listener protocols. Until a factory is installed
// with QZSdk::setAdManagerFactory, ad requests create no manager and every
// ad operation acts on nothing.

#include "sdk/QZError.h"
#include "sdk/QZView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qz {

class QZAdBannerView;
class QZAdInstlManager;
class QZAdVideoManager;
class QZAdBannerAdapter;
class QZAdInstlAdapter;
class QZAdVideoAdapter;

// Listener protocols of the managers; an empty function is a message the
// listener does not answer.
struct QZBannerDelegate {
    std::function<std::string()> bannertestDevices;
    std::function<bool()> bannerisGPS;
    std::function<void(QZAdBannerView*)> bannerDidReceiveAdView;
    std::function<void(QZAdBannerView*, const QZError&)> bannerFailRequestAdView;
    std::function<void(QZAdBannerView*)> bannerDidPresentAd;
    std::function<void(QZAdBannerView*)> bannerDidDismissAd;
    std::function<void(QZAdBannerView*)> bannerApplicationWillEnterBackground;
    std::function<void(QZAdBannerView*)> bannerClicked;
};

struct QZAdInstlManagerDelegate {
    std::function<std::string()> instltestDevices;
    std::function<bool()> instlisGPS;
    std::function<void(QZAdInstlManager*)> interstitialDidLoadAd;
    std::function<void(QZAdInstlManager*, const QZError&)> interstitialFailToLoadAd;
    std::function<void(QZAdInstlManager*)> interstitialDidPresentScreen;
    std::function<void(QZAdInstlManager*)> interstitialDidDismissScreen;
    std::function<void(QZAdInstlManager*)> interstitialClicked;
    std::function<void(QZAdInstlManager*)> interstitialApplicationWillEnterBackground;
};

struct QZAdVideoManagerDelegate {
    std::function<std::string()> videotestDevices;
    std::function<void(QZAdVideoManager*)> videoDidLoadAd;
    std::function<void(QZAdVideoManager*, const QZError&)> videoFailToLoadAd;
    std::function<void(QZAdVideoManager*)> videoDidPresentScreen;
    std::function<void(QZAdVideoManager*)> videoDidDismissScreen;
    std::function<void(QZAdVideoManager*)> videoClicked;
    std::function<void(QZAdVideoManager*)> videoApplicationWillEnterBackground;
    std::function<void(QZAdVideoManager*)> videoRewardCompleted;
};

// The banner manager: a view of 320 x 50 points that hosts the network's
// banner.
class QZAdBannerView : public QZView {
public:
    using QZView::QZView;
    virtual void setDelegate(std::weak_ptr<QZBannerDelegate> delegate) = 0;
    virtual void stopDelegate() = 0;
    // The view controller whose view hosts the banner.
    virtual std::shared_ptr<QZViewController> viewController() const = 0;
    // adapter:didGetEvent:AdView:error: an adapter's outcome (QZBannerAdEvent;
    // the view and the error may be null).
    virtual void adapterDidGetEvent(QZAdBannerAdapter* adapter, int32_t event, std::shared_ptr<QZView> view,
                                    const QZError* error) = 0;
};

class QZAdInstlManager {
public:
    virtual ~QZAdInstlManager() = default;
    virtual void setDelegate(std::weak_ptr<QZAdInstlManagerDelegate> delegate) = 0;
    virtual bool isReady() = 0;
    virtual bool loadAdInstl() = 0;
    virtual bool showAdInstl() = 0;
    virtual void instlLoadAdShow() = 0;
    virtual void stopDelegate() = 0;
    // adapter:didGetEvent:error: an adapter's outcome (QZFullScreenAdEvent).
    virtual void adapterDidGetEvent(QZAdInstlAdapter* adapter, int32_t event, const QZError* error) = 0;
};

class QZAdVideoManager {
public:
    virtual ~QZAdVideoManager() = default;
    virtual void setDelegate(std::weak_ptr<QZAdVideoManagerDelegate> delegate) = 0;
    virtual bool isReady() = 0;
    virtual bool loadAdVideo() = 0;
    virtual bool showAdVideo() = 0;
    virtual void videoLoadAdShow() = 0;
    // adapter:didGetEvent:error: an adapter's outcome (QZFullScreenAdEvent).
    virtual void adapterDidGetEvent(QZAdVideoAdapter* adapter, int32_t event, const QZError* error) = 0;
    // adapter:VideoCompleted:skipped: accepted and ignored.
    virtual void adapterVideoCompleted(QZAdVideoAdapter*, bool /*completed*/, bool /*skipped*/) {}
};

// Creates the managers for the facade's ad requests. Creating a manager
// starts its first load. The interstitial and video managers are single
// instances: a second request re-initialises the same object.
class QZAdManagerFactory {
public:
    virtual ~QZAdManagerFactory() = default;
    virtual std::shared_ptr<QZAdBannerView> requestAdViewViewWithDelegate(std::weak_ptr<QZBannerDelegate> delegate,
                                                                          std::shared_ptr<QZViewController> controller) = 0;
    virtual std::shared_ptr<QZAdInstlManager> instlManagerWithDelegate(std::weak_ptr<QZAdInstlManagerDelegate> delegate,
                                                                       std::shared_ptr<QZViewController> controller) = 0;
    virtual std::shared_ptr<QZAdVideoManager> videoManagerWithDelegate(std::weak_ptr<QZAdVideoManagerDelegate> delegate,
                                                                       std::shared_ptr<QZViewController> controller) = 0;
};

} // namespace qz
