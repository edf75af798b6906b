/*
 * Joins the application to the ad managers and the payment service through one shared object. A
 * start stores the application id, asks the server whether ads may show and, on a yes, makes sure
 * a configuration is stored, then downloads a fresh one on a worker thread that reports back on
 * the main thread. Ad requests build managers through the installed factory, and their events pass
 * through internal listeners to the application's. A start has to come first, since request bodies
 * carry the id and version it sets.
 */
#include "sdk/QZSdk.h"

#include "sdk/QZAnalytics.h"
#include "sdk/QZConfigStore.h"
#include "sdk/QZHttpTransfer.h"
#include "sdk/QZSettings.h"
#include "sdk/QZValueReader.h"

#include "base/Log.h"
#include "base/Scheduler.h"
#include "director/Director.h"

#include <cstdio>
#include <thread>

namespace qz {

namespace {

// Neither object is owned here: whoever installs one must keep it alive while it is set.
QZAdManagerFactory* s_managerFactory = nullptr;
QZPayService* s_payService = nullptr;

void appendJsonText(std::string& out, const std::string& text)
{
    out += '"';
    // Bytes are read as unsigned so that UTF-8 bytes from 0x80 up pass through unchanged; as
    // signed chars they would be negative and fall into the escape branch below 0x20.
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '/':
            out += "\\/";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof(buf), "\\u%04x", c);
                out += buf;
            } else {
                out += (char)c;
            }
        }
    }
    out += '"';
}

} // namespace

// Nothing here deletes the instance, so the raw this captured by the listeners and the download
// thread stays valid.
QZSdk* QZSdk::sharedSdk()
{
    static QZSdk* instance = new QZSdk();
    return instance;
}

// Builds the internal listeners once. Their functions look at _delegate only when called, so a new
// application listener takes effect without rewiring them.
QZSdk::QZSdk()
{
    _bannerListener = std::make_shared<QZBannerDelegate>();
    _bannerListener->bannertestDevices = [this] { return bannertestDevices(); };
    _bannerListener->bannerisGPS = [this] { return bannerisGPS(); };
    _bannerListener->bannerDidReceiveAdView = [this](QZAdBannerView* v) { bannerDidReceiveAdView(v); };
    _bannerListener->bannerFailRequestAdView = [this](QZAdBannerView* v, const QZError& e) { bannerFailRequestAdView(v, e); };
    _bannerListener->bannerDidPresentAd = [this](QZAdBannerView* v) { bannerDidPresentAd(v); };
    _bannerListener->bannerDidDismissAd = [this](QZAdBannerView* v) { bannerDidDismissAd(v); };
    _bannerListener->bannerApplicationWillEnterBackground = [this](QZAdBannerView* v) { bannerApplicationWillEnterBackground(v); };

    _instlListener = std::make_shared<QZAdInstlManagerDelegate>();
    _instlListener->instltestDevices = [this] { return instltestDevices(); };
    _instlListener->instlisGPS = [this] { return instlisGPS(); };
    _instlListener->interstitialDidLoadAd = [this](QZAdInstlManager* m) { interstitialDidLoadAd(m); };
    _instlListener->interstitialFailToLoadAd = [this](QZAdInstlManager* m, const QZError& e) { interstitialFailToLoadAd(m, e); };
    _instlListener->interstitialDidPresentScreen = [this](QZAdInstlManager* m) { interstitialDidPresentScreen(m); };
    _instlListener->interstitialDidDismissScreen = [this](QZAdInstlManager* m) { interstitialDidDismissScreen(m); };
    _instlListener->interstitialApplicationWillEnterBackground = [this](QZAdInstlManager* m) { interstitialApplicationWillEnterBackground(m); };

    _videoListener = std::make_shared<QZAdVideoManagerDelegate>();
    _videoListener->videotestDevices = [this] { return videotestDevices(); };
    _videoListener->videoDidLoadAd = [this](QZAdVideoManager* m) { videoDidLoadAd(m); };
    _videoListener->videoFailToLoadAd = [this](QZAdVideoManager* m, const QZError& e) { videoFailToLoadAd(m, e); };
    _videoListener->videoDidPresentScreen = [this](QZAdVideoManager* m) { videoDidPresentScreen(m); };
    _videoListener->videoDidDismissScreen = [this](QZAdVideoManager* m) { videoDidDismissScreen(m); };
    _videoListener->videoApplicationWillEnterBackground = [this](QZAdVideoManager* m) { videoApplicationWillEnterBackground(m); };
    _videoListener->videoRewardCompleted = [this](QZAdVideoManager* m) { videoRewardCompleted(m); };

    // The payment side's events go to the application's listener as they are.
    _payListener = std::make_shared<QZSDKDelegate>();
    _payListener->PayInitDidFinished = [this](const std::vector<std::string>& ids) {
        if (auto d = _delegate.lock(); d && d->PayInitDidFinished)
            d->PayInitDidFinished(ids);
    };
    _payListener->PayInitDidFailed = [this](const QZError& e) {
        if (auto d = _delegate.lock(); d && d->PayInitDidFailed)
            d->PayInitDidFailed(e);
    };
    _payListener->paySuccessWithProduct = [this](const cc::Value& p) {
        if (auto d = _delegate.lock(); d && d->paySuccessWithProduct)
            d->paySuccessWithProduct(p);
    };
    _payListener->payFailedWithProduct = [this](const cc::Value& p) {
        if (auto d = _delegate.lock(); d && d->payFailedWithProduct)
            d->payFailedWithProduct(p);
    };
    _payListener->loginDidFinished = [this] { forward(&QZSDKDelegate::loginDidFinished); };
    _payListener->loginFailed = [this] { forward(&QZSDKDelegate::loginFailed); };
}

