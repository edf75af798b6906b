/*
 * Declares the adapters that connect the ad base classes to AdMob objects. Each one is both an
 * adapter, called by the ad code through the virtual methods, and a fakenet listener, called back
 * by the ad object through onAdCallback. adapterClass supplies the name and factory by which an
 * adapter can be created without naming its C++ type. The full-screen adapters must load before
 * they can show.
 */
#pragma once
// AdMob adapters (network type 1): banner, interstitial and rewarded video.

#include "sdk/QZAdBannerAdapter.h"
#include "sdk/QZAdInstlAdapter.h"
#include "sdk/QZAdVideoAdapter.h"
#include "sdk/networks/QZFakeAdNetwork.h"

namespace qz {

class QZAdBannerAdapterAdMob : public QZAdBannerAdapter, public fakenet::Listener {
public:
    static int32_t adNetworkAdapterType() { return 1; }
    static const QZAdapterClass& adapterClass();
    void getAd() override;
    void stopBeingDelegate() override;
    void onAdCallback(const std::string& callback, const QZError* error, int value) override;

private:
    std::shared_ptr<fakenet::AdObject> _banner; // the network's banner view
};

class QZAdInstlAdapterAdMob : public QZAdInstlAdapter, public fakenet::Listener {
public:
    static int32_t adNetworkAdapterType() { return 1; }
    static const QZAdapterClass& adapterClass();
    bool loadAdInstl(const std::shared_ptr<QZViewController>& controller) override;
    bool showAdInstl(const std::shared_ptr<QZViewController>& controller) override;
    bool isReady() override;
    void stopBeingDelegate() override;
    void onAdCallback(const std::string& callback, const QZError* error, int value) override;

    // Made anew by each load that passes its checks; null before that and after stopBeingDelegate.
    std::shared_ptr<fakenet::AdObject> AdmobInstl;
    // The controller given at load, from which showAdInstl presents; weak, so it may have expired
    // by then.
    std::weak_ptr<QZViewController> parent;
};

class QZAdVideoAdapterAdMob : public QZAdVideoAdapter, public fakenet::Listener {
public:
    static int32_t adNetworkAdapterType() { return 1; }
    static const QZAdapterClass& adapterClass();
    bool loadAdVideo(const std::shared_ptr<QZViewController>& controller) override;
    bool showAdVideo(const std::shared_ptr<QZViewController>& controller) override;
    bool isReady() override;
    void stopBeingDelegate() override;
    void onAdCallback(const std::string& callback, const QZError* error, int value) override;

    std::weak_ptr<QZViewController> parent;
    // The shared video object, null until a load has passed its checks.
    std::shared_ptr<fakenet::AdObject> VideoAd;
    // Seconds since 1970 at the latest didPresent, 0 before the first one; closeDate is the same
    // for didDismiss.
    double openDate = 0;
    double closeDate = 0;
};

} // namespace qz
