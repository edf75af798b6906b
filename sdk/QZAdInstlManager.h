#pragma once
// The interstitial manager: one per process. It chooses a network by
// weight, builds that network's interstitial adapter, loads, answers
// readiness, shows on request or at once after a load-and-show request,
// falls back to other networks when loading fails and forwards every
// adapter event to its listener. Main thread only.

#include "sdk/QZAdManagers.h"
#include "sdk/QZAdInstlAdapter.h"
#include "sdk/QZAdScreenManager.h"

#include <memory>

namespace qz {

// The interstitial kind of the screen manager core.
struct QZAdInstlKind {
    using Adapter = QZAdInstlAdapter;
    using Delegate = QZAdInstlManagerDelegate;
    static const QZAdapterClass* adapterClass(const QZAdNetworkConfig& net) { return net.instlClass; }
    static bool load(Adapter& adapter, const std::shared_ptr<QZViewController>& parent)
    {
        return adapter.loadAdInstl(parent);
    }
    static bool show(Adapter& adapter, const std::shared_ptr<QZViewController>& parent)
    {
        return adapter.showAdInstl(parent);
    }
};

class QZAdInstlManagerImpl : public QZAdInstlManager, public std::enable_shared_from_this<QZAdInstlManagerImpl> {
public:
    // The single instance (made once, thread-safely).
    static std::shared_ptr<QZAdInstlManagerImpl> sharedManager();
    // The single instance re-initialised: new listener and host, a new load.
    static std::shared_ptr<QZAdInstlManagerImpl> managerWithDelegate(std::weak_ptr<QZAdInstlManagerDelegate> delegate,
                                                                     std::shared_ptr<QZViewController> controller);
    void initWithDelegate(std::weak_ptr<QZAdInstlManagerDelegate> delegate,
                          std::shared_ptr<QZViewController> controller);

    void setDelegate(std::weak_ptr<QZAdInstlManagerDelegate> delegate) override;
    bool isReady() override;
    bool loadAdInstl() override;
    bool showAdInstl() override;
    void instlLoadAdShow() override;
    void stopDelegate() override;
    void adapterDidGetEvent(QZAdInstlAdapter* adapter, int32_t event, const QZError* error) override;

    void AdInstlIsShow();
    void currAdapterLoad();
    void nextNetworkAdapter();
    void nextAdapterAds();
    QZAdViewConfig* config();

    std::shared_ptr<QZAdInstlAdapter> currAdapter() const { return _core.currAdapter(); }
    std::shared_ptr<QZAdInstlAdapter> lastAdapter() const { return _core.lastAdapter(); }
    std::shared_ptr<QZViewController> parent() const { return _core.parent(); }
    bool isLoadAndShow() const { return _core.isLoadAndShow(); }
    const QZNetworkChoice& choice() const { return _core.choice(); }
    // Forgets the listener, adapters, host and configuration; for tests.
    void reset();

private:
    QZAdScreenManager<QZAdInstlKind> _core {QZAdKind::INSTL};
};

} // namespace qz