// Serves messages without arguments: forward(&QZSDKDelegate::loginFailed) calls that function if
// the listener is alive and has set it. The lock also keeps the listener alive during the call.
template <class F>
void QZSdk::forward(F QZSDKDelegate::*message)
{
    if (auto d = _delegate.lock(); d && (d.get()->*message))
        (d.get()->*message)();
}

// ---------------------------------------------------------------- start

void QZSdk::setAppKey(const QZSDKParam& param, int32_t payType, const std::shared_ptr<QZSDKDelegate>& delegate)
{
    QZAnalytics::shared()->startWithConfig(QZSettings::analyticsKey(), QZSettings::analyticsServer());
    _version = getVersionName();
    _openPay = param.openPay != 0;
    _openAds = param.openAd != 0;
    _appid = param.appid;
    // The application id is public (every request carries it); only keys are masked in the log.
    cc::log("== appid:%s version:%s", _appid.c_str(), _version.c_str());
    _payType = payType;
    // Id, version and listener are in place before the ad check: its request carries the first two
    // and a refusal is reported through the third.
    setDelegate(delegate);
    if (_openAds)
        showAdCheck("== show ad fail", "--QZSever showAd is NO", "== show ad finished");
    if (_openPay) {
        if (s_payService)
            s_payService->setAppId(_appid, _payListener, _payType);
        else
            cc::log("== pay side not linked");
    } else {
        cc::log("== pay no open ");
    }
}

// Starts the ads only. The listener is not passed in, so it has to be set before this call to hear
// the check fail.
void QZSdk::setAppKey(const std::string& appid)
{
    QZAnalytics::shared()->startWithConfig(QZSettings::analyticsKey(), QZSettings::analyticsServer());
    _version = getVersionName();
    _appid = appid;
    cc::log("== appid:%s version:%s", _appid.c_str(), _version.c_str());
    showAdCheck("== show ad error ", "==QZSever showAd is NO", "== show ad finished ");
}

// Writes the members in a fixed order and layout. The id a/b comes out as "qzAppId" : "a\/b",
// since each text goes through appendJsonText.
std::string QZSdk::requestBody(const std::string& rqType, const std::string& appid, const std::string& version)
{
    std::string out = "{\n  ";
    appendJsonText(out, "rqType");
    out += " : ";
    appendJsonText(out, rqType);
    out += ",\n  ";
    appendJsonText(out, "qzAppId");
    out += " : ";
    appendJsonText(out, appid);
    out += ",\n  ";
    appendJsonText(out, "versionName");
    out += " : ";
    appendJsonText(out, version);
    out += "\n}";
    return out;
}

