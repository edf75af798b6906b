#pragma once
// InMobi adapters (network type 3): banner, interstitial and rewarded video
// (an InMobi interstitial used as the video). Placement ids are the unit-id
// texts read as signed 64-bit integers; a text that is not one loads nothing.

#include "sdk/QZAdBannerAdapter.h"
#include "sdk/QZAdInstlAdapter.h"
#include "sdk/QZAdVideoAdapter.h"
#include "sdk/networks/QZFakeAdNetwork.h"

namespace qz {

class QZAdBannerAdapterInMobi : public QZAdBannerAdapter, public fakenet::Listener {
public:
    static int32_t adNetworkAdapterType() { return 3; }
    static const QZAdapterClass& adapterClass();
    void getAd() override;
    void stopBeingDelegate() override;
    void onAdCallback(const std::string& callback, const QZError* error, int value) override;

private:
    std::shared_ptr<fakenet::AdObject> _banner;
};

class QZAdInstlAdapterInMobi : public QZAdInstlAdapter, public fakenet::Listener {
public:
    static int32_t adNetworkAdapterType() { return 3; }
    static const QZAdapterClass& adapterClass();
    bool loadAdInstl(const std::shared_ptr<QZViewController>& controller) override;
    bool showAdInstl(const std::shared_ptr<QZViewController>& controller) override;
    bool isReady() override;
    void stopBeingDelegate() override;
    void onAdCallback(const std::string& callback, const QZError* error, int value) override;

    std::shared_ptr<fakenet::AdObject> imadInstl;

private:
    // The interstitial as the controller to show (set by a load).
    std::weak_ptr<fakenet::AdObject> _instlController;
};

class QZAdVideoAdapterInMobi : public QZAdVideoAdapter, public fakenet::Listener {
public:
    static int32_t adNetworkAdapterType() { return 3; }
    static const QZAdapterClass& adapterClass();
    bool loadAdVideo(const std::shared_ptr<QZViewController>& controller) override;
    bool showAdVideo(const std::shared_ptr<QZViewController>& controller) override;
    bool isReady() override;
    void stopBeingDelegate() override;
    void onAdCallback(const std::string& callback, const QZError* error, int value) override;
    // The time-out check: a load without a result yet reports a failure.
    void isovertime();

    std::shared_ptr<fakenet::AdObject> imVideo;
    bool isOvertime = false;

private:
    std::weak_ptr<fakenet::AdObject> _videoController;
};

} // namespace qz
