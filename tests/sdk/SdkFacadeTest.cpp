/*
 * Runs the facade's start-up against a scripted local server, with temporary data and bundle
 * folders and a listener that records what it hears. The start first asks whether ads may be
 * shown; if so, it makes sure a stored configuration exists, falling back to the bundled one, and
 * downloads a newer one in the background. The download's result is reported through the scheduler
 * on the main thread, so a test has to pump the scheduler before it looks. Tests compare the
 * events, the log, the cache file and the requests the server saw. The fixture resets the shared
 * singletons and settings around each test.
 */
#include "SdkTestSupport.h"

#include "sdk/QZAdViewConfig.h"
#include "sdk/QZAnalytics.h"
#include "sdk/QZConfigStore.h"
#include "sdk/QZNetworkChoice.h"
#include "sdk/QZSdk.h"
#include "sdk/QZSettings.h"

#include "base/Configuration.h"
#include "base/Scheduler.h"
#include "director/Director.h"
#include "network/TransferPolicy.h"
#include "platform/HostPaths.h"
#include "platform/PropertyList.h"
#include "sdk/QZValueReader.h"
#include "linux/HostAnalytics.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sys/stat.h>
#include <thread>

using namespace qz;
using corvid::test::fixture;
using corvid::test::LogCapture;
using corvid::test::readFile;
using corvid::test::writeFile;

namespace {

// The start parameters and the test server get the same id.
const char* const kSdkAppId = "app-7f3c9e21";

// A listener that answers every message and records each one by name,
// noting whether any arrived off the main thread.
struct SdkRecorder {
    std::vector<std::string> events;
    std::vector<QZError> errors;
    // Taken when the recorder is built, so it has to be built on the main thread, as the fixture
    // does.
    std::thread::id mainThread = std::this_thread::get_id();
    // Once set it stays set, so one check at the end of a test covers every message before it.
    bool offMainThread = false;

