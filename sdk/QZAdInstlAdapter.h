#pragma once
// Base of every interstitial network adapter: one adapter per load attempt,
// made by the interstitial manager from the chosen network's class. The
// subclass loads, shows and answers readiness for its network and reports
// outcomes to the manager with reportEvent. Main thread only.

#include "sdk/QZAdEvents.h"
#include "sdk/QZAdManagers.h"
#include "sdk/QZAdNetworkConfig.h"
#include "sdk/QZAdViewConfig.h"
#include "sdk/QZError.h"
#include "sdk/QZView.h"

#include <memory>
#include <string>

namespace qz {

class QZAdInstlAdapter : public std::enable_shared_from_this<QZAdInstlAdapter> {
public:
    static constexpr const char* kBaseName = "QZAdInstlAdapter";

    // A new adapter of the class, initialised; null when there is no class
    // or the class makes no interstitial adapter.
    static std::shared_ptr<QZAdInstlAdapter> create(const QZAdapterClass* cls, std::weak_ptr<QZAdInstlManagerDelegate> delegate,
                                                    std::shared_ptr<QZAdInstlManager> manager,
                                                    std::weak_ptr<QZAdNetworkConfig> networkConfig, QZAdViewConfig* config);

    virtual ~QZAdInstlAdapter() = default;

    // Sets delegate, adInstlManager, netConfig, config in that order.
    QZAdInstlAdapter* initWithIndtlDelegate(std::weak_ptr<QZAdInstlManagerDelegate> delegate,
                                            std::shared_ptr<QZAdInstlManager> manager,
                                            std::weak_ptr<QZAdNetworkConfig> networkConfig, QZAdViewConfig* config);

    // True when the request was started / the ad was presented / an ad is
    // loaded and can be shown.
    virtual bool loadAdInstl(const std::shared_ptr<QZViewController>& controller) = 0;
    virtual bool showAdInstl(const std::shared_ptr<QZViewController>& controller) = 0;
    virtual bool isReady() = 0;
    virtual void stopBeingDelegate() = 0;

    // Sends adapter:didGetEvent:error: to the manager.
    void reportEvent(int32_t event, const QZError* error = nullptr);

    std::string testDevices() const;
    bool isGPS() const;

    const std::string& className() const { return _className; }
    std::string networkName() const { return QZAdapterClass::networkName(_className, kBaseName); }

    std::shared_ptr<QZAdInstlManager> adInstlManager; // owned
    std::weak_ptr<QZViewController> InstlViewController;
    std::weak_ptr<QZAdNetworkConfig> netConfig;
    QZAdViewConfig* config = nullptr; // not owned
    std::weak_ptr<QZAdInstlManagerDelegate> delegate;

protected:
    QZAdInstlAdapter() = default;

private:
    std::string _className;
};

} // namespace qz
