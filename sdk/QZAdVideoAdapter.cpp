/*
 * Makes a network's video adapter from its class, ties it to the manager, listener and
 * configuration, and carries its outcomes back to the manager. create has to run before an adapter
 * can report, because both report methods do nothing while videoManager is null.
 */
#include "sdk/QZAdVideoAdapter.h"

namespace qz {

std::shared_ptr<QZAdVideoAdapter> QZAdVideoAdapter::create(const QZAdapterClass* cls,
                                                           std::weak_ptr<QZAdVideoManagerDelegate> delegate,
                                                           std::shared_ptr<QZAdVideoManager> manager,
                                                           std::weak_ptr<QZAdNetworkConfig> networkConfig, QZAdViewConfig* config)
{
    // An empty makeVideo marks a class without a video adapter; calling it would throw
    // std::bad_function_call.
    if (!cls || !cls->makeVideo)
        return nullptr;
    std::shared_ptr<QZAdVideoAdapter> adapter = cls->makeVideo();
    if (!adapter)
        return nullptr;
    adapter->_className = cls->name;
    adapter->initWithIndtlDelegate(std::move(delegate), std::move(manager), std::move(networkConfig), config);
    return adapter;
}

QZAdVideoAdapter* QZAdVideoAdapter::initWithIndtlDelegate(std::weak_ptr<QZAdVideoManagerDelegate> d,
                                                          std::shared_ptr<QZAdVideoManager> manager,
                                                          std::weak_ptr<QZAdNetworkConfig> networkConfig, QZAdViewConfig* viewConfig)
{
    delegate = std::move(d);
    // The adapter shares ownership of the manager whose core owns it as current adapter, so the
    // two keep each other alive until the core replaces or drops the adapter.
    videoManager = std::move(manager);
    netConfig = std::move(networkConfig);
    config = viewConfig;
    return this;
}

void QZAdVideoAdapter::reportEvent(int32_t event, const QZError* error)
{
    if (videoManager)
        videoManager->adapterDidGetEvent(this, event, error);
}

void QZAdVideoAdapter::reportCompleted(bool completed, bool skipped)
{
    if (videoManager)
        videoManager->adapterVideoCompleted(this, completed, skipped);
}

std::string QZAdVideoAdapter::testDevices() const
{
    // The listener is held weakly; once it is gone, or when it sets no callback, the answer is an
    // empty text.
    std::shared_ptr<QZAdVideoManagerDelegate> d = delegate.lock();
    return d && d->videotestDevices ? d->videotestDevices() : std::string();
}

} // namespace qz
