// The banner view and the interstitial and video managers over the real
// registry and the fake network libraries: choice, load, show, fallback and
// the failure report, the listener messages and log lines, and the facade's
// path to them.

#include "SmAdsTestSupport.h"

#include "sdk/QZAdBannerAdapter.h"
#include "sdk/QZAdBannerView.h"
#include "sdk/QZAdInstlAdapter.h"
#include "sdk/QZSDKDelegate.h"

using namespace qz;
using corvid::test::LogCapture;
using smtest::SmWeights;

namespace {

// Compares the whole line with the record of calls made to the fake libraries, so 0 proves a call
// was never made and 1 proves it was not repeated. The record grows until clearCalls().
int smCalls(const std::string& line)
{
    const auto& calls = fakenet::calls();
    return (int)std::count(calls.begin(), calls.end(), line);
}

// The domain text is part of the expectations: it follows the colon in
// "bannerFailRequestAdView:net.fail".
const QZError kSmManError { "net.fail", -3 };

// A failure that carries an error. A script written as { "failed" } has none, which leaves the
// text after the colon empty.
fakenet::Outcome smFailed()
{
    return { "failed", kSmManError };
}

class SmManagers : public smtest::SmAdsBase {
};

} // namespace

TEST_F(SmManagers, BannerViewLoadsAndHostsTheNetworkBanner)
{
    SmWeights w;
    // The index is the network type less one: [0] is type 1 (AdMob) and [1] is type 2 (GDT). AdMob
    // has to be set to 0 here because the default weights choose it.
    w.banner[0] = 0;
    w.banner[1] = 10; // GDT
    writeConfig(w);
    // Scripts have to be in place before the request, since creating the view already starts the
    // load. The outcomes then arrive in this order while step() advances time.
    fakenet::scriptLoad("GDT", "banner", { { "loaded" }, { "exposed" }, { "clicked" } });
    auto view = QZAdBannerViewImpl::requestAdViewViewWithDelegate(banner, vc);
    EXPECT_EQ(view->frame().size.width, 320);
    EXPECT_EQ(view->frame().size.height, 50);
    EXPECT_TRUE(view->clipsToBounds());
    EXPECT_TRUE(view->hasClearBackground());
    EXPECT_EQ(smCalls("GDT.banner load unit=202"), 1); // the load starts at creation
    step(0.25f);
    EXPECT_EQ(journal, (std::vector<std::string> { "bannerDidReceiveAdView", "bannerDidPresentAd", "bannerClicked" }));
    ASSERT_EQ(view->subviews().size(), 1u);
    EXPECT_EQ(view->subviews()[0], fakenet::latest("GDT", "banner")->view);

    // The handler's table: log line and listener message per code.
    struct Row {
        int32_t code;
        const char* log;
        const char* message;
    };
    const Row rows[] = {
        { BannerAdReceived, "== GDTMob banner load finished ", "bannerDidReceiveAdView" },
        { BannerAdShown, "== GDTMob banner did show ", "bannerDidPresentAd" },
        { BannerAdClicked, "== GDTMob banner click ad ", "bannerClicked" },
        { BannerAdDismissed, "== GDTMob banner ad dismiss ", "bannerDidDismissAd" },
        { BannerAdWillLeaveApplication, "== GDTMob banner will enter background ", "bannerApplicationWillEnterBackground" },
        { BannerAdModalShown, nullptr, nullptr },
        { BannerAdModalDismissed, nullptr, nullptr },
        { 42, nullptr, nullptr },
    };
    // Feeds each code straight into the handler, without the fake library. Rows with null texts,
    // among them the unknown code 42, must leave both the log and the listener untouched.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        journal.clear();
        // A new capture for each row keeps one row's lines from satisfying the next row's check.
        LogCapture log;
        // Event 0 without a view adds nothing and still reaches the listener.
        view->adapterDidGetEvent(view->currAdapter().get(), row.code, nullptr, nullptr);
        // The one subview is the network's view from the scripted load, so the count shows that a
        // null view is not added.
        EXPECT_EQ(view->subviews().size(), 1u);
        if (!row.log) {
            EXPECT_TRUE(journal.empty());
            EXPECT_TRUE(log.lines().empty());
            continue;
        }
        EXPECT_TRUE(log.contains(row.log));
        EXPECT_EQ(journal, (std::vector<std::string> { row.message }));
    }

    // stopDelegate detaches everything; the view stays where the facade put it.
    LogCapture log;
    // A weak reference, because a shared one held here would itself keep the adapter alive and
    // expired() below could not become true.
    std::weak_ptr<QZAdBannerAdapter> adapter = view->currAdapter();
    view->stopDelegate();
    EXPECT_TRUE(log.contains("------ QZAdBannerView stopDelegate------"));
    EXPECT_FALSE(view->currAdapter());
    EXPECT_FALSE(view->viewController());
    EXPECT_TRUE(adapter.expired());
    // The library's banner object has to go together with the adapter that used it.
    EXPECT_FALSE(fakenet::latest("GDT", "banner"));
    // Drops the test's reference, after which the view must really be destroyed: the dealloc line
    // is expected at once, so nothing else may still hold it.
    view.reset();
    EXPECT_TRUE(log.contains("------QZAdBannerView dealloc------"));
}

