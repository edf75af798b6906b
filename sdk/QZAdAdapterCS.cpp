/*
 * Runs banner, interstitial and rewarded video ads of the "Chance" network. Loading starts the
 * library with the record's key, then sets up an ad object and calls load on it. The full-screen
 * adapters store no ad pointer: they fetch the shared object by network and kind at each step, so
 * its state outlasts a single call. The video adapter also keeps flags that decide, as callbacks
 * come in, whether a load or a reward is to be reported.
 */
#include "sdk/QZAdAdapterCS.h"

#include "sdk/QZAdAdapterSupport.h"

#include "base/Log.h"

namespace qz {

// ---------------------------------------------------------------- banner

const QZAdapterClass& QZAdBannerAdapterCS::adapterClass()
{
    static const QZAdapterClass cls { "QZAdBannerAdapterCS",
                                      [] { return std::shared_ptr<QZAdBannerAdapter>(std::make_shared<QZAdBannerAdapterCS>()); } };
    return cls;
}

void QZAdBannerAdapterCS::getAd()
{
    // Without a living host the banner is still loaded; it is just not added to any view.
    std::shared_ptr<QZAdBannerView> host = adView.lock();
    // Kept across calls, so a repeated getAd reuses the same container until stopBeingDelegate
    // drops it.
    if (!pView)
        pView = std::make_shared<QZView>(cc::Rect(0, 0, 320, 50));
    if (host)
        host->addSubview(pView);
    // The library gets its key before an object is made from it; the load methods below keep the
    // same order.
    fakenet::startLibrary("Chance", recordText(networkConfig, &QZAdNetworkConfig::key));
    _banner = fakenet::make("Chance", "banner");
    _banner->view = std::make_shared<QZView>(cc::Rect(0, 0, 320, 50));
    _banner->setListener(weakListener(this));
    _banner->unit = recordText(networkConfig, &QZAdNetworkConfig::bannerID);
    _banner->load();
    // Goes into the host itself, as a sibling of pView and not inside it.
    if (host)
        host->addSubview(_banner->view);
}

void QZAdBannerAdapterCS::stopBeingDelegate()
{
    adNetworkView.reset();
    viewController.reset();
    bannerView.reset();
    pView.reset();
}

void QZAdBannerAdapterCS::onAdCallback(const std::string& callback, const QZError* error, int)
{
    // Failure and dismissal pass pView along; the other two events carry no view.
    if (callback == "loaded")
        reportEvent(BannerAdReceived);
    else if (callback == "failed")
        reportEvent(BannerAdFailed, pView, error);
    else if (callback == "willPresent")
        reportEvent(BannerAdShown);
    else if (callback == "didDismiss")
        reportEvent(BannerAdDismissed, pView);
}

// ---------------------------------------------------------------- interstitial

const QZAdapterClass& QZAdInstlAdapterCS::adapterClass()
{
    // The empty braces keep the banner factory's place, so the lambda fills the interstitial one.
    static const QZAdapterClass cls { "QZAdInstlAdapterCS", {},
                                      [] { return std::shared_ptr<QZAdInstlAdapter>(std::make_shared<QZAdInstlAdapterCS>()); } };
    return cls;
}

bool QZAdInstlAdapterCS::loadAdInstl(const std::shared_ptr<QZViewController>&)
{
    // The controller is not needed for loading, so only the class check can refuse; showAdInstl
    // takes the controller instead.
    if (!fakenet::classExists(fakenet::cls::CHANCE_INTERSTITIAL))
        return false;
    fakenet::startLibrary("Chance", recordText(netConfig, &QZAdNetworkConfig::key));
    std::shared_ptr<fakenet::AdObject> instl = fakenet::sharedObject("Chance", "interstitial");
    instl->settings["autoCloseAfterCountDown"] = "off";
    // Set on each load, since the object is shared and may have had another listener.
    instl->setListener(weakListener(this));
    instl->unit = recordText(netConfig, &QZAdNetworkConfig::InstlID);
    instl->load();
    instl->settings["closeWhenClicked"] = "off";
    instl->settings["loadNextWhenClosed"] = "off";
    cc::log("== CS Instl start loading ...");
    return true;
}

bool QZAdInstlAdapterCS::showAdInstl(const std::shared_ptr<QZViewController>& controller)
{
    if (!QZViewController::isUsable(controller)) {
        reportEvent(AdLoadFailed);
        return false;
    }
    std::shared_ptr<fakenet::AdObject> instl = fakenet::sharedObject("Chance", "interstitial");
    // Only a ready object is given the controller and presented.
    if (instl->ready) {
        instl->presentedFrom = controller;
        instl->present();
    }
    return true;
}

bool QZAdInstlAdapterCS::isReady()
{
    // The flag belongs to the shared object, so the answer is not tied to a load made by this
    // adapter.
    return fakenet::sharedObject("Chance", "interstitial")->ready;
}

void QZAdInstlAdapterCS::onAdCallback(const std::string& callback, const QZError* error, int)
{
    if (callback == "loaded")
        reportEvent(AdLoaded);
    else if (callback == "failed")
        reportEvent(AdLoadFailed, error);
    else if (callback == "didPresent")
        reportEvent(AdShown);
    else if (callback == "didDismiss")
        reportEvent(AdDismissed);
}

// ---------------------------------------------------------------- rewarded video

const QZAdapterClass& QZAdVideoAdapterCS::adapterClass()
{
    static const QZAdapterClass cls { "QZAdVideoAdapterCS", {}, {},
                                      [] { return std::shared_ptr<QZAdVideoAdapter>(std::make_shared<QZAdVideoAdapterCS>()); } };
    return cls;
}

bool QZAdVideoAdapterCS::loadAdVideo(const std::shared_ptr<QZViewController>&)
{
    // The flags are reset before load is called, because callbacks read them and would otherwise
    // judge this load by the previous one.
    isShow = false;
    isLoadSuccess = false;
    isFileReady = false;
    // The reward is allowed from the start and withheld only after a closeButton callback with
    // value 0.
    isReward = 1;
    fakenet::startLibrary("Chance", recordText(netConfig, &QZAdNetworkConfig::key));
    std::shared_ptr<fakenet::AdObject> video = fakenet::sharedObject("Chance", "video");
    video->unit = recordText(netConfig, &QZAdNetworkConfig::videoID);
    video->settings["rewardedMode"] = "off";
    video->setListener(weakListener(this));
    video->settings["coinLabel"] = "hidden";
    video->settings["orientation"] = "1";
    video->settings["wifiOnly"] = "off";
    video->load();
    cc::log("== CS video start loading ...");
    // From here isReady answers true until a queryResult with a nonzero value arrives.
    ready = true;
    return true;
}

bool QZAdVideoAdapterCS::showAdVideo(const std::shared_ptr<QZViewController>& controller)
{
    // Set before the checks, so once a show has been tried, even a refused one, a later fileReady
    // no longer reports AdLoaded.
    isShow = true;
    if (!QZViewController::isUsable(controller)) {
        reportEvent(AdLoadFailed);
        return false;
    }
    if (!isReady())
        return false;
    std::shared_ptr<fakenet::AdObject> video = fakenet::sharedObject("Chance", "video");
    video->presentedFrom = controller;
    video->present();
    return true;
}

void QZAdVideoAdapterCS::onAdCallback(const std::string& callback, const QZError* error, int value)
{
    if (callback == "queryResult") {
        // Zero means available: value 0 sets ready to true, value 1 sets it to false.
        ready = value == 0;
    } else if (callback == "fileReady") {
        // fileReady and requestSuccess may come in either order, yet one of each gives a single
        // AdLoaded. If fileReady is first, it reports and sets isFileReady, so requestSuccess
        // stays silent; if requestSuccess is first, isLoadSuccess silences fileReady.
        isFileReady = true;
        if (!isShow && !isLoadSuccess)
            reportEvent(AdLoaded);
    } else if (callback == "requestSuccess") {
        isLoadSuccess = true;
        if (!isFileReady)
            reportEvent(AdLoaded);
    } else if (callback == "failed") {
        reportEvent(AdLoadFailed, error);
    } else if (callback == "didPresent") {
        reportEvent(AdShown);
    } else if (callback == "closeButton") {
        // value: the will-close flag.
        reportEvent(AdDismissed);
        // With value 0 a playFinished that follows gives no reward; with value 1 isReward stays 1
        // and the reward is still reported. The next load sets it back to 1.
        if (value == 0)
            isReward = 0;
    } else if (callback == "playFinished") {
        if (isReward != 0)
            reportEvent(AdRewardCompleted);
    }
}

} // namespace qz
