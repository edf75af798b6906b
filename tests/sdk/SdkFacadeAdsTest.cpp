/*
 * Drives the facade singleton with a factory of manager doubles and checks both what it asks of
 * the managers and what it passes on to the application. A request makes the facade call the
 * factory with its own listener for that kind; the tests then fire that listener's callbacks by
 * hand, as a manager would. Doubles and application callbacks write to one journal, so the order
 * between the facade's own steps and its forwards can be compared. The singleton, factory pointer,
 * configuration and screen bounds are process-wide, so the fixture sets them up and puts them
 * back. Delayed work runs only when a test steps the scheduler.
 */
#include "sdk/QZAnalytics.h"
#include "sdk/QZSdk.h"

#include "base/Configuration.h"
#include "base/Scheduler.h"
#include "director/Director.h"
#include "linux/HostAnalytics.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace qz;

namespace {

// Managers standing in for the managers' round: they record what the
// facade asks of them in one shared journal.
std::vector<std::string>* g_sdkAdsJournal = nullptr;
// Does nothing while no journal is set, so a double called outside a running test cannot write
// into a vector that no longer exists.
void sdkAdsNote(const std::string& s)
{
    if (g_sdkAdsJournal)
        g_sdkAdsJournal->push_back(s);
}

// Banner double with a fixed 320 by 50 frame, from which the placement test derives its expected
// centres. It holds the controller strongly and the listener weakly.
struct SdkAdsBanner : QZAdBannerView {
    explicit SdkAdsBanner(std::shared_ptr<QZViewController> vc)
        : QZAdBannerView(cc::Rect(0, 0, 320, 50))
        , vc(std::move(vc))
    {
    }
    void setDelegate(std::weak_ptr<QZBannerDelegate> d) override
    {
        delegate = d;
        sdkAdsNote("banner.setDelegate");
    }
    void stopDelegate() override { sdkAdsNote("banner.stopDelegate"); }
    std::shared_ptr<QZViewController> viewController() const override { return vc; }
    void adapterDidGetEvent(QZAdBannerAdapter*, int32_t event, std::shared_ptr<QZView>, const QZError*) override
    {
        sdkAdsNote("banner.event " + std::to_string(event));
    }
    std::shared_ptr<QZViewController> vc;
    std::weak_ptr<QZBannerDelegate> delegate;
};

struct SdkAdsInstl : QZAdInstlManager {
    void setDelegate(std::weak_ptr<QZAdInstlManagerDelegate> d) override
    {
        delegate = d;
        sdkAdsNote("instl.setDelegate");
    }
    // Readiness questions leave no journal entry, so the expected journals list only actions.
    bool isReady() override { return ready; }
    bool loadAdInstl() override
    {
        sdkAdsNote("instl.load");
        return true;
    }
    bool showAdInstl() override
    {
        sdkAdsNote("instl.show");
        return true;
    }
    void instlLoadAdShow() override { sdkAdsNote("instl.loadAndShow"); }
    void stopDelegate() override { sdkAdsNote("instl.stopDelegate"); }
    void adapterDidGetEvent(QZAdInstlAdapter*, int32_t event, const QZError*) override
    {
        sdkAdsNote("instl.event " + std::to_string(event));
    }
    std::weak_ptr<QZAdInstlManagerDelegate> delegate;
    bool ready = true;
};

struct SdkAdsVideo : QZAdVideoManager {
    void setDelegate(std::weak_ptr<QZAdVideoManagerDelegate> d) override
    {
        delegate = d;
        sdkAdsNote("video.setDelegate");
    }
    bool isReady() override { return true; }
    bool loadAdVideo() override
    {
        sdkAdsNote("video.load");
        return true;
    }
    bool showAdVideo() override
    {
        sdkAdsNote("video.show");
        return true;
    }
    void videoLoadAdShow() override { sdkAdsNote("video.loadAndShow"); }
    void adapterDidGetEvent(QZAdVideoAdapter*, int32_t event, const QZError*) override
    {
        sdkAdsNote("video.event " + std::to_string(event));
    }
    std::weak_ptr<QZAdVideoManagerDelegate> delegate;
};

// Each banner request makes a new banner, while the interstitial and video requests hand out the
// same prepared object every time. The factory co-owns all of them, so a test can still inspect a
// manager after the facade has dropped it.
struct SdkAdsFactory : QZAdManagerFactory {
    std::shared_ptr<QZAdBannerView> requestAdViewViewWithDelegate(std::weak_ptr<QZBannerDelegate> d,
                                                                  std::shared_ptr<QZViewController> vc) override
    {
        auto b = std::make_shared<SdkAdsBanner>(vc);
        // The listener is stored directly instead of through setDelegate, so a creation shows up
        // as one journal entry and a later setDelegate stands out.
        b->delegate = d;
        banner = b;
        sdkAdsNote("banner.create");
        return b;
    }
    std::shared_ptr<QZAdInstlManager> instlManagerWithDelegate(std::weak_ptr<QZAdInstlManagerDelegate> d,
                                                               std::shared_ptr<QZViewController>) override
    {
        instl->delegate = d;
        sdkAdsNote("instl.create");
        return instl;
    }
    std::shared_ptr<QZAdVideoManager> videoManagerWithDelegate(std::weak_ptr<QZAdVideoManagerDelegate> d,
                                                               std::shared_ptr<QZViewController>) override
    {
        video->delegate = d;
        sdkAdsNote("video.create");
        return video;
    }
    std::shared_ptr<SdkAdsBanner> banner;
    std::shared_ptr<SdkAdsInstl> instl = std::make_shared<SdkAdsInstl>();
    std::shared_ptr<SdkAdsVideo> video = std::make_shared<SdkAdsVideo>();
};

class SdkFacadeAds : public ::testing::Test {
protected:
    // Brings the singleton back to a known state and installs a listener whose callbacks each
    // write their name with an "app." prefix, which tells them apart from the managers' entries.
    void SetUp() override
    {
        g_sdkAdsJournal = &journal;
        sdk()->reset();
        QZSdk::setAdManagerFactory(&factory);
        cc::HostAnalytics::getInstance()->reset();
        // The reload test counts its steps against this one-second delay.
        cc::Configuration::getInstance()->setValue("sdk.reload_delay", cc::Value(1.0));
        // The placement test derives its expected positions from this size, for example the
        // horizontal centre 480 / 2 = 240.
        QZView::setMainScreenBounds(cc::Rect(0, 0, 480, 800));
        vc = std::make_shared<QZViewController>();
        listener = std::make_shared<QZSDKDelegate>();
        // Each callback captures the fixture and a pointer to a string literal. The literal lives
        // for the whole program, but the fixture does not, so the callbacks must not be fired
        // after the test ends.
        auto note = [this](const char* n) { return [this, n] { journal.push_back(std::string("app.") + n); }; };
        auto noteError = [this](const char* n) { return [this, n](const QZError&) { journal.push_back(std::string("app.") + n); }; };
        listener->bannerDidReceiveAdView = note("bannerDidReceiveAdView");
        listener->bannerFailRequestAdView = noteError("bannerFailRequestAdView");
        listener->bannerDidPresentAd = note("bannerDidPresentAd");
        listener->bannerDidDismissAd = note("bannerDidDismissAd");
        listener->bannerApplicationWillEnterBackground = note("bannerApplicationWillEnterBackground");
        listener->interstitialDidLoadAd = note("interstitialDidLoadAd");
        listener->interstitialFailToLoadAd = noteError("interstitialFailToLoadAd");
        listener->interstitialDidPresentScreen = note("interstitialDidPresentScreen");
        listener->interstitialDidDismissScreen = note("interstitialDidDismissScreen");
        listener->interstitialApplicationWillEnterBackground = note("interstitialApplicationWillEnterBackground");
        listener->videoDidLoadAd = note("videoDidLoadAd");
        listener->videoFailToLoadAd = noteError("videoFailToLoadAd");
        listener->videoDidPresentScreen = note("videoDidPresentScreen");
        listener->videoDidDismissScreen = note("videoDidDismissScreen");
        listener->videoApplicationWillEnterBackground = note("videoApplicationWillEnterBackground");
        listener->videoRewardCompleted = note("videoRewardCompleted");
    }
    // The facade is reset first, while the factory and the journal still exist, and the journal
    // pointer is cleared last. The factory and the journal are members of the fixture, so a
    // pointer left behind would dangle in the next test.
    void TearDown() override
    {
        sdk()->reset();
        QZSdk::setAdManagerFactory(nullptr);
        cc::Configuration::getInstance()->setValue("sdk.reload_delay", cc::Value());
        QZView::setMainScreenBounds(cc::Rect());
        g_sdkAdsJournal = nullptr;
    }
    static QZSdk* sdk() { return QZSdk::sharedSdk(); }
    // Advances the director's scheduler in quarter seconds. A quarter is exact in a float, so the
    // number of updates is predictable: step(0.75f) runs at t = 0, 0.25 and 0.5, three updates in
    // all.
    static void step(float seconds)
    {
        cc::Scheduler* s = cc::Director::getInstance()->getScheduler();
        for (float t = 0; t < seconds; t += 0.25f)
            s->update(0.25f);
    }
    // Counts analytics events of any name, so a test that cares about the name has to look at the
    // arguments as well.
    size_t showAdEvents() const { return cc::HostAnalytics::getInstance()->callsNamed("QZAnalytics.event").size(); }