// Waits for the server's answer on the calling thread and fetches the configuration only on a yes.
// The reply {"ad":{"result":{"showAD":1}}} sets _showAD, and a 0 there clears it. With no server
// set or no reply, _showAD keeps its former value, which is false after reset().
void QZSdk::showAdCheck(const char* failLog, const char* failDomain, const char* finishedLog)
{
    std::string server = QZSettings::server();
    if (!server.empty()) {
        QZHttpResult result = QZHttpTransfer::post(server + kConfigPath, "text/html", requestBody("ad", _appid, _version),
                                                   QZSettings::showAdTimeout(), QZSettings::replyLimit());
        if (result.hasData) {
            cc::Value reply;
            QZValueReader::parseJson(result.body, true, &reply);
            const cc::ValueMap* r = QZValueReader::objectAt(QZValueReader::objectAt(QZValueReader::object(reply), "ad"), "result");
            _showAD = QZValueReader::int32At(r, "showAD") != 0;
        } else {
            cc::log("== show ad check: no reply (%s)", result.error.c_str());
        }
    }
    if (!_showAD) {
        cc::log("%s", failLog);
        if (auto d = _delegate.lock(); d && d->AdItDidFailed)
            d->AdItDidFailed(QZError { failDomain, -4 });
        return;
    }
    cc::log("%s", finishedLog);
    startGetConfig();
}

std::string QZSdk::channelID() const
{
    std::string id = s_payService ? s_payService->qzChannelId() : std::string();
    return id.empty() ? std::string(kDefaultChannelId) : id;
}

// Managers and service get the internal listeners, not this one, so events pass through the
// counting and reloading here before the application hears them.
void QZSdk::setDelegate(const std::shared_ptr<QZSDKDelegate>& delegate)
{
    _delegate = delegate;
    if (_adview)
        _adview->setDelegate(_bannerListener);
    if (_instlmanager)
        _instlmanager->setDelegate(_instlListener);
    if (_videoManager)
        _videoManager->setDelegate(_videoListener);
    if (s_payService)
        s_payService->setDelegate(_payListener);
}

// ---------------------------------------------------------------- configuration

QZSdk::StoreResult QZSdk::storeReply(const cc::Value& reply, const std::string& path, const std::string& key)
{
    // A null reply leaves the cache alone and is not reported. The download thread calls this
    // method too, so it must stay free of members and listener calls.
    if (reply.isNull())
        return StoreResult::NOTHING;
    if (key == kConfigKey) {
        // The server can refuse inside a well-formed reply: {"iosad":{"resultCode":-1}} gives
        // REFUSED before anything is written, so the stored configuration stays.
        const cc::ValueMap* iosad = QZValueReader::objectAt(QZValueReader::object(reply), "iosad");
        const cc::Value* code = QZValueReader::member(iosad, "resultCode");
        if (code && QZValueReader::toInt32(*code) == -1) {
            cc::log("get config error code= %s", QZValueReader::describe(*code).c_str());
            return StoreResult::REFUSED;
        }
    }
    // A reply with JSON nulls reaches here with its null members and
    // elements left out (QZValueReader::parseJson drops them, as a property
    // list cannot hold them), so it is stored. Usually such a reply cannot
    // be written and the previous cache stays; the newest configuration is
    // kept instead, with every member that has a value (an array's elements
    // after a null move up one place).
    return QZConfigStore::writeDictionary(path, key, reply) ? StoreResult::WRITTEN : StoreResult::WRITE_FAILED;
}

// Turns a store's result into listener messages, which only the configuration key has. It runs
// application code, so the download queues it for the main thread instead of calling it in place.
void QZSdk::reportStore(StoreResult result, const std::string& key)
{
    if (key != kConfigKey)
        return;
    std::shared_ptr<QZSDKDelegate> d = _delegate.lock();
    switch (result) {
    case StoreResult::REFUSED:
        if (d && d->AdItDidFailed) {
            d->AdItDidFailed(QZError { "get init config fail", -1 });
            cc::log("== ad init fail\xEF\xBC\x8Cget init config error");
        }
        break;
    case StoreResult::WRITE_FAILED:
        // The init still finishes: the configuration in force is the one
        // stored before (the previous cache or the fallback).
        cc::log("== ad config not stored");
        [[fallthrough]];
    case StoreResult::WRITTEN:
        if (d && d->AdInitDidFinished) {
            d->AdInitDidFinished();
            cc::log("== ad init success");
        }
        break;
    case StoreResult::NOTHING:
        break;
    }
}

