// The network adapters over the fake network libraries: each library
// callback's event code, the loads' settings, the show rules, the Unity
// time-out on the director's clock and the Chance readiness bookkeeping.

#include "SmAdsTestSupport.h"

#include "sdk/QZAdAdapterAdMob.h"
#include "sdk/QZAdAdapterCS.h"
#include "sdk/QZAdAdapterGDTMob.h"
#include "sdk/QZAdAdapterInMobi.h"
#include "sdk/QZAdAdapterSupport.h"
#include "sdk/QZAdAdapterUnity.h"

#include <limits>

using namespace qz;
using corvid::test::LogCapture;

namespace {

// One report from an adapter. An empty errorDomain stands both for a report without an error and
// for an error whose domain is empty.
struct SmEvent {
    int32_t code;
    bool withView;
    std::string errorDomain;
};

// Managers that only record what their adapters report.
struct SmRecBanner : QZAdBannerView {
    SmRecBanner()
        : QZAdBannerView(cc::Rect(0, 0, 320, 50))
    {
    }
    void setDelegate(std::weak_ptr<QZBannerDelegate>) override {}
    void stopDelegate() override {}
    std::shared_ptr<QZViewController> viewController() const override { return nullptr; }
    // Stores the report and nothing more. No listener is called and no other network is tried, so
    // the tests see exactly what the adapter sent, in order.
    void adapterDidGetEvent(QZAdBannerAdapter*, int32_t event, std::shared_ptr<QZView> view, const QZError* error) override
    {
        events.push_back({ event, view != nullptr, error ? error->domain : "" });
        lastView = view;
    }
    std::vector<SmEvent> events;
    std::shared_ptr<QZView> lastView;
};

struct SmRecInstl : QZAdInstlManager {
    void setDelegate(std::weak_ptr<QZAdInstlManagerDelegate>) override {}
    bool isReady() override { return false; }
    bool loadAdInstl() override { return false; }
    bool showAdInstl() override { return false; }
    void instlLoadAdShow() override {}
    void stopDelegate() override {}
    void adapterDidGetEvent(QZAdInstlAdapter*, int32_t event, const QZError* error) override
    {
        // Full-screen reports carry no view, so withView is false here whatever the adapter did.
        events.push_back({ event, false, error ? error->domain : "" });
    }
    std::vector<SmEvent> events;
};

struct SmRecVideo : QZAdVideoManager {
    void setDelegate(std::weak_ptr<QZAdVideoManagerDelegate>) override {}
    bool isReady() override { return false; }
    bool loadAdVideo() override { return false; }
    bool showAdVideo() override { return false; }
    void videoLoadAdShow() override {}
    void adapterDidGetEvent(QZAdVideoAdapter*, int32_t event, const QZError* error) override
    {
        events.push_back({ event, false, error ? error->domain : "" });
    }
    std::vector<SmEvent> events;
};

// Builds a network record with the same unit id for all three kinds, so one record fits any
// adapter. The key follows the type: type 1 gives "key-1".
std::shared_ptr<QZAdNetworkConfig> smRecord(int type, const std::string& unit)
{
    cc::ValueMap m;
    m["name"] = cc::Value("N");
    m["type"] = cc::Value(type);
    m["key"] = cc::Value("key-" + std::to_string(type));
    m["bannerID"] = cc::Value(unit);
    m["InstlID"] = cc::Value(unit);
    m["videoID"] = cc::Value(unit);
    return QZAdNetworkConfig::initWithDic(m);
}

// Compares whole lines of the fake libraries' call log. A test that checks for absence clears the
// log first, or a line from an earlier step could match.
bool smCalled(const std::string& line)
{
    const auto& calls = fakenet::calls();
    return std::find(calls.begin(), calls.end(), line) != calls.end();
}

// Joins the real adapters to recording hosts in place of the managers. GoogleTest builds a new
// fixture object for each test, so the hosts start with no events.
class SmAdapters : public smtest::SmAdsBase {
protected:
    // Makes an adapter without loading anything; the library object is looked up after getAd. The
    // record type is 1 whichever network's class is passed, so the key is "key-1" for each of
    // them.
    std::shared_ptr<QZAdBannerAdapter> makeBanner(const QZAdapterClass& cls, const std::string& unit = "77")
    {
        record = smRecord(1, unit);
        return QZAdBannerAdapter::create(&cls, banner, bannerHost, nullptr, record, vc);
    }
    // Unlike the banner maker this passes no view controller, because the full-screen tests hand
    // one to the load and show calls.
    std::shared_ptr<QZAdInstlAdapter> makeInstl(const QZAdapterClass& cls, const std::string& unit = "77")
    {
        record = smRecord(1, unit);
        return QZAdInstlAdapter::create(&cls, instl, instlHost, record, nullptr);
    }
    std::shared_ptr<QZAdVideoAdapter> makeVideo(const QZAdapterClass& cls, const std::string& unit = "77")
    {
        record = smRecord(1, unit);
        return QZAdVideoAdapter::create(&cls, video, videoHost, record, nullptr);
    }

