/*
 * Runs banner, interstitial and rewarded video ads of the "AdMob" network on fakenet ad objects.
 * An adapter first checks that the needed fakenet classes exist, then fills in the ad object (unit
 * id, listener, optional test devices) and calls load. Results come back later as callback names
 * in onAdCallback, which translates them into reportEvent codes. The full-screen adapters split
 * loading and showing into two calls, so the ad object is kept in a member between them.
 */
#include "sdk/QZAdAdapterAdMob.h"

#include "sdk/QZAdAdapterSupport.h"

#include "base/Log.h"

#include <chrono>

namespace qz {

namespace {

// Converting to duration<double> keeps the fraction: 1500 ms after the epoch gives 1.5. This is
// wall-clock time, so a clock adjustment between two calls shows in their difference.
double secondsSince1970()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// A request naming the test device when the listener gives one.
void applyTestDevices(fakenet::AdObject& obj, const std::string& devices)
{
    // An empty string leaves the setting as it was rather than clearing it, so a reused object
    // needs the key erased first, as loadAdVideo does.
    if (!devices.empty())
        obj.settings["testDevices"] = devices;
}

} // namespace

// ---------------------------------------------------------------- banner

const QZAdapterClass& QZAdBannerAdapterAdMob::adapterClass()
{
    // The static is built on the first call and the same reference is returned from then on; the
    // lambda makes a new adapter each time it is called.
    static const QZAdapterClass cls { "QZAdBannerAdapterAdMob",
                                      [] { return std::shared_ptr<QZAdBannerAdapter>(std::make_shared<QZAdBannerAdapterAdMob>()); } };
    return cls;
}

void QZAdBannerAdapterAdMob::getAd()
{
    // Both classes are required; without either one no banner is built and adNetworkView keeps its
    // value.
    if (!fakenet::classExists(fakenet::cls::ADMOB_BANNER) || !fakenet::classExists(fakenet::cls::ADMOB_REQUEST))
        return;
    _banner = fakenet::make("AdMob", "banner");
    _banner->view = std::make_shared<QZView>(cc::Rect(0, 0, 320, 50));
    _banner->unit = recordText(networkConfig, &QZAdNetworkConfig::bannerID);
    // Set before load, so that a callback raised during load already finds its receiver.
    _banner->setListener(weakListener(this));
    // Only a marker is stored in the settings, not the controller itself.
    if (viewController)
        _banner->settings["rootViewController"] = "set";
    applyTestDevices(*_banner, testDevices());
    _banner->settings["autoReload"] = "on";
    _banner->load();
    // The "loaded" callback assigns the same view, so the member is right whether load calls back
    // at once or later.
    adNetworkView = _banner->view;
}

void QZAdBannerAdapterAdMob::stopBeingDelegate()
{
    viewController.reset();
    adNetworkView.reset();
}

void QZAdBannerAdapterAdMob::onAdCallback(const std::string& callback, const QZError* error, int)
{
    // Null until getAd has made a banner; after that, events other than a failure carry this view.
    std::shared_ptr<QZView> view = _banner ? _banner->view : nullptr;
    if (callback == "loaded") {
        adNetworkView = view;
        reportEvent(BannerAdReceived, view);
    } else if (callback == "failed") {
        reportEvent(BannerAdFailed, nullptr, error);
    } else if (callback == "willPresent") {
        reportEvent(BannerAdShown, view);
    } else if (callback == "didDismiss") {
        // Reported as the end of a modal screen, not as BannerAdDismissed, which the Chance banner
        // uses for the same callback name.
        reportEvent(BannerAdModalDismissed, view);
    } else if (callback == "willLeave") {
        reportEvent(BannerAdWillLeaveApplication, view);
    }
}

// ---------------------------------------------------------------- interstitial

const QZAdapterClass& QZAdInstlAdapterAdMob::adapterClass()
{
    // The empty braces fill the banner factory's place, so this lambda lands in the interstitial
    // one.
    static const QZAdapterClass cls { "QZAdInstlAdapterAdMob", {},
                                      [] { return std::shared_ptr<QZAdInstlAdapter>(std::make_shared<QZAdInstlAdapterAdMob>()); } };
    return cls;
}

bool QZAdInstlAdapterAdMob::loadAdInstl(const std::shared_ptr<QZViewController>& controller)
{
    if (!controller || !fakenet::classExists(fakenet::cls::ADMOB_INTERSTITIAL)
        || !fakenet::classExists(fakenet::cls::ADMOB_REQUEST))
        return false;
    // Held weakly, so a load that is never shown does not keep the controller alive.
    parent = controller;
    AdmobInstl = fakenet::make("AdMob", "interstitial");
    AdmobInstl->unit = recordText(netConfig, &QZAdNetworkConfig::InstlID);
    AdmobInstl->setListener(weakListener(this));
    applyTestDevices(*AdmobInstl, testDevices());
    AdmobInstl->load();
    cc::log("== Admob Instl start loading ...");
    // True means only that loading has begun; success or failure arrives through onAdCallback.
    return true;
}

bool QZAdInstlAdapterAdMob::showAdInstl(const std::shared_ptr<QZViewController>& controller)
{
    // An unusable controller is also reported as AdLoadFailed, while a missing ad object below
    // just returns false.
    if (!QZViewController::isUsable(controller)) {
        reportEvent(AdLoadFailed);
        return false;
    }
    if (!AdmobInstl)
        return false;
    // Presented from the controller given at load, without a readiness check.
    AdmobInstl->presentedFrom = parent;
    AdmobInstl->present();
    return true;
}

bool QZAdInstlAdapterAdMob::isReady()
{
    return AdmobInstl && AdmobInstl->ready;
}

void QZAdInstlAdapterAdMob::stopBeingDelegate()
{
    // The listener is cleared before the pointer is dropped, because another owner could keep the
    // object alive and it would still call back here.
    if (AdmobInstl)
        AdmobInstl->setListener({});
    AdmobInstl.reset();
    parent.reset();
}

void QZAdInstlAdapterAdMob::onAdCallback(const std::string& callback, const QZError* error, int)
{
    // Names outside this chain are ignored without an event.
    if (callback == "loaded")
        reportEvent(AdLoaded);
    else if (callback == "failed")
        reportEvent(AdLoadFailed, error);
    else if (callback == "willPresent")
        reportEvent(AdShown);
    else if (callback == "didDismiss")
        reportEvent(AdDismissed);
    else if (callback == "willLeave")
        reportEvent(AdWillLeaveApplication);
}

// ---------------------------------------------------------------- rewarded video

const QZAdapterClass& QZAdVideoAdapterAdMob::adapterClass()
{
    static const QZAdapterClass cls { "QZAdVideoAdapterAdMob", {}, {},
                                      [] { return std::shared_ptr<QZAdVideoAdapter>(std::make_shared<QZAdVideoAdapterAdMob>()); } };
    return cls;
}

bool QZAdVideoAdapterAdMob::loadAdVideo(const std::shared_ptr<QZViewController>& controller)
{
    if (!controller || !fakenet::classExists(fakenet::cls::ADMOB_REWARDED)
        || !fakenet::classExists(fakenet::cls::ADMOB_REQUEST))
        return false;
    parent = controller;
    VideoAd = fakenet::sharedObject("AdMob", "video");
    VideoAd->setListener(weakListener(this));
    // The shared object keeps its settings between loads. If an earlier load stored "A" and
    // testDevices() is now empty, applyTestDevices would leave "A" in force without this erase.
    VideoAd->settings.erase("testDevices");
    applyTestDevices(*VideoAd, testDevices());
    VideoAd->unit = recordText(netConfig, &QZAdNetworkConfig::videoID);
    VideoAd->load();
    cc::log("== Admob video start loading ...");
    return true;
}

bool QZAdVideoAdapterAdMob::showAdVideo(const std::shared_ptr<QZViewController>& controller)
{
    if (!QZViewController::isUsable(controller)) {
        reportEvent(AdLoadFailed);
        return false;
    }
    if (!isReady())
        return false;
    // Uses the controller given to this call; parent, stored at load, is not consulted.
    VideoAd->presentedFrom = controller;
    VideoAd->present();
    return true;
}

bool QZAdVideoAdapterAdMob::isReady()
{
    return VideoAd && VideoAd->ready;
}

void QZAdVideoAdapterAdMob::stopBeingDelegate()
{
    // The object came from sharedObject, so dropping a pointer would not be enough to stop its
    // callbacks to this adapter.
    if (VideoAd)
        VideoAd->setListener({});
    videoManager.reset();
    parent.reset();
}

void QZAdVideoAdapterAdMob::onAdCallback(const std::string& callback, const QZError* error, int)
{
    if (callback == "loaded") {
        reportEvent(AdLoaded);
    } else if (callback == "failed") {
        reportEvent(AdLoadFailed, error);
    } else if (callback == "didPresent") {
        // Stamped before the event goes out, so a receiver of AdShown can already read it;
        // closeDate follows the same order.
        openDate = secondsSince1970();
        reportEvent(AdShown);
    } else if (callback == "didDismiss") {
        closeDate = secondsSince1970();
        reportEvent(AdDismissed);
    } else if (callback == "willLeave") {
        reportEvent(AdWillLeaveApplication);
    } else if (callback == "rewarded") {
        // The reward has its own event and does not depend on whether the dismissal came before or
        // after it.
        reportEvent(AdRewardCompleted);
    }
}

} // namespace qz