void QZSdk::savaConfigWithResustl(const cc::Value& reply, const std::string& path, const std::string& key)
{
    reportStore(storeReply(reply, path, key), key);
}

// Reads the cache, or stores the fallback when the cache cannot be read, then starts a download.
// With a readable fallback the listener can hear AdInitDidFinished twice, once for the fallback
// and once for the download; with a cache it hears only of the download.
void QZSdk::startGetConfig()
{
    const std::string path = QZConfigStore::configCachePath();
    cc::Value held;
    cc::Value stored;
    if (QZConfigStore::readDictionary(path, &stored)) {
        if (const cc::Value* reply = QZValueReader::member(QZValueReader::object(stored), kConfigKey)) {
            if (QZValueReader::object(*reply))
                held = *reply;
        }
    } else {
        cc::Value fallback;
        FILE* f = std::fopen(QZConfigStore::fallbackResourcePath().c_str(), "rb");
        if (f) {
            std::string text;
            char buf[8192];
            size_t n;
            // Reading stops once the text passes the limit. With a limit of 10000 the second full
            // block brings it to 16384, the loop ends, and the size test below rejects the file
            // unparsed.
            const size_t limit = QZSettings::replyLimit();
            while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0 && text.size() <= limit)
                text.append(buf, n);
            std::fclose(f);
            if (text.size() <= limit && QZValueReader::parseJson(text, false, &fallback) && QZValueReader::object(fallback)) {
                held = fallback;
                savaConfigWithResustl(held, path, kConfigKey);
                cc::log("== file getConfig finished");
            } else {
                cc::log("== fallback configuration unreadable");
            }
        }
    }

    // The download: a worker sends it and stores the reply; the listener
    // hears of the store on the main thread, not on the loader's thread as
    // usual, so that no listener code runs beside the game's.
    const std::string server = QZSettings::server();
    // What the request needs is read here and copied into the thread, so the worker does not read
    // _appid or _version while the main thread may change them.
    const std::string body = requestBody("iosad", _appid, _version);
    const double timeout = QZSettings::configTimeout();
    const size_t limit = QZSettings::replyLimit();
    cc::Scheduler* scheduler = cc::Director::getInstance()->getScheduler();
    // The extra reference keeps the scheduler alive until the report has run on the main thread,
    // where it is given back.
    scheduler->retain();
    // Counted before the thread starts and taken off after the report is queued, so zero does not
    // mean that the report has been delivered.
    ++_downloads;
    std::thread([this, held, path, server, body, timeout, limit, scheduler]() mutable {
        QZHttpResult result;
        if (!server.empty())
            result = QZHttpTransfer::post(server + kConfigPath, "application/json", body, timeout, limit);
        else
            result.error = "no SDK server set";
        // Without data, held is still the cached or fallback configuration; it is stored again and
        // the listener still gets its result. Data that is not a JSON object makes held null, so
        // nothing is stored or reported.
        if (result.hasData) {
            cc::Value reply;
            QZValueReader::parseJson(result.body, true, &reply);
            // Only an object is a configuration; anything else is no reply.
            held = QZValueReader::object(reply) ? std::move(reply) : cc::Value();
        }
        cc::log("== server getConfig Finished");
        StoreResult stored = storeReply(held, path, kConfigKey);
        if (!result.hasData) {
            cc::log("== server getConfig fail");
            cc::log("== config download: %s", result.error.c_str());
        }
        scheduler->performFunctionInMainThread([this, stored, scheduler]() {
            reportStore(stored, kConfigKey);
            // The function runs inside the scheduler's own update, so the reference is given back
            // later instead of at once.
            scheduler->autorelease();
        });
        --_downloads;
    }).detach();
}