    std::shared_ptr<SmRecBanner> bannerHost = std::make_shared<SmRecBanner>();
    std::shared_ptr<SmRecInstl> instlHost = std::make_shared<SmRecInstl>();
    std::shared_ptr<SmRecVideo> videoHost = std::make_shared<SmRecVideo>();
    std::shared_ptr<QZAdNetworkConfig> record;
};

// One library callback and what the adapter reports for it (-1: nothing).
struct SmCallbackRow {
    const char* network;
    const char* callback;
    int value;
    // The expected code. The tests treat any negative number as "no report" and do not look at
    // withView in that case.
    int32_t code;
    bool withView;
};

// The domain marks an error that came from the library. Failures the adapters raise themselves
// show an empty domain in the tests below, so the two can be told apart.
const QZError kSmNetError { "net.error", -7 };

} // namespace

TEST_F(SmAdapters, BannerCallbacksGiveTheirCodes)
{
    struct Family {
        const QZAdapterClass& cls;
        const char* network;
    };
    const Family families[] = { { QZAdBannerAdapterAdMob::adapterClass(), "AdMob" },
                                { QZAdBannerAdapterGDTMob::adapterClass(), "GDT" },
                                { QZAdBannerAdapterInMobi::adapterClass(), "InMobi" },
                                { QZAdBannerAdapterCS::adapterClass(), "Chance" } };
    // The same callback name does not mean the same code on every network. Code 2 comes from
    // willPresent on AdMob and Chance, from exposed on GDT and from didPresent on InMobi;
    // didDismiss gives 4 on Chance but 7 on the others.
    const SmCallbackRow rows[] = {
        { "AdMob", "loaded", 0, 0, true },      { "AdMob", "failed", 0, 1, false },    { "AdMob", "willPresent", 0, 2, true },
        { "AdMob", "didDismiss", 0, 7, true },  { "AdMob", "willLeave", 0, 5, true },  { "AdMob", "clicked", 0, -1, false },
        { "AdMob", "exposed", 0, -1, false },   { "GDT", "loaded", 0, 0, true },       { "GDT", "failed", 0, 1, true },
        { "GDT", "exposed", 0, 2, true },       { "GDT", "didPresent", 0, 6, true },   { "GDT", "didDismiss", 0, 7, true },
        { "GDT", "clicked", 0, 3, true },       { "GDT", "willClose", 0, 4, true },    { "GDT", "willLeave", 0, 5, true },
        { "GDT", "willPresent", 0, -1, false }, { "InMobi", "loaded", 0, 0, true },    { "InMobi", "failed", 0, 1, true },
        { "InMobi", "didPresent", 0, 2, true }, { "InMobi", "didDismiss", 0, 7, true }, { "InMobi", "willLeave", 0, 5, true },
        { "InMobi", "clicked", 0, -1, false },  { "Chance", "loaded", 0, 0, false },   { "Chance", "failed", 0, 1, true },
        { "Chance", "willPresent", 0, 2, false }, { "Chance", "didDismiss", 0, 4, true }, { "Chance", "willLeave", 0, -1, false },
    };
    for (const SmCallbackRow& row : rows) {
        SCOPED_TRACE(std::string(row.network) + " " + row.callback);
        const Family* family = nullptr;
        for (const Family& f : families)
            if (std::string(f.network) == row.network)
                family = &f;
        // The host is shared by all rows, so a report left from the row before would break the
        // check for exactly one event.
        bannerHost->events.clear();
        auto adapter = makeBanner(family->cls);
        ASSERT_TRUE(adapter);
        // The load comes before the lookup, so that latest finds the object belonging to this
        // row's adapter and not one from an earlier row.
        adapter->getAd();
        auto obj = fakenet::latest(row.network, "banner");
        ASSERT_TRUE(obj);
        // Only the failed callback carries an error; the others pass nullopt.
        fakenet::Outcome o { row.callback, std::string(row.callback) == "failed" ? std::optional<QZError>(kSmNetError) : std::nullopt,
                             row.value };
        obj->fire(o);
        // Silent rows end here, since the checks below read events[0] and there is no such
        // element.
        if (row.code < 0) {
            EXPECT_TRUE(bannerHost->events.empty());
            continue;
        }
        ASSERT_EQ(bannerHost->events.size(), 1u);
        EXPECT_EQ(bannerHost->events[0].code, row.code);
        EXPECT_EQ(bannerHost->events[0].withView, row.withView);
        // The library's error has to arrive unchanged, and a report with any code other than 1
        // must bring no error domain.
        EXPECT_EQ(bannerHost->events[0].errorDomain, row.code == 1 ? "net.error" : "");
    }
}