    std::vector<std::string> journal;
    SdkAdsFactory factory;
    std::shared_ptr<QZSDKDelegate> listener;
    std::shared_ptr<QZViewController> vc;
};

} // namespace

TEST_F(SdkFacadeAds, RequestsCreateManagersWiredToTheFacade)
{
    // Kind 1 is the banner, 2 the interstitial and 3 the video. The call returns the facade
    // itself, which allows chaining.
    EXPECT_EQ(sdk()->requestAdWithAdType(2, listener, vc), sdk());
    sdk()->requestAdWithAdType(3, listener, vc);
    sdk()->requestAdWithAdType(1, listener, vc);
    EXPECT_EQ(journal, std::vector<std::string>({ "instl.create", "video.create", "banner.create" }));
    // The managers are given the facade's own listeners and not the application's, which is how
    // the facade gets to act on an event before passing it on.
    EXPECT_EQ(factory.instl->delegate.lock(), sdk()->instlListener());
    EXPECT_EQ(factory.video->delegate.lock(), sdk()->videoListener());
    EXPECT_EQ(factory.banner->delegate.lock(), sdk()->bannerListener());
    // The facade leaves clicks unanswered.
    EXPECT_FALSE(sdk()->bannerListener()->bannerClicked);
    EXPECT_FALSE(sdk()->instlListener()->interstitialClicked);
    EXPECT_FALSE(sdk()->videoListener()->videoClicked);

    // A new listener is passed on to every existing manager.
    journal.clear();
    sdk()->setDelegate(listener);
    // The order is fixed as banner, interstitial, video, although the managers were created in
    // another order.
    EXPECT_EQ(journal, std::vector<std::string>({ "banner.setDelegate", "instl.setDelegate", "video.setDelegate" }));

    // Kind 4: listener, controller and ads-on change; no manager.
    auto other = std::make_shared<QZSDKDelegate>();
    auto vc2 = std::make_shared<QZViewController>();
    // Ads are switched off first, so that the later check can tell that kind 4 switched them on
    // again.
    sdk()->openAds(false);
    journal.clear();
    sdk()->requestAdWithAdType(4, other, vc2);
    // An empty journal also shows that the three existing managers are not told about the new
    // listener, unlike after setDelegate.
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(sdk()->delegate(), other);
    EXPECT_EQ(sdk()->viewController(), vc2);
    EXPECT_TRUE(sdk()->isOpenAds());

    // Without managers linked, requests create nothing and operations are false.
    QZSdk::setAdManagerFactory(nullptr);
    // Drops the managers made above, so that the operations below find none to ask.
    sdk()->reset();
    corvid::test::LogCapture log;
    sdk()->requestAdWithAdType(2, listener, vc);
    EXPECT_TRUE(log.contains("== ad managers not linked"));
    EXPECT_FALSE(sdk()->instlIsReady());
    EXPECT_FALSE(sdk()->loadAdInstlView());
    EXPECT_FALSE(sdk()->showAdVideo());
    // Stopping has to be harmless when there is nothing to stop.
    sdk()->stopAll();
}

