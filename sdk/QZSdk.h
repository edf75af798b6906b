#pragma once
// The single entry point of the ads-mediation and payment SDK. The
// application shell starts it at launch (analytics, the blocking show-ad
// check, then the ad configuration: the cache, its fallback resource and the
// asynchronous download); the application's ad glue requests banners,
// interstitials and rewarded videos through it; payment calls pass through
// to the payment side. It listens to every ad manager and to the payment
// side, adds its own steps (analytics records, reloads) and forwards each
// event to the application's listener.
//
// Main thread only. The configuration download runs on a worker thread that
// writes the cache; its listener calls come back to the main thread through
// the scheduler's main-thread queue.

#include "sdk/QZAdManagers.h"
#include "sdk/QZPayService.h"
#include "sdk/QZSDKDelegate.h"
#include "sdk/QZView.h"

#include "base/Value.h"
#include "math/Vec2.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace cc {
class Scheduler;
}

namespace qz {

// The start parameters the application fills.
struct QZSDKParam {
    std::string appid;
    int32_t openAd = 0;  // non-zero: ads on
    int32_t openPay = 0; // non-zero: payment on
};

class QZSdk {
public:
    static constexpr const char* kVersion = "1.1.0";
    static constexpr const char* kDefaultChannelId = "200";
    static constexpr const char* kConfigPath = "/qz/app/getCfgparam";
    static constexpr const char* kConfigKey = "adConfig";

    static QZSdk* sharedSdk();
    QZSdk(const QZSdk&) = delete;
    QZSdk& operator=(const QZSdk&) = delete;

    // ---- start and set-up ----
    // setAppKey:payType:delegate: the full start.
    void setAppKey(const QZSDKParam& param, int32_t payType, const std::shared_ptr<QZSDKDelegate>& delegate);
    // setAppKey: a start without payment, listener or pay type.
    void setAppKey(const std::string& appid);
    static std::string getVersionName() { return kVersion; }
    // The payment side's channel id, or "200" when it has none.
    std::string channelID() const;
    void openAds(bool on) { _openAds = on; }
    // Stores the listener (not owned) and makes the facade the listener of
    // the existing managers and of the payment side.
    void setDelegate(const std::shared_ptr<QZSDKDelegate>& delegate);

    // ---- ad configuration ----
    // Loads the stored configuration (or the fallback resource, stored at
    // once) and starts the asynchronous download that refreshes the cache.
    void startGetConfig();
    // Stores a reply under a key in a property-list file and reports the
    // outcome for the key "adConfig": a "resultCode" of -1 is refused
    // (AdItDidFailed:, code -1, file untouched); any other reply gives
    // AdInitDidFinished, also when its write fails (which is logged and
    // leaves the file as it was).
    void savaConfigWithResustl(const cc::Value& reply, const std::string& path, const std::string& key);

    // ---- ad requests ----
    // Kind 1 banner, 2 interstitial, 3 video; any other kind creates nothing.
    QZSdk* requestAdWithAdType(int32_t kind, const std::shared_ptr<QZSDKDelegate>& delegate,
                               const std::shared_ptr<QZViewController>& controller);
    void showBannerWithPoint(const cc::Vec2& point);
    // 1 top, 2 bottom; any other position only marks the banner as shown.
    void showBannerWithPointType(int32_t position);
    void stopBannerDelegate();

    bool instlIsReady();
    void instlLoadAdShow();
    bool loadAdInstlView();
    bool showAdInstlView();
    void stopInstlDelegate();

    bool videoIsReady();
    void videoLoadAdShow();
    bool loadAdVideo();
    bool showAdVideo();
    void stopVideoDelegate();

    void stopAll();

    // ---- payment (pass-through) ----
    void payWithProduct(const cc::Value& product);
    void restoreCompleted(const cc::Value& argument);
    void login();

