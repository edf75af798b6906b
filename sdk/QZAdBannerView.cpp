/*
 * Carries a banner request from the choice of a network to the listener's callbacks. requestAd
 * turns the network held by _choice into an adapter and starts it. The adapter's outcomes come
 * back through adapterDidGetEvent, where a failure asks _choice for another network and may run
 * requestAd again, so one view can go through several adapters. The view owns the current adapter
 * but holds the listener, the host controller and the previous adapter weakly.
 */
#include "sdk/QZAdBannerView.h"

#include "sdk/QZAdBannerAdapter.h"

#include "base/Log.h"

namespace qz {

std::shared_ptr<QZAdBannerViewImpl> QZAdBannerViewImpl::requestAdViewViewWithDelegate(std::weak_ptr<QZBannerDelegate> delegate,
                                                                                     std::shared_ptr<QZViewController> controller)
{
    // The view must be owned by a shared_ptr before requestAd runs, because requestAd calls
    // shared_from_this; the load therefore cannot start in the constructor. nextNetworkAdapter has
    // to come first, since requestAd reads its network from _choice.
    auto view = std::make_shared<QZAdBannerViewImpl>();
    view->initWithDelegate(std::move(delegate), std::move(controller));
    view->nextNetworkAdapter();
    view->requestAd();
    return view;
}

QZAdBannerViewImpl::QZAdBannerViewImpl()
    : QZAdBannerView(cc::Rect(0, 0, 320, 50))
{
}

QZAdBannerViewImpl::~QZAdBannerViewImpl()
{
    cc::log("------QZAdBannerView dealloc------");
}

void QZAdBannerViewImpl::initWithDelegate(std::weak_ptr<QZBannerDelegate> delegate, std::shared_ptr<QZViewController> controller)
{
    setFrame(cc::Rect(0, 0, 320, 50));
    _clearBackground = true;
    _viewController = controller;
    _clipsToBounds = true;
    _delegate = std::move(delegate);
}

void QZAdBannerViewImpl::setDelegate(std::weak_ptr<QZBannerDelegate> delegate)
{
    _delegate = delegate;
    // The current adapter received its own listener reference in requestAd, so it must be updated
    // too or it would keep the old one.
    if (_currAdapter)
        _currAdapter->adViewDelegate = std::move(delegate);
}

QZAdViewConfig* QZAdBannerViewImpl::config()
{
    if (!_config) {
        _config = QZAdViewConfig::sharedAdViewConfig();
        _config->parseConfig();
    }
    return _config;
}

void QZAdBannerViewImpl::nextNetworkAdapter()
{
    _choice.nextNetworkAdapter(*config());
}

void QZAdBannerViewImpl::nextAdapterAds()
{
    if (_choice.nextAdapterAds(*config()))
        requestAd();
}

void QZAdBannerViewImpl::requestAd()
{
    QZAdNetworkConfigPtr net = _choice.netConfig();
    auto self = std::static_pointer_cast<QZAdBannerView>(shared_from_this());
    std::shared_ptr<QZAdBannerAdapter> adapter
        = QZAdBannerAdapter::create(net ? net->bannerClass : nullptr, _delegate, self, config(), net, _viewController.lock());
    if (!adapter)
        cc::log("== Not find the right platform. please try again.");
    // The replaced adapter stays alive until this step is over (it may be
    // the one whose report led here).
    std::shared_ptr<QZAdBannerAdapter> replaced = _currAdapter;
    // _currAdapter is switched before getAd, so an outcome reported from inside getAd already
    // finds the new adapter in place. _lastAdapter is weak and does not prolong the old adapter's
    // life.
    _lastAdapter = _currAdapter;
    _currAdapter = adapter;
    if (adapter)
        adapter->getAd();
}

void QZAdBannerViewImpl::adapterDidGetEvent(QZAdBannerAdapter* adapter, int32_t event, std::shared_ptr<QZView> view,
                                            const QZError* error)
{
    if (!adapter)
        return;
    // A failure can replace _currAdapter and a listener may call stopDelegate, so this reference
    // keeps the adapter that was current on entry alive until the handler returns.
    std::shared_ptr<QZAdBannerAdapter> keep = _currAdapter;
    std::shared_ptr<QZBannerDelegate> d = _delegate.lock();
    const std::string name = adapter->networkName();
    switch (event) {
    case BannerAdReceived:
        cc::log("== %s banner load finished ", name.c_str());
        if (view)
            addSubview(view);
        if (d && d->bannerDidReceiveAdView)
            d->bannerDidReceiveAdView(this);
        break;
    case BannerAdFailed: {
        cc::log("== %s banner load fail ", name.c_str());
        // The error is copied first because the caller's pointer may not outlive the fallback. The
        // listener is locked again afterwards, as a load started there can run code that changes
        // it.
        const QZError err = error ? *error : QZError {};
        nextAdapterAds();
        d = _delegate.lock();
        if (_choice.takeFailureReport(d && d->bannerFailRequestAdView))
            d->bannerFailRequestAdView(this, err);
        break;
    }
    case BannerAdShown:
        cc::log("== %s banner did show ", name.c_str());
        if (d && d->bannerDidPresentAd)
            d->bannerDidPresentAd(this);
        break;
    case BannerAdClicked:
        cc::log("== %s banner click ad ", name.c_str());
        if (d && d->bannerClicked)
            d->bannerClicked(this);
        break;
    case BannerAdDismissed:
        cc::log("== %s banner ad dismiss ", name.c_str());
        if (d && d->bannerDidDismissAd)
            d->bannerDidDismissAd(this);
        break;
    case BannerAdWillLeaveApplication:
        cc::log("== %s banner will enter background ", name.c_str());
        if (d && d->bannerApplicationWillEnterBackground)
            d->bannerApplicationWillEnterBackground(this);
        break;
    // BannerAdModalShown (6) and BannerAdModalDismissed (7) end here like unknown codes, with no
    // log and no callback.
    default:
        break;
    }
}

void QZAdBannerViewImpl::stopDelegate()
{
    cc::log("------ QZAdBannerView stopDelegate------");
    std::shared_ptr<QZAdBannerAdapter> current = _currAdapter;
    if (current) {
        // The adapter is told to stop while its view and controller are still set; the local
        // pointer keeps it alive through these steps.
        current->stopBeingDelegate();
        current->adNetworkView.reset();
        current->viewController.reset();
    }
    _currAdapter.reset();
    _viewController.reset();
    if (std::shared_ptr<QZAdBannerAdapter> last = _lastAdapter.lock()) {
        last->adNetworkView.reset();
        last->viewController.reset();
    }
    _lastAdapter.reset();
    _choice.clearNetConfig();
    // Only this view's pointer is cleared. A later config() call would fetch the shared
    // configuration and parse it again.
    _config = nullptr;
    _delegate.reset();
}

} // namespace qz
