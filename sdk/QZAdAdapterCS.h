/*
 * Declares the adapters that connect the ad base classes to Chance objects. Calls come in through
 * the overridden adapter methods, and results come back through onAdCallback, which the fakenet
 * listener base provides for. The banner owns its ad object, while the interstitial has no state
 * of its own and the video keeps only flags about the current load and show.
 */
#pragma once
// Chance adapters (network type 5): banner, interstitial and rewarded video;
// the interstitial and the video use the library's shared objects.

#include "sdk/QZAdBannerAdapter.h"
#include "sdk/QZAdInstlAdapter.h"
#include "sdk/QZAdVideoAdapter.h"
#include "sdk/networks/QZFakeAdNetwork.h"

namespace qz {

class QZAdBannerAdapterCS : public QZAdBannerAdapter, public fakenet::Listener {
public:
    static int32_t adNetworkAdapterType() { return 5; }
    static const QZAdapterClass& adapterClass();
    void getAd() override;
    void stopBeingDelegate() override;
    void onAdCallback(const std::string& callback, const QZError* error, int value) override;

    std::shared_ptr<QZView> bannerView; // never filled
    std::shared_ptr<QZView> pView;      // the container, made on first use

private:
    // Replaced by a new object on each getAd.
    std::shared_ptr<fakenet::AdObject> _banner;
};

// Holds no members because readiness and presentation are read from and made on the shared object.
class QZAdInstlAdapterCS : public QZAdInstlAdapter, public fakenet::Listener {
public:
    static int32_t adNetworkAdapterType() { return 5; }
    static const QZAdapterClass& adapterClass();
    bool loadAdInstl(const std::shared_ptr<QZViewController>& controller) override;
    bool showAdInstl(const std::shared_ptr<QZViewController>& controller) override;
    bool isReady() override;
    void stopBeingDelegate() override {}
    void onAdCallback(const std::string& callback, const QZError* error, int value) override;
};

class QZAdVideoAdapterCS : public QZAdVideoAdapter, public fakenet::Listener {
public:
    static int32_t adNetworkAdapterType() { return 5; }
    static const QZAdapterClass& adapterClass();
    bool loadAdVideo(const std::shared_ptr<QZViewController>& controller) override;
    bool showAdVideo(const std::shared_ptr<QZViewController>& controller) override;
    bool isReady() override { return ready; }
    void stopBeingDelegate() override {}
    void onAdCallback(const std::string& callback, const QZError* error, int value) override;

    // What isReady returns: set by loadAdVideo, then overwritten by each queryResult callback.
    bool ready = false;
    // True once showAdVideo has been called since the last load, whether or not the video was
    // presented.
    bool isShow = false;
    // With isLoadSuccess, remembers which of the two load callbacks has come, so that the second
    // does not report AdLoaded again.
    bool isFileReady = false;
    bool isLoadSuccess = false;
    // Used as a flag: 0 withholds the reward, and loadAdVideo sets it to 1.
    int32_t isReward = 0;
};

} // namespace qz
