#pragma once
// Unity Ads rewarded-video adapter (network type 4). A load that hears no
// fetch result within 25 seconds on the director's clock fails once; the
// check belongs to the load that scheduled it, so an older load's check (or
// the check of an adapter gone since) does nothing.

#include "sdk/QZAdVideoAdapter.h"
#include "sdk/networks/QZFakeAdNetwork.h"

namespace qz {

class QZAdVideoAdapterUnity : public QZAdVideoAdapter, public fakenet::Listener {
public:
    static constexpr double kLoadTimeout = 25.0;
    static int32_t adNetworkAdapterType() { return 4; }
    static const QZAdapterClass& adapterClass();
    bool loadAdVideo(const std::shared_ptr<QZViewController>& controller) override;
    bool showAdVideo(const std::shared_ptr<QZViewController>& controller) override;
    bool isReady() override;
    void stopBeingDelegate() override;
    void onAdCallback(const std::string& callback, const QZError* error, int value) override;
    // The time-out check of the load numbered `load`.
    void isovertime(unsigned load);

    bool isOvertime = false;

private:
    unsigned _loads = 0;
};

} // namespace qz
