#include "sdk/QZAdVideoManager.h"

#include "sdk/QZAdVideoAdapter.h"

#include "base/Log.h"

namespace qz {

std::shared_ptr<QZAdVideoManagerImpl> QZAdVideoManagerImpl::sharedManager()
{
    // Made once and kept for the process (never destroyed: the current
    // adapter holds the manager too).
    static auto* manager = new std::shared_ptr<QZAdVideoManagerImpl>(std::make_shared<QZAdVideoManagerImpl>());
    return *manager;
}

std::shared_ptr<QZAdVideoManagerImpl> QZAdVideoManagerImpl::managerWithDelegate(std::weak_ptr<QZAdVideoManagerDelegate> delegate,
                                                                              std::shared_ptr<QZViewController> controller)
{
    std::shared_ptr<QZAdVideoManagerImpl> manager = sharedManager();
    manager->initWithDelegate(std::move(delegate), std::move(controller));
    return manager;
}

void QZAdVideoManagerImpl::initWithDelegate(std::weak_ptr<QZAdVideoManagerDelegate> delegate,
                                            std::shared_ptr<QZViewController> controller)
{
    _parent = std::move(controller);
    _delegate = std::move(delegate);
    loadAdVideo();
}

void QZAdVideoManagerImpl::setDelegate(std::weak_ptr<QZAdVideoManagerDelegate> delegate)
{
    _delegate = delegate;
    if (_currAdapter)
        _currAdapter->delegate = std::move(delegate);
}

QZAdViewConfig* QZAdVideoManagerImpl::config()
{
    if (!_config) {
        _config = QZAdViewConfig::sharedAdViewConfig();
        _config->parseConfig();
    }
    return _config;
}

bool QZAdVideoManagerImpl::isReady()
{
    std::shared_ptr<QZAdVideoAdapter> adapter = _currAdapter;
    return adapter && adapter->isReady();
}

void QZAdVideoManagerImpl::nextNetworkAdapter()
{
    _choice.nextNetworkAdapter(*config());
}

void QZAdVideoManagerImpl::currAdapterLoad()
{
    QZAdNetworkConfigPtr net = _choice.netConfig();
    std::shared_ptr<QZAdVideoAdapter> adapter
        = QZAdVideoAdapter::create(net ? net->videoClass : nullptr, _delegate, shared_from_this(), net, config());
    if (!adapter)
        cc::log("== Not find the right platform. please try again.");
    _lastAdapter = _currAdapter;
    _currAdapter = adapter;
}

bool QZAdVideoManagerImpl::loadAdVideo()
{
    _isLoadAndShow = false;
    nextNetworkAdapter();
    currAdapterLoad();
    std::shared_ptr<QZAdVideoAdapter> adapter = _currAdapter;
    return adapter && adapter->loadAdVideo(_parent);
}

bool QZAdVideoManagerImpl::showAdVideo()
{
    std::shared_ptr<QZAdVideoAdapter> adapter = _currAdapter;
    return adapter && adapter->showAdVideo(_parent);
}

void QZAdVideoManagerImpl::videoLoadAdShow()
{
    _isLoadAndShow = true;
    nextNetworkAdapter();
    currAdapterLoad();
    if (std::shared_ptr<QZAdVideoAdapter> adapter = _currAdapter)
        adapter->loadAdVideo(_parent);
}

void QZAdVideoManagerImpl::AdVideoIsShow()
{
    if (!_isLoadAndShow)
        return;
    if (std::shared_ptr<QZAdVideoAdapter> adapter = _currAdapter)
        adapter->showAdVideo(_parent);
}

void QZAdVideoManagerImpl::nextAdapterAds()
{
    if (!_choice.nextAdapterAds(*config()))
        return;
    currAdapterLoad();
    if (std::shared_ptr<QZAdVideoAdapter> adapter = _currAdapter)
        adapter->loadAdVideo(_parent);
}

void QZAdVideoManagerImpl::adapterDidGetEvent(QZAdVideoAdapter* adapter, int32_t event, const QZError* error)
{
    if (!adapter)
        return;
    std::shared_ptr<QZAdVideoAdapter> keep = _currAdapter;
    std::shared_ptr<QZAdVideoManagerDelegate> d = _delegate.lock();
    const std::string name = adapter->networkName();
    switch (event) {
    case AdLoaded:
        cc::log("== %s video load finished ", name.c_str());
        AdVideoIsShow();
        d = _delegate.lock();
        if (d && d->videoDidLoadAd)
            d->videoDidLoadAd(this);
        break;
    case AdLoadFailed: {
        cc::log("== %s video load error ", name.c_str());
        const QZError err = error ? *error : QZError {};
        nextAdapterAds();
        d = _delegate.lock();
        if (_choice.takeFailureReport(d && d->videoFailToLoadAd))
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

void QZAdVideoManagerImpl::stopAdapter()
{
    if (std::shared_ptr<QZAdVideoAdapter> adapter = _currAdapter)
        adapter->stopBeingDelegate();
    _currAdapter.reset();
    _parent.reset();
    _lastAdapter.reset();
    _choice.clearNetConfig();
    _config = nullptr;
}

void QZAdVideoManagerImpl::reset()
{
    stopAdapter();
    _delegate.reset();
    _isLoadAndShow = false;
}

} // namespace qz
