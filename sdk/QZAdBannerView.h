#pragma once
// The banner manager: a 320 x 50 point transparent view, clipping its
// subviews, that chooses a network by weight, builds that network's banner
// adapter, hosts the network's banner view, falls back to other networks
// when a load fails and forwards the adapter's events to its listener. Each
// banner request makes a new one. Main thread only.

#include "sdk/QZAdManagers.h"
#include "sdk/QZAdViewConfig.h"
#include "sdk/QZNetworkChoice.h"

#include <memory>

namespace qz {

class QZAdBannerViewImpl : public QZAdBannerView {
public:
    // A new banner view (initWithDelegate:controller:), its network chosen
    // and its first load started.
    static std::shared_ptr<QZAdBannerViewImpl> requestAdViewViewWithDelegate(std::weak_ptr<QZBannerDelegate> delegate,
                                                                            std::shared_ptr<QZViewController> controller);
    QZAdBannerViewImpl();
    ~QZAdBannerViewImpl() override;

    void initWithDelegate(std::weak_ptr<QZBannerDelegate> delegate, std::shared_ptr<QZViewController> controller);
    void setDelegate(std::weak_ptr<QZBannerDelegate> delegate) override;
    void stopDelegate() override;
    std::shared_ptr<QZViewController> viewController() const override { return _viewController.lock(); }
    void adapterDidGetEvent(QZAdBannerAdapter* adapter, int32_t event, std::shared_ptr<QZView> view,
                            const QZError* error) override;

    // Builds an adapter of the chosen network's banner class and asks it
    // for a banner.
    void requestAd();
    void nextNetworkAdapter();
    void nextAdapterAds();
    // The shared configuration, parsed on first use.
    QZAdViewConfig* config();

    bool clipsToBounds() const { return _clipsToBounds; }
    bool hasClearBackground() const { return _clearBackground; }
    std::shared_ptr<QZAdBannerAdapter> currAdapter() const { return _currAdapter; }
    std::shared_ptr<QZAdBannerAdapter> lastAdapter() const { return _lastAdapter.lock(); }
    const QZNetworkChoice& choice() const { return _choice; }

private:
    std::weak_ptr<QZBannerDelegate> _delegate;
    std::weak_ptr<QZViewController> _viewController;
    std::shared_ptr<QZAdBannerAdapter> _currAdapter;
    std::weak_ptr<QZAdBannerAdapter> _lastAdapter;
    QZNetworkChoice _choice { QZAdKind::BANNER }; // netConfig, index, typee
    QZAdViewConfig* _config = nullptr;
    bool _clipsToBounds = false;
    bool _clearBackground = false;
};

} // namespace qz