TEST_F(SmAdapters, BannerLoadsSettingsAndMissingLibraries)
{
    // GDT: key, unit, refresh, hidden close button, the listener's location answer.
    auto gdt = makeBanner(QZAdBannerAdapterGDTMob::adapterClass(), "9001");
    gdt->getAd();
    auto obj = fakenet::latest("GDT", "banner");
    // This is the key smRecord derives from type 1, so it shows that the adapter hands the
    // record's key to the library.
    EXPECT_EQ(obj->key, "key-1");
    EXPECT_EQ(obj->unit, "9001");
    EXPECT_EQ(obj->settings["refreshInterval"], "30");
    EXPECT_EQ(obj->settings["closeButton"], "hidden");
    // bannerisGPS in the fixture's listener returns true, which appears here as "1".
    EXPECT_EQ(obj->settings["location"], "1");
    EXPECT_EQ(gdt->adNetworkView, obj->view);
    // A memory warning detaches the banner and takes its view off screen.
    bannerHost->addSubview(gdt->adNetworkView);
    obj->fire({ "memoryWarning" });
    EXPECT_TRUE(bannerHost->subviews().empty());
    EXPECT_FALSE(gdt->adNetworkView);
    // In the table test a GDT click reports code 3. Here it reports nothing, which shows that the
    // adapter no longer listens to the banner.
    obj->fire({ "clicked" });
    EXPECT_TRUE(bannerHost->events.empty());

    // AdMob: the test device, automatic reloading.
    auto admob = makeBanner(QZAdBannerAdapterAdMob::adapterClass());
    admob->getAd();
    // The text comes from bannertestDevices in the fixture's listener, so the adapter has to ask
    // the listener during the load.
    EXPECT_EQ(fakenet::latest("AdMob", "banner")->settings["testDevices"], "device-1");
    EXPECT_EQ(fakenet::latest("AdMob", "banner")->settings["autoReload"], "on");

    // Missing library classes: AdMob stays silent, GDT and InMobi fail.
    fakenet::setClassPresent(fakenet::cls::ADMOB_BANNER, false);
    fakenet::setClassPresent(fakenet::cls::GDT_BANNER, false);
    fakenet::setClassPresent(fakenet::cls::INMOBI_BANNER, false);
    // Cleared so that the empty check after the AdMob load speaks for that load alone.
    bannerHost->events.clear();
    makeBanner(QZAdBannerAdapterAdMob::adapterClass())->getAd();
    EXPECT_TRUE(bannerHost->events.empty());
    makeBanner(QZAdBannerAdapterGDTMob::adapterClass())->getAd();
    makeBanner(QZAdBannerAdapterInMobi::adapterClass())->getAd();
    // Reports arrive in call order, so element 0 belongs to GDT and element 1 to InMobi.
    ASSERT_EQ(bannerHost->events.size(), 2u);
    EXPECT_EQ(bannerHost->events[0].code, BannerAdFailed);
    EXPECT_EQ(bannerHost->events[1].code, BannerAdFailed);
}

TEST_F(SmAdapters, ChanceBannerContainerMadeOnceAndAddedEachTime)
{
    // The maker returns the base type, while pView is read through the Chance class. The cast
    // holds only because that same class was passed to the maker.
    auto cs = std::static_pointer_cast<QZAdBannerAdapterCS>(makeBanner(QZAdBannerAdapterCS::adapterClass()));
    cs->getAd();
    // This second reference keeps the container alive after the adapter drops its own, so the last
    // check can still ask for its superview.
    std::shared_ptr<QZView> container = cs->pView;
    ASSERT_TRUE(container);
    EXPECT_EQ(container->superview().get(), bannerHost.get());
    // Both the container and the library's banner view are on the manager's view.
    EXPECT_EQ(bannerHost->subviews().size(), 2u);
    // Taken off the host by hand, so the next getAd has to add it again. The pointer comparison
    // then shows that the same container was used and no new one made.
    container->removeFromSuperview();
    cs->getAd();
    EXPECT_EQ(cs->pView, container);
    EXPECT_EQ(container->superview().get(), bannerHost.get());
    cs->stopBeingDelegate();
    EXPECT_FALSE(cs->pView);
    EXPECT_EQ(container->superview().get(), bannerHost.get()); // the views stay
}

