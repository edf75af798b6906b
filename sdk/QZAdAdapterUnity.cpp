#include "sdk/QZAdAdapterUnity.h"

#include "sdk/QZAdAdapterSupport.h"

#include "base/Log.h"

namespace qz {

namespace {
std::shared_ptr<fakenet::AdObject> unityAds()
{
    return fakenet::sharedObject("Unity", "video");
}
} // namespace

const QZAdapterClass& QZAdVideoAdapterUnity::adapterClass()
{
    static const QZAdapterClass cls { "QZAdVideoAdapterUnity", {}, {},
                                      [] { return std::shared_ptr<QZAdVideoAdapter>(std::make_shared<QZAdVideoAdapterUnity>()); } };
    return cls;
}

bool QZAdVideoAdapterUnity::loadAdVideo(const std::shared_ptr<QZViewController>& controller)
{
    if (!fakenet::classExists(fakenet::cls::UNITY_ADS))
        return false;
    isOvertime = true;
    const unsigned load = ++_loads;
    std::weak_ptr<QZAdVideoAdapter> self = weak_from_this();
    runAfterDelay(kLoadTimeout, [self, load] {
        if (std::shared_ptr<QZAdVideoAdapter> adapter = self.lock())
            static_cast<QZAdVideoAdapterUnity*>(adapter.get())->isovertime(load);
    });
    std::shared_ptr<fakenet::AdObject> ads = unityAds();
    if (ads->ready) {
        isOvertime = false;
        reportEvent(AdLoaded);
    }
    ads->key = recordText(netConfig, &QZAdNetworkConfig::key);
    fakenet::startLibrary("Unity", ads->key);
    ads->presentedFrom = controller;
    ads->setListener(weakListener(this));
    ads->load();
    cc::log("== unity start loading ...");
    return true;
}

bool QZAdVideoAdapterUnity::showAdVideo(const std::shared_ptr<QZViewController>& controller)
{
    std::shared_ptr<fakenet::AdObject> ads = unityAds();
    ads->presentedFrom = controller;
    if (!QZViewController::isUsable(controller)) {
        reportEvent(AdLoadFailed);
        return false;
    }
    if (!ads->ready)
        return false;
    ads->present();
    return true;
}

bool QZAdVideoAdapterUnity::isReady()
{
    return unityAds()->ready;
}

void QZAdVideoAdapterUnity::stopBeingDelegate()
{
    unityAds()->stopAll();
}

void QZAdVideoAdapterUnity::isovertime(unsigned load)
{
    // The usual check reads only the flag, so a check left over from an
    // earlier load could fail the current one; each check belongs to its load.
    if (load != _loads || !isOvertime)
        return;
    isOvertime = false;
    cc::log("== unity load 超时");
    // The library's ads are usually stopped after the failure is reported;
    // here before, as the report may start the next load at once, which a
    // later stop would end.
    unityAds()->stopAll();
    reportEvent(AdLoadFailed);
}

void QZAdVideoAdapterUnity::onAdCallback(const std::string& callback, const QZError*, int value)
{
    if (callback == "loaded") {
        isOvertime = false;
        reportEvent(AdLoaded);
    } else if (callback == "failed") {
        isOvertime = false;
        reportEvent(AdLoadFailed);
    } else if (callback == "didPresent") {
        reportEvent(AdShown);
    } else if (callback == "didDismiss") {
        reportEvent(AdDismissed);
    } else if (callback == "willLeave") {
        reportEvent(AdWillLeaveApplication);
    } else if (callback == "completed") {
        // value: non-zero when the viewer skipped the video.
        if (value == 0)
            reportEvent(AdRewardCompleted);
    }
}

} // namespace qz