// ---------------------------------------------------------------- ad requests

QZSdk* QZSdk::requestAdWithAdType(int32_t kind, const std::shared_ptr<QZSDKDelegate>& delegate,
                                  const std::shared_ptr<QZViewController>& controller)
{
    // Flags, controller and listener are taken over before the kind is looked at, so a call with
    // kind 0 changes them but makes no manager. With _bennerIsShow cleared, a banner that arrives
    // before a show call is not counted as shown.
    _bennerIsShow = false;
    _viewController = controller;
    _openAds = true;
    _delegate = delegate;
    if (kind < 1 || kind > 3)
        return this;
    if (!s_managerFactory) {
        cc::log("== ad managers not linked");
        return this;
    }
    if (kind == 1)
        _adview = s_managerFactory->requestAdViewViewWithDelegate(_bannerListener, controller);
    else if (kind == 2)
        _instlmanager = s_managerFactory->instlManagerWithDelegate(_instlListener, controller);
    else
        _videoManager = s_managerFactory->videoManagerWithDelegate(_videoListener, controller);
    return this;
}

// Moves the banner's frame to the point, keeping its size, and adds it to its own controller's
// view. Without a banner only the flag is set.
void QZSdk::showBannerWithPoint(const cc::Vec2& point)
{
    _bennerIsShow = true;
    if (!_adview)
        return;
    cc::Rect frame = _adview->frame();
    frame.origin = point;
    _adview->setFrame(frame);
    const unsigned mask = QZView::FLEXIBLE_LEFT_MARGIN | QZView::FLEXIBLE_RIGHT_MARGIN;
    _adview->setAutoresizingMask(mask);
    if (auto vc = _adview->viewController(); vc && vc->view())
        vc->view()->addSubview(_adview);
    _adview->setAutoresizingMask(mask);
}

// Centres the banner at y 25 for position 1 and at 25 less than the screen height for 2, so at 543
// on a screen 568 high. The x comes from the controller's view, or is 0 without one. For another
// position the banner is neither moved nor added, though the flag is set.
void QZSdk::showBannerWithPointType(int32_t position)
{
    _bennerIsShow = true;
    if (!_adview)
        return;
    std::shared_ptr<QZViewController> vc = _adview->viewController();
    float x = vc && vc->view() ? vc->view()->center().x : 0;
    if (position == 1)
        _adview->setCenter(cc::Vec2(x, 25));
    else if (position == 2)
        _adview->setCenter(cc::Vec2(x, QZView::mainScreenBounds().size.height - 25));
    else
        return;
    _adview->setAutoresizingMask(QZView::FLEXIBLE_LEFT_MARGIN | QZView::FLEXIBLE_RIGHT_MARGIN
                                 | QZView::FLEXIBLE_TOP_MARGIN | QZView::FLEXIBLE_BOTTOM_MARGIN);
    if (vc && vc->view())
        vc->view()->addSubview(_adview);
}

void QZSdk::stopBannerDelegate()
{
    if (!_adview)
        return;
    // A second reference keeps the view alive through both calls, even if one of them leads to
    // code that drops _adview.
    std::shared_ptr<QZAdBannerView> view = _adview;
    view->stopDelegate();
    view->removeFromSuperview();
    _adview.reset();
}

// Until requestAdWithAdType has made a manager of kind 2, this and the other interstitial calls
// answer false or do nothing. The video calls depend on kind 3 in the same way.
bool QZSdk::instlIsReady()
{
    return _instlmanager && _instlmanager->isReady();
}

void QZSdk::instlLoadAdShow()
{
    if (_instlmanager)
        _instlmanager->instlLoadAdShow();
}

bool QZSdk::loadAdInstlView()
{
    return _instlmanager && _instlmanager->loadAdInstl();
}

bool QZSdk::showAdInstlView()
{
    return _instlmanager && _instlmanager->showAdInstl();
}

void QZSdk::stopInstlDelegate()
{
    if (!_instlmanager)
        return;
    std::shared_ptr<QZAdInstlManager> manager = _instlmanager;
    manager->stopDelegate();
    _instlmanager.reset();
}