TEST_F(SmAdapters, FullScreenCallbacksGiveTheirCodes)
{
    struct Family {
        const char* network;
        const char* kind;
        const QZAdapterClass& cls;
    };
    // A family is found by network and kind together, because a network such as AdMob has one
    // adapter class for interstitials and another for videos.
    const Family families[] = {
        { "AdMob", "interstitial", QZAdInstlAdapterAdMob::adapterClass() },
        { "GDT", "interstitial", QZAdInstlAdapterGDTMob::adapterClass() },
        { "InMobi", "interstitial", QZAdInstlAdapterInMobi::adapterClass() },
        { "Chance", "interstitial", QZAdInstlAdapterCS::adapterClass() },
        { "AdMob", "video", QZAdVideoAdapterAdMob::adapterClass() },
        { "InMobi", "video", QZAdVideoAdapterInMobi::adapterClass() },
        { "Unity", "video", QZAdVideoAdapterUnity::adapterClass() },
        { "Chance", "video", QZAdVideoAdapterCS::adapterClass() },
    };
    struct Row {
        const char* network;
        const char* kind;
        const char* callback;
        int value;
        int32_t code;
        bool withError;
    };
    // Read across the networks, 0 is loaded, 1 failed, 2 dismissed, 3 leaving the application, 4
    // on screen, 5 clicked and 6 rewarded. The callback behind a code varies: AdMob interstitials
    // report 4 on willPresent, the other networks on didPresent. Unity's completed callback gives
    // 6 with value 0 and nothing with value 1, and its failed row expects no error domain.
    const Row rows[] = {
        { "AdMob", "interstitial", "loaded", 0, 0, false },     { "AdMob", "interstitial", "failed", 0, 1, true },
        { "AdMob", "interstitial", "willPresent", 0, 4, false }, { "AdMob", "interstitial", "didPresent", 0, -1, false },
        { "AdMob", "interstitial", "didDismiss", 0, 2, false },  { "AdMob", "interstitial", "willLeave", 0, 3, false },
        { "AdMob", "interstitial", "clicked", 0, -1, false },    { "GDT", "interstitial", "loaded", 0, 0, false },
        { "GDT", "interstitial", "failed", 0, 1, true },         { "GDT", "interstitial", "didPresent", 0, 4, false },
        { "GDT", "interstitial", "willPresent", 0, -1, false },  { "GDT", "interstitial", "didDismiss", 0, 2, false },
        { "GDT", "interstitial", "willLeave", 0, 3, false },     { "GDT", "interstitial", "clicked", 0, 5, false },
        { "InMobi", "interstitial", "loaded", 0, 0, false },     { "InMobi", "interstitial", "failed", 0, 1, true },
        { "InMobi", "interstitial", "didPresent", 0, 4, false }, { "InMobi", "interstitial", "didDismiss", 0, 2, false },
        { "InMobi", "interstitial", "willLeave", 0, 3, false },  { "InMobi", "interstitial", "clicked", 0, -1, false },
        { "Chance", "interstitial", "loaded", 0, 0, false },     { "Chance", "interstitial", "failed", 0, 1, true },
        { "Chance", "interstitial", "didPresent", 0, 4, false }, { "Chance", "interstitial", "didDismiss", 0, 2, false },
        { "Chance", "interstitial", "willLeave", 0, -1, false }, { "AdMob", "video", "loaded", 0, 0, false },
        { "AdMob", "video", "failed", 0, 1, true },              { "AdMob", "video", "didPresent", 0, 4, false },
        { "AdMob", "video", "didDismiss", 0, 2, false },         { "AdMob", "video", "willLeave", 0, 3, false },
        { "AdMob", "video", "rewarded", 0, 6, false },           { "AdMob", "video", "clicked", 0, -1, false },
        { "InMobi", "video", "loaded", 0, 0, false },            { "InMobi", "video", "failed", 0, 1, true },
        { "InMobi", "video", "didPresent", 0, 4, false },        { "InMobi", "video", "didDismiss", 0, 2, false },
        { "InMobi", "video", "willLeave", 0, 3, false },         { "InMobi", "video", "rewarded", 0, 6, false },
        { "Unity", "video", "loaded", 0, 0, false },             { "Unity", "video", "failed", 0, 1, false },
        { "Unity", "video", "didPresent", 0, 4, false },         { "Unity", "video", "didDismiss", 0, 2, false },
        { "Unity", "video", "willLeave", 0, 3, false },          { "Unity", "video", "completed", 0, 6, false },
        { "Unity", "video", "completed", 1, -1, false },         { "Chance", "video", "requestSuccess", 0, 0, false },
        { "Chance", "video", "failed", 0, 1, true },             { "Chance", "video", "didPresent", 0, 4, false },
        { "Chance", "video", "closeButton", 1, 2, false },       { "Chance", "video", "playFinished", 0, 6, false },
        { "Chance", "video", "willLeave", 0, -1, false },        { "Chance", "video", "clicked", 0, -1, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.network) + " " + row.kind + " " + row.callback + " " + std::to_string(row.value));
        const Family* family = nullptr;
        for (const Family& f : families)
            if (std::string(f.network) == row.network && std::string(f.kind) == row.kind)
                family = &f;
        // Stops the test when a row names a network and kind with no entry in families, before the
        // null pointer is used.
        ASSERT_TRUE(family);
        const bool isVideo = std::string(row.kind) == "video";
        instlHost->events.clear();
        videoHost->events.clear();
        // Both pointers are declared outside the branch so that the adapter lives until the end of
        // the row. Once destroyed it would hear nothing, and rows with a code would fail.
        std::shared_ptr<QZAdInstlAdapter> ia;
        std::shared_ptr<QZAdVideoAdapter> va;
        if (isVideo) {
            va = makeVideo(family->cls);
            // The load must succeed before the callback is fired, as it is the load that connects
            // the adapter to the library object.
            ASSERT_TRUE(va->loadAdVideo(vc));
        } else {
            ia = makeInstl(family->cls);
            ASSERT_TRUE(ia->loadAdInstl(vc));
        }
        // (A Unity load with an ad already there reports it at once.)
        instlHost->events.clear();
        videoHost->events.clear();
        auto obj = fakenet::latest(row.network, row.kind);
        ASSERT_TRUE(obj);
        obj->fire({ row.callback, row.withError ? std::optional<QZError>(kSmNetError) : std::nullopt, row.value });
        const std::vector<SmEvent>& events = isVideo ? videoHost->events : instlHost->events;
        if (row.code < 0) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].code, row.code);
        // Checked against withError and not against code 1, because Unity's failure reports code 1
        // with an empty domain.
        EXPECT_EQ(events[0].errorDomain, row.withError ? "net.error" : "");
    }
}

