/*
 * Creates a banner adapter from its class record and ties it to its manager, listener and network
 * record. create calls the class's maker, names the adapter and fills in its references before
 * handing it out, so getAd can rely on them. The manager and listener are held weakly;
 * reportEvent, testDevices and isGPS lock them at each call and fall back to doing nothing, an
 * empty text or false.
 */
#include "sdk/QZAdBannerAdapter.h"

namespace qz {

std::shared_ptr<QZAdBannerAdapter> QZAdBannerAdapter::create(const QZAdapterClass* cls, std::weak_ptr<QZBannerDelegate> delegate,
                                                             std::weak_ptr<QZAdBannerView> view, QZAdViewConfig* config,
                                                             std::weak_ptr<QZAdNetworkConfig> networkConfig,
                                                             std::shared_ptr<QZViewController> controller)
{
    // makeBanner is left empty by interstitial and video classes, so one of those passed here
    // gives null.
    if (!cls || !cls->makeBanner)
        return nullptr;
    std::shared_ptr<QZAdBannerAdapter> adapter = cls->makeBanner();
    if (!adapter)
        return nullptr;
    // The maker does not pass the name on, and networkName is derived from this text.
    adapter->_className = cls->name;
    adapter->initWithAdViewDelegate(std::move(delegate), std::move(view), config, std::move(networkConfig), std::move(controller));
    return adapter;
}

QZAdBannerAdapter::~QZAdBannerAdapter()
{
    adNetworkView.reset();
    viewController.reset();
}

QZAdBannerAdapter* QZAdBannerAdapter::initWithAdViewDelegate(std::weak_ptr<QZBannerDelegate> delegate,
                                                             std::weak_ptr<QZAdBannerView> view, QZAdViewConfig* config,
                                                             std::weak_ptr<QZAdNetworkConfig> network,
                                                             std::shared_ptr<QZViewController> controller)
{
    adViewDelegate = std::move(delegate);
    adView = std::move(view);
    Config = config;
    networkConfig = std::move(network);
    viewController = std::move(controller);
    return this;
}

void QZAdBannerAdapter::reportEvent(int32_t event, std::shared_ptr<QZView> view, const QZError* error)
{
    // The lock also keeps the manager alive until it has handled the event.
    if (std::shared_ptr<QZAdBannerView> manager = adView.lock())
        manager->adapterDidGetEvent(this, event, std::move(view), error);
}

std::string QZAdBannerAdapter::testDevices() const
{
    std::shared_ptr<QZBannerDelegate> d = adViewDelegate.lock();
    // A listener can exist without this callback, so both are tested before the call.
    return d && d->bannertestDevices ? d->bannertestDevices() : std::string();
}

bool QZAdBannerAdapter::isGPS() const
{
    std::shared_ptr<QZBannerDelegate> d = adViewDelegate.lock();
    return d && d->bannerisGPS ? d->bannerisGPS() : false;
}

} // namespace qz