// A request gets its first choice and two fallbacks. Fallbacks follow the type numbers and pass
// over types without an adapter for the kind: banners go 1, 2, 3, while videos go 1, 3, 4 because
// GDT has no video adapter. Type 5 (Chance) would be next in the video run but is not reached,
// since the third failure ends the chain.
TEST_F(SmManagers, ThreeFailuresGiveTwoFallbacksAndOneReport)
{
    writeConfig();
    // Banner: AdMob, then GDT, then InMobi.
    fakenet::scriptLoad("AdMob", "banner", { smFailed() });
    fakenet::scriptLoad("GDT", "banner", { smFailed() });
    fakenet::scriptLoad("InMobi", "banner", { smFailed() });
    auto view = QZAdBannerViewImpl::requestAdViewViewWithDelegate(banner, vc);
    step(1);
    EXPECT_EQ(smCalls("AdMob.banner load unit=101"), 1);
    EXPECT_EQ(smCalls("GDT.banner load unit=202"), 1);
    EXPECT_EQ(smCalls("InMobi.banner load unit=1431977751489005"), 1);
    EXPECT_EQ(smCalls("Chance.banner new"), 0);
    EXPECT_EQ(journal, (std::vector<std::string> { "bannerFailRequestAdView:net.fail" }));
    // Delivering the report sets the count back to 0, so a later request has its fallbacks again.
    EXPECT_EQ(QZNetworkChoice::failureCount(QZAdKind::BANNER), 0);

    // Video: AdMob, then InMobi, then Unity (which fails without an error).
    journal.clear();
    // The call record and the journal both accumulate, so each kind starts from empty ones;
    // otherwise the exact counts below would include the previous kind's entries.
    fakenet::clearCalls();
    fakenet::scriptLoad("AdMob", "video", { smFailed() });
    fakenet::scriptLoad("InMobi", "video", { smFailed() });
    fakenet::scriptLoad("Unity", "video", { { "failed" } });
    auto manager = QZAdVideoManagerImpl::managerWithDelegate(video, vc);
    step(1);
    EXPECT_EQ(smCalls("AdMob.video load unit=101"), 1);
    EXPECT_EQ(smCalls("InMobi.video load unit=1431977751489005"), 1);
    EXPECT_EQ(smCalls("Unity.video load unit="), 1);
    EXPECT_EQ(smCalls("Chance.video load unit=505"), 0);
    EXPECT_EQ(journal, (std::vector<std::string> { "videoFailToLoadAd:" }));

    // Interstitial: a listener without the failure message keeps counting,
    // and no further fallback happens after the third failure.
    journal.clear();
    fakenet::clearCalls();
    // Without this callback the third failure cannot be reported, and so the count is not set
    // back.
    instl->interstitialFailToLoadAd = nullptr;
    fakenet::scriptLoad("AdMob", "interstitial", { smFailed() });
    fakenet::scriptLoad("GDT", "interstitial", { smFailed() });
    fakenet::scriptLoad("InMobi", "interstitial", { smFailed() });
    // The returned pointer can be dropped because the manager is a shared object; the same one is
    // reached through sharedManager() below.
    QZAdInstlManagerImpl::managerWithDelegate(instl, vc);
    step(1);
    EXPECT_EQ(smCalls("InMobi.interstitial load unit=1431977751489005"), 1);
    // Contrast with the banner's 0 above: the count stays at 3 and carries over into the next
    // load.
    EXPECT_EQ(QZNetworkChoice::failureCount(QZAdKind::INSTL), 3);
    EXPECT_TRUE(journal.empty());
    fakenet::clearCalls();
    QZAdInstlManagerImpl::sharedManager()->loadAdInstl();
    // fire() delivers the outcome at once, without a step(). As the count already stood at 3, this
    // failure must not start GDT, which would add further calls to the three expected.
    fakenet::latest("AdMob", "interstitial")->fire(smFailed());
    EXPECT_EQ(fakenet::calls().size(), 3u); // new, listener, load of AdMob only
}