TEST_F(SmAdapters, ShowRulesPerNetwork)
{
    auto unusable = std::make_shared<QZViewController>();
    // A controller that is being dismissed cannot present an ad. The networks differ in when they
    // notice this and whether they report it.
    unusable->setBeingDismissed(true);
    // A second usable controller. Being different from vc, it reveals whether an ad was presented
    // from the controller of the load or from the one given to the show.
    auto other = std::make_shared<QZViewController>();

    // AdMob interstitial: presents from the load's controller, unready or not.
    auto admob = makeInstl(QZAdInstlAdapterAdMob::adapterClass());
    ASSERT_TRUE(admob->loadAdInstl(vc));
    EXPECT_FALSE(admob->isReady());
    EXPECT_TRUE(admob->showAdInstl(other));
    // The controller given to the show is not the one used for presenting, but it is still
    // checked: the unusable one on the next line makes the show fail.
    EXPECT_EQ(fakenet::latest("AdMob", "interstitial")->presentedFrom.lock(), vc);
    EXPECT_FALSE(admob->showAdInstl(unusable));
    // The successful show added no event of its own, so the one report is the refusal. Its domain
    // is empty because the adapter raised it, not the library.
    ASSERT_EQ(instlHost->events.size(), 1u);
    EXPECT_EQ(instlHost->events[0].code, AdLoadFailed);
    EXPECT_EQ(instlHost->events[0].errorDomain, "");

    // GDT: only a ready ad is presented, from the controller given.
    auto gdt = makeInstl(QZAdInstlAdapterGDTMob::adapterClass());
    ASSERT_TRUE(gdt->loadAdInstl(vc));
    // Refused although the controller is usable, since no loaded callback has arrived yet. The
    // same call succeeds once it has.
    EXPECT_FALSE(gdt->showAdInstl(other));
    fakenet::latest("GDT", "interstitial")->fire({ "loaded" });
    EXPECT_TRUE(gdt->isReady());
    EXPECT_TRUE(gdt->showAdInstl(other));
    EXPECT_EQ(fakenet::latest("GDT", "interstitial")->presentedFrom.lock(), other);

    // Chance: true even with nothing ready, and then nothing is shown.
    auto cs = makeInstl(QZAdInstlAdapterCS::adapterClass());
    ASSERT_TRUE(cs->loadAdInstl(vc));
    // Clears the lines written by the load, so the check below concerns the show alone.
    fakenet::clearCalls();
    EXPECT_TRUE(cs->showAdInstl(vc));
    EXPECT_FALSE(smCalled("Chance.interstitial present"));

    // InMobi: no report without a ready ad, even with an unusable controller.
    instlHost->events.clear();
    // Readiness is tested before the controller. With no ad ready the unusable controller goes
    // unreported; after the loaded callback the same call adds a failure, which takes the count
    // from 0 to 2.
    auto im = makeInstl(QZAdInstlAdapterInMobi::adapterClass());
    ASSERT_TRUE(im->loadAdInstl(vc));
    EXPECT_FALSE(im->showAdInstl(unusable));
    EXPECT_TRUE(instlHost->events.empty());
    fakenet::latest("InMobi", "interstitial")->fire({ "loaded" });
    EXPECT_FALSE(im->showAdInstl(unusable));
    EXPECT_EQ(instlHost->events.size(), 2u); // the loaded event and the failure
    // The refused show did not use up the ad, so a usable controller can still present it without
    // another load.
    EXPECT_TRUE(im->showAdInstl(vc));

    // Missing library classes: the loads return false.
    fakenet::setClassPresent(fakenet::cls::GDT_INTERSTITIAL, false);
    fakenet::setClassPresent(fakenet::cls::UNITY_ADS, false);
    EXPECT_FALSE(makeInstl(QZAdInstlAdapterGDTMob::adapterClass())->loadAdInstl(vc));
    EXPECT_FALSE(makeVideo(QZAdVideoAdapterUnity::adapterClass())->loadAdVideo(vc));
    // The AdMob library is still present here; this load returns false because it was given no
    // controller.
    EXPECT_FALSE(makeInstl(QZAdInstlAdapterAdMob::adapterClass())->loadAdInstl(nullptr));
}

