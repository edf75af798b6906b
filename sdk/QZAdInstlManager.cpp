/*
 * Drives interstitial ads through one process-wide manager. Loading, showing and network choice
 * are passed on to _core, and this class adds the shared instance and the translation of adapter
 * events into listener calls. Requests that may build an adapter hand _core a shared pointer to
 * the manager, because the adapter keeps one to report back through adapterDidGetEvent.
 */
#include "sdk/QZAdInstlManager.h"

#include "base/Log.h"

namespace qz {

std::shared_ptr<QZAdInstlManagerImpl> QZAdInstlManagerImpl::sharedManager()
{
    // Made once and kept for the process (never destroyed: the current
    // adapter holds the manager too).
    static auto* manager = new std::shared_ptr<QZAdInstlManagerImpl>(std::make_shared<QZAdInstlManagerImpl>());
    return *manager;
}

std::shared_ptr<QZAdInstlManagerImpl>
QZAdInstlManagerImpl::managerWithDelegate(std::weak_ptr<QZAdInstlManagerDelegate> delegate,
                                          std::shared_ptr<QZViewController> controller)
{
    // Callers that kept the pointer from an earlier request hold this same object, so a new
    // request changes the listener and host for them as well.
    std::shared_ptr<QZAdInstlManagerImpl> manager = sharedManager();
    manager->initWithDelegate(std::move(delegate), std::move(controller));
    return manager;
}

void QZAdInstlManagerImpl::initWithDelegate(std::weak_ptr<QZAdInstlManagerDelegate> delegate,
                                            std::shared_ptr<QZViewController> controller)
{
    // The listener and host must be in place before the load, which may need both. The result of
    // loadAdInstl is ignored here, so the caller learns the outcome from listener events.
    _core.start(std::move(delegate), std::move(controller));
    loadAdInstl();
}

void QZAdInstlManagerImpl::setDelegate(std::weak_ptr<QZAdInstlManagerDelegate> delegate)
{
    _core.setDelegate(std::move(delegate));
}

QZAdViewConfig* QZAdInstlManagerImpl::config() { return _core.config(); }

bool QZAdInstlManagerImpl::isReady() { return _core.isReady(); }

void QZAdInstlManagerImpl::nextNetworkAdapter() { _core.nextNetworkAdapter(); }

void QZAdInstlManagerImpl::currAdapterLoad() { _core.currAdapterLoad(shared_from_this()); }

bool QZAdInstlManagerImpl::loadAdInstl() { return _core.load(shared_from_this(), false); }

bool QZAdInstlManagerImpl::showAdInstl() { return _core.show(); }

// Uses the same load as loadAdInstl but with the flag set to true, which asks for the ad to be
// shown once loaded. The result is dropped.
void QZAdInstlManagerImpl::instlLoadAdShow() { _core.load(shared_from_this(), true); }

void QZAdInstlManagerImpl::AdInstlIsShow() { _core.showIfAsked(); }

void QZAdInstlManagerImpl::nextAdapterAds() { _core.nextAdapterAds(shared_from_this()); }

// Codes follow QZFullScreenAdEvent, not the banner order: 2 means dismissed here but shown for a
// banner, so an adapter using the wrong enum would trigger the wrong callback.
void QZAdInstlManagerImpl::adapterDidGetEvent(QZAdInstlAdapter* adapter, int32_t event, const QZError* error)
{
    if (!adapter)
        return;
    // Holds the adapter that was current on entry, since the fallback or a listener call may
    // replace it while this handler is still running.
    std::shared_ptr<QZAdInstlAdapter> keep = _core.currAdapter();
    std::shared_ptr<QZAdInstlManagerDelegate> d = _core.delegate();
    const std::string name = adapter->networkName();
    switch (event) {
    case AdLoaded:
        cc::log("== %s Instl load finised ", name.c_str());
        // A pending load-and-show request is served before the listener hears of the load. The
        // listener is then fetched again, because showing can run code that replaces it.
        AdInstlIsShow();
        d = _core.delegate();
        if (d && d->interstitialDidLoadAd)
            d->interstitialDidLoadAd(this);
        break;
    case AdLoadFailed: {
        cc::log("== %s Instl load fail ", name.c_str());
        // The error is copied before nextAdapterAds, which may release whatever owns it. The
        // listener is called only if takeFailureReport returns true.
        const QZError err = error ? *error : QZError {};
        nextAdapterAds();
        d = _core.delegate();
        if (_core.choice().takeFailureReport(d && d->interstitialFailToLoadAd))
            d->interstitialFailToLoadAd(this, err);
        break;
    }
    case AdDismissed:
        cc::log("== %s Instl ad dismiss ", name.c_str());
        if (d && d->interstitialDidDismissScreen)
            d->interstitialDidDismissScreen(this);
        break;
    case AdWillLeaveApplication:
        cc::log("== %s Instl will ebter background ", name.c_str());
        if (d && d->interstitialApplicationWillEnterBackground)
            d->interstitialApplicationWillEnterBackground(this);
        break;
    case AdShown:
        cc::log("== %s Instl did show ad ", name.c_str());
        if (d && d->interstitialDidPresentScreen)
            d->interstitialDidPresentScreen(this);
        break;
    case AdClicked:
        cc::log("== %s Instl click ad ", name.c_str());
        if (d && d->interstitialClicked)
            d->interstitialClicked(this);
        break;
    // AdRewardCompleted (6) belongs to video and is ignored here, as are unknown codes.
    default:
        break;
    }
}

void QZAdInstlManagerImpl::stopDelegate() { _core.stopAdapter(); }

void QZAdInstlManagerImpl::reset() { _core.reset(); }

} // namespace qz
