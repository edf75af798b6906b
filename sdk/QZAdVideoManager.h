#pragma once
// The video manager: one per process. It chooses a network by
// weight, builds that network's video adapter, loads, answers
// readiness, shows on request or at once after a load-and-show request,
// falls back to other networks when loading fails and forwards every
// adapter event to its listener. Main thread only.

#include "sdk/QZAdManagers.h"
#include "sdk/QZAdVideoAdapter.h"
#include "sdk/QZAdScreenManager.h"

#include <memory>

namespace qz {

// The video kind of the screen manager core.
struct QZAdVideoKind {
    using Adapter = QZAdVideoAdapter;
    using Delegate = QZAdVideoManagerDelegate;
    static const QZAdapterClass* adapterClass(const QZAdNetworkConfig& net) { return net.videoClass; }
    static bool load(Adapter& adapter, const std::shared_ptr<QZViewController>& parent)
    {
        return adapter.loadAdVideo(parent);
    }
    static bool show(Adapter& adapter, const std::shared_ptr<QZViewController>& parent)
    {
        return adapter.showAdVideo(parent);
    }
};

class QZAdVideoManagerImpl : public QZAdVideoManager, public std::enable_shared_from_this<QZAdVideoManagerImpl> {
public:
    // The single instance (made once, thread-safely).
    static std::shared_ptr<QZAdVideoManagerImpl> sharedManager();
    // The single instance re-initialised: new listener and host, a new load.
    static std::shared_ptr<QZAdVideoManagerImpl> managerWithDelegate(std::weak_ptr<QZAdVideoManagerDelegate> delegate,
                                                                     std::shared_ptr<QZViewController> controller);
    void initWithDelegate(std::weak_ptr<QZAdVideoManagerDelegate> delegate,
                          std::shared_ptr<QZViewController> controller);

    void setDelegate(std::weak_ptr<QZAdVideoManagerDelegate> delegate) override;
    bool isReady() override;
    bool loadAdVideo() override;
    bool showAdVideo() override;
    void videoLoadAdShow() override;
    void adapterDidGetEvent(QZAdVideoAdapter* adapter, int32_t event, const QZError* error) override;

    void AdVideoIsShow();
    void currAdapterLoad();
    void nextNetworkAdapter();
    void nextAdapterAds();
    QZAdViewConfig* config();

    std::shared_ptr<QZAdVideoAdapter> currAdapter() const { return _core.currAdapter(); }
    std::shared_ptr<QZAdVideoAdapter> lastAdapter() const { return _core.lastAdapter(); }
    std::shared_ptr<QZViewController> parent() const { return _core.parent(); }
    bool isLoadAndShow() const { return _core.isLoadAndShow(); }
    const QZNetworkChoice& choice() const { return _core.choice(); }
    // Stops and drops the current adapter and forgets the host, adapters and
    // configuration (the video manager has no stop operation of its own).
    void stopAdapter();
    // Forgets the listener, adapters, host and configuration; for tests.
    void reset();

private:
    QZAdScreenManager<QZAdVideoKind> _core {QZAdKind::VIDEO};
};

} // namespace qz