// Calls each operation once and compares the journal, then checks that a stop also makes the
// facade forget its manager.
TEST_F(SdkFacadeAds, PassThroughsAndStops)
{
    sdk()->requestAdWithAdType(2, listener, vc);
    sdk()->requestAdWithAdType(3, listener, vc);
    journal.clear();
    EXPECT_TRUE(sdk()->instlIsReady());
    sdk()->instlLoadAdShow();
    EXPECT_TRUE(sdk()->loadAdInstlView());
    EXPECT_TRUE(sdk()->showAdInstlView());
    EXPECT_TRUE(sdk()->videoIsReady());
    sdk()->videoLoadAdShow();
    EXPECT_TRUE(sdk()->loadAdVideo());
    EXPECT_TRUE(sdk()->showAdVideo());
    sdk()->stopInstlDelegate();
    sdk()->stopVideoDelegate();
    // The two readiness questions are missing because the doubles answer them silently. The video
    // stop leaves no entry either: the video double has no stop method, so only the dropped
    // manager below shows it.
    EXPECT_EQ(journal, std::vector<std::string>({ "instl.loadAndShow", "instl.load", "instl.show", "video.loadAndShow",
                                                  "video.load", "video.show", "instl.stopDelegate" }));
    EXPECT_FALSE(sdk()->instlmanager());
    EXPECT_FALSE(sdk()->videoManager());
    // The interstitial double would still answer true, so false proves that the facade no longer
    // asks it.
    EXPECT_FALSE(sdk()->instlIsReady());
    EXPECT_FALSE(sdk()->loadAdVideo());
}

