/*
 * Declares the adapters that connect the ad base classes to GDT objects. The ad code calls the
 * overridden methods, and the ad object answers through onAdCallback.
 */
#pragma once
// GDT adapters (network type 2): banner and interstitial.

#include "sdk/QZAdBannerAdapter.h"
#include "sdk/QZAdInstlAdapter.h"
#include "sdk/networks/QZFakeAdNetwork.h"

namespace qz {

class QZAdBannerAdapterGDTMob : public QZAdBannerAdapter, public fakenet::Listener {
public:
    static int32_t adNetworkAdapterType() { return 2; }
    static const QZAdapterClass& adapterClass();
    void getAd() override;
    void stopBeingDelegate() override;
    void onAdCallback(const std::string& callback, const QZError* error, int value) override;

    // The ad object, not the view to display, which is its view member; null before getAd and
    // after stopBeingDelegate.
    std::shared_ptr<fakenet::AdObject> bannerView;
};

class QZAdInstlAdapterGDTMob : public QZAdInstlAdapter, public fakenet::Listener {
public:
    static int32_t adNetworkAdapterType() { return 2; }
    static const QZAdapterClass& adapterClass();
    bool loadAdInstl(const std::shared_ptr<QZViewController>& controller) override;
    bool showAdInstl(const std::shared_ptr<QZViewController>& controller) override;
    bool isReady() override;
    void stopBeingDelegate() override;
    void onAdCallback(const std::string& callback, const QZError* error, int value) override;

    // Links a load to the later show; null before the first load and after stopBeingDelegate.
    std::shared_ptr<fakenet::AdObject> GDTMobInstl;
};

} // namespace qz
