#pragma once
// Base of every banner network adapter: one adapter per load attempt, made
// by the banner manager from the chosen network's banner class. The
// subclass asks its network for a banner in getAd and reports the outcome
// to the manager with reportEvent. Main thread only.

#include "sdk/QZAdEvents.h"
#include "sdk/QZAdManagers.h"
#include "sdk/QZAdNetworkConfig.h"
#include "sdk/QZAdViewConfig.h"
#include "sdk/QZError.h"
#include "sdk/QZView.h"

#include <memory>
#include <string>

namespace qz {

class QZAdBannerAdapter : public std::enable_shared_from_this<QZAdBannerAdapter> {
public:
    static constexpr const char* kBaseName = "QZAdBannerAdapter";

    // A new adapter of the class, initialised; null when there is no class
    // or the class makes no banner adapter.
    static std::shared_ptr<QZAdBannerAdapter> create(const QZAdapterClass* cls, std::weak_ptr<QZBannerDelegate> delegate,
                                                     std::weak_ptr<QZAdBannerView> view, QZAdViewConfig* config,
                                                     std::weak_ptr<QZAdNetworkConfig> networkConfig,
                                                     std::shared_ptr<QZViewController> controller);

    // Clears adNetworkView and viewController.
    virtual ~QZAdBannerAdapter();

    // Sets adViewDelegate, adView, Config, networkConfig, viewController in
    // that order.
    QZAdBannerAdapter* initWithAdViewDelegate(std::weak_ptr<QZBannerDelegate> delegate, std::weak_ptr<QZAdBannerView> view,
                                              QZAdViewConfig* config, std::weak_ptr<QZAdNetworkConfig> networkConfig,
                                              std::shared_ptr<QZViewController> controller);

    // Asks the network for a banner.
    virtual void getAd() = 0;
    // Detaches from the network object: no further network callbacks.
    virtual void stopBeingDelegate() = 0;

    // Sends adapter:didGetEvent:AdView:error: to the manager (when it still
    // exists).
    void reportEvent(int32_t event, std::shared_ptr<QZView> view = nullptr, const QZError* error = nullptr);

    // The listener's test-device identifiers ("" without an answer) and
    // whether the network may use location (false without an answer).
    std::string testDevices() const;
    bool isGPS() const;

    const std::string& className() const { return _className; }
    // The class name without the base name ("AdMob").
    std::string networkName() const { return QZAdapterClass::networkName(_className, kBaseName); }

    QZAdViewConfig* Config = nullptr;            // not owned
    std::shared_ptr<QZView> adNetworkView;        // owned
    std::weak_ptr<QZAdBannerView> adView;         // the manager, not owned
    std::weak_ptr<QZBannerDelegate> adViewDelegate;
    std::weak_ptr<QZAdNetworkConfig> networkConfig;
    std::shared_ptr<QZViewController> viewController; // owned

protected:
    QZAdBannerAdapter() = default;

private:
    std::string _className;
};

} // namespace qz
