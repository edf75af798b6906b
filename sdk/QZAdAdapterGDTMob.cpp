/*
 * Runs banner and interstitial ads of the "GDT" network. An adapter makes a new ad object for each
 * request, gives it the key and unit id from the network record, attaches itself as listener and
 * calls load. The app's delegate may supply a location choice, which is copied into the settings
 * before loading. Callback names then come in through onAdCallback and leave as reportEvent codes,
 * until stopBeingDelegate detaches the object and releases it.
 */
#include "sdk/QZAdAdapterGDTMob.h"

#include "sdk/QZAdAdapterSupport.h"

#include "base/Log.h"

namespace qz {

// ---------------------------------------------------------------- banner

const QZAdapterClass& QZAdBannerAdapterGDTMob::adapterClass()
{
    static const QZAdapterClass cls { "QZAdBannerAdapterGDTMob",
                                      [] { return std::shared_ptr<QZAdBannerAdapter>(std::make_shared<QZAdBannerAdapterGDTMob>()); } };
    return cls;
}

void QZAdBannerAdapterGDTMob::getAd()
{
    // A missing class is reported as a failure, so the receiver of the events learns that no
    // banner will come.
    if (!fakenet::classExists(fakenet::cls::GDT_BANNER)) {
        reportEvent(BannerAdFailed);
        return;
    }
    bannerView = fakenet::make("GDT", "banner");
    bannerView->view = std::make_shared<QZView>(cc::Rect(0, 0, 320, 50));
    // The key goes on the object itself; there is no separate library start as with Chance.
    bannerView->key = recordText(networkConfig, &QZAdNetworkConfig::key);
    bannerView->unit = recordText(networkConfig, &QZAdNetworkConfig::bannerID);
    bannerView->setListener(weakListener(this));
    bannerView->presentedFrom = viewController;
    bannerView->settings["refreshInterval"] = "30";
    bannerView->settings["closeButton"] = "hidden";
    // The delegate is held weakly and its bannerisGPS callable is optional. If either is absent,
    // "location" is not set at all, which differs from an explicit "0".
    std::shared_ptr<QZBannerDelegate> d = adViewDelegate.lock();
    if (d && d->bannerisGPS)
        bannerView->settings["location"] = d->bannerisGPS() ? "1" : "0";
    bannerView->load();
    adNetworkView = bannerView->view;
}

void QZAdBannerAdapterGDTMob::stopBeingDelegate()
{
    // The object is detached before it is released, since another owner could keep it alive and it
    // would go on calling this adapter. The check makes a repeated stop harmless, which matters
    // because memoryWarning also leads here.
    if (bannerView) {
        bannerView->setListener({});
        bannerView->presentedFrom.reset();
    }
    bannerView.reset();
    // The view has to leave its superview while the pointer is still held; a reset alone would
    // leave it on screen, owned by its parent.
    if (adNetworkView)
        adNetworkView->removeFromSuperview();
    adNetworkView.reset();
    viewController.reset();
    bannerView.reset();
}

void QZAdBannerAdapterGDTMob::onAdCallback(const std::string& callback, const QZError* error, int)
{
    // Events pass adNetworkView, which is null once the adapter has been stopped. memoryWarning
    // sends no event and tears the banner down instead, so a new getAd is needed to show one
    // again.
    if (callback == "loaded")
        reportEvent(BannerAdReceived, adNetworkView);
    else if (callback == "failed")
        reportEvent(BannerAdFailed, adNetworkView, error);
    else if (callback == "exposed")
        reportEvent(BannerAdShown, adNetworkView);
    else if (callback == "didPresent")
        reportEvent(BannerAdModalShown, adNetworkView);
    else if (callback == "didDismiss")
        reportEvent(BannerAdModalDismissed, adNetworkView);
    else if (callback == "clicked")
        reportEvent(BannerAdClicked, adNetworkView);
    else if (callback == "willClose")
        reportEvent(BannerAdDismissed, adNetworkView);
    else if (callback == "willLeave")
        reportEvent(BannerAdWillLeaveApplication, adNetworkView);
    else if (callback == "memoryWarning")
        stopBeingDelegate();
}

// ---------------------------------------------------------------- interstitial

const QZAdapterClass& QZAdInstlAdapterGDTMob::adapterClass()
{
    static const QZAdapterClass cls { "QZAdInstlAdapterGDTMob", {},
                                      [] { return std::shared_ptr<QZAdInstlAdapter>(std::make_shared<QZAdInstlAdapterGDTMob>()); } };
    return cls;
}

bool QZAdInstlAdapterGDTMob::loadAdInstl(const std::shared_ptr<QZViewController>&)
{
    // The controller is not used for loading; the one that counts is passed to showAdInstl.
    if (!fakenet::classExists(fakenet::cls::GDT_INTERSTITIAL))
        return false;
    // Replaces the object of an earlier load, so isReady then speaks for the new request only.
    GDTMobInstl = fakenet::make("GDT", "interstitial");
    GDTMobInstl->key = recordText(netConfig, &QZAdNetworkConfig::key);
    GDTMobInstl->unit = recordText(netConfig, &QZAdNetworkConfig::InstlID);
    GDTMobInstl->setListener(weakListener(this));
    // As for the banner, the setting is written only when a living delegate offers the callable:
    // true gives "1", false gives "0".
    std::shared_ptr<QZAdInstlManagerDelegate> d = delegate.lock();
    if (d && d->instlisGPS)
        GDTMobInstl->settings["location"] = d->instlisGPS() ? "1" : "0";
    GDTMobInstl->load();
    cc::log("== GDT Instl start loading ...");
    return true;
}

bool QZAdInstlAdapterGDTMob::showAdInstl(const std::shared_ptr<QZViewController>& controller)
{
    // Only an unusable controller is reported as AdLoadFailed; an ad that is not ready returns
    // false without an event.
    if (!QZViewController::isUsable(controller)) {
        reportEvent(AdLoadFailed);
        return false;
    }
    if (!isReady())
        return false;
    GDTMobInstl->presentedFrom = controller;
    GDTMobInstl->present();
    return true;
}

bool QZAdInstlAdapterGDTMob::isReady()
{
    // The null test covers calls made before a load or after stopBeingDelegate.
    return GDTMobInstl && GDTMobInstl->ready;
}

void QZAdInstlAdapterGDTMob::stopBeingDelegate()
{
    // Cleared first so that no callback arrives here if the object outlives this pointer.
    if (GDTMobInstl)
        GDTMobInstl->setListener({});
    GDTMobInstl.reset();
}

void QZAdInstlAdapterGDTMob::onAdCallback(const std::string& callback, const QZError* error, int)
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
    else if (callback == "clicked")
        reportEvent(AdClicked);
}

} // namespace qz
