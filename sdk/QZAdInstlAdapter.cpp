/*
 * Builds interstitial adapters from an adapter class and gives them their link back to the manager
 * and listener. Outcomes go to the manager through reportEvent, while questions about test devices
 * and GPS go straight to the listener.
 */
#include "sdk/QZAdInstlAdapter.h"

namespace qz {

std::shared_ptr<QZAdInstlAdapter> QZAdInstlAdapter::create(const QZAdapterClass* cls,
                                                           std::weak_ptr<QZAdInstlManagerDelegate> delegate,
                                                           std::shared_ptr<QZAdInstlManager> manager,
                                                           std::weak_ptr<QZAdNetworkConfig> networkConfig, QZAdViewConfig* config)
{
    // A class may exist without an interstitial maker, so both are checked before the call, and a
    // maker that returns null is handled the same way.
    if (!cls || !cls->makeInstl)
        return nullptr;
    std::shared_ptr<QZAdInstlAdapter> adapter = cls->makeInstl();
    if (!adapter)
        return nullptr;
    adapter->_className = cls->name;
    adapter->initWithIndtlDelegate(std::move(delegate), std::move(manager), std::move(networkConfig), config);
    return adapter;
}

// The parameters d and viewConfig are named differently from the header because delegate and
// config are fields here and would be shadowed.
QZAdInstlAdapter* QZAdInstlAdapter::initWithIndtlDelegate(std::weak_ptr<QZAdInstlManagerDelegate> d,
                                                          std::shared_ptr<QZAdInstlManager> manager,
                                                          std::weak_ptr<QZAdNetworkConfig> networkConfig, QZAdViewConfig* viewConfig)
{
    delegate = std::move(d);
    adInstlManager = std::move(manager);
    netConfig = std::move(networkConfig);
    config = viewConfig;
    return this;
}

void QZAdInstlAdapter::reportEvent(int32_t event, const QZError* error)
{
    // Without a manager the event is dropped. The manager receives a raw pointer to this adapter,
    // and error may be null.
    if (adInstlManager)
        adInstlManager->adapterDidGetEvent(this, event, error);
}

std::string QZAdInstlAdapter::testDevices() const
{
    // The listener is held weakly, so it is locked for the length of the call. A listener that is
    // gone or has no handler gives an empty string; isGPS gives false in the same cases.
    std::shared_ptr<QZAdInstlManagerDelegate> d = delegate.lock();
    return d && d->instltestDevices ? d->instltestDevices() : std::string();
}

bool QZAdInstlAdapter::isGPS() const
{
    std::shared_ptr<QZAdInstlManagerDelegate> d = delegate.lock();
    return d && d->instlisGPS ? d->instlisGPS() : false;
}

} // namespace qz