TEST_F(SdkFacadeAds, BannerPlacement)
{
    sdk()->requestAdWithAdType(1, listener, vc);
    ASSERT_TRUE(factory.banner);
    SdkAdsBanner& banner = *factory.banner;
    // A request alone does not count as showing the banner; that takes one of the placement calls.
    EXPECT_FALSE(sdk()->bennerIsShow());

    // Point type 3 sets the shown flag without attaching the banner to any view.
    sdk()->showBannerWithPointType(3);
    EXPECT_TRUE(sdk()->bennerIsShow());
    EXPECT_FALSE(banner.superview());

    // Expected vertical centre for a point type. The horizontal centre is 240 in both rows, half
    // the screen width.
    struct Place {
        int position;
        float centerY;
    };
    // With a height of 50 the centre lies 25 from the edge it touches: 25 at the top, and 800 - 25
    // = 775 at the bottom.
    for (Place p : { Place { 1, 25 }, Place { 2, 800 - 25 } }) {
        sdk()->showBannerWithPointType(p.position);
        EXPECT_EQ(banner.superview(), vc->view());
        EXPECT_FLOAT_EQ(banner.center().x, 240);
        EXPECT_FLOAT_EQ(banner.center().y, p.centerY);
        EXPECT_FLOAT_EQ(banner.frame().size.width, 320);
        EXPECT_EQ(banner.autoresizingMask(), unsigned(QZView::FLEXIBLE_LEFT_MARGIN | QZView::FLEXIBLE_RIGHT_MARGIN
                                                      | QZView::FLEXIBLE_TOP_MARGIN | QZView::FLEXIBLE_BOTTOM_MARGIN));
    }
    sdk()->showBannerWithPoint(cc::Vec2(10, 700));
    // The point is taken as the top left corner, not as the centre, and the size stays as it was.
    EXPECT_EQ(banner.frame().origin, cc::Vec2(10, 700));
    EXPECT_FLOAT_EQ(banner.frame().size.height, 50);
    // A free position keeps only the side margins flexible, where the fixed positions above have
    // all four.
    EXPECT_EQ(banner.autoresizingMask(), unsigned(QZView::FLEXIBLE_LEFT_MARGIN | QZView::FLEXIBLE_RIGHT_MARGIN));
    // Three placements have run by now, so a single subview shows that placing again moves the
    // banner and does not add it twice.
    EXPECT_EQ(vc->view()->subviews().size(), 1u);

    journal.clear();
    sdk()->stopBannerDelegate();
    EXPECT_EQ(journal, std::vector<std::string>({ "banner.stopDelegate" }));
    // The reference stays valid although the facade has let go of the banner, because the factory
    // still holds it.
    EXPECT_FALSE(banner.superview());
    EXPECT_TRUE(vc->view()->subviews().empty());
    EXPECT_FALSE(sdk()->adview());
    // With no banner the placements only mark it shown.
    sdk()->requestAdWithAdType(4, listener, vc);
    sdk()->showBannerWithPoint(cc::Vec2(1, 1));
    EXPECT_TRUE(sdk()->bennerIsShow());
}