// Covers the two ways to show an ad after a failover. A plain load keeps the ad until
// showAdInstl() is called, while instlLoadAdShow() presents it as soon as some network has loaded
// it.
TEST_F(SmManagers, LoadAndShowShowsTheFallbacksAd)
{
    writeConfig();
    fakenet::scriptLoad("AdMob", "interstitial", { smFailed() });
    fakenet::scriptLoad("GDT", "interstitial", { { "loaded" } });
    fakenet::scriptShow("GDT", "interstitial", { { "didPresent" }, { "clicked" }, { "didDismiss" } });
    auto manager = QZAdInstlManagerImpl::managerWithDelegate(instl, vc);
    step(0.5f); // the creation's plain load fails over to GDT, which loads
    // GDT has loaded by now, but nobody has asked for a show yet.
    EXPECT_EQ(smCalls("GDT.interstitial present"), 0);
    EXPECT_TRUE(manager->isReady());
    EXPECT_TRUE(manager->showAdInstl());
    step(0.5f);
    EXPECT_EQ(journal, (std::vector<std::string> { "interstitialDidLoadAd", "interstitialDidPresentScreen", "interstitialClicked",
                                                   "interstitialDidDismissScreen" }));

    // instlLoadAdShow: AdMob fails, GDT loads and is shown at once.
    journal.clear();
    fakenet::clearCalls();
    fakenet::scriptLoad("AdMob", "interstitial", { smFailed() });
    fakenet::scriptLoad("GDT", "interstitial", { { "loaded" } });
    fakenet::scriptShow("GDT", "interstitial", { { "didPresent" } });
    manager->instlLoadAdShow();
    // The request to show must outlast AdMob's failure: it is GDT's adapter, created later by the
    // fallback, whose load event triggers the presentation.
    EXPECT_TRUE(manager->isLoadAndShow());
    step(1);
    // The earlier presentation was removed by clearCalls(), so this 1 belongs to the load-and-show
    // request, made without any call to showAdInstl().
    EXPECT_EQ(smCalls("GDT.interstitial present"), 1);
    EXPECT_EQ(journal, (std::vector<std::string> { "interstitialDidLoadAd", "interstitialDidPresentScreen" }));
    // The fake keeps a weak reference to the host, hence the lock() before comparing.
    EXPECT_EQ(fakenet::latest("GDT", "interstitial")->presentedFrom.lock(), vc);
}