bool QZSdk::videoIsReady()
{
    return _videoManager && _videoManager->isReady();
}

void QZSdk::videoLoadAdShow()
{
    if (_videoManager)
        _videoManager->videoLoadAdShow();
}

bool QZSdk::loadAdVideo()
{
    return _videoManager && _videoManager->loadAdVideo();
}

bool QZSdk::showAdVideo()
{
    return _videoManager && _videoManager->showAdVideo();
}

void QZSdk::stopVideoDelegate()
{
    _videoManager.reset();
}

// A waiting reload is not cancelled here. When its time is up it finds no interstitial manager and
// loads nothing, or loads the one requested in the meantime.
void QZSdk::stopAll()
{
    stopBannerDelegate();
    stopInstlDelegate();
    stopVideoDelegate();
    _adview.reset();
    _videoManager.reset();
    _instlmanager.reset();
}

// ---------------------------------------------------------------- payment

void QZSdk::payWithProduct(const cc::Value& product)
{
    // The outcome comes back through _payListener. Without a service the listener hears nothing,
    // not even a failure.
    if (s_payService)
        s_payService->payWithProduct(product);
    else
        cc::log("== pay side not linked");
}

void QZSdk::restoreCompleted(const cc::Value& argument)
{
    if (s_payService)
        s_payService->restoreCompleted(argument);
    else
        cc::log("== pay side not linked");
}

void QZSdk::login()
{
    if (s_payService)
        s_payService->login();
    else
        cc::log("== pay side not linked");
}

// ---------------------------------------------------------------- listener

std::string QZSdk::bannertestDevices()
{
    if (auto d = _delegate.lock(); d && d->testDevices)
        return d->testDevices();
    return "";
}

bool QZSdk::bannerisGPS()
{
    if (auto d = _delegate.lock(); d && d->isGPS)
        return d->isGPS();
    return false;
}

// Counts an ad that arrives while _bennerIsShow is set, so each later arrival counts again. The
// interstitial and the video are counted when their screen appears.
void QZSdk::bannerDidReceiveAdView(QZAdBannerView*)
{
    if (_bennerIsShow)
        QZAnalytics::shared()->event("showAD", 1);
    forward(&QZSDKDelegate::bannerDidReceiveAdView);
}

void QZSdk::bannerFailRequestAdView(QZAdBannerView*, const QZError& error)
{
    if (auto d = _delegate.lock(); d && d->bannerFailRequestAdView)
        d->bannerFailRequestAdView(error);
}

void QZSdk::bannerDidPresentAd(QZAdBannerView*)
{
    forward(&QZSDKDelegate::bannerDidPresentAd);
}

void QZSdk::bannerDidDismissAd(QZAdBannerView*)
{
    forward(&QZSDKDelegate::bannerDidDismissAd);
}

void QZSdk::bannerApplicationWillEnterBackground(QZAdBannerView*)
{
    forward(&QZSDKDelegate::bannerApplicationWillEnterBackground);
}

void QZSdk::interstitialDidLoadAd(QZAdInstlManager*)
{
    forward(&QZSDKDelegate::interstitialDidLoadAd);
}

void QZSdk::interstitialFailToLoadAd(QZAdInstlManager*, const QZError& error)
{
    // Arranged before the listener hears of the failure. If the listener then stops the
    // interstitial, the waiting reload finds no manager and does nothing.
    scheduleInstlReload();
    if (auto d = _delegate.lock(); d && d->interstitialFailToLoadAd)
        d->interstitialFailToLoadAd(error);
}

void QZSdk::interstitialDidPresentScreen(QZAdInstlManager*)
{
    QZAnalytics::shared()->event("showAD", 1);
    forward(&QZSDKDelegate::interstitialDidPresentScreen);
}

// Requests the next interstitial as soon as one closes, then tells the listener; the video's
// dismissal works alike.
void QZSdk::interstitialDidDismissScreen(QZAdInstlManager*)
{
    loadAdInstlView();
    forward(&QZSDKDelegate::interstitialDidDismissScreen);
}

void QZSdk::interstitialApplicationWillEnterBackground(QZAdInstlManager*)
{
    forward(&QZSDKDelegate::interstitialApplicationWillEnterBackground);
}

