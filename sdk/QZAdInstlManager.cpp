#include "sdk/QZAdInstlManager.h"

#include "sdk/QZAdInstlAdapter.h"

#include "base/Log.h"

namespace qz {

std::shared_ptr<QZAdInstlManagerImpl> QZAdInstlManagerImpl::sharedManager()
{
    // Made once and kept for the process (never destroyed: the current
    // adapter holds the manager too).
    static auto* manager = new std::shared_ptr<QZAdInstlManagerImpl>(std::make_shared<QZAdInstlManagerImpl>());
    return *manager;
}

std::shared_ptr<QZAdInstlManagerImpl> QZAdInstlManagerImpl::managerWithDelegate(std::weak_ptr<QZAdInstlManagerDelegate> delegate,
                                                                              std::shared_ptr<QZViewController> controller)
{
    std::shared_ptr<QZAdInstlManagerImpl> manager = sharedManager();
    manager->initWithDelegate(std::move(delegate), std::move(controller));
    return manager;
}

void QZAdInstlManagerImpl::initWithDelegate(std::weak_ptr<QZAdInstlManagerDelegate> delegate,
                                            std::shared_ptr<QZViewController> controller)
{
    _parent = std::move(controller);
    _delegate = std::move(delegate);
    loadAdInstl();
}

void QZAdInstlManagerImpl::setDelegate(std::weak_ptr<QZAdInstlManagerDelegate> delegate)
{
    _delegate = delegate;
    if (_currAdapter)
        _currAdapter->delegate = std::move(delegate);
}

QZAdViewConfig* QZAdInstlManagerImpl::config()
{
    if (!_config) {
        _config = QZAdViewConfig::sharedAdViewConfig();
        _config->parseConfig();
    }
    return _config;
}

bool QZAdInstlManagerImpl::isReady()
{
    std::shared_ptr<QZAdInstlAdapter> adapter = _currAdapter;
    return adapter && adapter->isReady();
}

void QZAdInstlManagerImpl::nextNetworkAdapter()
{
    _choice.nextNetworkAdapter(*config());
}

void QZAdInstlManagerImpl::currAdapterLoad()
{
    QZAdNetworkConfigPtr net = _choice.netConfig();
    std::shared_ptr<QZAdInstlAdapter> adapter
        = QZAdInstlAdapter::create(net ? net->instlClass : nullptr, _delegate, shared_from_this(), net, config());
    if (!adapter)
        cc::log("== Not find the right platform. please try again.");
    _lastAdapter = _currAdapter;
    _currAdapter = adapter;
}

bool QZAdInstlManagerImpl::loadAdInstl()
{
    _isLoadAndShow = false;
    nextNetworkAdapter();
    currAdapterLoad();
    std::shared_ptr<QZAdInstlAdapter> adapter = _currAdapter;
    return adapter && adapter->loadAdInstl(_parent);
}

bool QZAdInstlManagerImpl::showAdInstl()
{
    std::shared_ptr<QZAdInstlAdapter> adapter = _currAdapter;
    return adapter && adapter->showAdInstl(_parent);
}

void QZAdInstlManagerImpl::instlLoadAdShow()
{
    _isLoadAndShow = true;
    nextNetworkAdapter();
    currAdapterLoad();
    if (std::shared_ptr<QZAdInstlAdapter> adapter = _currAdapter)
        adapter->loadAdInstl(_parent);
}

void QZAdInstlManagerImpl::AdInstlIsShow()
{
    if (!_isLoadAndShow)
        return;
    if (std::shared_ptr<QZAdInstlAdapter> adapter = _currAdapter)
        adapter->showAdInstl(_parent);
}

void QZAdInstlManagerImpl::nextAdapterAds()
{
    if (!_choice.nextAdapterAds(*config()))
        return;
    currAdapterLoad();
    if (std::shared_ptr<QZAdInstlAdapter> adapter = _currAdapter)
        adapter->loadAdInstl(_parent);
}

void QZAdInstlManagerImpl::adapterDidGetEvent(QZAdInstlAdapter* adapter, int32_t event, const QZError* error)
{
    if (!adapter)
        return;
    std::shared_ptr<QZAdInstlAdapter> keep = _currAdapter;
    std::shared_ptr<QZAdInstlManagerDelegate> d = _delegate.lock();
    const std::string name = adapter->networkName();
    switch (event) {
    case AdLoaded:
        cc::log("== %s Instl load finised ", name.c_str());
        AdInstlIsShow();
        d = _delegate.lock();
        if (d && d->interstitialDidLoadAd)
            d->interstitialDidLoadAd(this);
        break;
    case AdLoadFailed: {
        cc::log("== %s Instl load fail ", name.c_str());
        const QZError err = error ? *error : QZError {};
        nextAdapterAds();
        d = _delegate.lock();
        if (_choice.takeFailureReport(d && d->interstitialFailToLoadAd))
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
    default:
        break;
    }
}

void QZAdInstlManagerImpl::stopDelegate()
{
    if (std::shared_ptr<QZAdInstlAdapter> adapter = _currAdapter)
        adapter->stopBeingDelegate();
    _currAdapter.reset();
    _parent.reset();
    _lastAdapter.reset();
    _choice.clearNetConfig();
    _config = nullptr;
}

void QZAdInstlManagerImpl::reset()
{
    stopDelegate();
    _delegate.reset();
    _isLoadAndShow = false;
}

} // namespace qz
