#pragma once
// Base of every rewarded-video network adapter: one adapter per load
// attempt, made by the video manager from the chosen network's class. The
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

class QZAdVideoAdapter : public std::enable_shared_from_this<QZAdVideoAdapter> {
public:
    static constexpr const char* kBaseName = "QZAdVideoAdapter";

    // A new adapter of the class, initialised; null when there is no class
    // or the class makes no video adapter.
    static std::shared_ptr<QZAdVideoAdapter> create(const QZAdapterClass* cls, std::weak_ptr<QZAdVideoManagerDelegate> delegate,
                                                    std::shared_ptr<QZAdVideoManager> manager,
                                                    std::weak_ptr<QZAdNetworkConfig> networkConfig, QZAdViewConfig* config);

    virtual ~QZAdVideoAdapter() = default;

    // Sets delegate, videoManager, netConfig, config.
    QZAdVideoAdapter* initWithIndtlDelegate(std::weak_ptr<QZAdVideoManagerDelegate> delegate,
                                            std::shared_ptr<QZAdVideoManager> manager,
                                            std::weak_ptr<QZAdNetworkConfig> networkConfig, QZAdViewConfig* config);

    virtual bool loadAdVideo(const std::shared_ptr<QZViewController>& controller) = 0;
    virtual bool showAdVideo(const std::shared_ptr<QZViewController>& controller) = 0;
    virtual bool isReady() = 0;
    virtual void stopBeingDelegate() = 0;

    // Sends adapter:didGetEvent:error: to the manager.
    void reportEvent(int32_t event, const QZError* error = nullptr);
    // Sends adapter:VideoCompleted:skipped: (which the manager ignores).
    void reportCompleted(bool completed, bool skipped);

    std::string testDevices() const;

    const std::string& className() const { return _className; }
    std::string networkName() const { return QZAdapterClass::networkName(_className, kBaseName); }

    std::weak_ptr<QZAdVideoManagerDelegate> delegate;
    std::weak_ptr<QZViewController> VideoController;
    std::weak_ptr<QZAdNetworkConfig> netConfig;
    QZAdViewConfig* config = nullptr; // not owned
    std::shared_ptr<QZAdVideoManager> videoManager; // owned

protected:
    QZAdVideoAdapter() = default;

private:
    std::string _className;
};

} // namespace qz