    // ---- the facade as the managers' listener ----
    std::string bannertestDevices();
    std::string instltestDevices() { return bannertestDevices(); }
    std::string videotestDevices() { return bannertestDevices(); }
    bool bannerisGPS();
    bool instlisGPS() { return bannerisGPS(); }
    void bannerDidReceiveAdView(QZAdBannerView* view);
    void bannerFailRequestAdView(QZAdBannerView* view, const QZError& error);
    void bannerDidPresentAd(QZAdBannerView* view);
    void bannerDidDismissAd(QZAdBannerView* view);
    void bannerApplicationWillEnterBackground(QZAdBannerView* view);
    void interstitialDidLoadAd(QZAdInstlManager* manager);
    // Schedules the interstitial reload after the reload delay (the director's
    // clock), then forwards.
    void interstitialFailToLoadAd(QZAdInstlManager* manager, const QZError& error);
    void interstitialDidPresentScreen(QZAdInstlManager* manager);
    void interstitialDidDismissScreen(QZAdInstlManager* manager);
    void interstitialApplicationWillEnterBackground(QZAdInstlManager* manager);
    void videoDidLoadAd(QZAdVideoManager* manager);
    // Starts an interstitial load (when a manager exists), then forwards.
    void videoFailToLoadAd(QZAdVideoManager* manager, const QZError& error);
    void videoDidPresentScreen(QZAdVideoManager* manager);
    void videoDidDismissScreen(QZAdVideoManager* manager);
    void videoApplicationWillEnterBackground(QZAdVideoManager* manager);
    void videoRewardCompleted(QZAdVideoManager* manager);

    // The listener objects the facade hands to the managers and the payment
    // side (the click messages are left unanswered).
    std::shared_ptr<QZBannerDelegate> bannerListener() const { return _bannerListener; }
    std::shared_ptr<QZAdInstlManagerDelegate> instlListener() const { return _instlListener; }
    std::shared_ptr<QZAdVideoManagerDelegate> videoListener() const { return _videoListener; }
    std::shared_ptr<QZSDKDelegate> payListener() const { return _payListener; }

    // ---- state ----
    const std::string& appid() const { return _appid; }
    const std::string& version() const { return _version; }
    bool isOpenAds() const { return _openAds; }
    bool isOpenPay() const { return _openPay; }
    bool bennerIsShow() const { return _bennerIsShow; }
    int32_t payType() const { return _payType; }
    bool showAD() const { return _showAD; }
    std::shared_ptr<QZSDKDelegate> delegate() const { return _delegate.lock(); }
    std::shared_ptr<QZViewController> viewController() const { return _viewController; }
    std::shared_ptr<QZAdBannerView> adview() const { return _adview; }
    std::shared_ptr<QZAdInstlManager> instlmanager() const { return _instlmanager; }
    std::shared_ptr<QZAdVideoManager> videoManager() const { return _videoManager; }

    // ---- seams to the ad managers and the payment side (not owned; null removes) ----
    static void setAdManagerFactory(QZAdManagerFactory* factory);
    static void setPayService(QZPayService* service);

    // The JSON body of a configuration-endpoint request, pretty-printed as
    // the platform writer does (two-blank indent, " : ").
    static std::string requestBody(const std::string& rqType, const std::string& appid, const std::string& version);

    // ---- tests ----
    // Forgets every field, listener, manager and pending reload.
    void reset();
    // Configuration downloads whose worker has not finished yet.
    int downloadsInFlight() const { return _downloads.load(); }
    // Whether an interstitial reload is waiting for its delay.
    bool reloadPending() const { return _reloadScheduler != nullptr; }

private:
    QZSdk();

    enum class StoreResult { NOTHING, REFUSED, WRITTEN, WRITE_FAILED };
    // The store itself: thread-safe (file and log only).
    static StoreResult storeReply(const cc::Value& reply, const std::string& path, const std::string& key);
    // The listener calls for a store's result; main thread.
    void reportStore(StoreResult result, const std::string& key);

    void showAdCheck(const char* failLog, const char* failDomain, const char* finishedLog);
    void scheduleInstlReload();
    void reloadTick(float dt);
    void cancelReload();

    template <class F>
    void forward(F QZSDKDelegate::*message);

    std::weak_ptr<QZSDKDelegate> _delegate;
    std::shared_ptr<QZViewController> _viewController;
    std::shared_ptr<QZAdBannerView> _adview;
    std::shared_ptr<QZAdInstlManager> _instlmanager;
    std::shared_ptr<QZAdVideoManager> _videoManager;
    std::string _appid;
    std::string _version;
    bool _openAds = false;
    bool _bennerIsShow = false;
    int32_t _payType = 0;
    bool _openPay = false;
    bool _showAD = false;

    std::shared_ptr<QZBannerDelegate> _bannerListener;
    std::shared_ptr<QZAdInstlManagerDelegate> _instlListener;
    std::shared_ptr<QZAdVideoManagerDelegate> _videoListener;
    std::shared_ptr<QZSDKDelegate> _payListener;

    std::atomic<int> _downloads { 0 };
    // The interstitial reload waiting on the director's clock (the facade is
    // the per-frame target; the scheduler is retained while it waits).
    cc::Scheduler* _reloadScheduler = nullptr;
    double _reloadRemaining = 0;
};

} // namespace qz