// Fires each facade listener by hand, then compares one journal that holds both the facade's own
// steps and the calls the application received.
TEST_F(SdkFacadeAds, ListenerStepsThenForwards)
{
    sdk()->requestAdWithAdType(2, listener, vc);
    sdk()->requestAdWithAdType(3, listener, vc);
    sdk()->requestAdWithAdType(1, listener, vc);
    auto banner = sdk()->bannerListener();
    auto instl = sdk()->instlListener();
    auto video = sdk()->videoListener();
    // Raw pointers are enough here, since the factory keeps the three managers alive for the whole
    // test.
    QZAdBannerView* b = factory.banner.get();
    QZAdInstlManager* i = factory.instl.get();
    QZAdVideoManager* v = factory.video.get();
    journal.clear();

    // A received banner counts as shown only once it was placed.
    banner->bannerDidReceiveAdView(b);
    EXPECT_EQ(showAdEvents(), 0u);
    // Type 3 attaches nothing, yet the shown flag it sets is enough for the next received banner
    // to be counted.
    sdk()->showBannerWithPointType(3);
    banner->bannerDidReceiveAdView(b);
    EXPECT_EQ(showAdEvents(), 1u);
    banner->bannerFailRequestAdView(b, QZError { "net", -2 });
    banner->bannerDidPresentAd(b);
    banner->bannerDidDismissAd(b);
    banner->bannerApplicationWillEnterBackground(b);
    instl->interstitialDidLoadAd(i);
    instl->interstitialDidPresentScreen(i);
    instl->interstitialDidDismissScreen(i);
    instl->interstitialApplicationWillEnterBackground(i);
    video->videoDidLoadAd(v);
    video->videoDidPresentScreen(v);
    video->videoRewardCompleted(v);
    video->videoDidDismissScreen(v);
    video->videoApplicationWillEnterBackground(v);
    // One of the three comes from the second received banner; the interstitial and video callbacks
    // fired since then add the other two.
    EXPECT_EQ(showAdEvents(), 3u);
    EXPECT_EQ(cc::HostAnalytics::getInstance()->callsNamed("QZAnalytics.event")[0].args,
              std::vector<std::string>({ "showAD", "1" }));
    // The received banner appears twice: the first one was not counted for analytics but was still
    // forwarded. Both dismissals have their load entry ahead of the application's.
    EXPECT_EQ(journal, std::vector<std::string>({
                           "app.bannerDidReceiveAdView", "app.bannerDidReceiveAdView", "app.bannerFailRequestAdView",
                           "app.bannerDidPresentAd", "app.bannerDidDismissAd", "app.bannerApplicationWillEnterBackground",
                           "app.interstitialDidLoadAd", "app.interstitialDidPresentScreen",
                           // a dismissal reloads before the application hears of it
                           "instl.load", "app.interstitialDidDismissScreen", "app.interstitialApplicationWillEnterBackground",
                           "app.videoDidLoadAd", "app.videoDidPresentScreen", "app.videoRewardCompleted", "video.load",
                           "app.videoDidDismissScreen", "app.videoApplicationWillEnterBackground" }));

    // Queries: the application's answers, or the defaults without them.
    EXPECT_EQ(banner->bannertestDevices(), "");
    // The listener has no answer set yet, so the facade supplies its default.
    EXPECT_FALSE(instl->instlisGPS());
    // The application sets one answer for all the kinds; the checks below read it through the
    // video and the banner listener.
    listener->testDevices = [] { return std::string("dev-9"); };
    listener->isGPS = [] { return true; };
    EXPECT_EQ(video->videotestDevices(), "dev-9");
    EXPECT_TRUE(banner->bannerisGPS());

    // A listener answering nothing (or gone): the facade's own steps still run.
    auto silent = std::make_shared<QZSDKDelegate>();
    sdk()->setDelegate(silent);
    // Clears the entries that setDelegate has just caused in the three managers.
    journal.clear();
    video->videoDidDismissScreen(v);
    // This was the last owner, so the facade's reference is now empty, and the following dismissal
    // covers a listener that is gone as opposed to one that is silent.
    silent.reset();
    instl->interstitialDidDismissScreen(i);
    EXPECT_EQ(journal, std::vector<std::string>({ "video.load", "instl.load" }));
}