void QZSdk::videoDidLoadAd(QZAdVideoManager*)
{
    forward(&QZSDKDelegate::videoDidLoadAd);
}

void QZSdk::videoFailToLoadAd(QZAdVideoManager*, const QZError& error)
{
    loadAdInstlView();
    if (auto d = _delegate.lock(); d && d->videoFailToLoadAd)
        d->videoFailToLoadAd(error);
}

void QZSdk::videoDidPresentScreen(QZAdVideoManager*)
{
    QZAnalytics::shared()->event("showAD", 1);
    forward(&QZSDKDelegate::videoDidPresentScreen);
}

void QZSdk::videoDidDismissScreen(QZAdVideoManager*)
{
    loadAdVideo();
    forward(&QZSDKDelegate::videoDidDismissScreen);
}

void QZSdk::videoApplicationWillEnterBackground(QZAdVideoManager*)
{
    forward(&QZSDKDelegate::videoApplicationWillEnterBackground);
}

void QZSdk::videoRewardCompleted(QZAdVideoManager*)
{
    forward(&QZSDKDelegate::videoRewardCompleted);
}

// A failure report usually reloads the interstitial at once; here it does so
// after the reload delay, on the director's clock, and a reload already
// waiting is not doubled. Without the wait an offline interstitial would
// fail, report and reload in a loop.
void QZSdk::scheduleInstlReload()
{
    if (_reloadScheduler || !_instlmanager)
        return;
    const double delay = QZSettings::reloadDelay();
    if (delay <= 0) {
        loadAdInstlView();
        return;
    }
    // The pointer also marks that a reload is waiting. Its own reference lets the tick or
    // cancelReload unschedule from the very object that holds the entry.
    _reloadScheduler = cc::Director::getInstance()->getScheduler();
    _reloadScheduler->retain();
    _reloadRemaining = delay;
    // The callback reads the members only, so an entry revived by the
    // scheduler within the same frame still does the right thing.
    _reloadScheduler->schedulePerFrame([this](float dt) { reloadTick(dt); }, this, 0, false);
}

// Counts the delay down by frame time: 1 second with frames of 0.4 leaves 0.6, 0.2 and then -0.2,
// so the load comes on the third frame.
void QZSdk::reloadTick(float dt)
{
    if (!_reloadScheduler)
        return;
    _reloadRemaining -= dt;
    if (_reloadRemaining > 0)
        return;
    // The member is cleared and the entry removed before the load. A load that fails at once calls
    // scheduleInstlReload again, which would return early if the member were still set, and
    // unscheduling afterwards would remove its new entry.
    cc::Scheduler* scheduler = _reloadScheduler;
    _reloadScheduler = nullptr;
    scheduler->unscheduleUpdate(this);
    // This tick is called by the scheduler itself, so the release is put off until it is no longer
    // at work; cancelReload, called from elsewhere, releases directly.
    scheduler->autorelease();
    loadAdInstlView();
}

void QZSdk::cancelReload()
{
    if (!_reloadScheduler)
        return;
    _reloadScheduler->unscheduleUpdate(this);
    _reloadScheduler->release();
    _reloadScheduler = nullptr;
}

// ---------------------------------------------------------------- seams and tests

void QZSdk::setAdManagerFactory(QZAdManagerFactory* factory)
{
    s_managerFactory = factory;
}

void QZSdk::setPayService(QZPayService* service)
{
    // Installing a service does not give it the listener; that happens at the next setDelegate or
    // start with a pay type.
    s_payService = service;
}

// Ends the waiting reload and clears what a start or an ad request set. Factory, service and
// internal listeners stay. A download under way is not stopped: it still stores its reply and
// reports to whichever listener is set by then.
void QZSdk::reset()
{
    cancelReload();
    _delegate.reset();
    _viewController.reset();
    _adview.reset();
    _instlmanager.reset();
    _videoManager.reset();
    _appid.clear();
    _version.clear();
    _openAds = false;
    _bennerIsShow = false;
    _payType = 0;
    _openPay = false;
    _showAD = false;
}

} // namespace qz