TEST_F(SmManagers, VideoWaitsForShowAndRewards)
{
    writeConfig();
    fakenet::scriptLoad("AdMob", "video", { { "loaded" } });
    fakenet::scriptShow("AdMob", "video", { { "didPresent" }, { "rewarded" }, { "didDismiss" } });
    // Opened before the request so that one capture spans load, show, reward and dismissal.
    LogCapture log;
    auto manager = QZAdVideoManagerImpl::managerWithDelegate(video, vc);
    step(0.25f);
    EXPECT_EQ(journal, (std::vector<std::string> { "videoDidLoadAd" }));
    EXPECT_EQ(smCalls("AdMob.video present"), 0);
    EXPECT_TRUE(manager->isReady());
    EXPECT_TRUE(manager->showAdVideo());
    // Readiness ends with the show call itself, before the step below delivers "didPresent", so
    // one loaded ad cannot be offered twice.
    EXPECT_FALSE(manager->isReady());
    step(0.25f);
    EXPECT_EQ(journal, (std::vector<std::string> { "videoDidLoadAd", "videoDidPresentScreen", "videoRewardCompleted",
                                                   "videoDidDismissScreen" }));
    for (const char* line : { "== AdMob video load finished ", "== AdMob video show ad finished ", "== AdMob video reward completed",
                              "== AdMob video ad dismiss " })
        EXPECT_TRUE(log.contains(line)) << line;

    // A second request gives the same manager with the new listener and
    // host, and a new load that replaces the adapter.
    auto other = std::make_shared<QZViewController>();
    auto listener2 = std::make_shared<QZAdVideoManagerDelegate>();
    int loads2 = 0;
    // Counts in a local variable instead of the journal, which tells the two listeners apart:
    // after the second load loads2 is 1, while the journal still has the single entry from the
    // first listener.
    listener2->videoDidLoadAd = [&](QZAdVideoManager*) { ++loads2; };
    fakenet::scriptLoad("AdMob", "video", { { "loaded" } });
    // Holding the old adapter also keeps its address from being reused, so the inequality below
    // really means a different object.
    auto first = manager->currAdapter();
    EXPECT_EQ(QZAdVideoManagerImpl::managerWithDelegate(listener2, other), manager);
    EXPECT_EQ(manager->parent(), other);
    EXPECT_NE(manager->currAdapter(), first);
    EXPECT_EQ(manager->lastAdapter(), first); // still alive: held here
    step(0.25f);
    EXPECT_EQ(loads2, 1);
    EXPECT_EQ(count("videoDidLoadAd"), 1);
}

TEST_F(SmManagers, InterstitialIgnoresCodeSixAndStopReparses)
{
    writeConfig();
    auto manager = QZAdInstlManagerImpl::managerWithDelegate(instl, vc);
    {
        // The scope ends this capture before the stop and the new load. Inside it, the first code
        // must leave the log empty; the second shows that the same handler does log other codes.
        LogCapture log;
        manager->adapterDidGetEvent(manager->currAdapter().get(), AdRewardCompleted, nullptr);
        EXPECT_TRUE(log.lines().empty());
        EXPECT_TRUE(journal.empty());
        manager->adapterDidGetEvent(manager->currAdapter().get(), AdWillLeaveApplication, nullptr);
        EXPECT_TRUE(log.contains("== AdMob Instl will ebter background "));
    }
    // Stopping releases the adapter and the host. Afterwards the manager must still be usable:
    // readiness and show answer false instead of touching the missing adapter.
    manager->stopDelegate();
    EXPECT_FALSE(manager->currAdapter());
    EXPECT_FALSE(manager->parent());
    EXPECT_FALSE(manager->isReady());
    EXPECT_FALSE(manager->showAdInstl());

    // The next load parses the cache again: GDT now has the weight.
    SmWeights w;
    w.instl[0] = 0;
    w.instl[1] = 10;
    writeConfig(w);
    fakenet::clearCalls();
    // The load succeeds although stopDelegate() cleared the host and no new one was given.
    EXPECT_TRUE(manager->loadAdInstl());
    EXPECT_EQ(smCalls("GDT.interstitial load unit=202"), 1);
}

// No cache is written at first, so no network can be chosen. Creation must still return a usable
// manager and view, whose calls fail quietly: no library call and no failure report to the
// listener.
TEST_F(SmManagers, NoConfigurationOrNoAdapterLoadsNothing)
{
    LogCapture log;
    auto manager = QZAdInstlManagerImpl::managerWithDelegate(instl, vc);
    EXPECT_TRUE(log.contains("== Not find the right platform. please try again."));
    EXPECT_FALSE(manager->loadAdInstl());
    EXPECT_FALSE(manager->isReady());
    EXPECT_FALSE(manager->showAdInstl());
    // This call has no result to check; the empty call record at the end of this part covers it.
    manager->instlLoadAdShow();
    auto view = QZAdBannerViewImpl::requestAdViewViewWithDelegate(banner, vc);
    EXPECT_TRUE(view->subviews().empty());
    step(0.5f);
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(fakenet::calls().empty());

    // A network whose library class is absent at registration has no
    // adapter class: nothing is chosen for that kind.
    writeConfig();
    QZAdViewConfig::sharedAdViewConfig()->reset();
    auto registry = QZAdNetworkRegistry::make(QZAdKind::INSTL);
    fakenet::setClassPresent(fakenet::cls::ADMOB_INTERSTITIAL, false);
    // Null is accepted for the kinds that are not wanted, so this fills just the interstitial
    // registry.
    registerAdAdaptersIn(nullptr, registry.get(), nullptr);
    EXPECT_FALSE(QZAdNetworkRegistry::adapterClassFor(1, registry->instlDic.get()));
    // GDT's entry is still there, so the absent AdMob class costs AdMob's entry alone.
    EXPECT_TRUE(QZAdNetworkRegistry::adapterClassFor(2, registry->instlDic.get()));
}