// Covers the delayed reload after an interstitial failure, the immediate one after a video
// failure, and the ways in which a waiting reload is avoided or cancelled.
TEST_F(SdkFacadeAds, FailureReloadWaitsOnTheDirectorClock)
{
    sdk()->requestAdWithAdType(2, listener, vc);
    auto instl = sdk()->instlListener();
    journal.clear();

    // Reported failures: the listener hears at once; one reload waits.
    instl->interstitialFailToLoadAd(factory.instl.get(), QZError { "net", -1 });
    // The second failure arrives while a reload is already waiting. It reaches the application but
    // must not queue another load.
    instl->interstitialFailToLoadAd(factory.instl.get(), QZError { "net", -1 });
    EXPECT_EQ(journal, std::vector<std::string>({ "app.interstitialFailToLoadAd", "app.interstitialFailToLoadAd" }));
    EXPECT_TRUE(sdk()->reloadPending());
    // 0.75 of the 1.0 second has passed, so the journal still holds just the two failures.
    step(0.75f);
    EXPECT_EQ(journal.size(), 2u);
    // The total is now 1.25 seconds, past the delay, so the load has run.
    step(0.5f);
    EXPECT_EQ(journal.back(), "instl.load");
    EXPECT_FALSE(sdk()->reloadPending());
    // Two further seconds are enough for a repeating timer to fire again; the count of one shows
    // that the reload runs once.
    step(2);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "instl.load"), 1);

    // A video failure starts an interstitial load at once, before the
    // application hears of it (one load: no loop of its own).
    journal.clear();
    sdk()->videoListener()->videoFailToLoadAd(nullptr, QZError { "net", -1 });
    EXPECT_EQ(journal, std::vector<std::string>({ "instl.load", "app.videoFailToLoadAd" }));
    EXPECT_FALSE(sdk()->reloadPending());

    // Without an interstitial manager nothing waits; a stop cancels a wait.
    sdk()->stopInstlDelegate();
    sdk()->videoListener()->videoFailToLoadAd(nullptr, QZError { "net", -1 });
    EXPECT_FALSE(sdk()->reloadPending());
    // The facade listener fetched at the start still works with the newly requested manager.
    sdk()->requestAdWithAdType(2, listener, vc);
    instl->interstitialFailToLoadAd(nullptr, QZError { "net", -1 });
    EXPECT_TRUE(sdk()->reloadPending());
    sdk()->reset();
    EXPECT_FALSE(sdk()->reloadPending());
    journal.clear();
    // Twice the delay passes without an entry, so the reset removed the scheduled call and did not
    // just clear the pending flag.
    step(2);
    EXPECT_TRUE(journal.empty());
}