TEST_F(SmAdapters, InMobiReusesItsInterstitialAndChecksPlacementIds)
{
    // This id does not fit in 32 bits, so it would be damaged if the adapter read it as a 32-bit
    // integer.
    auto im = makeInstl(QZAdInstlAdapterInMobi::adapterClass(), "1431977751489005");
    ASSERT_TRUE(im->loadAdInstl(vc));
    auto first = fakenet::latest("InMobi", "interstitial");
    EXPECT_EQ(first->unit, "1431977751489005");
    ASSERT_TRUE(im->loadAdInstl(vc));
    // The second load gives back the same library object, and the call log confirms that only one
    // was ever created.
    EXPECT_EQ(fakenet::latest("InMobi", "interstitial"), first);
    EXPECT_EQ(std::count(fakenet::calls().begin(), fakenet::calls().end(), "InMobi.interstitial new"), 1);

    // Placement ids are whole signed 64-bit numbers; anything else loads nothing.
    struct Case {
        const char* text;
        bool ok;
        int64_t value;
    };
    // The parser is strict where QZValueReader is lenient: a number past the range is refused
    // instead of clamped, and "12abc" is refused instead of read as 12. A leading blank is refused
    // too, so the whole text has to be the number.
    const Case cases[] = { { "9223372036854775807", true, std::numeric_limits<int64_t>::max() },
                           { "-9223372036854775808", true, std::numeric_limits<int64_t>::min() },
                           { "9223372036854775808", false, 0 },
                           { "12abc", false, 0 },
                           { "", false, 0 },
                           { " 12", false, 0 },
                           { "1e5", false, 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int64_t v = 0;
        EXPECT_EQ(parsePlacementId(c.text, &v), c.ok);
        // The output is compared only after a success; the test promises nothing about its content
        // after a refusal.
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
    // From here to the end of the test the log must stay empty, which proves that a refused id
    // never reaches the library.
    fakenet::clearCalls();
    LogCapture log;
    EXPECT_FALSE(makeVideo(QZAdVideoAdapterInMobi::adapterClass(), "99999999999999999999")->loadAdVideo(vc));
    EXPECT_FALSE(makeInstl(QZAdInstlAdapterInMobi::adapterClass(), "abc")->loadAdInstl(vc));
    bannerHost->events.clear();
    // Full-screen loads tell the caller of a bad id by returning false. For a banner the failure
    // shows up as an event on the host.
    makeBanner(QZAdBannerAdapterInMobi::adapterClass(), "12x")->getAd();
    ASSERT_EQ(bannerHost->events.size(), 1u);
    EXPECT_EQ(bannerHost->events[0].code, BannerAdFailed);
    EXPECT_TRUE(fakenet::calls().empty());
    EXPECT_TRUE(log.contains("placement id is not a 64-bit number"));
}

TEST_F(SmAdapters, UnitySilentLoadFailsOnceAfterTwentyFiveSeconds)
{
    auto unity = makeVideo(QZAdVideoAdapterUnity::adapterClass());
    LogCapture log;
    // No outcome is scripted for this load, so the library stays silent and only the adapter's own
    // time-out can end it.
    ASSERT_TRUE(unity->loadAdVideo(vc));
    // At 0.25 seconds a frame this is 98 updates, half a second short of the limit. The next step
    // brings the clock to 25.5 seconds and past it.
    step(24.5f);
    EXPECT_TRUE(videoHost->events.empty());
    step(1.0f);
    ASSERT_EQ(videoHost->events.size(), 1u);
    EXPECT_EQ(videoHost->events[0].code, AdLoadFailed);
    EXPECT_EQ(videoHost->events[0].errorDomain, "");
    EXPECT_TRUE(log.contains("== unity load 超时"));
    EXPECT_TRUE(smCalled("Unity.video stopAll"));
    // Another minute on the clock shows that the check runs once and does not repeat.
    step(60);
    EXPECT_EQ(videoHost->events.size(), 1u);

    // A load answered in time: the check does nothing.
    videoHost->events.clear();
    // Now the library answers with a failure. Thirty seconds is past the 25-second limit, so a
    // check that ignored the answer would add a second event.
    fakenet::scriptLoad("Unity", "video", { { "failed" } });
    ASSERT_TRUE(unity->loadAdVideo(vc));
    step(30);
    ASSERT_EQ(videoHost->events.size(), 1u);
}

TEST_F(SmAdapters, UnityCheckBelongsToItsOwnLoad)
{
    auto unity = makeVideo(QZAdVideoAdapterUnity::adapterClass());
    ASSERT_TRUE(unity->loadAdVideo(vc));
    step(10);
    ASSERT_TRUE(unity->loadAdVideo(vc)); // a newer load of the same adapter
    // The clock is 26 seconds past the first load but only 16 past the second. A check that did
    // not know its own load would fail the newer one here.
    step(16);                             // the first load's check has passed
    EXPECT_TRUE(videoHost->events.empty());
    EXPECT_FALSE(smCalled("Unity.video stopAll"));
    // Now 26 seconds past the second load, so its own check reports the single failure.
    step(10);
    EXPECT_EQ(videoHost->events.size(), 1u);

    // A destroyed adapter's check is silent and stops nothing.
    fakenet::clearCalls();
    videoHost->events.clear();
    unity = makeVideo(QZAdVideoAdapterUnity::adapterClass());
    ASSERT_TRUE(unity->loadAdVideo(vc));
    // Destroys the adapter while its check is still waiting in the scheduler. The check has to
    // notice this when it runs, since the scheduler keeps going for 30 more seconds.
    unity.reset();
    step(30);
    EXPECT_TRUE(videoHost->events.empty());
    EXPECT_FALSE(smCalled("Unity.video stopAll"));
}

TEST_F(SmAdapters, UnityAlreadyReadyReportsAtOnce)
{
    // The Unity video object is shared, so it can be made ready before any adapter exists.
    fakenet::sharedObject("Unity", "video")->ready = true;
    auto unity = makeVideo(QZAdVideoAdapterUnity::adapterClass());
    ASSERT_TRUE(unity->loadAdVideo(vc));
    // No step has run since the load, so the report was made inside loadAdVideo itself.
    ASSERT_EQ(videoHost->events.size(), 1u);
    EXPECT_EQ(videoHost->events[0].code, AdLoaded);
    EXPECT_TRUE(smCalled("Unity start key=key-1"));
    // The load has already been answered, so passing the 25-second limit must not add a failure.
    step(30);
    EXPECT_EQ(videoHost->events.size(), 1u);
    // Skipped: dismissed without a reward.
    EXPECT_TRUE(unity->showAdVideo(vc));
    // Value 1 is the completed row that reports nothing in the table above. Only the dismissal
    // that follows takes the count from 1 to 2.
    fakenet::sharedObject("Unity", "video")->fire({ "completed", std::nullopt, 1 });
    fakenet::sharedObject("Unity", "video")->fire({ "didDismiss" });
    ASSERT_EQ(videoHost->events.size(), 2u);
    EXPECT_EQ(videoHost->events[1].code, AdDismissed);
}

TEST_F(SmAdapters, ChanceVideoReadinessAndReward)
{
    auto cs = std::static_pointer_cast<QZAdVideoAdapterCS>(makeVideo(QZAdVideoAdapterCS::adapterClass()));
    // Chance's video object is shared too: the same object serves both loads in this test and the
    // callbacks fired between them.
    auto obj = fakenet::sharedObject("Chance", "video");
    ASSERT_TRUE(cs->loadAdVideo(vc));
    // The adapter counts as ready straight after the load, before the library has said anything. A
    // later queryResult of 3 turns that off.
    EXPECT_TRUE(cs->isReady());
    // File ready first, then request success: one loaded report.
    obj->fire({ "fileReady" });
    // requestSuccess alone already reports a load in the table above, so a single event here means
    // the two callbacks together are counted once.
    obj->fire({ "requestSuccess" });
    ASSERT_EQ(videoHost->events.size(), 1u);
    EXPECT_EQ(videoHost->events[0].code, AdLoaded);
    obj->fire({ "queryResult", std::nullopt, 3 });
    EXPECT_FALSE(cs->isReady());
    obj->fire({ "queryResult", std::nullopt, 0 });
    // Closed without the will-close flag, then finished: no reward.
    obj->fire({ "closeButton", std::nullopt, 0 });
    obj->fire({ "playFinished" });
    ASSERT_EQ(videoHost->events.size(), 2u);
    EXPECT_EQ(videoHost->events[1].code, AdDismissed);

    // A new load resets the flags; a show marks isShow even when it cannot
    // present, and a file ready during a show reports nothing.
    videoHost->events.clear();
    ASSERT_TRUE(cs->loadAdVideo(vc));
    // The last check depends on this reset: playFinished gives the reward again, which it did not
    // do after the early close of the previous load.
    EXPECT_EQ(cs->isReward, 1);
    auto unusable = std::make_shared<QZViewController>();
    // A controller whose view is not loaded is as unfit for presenting as one being dismissed: the
    // show returns false and reports a failure.
    unusable->setViewLoaded(false);
    EXPECT_FALSE(cs->showAdVideo(unusable));
    EXPECT_TRUE(cs->isShow);
    ASSERT_EQ(videoHost->events.size(), 1u);
    EXPECT_EQ(videoHost->events[0].code, AdLoadFailed);
    obj->fire({ "fileReady" });
    EXPECT_EQ(videoHost->events.size(), 1u);
    obj->fire({ "playFinished" });
    EXPECT_EQ(videoHost->events.back().code, AdRewardCompleted);
}

TEST_F(SmAdapters, DestroyedAdapterHearsNothing)
{
    fakenet::scriptLoad("GDT", "interstitial", { { "loaded" } });
    auto gdt = makeInstl(QZAdInstlAdapterGDTMob::adapterClass());
    ASSERT_TRUE(gdt->loadAdInstl(vc));
    // Fetched while the adapter is alive; the end of this test shows that latest finds no object
    // after an adapter has let go of it.
    auto obj = fakenet::latest("GDT", "interstitial");
    // The adapter goes before the scheduler runs, so the scripted loaded callback arrives with
    // nobody listening. The click fired by hand must be lost in the same way.
    gdt.reset();
    step(0.5f);
    obj->fire({ "clicked" });
    EXPECT_TRUE(instlHost->events.empty());

    // The scripted outcome arrives later, through the scheduler.
    fakenet::scriptLoad("GDT", "interstitial", { { "loaded" }, { "clicked" } });
    gdt = makeInstl(QZAdInstlAdapterGDTMob::adapterClass());
    ASSERT_TRUE(gdt->loadAdInstl(vc));
    // A scripted outcome is never reported inside the load. It waits for the scheduler, and one
    // 0.25-second frame is enough to deliver both callbacks in their order.
    EXPECT_TRUE(instlHost->events.empty());
    step(0.25f);
    ASSERT_EQ(instlHost->events.size(), 2u);
    EXPECT_EQ(instlHost->events[1].code, AdClicked);
    // After stopBeingDelegate the library has no listener.
    gdt->stopBeingDelegate();
    obj = fakenet::latest("GDT", "interstitial");
    EXPECT_FALSE(obj);
}