TEST_F(SmManagers, RecordDroppedByANewerParseReadsAsTypeZero)
{
    SmWeights w;
    w.instl[0] = 0;
    w.instl[2] = 10; // InMobi
    writeConfig(w);
    auto manager = QZAdInstlManagerImpl::managerWithDelegate(instl, vc);
    // Stops the test here if nothing was chosen, because the next lines dereference the adapter.
    ASSERT_TRUE(manager->currAdapter());
    EXPECT_EQ(manager->currAdapter()->className(), "QZAdInstlAdapterInMobi");
    // A newer parse replaces every record; the manager's and the adapter's
    // references to the old one are empty now.
    QZAdViewConfig::sharedAdViewConfig()->parseConfig();
    // Both hold their record weakly and the configuration owns it, so a parse empties these
    // references while the adapter itself lives on.
    EXPECT_FALSE(manager->choice().netConfig());
    EXPECT_TRUE(manager->currAdapter()->netConfig.expired());
    // The fallback after a failure starts from type 0, so it goes to type 1.
    fakenet::clearCalls();
    fakenet::latest("InMobi", "interstitial")->fire(smFailed());
    // With a live record the failure would count as type 3 and the fallback would move on to a
    // higher type. AdMob is loaded although its weight is 0, which shows that fallbacks go by type
    // and not by weight.
    EXPECT_EQ(smCalls("AdMob.interstitial load unit=101"), 1);
}

// Each Unity load has a delayed check that treats a load without an answer as failed. With the
// loads at 0 and 10 seconds, the clock stands at 26 after the second step, when the first check is
// past and must do nothing. At 36 the second check has run: it stops Unity and falls back from
// type 4 to type 5, Chance.
TEST_F(SmManagers, ReplacedUnityAdaptersCheckIsSilent)
{
    SmWeights w;
    w.video[0] = 0;
    w.video[3] = 10; // Unity
    writeConfig(w);
    auto manager = QZAdVideoManagerImpl::managerWithDelegate(video, vc);
    step(10);
    EXPECT_TRUE(manager->loadAdVideo()); // a new Unity adapter replaces the first
    step(16);                            // past the first adapter's deadline
    EXPECT_EQ(smCalls("Unity.video stopAll"), 0);
    EXPECT_EQ(smCalls("Chance.video load unit=505"), 0);
    // Set before the step in which the fallback happens, because the fallback loads Chance without
    // the test taking part. "requestSuccess" is the event that leads to videoDidLoadAd here.
    fakenet::scriptLoad("Chance", "video", { { "requestSuccess" } });
    step(10); // the current load's check: one failure, one fallback to Chance
    EXPECT_EQ(smCalls("Unity.video stopAll"), 1);
    EXPECT_EQ(smCalls("Chance.video load unit=505"), 1);
    // The timeout is not reported to the listener, since the fallback delivered an ad.
    EXPECT_EQ(journal, (std::vector<std::string> { "videoDidLoadAd" }));
    // A long wait shows that the check does not repeat and start Chance a second time.
    step(30);
    EXPECT_EQ(smCalls("Chance.video load unit=505"), 1);
}