    // The list has no lock, because messages are expected on the main thread only; the flag tells
    // when that rule is broken.
    void note(const char* name)
    {
        if (std::this_thread::get_id() != mainThread)
            offMainThread = true;
        events.push_back(name);
    }
    // The callbacks capture this recorder by address, so it must stay in place and outlive the
    // listener it makes.
    std::shared_ptr<QZSDKDelegate> make()
    {
        auto d = std::make_shared<QZSDKDelegate>();
        auto plain = [this](const char* n) { return [this, n] { note(n); }; };
        auto withError = [this](const char* n) {
            return [this, n](const QZError& e) {
                note(n);
                // Only failures add an error, so positions in errors do not match positions in
                // events.
                errors.push_back(e);
            };
        };
        d->AdInitDidFinished = plain("AdInitDidFinished");
        d->AdItDidFailed = withError("AdItDidFailed");
        d->bannerDidReceiveAdView = plain("bannerDidReceiveAdView");
        d->bannerFailRequestAdView = withError("bannerFailRequestAdView");
        d->bannerDidPresentAd = plain("bannerDidPresentAd");
        d->bannerDidDismissAd = plain("bannerDidDismissAd");
        d->bannerApplicationWillEnterBackground = plain("bannerApplicationWillEnterBackground");
        d->interstitialDidLoadAd = plain("interstitialDidLoadAd");
        d->interstitialFailToLoadAd = withError("interstitialFailToLoadAd");
        d->interstitialDidPresentScreen = plain("interstitialDidPresentScreen");
        d->interstitialDidDismissScreen = plain("interstitialDidDismissScreen");
        d->interstitialApplicationWillEnterBackground = plain("interstitialApplicationWillEnterBackground");
        d->videoDidLoadAd = plain("videoDidLoadAd");
        d->videoFailToLoadAd = withError("videoFailToLoadAd");
        d->videoDidPresentScreen = plain("videoDidPresentScreen");
        d->videoDidDismissScreen = plain("videoDidDismissScreen");
        d->videoApplicationWillEnterBackground = plain("videoApplicationWillEnterBackground");
        d->videoRewardCompleted = plain("videoRewardCompleted");
        // Questions are recorded like events, so an unexpected one would break an exact comparison
        // of the list.
        d->testDevices = [this] {
            note("testDevices");
            return std::string("device-1");
        };
        d->isGPS = [this] {
            note("isGPS");
            return true;
        };
        d->PayInitDidFinished = [this](const std::vector<std::string>&) { note("PayInitDidFinished"); };
        d->PayInitDidFailed = withError("PayInitDidFailed");
        d->paySuccessWithProduct = [this](const cc::Value&) { note("paySuccessWithProduct"); };
        d->payFailedWithProduct = [this](const cc::Value&) { note("payFailedWithProduct"); };
        d->loginDidFinished = plain("loginDidFinished");
        d->loginFailed = plain("loginFailed");
        return d;
    }
};

// Both arguments are pasted in as JSON, not as text, so a caller passes a whole object or the word
// null.
std::string sdkScenario(const std::string& showAd, const std::string& iosad)
{
    return "{\"ad\": " + showAd + ", \"iosad\": " + iosad + "}";
}
// The yes is a text and the no below is a number, so the tests cover both forms a server may send.
const std::string kSdkShowAdYes = R"({"kind": "json", "body": {"ad": {"result": {"showAD": "1"}}}})";
const std::string kSdkShowAdNo = R"({"kind": "json", "body": {"ad": {"result": {"showAD": 0}}}})";

// The fixture goes in unquoted because it is JSON already. The delay is in seconds, and 1.5 is
// written as 1.500000.
std::string sdkJsonAnswer(const std::string& fixtureName, double delay = 0)
{
    return R"({"kind": "json", "delay": )" + std::to_string(delay) + R"(, "body": )" + readFile(fixture("sdk/" + fixtureName)) + "}";
}

class SdkFacade : public ::testing::Test {
protected:
    // The roots point to temporary folders before anything starts, so that the cache and the
    // bundled fallback are looked up there. Empty values remove what an earlier test set.
    void SetUp() override
    {
        cc::HostPaths::setDataRoot(data.path());
        cc::HostPaths::setBundleRoot(bundle.path());
        setting("sdk.server", cc::Value());
        setting("sdk.reload_delay", cc::Value());
        setting("sdk.reply_limit", cc::Value());
        sdk()->reset();
        QZAdViewConfig::sharedAdViewConfig()->reset();
        QZAnalytics::shared()->reset();
        cc::HostAnalytics::getInstance()->reset();
    }
    void TearDown() override
    {
        // Downloads in flight finish (and report) before the folders go.
        sdktest::pumpSchedulerUntil([] { return sdk()->downloadsInFlight() == 0; }, 30);
        sdktest::pumpSchedulerUntil([] { return true; });
        // The factory and pay service are plain pointers, and a pay service may be a local of the
        // test body that is already gone, so both are cleared before the facade is reset.
        QZSdk::setAdManagerFactory(nullptr);
        QZSdk::setPayService(nullptr);
        sdk()->reset();
        QZAdViewConfig::sharedAdViewConfig()->reset();
        setting("sdk.server", cc::Value());
        setting("sdk.reload_delay", cc::Value());
        setting("sdk.reply_limit", cc::Value());
        cc::HostPaths::setDataRoot("");
        cc::HostPaths::setBundleRoot("");
    }
    static QZSdk* sdk() { return QZSdk::sharedSdk(); }
    static void setting(const char* key, const cc::Value& v) { cc::Configuration::getInstance()->setValue(key, v); }
    static void useServer(const std::string& base) { setting("sdk.server", cc::Value(base)); }

