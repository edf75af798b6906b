/*
 * Drives the rewarded-video flow: requests go to _core, which chooses a network, builds its
 * adapter and loads or shows it, and the adapter's outcomes come back through adapterDidGetEvent.
 * That method shows or falls back to another network where needed and then tells the listener. The
 * listener is only weakly held, so it is locked for each event.
 */
#include "sdk/QZAdVideoManager.h"

#include "base/Log.h"

namespace qz {

std::shared_ptr<QZAdVideoManagerImpl> QZAdVideoManagerImpl::sharedManager()
{
    // Made once and kept for the process (never destroyed: the current
    // adapter holds the manager too).
    static auto* manager = new std::shared_ptr<QZAdVideoManagerImpl>(std::make_shared<QZAdVideoManagerImpl>());
    return *manager;
}

std::shared_ptr<QZAdVideoManagerImpl>
QZAdVideoManagerImpl::managerWithDelegate(std::weak_ptr<QZAdVideoManagerDelegate> delegate,
                                          std::shared_ptr<QZViewController> controller)
{
    std::shared_ptr<QZAdVideoManagerImpl> manager = sharedManager();
    manager->initWithDelegate(std::move(delegate), std::move(controller));
    return manager;
}

void QZAdVideoManagerImpl::initWithDelegate(std::weak_ptr<QZAdVideoManagerDelegate> delegate,
                                            std::shared_ptr<QZViewController> controller)
{
    // The listener and host must be set before the load, which hands the listener to the new
    // adapter and the host to its load call.
    _core.start(std::move(delegate), std::move(controller));
    loadAdVideo();
}

void QZAdVideoManagerImpl::setDelegate(std::weak_ptr<QZAdVideoManagerDelegate> delegate)
{
    _core.setDelegate(std::move(delegate));
}

// The first call parses the cache file; later ones return the same object without parsing until
// stopAdapter or reset clears the core's pointer.
QZAdViewConfig* QZAdVideoManagerImpl::config() { return _core.config(); }

bool QZAdVideoManagerImpl::isReady() { return _core.isReady(); }

void QZAdVideoManagerImpl::nextNetworkAdapter() { _core.nextNetworkAdapter(); }

void QZAdVideoManagerImpl::currAdapterLoad() { _core.currAdapterLoad(shared_from_this()); }

// Passing false also cancels an earlier load-and-show request. The result is false when no adapter
// could be built or the adapter's own load returns false.
bool QZAdVideoManagerImpl::loadAdVideo() { return _core.load(shared_from_this(), false); }

bool QZAdVideoManagerImpl::showAdVideo() { return _core.show(); }

// The request outlives a failed load: the fallback leaves the flag alone, so the next network's ad
// is shown once it loads.
void QZAdVideoManagerImpl::videoLoadAdShow() { _core.load(shared_from_this(), true); }

void QZAdVideoManagerImpl::AdVideoIsShow() { _core.showIfAsked(); }

void QZAdVideoManagerImpl::nextAdapterAds() { _core.nextAdapterAds(shared_from_this()); }

void QZAdVideoManagerImpl::adapterDidGetEvent(QZAdVideoAdapter* adapter, int32_t event, const QZError* error)
{
    if (!adapter)
        return;
    // Keeps the current adapter alive to the end of this method. The fallback or a listener may
    // replace it while its own reportEvent is still on the call stack.
    std::shared_ptr<QZAdVideoAdapter> keep = _core.currAdapter();
    std::shared_ptr<QZAdVideoManagerDelegate> d = _core.delegate();
    const std::string name = adapter->networkName();
    switch (event) {
    case AdLoaded:
        cc::log("== %s video load finished ", name.c_str());
        // A load-and-show request is served before the listener hears of the load, so events
        // raised during the show call can reach it ahead of videoDidLoadAd.
        AdVideoIsShow();
        // Showing may run listener code that sets another listener, so the one locked above could
        // be out of date.
        d = _core.delegate();
        if (d && d->videoDidLoadAd)
            d->videoDidLoadAd(this);
        break;
    case AdLoadFailed: {
        cc::log("== %s video load error ", name.c_str());
        // Copied before the fallback, which may release whatever the pointer refers to. A null
        // error becomes an empty domain with code 0.
        const QZError err = error ? *error : QZError {};
        nextAdapterAds();
        d = _core.delegate();
        // The choice is told whether the listener can take a failure report, and its answer
        // decides whether this failure is passed on.
        if (_core.choice().takeFailureReport(d && d->videoFailToLoadAd))
            d->videoFailToLoadAd(this, err);
        break;
    }
    case AdDismissed:
        cc::log("== %s video ad dismiss ", name.c_str());
        if (d && d->videoDidDismissScreen)
            d->videoDidDismissScreen(this);
        break;
    case AdWillLeaveApplication:
        cc::log("== %s video will enter backround ", name.c_str());
        if (d && d->videoApplicationWillEnterBackground)
            d->videoApplicationWillEnterBackground(this);
        break;
    case AdShown:
        cc::log("== %s video show ad finished ", name.c_str());
        if (d && d->videoDidPresentScreen)
            d->videoDidPresentScreen(this);
        break;
    case AdClicked:
        cc::log("== %s video click ad ", name.c_str());
        if (d && d->videoClicked)
            d->videoClicked(this);
        break;
    case AdRewardCompleted:
        cc::log("== %s video reward completed", name.c_str());
        if (d && d->videoRewardCompleted)
            d->videoRewardCompleted(this);
        break;
    default:
        break;
    }
}

// Unlike reset, this keeps the listener and the load-and-show flag.
void QZAdVideoManagerImpl::stopAdapter() { _core.stopAdapter(); }

void QZAdVideoManagerImpl::reset() { _core.reset(); }

} // namespace qz