TEST_F(SmManagers, FacadeBannerPlacementAndRewardedVideo)
{
    writeConfig();
    QZSdk* sdk = QZSdk::sharedSdk();
    auto app = std::make_shared<QZSDKDelegate>();
    // The "app." prefix separates these entries from those of the fixture's own listeners, so the
    // counts below prove that the message came through the facade.
    app->bannerDidReceiveAdView = [this] { journal.push_back("app.banner"); };
    app->videoDidLoadAd = [this] { journal.push_back("app.videoLoaded"); };
    app->videoRewardCompleted = [this] { journal.push_back("app.reward"); };
    fakenet::scriptLoad("AdMob", "banner", { { "loaded" } });
    // Type 1 requests a banner and type 3, further down, a rewarded video.
    sdk->requestAdWithAdType(1, app, vc);
    ASSERT_TRUE(sdk->adview());
    step(0.25f);
    EXPECT_EQ(count("app.banner"), 1);
    sdk->showBannerWithPointType(1);
    // The banner is 50 high, so a centre at 25 puts its top edge at 0. Point type 2 gives 800 - 25
    // = 775, with the bottom edge at 800.
    EXPECT_EQ(sdk->adview()->center().y, 25);
    EXPECT_EQ(sdk->adview()->superview(), vc->view());
    sdk->showBannerWithPointType(2);
    EXPECT_EQ(sdk->adview()->center().y, 800 - 25);
    EXPECT_EQ(sdk->adview()->frame().size.height, 50);
    // The facade's stop also takes the banner out of the host's view.
    sdk->stopBannerDelegate();
    EXPECT_TRUE(vc->view()->subviews().empty());

    fakenet::scriptLoad("AdMob", "video", { { "loaded" } });
    fakenet::scriptShow("AdMob", "video", { { "didPresent" }, { "rewarded" }, { "didDismiss" } });
    sdk->requestAdWithAdType(3, app, vc);
    step(0.25f);
    ASSERT_TRUE(sdk->videoIsReady());
    EXPECT_TRUE(sdk->showAdVideo());
    step(0.25f);
    EXPECT_EQ(count("app.videoLoaded"), 1);
    EXPECT_EQ(count("app.reward"), 1);
}

TEST_F(SmManagers, FullScreenHandlersLogAndForwardPerCode)
{
    writeConfig();
    // No load is scripted, so both managers keep an AdMob adapter, the default choice, that is
    // still waiting. The codes can then be fed in by hand without library events mixing in.
    auto im = QZAdInstlManagerImpl::managerWithDelegate(instl, vc);
    auto vm = QZAdVideoManagerImpl::managerWithDelegate(video, vc);
    struct Row {
        int32_t code;
        const char* instlLog;
        const char* instlMessage;
        const char* videoLog;
        const char* videoMessage;
    };
    // Load failures are covered with their fallbacks; 0 also runs the
    // show-if-requested step, which does nothing after a plain load.
    const Row rows[] = {
        { AdLoaded, "== AdMob Instl load finised ", "interstitialDidLoadAd", "== AdMob video load finished ", "videoDidLoadAd" },
        { AdDismissed, "== AdMob Instl ad dismiss ", "interstitialDidDismissScreen", "== AdMob video ad dismiss ",
          "videoDidDismissScreen" },
        { AdWillLeaveApplication, "== AdMob Instl will ebter background ", "interstitialApplicationWillEnterBackground",
          "== AdMob video will enter backround ", "videoApplicationWillEnterBackground" },
        { AdShown, "== AdMob Instl did show ad ", "interstitialDidPresentScreen", "== AdMob video show ad finished ",
          "videoDidPresentScreen" },
        { AdClicked, "== AdMob Instl click ad ", "interstitialClicked", "== AdMob video click ad ", "videoClicked" },
        { AdRewardCompleted, nullptr, nullptr, "== AdMob video reward completed", "videoRewardCompleted" },
        { 9, nullptr, nullptr, nullptr, nullptr },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        for (bool isVideo : { false, true }) {
            journal.clear();
            fakenet::clearCalls();
            LogCapture log;
            if (isVideo)
                vm->adapterDidGetEvent(vm->currAdapter().get(), row.code, nullptr);
            else
                im->adapterDidGetEvent(im->currAdapter().get(), row.code, nullptr);
            const char* line = isVideo ? row.videoLog : row.instlLog;
            const char* message = isVideo ? row.videoMessage : row.instlMessage;
            // The reward row takes this branch for the interstitial and goes on to the full checks
            // for the video; code 9 takes it for both.
            if (!line) {
                EXPECT_TRUE(log.lines().empty());
                EXPECT_TRUE(journal.empty());
                continue;
            }
            // Exactly one line, which contains() alone would not prove.
            EXPECT_EQ(log.lines().size(), 1u);
            EXPECT_TRUE(log.contains(line)) << line;
            EXPECT_EQ(journal, (std::vector<std::string> { message }));
            EXPECT_TRUE(fakenet::calls().empty()); // nothing shown
        }
    }
}