    // Starts the facade as an application would, with pay type 200. Zero for either flag leaves
    // that side closed.
    void start(int openAd = 1, int openPay = 0)
    {
        QZSDKParam p;
        p.appid = kSdkAppId;
        p.openAd = openAd;
        p.openPay = openPay;
        sdk()->setAppKey(p, 200, listener);
    }
    // Waits until no download is in flight, for 30 seconds at most, then runs three more frames,
    // because the count can reach zero before the queued report has been delivered. The assertion
    // leaves only this helper, not the calling test.
    void waitForDownloads()
    {
        ASSERT_TRUE(sdktest::pumpSchedulerUntil([] { return sdk()->downloadsInFlight() == 0; }, 30));
        // The report queued by the worker runs at the next frame.
        for (int i = 0; i < 3; ++i)
            cc::Director::getInstance()->getScheduler()->update(1.0f / 60);
    }
    // The cache read back by Python's plistlib equals {"adConfig": fixture}.
    ::testing::AssertionResult cacheHolds(const std::string& fixtureName,
                                          const std::string& cache = QZConfigStore::configCachePath())
    {
        // The script's output becomes part of the failure message, so a mismatch can be read in
        // the test log. An exit code of 0 means the contents are equal.
        std::string out;
        int rc = sdktest::runFixtureScript("check_cache.py", { cache, "adConfig", fixture("sdk/" + fixtureName) }, &out);
        if (rc == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "check_cache.py " << rc << ": " << out;
    }
    // Stores the same content as fallback.json, so a later match with that fixture means that
    // nothing replaced the cache.
    void seedCache() { ASSERT_TRUE(QZConfigStore::writeDictionary(QZConfigStore::configCachePath(), "adConfig", fallbackValue())); }
    static cc::Value fallbackValue()
    {
        cc::Value v;
        // The file is read twice, once for the pointer and once for the length. Both temporaries
        // live until the end of the statement, so the pointer stays valid during the parse.
        cc::PropertyList::parse(readFile(fixture("sdk/cache_plistlib.plist")).data(),
                                readFile(fixture("sdk/cache_plistlib.plist")).size(), &v);
        // If the parse failed or the key is missing, at() throws and the test stops here instead
        // of going on with an empty value.
        return v.asValueMap().at("adConfig");
    }

    corvid::test::TempDir data;
    corvid::test::TempDir bundle;
    SdkRecorder rec;
    // Must be declared after rec, since its callbacks point into the recorder. Members are
    // destroyed in reverse order, so the listener goes first.
    std::shared_ptr<QZSDKDelegate> listener = rec.make();
};

} // namespace

// Follows a first launch in two stages: the bundled fallback is stored during the start call, and
// the downloaded reply replaces it later.
TEST_F(SdkFacade, FirstLaunchStoresTheFallbackThenTheReply)
{
    writeFile(bundle.file("qzad_config.json"), readFile(fixture("sdk/fallback.json")));
    // The delay of 1.5 seconds leaves time to copy the cache before the reply overwrites it.
    sdktest::SdkServer server(sdkScenario(kSdkShowAdYes, sdkJsonAnswer("reply.json", 1.5)), kSdkAppId);
    ASSERT_TRUE(server.ok());
    useServer(server.base());
    LogCapture log;
    start(1, 0);
    // The cache as start-up left it, before the download answers (checked
    // from a copy: the reader of the check takes longer than the answer).
    const std::string early = data.file("cache-before-download.plist");
    writeFile(early, readFile(QZConfigStore::configCachePath()));

    // Before the download answers: the fallback is stored and reported.
    EXPECT_TRUE(sdk()->showAD());
    EXPECT_TRUE(cacheHolds("fallback.json", early));
    // There is exactly one event at this point; a second one would mean that the download had
    // already reported.
    EXPECT_EQ(rec.events, std::vector<std::string>({ "AdInitDidFinished" }));
    EXPECT_TRUE(log.contains("== show ad finished"));
    EXPECT_TRUE(log.contains("== file getConfig finished"));
    EXPECT_TRUE(log.contains("== pay no open "));

    waitForDownloads();
    // The second event belongs to the downloaded reply, which is reported once it has been stored.
    EXPECT_EQ(rec.events, std::vector<std::string>({ "AdInitDidFinished", "AdInitDidFinished" }));
    EXPECT_FALSE(rec.offMainThread);
    EXPECT_TRUE(cacheHolds("reply.json"));
    struct stat st {};
    ASSERT_EQ(stat(QZConfigStore::configCachePath().c_str(), &st), 0);
    // Only the owner may read and write the cache file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(log.contains("== server getConfig Finished"));
    EXPECT_FALSE(log.contains("== server getConfig fail"));
    EXPECT_EQ(server.requests(2), std::vector<std::string>({ "REQ ad ok", "REQ iosad ok" }));

    // The stored reply is what the managers parse.
    QZAdViewConfig::sharedAdViewConfig()->parseConfig();
    ASSERT_EQ(QZAdViewConfig::sharedAdViewConfig()->netConfigs().size(), 4u);
    // Unity in second place identifies the reply; the fallback has GDT there.
    EXPECT_EQ(*QZAdViewConfig::sharedAdViewConfig()->netConfigs()[1]->name, "Unity");

    // The start-up line names the application id as given; the analytics
    // key never reaches the log.
    for (const std::string& line : log.lines())
        EXPECT_EQ(line.find(QZSettings::kDefaultAnalyticsKey), std::string::npos) << line;
    EXPECT_TRUE(log.contains(std::string("== appid:") + kSdkAppId + " version:1.1.0"));
    EXPECT_TRUE(QZAnalytics::shared()->started());
    // A plain true or false check keeps the key out of the failure message, where EXPECT_EQ would
    // print it.
    EXPECT_TRUE(QZAnalytics::shared()->keyEquals(QZSettings::kDefaultAnalyticsKey));
}

TEST_F(SdkFacade, OfflineStartFailsTheShowAdCheck)
{
    // A usable configuration is in place, so the failure below can only come from the show-ad
    // check.
    seedCache();
    struct Offline {
        const char* what;
        std::string server;
    };
    const Offline cases[] = {
        { "no server set", "" },
        { "closed port", "http://127.0.0.1:" + std::to_string(sdktest::unusedLoopbackPort()) },
    };
    for (const Offline& c : cases) {
        // The singleton still holds the previous case's outcome and has to start afresh.
        sdk()->reset();
        rec.events.clear();
        rec.errors.clear();
        setting("sdk.server", cc::Value(c.server));
        LogCapture log;
        start(1, 0);
        EXPECT_FALSE(sdk()->showAD()) << c.what;
        // Fatal, because the next lines read the first error.
        ASSERT_EQ(rec.events, std::vector<std::string>({ "AdItDidFailed" })) << c.what;
        EXPECT_EQ(rec.errors[0].domain, "--QZSever showAd is NO");
        EXPECT_EQ(rec.errors[0].code, -4);
        EXPECT_TRUE(log.contains("== show ad fail"));
        EXPECT_EQ(sdk()->downloadsInFlight(), 0);
        // The configuration stage is not reached at all, so neither the file nor the server
        // variant of its messages appears.
        EXPECT_FALSE(log.contains("getConfig"));
        EXPECT_TRUE(cacheHolds("fallback.json"));
    }

    // A server slower than the show-ad time-out counts as no reply.
    {
        // The reply comes after 3 seconds but the time-out is set to 1, so a correct answer
        // arrives too late to count.
        sdktest::SdkServer slow(sdkScenario(R"({"kind": "json", "delay": 3, "body": {"ad": {"result": {"showAD": 1}}}})", "null"), kSdkAppId);
        useServer(slow.base());
        setting("sdk.timeout.show_ad", cc::Value(1));
        sdk()->reset();
        rec.errors.clear();
        auto began = std::chrono::steady_clock::now();
        start(1, 0);
        double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        // Cleared here because the fixture does not reset this setting, and the short time-out
        // would carry over into later tests.
        setting("sdk.timeout.show_ad", cc::Value());
        EXPECT_FALSE(sdk()->showAD());
        ASSERT_EQ(rec.errors.size(), 1u);
        EXPECT_EQ(rec.errors[0].code, -4);
        // The start call blocks while it waits. At least 0.9 seconds shows that it waited for the
        // time-out, with some slack for the clock; less than 2.9 shows that it did not wait for
        // the reply.
        EXPECT_GE(waited, 0.9);
        EXPECT_LT(waited, 2.9);
    }

    // The start without payment has its own texts.
    rec.events.clear();
    rec.errors.clear();
    sdk()->reset();
    // This form of setAppKey takes no listener, so it has to be set beforehand.
    sdk()->setDelegate(listener);
    LogCapture log;
    sdk()->setAppKey(std::string(kSdkAppId));
    ASSERT_EQ(rec.errors.size(), 1u);
    EXPECT_EQ(rec.errors[0].domain, "==QZSever showAd is NO");
    EXPECT_TRUE(log.contains("== show ad error "));
    EXPECT_TRUE(log.contains(std::string("== appid:") + kSdkAppId + " version:1.1.0"));
}

TEST_F(SdkFacade, ShowAdRepliesAndStartFlags)
{
    // "showAD" 0: refused; no download.
    {
        sdktest::SdkServer server(sdkScenario(kSdkShowAdNo, sdkJsonAnswer("reply.json")), kSdkAppId);
        useServer(server.base());
        start(1, 0);
        EXPECT_EQ(rec.events, std::vector<std::string>({ "AdItDidFailed" }));
        // A refusal ends the start after one request, so the configuration is never asked for.
        EXPECT_EQ(server.requests(1), std::vector<std::string>({ "REQ ad ok" }));
    }
    // Ads off: no request at all, no failure; the payment side still starts.
    struct SdkPaySide : QZPayService {
        std::vector<std::string> calls;
        std::string channel;
        // The weak pointer is locked so that the record tells a live listener from an empty one.
        void setDelegate(std::weak_ptr<QZSDKDelegate> d) override { calls.push_back(d.lock() ? "setDelegate" : "setDelegate(null)"); }
        void setAppId(const std::string& appid, std::weak_ptr<QZSDKDelegate>, int32_t payType) override
        {
            calls.push_back("setAppId " + appid + " " + std::to_string(payType));
        }
        std::string qzChannelId() const override { return channel; }
        void payWithProduct(const cc::Value&) override { calls.push_back("payWithProduct"); }
        void restoreCompleted(const cc::Value&) override { calls.push_back("restoreCompleted"); }
        void login() override { calls.push_back("login"); }
    } pay;
    // No pay service is set yet, so the channel is the pay type given at the start, as text.
    EXPECT_EQ(sdk()->channelID(), "200");
    QZSdk::setPayService(&pay);
    {
        sdktest::SdkServer server(sdkScenario(kSdkShowAdYes, sdkJsonAnswer("reply.json")), kSdkAppId);
        useServer(server.base());
        rec.events.clear();
        sdk()->reset();
        start(0, 1);
        // With ads off the application hears neither success nor failure, since the question was
        // never asked.
        EXPECT_TRUE(rec.events.empty());
        EXPECT_TRUE(server.requests(0).empty());
        // The pay service was set before the reset and is still called, so a reset leaves it in
        // place.
        EXPECT_EQ(pay.calls, std::vector<std::string>({ "setDelegate", std::string("setAppId ") + kSdkAppId + " 200" }));
        EXPECT_EQ(sdk()->payType(), 200);
        // The service's own channel is empty here, so the pay type 200 stands in for it. Once the
        // service names 301, that wins.
        EXPECT_EQ(sdk()->channelID(), "200");
        pay.channel = "301";
        EXPECT_EQ(sdk()->channelID(), "301");
    }
    // Payment off: logged, the payment side only gets the listener.
    pay.calls.clear();
    LogCapture log;
    start(0, 0);
    EXPECT_TRUE(log.contains("== pay no open "));
    EXPECT_EQ(pay.calls, std::vector<std::string>({ "setDelegate" }));

    // Pass-throughs, and the payment side's events reach the application.
    sdk()->payWithProduct(cc::Value("p"));
    sdk()->restoreCompleted(cc::Value());
    sdk()->login();
    // One setDelegate from the start plus the three calls above make four.
    EXPECT_EQ(pay.calls.size(), 4u);
    rec.events.clear();
    // The pay side reports to the facade's listener, which hands each event on to the application.
    sdk()->payListener()->PayInitDidFinished({ "id" });
    sdk()->payListener()->paySuccessWithProduct(cc::Value());
    sdk()->payListener()->loginFailed();
    EXPECT_EQ(rec.events, std::vector<std::string>({ "PayInitDidFinished", "paySuccessWithProduct", "loginFailed" }));
}

// Runs one start per row and checks which replies are stored, which are refused, and which leave
// the earlier cache in force.
TEST_F(SdkFacade, DownloadRepliesAsStoredOrRefused)
{
    struct ReplyCase {
        const char* what;
        std::string answer;
        std::vector<std::string> events;
        const char* cacheAfter; // the fixture the cache holds afterwards
        const char* logLine;
        // Zero means that no error is expected, and the error checks are then skipped.
        int errorCode;
    };
    // 300000 bytes is well above the limit of 64 * 1024 = 65536 set below.
    const std::string huge = R"({"kind": "huge", "size": 300000})";
    // With the cache seeded, the start reports nothing by itself, so the events are those of the
    // download. A refused reply fails the init, and a reply that is no JSON object is dropped in
    // silence. A failed transfer still finishes the init from the cache. The status is not looked
    // at: the reply sent with 500 is stored.
    const ReplyCase cases[] = {
        { "resultCode -1 as a number", sdkJsonAnswer("refused.json"), { "AdItDidFailed" }, "fallback.json",
          "get config error code= -1", -1 },
        { "resultCode -1 as a text", sdkJsonAnswer("refused_text.json"), { "AdItDidFailed" }, "fallback.json",
          "== ad init fail\xEF\xBC\x8Cget init config error", -1 },
        { "not JSON", R"({"kind": "raw", "text": "<html>busy</html>"})", {}, "fallback.json", "== server getConfig Finished", 0 },
        { "an array", R"({"kind": "raw", "text": "[{\"iosad\": {}}]"})", {}, "fallback.json", "== server getConfig Finished", 0 },
        { "a scalar", R"({"kind": "raw", "text": "-1"})", {}, "fallback.json", "== server getConfig Finished", 0 },
        { "null members", sdkJsonAnswer("reply_nulls.json"), { "AdInitDidFinished" }, "reply_nulls.json", "== ad init success", 0 },
        { "an error status with a reply", R"({"kind": "json", "status": 500, "body": )" + readFile(fixture("sdk/reply.json")) + "}",
          { "AdInitDidFinished" }, "reply.json", "== ad init success", 0 },
        { "a body over the limit", huge, { "AdInitDidFinished" }, "fallback.json", "== server getConfig fail", 0 },
        { "no answer", R"({"kind": "none"})", { "AdInitDidFinished" }, "fallback.json", "== server getConfig fail", 0 },
    };
    setting("sdk.reply_limit", cc::Value(64 * 1024));
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier row may have replaced the cache, so each row starts from the fallback content
        // again.
        seedCache();
        sdk()->reset();
        rec.events.clear();
        rec.errors.clear();
        sdktest::SdkServer server(sdkScenario(kSdkShowAdYes, c.answer), kSdkAppId);
        ASSERT_TRUE(server.ok());
        useServer(server.base());
        LogCapture log;
        start(1, 0);
        waitForDownloads();
        EXPECT_EQ(rec.events, c.events);
        EXPECT_FALSE(rec.offMainThread);
        if (c.errorCode) {
            ASSERT_EQ(rec.errors.size(), 1u);
            EXPECT_EQ(rec.errors[0].code, c.errorCode);
            EXPECT_EQ(rec.errors[0].domain, "get init config fail");
        }
        EXPECT_TRUE(cacheHolds(c.cacheAfter));
        EXPECT_TRUE(log.contains(c.logLine));
        // Both requests arrive in every row, so the differences come from how the reply is treated
        // and not from a skipped download.
        EXPECT_EQ(server.requests(2), std::vector<std::string>({ "REQ ad ok", "REQ iosad ok" }));
    }
}

TEST_F(SdkFacade, NoCacheNoFallbackAndAFailedDownloadStoreNothing)
{
    // A damaged fallback resource: nothing held, nothing stored, no call.
    writeFile(bundle.file("qzad_config.json"), "{\"iosad\": ");
    // The download gets no answer, and the bundled file is cut off in the middle of an object, so
    // no source yields a configuration.
    sdktest::SdkServer server(sdkScenario(kSdkShowAdYes, R"({"kind": "none"})"), kSdkAppId);
    useServer(server.base());
    LogCapture log;
    start(1, 0);
    waitForDownloads();
    // With nothing to work with, the application gets neither a success nor a failure.
    EXPECT_TRUE(rec.events.empty());
    EXPECT_TRUE(log.contains("== fallback configuration unreadable"));
    struct stat st {};
    EXPECT_NE(stat(QZConfigStore::configCachePath().c_str(), &st), 0);
}

// Starts twice against the same TLS server, first with its certificate unknown and then with it
// accepted.
TEST_F(SdkFacade, TlsServerWithAnUntrustedCertificateIsRefused)
{
    sdktest::SdkServer server(sdkScenario(kSdkShowAdYes, sdkJsonAnswer("reply.json")), kSdkAppId, true);
    ASSERT_TRUE(server.ok());
    useServer(server.base());
    start(1, 0);
    EXPECT_FALSE(sdk()->showAD());
    EXPECT_EQ(rec.events, std::vector<std::string>({ "AdItDidFailed" }));
    // The connection fails during the handshake, so the server sees no request.
    EXPECT_TRUE(server.requests(0).empty());

    // Trusted, the same server is reached.
    cc::network::TransferPolicy::setDefaultCAFile(sdktest::sdkTestCertificate().cert);
    sdk()->reset();
    rec.events.clear();
    start(1, 0);
    waitForDownloads();
    // The certificate setting is process-wide. It is cleared only after the wait, because the
    // background download needs it as well as the show-ad request.
    cc::network::TransferPolicy::setDefaultCAFile("");
    EXPECT_TRUE(sdk()->showAD());
    // There is neither a cache nor a bundled fallback here, so the one event comes from the
    // download.
    EXPECT_EQ(rec.events, std::vector<std::string>({ "AdInitDidFinished" }));
    EXPECT_TRUE(cacheHolds("reply.json"));
    EXPECT_EQ(server.requests(2), std::vector<std::string>({ "REQ ad ok", "REQ iosad ok" }));
}

// Calls the store step directly, without a server, to check each outcome of one method.
TEST_F(SdkFacade, StoreRefusesMinusOneAndReportsOnlyWrittenConfigs)
{
    sdk()->setDelegate(listener);
    const std::string path = QZConfigStore::configCachePath();
    cc::Value refused;
    QZValueReader::parseJson(readFile(fixture("sdk/refused_text.json")), false, &refused);
    sdk()->savaConfigWithResustl(refused, path, "adConfig");
    EXPECT_EQ(rec.events, std::vector<std::string>({ "AdItDidFailed" }));
    struct stat st {};
    // A refused reply is turned away before anything is written, so no cache file appears.
    EXPECT_NE(stat(path.c_str(), &st), 0);

    // Another key is stored as it is and reported to no one.
    sdk()->savaConfigWithResustl(refused, data.file("Other.plist"), "PayParam");
    // The value is the one refused above, so the -1 check applies to adConfig and not to other
    // keys.
    EXPECT_EQ(rec.events.size(), 1u);
    EXPECT_EQ(stat(data.file("Other.plist").c_str(), &st), 0);

    // A reply the property-list writer refuses: the write is logged, the
    // init still finishes, and the earlier cache stays the one in force.
    seedCache();
    LogCapture log;
    // The bytes ff and fe never occur in valid UTF-8, so the writer cannot put this text into a
    // property list.
    cc::Value bad(cc::ValueMap { { "iosad", cc::Value(std::string("\xff\xfe")) } });
    sdk()->savaConfigWithResustl(bad, path, "adConfig");
    // The list was not cleared: the failure is from the first call and the finish from this one.
    EXPECT_EQ(rec.events, std::vector<std::string>({ "AdItDidFailed", "AdInitDidFinished" }));
    EXPECT_TRUE(log.contains("== ad config not stored"));
    EXPECT_TRUE(log.contains("== ad init success"));
    EXPECT_TRUE(cacheHolds("fallback.json"));
    QZAdViewConfig::sharedAdViewConfig()->parseConfig();
    ASSERT_EQ(QZAdViewConfig::sharedAdViewConfig()->netConfigs().size(), 4u);
    // GDT is the second network of the seeded fallback, so the parse used the cache file and not
    // the value that could not be stored.
    EXPECT_EQ(QZAdViewConfig::sharedAdViewConfig()->netConfigs()[1]->name, "GDT");
    // No reply: nothing stored, nobody told.
    sdk()->savaConfigWithResustl(cc::Value(), path, "adConfig");
    EXPECT_EQ(rec.events.size(), 2u);
}

TEST_F(SdkFacade, AnUnwritableCacheFolderStillFinishesTheInit)
{
    // A regular file where the caches folder belongs: no write there can
    // succeed, even for root.
    writeFile(data.file("Caches"), "not a folder");
    // A usable fallback is bundled, so the failed write is the only thing that goes wrong at the
    // start.
    writeFile(bundle.file("qzad_config.json"), readFile(fixture("sdk/fallback.json")));
    sdktest::SdkServer server(sdkScenario(kSdkShowAdYes, sdkJsonAnswer("reply.json")), kSdkAppId);
    ASSERT_TRUE(server.ok());
    useServer(server.base());
    LogCapture log;
    start(1, 0);
    waitForDownloads();
    // The fallback's store at start and the download's store both fail, and
    // each still finishes the init, on the main thread.
    EXPECT_EQ(rec.events, std::vector<std::string>({ "AdInitDidFinished", "AdInitDidFinished" }));
    EXPECT_FALSE(rec.offMainThread);
    const std::vector<std::string> lines = log.lines();
    // Two lines are expected, one for the fallback's failed store and one for the downloaded
    // reply's.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("== ad config not stored") != std::string::npos; }),
              2);
    EXPECT_TRUE(log.contains("== server getConfig Finished"));
    EXPECT_EQ(server.requests(2), std::vector<std::string>({ "REQ ad ok", "REQ iosad ok" }));
    struct stat st {};
    // The path runs through a regular file, so no cache can exist there and even looking it up
    // fails.
    EXPECT_NE(stat(QZConfigStore::configCachePath().c_str(), &st), 0);
}
