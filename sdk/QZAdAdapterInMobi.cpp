/*
 * Drives InMobi banners, interstitials and rewarded videos, each adapter holding one ad object at
 * a time. A load checks that the library class exists, reads the placement id from the network
 * record, starts the library, builds the object and makes the adapter its weak listener. The
 * object's callback texts come back through onAdCallback and go on as reportEvent codes. The
 * banner reports a refused load as an event, while the other two return false. Interstitial and
 * video adapters keep their object between loads, and a show needs a load before it.
 */
#include "sdk/QZAdAdapterInMobi.h"

#include "sdk/QZAdAdapterSupport.h"

#include "base/Log.h"

namespace qz {

namespace {

// The placement id of the unit-id text, logged when it is not a number. Such
// a text usually reads as placement 0, a unit that does not exist; it is
// refused here, so the load fails at once instead of asking for nothing.
bool placementOf(const std::string& text, int64_t* id)
{
    if (parsePlacementId(text, id))
        return true;
    cc::log("== InMobi placement id is not a 64-bit number: \"%s\"", text.c_str());
    return false;
}

void startInMobi(const std::weak_ptr<QZAdNetworkConfig>& record)
{
    fakenet::startLibrary("InMobi", recordText(record, &QZAdNetworkConfig::key));
}

} // namespace

// ---------------------------------------------------------------- banner

const QZAdapterClass& QZAdBannerAdapterInMobi::adapterClass()
{
    // A function-local static keeps one address for the whole process, which matters because the
    // registry stores the bare pointer. Only the banner maker is filled in.
    static const QZAdapterClass cls { "QZAdBannerAdapterInMobi",
                                      [] { return std::shared_ptr<QZAdBannerAdapter>(std::make_shared<QZAdBannerAdapterInMobi>()); } };
    return cls;
}

void QZAdBannerAdapterInMobi::getAd()
{
    int64_t placement = 0;
    // The class test comes first, so without the library the id is neither read nor logged. Both
    // refusals report BannerAdFailed because getAd has no return value; on a first call
    // adNetworkView is still null here.
    if (!fakenet::classExists(fakenet::cls::INMOBI_BANNER)
        || !placementOf(recordText(networkConfig, &QZAdNetworkConfig::bannerID), &placement)) {
        reportEvent(BannerAdFailed, adNetworkView);
        return;
    }
    startInMobi(networkConfig);
    fakenet::record("InMobi logLevel 2");
    _banner = fakenet::make("InMobi", "banner");
    _banner->view = std::make_shared<QZView>(cc::Rect(0, 0, 320, 50));
    // The parsed number is written back as text, so "+007" reaches the object as "7".
    _banner->unit = std::to_string(placement);
    // View, unit and listener are set before load, so a callback raised inside load finds them.
    _banner->setListener(weakListener(this));
    _banner->settings["autoRefresh"] = "on";
    _banner->settings["refreshInterval"] = "10";
    _banner->load();
    adNetworkView = _banner->view;
}

void QZAdBannerAdapterInMobi::stopBeingDelegate()
{
    adNetworkView.reset();
    viewController.reset();
}

void QZAdBannerAdapterInMobi::onAdCallback(const std::string& callback, const QZError* error, int)
{
    // Taken from _banner and not from adNetworkView, which getAd sets only after load returns and
    // stopBeingDelegate clears. The failure branch passes adNetworkView, so its view can be null.
    // Texts that match no branch are dropped.
    std::shared_ptr<QZView> banner = _banner ? _banner->view : nullptr;
    if (callback == "loaded")
        reportEvent(BannerAdReceived, banner);
    else if (callback == "failed")
        reportEvent(BannerAdFailed, adNetworkView, error);
    else if (callback == "didPresent")
        reportEvent(BannerAdShown, banner);
    else if (callback == "didDismiss")
        reportEvent(BannerAdModalDismissed, banner);
    else if (callback == "willLeave")
        reportEvent(BannerAdWillLeaveApplication, banner);
}

// ---------------------------------------------------------------- interstitial

const QZAdapterClass& QZAdInstlAdapterInMobi::adapterClass()
{
    // The empty braces skip the banner maker, so QZAdBannerAdapter::create returns null for this
    // class.
    static const QZAdapterClass cls { "QZAdInstlAdapterInMobi", {},
                                      [] { return std::shared_ptr<QZAdInstlAdapter>(std::make_shared<QZAdInstlAdapterInMobi>()); } };
    return cls;
}

bool QZAdInstlAdapterInMobi::loadAdInstl(const std::shared_ptr<QZViewController>&)
{
    if (!fakenet::classExists(fakenet::cls::INMOBI_INTERSTITIAL) || !fakenet::classExists(fakenet::cls::INMOBI_SDK))
        return false;
    // The library start, the object and its unit are set up once per adapter; later loads reuse
    // them and do not read the placement id again. A refused id leaves imadInstl null, so the next
    // load reads it afresh.
    if (!imadInstl) {
        int64_t placement = 0;
        if (!placementOf(recordText(netConfig, &QZAdNetworkConfig::InstlID), &placement))
            return false;
        startInMobi(netConfig);
        imadInstl = fakenet::make("InMobi", "interstitial");
        imadInstl->unit = std::to_string(placement);
    }
    imadInstl->setListener(weakListener(this));
    _instlController = imadInstl;
    imadInstl->load();
    return true;
}

bool QZAdInstlAdapterInMobi::showAdInstl(const std::shared_ptr<QZViewController>& controller)
{
    // stopBeingDelegate clears this weak reference but keeps imadInstl, so after a stop the show
    // returns false although isReady can still be true. The next load sets it again.
    std::shared_ptr<fakenet::AdObject> instl = _instlController.lock();
    if (!instl || !isReady())
        return false;
    // An unusable controller raises AdLoadFailed besides returning false, whereas an ad that is
    // missing or not ready returns false without an event.
    if (!QZViewController::isUsable(controller)) {
        reportEvent(AdLoadFailed);
        return false;
    }
    instl->presentedFrom = controller;
    instl->present();
    return true;
}

bool QZAdInstlAdapterInMobi::isReady()
{
    return imadInstl && imadInstl->ready;
}

void QZAdInstlAdapterInMobi::stopBeingDelegate()
{
    _instlController.reset();
    adInstlManager.reset();
}

void QZAdInstlAdapterInMobi::onAdCallback(const std::string& callback, const QZError* error, int)
{
    if (callback == "loaded")
        reportEvent(AdLoaded);
    else if (callback == "failed")
        reportEvent(AdLoadFailed, error);
    else if (callback == "didPresent")
        reportEvent(AdShown);
    else if (callback == "didDismiss")
        reportEvent(AdDismissed);
    else if (callback == "willLeave")
        reportEvent(AdWillLeaveApplication);
}

// ---------------------------------------------------------------- rewarded video

const QZAdapterClass& QZAdVideoAdapterInMobi::adapterClass()
{
    static const QZAdapterClass cls { "QZAdVideoAdapterInMobi", {}, {},
                                      [] { return std::shared_ptr<QZAdVideoAdapter>(std::make_shared<QZAdVideoAdapterInMobi>()); } };
    return cls;
}

bool QZAdVideoAdapterInMobi::loadAdVideo(const std::shared_ptr<QZViewController>&)
{
    if (!fakenet::classExists(fakenet::cls::INMOBI_INTERSTITIAL) || !fakenet::classExists(fakenet::cls::INMOBI_SDK))
        return false;
    if (!imVideo) {
        int64_t placement = 0;
        if (!placementOf(recordText(netConfig, &QZAdNetworkConfig::videoID), &placement))
            return false;
        startInMobi(netConfig);
        imVideo = fakenet::make("InMobi", "video");
        imVideo->unit = std::to_string(placement);
    }
    imVideo->setListener(weakListener(this));
    _videoController = imVideo;
    imVideo->load();
    isOvertime = true;
    return true;
}

bool QZAdVideoAdapterInMobi::showAdVideo(const std::shared_ptr<QZViewController>& controller)
{
    std::shared_ptr<fakenet::AdObject> video = _videoController.lock();
    if (!video || !video->ready)
        return false;
    if (!QZViewController::isUsable(controller)) {
        reportEvent(AdLoadFailed);
        return false;
    }
    video->presentedFrom = controller;
    video->present();
    return true;
}

bool QZAdVideoAdapterInMobi::isReady()
{
    return imVideo && imVideo->ready;
}

void QZAdVideoAdapterInMobi::stopBeingDelegate()
{
    _videoController.reset();
}

void QZAdVideoAdapterInMobi::isovertime()
{
    if (!isOvertime)
        return;
    // Cleared before the report, since a load started from inside it raises the flag again and a
    // later clear would wipe that out. A second call without a new load reports nothing.
    isOvertime = false;
    reportEvent(AdLoadFailed);
}

void QZAdVideoAdapterInMobi::onAdCallback(const std::string& callback, const QZError* error, int)
{
    if (callback == "loaded") {
        isOvertime = false;
        reportEvent(AdLoaded);
    } else if (callback == "failed") {
        isOvertime = false;
        reportEvent(AdLoadFailed, error);
    } else if (callback == "didPresent") {
        reportEvent(AdShown);
    } else if (callback == "didDismiss") {
        reportEvent(AdDismissed);
    } else if (callback == "willLeave") {
        reportEvent(AdWillLeaveApplication);
    } else if (callback == "rewarded") {
        reportEvent(AdRewardCompleted);
    }
}

} // namespace qz