TEST_F(SmManagers, NewBannerViewReadsTheNewCache)
{
    writeConfig();
    // No step() is needed in this test: the load call is recorded while the view is being created.
    auto first = QZAdBannerViewImpl::requestAdViewViewWithDelegate(banner, vc);
    EXPECT_EQ(smCalls("AdMob.banner load unit=101"), 1);
    // A configuration download rewrote the cache: the next banner view
    // parses it into the shared configuration.
    SmWeights w;
    w.banner[0] = 0;
    // Index 4 is type 5, the same index at which bannerRate() is read below.
    w.banner[4] = 10; // Chance
    writeConfig(w);
    auto second = QZAdBannerViewImpl::requestAdViewViewWithDelegate(banner, vc);
    EXPECT_EQ(smCalls("Chance.banner load unit=505"), 1);
    EXPECT_EQ(second->currAdapter()->className(), "QZAdBannerAdapterCS");
    // The new weight must be in the shared configuration too, not just in the second view's
    // choice.
    EXPECT_EQ(QZAdViewConfig::sharedAdViewConfig()->bannerRate()[4]->rateValue(), 10);
}

TEST_F(SmManagers, LibrariesAnsweringByDefaultPlayEveryKindToTheEnd)
{
    // The setting a game run uses; every network of the video cycle in turn.
    cc::Configuration::getInstance()->setValue("sdk.fake_networks", cc::Value("answer"));
    // The weights are in type order, 1 to 5. There is no case for type 2, as GDT has no video
    // adapter.
    struct Case {
        int weights[5];
        const char* network;
    };
    const Case cases[] = { { { 10, 0, 0, 0, 0 }, "AdMob" },
                           { { 0, 0, 10, 0, 0 }, "InMobi" },
                           { { 0, 0, 0, 10, 0 }, "Unity" },
                           { { 0, 0, 0, 0, 10 }, "Chance" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.network);
        SmWeights w;
        // Copies all five weights, so no default remains and the single non-zero one decides the
        // network.
        std::copy(std::begin(c.weights), std::end(c.weights), w.video);
        writeConfig(w);
        // The rounds share one manager, so each begins with a reset instead of the previous
        // network's adapter.
        QZAdVideoManagerImpl::sharedManager()->reset();
        journal.clear();
        auto vm = QZAdVideoManagerImpl::managerWithDelegate(video, vc);
        step(0.5f);
        ASSERT_TRUE(vm->isReady());
        EXPECT_TRUE(vm->showAdVideo());
        step(0.5f);
        EXPECT_EQ(journal, (std::vector<std::string> { "videoDidLoadAd", "videoDidPresentScreen", "videoRewardCompleted",
                                                       "videoDidDismissScreen" }));
        // Chance's adapter calls itself "CS", while the fake library is known as "Chance"; the
        // other names agree.
        EXPECT_EQ(vm->currAdapter()->networkName(), c.network == std::string("Chance") ? "CS" : c.network);
    }
    // Clearing the value ends the answering switched on through the configuration, so the
    // interstitial below relies on the direct call alone.
    cc::Configuration::getInstance()->setValue("sdk.fake_networks", cc::Value());
    fakenet::setAnswerByDefault(true);
    journal.clear();
    auto im = QZAdInstlManagerImpl::managerWithDelegate(instl, vc);
    im->instlLoadAdShow();
    step(1);
    // Two loads were started, the creation's plain one and the load-and-show one, yet just one ad
    // may be presented.
    EXPECT_EQ(count("interstitialDidPresentScreen"), 1);
    EXPECT_EQ(count("interstitialDidDismissScreen"), 1);
}
